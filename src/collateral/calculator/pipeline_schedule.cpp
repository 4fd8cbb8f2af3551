// The scheduled fraction of a pipeline-only loan.
#include "collateral/calculator/pipeline_schedule.h"

#include <algorithm>

#include "collateral/calculator/payments.h"
#include "collateral/calculator/period_flow.h"
#include "collateral/calculator/work_setup.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace {

enum : uint8_t {
  kLevel = 1,
  kAdjustableLevel = 2,
  kSchedule = 5,
  kModelPayment = 6,
  kLevelAlt = 8,
  kPaymentSchedule = 9
};
constexpr uint8_t kFixedCoupon = 1, kModelCoupon = 4;

bool model_drives(const mb_work_fixed &f) {
  return f.w_user_1per_fcn && (f.w_amort_type == kModelPayment || f.w_coupon_type == kModelCoupon);
}

bool by_schedule(const mb_work_fixed &f) {
  return (f.w_amort_type == kSchedule || f.w_amort_type == kPaymentSchedule) &&
         f.w_coupvec_mode != 1;
}

// The reasons other than a schedule of amounts for which the payment does not follow from the
// balance: a given payment of a level fixed-rate loan, or of an adjustable level loan before its
// payment reset, or a residual balance.
bool given_payment(const mb_work_fixed &f, int32_t p) {
  if (f.w_pmt_given2 <= 0) return false;
  const bool level = (f.w_amort_type == kLevel || f.w_amort_type == kLevelAlt) &&
                     f.w_coupon_type == kFixedCoupon;
  const bool before_reset = f.w_amort_type == kAdjustableLevel && p < f.w_pmt_reset_base;
  return ((level || before_reset) && f.w_coupvec_mode != 1) || f.w_resid_bal0 > 0;
}

bool amortising(const mb_work_fixed &f, int32_t b) {
  return !(f.w_amort_start_age >= 2 && f.w_loan_age + b < f.w_amort_start_age);
}

double sched_entry(const mb_work *w, int32_t b) {
  return w->w_vsched && b <= w->fx.w_nsched ? w->w_vsched[b] : 0.0;
}

// Periods 1 to p replayed on the balance at the run's start: the principal of period p over the
// balance it is paid from.
double replay(mb *block, mb_work *w, int32_t p) {
  mb_work_fixed &f = w->fx;
  double Bb = f.w_balance0, pb = 0;
  for (int32_t b = 1; b <= p; ++b) {
    f.w_per = static_cast<int16_t>(b);
    cmbs_set_gross_mrate(block, w);
    pb = 0;
    if (amortising(f, b)) {
      if (f.w_amort_type == kSchedule) {
        pb = sched_entry(w, b);
      } else {
        const double pmt = f.w_amort_type == kPaymentSchedule ? sched_entry(w, b) : f.w_pmt_given2;
        pb = pmt - Bb * f.w_gross_mrate;
      }
    }
    if (f.w_resid_bal0 > 0) pb = std::min(pb, Bb - f.w_resid_bal0);
    if (b < p) Bb -= pb;
  }
  return Bb > 0 ? pb / Bb : 0.0;
}

// One payment on the pipeline as if it were the balance.
double one_payment(mb_work *w, double X) {
  mb_work_fixed &f = w->fx;
  const double balance = f.w_balance, perf = f.w_perf_frac;
  f.w_balance = X;
  f.w_perf_frac = 1.0;
  const double pmt = cmbs__calc_pi_more(w, CMBS_CALC_INTEREST, 0, 0, 0);
  f.w_balance = balance;
  f.w_perf_frac = perf;
  // The pipeline's net interest and servicing together are its gross interest.
  return (pmt - X * f.w_gross_mrate) / X;
}

} // namespace

int32_t cmbs_pipeline_sched_frac(mb *block, mb_work *w, int32_t p, double X, double *fs) {
  mb_work_fixed &f = w->fx;
  *fs = 0;
  if (f.w_nonmonthly)
    return cmbs_not_built(w, "scheduled principal of a less than monthly pipeline-only loan");
  const bool model = model_drives(f);
  const bool other_reason = model || given_payment(f, p);
  if (f.w_no_replay || !(other_reason || by_schedule(f))) {
    *fs = one_payment(w, X);
    return 0;
  }
  if (model)
    return cmbs_not_built(w, "scheduled principal of a pipeline-only loan its model drives");
  const bool covered = w->w_vsched && p <= f.w_nsched;
  if (amortising(f, p) && (covered || other_reason)) *fs = replay(block, w, p);
  return 0;
}
