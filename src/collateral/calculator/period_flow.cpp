// The one-period loan cash flow. One call computes, in a fixed order: the set-up of a run's
// first period, the period start and its hook, the coupon, the interest, the scheduled payment
// and principal, the prepayment rate and amount, the balloon, the exit fee, the carries of a
// loan paying less often than monthly, the maturity pay-off and the period's vector entries.
// Every return copies the coupon-recording flag into the block and raises the end hook when
// the period-start hook asked for it.
#include "collateral/calculator/period_flow.h"

#include <algorithm>
#include <cmath>

#include "collateral/calculator/amort_start.h"
#include "collateral/calculator/arm_resets.h"
#include "collateral/calculator/conversions.h"
#include "collateral/calculator/delinquency.h"
#include "collateral/calculator/forbearance.h"
#include "collateral/calculator/loan_callback.h"
#include "collateral/calculator/payments.h"
#include "collateral/calculator/period_defaults.h"
#include "collateral/calculator/period_tests.h"
#include "collateral/calculator/scenario_vectors.h"
#include "collateral/calculator/work_setup.h"
#include "deal/errors/not_supported.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/loan_work_balance.h"
#include "deal/runstate/memory_blocks.h"
#include "symbols/collateral/no_activity.h"

namespace {

// Amounts of the period, kept for the call only. The record has no initialisers of its own: the
// general steps start from a zeroed record (`period_amts a{}`), the plain level-pay period sets
// each field itself, so that no period pays for clearing the whole record twice.
struct period_amts {
  int32_t p;         // the period
  double B;          // beginning balance
  double X;          // pipeline at entry
  double Ig;         // gross interest
  double Ip;         // payment-basis interest
  double S;          // scheduled principal
  double E;          // balance after scheduled principal
  double s;          // monthly prepayment rate of the period
  double P;          // prepaid principal
  double R;          // principal recovered
  double D;          // defaulted in the period
  double D_unsched;  // its part that leaves the balance after scheduled principal
  double L;          // liquidated in the period
  double lost_int;   // interest lost on defaulted loans
  double adv_prin;   // principal advanced on the pipeline
  double adv_int;    // interest advanced on the pipeline and the default
  double adv_serv;   // servicing advanced on them
  double trans_def;  // defaults of the delinquency transition
  double liq_add;    // the model's amount that left the balance (code 20), liquidated
  double draws;      // draws of the period (draw mode)
  double shortfall;  // interest taken to cover losses above the liquidated principal
  double F;          // servicing fee
  double N;          // net interest paid in cash
  double total;      // total principal
  double end_bal;    // ending balance
  double balloon;    // unscheduled part of the balloon
  double balloon_out; // the share of the balance the balloon paid off (1 - extended share)
  double penalty;    // prepayment penalty (yield maintenance and points)
  double points;     // its points part
  double defer_cash; // deferred interest paid in cash
  double rf;         // rate-fraction interest of the period (capitalised)
  double rf_prin;    // the capitalised rate-fraction amount's share of the period's principal
  double maturity;   // T: the maturity used for the final payment
  int32_t ppen_kind; // penalty kind of the period (0 without a penalty schedule)
  int32_t ppen_age;  // penalty age of the period
  int32_t result;
  forb_period fb;    // the loan's forbearance of the period
};

constexpr double kInterestAsked = -9999.0;

bool scaled_first(const mb_work_fixed &f) { return cmbs_first_frac_on(f); }

// The coupon of the period; returns nonzero to refuse the period.
int32_t period_coupon(mb *block, mb_work *w, period_amts &a) {
  mb_work_fixed &f = w->fx;
  switch (f.w_coupon_type) {
  case 1:
    return 0;
  case 4:
    if (!f.w_user_1per_fcn) return CMBS_PER_REFUSED;
    cmbs_raise_cb(block, w, CMBS_CB_RATES, nullptr);
    return 0;
  case 5: {
    const double amt = (a.p < f.w_ncoupvec && w->w_vcoupvec)
                           ? w->w_vcoupvec[a.p] * f.w_perf_frac : 0.0;
    double base = a.B;
    if (f.w_coupvec_mode == 1 && base < 1e-10) base = 1e-10;
    f.w_gross_mrate = base > 0 ? amt / base : 0.0;
    return 0;
  }
  case 2: {
    const int32_t given = block->hd.mb_arm_nrates;
    if (--f.w_rate_reset_per < 1 || f.w_force_reset == 2)
      if (a.p <= given || given == 0 || f.w_rec_coupons) mbs_arm_int_reset(block, w);
    return 0;
  }
  case 3:
    // A rate that starts after a delay: none until the countdown runs out, then the loan
    // is a fixed-rate one.
    if (--f.w_rate_reset_per >= 1) {
      f.w_gross_mrate = f.w_serv_mrate = 0;
      return 0;
    }
    f.w_coupon_type = 1;
    cmbs_set_gross_mrate(block, w);
    f.w_serv_mrate = cmbs_monthly_rate(f, f.w_serv_rate);
    cmbs_raise_cb(block, w, CMBS_CB_SERV_RATE, nullptr);
    return 0;
  default:
    return CMBS_PER_REFUSED;
  }
}

// An amount accrued in the period on the payment basis: unscaled in a scaled first period, or
// by the payment-basis days when the loan-level model set two day counts for the period.
double payment_basis(const mb_work_fixed &f, double accrued) {
  if (f.w_accr_days > 0 && f.w_basis_days != f.w_accr_days)
    return accrued * f.w_basis_days / f.w_accr_days;
  if (scaled_first(f) && f.w_first_frac > 0) return accrued / f.w_first_frac;
  return accrued;
}

// Gross and payment-basis interest.
void period_interest(const mb_work_fixed &f, period_amts &a) {
  a.Ig = a.B * f.w_gross_mrate;
  a.Ip = payment_basis(f, a.Ig);
}

// The interest of a payment interval of a loan paying less often than monthly.
double interval_interest(const mb_work_fixed &f, const period_amts &a) {
  return f.w_int_carry != 0 ? f.w_int_carry : a.Ip * f.w_months_per_pay;
}

// An interest-only period.
void interest_only_payment(mb_work *w, period_amts &a) {
  mb_work_fixed &f = w->fx;
  if (f.w_amort_interval > 0) f.w_pmt = a.Ip * f.w_amort_interval;
  else if (f.w_nonmonthly) f.w_pmt = interval_interest(f, a);
  else f.w_pmt = a.Ip;
  if (a.p >= a.maturity && f.w_balloon_per != a.maturity) f.w_pmt += a.B;
  if (f.w_rate_reset_int > 0 && --f.w_pmt_reset_per < 1) {
    f.w_pmt_reset_per = static_cast<int16_t>(f.w_pmt_reset_per + f.w_rate_reset_int);
    f.w_pmt_given = 0;
  }
}

// Amortisation types 6, 7 and 12: the loan-level model sets the payment (code 15, on the
// payment-basis interest; code 24, a reverse mortgage) or its principal part (code 16).
int32_t payment_by_callback(mb *block, mb_work *w, period_amts &a) {
  mb_work_fixed &f = w->fx;
  if (!f.w_user_1per_fcn) return CMBS_PER_REFUSED;
  if (f.w_nonmonthly)
    return cmbs_not_built(w, "payments set by the per-period callback for a less than monthly loan");
  switch (f.w_amort_type) {
  case 6:
    cmbs_raise_cb(block, w, CMBS_CB_CURPMT, nullptr);
    if (a.Ig != a.Ip) f.w_pmt += a.Ip - a.Ig;
    break;
  case 7:
    cmbs_raise_cb(block, w, CMBS_CB_AMORT, nullptr);
    f.w_pmt += a.Ip;
    break;
  default:
    cmbs_raise_cb(block, w, CMBS_CB_REVERSE_PMT, nullptr);
    break;
  }
  return 0;
}

// Otherwise the payment by the amortisation type; nonzero refuses the period.
int32_t payment_by_type(mb *block, mb_work *w, period_amts &a) {
  mb_work_fixed &f = w->fx;
  switch (f.w_amort_type) {
  case 1:
    return 0;
  case 5:
  case 9:
    f.w_pmt = cmbs__calc_pi_more(w, a.Ip + (f.w_rate_frac_on == 1 ? a.rf : 0.0), 0, 0, 0);
    return 0;
  case 10:
  case 14:
    f.w_pmt = cmbs__calc_pi_more(w, a.Ip, 0, 0, 0);
    return 0;
  case 13:
    f.w_pmt = cmbs__calc_pi_more(w, kInterestAsked, 0, 0, 0);
    return 0;
  case 15:
    if (f.w_nonmonthly)
      return cmbs_not_built(w, "pass-through payments of a less than monthly loan");
    f.w_pmt = cmbs__calc_pi_more(w, a.Ip, 0, 0, 0);
    return 0;
  case 18:
    f.w_pmt = 0;
    return 0;
  case 6:
  case 7:
  case 12:
    return payment_by_callback(block, w, a);
  case 2:
  case 3:
  case 4:
    if (--f.w_pmt_reset_per < 1 || f.w_force_reset) {
      cmbs_raise_cb(block, w, CMBS_CB_PAY_RESET, nullptr);
      mbs_arm_pay_reset(w);
      // Graduated and tiered payments step once a year.
      if (f.w_amort_type != 2) f.w_pmt_reset_per = 12;
    }
    if (f.w_amort_type == 2 && f.w_negam_type) mbs_chk_negam_limit(w);
    return 0;
  case 8:
    mbs_chk_negam_limit(w);
    return 0;
  default:
    return CMBS_PER_REFUSED;
  }
}

// Rounding noise of a payment that only covers its interest is no principal.
void drop_rounding_noise(const mb_work_fixed &f, period_amts &a) {
  if (a.S != 0 && std::fabs(a.S) < 1e-9 &&
      std::fabs((f.w_pmt + a.S) - f.w_pmt) < 1e-12 * std::fabs(f.w_pmt))
    a.S = 0;
}

// The schedule's entry for the loan age. Past its end the last entry serves, except that a
// last entry of 0 to 9999 (a payment count, not a marker) counts as -1: nothing to recompute.
double schedule_entry(const mb_work *w, int32_t age) {
  const int32_t n = w->fx.w_ncoupvec;
  if (!w->w_vcoupvec || n < 1) return -1.0;
  if (age < n) return w->w_vcoupvec[std::max(age, 0)];
  const double last = w->w_vcoupvec[n - 1];
  return last >= 0 && last < 10000 ? -1.0 : last;
}

// Coded schedule entries: a marked interest-only period, and the magnitudes from which an entry
// selects the period's amortisation type (no payment, percent of the original balance,
// straight line, type 13).
constexpr double kSchedInterestOnly = 9999999.0;
constexpr double kSchedNoPayment = 50000, kSchedPctOrig = 40000, kSchedStraight = 30000,
                 kSchedType13 = 20000, kSchedPaymentFrac = 10000;

// With a schedule, the schedule vector drives the payment; its entry decides the period's
// kind, and a payment count makes the payment be recomputed, before the kind's rule applies.
int32_t payment_by_schedule(mb *block, mb_work *w, period_amts &a, int32_t age) {
  mb_work_fixed &f = w->fx;
  const double v = schedule_entry(w, age);
  if (v == kSchedInterestOnly) {
    interest_only_payment(w, a);
    return 0;
  }
  const double m = std::fabs(v);
  uint8_t type = f.w_amort_type;
  if (m >= kSchedNoPayment) type = 18;
  else if (m >= kSchedPctOrig) type = 14;
  else if (m >= kSchedStraight) type = 10;
  else if (m >= kSchedType13) type = 13;
  else if (v > 0 && f.w_amort_start_age < age &&
           (a.p != 1 || f.w_pmt_given <= 0 || v >= kSchedPaymentFrac))
    f.w_pmt = cmbs__calc_pi_more(w, kInterestAsked, 0, 0, 0);
  const uint8_t kept = f.w_amort_type;
  f.w_amort_type = type;
  const int32_t r = payment_by_type(block, w, a);
  f.w_amort_type = kept;
  return r;
}

// The deferred-interest state: the deferred balance Db and the period's deferred amount a.
bool repaying_deferred(const mb_deferint_terms &d, int32_t p) {
  return d.di_start_age <= 0 || p > d.di_start_age;
}

// Moves up to `amount` of deferred interest out of the deferred balance and the period's
// deferred amount into the interest the payment covers.
void repay_deferred(mb_work_fixed &f, period_amts &a, double amount) {
  a.Ip += amount;
  f.w_deferint.di_bal -= amount;
  f.w_deferint_per[0] -= amount;
}

// Scheduled principal above the beginning balance is cut to it; its excess repays deferred
// interest, when `capped` at most what is deferred (nothing when nothing is).
void cut_to_balance(mb_work_fixed &f, period_amts &a, bool capped) {
  if (a.S <= a.B) return;
  double excess = a.S - a.B;
  a.S = a.B;
  if (capped) excess = std::min(excess, std::max(f.w_deferint.di_bal, 0.0));
  repay_deferred(f, a, excess);
}

// Deferred interest of kind 1: the period's deferred amount (the loan-level model's) is
// interest not paid now; the payment's share of it goes to principal and the deferred
// balance grows by it.
void defer_kind1(mb_work_fixed &f, period_amts &a) {
  const double d = f.w_deferint_per[0];
  if (d == 0) return;
  a.Ip = a.Ig - d;
  a.S += d;
  f.w_deferint.di_bal += d;
  a.Ig = a.Ip;
}

// Deferred interest of kind 2: before the repayment start the interest is deferred (and
// instalments of earlier deferrals repaid, by method); after it, negative amortisation is
// deferred and scheduled principal repays deferred interest first.
void defer_kind2(mb *block, mb_work *w, period_amts &a) {
  mb_work_fixed &f = w->fx;
  mb_deferint_terms &d = f.w_deferint;
  double &amt = f.w_deferint_per[0];
  if (d.di_hold_per > 0 && a.p < d.di_hold_per) {
    // Before the hold period nothing is deferred: the period pays as it would without, and
    // what the deferred balance accrued is paid as interest.
    a.Ip += amt;
    amt = 0;
    a.Ig = a.Ip;
    return;
  }
  d.di_bal += amt;
  if (repaying_deferred(d, a.p)) {
    if (a.S < 0) {
      d.di_bal -= a.S;
      amt -= a.S;
      a.Ip += a.S;
      a.S = 0;
    } else if (a.S > 0 && d.di_bal > 0) {
      const bool by_method = d.di_method >= 1 && d.di_method <= 3;
      double r = by_method ? cmbs_calc_deferint_repay_installment(block, w, a.p) : d.di_bal;
      r = std::min(r, a.S);
      a.S -= r;
      repay_deferred(f, a, r);
      cut_to_balance(f, a, true);
    }
  } else if (a.S <= a.B) {
    a.S += a.Ip;
    d.di_bal += a.Ip;
    amt += a.Ip;
    a.Ip = 0;
    if (d.di_method == 1 || d.di_method == 3) {
      const double r = std::min(cmbs_calc_deferint_repay_installment(block, w, a.p), a.S);
      a.S -= r;
      repay_deferred(f, a, r);
    }
    cut_to_balance(f, a, false);
  } else {
    cut_to_balance(f, a, true);
  }
  a.Ig = a.Ip;
}

// A deferred balance that bears interest adds it to the period's deferred amount
// (on the payment basis); at the end of the hold period the payment is recomputed.
void accrue_deferred(mb_work *w, period_amts &a) {
  mb_work_fixed &f = w->fx;
  const mb_deferint_terms &d = f.w_deferint;
  if (d.di_kind != 2) return;
  if (d.di_accrue == 1 && d.di_bal > 0) {
    f.w_deferint_per[0] += payment_basis(f, d.di_bal * f.w_gross_mrate);
  }
  if (a.p == d.di_hold_per) f.w_pmt = cmbs__calc_pi_more(w, a.Ip, 0, 0, 0);
}

// Scheduled payment and scheduled principal.
int32_t scheduled_payment(mb *block, mb_work *w, period_amts &a) {
  mb_work_fixed &f = w->fx;
  const int32_t age = f.w_loan_age + a.p;
  if (f.w_amort_start_age >= 2 && age < f.w_amort_start_age) {
    interest_only_payment(w, a);
  } else {
    if (age == f.w_amort_start_age) cmbs_recalc_pi_at_amort_start_age(w);
    const int32_t r = f.w_coupvec_mode == 1 ? payment_by_schedule(block, w, a, age)
                                            : payment_by_type(block, w, a);
    if (r) return r;
  }
  if (f.w_amort_interval > 0) {
    a.S = f.w_amort_month ? f.w_pmt - a.Ip * f.w_amort_interval : 0.0;
  } else if (f.w_nonmonthly && f.w_deferint.di_kind == 0) {
    a.S = (f.w_pay_month || f.w_sched_variant) ? f.w_pmt - interval_interest(f, a) : 0.0;
  } else {
    a.S = f.w_pmt - a.Ip;
  }
  if (scaled_first(f)) a.S *= f.w_first_frac;
  if (f.w_deferint.di_kind == 1) defer_kind1(f, a);
  else if (f.w_deferint.di_kind == 2) defer_kind2(block, w, a);
  drop_rounding_noise(f, a);
  return 0;
}

// A student loan's deferred interest of the period (the model's new accrued interest, with
// what a capitalisation took back into it) is interest the borrower does not pay: it leaves the
// cash interest and the payment's shortfall, and the model carries it as accrued interest
// instead of the balance growing by it. The interest the model capitalises joins the balance
// after scheduled principal.
void stl_deferral(const mb_work_fixed &f, period_amts &a) {
  const double d = f.w_new_accrued_int + f.w_capint;
  if (d == 0) return;
  a.Ig -= d;
  a.Ip -= d;
  a.S += d;
}

// Balance after scheduled principal (with the interest the period
// capitalises), servicing and net interest.
[[gnu::always_inline]] inline void balance_after_sched(const mb_work_fixed &f, period_amts &a,
                                                       double capitalised) {
  a.E = a.B - a.S;
  if (capitalised != 0) a.E += capitalised;
  if (a.E < 0) {
    if (f.w_coupvec_mode != 2) a.S += a.E;
    a.E = 0;
  }
  a.F = a.B * f.w_serv_mrate;
  a.N = a.Ig - a.F;
  if (a.S < 0 && -a.S > 1e-12 * std::fabs(f.w_pmt)) {
    a.N += a.S;
    a.S = 0;
  }
}

// The prepayment rate entry of the block's vector for the period; whether p lies in it.
bool prp_vector_entry(const mb *block, const mb_work_fixed &f, int32_t p, double *rate) {
  const mb_head &h = block->hd;
  if (!h.mb_vprprate || p > f.w_prp_vlen - h.mb_vec_base) return false;
  *rate = h.mb_vprprate[std::max(p + h.mb_vec_base, 1)];
  return true;
}

// The scalar types: converted through the leading periods, then once the seasoning age is
// reached the rate is kept ("F").
void prp_scalar(mb_work *w, int32_t p) {
  mb_work_fixed &f = w->fx;
  if (f.w_fwd_pers > 0 && p <= f.w_fwd_pers + 1) {
    cmbs_prp_conv(w, p);
  } else if (f.w_prp_age + p > 0) {
    cmbs_prp_conv(w, p);
    f.w_prp_type = 'F';
  }
}

// A prepayment curve: a ramp read by age (or by period) converts while it ramps, then keeps
// its last rate; curves of other kinds convert every period.
int32_t prp_curve(mb_work *w, int32_t p) {
  mb_work_fixed &f = w->fx;
  const mbs_ppc *c = w->w_ppcp;
  if (c && c->ppc_unit == CMO_PRP_ORIGAGGSMM)
    return cmbs_not_built(w, "prepayment curves of the beginning balance");
  if (!c || c->ppc_unit != 12) {
    cmbs_prp_conv(w, p);
    return 0;
  }
  const int32_t at = c->ppc_per_age ? p : f.w_prp_age + p;
  if (at <= c->ppc_n || (f.w_fwd_pers > 0 && p - 1 <= f.w_fwd_pers)) cmbs_prp_conv(w, p);
  else f.w_prp_type = 'F';
  return 0;
}

// Whether the rate of the period is a rate of the original balance: the types of the
// original balance, and curves in those units.
bool rate_of_original(const mb_work *w) {
  const uint8_t t = w->fx.w_prp_type;
  const uint8_t unit = t == CMBS_PRP_PPC && w->w_ppcp ? w->w_ppcp->ppc_unit : t;
  return unit == CMO_PRP_ORIGSMM || unit == CMO_PRP_ORIGCPR || unit == CMO_PRP_ORIGSPR;
}

// The scaling of the period's prepayment rate s: the cut, the first-period scale, the hold,
// and the payment months of a loan paying less often than monthly.
[[gnu::always_inline]] inline void scale_rate(const mb_work_fixed &f, period_amts &a) {
  if (f.w_smm_cut > 0) a.s *= 1.0 - f.w_smm_cut;
  if (scaled_first(f)) a.s *= f.w_first_frac;
  if (f.w_prp_hold == 1 || f.w_prp_hold == 4) a.s = 0;
  if (f.w_nonmonthly && !f.w_prp_monthly)
    a.s = f.w_pay_month ? 1.0 - std::pow(1.0 - a.s, f.w_months_per_pay) : 0.0;
  else if (f.w_prp_monthly && a.p < f.w_prp_start_per)
    a.s = 0;
}

// The period's prepayment rate s from w_smm, scaled.
[[gnu::always_inline]] inline void scale_prepay_rate(const mb_work_fixed &f, period_amts &a) {
  a.s = f.w_smm;
  scale_rate(f, a);
}

// A rate of the original balance prepays that share of it: as a rate of the balance after
// scheduled principal it is larger, at most 1.
void rate_on_original(const mb_work *w, period_amts &a) {
  if (a.E != 0 && rate_of_original(w))
    a.s = std::min(a.s * w->fx.w_orig_bal / a.E, 1.0);
}

// Moves up to m of the scheduled principal into the balance that prepays.
void sched_into_prepayment(period_amts &a, double m) {
  m = std::min(m, a.S);
  a.S -= m;
  a.E += m;
}

// Type 26: the rate is a share of the beginning balance (net of the period's defaults) that
// prepays; when the balance after scheduled principal cannot give that amount, scheduled
// principal turns into prepayment until it can, and the prepayment and default rates never
// pass 1 together.
void prepay_of_beginning_balance(mb *block, mb_work *w, period_amts &a) {
  mb_work_fixed &f = w->fx;
  if (f.w_prp_div <= 0) return;
  cmbs_prp_conv(w, a.p);
  const double kept = 1.0 - f.w_mdr;
  a.s = f.w_smm / f.w_prp_div;
  const double d = cmbs_calc_def_rate(block, w, a.p, a.B, 1, nullptr, nullptr, nullptr, nullptr);
  const double target = a.B * (1.0 - d) * a.s;
  if (a.E < target || a.E == 0) sched_into_prepayment(a, kept > 0 ? (target - a.E) / kept : a.S);
  if (a.E > 0) a.s = target / a.E;
  if (f.w_mdr + a.s > 1) {
    sched_into_prepayment(a, kept > 0 ? (f.w_mdr + a.s - 1) * a.E / kept : a.S);
    a.s = kept;
  }
}

// The period so far as the model record hears it before the hooks that read it: the result,
// the scheduled principal and the prepaid principal (none yet).
void hand_period_so_far(wad *m, const period_amts &a) {
  m->wad_per_result = a.result;
  m->wad_sched_princ = a.S;
  m->wad_prep_amt = 0;
}

// The prepayment script ("P"): the period's speed is the vector's entry (the last usable
// entry past its end, 0 without a vector); the model hears the period so far and sets the
// monthly rate w_smm at code 8.
void prepay_by_script(mb *block, mb_work *w, const period_amts &a) {
  mb_work_fixed &f = w->fx;
  const mb_head &h = block->hd;
  f.w_prp_rate = cmbs_scenario_val(h.mb_vprprate, f.w_prp_vlen, h.mb_vec_base, a.p, 0.0);
  if (wad *m = w->w_wadp) hand_period_so_far(m, a);
  cmbs_raise_cb(block, w, CMBS_CB_SCRIPT, nullptr);
}

// The monthly prepayment rate of the period by the prepayment type; nonzero refuses it.
int32_t prepay_rate(mb *block, mb_work *w, period_amts &a) {
  mb_work_fixed &f = w->fx;
  double rate = 0;
  switch (f.w_prp_type) {
  case 0:
    f.w_smm = 0;
    break;
  case 1: case 2: case 8: case 9:
    prp_scalar(w, a.p);
    break;
  case 4:
    cmbs_prp_conv(w, a.p);
    break;
  case 11: case 12: case 18: case 19:
    if (prp_vector_entry(block, f, a.p, &rate)) {
      f.w_prp_rate = rate;
      cmbs_prp_conv(w, a.p);
    } else {
      prp_scalar(w, a.p);
    }
    break;
  case 14: case 20: case 21:
    if (prp_vector_entry(block, f, a.p, &rate)) f.w_prp_rate = rate;
    cmbs_prp_conv(w, a.p);
    break;
  case 7:
    if (const int32_t r = prp_curve(w, a.p)) return r;
    break;
  case 17:
    // A vector while it lasts, then the pool's curve for the rest of the run.
    if (prp_vector_entry(block, f, a.p, &rate)) {
      f.w_prp_rate = rate;
      cmbs_prp_conv(w, a.p);
    } else {
      f.w_prp_type = CMBS_PRP_PPC;
      if (const int32_t r = prp_curve(w, a.p)) return r;
    }
    break;
  case CMO_PRP_ORIGSMM: case CMO_PRP_ORIGCPR: case CMO_PRP_ORIGSPR:
    if (prp_vector_entry(block, f, a.p, &rate)) {
      f.w_prp_rate = rate;
      cmbs_prp_conv(w, a.p);
    }
    break;
  case CMO_PRP_ORIGAGGSMM:
    f.w_prp_rate = cmbs_scenario_val(block->hd.mb_vprprate, f.w_prp_vlen, block->hd.mb_vec_base,
                                     a.p, 0.0);
    a.s = f.w_smm;
    prepay_of_beginning_balance(block, w, a);
    scale_rate(f, a);
    return 0;
  case CMO_PRP_SCRIPT:
    prepay_by_script(block, w, a);
    break;
  case CMBS_PRP_HOST:
    cmbs_raise_cb(block, w, CMBS_CB_HOST, nullptr);
    if (f.w_prp_type == CMO_PRP_FCN) break;
    // Not kept: the block's own type gives the rate. A block whose own type is host
    // governance has nothing else to apply and keeps the rate, instead of asking again
    // without end.
    f.w_prp_type = f.w_prp_type0;
    if (f.w_prp_type != CMBS_PRP_HOST) return prepay_rate(block, w, a);
    break;
  default:
    break;
  }
  scale_prepay_rate(f, a);
  rate_on_original(w, a);
  return 0;
}

// The prepaid amount by the prepayment basis.
void prepaid_amount(const mb_work_fixed &f, period_amts &a) {
  switch (f.w_prp_basis) {
  case 1: case 2: case 3:
    a.P = a.s * (a.B - a.D - a.S);
    break;
  case 4:
    a.P = a.s * a.B;
    if (a.P > a.E * a.s) {
      const double from_s = std::min(a.P - a.E * a.s, a.S);
      a.S -= from_s;
      a.E += from_s;
    }
    break;
  case 100:
    a.P = std::max(a.s * a.B - a.S, 0.0);
    break;
  case 101:
    a.P = a.s * a.B;
    a.E += a.S;
    a.S = 0;
    break;
  default:
    a.P = a.E * a.s;
    break;
  }
}

// Total principal and ending balance; a tiny remainder is paid off.
void close_principal(const mb_work_fixed &f, period_amts &a) {
  // Advanced principal comes out of the pipeline, not the balance: it is paid as scheduled
  // principal without lowering the balance after scheduled principal.
  a.S += a.adv_prin;
  a.total = a.S + a.P + a.R;
  a.end_bal = a.E - a.P - a.D_unsched;
  if (a.end_bal < 1e-5 && (a.end_bal < 0 || f.w_pmt_factor <= 0)) {
    a.total += a.end_bal;
    a.end_bal = 0;
    if (a.total - a.S - a.R < 0) a.S = a.total - a.R;
  }
}

// The prepayment limits of code 11: a floor of the balance after prepayment (io 0 in), then
// a cap on the prepaid amount (io 1 in). A result of 0 leaves the prepayment as it is.
void prepayment_limits(mb *block, mb_work *w, period_amts &a) {
  double limit = 0.0;
  if (cmbs_raise_cb(block, w, CMBS_CB_PRP_LIMIT, &limit)) {
    if (a.E <= limit) a.s = 0;
    else if (a.E * (1.0 - a.s) < limit) a.s = (a.E - limit) / a.E;
  }
  limit = 1.0;
  if (a.s > 0 && cmbs_raise_cb(block, w, CMBS_CB_PRP_LIMIT, &limit))
    if (a.E > 0 && a.E * a.s > limit) a.s = std::max(limit, 0.0) / a.E;
}

// Whether a prepayment type bound to the penalty kinds may prepay in a period of kind k:
// types 8 and 18 only in open and points periods, types 9 and 19 only in open ones. The rate
// those types keep after their first periods ("F") stays bound: the binding is the type's, not
// its first periods'.
bool type_allows(const mb_work_fixed &f, int32_t k) {
  const uint8_t t = f.w_prp_type == CMO_PRP_FCN ? f.w_prp_type0 : f.w_prp_type;
  if (t == 18 || t == CMBS_PRP_CPY)
    return k == CMBS_PPEN_OPEN || k == CMBS_PPEN_POINTS || k == CMBS_PPEN_ORIGBAL;
  if (t == 19 || t == CMBS_PRP_CPP) return k == CMBS_PPEN_OPEN;
  return true;
}

// The prepayment lockout with a penalty schedule: the lockout of the penalty age, the type-bound lockouts,
// the callback's limits, and the penalties of the prepaid amount E x s (per unit of prepayment
// when the block only records them).
void lockouts_and_penalties(mb *block, mb_work *w, period_amts &a) {
  mb_work_fixed &f = w->fx;
  a.ppen_age = f.w_loan_age + a.p - f.w_age_offset;
  a.ppen_kind = 0;
  bool locked = false;
  if (a.ppen_age >= 1) locked = cmbs_check_prepay_lockout(block, w, a.ppen_age, &a.ppen_kind);
  if (locked) a.s = 0;
  else if (!f.w_ignore_lockout && !type_allows(f, a.ppen_kind)) a.s = 0;
  else if (!f.w_ignore_lockout && f.w_user_1per_fcn && a.s > 0) prepayment_limits(block, w, a);
  const bool per_unit = block->hd.mb_ppen_record_only != 0;
  const double s_pen = per_unit ? 1.0 : a.s;
  if (per_unit) a.s = 0;
  double ym = 0, points = 0;
  mbs_calc_prepaypenalty(block, w, a.ppen_kind, a.E * s_pen, a.E, a.ppen_age, a.p, &ym, &points);
  if (f.w_ppen_balloon_only && !f.w_ppen_balloon_scale && a.p != f.w_balloon_per) ym = points = 0;
  a.penalty = ym + points;
  a.points = points;
}

// Prepayment bases 1 and 2: the payment stays and the term shortens to what pays the ending
// balance off: from the payment for the level kinds (basis 2), from the scheduled principal
// for straight-line loans.
int32_t shorten_term(mb *block, mb_work *w, period_amts &a) {
  mb_work_fixed &f = w->fx;
  const uint8_t t = f.w_amort_type;
  const bool level = (t >= 1 && t <= 4) || t == 8 || t == 13;
  double n = 0;
  if (level && f.w_prp_basis == 2) {
    if (f.w_nonmonthly) return cmbs_not_built(w, "term shortening of a less than monthly loan");
    n = mbs_calc_remterm(block, a.end_bal, a.B > 0 ? a.Ip / a.B : 0.0, f.w_pmt);
  } else if (t == 10) {
    if (f.w_nonmonthly) return cmbs_not_built(w, "term shortening of a less than monthly loan");
    n = mbs_calc_remterm(block, a.end_bal, 0.0, a.S);
  } else {
    return 0;
  }
  const int32_t whole = static_cast<int32_t>(n + 0.999);
  if (whole > 0 && a.p + whole <= f.w_remterm) {
    f.w_remterm = static_cast<int16_t>(a.p + whole);
    f.w_old_remterm = t == 10 ? a.p + n : a.p + whole;
  }
  return 0;
}

// How the prepayment changes the schedule; nonzero refuses the period.
// The deferred balance prepays with the loan; it is paid in cash once its repayment has
// started (or when it has no start).
void prepay_deferred(mb_work_fixed &f, period_amts &a) {
  mb_deferint_terms &d = f.w_deferint;
  if (d.di_kind == 0 || d.di_bal <= 0) return;
  const double paid = std::min(d.di_bal * a.s, d.di_bal);
  d.di_bal -= paid;
  if (repaying_deferred(d, a.p)) a.defer_cash += paid;
}

// A fee balance carried with the loan is paid with the prepayment in its share: that part
// moves from the interest to the principal, and the balance keeps only the share that stays
// (paying it again with the next prepayment would count it twice).
void prepay_fee_balance(mb_work_fixed &f, period_amts &a) {
  if (f.w_fee_bal == 0) return;
  const double paid = f.w_fee_bal * a.s;
  a.N -= paid;
  a.S += paid;
  a.total += paid;
  f.w_fee_bal -= paid;
}

int32_t prepay_effect(mb *block, mb_work *w, period_amts &a) {
  mb_work_fixed &f = w->fx;
  if (a.s == 0) return 0;
  switch (f.w_prp_basis) {
  case 0: case 4: case 5: case 101:
    f.w_pmt_factor -= a.s;
    prepay_deferred(f, a);
    prepay_fee_balance(f, a);
    break;
  case 3:
    f.w_pmt *= 1.0 - a.s;
    f.w_pmt_scale *= 1.0 - a.s;
    break;
  case 1: case 2:
    if (a.end_bal > 0) return shorten_term(block, w, a);
    break;
  default:
    break;
  }
  // Code 30: a fee balance or capitalised interest that leaves with the prepaid share.
  if ((f.w_fee_bal != 0 || f.w_capint != 0) && f.w_pmt_factor != 1.0)
    cmbs_raise_cb(block, w, CMBS_CB_FEE_BAL, nullptr);
  return 0;
}

// The balloon of the period, with the extension fraction the callback may give.
void balloon(mb *block, mb_work *w, period_amts &a) {
  mb_work_fixed &f = w->fx;
  if (f.w_balloon_per <= 0 || a.p != f.w_balloon_per) return;
  double e = 0.0;
  const int32_t ext = cmbs_raise_cb(block, w, CMBS_CB_BALLOON, &e);
  const double d = 1.0 - e;
  a.balloon_out = d;
  const double s_before = a.S;
  const double end0 = a.end_bal;
  const double b = (end0 + a.P) * d;
  a.S += b;
  a.total += d * end0;
  a.P = a.total - a.S - a.R;
  a.end_bal = end0 * e;
  f.w_pmt_factor *= e;
  a.E = e * (a.B - a.S);
  // The part of the balloon the schedule already counts, by the balloon mode.
  double scheduled = 0;
  switch (f.w_balloon_mode) {
  case 1: scheduled = end0 * d - s_before; break;
  case 2: case 5: scheduled = end0 * d; break;
  case 3: scheduled = s_before * (e - 1); break;
  case 4: scheduled = b; break;
  default: break;
  }
  a.balloon = b - scheduled;
  if (!f.w_ppen_balloon_scale) {
    a.penalty = a.points = 0;
  } else {
    a.penalty *= e;
    a.points *= e;
  }
  if (f.w_ppen_balloon && a.ppen_age > 0) {
    double ym = 0, points = 0;
    mbs_calc_prepaypenalty(block, w, a.ppen_kind, b, a.B - s_before, a.ppen_age, a.p, &ym,
                           &points);
    a.penalty += ym + points;
    a.points += points;
  }
  if (ext) {
    cmbs_raise_cb(block, w, CMBS_CB_EXTENSION, nullptr);
    const int32_t to = f.w_balloon_per + f.w_rec_lag;
    if (f.w_remterm < to) {
      if (f.w_old_remterm == 0) f.w_old_remterm = f.w_remterm;
      f.w_remterm = static_cast<int16_t>(std::min<int32_t>(to, f.w_nper));
    }
  }
}

// The exit fee of a loan with a balloon.
void exit_fee(mb_work_fixed &f, period_amts &a) {
  if (f.w_balloon_per <= 0) return;
  f.w_exit_fee_amt = 0;
  const int32_t due = f.w_exit_fee_opt ? f.w_exit_fee_per : f.w_exit_fee_per + 1;
  if (f.w_exit_fee_per > 0 && f.w_exit_fee_pct > 0 && a.p == due) {
    f.w_exit_fee_amt = a.B * f.w_exit_fee_pct / 100.0;
    a.N += f.w_exit_fee_amt;
  }
  a.maturity = f.w_old_remterm > 0 ? f.w_old_remterm : f.w_remterm;
}

// A loan paying less often than monthly carries its interest and servicing to the
// payment month; between payments it pays only the share of principal that left the loan.
void carry_between_payments(mb_work_fixed &f, period_amts &a) {
  if (!f.w_nonmonthly) return;
  double &int_carry = f.w_carry[0];
  double &serv_carry = f.w_carry[3];
  if (f.w_pay_month) {
    a.N += int_carry;
    a.F += serv_carry;
    int_carry = serv_carry = 0;
    return;
  }
  int_carry += a.N;
  serv_carry += a.F;
  double share = 0;
  if (f.w_prp_basis == 2 || f.w_prp_basis == 3) share = a.s > 0 ? 1.0 : 0.0;
  else if (a.B <= 0.0001) share = 1.0;
  else share = std::clamp((a.total - a.R) / a.B, 0.0, 1.0);
  a.N = share * int_carry;
  a.F = share * serv_carry;
  int_carry -= a.N;
  serv_carry -= a.F;
}

// The loan pays off its balance at maturity; a balance that stays marks the end. The
// plain level-pay period (`General` false) carries no capitalised rate fraction.
template <bool General>
[[gnu::always_inline]] inline void maturity_payoff(mb *block, mb_work_fixed &f, period_amts &a) {
  // A maturity a whole period or more away is not reached (this spares the rounding).
  if (a.maturity >= a.p + 1) return;
  const double T = std::floor(a.maturity + 0.99);
  if (T > a.p || f.w_coupvec_mode == 2 || f.w_coupvec_mode == 3) return;
  // Deferred interest left at maturity is paid with the loan's last payment, also when the
  // schedule itself has paid the balance off.
  if (f.w_deferint.di_kind && f.w_deferint.di_bal > 0) {
    a.defer_cash += f.w_deferint.di_bal;
    f.w_deferint.di_bal = 0;
  }
  if (a.end_bal == 0) return;
  if (a.end_bal < f.w_pmt || f.w_amort_type == 15 || f.w_amort_type == 18 ||
      a.end_bal < f.w_paydown_tol * f.w_perf_frac || f.w_perf_frac == 0 || f.w_negam_type) {
    a.total += a.end_bal;
    a.S += a.end_bal;
    a.end_bal = a.E = 0;
    if (General && f.w_rate_frac_on == 1) {
      a.rf_prin += f.w_rate_frac_bal;
      f.w_rate_frac_bal = 0;
    }
    if (f.w_nonmonthly && !f.w_pay_month) {
      a.N += f.w_carry[0];
      a.F += f.w_carry[3];
      f.w_carry[0] = f.w_carry[3] = 0;
    }
  }
  if (a.end_bal > 0.01) {
    block->hd.mb_end_bal = a.end_bal;
    a.result = CMBS_PER_ENDED;
  }
}

// The rate-fraction vectors that are attached: the capitalised balance with its defaulted
// part, that part, and (only while the model gives the rate) the period's share of the
// principal and its interest. The capitalised rate fraction is how a loan pays in kind (the
// PIK set-up turns it on), so its payment and amount are also the block's PIK flows.
void write_rate_fraction(mb *block, const mb_work_fixed &f, const period_amts &a) {
  const int32_t p = a.p;
  const bool on = f.w_rate_frac_on == 1;
  if (block->mb_vratefrac_bal) block->mb_vratefrac_bal[p] = f.w_rate_frac_bal + f.w_rate_frac_def;
  if (block->mb_vratefrac_def) block->mb_vratefrac_def[p] = f.w_rate_frac_def;
  if (block->mb_vratefrac_prin) block->mb_vratefrac_prin[p] = on ? a.rf_prin : 0.0;
  if (block->mb_vratefrac_int) block->mb_vratefrac_int[p] = on ? a.rf : 0.0;
  if (block->mb_vpikcurpmt) block->mb_vpikcurpmt[p] = on ? a.rf_prin : 0.0;
  if (block->mb_vpikcuramt) block->mb_vpikcuramt[p] = on ? a.rf : 0.0;
}

// The period's vector entries. The plain level-pay period (`General` false) has no
// deferred interest.
template <bool General>
[[gnu::always_inline]] inline void write_period(mb *block, mb_work_fixed &f, const period_amts &a) {
  const int32_t p = a.p;
  // Deferred interest paid in cash counts as interest for kind 2 and as principal for
  // kind 1; the cash flow takes it once either way.
  const int32_t kind = General ? f.w_deferint.di_kind : 0;
  double interest = a.N + a.penalty;
  double principal = a.total;
  if (kind) (kind == 2 ? interest : principal) += a.defer_cash;
  block->mb_vinterest[p] = interest;
  block->mb_vprincipal[p] = principal;
  block->mb_vcashflow[p] = interest + principal;
  block->mb_vbalance[p] = a.end_bal + f.w_pipe_def + f.w_pipe_def2;
  // Forbearance taken out of the balance is still owed: the balance counts it.
  if (General && f.w_cb_on[2]) block->mb_vbalance[p] += f.w_cb_amt[2] + f.w_cb_def[2];
  if (block->mb_vschedprincipal) block->mb_vschedprincipal[p] = a.S;
  if (block->mb_vballoon) block->mb_vballoon[p] = a.balloon;
  const double n = f.w_gross_mrate - f.w_serv_mrate;
  if (block->mb_voptimalinterest) block->mb_voptimalinterest[p] = a.B * n + a.X * n;
  if (block->mb_voptinterest2) block->mb_voptinterest2[p] = a.B * n + a.X * n;
  if (block->mb_vprepaypenalty) block->mb_vprepaypenalty[p] = a.penalty;
  if (block->mb_vprepaypenalty_points) block->mb_vprepaypenalty_points[p] = a.points;
  if (block->mb_vdeferint) block->mb_vdeferint[p] = kind == 2 ? f.w_deferint_per[0] : 0.0;
  if (block->mb_vdeferbal) block->mb_vdeferbal[p] = kind == 2 ? f.w_deferint.di_bal : 0.0;
  if (General && f.w_rate_frac_on) write_rate_fraction(block, f, a);
  if (General) {
    // The period's pending forbearance is spent; without forbearance nothing was recovered.
    if (block->mb_vforb_pend) block->mb_vforb_pend[p] = 0;
    if (block->mb_vforb_recov1 && !f.w_cb_on[0]) block->mb_vforb_recov1[p] = 0;
  }
  if (block->mb_vdraws) block->mb_vdraws[p] = a.draws;
  if (block->mb_vservfeeamt) {
    block->mb_vservfeeamt[p] = a.F;
    if (block->mb_vdefaultamt) block->mb_vdefaultamt[p] = a.D + a.trans_def;
  }
  if (block->mb_vbalance2) block->mb_vbalance2[p] = a.end_bal;
  // The block's own performing balance (the ending balance, the pipeline left out) and the
  // expected recovery of its pipeline: what a whole-loan pool's groups and its sale read.
  if (block->mb_vperforming_bal) block->mb_vperforming_bal[p] = a.end_bal;
  if (cmbs_losses_on(block)) {
    block->mb_vlossprincipal[p] = a.L;
    block->mb_vrecovprincipal[p] = a.R;
    if (block->mb_vlossinterest) block->mb_vlossinterest[p] = a.lost_int;
    if (block->mb_vintshortfall) block->mb_vintshortfall[p] = a.shortfall;
    if (block->mb_vpipe_recov) block->mb_vpipe_recov[p] = f.w_pipe_recov;
    if (block->mb_vdefbal_unrecov) block->mb_vdefbal_unrecov[p] = f.w_pipe_recov;
  }
  if (block->hd.mb_vgrossrate) block->hd.mb_vgrossrate[p] = f.w_gross_rate;
  if (f.w_rec_coupons) {
    block->mb_vcoupon[p] = f.w_gross_rate - f.w_serv_rate;
    block->mb_vservrate[p] = f.w_serv_rate;
  }
  if (f.w_partial) {
    block->mb_vprincipal[p] *= f.w_prin_frac;
    if (block->mb_vschedprincipal) block->mb_vschedprincipal[p] *= f.w_prin_frac;
    if (block->mb_vballoon) block->mb_vballoon[p] *= f.w_prin_frac;
    block->mb_vinterest[p] *= f.w_int_frac;
    if (block->mb_voptimalinterest) block->mb_voptimalinterest[p] *= f.w_int_frac;
    if (block->mb_vservfeeamt) block->mb_vservfeeamt[p] *= f.w_int_frac;
    block->mb_vcashflow[p] = block->mb_vinterest[p] + block->mb_vprincipal[p];
  }
}

// The loan has nothing left: no balance, no pipeline, nothing pending.
bool exhausted(mb *block, mb_work *w, const period_amts &a) {
  const mb_work_fixed &f = w->fx;
  return a.B <= 1e-200 && f.w_coupvec_mode != 2 && f.w_pipe_def < 0.005 &&
         f.w_pipe_def4 < 0.005 && f.w_pipe_def2 < 0.005 && f.w_pipe_def3 < 0.005 &&
         mbs_maybe_cf_endcoup(block, w, a.p, nullptr, nullptr, nullptr, nullptr);
}

// The period start; returns -1 to go on, else the call's result.
int32_t period_start(mb *block, mb_work *w, period_amts &a, cmo_noact_save &noact) {
  mb_work_fixed &f = w->fx;
  a.p = ++f.w_per;
  if (f.w_nonmonthly) mbs_is_pmt_month(w);
  if (f.w_amort_interval > 0) mbs_is_amort_month(w);
  f.w_pmt *= f.w_pmt_factor;
  f.w_deferint_per[0] = 0;
  if (f.w_user_1per_fcn) {
    cmbs_hand_state_to_model(w);
    if (f.w_pmt_factor2 != 1.0) {
      f.w_pmt *= f.w_pmt_factor2;
      f.w_pmt_factor2 = 1.0;
    }
    const int32_t r = cmbs_raise_cb(block, w, CMBS_CB_PER_START, &noact.saved);
    if (r) return r - 1;
  }
  if (a.p == 1 && f.w_coupon_type == 1 && (f.w_amort_type == 1 || f.w_amort_type == 8) &&
      f.w_pmt_given <= 0 && !(f.w_amort_start_age >= 2 && f.w_loan_age + 1 < f.w_amort_start_age))
    f.w_pmt_given2 = f.w_pmt;
  a.maturity = f.w_old_remterm > 0 ? f.w_old_remterm : f.w_remterm;
  if (a.p > f.w_remterm) return CMBS_PER_ENDED;
  a.B = f.w_balance;
  a.X = f.w_pipe_def;
  if (exhausted(block, w, a)) {
    f.w_pipe_def4 = 0;
    f.w_gross_rate = f.w_serv_rate = f.w_gross_mrate = f.w_serv_mrate = 0;
    f.w_floor_mrate = f.w_serv_adj = 0;
    a.result = CMBS_PER_ENDED;
  }
  return -1;
}

// The credit side: defaults, liquidations, losses and recoveries of the period.
int32_t credit_side(mb *block, mb_work *w, period_amts &a) {
  if (!w->fx.w_def_type) return 0;
  period_credit c{a.p, a.B, a.X, a.S, a.E, a.s, a.N, a.F, 0, 0, 0, 0, 0, 0};
  if (w->fx.w_cb_on[0]) c.forb = &a.fb;
  if (const int32_t r = cmbs_period_defaults(block, w, c)) return r;
  a.S = c.S;
  a.E = c.E;
  a.s = c.s;
  a.N = c.N;
  a.F = c.F;
  a.D = c.D;
  a.D_unsched = c.D_unsched;
  a.L = c.L;
  a.R = c.R;
  a.lost_int = c.lost_int;
  a.adv_prin = c.adv_prin;
  a.adv_int = c.adv_int - c.adv_serv;
  a.adv_serv = c.adv_serv;
  a.shortfall = c.shortfall;
  return 0;
}

// The advance fractions of the period from the block's fraction vectors (the entry
// for p, at least the first, at most the last): the principal fraction within 0..1, the
// interest fraction at most 1 and not below 0. Fractions the advancing mode fixed stay.
void period_fractions(const mb *block, mb_work_fixed &f, int32_t p) {
  const int32_t i = std::clamp<int32_t>(p + block->hd.mb_vec_base, 1, f.w_frac_vlen);
  if (const double *v1 = block->hd.mb_vfrac1) {
    f.w_frac1_base = std::clamp(v1[i], 0.0, 1.0);
    if (!f.w_frac_fixed) f.w_frac1 = f.w_frac1_base;
  }
  if (const double *v2 = block->hd.mb_vfrac2) {
    f.w_frac2_base = std::max(std::min(v2[i], 1.0), 0.0);
    if (!f.w_frac_fixed) f.w_frac2 = f.w_frac2_base;
  }
}

// The hand-back flags (w_cb_flags) of the loan-level model: amounts after scheduled principal
// (bits 1 and 4), an additional payment (bit 2).
constexpr uint8_t kCbAfterSched = 1 | 4, kCbAddlPmt = 2;

// The model record, when the model asked for hand-backs and a callback is there to make them.
wad *hand_back_record(const mb_work *w) {
  const mb_work_fixed &f = w->fx;
  return f.w_cb_flags && f.w_user_1per_fcn ? w->w_wadp : nullptr;
}

// Code 20: the model takes an amount out of the balance after scheduled principal
// (it is reported as liquidated) and may shrink the next payment.
void after_sched_hand_back(mb *block, mb_work *w, period_amts &a) {
  wad *m = hand_back_record(w);
  if (!m || !(w->fx.w_cb_flags & kCbAfterSched)) return;
  hand_period_so_far(m, a);
  m->wad_sched_bal = a.E;
  m->wad_liq_add = m->wad_pmt_cut = 0;
  cmbs_raise_cb(block, w, CMBS_CB_AFTER_SCHED, nullptr);
  a.liq_add = std::clamp(m->wad_liq_add, 0.0, a.E);
  a.E -= a.liq_add;
  if (m->wad_pmt_cut > 0 && a.E + m->wad_pmt_cut > 0)
    w->fx.w_pmt_factor2 *= 1.0 - m->wad_pmt_cut / (a.E + m->wad_pmt_cut);
}

// Code 21: the model's additional payment of the period.
void addl_pmt_hand_back(mb *block, mb_work *w, const period_amts &a) {
  wad *m = hand_back_record(w);
  if (!m) return;
  m->wad_addl_pmt = 0;
  if ((w->fx.w_cb_flags & kCbAddlPmt) && a.result != CMBS_PER_ENDED)
    cmbs_raise_cb(block, w, CMBS_CB_ADDL_PMT, nullptr);
}

// Code 25, for a defaulting loan: the model sees the period's loss share (the defaulted share
// of the opening balance) and the balance left after prepayments and defaults (with its code-20
// amount), and may revise that amount; the ending balance moves by the change.
void revise_hand_back(mb *block, mb_work *w, period_amts &a) {
  wad *m = hand_back_record(w);
  if (!m || a.D == 0) return;
  const double before = a.liq_add;
  double io[2] = {a.B > 0 ? a.D / a.B : 0.0, a.end_bal + before};
  m->wad_liq_add = before;
  cmbs_raise_cb(block, w, CMBS_CB_REVISE, io);
  a.liq_add = std::clamp(m->wad_liq_add, 0.0, a.end_bal + before);
  a.end_bal -= a.liq_add - before;
}

// The period-end hand-backs: the code-20 amount is liquidated, the additional
// payment joins the interest, and a curtailment (at most the ending balance) is prepaid and
// shrinks the next payment.
void period_end_hand_backs(mb_work *w, period_amts &a) {
  wad *m = hand_back_record(w);
  if (!m) return;
  a.L += a.liq_add;
  a.N += m->wad_addl_pmt;
  a.fb.curtail_capped = m->wad_curtail > a.end_bal;
  const double c = std::min(m->wad_curtail, a.end_bal);
  m->wad_curtail = 0;
  if (c <= 0) return;
  a.P += c;
  a.total += c;
  w->fx.w_pmt_factor2 *= 1.0 - c / a.end_bal;
  a.end_bal -= c;
}

// Draw mode: after the leading periods the model gives, at code 3 with the balance after
// scheduled principal, the gross prepayment rate (in w_smm, preset to the period's rate and
// restored after) and a draw rate; the period prepays the difference, a negative rate drawing
// on the loan. A negative-amortisation limit (times the draw limit's factor, which shrinks
// with defaults) prepays what the balance would hold above it. The draws are what was drawn
// less that forced prepayment, not below 0.
void draws(mb *block, mb_work *w, period_amts &a) {
  mb_work_fixed &f = w->fx;
  const double d = a.B > 0 ? a.D / a.B : 0.0;
  // A line that does not revolve also shrinks with the period's prepayments.
  f.w_limit_factor *= 1.0 - d - (f.w_draw_net_of_prepay ? a.s : 0.0);
  const bool started = f.w_fwd_pers < 1 || a.p > f.w_fwd_pers;
  if (!started) return;
  double draw_rate = 0;
  if (f.w_user_1per_fcn) {
    const double kept = f.w_smm;
    f.w_smm = a.s;
    draw_rate = a.E;
    cmbs_raise_cb(block, w, CMBS_CB_DRAW, &draw_rate);
    a.s = f.w_smm - draw_rate;
    f.w_smm = kept;
    if (f.w_smm_cut > 0) a.s *= 1.0 - f.w_smm_cut;
    if (scaled_first(f)) a.s *= f.w_first_frac;
  }
  double forced = 0;
  if (f.w_negam_max_bal > 0) {
    const double left = a.E * (1.0 - a.s) - a.D_unsched;
    const double limit = f.w_negam_max_bal * f.w_limit_factor;
    if (left > limit) {
      forced = left - limit;
      if (a.E != 0) a.s = (a.E * a.s + forced) / a.E;
    }
  }
  const double drawn = a.E * draw_rate;
  a.draws = std::max(drawn > 0 && forced > 0 ? drawn - forced : drawn, 0.0);
}

// The delinquency transition takes what goes delinquent out of the period's cash.
void transition(mb *block, mb_work *w, period_amts &a) {
  period_transition t{a.p, a.B, a.D, a.E, a.s, a.maturity, a.S, a.N, a.F, a.total, a.end_bal,
                      a.L, a.lost_int, a.adv_prin, a.adv_int, a.adv_serv};
  cmbs_delinquency_transition(block, w, t);
  a.S = t.S;
  a.N = t.N;
  a.F = t.F;
  a.total = t.total;
  a.end_bal = t.end_bal;
  a.L = t.L;
  a.lost_int = t.lost_int;
  a.trans_def = t.defaults;
}

// The forbearance that leaves the loan with its prepayments, balloon, maturity, liquidations
// and negative changes, and its recovery.
void forbearance(mb *block, mb_work *w, period_amts &a) {
  const bool matured = std::floor(a.maturity + 0.99) <= a.p;
  period_forbearance t{a.p, a.s, a.balloon_out, matured, a.total, a.R, a.L};
  cmbs_forbearance_period(block, w, a.fb, t);
  a.total = t.total;
  a.R = t.R;
  a.L = t.L;
}

// The loan-level model gives a monthly rate (code 19) whose interest on the
// beginning balance, on the payment basis, the loan capitalises. It runs on monthly loans.
int32_t rate_fraction(mb *block, mb_work *w, period_amts &a) {
  mb_work_fixed &f = w->fx;
  if (f.w_nonmonthly) return cmbs_not_built(w, "rate fractions of a less than monthly loan");
  cmbs_raise_cb(block, w, CMBS_CB_RATE_FRAC, nullptr);
  a.rf = payment_basis(f, a.B * f.w_rate_frac_amt);
  return 0;
}

// The period's defaults take their share of the capitalised amount. The defaulted loans earn
// no rate-fraction interest in the period (it leaves the balance after scheduled principal
// again), and their share of what was capitalised before moves to the defaulted part. That
// part leaves with the pipeline's liquidations in proportion, so that it never outlives the
// defaulted balance it belongs to.
void rate_fraction_defaults(mb_work_fixed &f, period_amts &a) {
  if (a.B > 0 && a.D > 0) {
    const double d = std::min(a.D / a.B, 1.0);
    const double lost = a.rf * d;
    a.rf -= lost;
    a.E -= lost;
    f.w_rate_frac_bal -= lost;
    const double moved = (f.w_rate_frac_bal - a.rf) * d;
    f.w_rate_frac_bal -= moved;
    f.w_rate_frac_def += moved;
  }
  const double pipeline = f.w_pipe_def + a.L; // before the period's liquidation
  if (a.L > 0 && pipeline > 0) f.w_rate_frac_def *= 1.0 - std::min(a.L / pipeline, 1.0);
}

// The capitalised rate-fraction amount is part of the performing balance and leaves it in
// proportion with the period's scheduled and prepaid principal. Principal advanced on the
// pipeline does not come out of the performing balance.
void rate_fraction_share(mb_work_fixed &f, period_amts &a) {
  const double base = a.B - a.D + a.rf;
  const double paid = a.S - a.adv_prin + a.P;
  a.rf_prin = base > 0 ? f.w_rate_frac_bal * std::min(paid / base, 1.0) : f.w_rate_frac_bal;
  f.w_rate_frac_bal -= a.rf_prin;
}

// Deferred interest runs on monthly loans without a credit side; other kinds and
// combinations refuse the period.
int32_t deferred_supported(const mb_work *w) {
  const mb_work_fixed &f = w->fx;
  const int32_t kind = f.w_deferint.di_kind;
  if (kind == 0) return 0;
  if (kind != 1 && kind != 2) return cmbs_not_built(w, "deferred interest of an unknown kind");
  if (f.w_def_type) return cmbs_not_built(w, "deferred interest of a defaulting loan");
  if (f.w_nonmonthly) return cmbs_not_built(w, "deferred interest of a less than monthly loan");
  return 0;
}

// The rest of the period after its start.
int32_t compute_period(mb *block, mb_work *w, period_amts &a, cmo_noact_save &noact) {
  mb_work_fixed &f = w->fx;
  if (f.w_frac_vlen > 0 && (f.w_frac_mode || f.w_curve_on)) period_fractions(block, f, a.p);
  if (f.w_cb_on[0]) {
    if (const char *what = cmbs_forbearance_unbuilt(block, w)) return cmbs_not_built(w, what);
    cmbs_forbearance_start(w, a.fb);
  }
  if (const int32_t r = period_coupon(block, w, a)) return r;
  period_interest(f, a);
  if (const int32_t r = deferred_supported(w)) return r;
  accrue_deferred(w, a);
  if (f.w_rate_frac_on == 1) {
    if (const int32_t r = rate_fraction(block, w, a)) return r;
  }
  if (const int32_t r = scheduled_payment(block, w, a)) return r;
  stl_deferral(f, a);
  balance_after_sched(f, a, (f.w_rate_frac_on == 1 ? a.rf : 0.0) + f.w_capint);
  if (f.w_rate_frac_on == 1) f.w_rate_frac_bal += a.rf;
  after_sched_hand_back(block, w, a);
  if (f.w_cb_on[0]) cmbs_forbearance_change(w, a.fb, a.E);
  f.w_pmt_factor = 1.0;
  if (const int32_t r = prepay_rate(block, w, a)) return r;
  if (const int32_t r = credit_side(block, w, a)) return r;
  if (f.w_rate_frac_on == 1 && f.w_def_type) rate_fraction_defaults(f, a);
  if (block->hd.mb_nppterms > 0) lockouts_and_penalties(block, w, a);
  addl_pmt_hand_back(block, w, a);
  if (f.w_draw_mode) draws(block, w, a);
  prepaid_amount(f, a);
  close_principal(f, a);
  if (f.w_rate_frac_on == 1) rate_fraction_share(f, a);
  revise_hand_back(block, w, a);
  if (const int32_t r = prepay_effect(block, w, a)) return r;
  balloon(block, w, a);
  exit_fee(f, a);
  carry_between_payments(f, a);
  period_end_hand_backs(w, a);
  maturity_payoff<true>(block, f, a);
  if (cmbs_transition_on(block, f)) {
    if (f.w_nonmonthly)
      return cmbs_not_built(w, "delinquency transition of a less than monthly loan");
    transition(block, w, a);
  }
  if (f.w_cb_on[0]) forbearance(block, w, a);
  write_period<true>(block, f, a);
  f.w_balance = a.end_bal;
  f.w_perf_frac *= f.w_pmt_factor;
  f.w_unit_factor *= f.w_pmt_factor; // the loan's units outstanding shrink with it
  cm_work_keep_def_bal(f);
  // The period end and the loan symbols read whether the loan's cash flow ended in the period
  // and its final scheduled and prepaid principal.
  if (wad *m = w->w_wadp) {
    m->wad_per_result = a.result;
    m->wad_sched_princ = a.S;
    m->wad_prep_amt = a.P;
  }
  cmbs_raise_cb(block, w, CMBS_CB_PER_END, &noact.saved);
  if (scaled_first(f)) cmbs_end_first_period_cut(f);
  return a.result;
}

// The plain level-pay period: a fixed-rate level loan paying monthly, with no callback, no
// credit side, no balloon, penalty schedule, interest-only or first-period fraction in this
// period, and a prepayment rate that is kept or none. Most periods of an ordinary pool are of
// this kind; the general steps would test every feature of the period on them one by one.
bool plain_level_pay(const mb *block, const mb_work_fixed &f) {
  const int32_t next = f.w_per + 1;
  return !f.w_user_1per_fcn && f.w_coupon_type == 1 && f.w_amort_type == 1 &&
         f.w_def_type == 0 && !f.w_nonmonthly && f.w_amort_interval <= 0 &&
         f.w_coupvec_mode == 0 && f.w_deferint.di_kind == 0 && f.w_rate_frac_on == 0 &&
         f.w_frac_vlen <= 0 && !cmbs_transition_on(block, f) &&
         f.w_balloon_per <= 0 && f.w_fee_bal == 0 &&
         (f.w_prp_type == CMO_PRP_FCN || f.w_prp_type == 0) &&
         (f.w_prp_basis == 0 || f.w_prp_basis == 5) && block->hd.mb_nppterms <= 0 &&
         f.w_accr_days <= 0 && ((f.w_accr_flags & 3) == 0 || next >= 2) &&
         f.w_loan_age + next > f.w_amort_start_age && f.w_balance > 1e-200;
}

// The plain level-pay period, the general steps reduced to those that act on it (the same
// operations in the same order, so that its results are those of the general steps, bit for
// bit): the payment scaled by the survival, interest, scheduled principal, the kept
// prepayment rate on the balance after scheduled principal, the shrink of the next payment,
// the maturity pay-off and the period's vector entries.
int32_t plain_level_period(mb *block, mb_work_fixed &f) {
  period_amts a;
  a.p = ++f.w_per;
  a.X = f.w_pipe_def;
  a.R = a.D = a.D_unsched = a.L = a.lost_int = a.adv_prin = a.shortfall = 0;
  a.adv_int = a.adv_serv = a.trans_def = a.liq_add = a.draws = 0;
  a.ppen_kind = a.ppen_age = 0;
  a.balloon = a.penalty = a.points = 0;
  a.result = CMBS_PER_OK;
  f.w_pmt *= f.w_pmt_factor;
  if (a.p == 1 && f.w_pmt_given <= 0) f.w_pmt_given2 = f.w_pmt;
  a.maturity = f.w_old_remterm > 0 ? f.w_old_remterm : f.w_remterm;
  if (a.p > f.w_remterm) return CMBS_PER_ENDED;
  a.B = f.w_balance;
  a.Ig = a.Ip = a.B * f.w_gross_mrate;
  a.S = f.w_pmt - a.Ip;
  drop_rounding_noise(f, a);
  balance_after_sched(f, a, 0.0);
  f.w_pmt_factor = 1.0;
  if (f.w_prp_type == 0) f.w_smm = 0;
  scale_prepay_rate(f, a);
  a.P = a.E * a.s;
  close_principal(f, a);
  if (a.s != 0) f.w_pmt_factor -= a.s;
  maturity_payoff<false>(block, f, a);
  write_period<false>(block, f, a);
  f.w_balance = a.end_bal;
  f.w_perf_frac *= f.w_pmt_factor;
  f.w_unit_factor *= f.w_pmt_factor; // the loan's units outstanding shrink with it
  return a.result;
}

} // namespace

int32_t cmbs_not_built(const mb_work *w, const char *what) {
  if (w->fx.w_user_cmop) cm_not_supported(w->fx.w_user_cmop, "Loan calculator", what);
  return CMBS_PER_REFUSED;
}

int32_t cmbs_calcflow_one_per(mb *block) {
  mb_work *w = block->mb_workp;
  if (block->hd.mb_ready) {
    if (const int32_t r = cmbs_init_workp(block, w)) return r;
    block->hd.mb_ready = 0;
  }
  if (plain_level_pay(block, w->fx)) {
    block->hd.mb_rec_coupons = w->fx.w_rec_coupons;
    return plain_level_period(block, w->fx);
  }
  period_amts a{};
  // The period's no-activity save record: a period start that switches the scenario's activity
  // off marks it, and every way out of the period puts the activity back: code 27 on a return,
  // the restore itself when an error unwinds the period.
  cmo_noact_save noact;
  int32_t r = 0;
  try {
    r = period_start(block, w, a, noact);
    if (r < 0) r = compute_period(block, w, a, noact);
  } catch (...) {
    if (noact.saved != 0)
      cmo_reset_assum_no_activity(w->fx.w_user_cmop, nullptr, CMO_NOACT_RESTORE_ONLY, &noact,
                                  nullptr);
    throw;
  }
  block->hd.mb_rec_coupons = w->fx.w_rec_coupons;
  if (noact.saved != 0 && w->fx.w_user_1per_fcn)
    cmbs_raise_cb(block, w, CMBS_CB_END_HOOK, &noact.saved);
  return r;
}
