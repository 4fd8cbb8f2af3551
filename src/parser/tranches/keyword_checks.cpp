// Keyword permission and pay-day checks.
#include "parser/tranches/keyword_checks.h"

#include "deal/errors/graded_errors.h"
#include "deal/items/pools.h"
#include "util/business_days.h"

// Two independent checks for other parsers to call: one searches the caller's list for a keyword's
// code and answers 0 or 1, the other returns nothing and only reports, and both tie their messages
// to an error-check level.
const char CMO_MSG_KEYWORD_NOT_ALLOWED[] = "For deal %.200s %s %s keyword \"%s\" is not allowed %s";
const char CMO_MSG_PAYDD_BEFORE_LATEST[] =
    "DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE businessday required before CALC_LATEST_CDU_DATE";
const char CMO_MSG_PAYDD_REQUIRED[] =
    "DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE businessday required for deal with block using %s method";

int cmo_check_keyword_allowed(cmop deal, pool *pip, int32_t code, const char *keyword,
                              const int32_t *allowed, int32_t level, int report,
                              const char *suffix) {
  if (!cm_errchk_applies(deal, level)) return 0;
  // A null list skips the loop, so it allows no keyword, just like a list that starts with a
  // negative entry.
  for (const int32_t *p = allowed; p && *p >= 0; ++p)
    if (*p == code) return 0;
  if (!report) return 1;
  cm_graded_errdief(deal, level, CMO_MSG_KEYWORD_NOT_ALLOWED, deal->deal_name.c_str(),
                    pip ? "loan" : "", pip ? pip->pi_pnum : "", keyword, suffix ? suffix : "");
  return 1;
}

void cm_deal_clock_info_deal_paydd_businessdayp_qa(cmop deal, blkp, const businessday *bd) {
  if (deal->clock.dci.dci_firstpay_busday.convention > BD_NONE) return;
  if (deal->rec_file_kind == CMO_PARSE_DEAL_FILE && deal->clock.latest_cdu_date != 0)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, "%s", CMO_MSG_PAYDD_BEFORE_LATEST);
  // A missing record counts as BD_NONE, which matches none of the month-end methods below, so
  // blk_businessday_list is indexed only by one of those three.
  const int32_t m = bd ? bd->convention : static_cast<int32_t>(BD_NONE);
  if (m == BD_MFEOM || m == BD_PREV_EOM || m == BD_EOM_NONE)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_PAYDD_REQUIRED, blk_businessday_list[m]);
}
