// The saved schedule of a re-securitised pool (see collateral/run/saved_child_sched.h).
#include "collateral/run/saved_child_sched.h"

#include <cmath>

#include "deal/errors/not_supported.h"
#include "deal/items/pools.h"

namespace {

constexpr double kTinyBalance = 0.0005; // a balance below it is the child's rounding
constexpr double kCent = 0.01;          // an entry above it counts as paid
constexpr double kZeroBase = 0.0005;    // a factor below it gives no base

int32_t payments_per_year(const pool *pip) {
  return pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_pmts_per_year : 12;
}

// The last index 1..count whose entry exceeds a cent; 0 when none.
int32_t last_paid(const std::vector<double> &v, int32_t count) {
  for (int32_t k = count; k >= 1; --k)
    if (v[k] > kCent) return k;
  return 0;
}

// The final principal in the pool's current terms when a run altered the original balances:
// the pool's factor over the factor the amounts refer to. That reference is the parse-time
// override record's factor for a parsed child deal, which is not read yet; otherwise the pool's
// own factor.
double rescaled_last_principal(cmop deal, const pool *pip, cmop child, double last_principal) {
  if (!deal->coll.origbals_altered) return last_principal;
  if (child) {
    cm_not_supported(deal, "Parse-time override factor of child-backed pool", pip->pi_pnum);
    return last_principal;
  }
  const double base = pip->pi_factor;
  return base >= kZeroBase ? last_principal * pip->pi_factor / base : last_principal;
}

// With shifted pool periods the pool takes the child tranche's business-day convention.
void take_child_business_days(cmop deal, const pool *pip, cmop child) {
  if (child && deal->run.pool_to_coll_shift)
    cm_not_supported(deal, "Business-day convention of the child tranche of pool", pip->pi_pnum);
}

} // namespace

void cm_add_saved_child_sched_1per(cmop, const pool *pip, cmo_saved_child_sched &sched,
                                   int32_t period, double principal, double interest) {
  const int32_t ppy = payments_per_year(pip);
  // C++ % truncates toward zero: a period past the remaining term shifts by zero or less.
  const int32_t shift = ppy > 0 && ppy != 12 ? (pip->pi_remterm - period) % (12 / ppy) : 0;
  const int32_t k = period + shift;
  if (k < 1) return;
  if (static_cast<int32_t>(sched.principal.size()) <= k) {
    sched.principal.resize(k + 1, 0.0);
    sched.interest.resize(k + 1, 0.0);
  }
  while (sched.count < k) {
    ++sched.count;
    sched.principal[sched.count] = 0.0;
    sched.count2 = sched.count;
    sched.interest[sched.count] = 0.0;
  }
  sched.principal[k] += principal;
  sched.interest[k] += interest;
}

int32_t cm_setup_saved_child_schedules(cmop deal, pool *pip, cmo_saved_child_sched &sched,
                                       cmop child, int32_t last, int32_t finish,
                                       double last_balance, double last_principal) {
  take_child_business_days(deal, pip, child);
  if (!finish) return sched.count;
  int32_t lp = last_paid(sched.principal, sched.count);
  const int32_t li = last_paid(sched.interest, sched.count2);
  if (last_balance > 0.0) {
    if (last_balance < kTinyBalance)
      cm_add_saved_child_sched_1per(deal, pip, sched, last, last_balance, 0.0);
  } else {
    if (lp == 0 && last_principal > 0.0) lp = last;
    last_principal = rescaled_last_principal(deal, pip, child, last_principal);
    // An index past the schedule's end holds nothing yet.
    const double at = lp <= sched.count ? sched.principal[lp] : 0.0;
    if (lp >= 1 && lp >= last && at < last_principal)
      cm_add_saved_child_sched_1per(deal, pip, sched, last, last_principal - at, 0.0);
  }
  if (lp >= 1 && lp < li) {
    sched.principal[lp] -= kCent;
    sched.principal[li] += kCent;
  }
  return sched.count;
}
