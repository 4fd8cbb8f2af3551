// Stand-ins for the few loan-calculator operations that the run-state building blocks call
// before the loan cash-flow calculator exists: the prepayment and default rate conversions,
// the payment recalculation at the start of amortisation and the ARM coupon projection. Each does the least its callers here rely on;
// what it cannot do raises the "not supported yet" error on the deal whose run calls it, so the
// stand-ins that can raise take that deal first.
#pragma once

#include "deal/record/deal.h"

struct mb;
struct mb_work;
struct pool;

// w_smm from w_prp_speed of unit w_prp_type: SMM and ORIGSMM percent / 100; CPR and ORIGCPR
// 1 - (1 - cpr/100)^(1/12); the caller's function and script rates (units 70, 80 and 100) leave
// w_smm as it is. Any other unit raises "Prepayment conversion of unit <n> is not supported yet".
void cmbs_prp_conv(cmop deal, mb_work *w, int32_t period);
// w_mdr from w_def_rate as a monthly rate from an annual percentage (1 - (1 - r/100)^(1/12)).
void cmbs_def_conv(mb_work *w, mb *block);
// Recomputes the loan's payment when amortisation starts after an interest-only period. The
// payment fields are the calculator's: raises "Loan calculator
// cmbs_recalc_pi_at_amort_start_age is not supported yet".
void cmbs_recalc_pi_at_amort_start_age(cmop deal, mb_work *w, int unused);
// Projects mb_vcoupon from period 1 to mb_arm_nrates: at every rate reset (mb_arm_first_reset, then
// every mb_arm_reset_int months) coupon = index + margin within the periodic and life limits.
void cmbs__indexarm(mb *block);
