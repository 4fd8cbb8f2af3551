// DEFINE INDEX_DETERMINATION_DAY (see parser/define/index_determination_day.h).
#include "parser/define/index_determination_day.h"

#include <cstring>
#include <memory>

#include "deal/errors/graded_errors.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_subnames.h"
#include "parser/features/bd_combinations.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/reference/holiday_calendars.h"
#include "parser/reference/index_refs.h"

// Parses one statement strictly from left to right and stores each part on the index's sub-series
// record as it is read. The index and its quoted subname come first because they select that
// record; the day number and the optional conventions then fill it. Both conventions go through
// one helper, which attaches the deal's centre, and a later BUSINESS_CENTER can replace that
// calendar on both.
const char CMO_MSG_DETERM_NEEDS_SUBNAME[] =
    "For deal %.200s INDEX_DETERMINATION_DAY requires %s(\"subinfo\") format.";
const char CMO_MSG_DETERM_BAD_SUBNAME[] =
    "CM_PARS_INDEX_DETERMINATION_DAY: internal error-incorrect index subname.";
const char CMO_MSG_DETERM_TWICE[] =
    "Duplicated define INDEX_DETERMINATION_DATE for same index type is not allowed";

namespace {

constexpr int32_t kCentreChars = 20;

// A convention at the cursor (NULL when none or NONE), given the centre when it has one.
std::unique_ptr<businessday> read_convention(cmop deal, const char *centre) {
  pars_skip_blanks(deal);
  std::unique_ptr<businessday> bd = cmo_pars_businessday(deal, 0, nullptr);
  if (bd) bd->calendar = cm_setup_bdcenter_TS(nullptr, deal, centre, SETUP_BDCENTER_ALLOW_NEW);
  return bd;
}

} // namespace

void cm_pars_define_index_determination_day(cmop deal) {
  char subname[CMO_INDEX_SUBNAME_SIZE] = "";
  const int32_t k = cm_pars_index_force(deal, subname, 1, nullptr);
  if (!subname[0]) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_DETERM_NEEDS_SUBNAME, deal->deal_name.c_str(),
               cm_env_index_name(deal, k));
    return;
  }
  // The sub-series, made when new; the determination day itself marks no use of the index.
  cmihist *h = nullptr;
  if (!cm_set_index_used2(deal, k, subname, nullptr, 0, &h)) return;
  // The exact name comparison keeps the writes below from landing on another sub-series.
  if (!h || std::strcmp(h->cmihist_name, subname) != 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_DETERM_BAD_SUBNAME);
    return;
  }
  h->cmihist_determ_flag = 1;
  pars_skip_blanks(deal);
  h->cmihist_determ_day = static_cast<uint8_t>(pars_longint(deal));
  const char *centre = cm_deal_bdcenter(deal);
  pars_skip_blanks(deal);
  // LOOKBACK is only peeked at here, so the word is still there for the test below to consume.
  // With "15 LOOKBACK ..." this block is skipped and the determination convention stays as it was.
  if (pars_data_remains(deal) && !pars_peek_len(deal, "LOOKBACK")) {
    if (deal->cmo_accept_extended_index_list && h->cmihist_determ_bd)
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, "%s", CMO_MSG_DETERM_TWICE);
    h->cmihist_determ_bd = read_convention(deal, centre);
  }
  pars_skip_blanks(deal);
  if (pars_maybe_word(deal, "LOOKBACK")) {
    // Assigned even when the result is null, so LOOKBACK without a convention clears an earlier
    // one.
    h->cmihist_lookback_bd = read_convention(deal, centre);
    pars_skip_blanks(deal);
    if (pars_maybe_word(deal, "BUSINESS_CENTER")) {
      char name[kCentreChars + 1];
      pars_skip_blanks(deal);
      // The centre name is read before the convention is tested, so it is consumed even when it
      // goes unused and does not count as trailing data below.
      pars_name_expand(deal, name, ' ', 1, kCentreChars, "BUSINESS_CENTER");
      businessday *lookback = h->cmihist_lookback_bd.get();
      if (lookback && lookback->convention > 0) {
        bdcalendar *calendar =
            cm_setup_bdcenter_TS(nullptr, deal, name, SETUP_BDCENTER_ALLOW_NEW);
        lookback->calendar = calendar;
        if (h->cmihist_determ_bd) h->cmihist_determ_bd->calendar = calendar;
      }
    }
  }
  if (pars_data_remains(deal))
    cm_errdie_with_syntax_at_msg(deal, deal->rec_cursor, "Not a valid keyword");
}
