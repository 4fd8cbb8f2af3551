// The first-period truncation of a loan (see parser/features/first_period_truncation.h).
#include "parser/features/first_period_truncation.h"

#include <algorithm>

#include "parser/features/loan_dates.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"

namespace {

// The collateral's first pay date: the collateral clock's own, else one month after the pay
// date of collateral period 0. The computed date is not stored in the clock, where a date of 0
// means that the collateral pays in the deal's pay months.
int32_t first_coll_paydate(const cmo *deal) {
  const cmo_clock &c = deal->clock;
  return c.cci.cci_first_paydate > 0 ? c.cci.cci_first_paydate
                                     : addmo_yyyymmdd(c.coll_base_paydate, 1);
}

int32_t loan_payday(const pool *pip) {
  return pip->pi_loanattrp && pip->pi_loanattrp->la_payday > 0 ? pip->pi_loanattrp->la_payday
                                                               : 1;
}

// Actual days from `earlier` to `later` (day-count method 2).
int32_t actual_days(int32_t later, int32_t earlier) {
  daycount actual;
  actual.method = DC_ACTUAL365;
  return cm_daycount(&actual, nullptr, 0, later, earlier);
}

} // namespace

double cm_calc_1st_per_trunc_frac(cmop deal, pool *pip, int32_t end_date, int32_t *period) {
  const int32_t e = end_date == CMO_TRUNCATE_AT_SETTLEMENT ? deal->settle_date : end_date;
  const int32_t limit = period ? *period : 1;
  const int32_t first =
      cm_coll_paydate_to_loandate(deal, first_coll_paydate(deal), loan_payday(pip));
  // The loan's payment dates step month by month from its first, each taken to a real date.
  int32_t d = first;
  int32_t prev = addmo_yyyymmdd_valid(first, -1);
  if (prev > e) {
    if (period) *period = -1;
    return 1.0;
  }
  const int32_t start = deal->clock.startper;
  int32_t n = 1;
  while (n + start <= limit && d <= e) {
    prev = d;
    d = addmo_yyyymmdd_valid(first, n);
    ++n;
  }
  if (period) *period = n + start - 1;
  if (d <= e) return 0.0;
  return std::min(1.0, static_cast<double>(actual_days(d, e) - 1) / actual_days(d, prev));
}
