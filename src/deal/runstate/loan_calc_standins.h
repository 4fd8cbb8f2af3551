// Stand-ins for the few loan-calculator operations that the run-state building blocks call
// before the loan cash-flow calculator exists: the head defaults, the prepayment and default
// rate conversions, the payment recalculation at the start of amortisation, the ARM coupon
// projection and the per-period loan callback. Each does the least its callers here rely on.
#pragma once

#include <atomic>

#include "deal/record/deal.h"

struct mb;
struct mb_work;
struct pool;

// Head defaults: servicing rate 0.5, mb_ready 1.
void cmbs__init(mb *block);
// w_smm from w_prp_speed of unit w_prp_type: SMM and ORIGSMM percent / 100; CPR and ORIGCPR
// 1 - (1 - cpr/100)^(1/12); other units leave w_smm as it is.
void cmbs_prp_conv(mb_work *w, int32_t period);
// w_mdr from w_def_rate as a monthly rate from an annual percentage (1 - (1 - r/100)^(1/12)).
void cmbs_def_conv(mb_work *w, mb *block);
// Recomputes the level payment of the remaining balance; counts the calls for the tests (an
// atomic count: pool workers call it on several threads at once).
void cmbs_recalc_pi_at_amort_start_age(mb_work *w, int unused);
extern std::atomic<int> cmbs_recalc_calls;
// Projects mb_vcoupon from period 1 to mb_nproj: at every rate reset (mb_arm_tillreset, then
// every mb_arm_reset_per months) coupon = index + margin within the periodic and life limits.
void cmbs__indexarm(mb *block);
// The per-period loan callback installed by the callback set-up.
void cm_mb_user_1per_fcn(cmop deal, pool *pip);
