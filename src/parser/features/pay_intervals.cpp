// Payment intervals and next payments of loans (see parser/features/pay_intervals.h).
#include "parser/features/pay_intervals.h"

#include <algorithm>

#include "deal/errors/graded_errors.h"
#include "deal/items/pool_side_records.h"
#include "deal/runstate/loan_work.h"
#include "parser/features/loan_dates.h"
#include "parser/features/payment_stages.h"

const char CMO_MSG_FREQ_TOO_LATE[] = "FREQ too late";

namespace {

constexpr int32_t kMonthsPerYear = 12;

// The loan month that picks the stage in force: from the work record, else the loan's age.
int32_t loan_month(const pool *pip, const mb_work *work) {
  if (work) return work->fx.w_per + work->fx.w_age - work->fx.w_age_offset;
  return pip->pi_wala;
}

// 12 / payments per year. A record without a positive count pays monthly; more payments a year
// than months (26, 52) still make every month a payment month, so the interval is at least 1
// (a 0 interval would have no next payment).
int32_t interval_of(const cmpiserv *serv) {
  if (serv->cmpiserv_pmts_per_year < 1) return 1;
  return std::max(kMonthsPerYear / serv->cmpiserv_pmts_per_year, 1);
}

} // namespace

int32_t cm_months_to_nextpay(int32_t m, int32_t f) {
  if (f <= 1) return 1;
  const int32_t r = m % f;
  if (r == 0) return f;
  return r < 0 ? r + f : r;
}

int32_t cm_pi_freqmos(cmop deal, pool *pip, const mb_work *work) {
  cmpiserv *serv = cmo_current_pi_stage_cmpiservp(deal, pip, loan_month(pip, work));
  if (!serv) {
    cm_malloc_piservp(deal, pip);
    serv = pip->pi_cmpiservp;
    if (!serv) return 1;
    serv->cmpiserv_flags2 &= ~CMO_SERV_MADE_BY_SEASONED;
  }
  const int32_t f = interval_of(serv);
  if (serv == pip->pi_cmpiservp && serv->cmpiserv_freqmos != 0 && serv->cmpiserv_freqmos != f)
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_FREQ_TOO_LATE);
  serv->cmpiserv_freqmos = f;
  if (f > deal->coll.max_freq_months) deal->coll.max_freq_months = static_cast<uint8_t>(f);
  return f;
}

int32_t cm_pi_nextpay(cmop deal, pool *pip, const mb_work *work) {
  const int32_t f = cm_pi_freqmos(deal, pip, work);
  if (f == 1) return 1;
  int32_t m = 0;
  if (work) {
    m = work->fx.w_remterm - work->fx.w_per;
  } else {
    m = std::max(pip->pi_remterm, 0);
    if (pip->pi_cmpiservp) m += pip->pi_cmpiservp->cmpiserv_prefund_nmos;
  }
  return cm_months_to_nextpay(m, f);
}

int32_t cm_pi_nextpay_from_cutoff_date(cmop deal, pool *pip, int32_t limit_date,
                                       int first_month) {
  const int32_t first = first_month ? 1 : cm_pi_nextpay(deal, pip, nullptr);
  const int32_t date = cm_loan_date_convert(deal, pip, CMO_LOAN_DATE_NO_PREFUND, first, 0, 0, 1,
                                            CMO_LOAN_DATE_PARSE);
  if (date > limit_date) return 0;
  return first_month ? first + 1 : first + cm_pi_freqmos(deal, pip, nullptr);
}
