// The MAKE_WHOLE_AMT record of the deal file.
#include "parser/records/make_whole_record.h"

#include <string>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/lookups.h"
#include "deal/items/make_whole.h"
#include "parser/front/number_or_expr.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/records/record_words.h"
#include "parser/reference/index_refs.h"

const char CMO_MSG_MWA_TWICE[] = "MAKE_WHOLE_AMT %s declared twice";
const char CMO_MSG_MWA_CF_TYPE[] = "MAKE_WHOLE_AMT %s: CF_TYPE %d must be between 1 and 4";
const char CMO_MSG_MWA_NO_DISC_TYPE[] = "MAKE_WHOLE_AMT %s: DISC_TYPE missing";

namespace {

// The record's keywords after "ON block"; the index is the code.
enum { K_DESCRIPTION, K_END_DATE, K_CF_TYPE, K_SCHEDULE, K_DISC_TYPE, K_DISC_FREQ };
const char *const kKeywords[] = {
    "DESCRIPTION", // K_DESCRIPTION "text"
    "END_DATE",    // K_END_DATE yyyymmdd
    "CF_TYPE",     // K_CF_TYPE 1..4
    "SCHEDULE",    // K_SCHEDULE n
    "DISC_TYPE",   // K_DISC_TYPE FLAT rate | FWDCURVE index [MARGIN x]
    "DISC_FREQ",   // K_DISC_FREQ months
    nullptr,
};
const char *const kDiscTypes[] = {"FLAT", "FWDCURVE", nullptr}; // codes from 1

constexpr int kWholeWord = 2;

int32_t longint(cmop deal) {
  pars_skip_blanks(deal);
  return pars_longint(deal);
}

// "FLAT rate" or "FWDCURVE index [MARGIN x]"; a rate or margin is a number or a formula in
// brackets.
void read_discount(cmop deal, mwap m) {
  pars_skip_blanks(deal);
  m->mwa_disc_type = pars_ith_name_from_list2(deal, kDiscTypes, 0, 1, kWholeWord, -1) + 1;
  pars_skip_blanks(deal);
  if (m->mwa_disc_type == 1) {
    cm_pars_exprdbl(deal, &m->mwa_disc_rate, 0);
    return;
  }
  if (m->mwa_disc_type != 2) return;
  char subname[CMO_INDEX_SUBNAME_SIZE] = "";
  m->mwa_index = cm_pars_index_force(deal, subname, 1, nullptr);
  // The sub-name's number comes from the index-use tables, which a make-whole definition does
  // not reach yet.
  if (subname[0]) cm_not_supported(deal, "MAKE_WHOLE_AMT index sub-name", subname);
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "MARGIN")) {
    pars_skip_blanks(deal);
    cm_pars_exprdbl(deal, &m->mwa_margin, 0);
  }
}

void read_item(cmop deal, mwap m, int32_t k) {
  pars_skip_blanks(deal);
  switch (k) {
  case K_DESCRIPTION:
    m->mwa_description = cm_rec_quoted_text(deal, "MAKE_WHOLE_AMT", "DESCRIPTION");
    break;
  case K_END_DATE: m->mwa_date = pars_date_chk_errlevel(deal, 0); break;
  case K_CF_TYPE: m->mwa_cftype = pars_longint(deal); break;
  case K_SCHEDULE: m->mwa_sched_no = pars_longint(deal); break;
  case K_DISC_TYPE: read_discount(deal, m); break;
  case K_DISC_FREQ: m->mwa_disc_freq = pars_longint(deal); break;
  }
}

// The checks of the complete record.
void check(cmop deal, const mwap m, const char *name) {
  if (m->mwa_cftype < 1 || m->mwa_cftype > 4)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_MWA_CF_TYPE, name, m->mwa_cftype);
  else if (m->mwa_disc_type < 1)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_MWA_NO_DISC_TYPE, name);
}

} // namespace

int cm_pars_make_whole_amt(cmop deal, int32_t) {
  const std::string name = cm_rec_quoted_text(deal, "MAKE_WHOLE_AMT", "");
  int created = 0;
  mwap m = cm_name_mwap(deal, name.c_str(), 0, nullptr);
  if (m && !m->mwa_derived) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_MWA_TWICE, name.c_str());
    return 0;
  }
  if (!m) m = cm_name_mwap(deal, name.c_str(), 1, &created);
  if (!m) return 0;
  m->mwa_derived = 0;
  pars_skip_blanks(deal);
  pars_exact_word(deal, "ON");
  m->mwa_blockno = longint(deal);
  // The block look-up reports a block the deal does not have.
  if (m->mwa_blockno > 0 && !cmo_blockno_p(deal, m->mwa_blockno)) return 0;
  while (pars_data_remains(deal)) {
    pars_skip_blanks(deal);
    const int32_t k = pars_ith_name_from_list2(deal, kKeywords, 0, 1, kWholeWord, -1);
    if (k < 0) return 0;
    read_item(deal, m, k);
  }
  check(deal, m, name.c_str());
  return 0;
}
