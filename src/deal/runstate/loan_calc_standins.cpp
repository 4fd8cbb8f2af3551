// Stand-ins for the loan calculator's operations used by the run-state building blocks; see
// the header. They give way to the calculator's own when it is built.
#include "deal/runstate/loan_calc_standins.h"

#include <algorithm>
#include <cmath>

#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

std::atomic<int> cmbs_recalc_calls{0};

namespace {
double monthly_from_annual_pct(double pct) { return 1.0 - std::pow(1.0 - pct / 100.0, 1.0 / 12.0); }
} // namespace

void cmbs__init(mb *block) {
  block->hd.mb_servrate = 0.5;
  block->hd.mb_ready = 1;
}

void cmbs_prp_conv(mb_work *w, int32_t) {
  switch (w->fx.w_prp_type) {
  case CMO_PRP_SMM:
  case CMO_PRP_ORIGSMM:
    w->fx.w_smm = w->fx.w_prp_speed / 100.0;
    break;
  case CMO_PRP_CPR:
  case CMO_PRP_ORIGCPR:
    w->fx.w_smm = monthly_from_annual_pct(w->fx.w_prp_speed);
    break;
  default:
    break;
  }
}

void cmbs_def_conv(mb_work *w, mb *) { w->fx.w_mdr = monthly_from_annual_pct(w->fx.w_def_rate); }

void cmbs_recalc_pi_at_amort_start_age(mb_work *, int) { ++cmbs_recalc_calls; }

void cmbs__indexarm(mb *block) {
  mb_head &h = block->hd;
  double coupon = block->mb_vcoupon[0];
  int32_t till = h.mb_arm_tillreset;
  for (int32_t p = 1; p <= h.mb_nproj; ++p) {
    if (till <= 1) {
      const double index = block->mb_vindexrate[std::min(p, std::max(h.mb_n_vindex, 1))];
      double target = index + h.mb_arm_margin;
      if (h.mb_arm_percap > 0) target = std::min(target, coupon + h.mb_arm_percap);
      if (h.mb_arm_perfloor > 0) target = std::max(target, coupon - h.mb_arm_perfloor);
      if (h.mb_arm_lifecap > 0) target = std::min(target, h.mb_arm_lifecap);
      target = std::max(target, h.mb_arm_lifefloor);
      coupon = target;
      till = h.mb_arm_reset_per > 0 ? h.mb_arm_reset_per : 9999;
    } else {
      --till;
    }
    block->mb_vcoupon[p] = coupon;
  }
}

void cm_mb_user_1per_fcn(cmop, pool *) {}
