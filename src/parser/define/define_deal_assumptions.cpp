// FIRST_COLLAT_ACCRUAL, DEAL_DETERMINED_ASSUMPTIONS and PV_CLASS_CALC_WHEN (see
// parser/define/define_deal_assumptions.h).
#include "parser/define/define_deal_assumptions.h"

#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/classes.h"
#include "deal/items/determined_assumptions.h"
#include "deal/threads/thread_access.h"
#include "expr/parseval.h"
#include "parser/define/define_names.h"
#include "parser/front/expr_wrappers.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "util/calendar.h"

// Parses three separate kinds of deal-wide assumption. The accrual parser stores a mode and, for
// one of its words, a start date. The assumptions parser loops over keyword and value pairs,
// filling one record per kind, then flags the deal. The class parser hangs a condition formula on
// the named class.
const char CMO_MSG_FCA_NEEDS_CUTOFF[] =
    "DEFINE FIRST_COLLAT_ACCRUAL FROM_CUTOFF requires definition of CUTOFF date";
const char CMO_MSG_PVWHEN_UNKNOWN_CLASS[] = "unknown class name \"%s\"";
const char CMO_MSG_PVWHEN_TWICE[] = "PV_CLASS_CALC_WHEN for class \"%s\" already defined";

namespace {

constexpr int32_t kWholeWord = 2;

// The accrual modes (run.first_collat_accrual) and the word that adds a day to the cut-off.
enum : int32_t { kDefault, kFull, kFromCutoff, kFromCutoffPlus1 };
const char *const first_accrual_list[] = {
    "DEFAULT",            // kDefault
    "FULL",               // kFull
    "FROM_CUTOFF",        // kFromCutoff
    "FROM_CUTOFF_PLUS_1", // kFromCutoffPlus1: mode FROM_CUTOFF from the day after the cut-off
    nullptr,
};

// The assumption kinds by code (CMO_DDA_*).
const char *const dda_kind_list[] = {"none", "RECOV_LAG", "LOSS_SEVERITY", "FORB_RECOV", nullptr};

// LOSS_SEVERITY AGGREGATE: the value and the severity it stands for.
constexpr double kAggregateValue = 999.0;
constexpr double kAggregateSeverity = 100.0;

void pars_one_assumption(cmop deal) {
  pars_skip_blanks(deal);
  const int32_t kind = pars_ith_name_from_list2(deal, dda_kind_list, 0, 1, kWholeWord, -1);
  // Covers both an unmatched word (-1) and the placeholder "none" at the head of the list.
  if (kind <= CMO_DDA_NONE) return;
  cmoddap *r = cm_get_cmoddap(deal, kind, 1);
  if (!r) return;
  pars_skip_blanks(deal);
  switch (kind) {
  case CMO_DDA_RECOV_LAG: r->recov_lag = pars_longint(deal); break;
  case CMO_DDA_LOSS_SEVERITY:
    if (pars_maybe_word(deal, "AGGREGATE")) {
      r->value = kAggregateValue;
      r->severity[1] = kAggregateSeverity;
    } else {
      r->value = r->severity[1] = pars_dbl(deal);
    }
    // Severity is a percentage and recovery a fraction: severity 35 gives 1 - 35 * 0.01 = 0.65,
    // and AGGREGATE gives 0. The derivation is skipped once a FORB_RECOV record exists.
    if (!cm_get_cmoddap(deal, CMO_DDA_FORB_RECOV, 0)) r->recovery[1] = 1.0 - r->severity[1] * 0.01;
    break;
  // FORB_RECOV is the one kind left here; its number is stored as written, with no division by
  // 100.
  default: r->value = r->recovery[1] = pars_dbl(deal); break;
  }
}

} // namespace

void cm_pars_first_collat_accrual(cmop deal) {
  // Cleared first, so the date from an earlier FROM_CUTOFF_PLUS_1 record cannot outlive a later
  // record.
  deal->define.first_collat_accrual_date = 0;
  pars_skip_blanks(deal);
  const int32_t word = pars_ith_name_from_list2(deal, first_accrual_list, 0, 1, kWholeWord, -1);
  if (word < 0) return;
  const int32_t cutoff = deal->hdr.cutoff_date;
  // A cut-off of 20240131 gives 20240201. Without a cut-off the date stays 0.
  if (word == kFromCutoffPlus1 && cutoff >= 1)
    deal->define.first_collat_accrual_date = add_yyyymmdd_cal(cutoff, 1);
  // The fourth word is not a mode of its own: it is stored as kFromCutoff, and the date set above
  // is all that tells the two apart.
  const int32_t mode = word == kFromCutoffPlus1 ? kFromCutoff : word;
  deal->run.first_collat_accrual = static_cast<uint8_t>(mode);
  // The test uses the cut-off known at this point, so the cut-off date has to be read before this
  // record.
  if (mode == kFromCutoff && cutoff < 1 && cm_errchk_applies(deal, CMO_ERRCHK_MODERATE))
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", CMO_MSG_FCA_NEEDS_CUTOFF);
}

void cm_pars_deal_determ_cfassum(cmop deal) {
  while (pars_data_remains(deal)) {
    const char *before = deal->rec_cursor;
    pars_one_assumption(deal);
    // An unmatched word may leave the cursor in place, and the loop would then never end.
    if (deal->rec_cursor == before) break; // a keyword error came back
  }
  deal->run.deal_determined_assumptions = 1;
  // The thread's top deal gets the flag as well, when there is one.
  if (cmop top = cm_thread_get_thread_top_cmop(deal)) top->run.deal_determined_assumptions = 1;
}

int cm_pars_pv_class_calc_when_define(cmop deal) {
  std::string name;
  classp c = cm_pars_define_class(deal, name);
  if (!c) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PVWHEN_UNKNOWN_CLASS, name.c_str());
    return 0;
  }
  if (c->pv_calc_when) {
    if (cm_errchk_applies(deal, CMO_ERRCHK_MODERATE))
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_PVWHEN_TWICE, name.c_str());
    // The old condition is freed before the slot is refilled, so the later record wins and the
    // earlier formula is not leaked.
    free_expr_slot(c->pv_calc_when);
  }
  pars_skip_blanks(deal);
  if (!pars_exact_char(deal, '=')) return 0;
  c->pv_calc_when = cm_pars_define_formula(deal);
  return cm_pars_end_expr(deal);
}
