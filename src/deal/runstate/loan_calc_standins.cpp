// Stand-ins for the loan calculator's operations used by the run-state building blocks; see
// the header. They give way to the calculator's own when it is built.
#include "deal/runstate/loan_calc_standins.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "deal/errors/not_supported.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace {
double monthly_from_annual_pct(double pct) { return 1.0 - std::pow(1.0 - pct / 100.0, 1.0 / 12.0); }

// The rate units that the conversion leaves alone: a rate of the caller's function, of a script,
// and unit 100.
constexpr uint8_t kPrpUnit100 = 100;
} // namespace

void cmbs_prp_conv(cmop deal, mb_work *w, int32_t) {
  const uint8_t unit = w->fx.w_prp_type;
  switch (unit) {
  case CMO_PRP_SMM:
  case CMO_PRP_ORIGSMM:
    w->fx.w_smm = w->fx.w_prp_speed / 100.0;
    break;
  case CMO_PRP_CPR:
  case CMO_PRP_ORIGCPR:
    w->fx.w_smm = monthly_from_annual_pct(w->fx.w_prp_speed);
    break;
  case CMO_PRP_FCN:
  case CMO_PRP_SCRIPT:
  case kPrpUnit100:
    break;
  default:
    cm_not_supported(deal, "Prepayment conversion of unit", std::to_string(unit).c_str());
    break;
  }
}

void cmbs_def_conv(mb_work *w, mb *) { w->fx.w_mdr = monthly_from_annual_pct(w->fx.w_def_rate); }

void cmbs_recalc_pi_at_amort_start_age(cmop deal, mb_work *, int) {
  cm_not_supported(deal, "Loan calculator", "cmbs_recalc_pi_at_amort_start_age");
}

void cmbs__indexarm(mb *block) {
  mb_head &h = block->hd;
  double coupon = block->mb_vcoupon[0];
  int32_t till = h.mb_arm_first_reset;
  for (int32_t p = 1; p <= h.mb_arm_nrates; ++p) {
    if (till <= 1) {
      const double index = block->mb_vindexrate[std::min(p, std::max<int32_t>(h.mb_arm_nhist, 1))];
      double target = index + h.mb_arm_margin;
      if (h.mb_arm_per_cap > 0) target = std::min(target, coupon + h.mb_arm_per_cap);
      if (h.mb_arm_per_floor > 0) target = std::max(target, coupon - h.mb_arm_per_floor);
      if (h.mb_arm_life_cap > 0) target = std::min(target, h.mb_arm_life_cap);
      target = std::max(target, h.mb_arm_life_floor);
      coupon = target;
      till = h.mb_arm_reset_int > 0 ? h.mb_arm_reset_int : 9999;
    } else {
      --till;
    }
    block->mb_vcoupon[p] = coupon;
  }
}
