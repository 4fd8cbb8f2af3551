// The payment at the start of amortisation. Also called when a loan leaves the no-activity
// mode with its amortisation start already reached.
#include "collateral/calculator/amort_start.h"

#include "collateral/calculator/payments.h"
#include "deal/runstate/loan_work.h"

void cmbs_recalc_pi_at_amort_start_age(mb_work *w) {
  mb_work_fixed &f = w->fx;
  const bool level = f.w_amort_type == 1 || f.w_amort_type == 8;
  const double scale = f.w_pmt_scale > 0 ? f.w_pmt_scale : 1.0;
  if (f.w_pmt_given > 0 &&
      ((level && (f.w_coupon_type == 1 || f.w_coupon_type == 4)) || f.w_amort_type == 2)) {
    f.w_pmt = f.w_pmt_given * f.w_perf_frac * scale;
    return;
  }
  f.w_pmt = cmbs__calc_pi_more(w, -9999.0, 0, 0, 0);
  if (level && f.w_coupon_type == 1)
    f.w_pmt_given2 = f.w_perf_frac > 0 ? f.w_pmt / f.w_perf_frac / scale : 0.0;
}
