// Step-up schedules and arrearage (see parser/features/step_ups.h).
#include "parser/features/step_ups.h"

#include <vector>

#include "deal/errors/graded_errors.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/collateral/loan_basic_fields.h"
#include "parser/features/loan_dates.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"

// Reads two parts of a collateral line at the deal's cursor: a loan's step-up schedule and its
// arrears. Steps are read one at a time, checked against the loan and the step kept before,
// gathered in a local vector and then copied into deal-allocated arrays on the caller's record.
// The arrears go straight into a record hung from the loan's servicing record. The step check uses
// the loan's original term, so that term has to be set before the schedule is read.
const char CMO_MSG_STEPUP_ORIGTERM[] = "STEPUP term %d can't exceed loan's ORIG TERM %d";
const char CMO_MSG_STEPUP_MONOTONIC[] = "STEPUP month must increase monotonically";
const char CMO_MSG_STEPUP_TOLERANCE[] =
    "Pool %s's STEPUP increment (%f) exceeds tolerance (%f).  To override this error message, "
    "set TOLERANCE COLLAT_WAC value";
const char CMO_MSG_STEPUP_LIMIT[] = "STEPUP loans are currently limited to %d steps";

namespace {

struct step {
  int32_t month;
  double rate;
  double serv;
};

// One step read and checked; false when it is dropped.
bool one_step(cmop deal, pool *pip, const std::vector<step> &kept, step &s) {
  s.rate = pars_dbl(deal);
  s.serv = pars_maybe_word(deal, "SERV") ? pars_dbl(deal) : 0.0;
  s.month = pars_int_or_loan_date(deal, pip, CMO_LOAN_DATE_FROM_ISSUE, nullptr);
  const int32_t level = cm_loan_update_check_level(deal);
  // An unset original term counts as 0, so without one any month above 0 is reported.
  const int32_t origterm = pip->pi_origterm == CMO_PI_UNSET_INT ? 0 : pip->pi_origterm;
  if (origterm < s.month)
    cm_graded_errdief(deal, level, CMO_MSG_STEPUP_ORIGTERM, s.month, origterm);
  // Months must strictly increase: a second step at month 24 is reported just as one at month 12
  // after 24 is. If the report returns, the step is still kept.
  if (!kept.empty() && s.month <= kept.back().month)
    cm_graded_errdief(deal, level, "%s", CMO_MSG_STEPUP_MONOTONIC);
  const double tolerance = cm_coupon_tolerance(deal);
  if (s.rate > tolerance)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_STEPUP_TOLERANCE, pip->pi_pnum, s.rate, tolerance);
  // With 50 steps kept, the next one is reported and dropped, although its text has been consumed.
  if (static_cast<int32_t>(kept.size()) < CMO_STEPUP_MAX_STEPS) return true;
  cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_STEPUP_LIMIT, CMO_STEPUP_MAX_STEPS);
  return false;
}

template <class T, class F> T *copy_out(cmop deal, const std::vector<step> &steps, F field) {
  T *v = cmo_alloc_vector<T>(deal, static_cast<int64_t>(steps.size()));
  if (v)
    for (size_t i = 0; i < steps.size(); ++i) v[i] = steps[i].*field;
  return v;
}

} // namespace

void cm_pars_stepup_info(cmop deal, pool *pip, pi_stepup_info *info) {
  cm_free_stepup_info(deal, info);
  std::vector<step> kept;
  bool any_serv = false;
  do {
    step s{};
    // In a do-while, continue goes on to the NEXTSTEP test, so the steps after a dropped one are
    // still read off the cursor.
    if (!one_step(deal, pip, kept, s)) continue;
    kept.push_back(s);
    any_serv = any_serv || s.serv != 0.0;
  } while (pars_maybe_word(deal, "NEXTSTEP"));
  if (kept.empty()) return;
  info->su_months = copy_out<int32_t>(deal, kept, &step::month);
  info->su_rates = copy_out<double>(deal, kept, &step::rate);
  // The fee array exists only when some step has a non-zero fee; steps without SERV then hold 0.0
  // in it.
  if (any_serv) info->su_servs = copy_out<double>(deal, kept, &step::serv);
  // The count is set last and only when each array needed was allocated, so a failed allocation
  // never yields a new count over a null array.
  if (info->su_months && info->su_rates && (!any_serv || info->su_servs))
    info->su_nsteps = static_cast<int32_t>(kept.size());
}

namespace {

const char *const kArrearageKeywords[] = {"CURBAL", "CURPMT", "REMTERM", "ORIG_PI", nullptr};
// These codes are positions in kArrearageKeywords, so both must keep the same order.
enum { kCurbal, kCurpmt, kRemterm, kOrigPi };
constexpr int32_t kWholeWord = 2;

} // namespace

void cm_pars_arrearage_info(cmop deal, pool *pip) {
  cm_malloc_piservp(deal, pip);
  cmpiserv *serv = pip->pi_cmpiservp;
  if (!serv) return;
  serv->cmpiserv_flags2 &= ~CMO_SERV_MADE_BY_SEASONED;
  if (!serv->cmpiserv_arrearagep)
    serv->cmpiserv_arrearagep = cmo_alloc_record<cmpiserv_arrearage>(deal);
  cmpiserv_arrearage *arr = serv->cmpiserv_arrearagep;
  if (!arr) return;
  pars_exact_char(deal, '(');
  while (!pars_maybe_char(deal, ')')) {
    char *before = deal->rec_cursor;
    switch (pars_ith_name_from_list2(deal, kArrearageKeywords, 0, 1, kWholeWord, -1)) {
    case kCurbal: arr->arr_curbal = pars_dbl(deal); break;
    case kCurpmt: arr->arr_curpmt = pars_dbl(deal); break;
    case kRemterm: arr->arr_remterm = pars_longint(deal); break;
    case kOrigPi: arr->arr_orig_pi = pars_dbl(deal); break;
    default: break; // the keyword reader has reported it
    }
    // Ends the loop when a pass consumed nothing or the data ran out; without this an unknown word
    // would be read again forever. Asking for the ")" reports the unclosed list.
    if (deal->rec_cursor == before || !pars_data_remains(deal)) {
      pars_exact_char(deal, ')');
      break;
    }
  }
  deal->coll.has_arrearage = 1;
}
