// The rates of a student loan's period (see collateral/studentloans/period_rates.h).
#include "collateral/studentloans/period_rates.h"

#include <algorithm>
#include <cmath>

#include "api/ocmo_cfassum.h"
#include "collateral/run/accrual_fractions.h"
#include "collateral/studentloans/loan_step.h"
#include "collateral/studentloans/status_schedule.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pools.h"
#include "deal/items/stepup_schedule.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/prepay_curves.h"
#include "clock/index_setup.h"
#include "parser/front/expr_eval.h"
#include "parser/features/loan_conventions.h"
#include "symbols/functions/stdvar_eval.h"
#include "util/calendar.h"
#include "deal/runstate/loan_work_balance.h"

namespace {

// Turns an annual percentage into a monthly fraction: 6 becomes 6 / 1200 = 0.005.
constexpr double kPercentPerMonth = 1.0 / 1200.0;
// Marks a companion rate that was not given; it is matched exactly, so whatever sets the field
// must store this same value.
constexpr double kUnsetRate = -1e20;
constexpr double kReductionTolerance = 1e-8;
constexpr int32_t kFirstPeriodBits = 3;
constexpr uint8_t kGpm = 1, kTpm = 2;

} // namespace

// Besides returning the fraction, each call overwrites the accrual and base days in the work
// record, which the interest and allowance steps read later.
double cm_stl_rate_fraction(cmop deal, pool *pip, mb_work *workp, int32_t age, double annual) {
  mb_work_fixed &f = workp->fx;
  const bool first = (f.w_accr_flags & kFirstPeriodBits) && f.w_per < 2;
  const loanattr *la = pip->pi_loanattrp;
  // Without loan attributes, or with a pay day below 1, the loan is taken to pay on the first of
  // the month.
  const int32_t payday = la && la->la_payday >= 1 ? la->la_payday : 1;
  const int32_t lag = pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_accrual_lag : 0;
  return cmo_calc_mb_rate_fracper(deal, deal->curdate, age, cm_pi_daycountp(deal, pip, workp),
                                  cm_pi_businessdayp(deal, pip, workp, 0), payday, 0.0, lag,
                                  annual, kPercentPerMonth, &f.w_accr_days, &f.w_basis_days,
                                  first ? f.w_first_frac : 1.0);
}

namespace {

// The rate the pool's GPM or TPM terms give; 0 for other pools.
double graduation_rate(const pool *pip) {
  return pip->pi_gtpm_kind == kGpm || pip->pi_gtpm_kind == kTpm ? pip->pi_cftype32_val : 0.0;
}

// The participation of the loan in a program: its standardized variable clamped to [0, 1]
// (1 without one), times the loan's eligibility fraction of the program.
double participation(cmop deal, pool *pip, const cmobpp &p, double eligibility) {
  double v = 1.0;
  // A negative handle means that the program has no participation variable and keeps the full 1.0.
  if (p.participate_stdvar >= 0)
    v = std::clamp(cm_eval_stdvar(deal, p.participate_stdvar, deal->clock.collatper, pip), 0.0, 1.0);
  return v * eligibility;
}

// The scenario's interest-rate reduction that the special allowance gives back. The reduction
// routine of the loan models is not built; a scenario that reduces rates stops the run.
double int_reduce_rate(cmop deal) {
  const cfassum *cfa = cm_active_cfassump(deal);
  if (cfa && cfa->cfa_int_reduce_nrate > 0)
    cm_not_supported(deal, "Scenario interest-rate reduction (cfa_int_reduce_vrate)",
                     "in the special allowance of a student loan");
  return 0.0;
}

// Sets the deal's index date to the deal date moved back by the index offset for the length of
// an index read, as the deal's current index values are read.
class index_date_for_curdate {
public:
  explicit index_date_for_curdate(cmop deal)
      : clock_(deal->clock), date_(clock_.idx_need_date), per_(clock_.idx_curper) {
    clock_.idx_need_date = addmo_yyyymmdd(deal->curdate, -clock_.dci.dci_idx_deal_offset);
    clock_.idx_curper = deal->curper;
  }
  // Puts the clock back on every way out of the scope, so later reads do not see the shifted date.
  ~index_date_for_curdate() {
    clock_.idx_need_date = date_;
    clock_.idx_curper = per_;
  }
  // A copy would restore the clock a second time when it is destroyed, so copying is ruled out.
  index_date_for_curdate(const index_date_for_curdate &) = delete;
  index_date_for_curdate &operator=(const index_date_for_curdate &) = delete;

private:
  // Must stay declared before the saved values: members are initialised in declaration order, and
  // those two are read through this reference.
  cmo_clock &clock_;
  int32_t date_, per_;
};

} // namespace

pistl &cm_stl_of(pool *pip) { return *pip->pi_cmpiservp->cmpiserv_pistlp; }

stl_step cm_stl_step(cmop deal, pool *pip, mb *mbp, mb_work *workp) {
  pistl &stl = cm_stl_of(pip);
  return {deal, pip, mbp, workp, workp->fx, stl, stl.pistl_wstl, workp->fx.w_per};
}

int32_t cm_stl_remterm_n(const mb_work *workp) {
  const mb_work_fixed &f = workp->fx;
  // Adding 0.999 before truncation rounds up: 119.25 gives 120, while a whole 120.0 stays 120. An
  // excess of less than 0.001 is dropped.
  return f.w_old_remterm > 0 ? static_cast<int32_t>(f.w_old_remterm + 0.999) : f.w_remterm;
}

int32_t cm_stl_max_term(cmop deal) { return deal->vect_len; }

void cm_stl_derive_perrate(cmop deal, pool *pip, mb_work *workp, int32_t age) {
  mb_work_fixed &f = workp->fx;
  f.w_gross_mrate = cm_stl_rate_fraction(deal, pip, workp, age, f.w_gross_rate);
  // The companion spread is left as it was unless the companion rate is on and the gross rate is
  // zero or negative.
  if (!f.w_optimal || f.w_gross_rate > 0) return;
  const double spread = workp->w_wadp ? workp->w_wadp->wad_opt_spread : 0.0;
  // Without a given companion rate the gross rate cancels out in the next step, and the wadp
  // spread alone is converted.
  const double companion = f.w_opt_rate == kUnsetRate ? f.w_gross_rate + spread : f.w_opt_rate;
  f.w_floor_mrate = cm_stl_rate_fraction(deal, pip, workp, age, companion - f.w_gross_rate);
}

double cm_stl_read_index(cmop deal, int32_t index, int32_t lookback) {
  if (index < 0) return 0.0;
  // The guard needs a name: an unnamed temporary would be destroyed, and the clock restored,
  // before the index is read.
  index_date_for_curdate at(deal);
  return cm_get_index_val2(deal, index, nullptr, nullptr, nullptr, lookback);
}

// Compares the reduction earned now with the total kept in the loan's state, so it is meant to run
// once per period; a repeat with the same inputs returns 0. The recast flags and the mode are
// written only by programs that apply, the last one winning, so the caller must initialise them.
double cm_stl_calc_ratered_balred_amt(cmop deal, pool *pip, pistl &stl, int32_t paying,
                                      int32_t npaid, int32_t *recast_on_rate,
                                      int32_t *recast_on_bal, int32_t *balred_mode,
                                      double *balred) {
  wstl &w = stl.pistl_wstl;
  *balred = 0.0;
  double sum = 0.0;
  const cm_loan_bp_list *list = stl.pistl_bpp;
  // With transfers started the payment-count vector says which share of the loan has made
  // how many payments.
  const bool by_count = w.wstl_tsf_state == 2 && w.wstl_npay_n > 0;
  // A loan that is not paying skips the loop with a sum of 0, so a reduction earned earlier comes
  // back as a negative change: a total of 0.25 returns -0.25.
  for (size_t i = 0; paying && list && i < list->programs.size() && list->programs[i]; ++i) {
    const cmobpp &p = *list->programs[i];
    if (npaid < p.start_month) continue;
    const bool rate = p.kind == CMO_BP_RATE_REDUCTION;
    // A rate reduction lasts from its start month on, but a balance reduction is earned once, in
    // the period whose payment count equals the start month. With the count vector, the share at
    // that month decides instead.
    if (!rate && p.start_month != npaid && !by_count) continue;
    // The program record gives no amount yet: a program that applies stops the run.
    if (p.amount == 0.0) {
      cm_not_supported(deal, "The amount of benefit program", p.name.c_str());
      return 0.0;
    }
    double part = participation(deal, pip, p, list->fracs[i]);
    if (rate) {
      if (by_count) {
        double share = 0.0;
        // Adds up the shares that have made at least the required payments: with a start month of
        // 36, shares of 0.2 at 36 and 0.3 at 37 give half the amount.
        for (int32_t k = p.start_month; k < w.wstl_npay_n; ++k) share += w.wstl_npay_vfrac[k];
        part *= share;
      }
      sum += p.amount * part;
      *recast_on_rate = p.amort == CMO_BP_AMORT_RECAST;
    } else {
      // Only the share that has made exactly the start month's payments earns the balance cut, so
      // no share earns it for a longer count; a month beyond the vector earns nothing.
      if (by_count) part *= p.start_month < w.wstl_npay_n ? w.wstl_npay_vfrac[p.start_month] : 0.0;
      *balred += p.amount * part * 0.01;
      *recast_on_bal = p.amort == CMO_BP_AMORT_RECAST;
      *balred_mode = p.timing;
    }
  }
  // The stored total stays put on a tiny move, so small drifts add up against it until they pass
  // the tolerance.
  if (std::fabs(sum - w.wstl_ratered_total) <= kReductionTolerance) return 0.0;
  const double change = sum - w.wstl_ratered_total;
  w.wstl_ratered_total = sum;
  return change;
}

// Between calls the gross rate is held net of the applied reduction, so adding that reduction back
// gives the unreduced rate. A reduction change alone does not make the result 1; the caller tests
// for it separately.
int32_t cm_stl_set_gross_rate(cmop deal, pool *pip, mb_work *workp, pistl &stl, int32_t status,
                              int32_t age, int32_t paying, int32_t npaid, double ratered_change) {
  mb_work_fixed &f = workp->fx;
  wstl &w = stl.pistl_wstl;
  const int32_t p = f.w_per;
  if (ratered_change != 0.0) {
    // The cut stops at the current rate: a change of 0.25 on a rate of 0.10 takes only 0.10. A
    // negative change raises the rate again.
    const double cut = std::min(ratered_change, f.w_gross_rate);
    f.w_gross_rate -= cut;
    w.wstl_ratered += cut;
    cm_stl_derive_perrate(deal, pip, workp, age);
  }
  // Shift periods run the loan's past: the net rate is 0 unless the pool graduates its rate.
  if (w.wstl_shift > 0 && p <= w.wstl_shift) {
    if (graduation_rate(pip) <= 0) f.w_gross_mrate = f.w_serv_mrate;
    return 0;
  }
  // The shift periods may have overwritten the periodic rate, so it is derived again here. Like
  // them, this period returns before the reset countdown moves.
  if (w.wstl_shift > 0 && p == w.wstl_shift + 1) {
    cm_stl_derive_perrate(deal, pip, workp, age);
    return 1;
  }
  bool reset = false, fresh = false;
  if (f.w_rate_reset_int >= 1) {
    // The countdown moves in each period that gets this far, even when one of the other conditions
    // causes the reset.
    if (--f.w_rate_reset_per <= 0) {
      f.w_rate_reset_per = f.w_rate_reset_int;
      reset = fresh = true;
    } else if (stl.pistl_force_reset == 99 && p == 1) {
      reset = fresh = true;
    } else if (p == w.wstl_repay_per + 1 && status != stl.pistl_status) {
      // Entering repayment in a status other than the initial one changes the margin and cap, but
      // keeps the stored index unless a forced reset asks for a new reading.
      reset = true;
      fresh = stl.pistl_force_reset != 0;
    }
  }
  // A status without an index cancels the reset, though the countdown has already moved.
  if (stl.pistl_indextype[status] < 0) reset = false;
  if (reset) {
    double index = w.wstl_indexval;
    if (fresh) {
      index = cm_stl_read_index(deal, stl.pistl_indextype[status], stl.pistl_index_lookback[status]);
      w.wstl_indexval = index;
    } else if (index <= 0) {
      // With no usable stored index, one is backed out of the current rate: 5.75 net plus 0.25
      // reduction less an initial margin of 2 gives 4.
      index = f.w_gross_rate + w.wstl_ratered - stl.pistl_margin[stl.pistl_status];
    }
    f.w_gross_rate = std::min(index + stl.pistl_margin[status], stl.pistl_ratecap[status]);
  }
  bool stepped = false;
  if (paying && stl.pistl_repay_stepupp) {
    const pi_stepup_info &s = *stl.pistl_repay_stepupp;
    // The scan stops at the first month past the payment count, so the months must be in ascending
    // order.
    for (int32_t k = 0; k < s.su_nsteps && s.su_months[k] <= npaid; ++k) {
      if (s.su_months[k] != npaid || s.su_rates[k] == 0.0) continue;
      // After a reset the rate is already unreduced; otherwise the reduction is added back first,
      // or it would be taken off twice below.
      const double base = reset ? f.w_gross_rate : f.w_gross_rate + w.wstl_ratered;
      f.w_gross_rate = std::max(0.0, base + s.su_rates[k]);
      stepped = true;
      break;
    }
  }
  if (!reset && !stepped) return 0;
  // Applies the full earned total to the new rate, limited to that rate: 6.5 with a total of 0.25
  // becomes 6.25.
  w.wstl_ratered = std::min(w.wstl_ratered_total, f.w_gross_rate);
  f.w_gross_rate -= w.wstl_ratered;
  cm_stl_derive_perrate(deal, pip, workp, age);
  return 1;
}

double cm_stl_calc_sap(cmop deal, pool *pip, mb *, mb_work *workp, pistl &stl, int32_t status,
                       int32_t period) {
  const mb_work_fixed &f = workp->fx;
  const wstl &w = stl.pistl_wstl;
  double rate;
  if (stl.pistl_sap_rate_expr) {
    // The expression's result is used as it stands; the floor at zero belongs to the index formula
    // only.
    rate = cm_eval_pool_expr_collatper(deal, pip, workp, stl.pistl_sap_rate_expr, period);
  } else {
    // Measured against the unreduced rate, so a borrower's benefit does not raise the allowance.
    // Index 5 plus margin 2.5 less a rate of 7 leaves 0.5, which earns 50 on a balance of 120000.
    rate = cm_stl_read_index(deal, stl.pistl_sap_indextype[status],
                             stl.pistl_sap_index_lookback[status]) +
           stl.pistl_sap_margin[status] - (f.w_gross_rate + w.wstl_ratered) + int_reduce_rate(deal);
    if (rate < 0 && !stl.pistl_sap_rebate) rate = 0.0;
  }
  double sap = rate / 1200.0 * (f.w_balance + cm_work_nonpbal(f));
  if (status == CMO_STL_IN_IBR) sap += rate / 1200.0 * f.w_stl_accrued_int;
  const int32_t tper = w.wstl_trunc_per[CMO_STL_TRUNC_SAP];
  const double tfrac = w.wstl_trunc_frac[CMO_STL_TRUNC_SAP];
  // Periods before the truncation period earn nothing and that period earns the given fraction,
  // with no day adjustment; a negative fraction turns truncation off.
  if (period <= tper && tfrac >= 0) return period < tper ? 0.0 : sap * tfrac;
  // Relies on the days stored by the latest periodic-rate calculation, and skips the scaling when
  // either count is not positive.
  if (f.w_accr_days > 0 && f.w_basis_days > 0 && f.w_accr_days != f.w_basis_days)
    sap *= f.w_accr_days / f.w_basis_days;
  return sap;
}
