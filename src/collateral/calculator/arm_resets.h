// Adjustable-rate resets of the loan calculator: the coupon from an index, a margin, periodic,
// first and lifetime limits and rounding rules at coupon-reset periods; the payment within
// payment caps at payment-reset periods; the negative-amortisation limit and payment recasts;
// and the projection of a block's coupon path from its index path.
#pragma once

struct mb;
struct mb_work;
struct mbs_round_spec;

// Rounds `rate` by method 1 (nearest eighth), 2 (nearest thousandth) or 3 (up to an eighth);
// other methods return it unchanged.
double cmbs_round_coupon(double rate, int method);
// Rounds `rate` to a multiple of the rounding rule's step in its direction.
double mbs_round_rate(double rate, const mbs_round_spec &spec);
// The new net rate at a reset from the current net rate `current` and the index value; moves
// the work record's index fields on and clears w_arm_first_flag.
double mbs_index_to_rate(mb *block, double current, double index);
// Sets w_gross_mrate (and the optimal-rate floor spread) from w_gross_rate and raises code 4.
void cmbs_set_monthly_rates(mb *block, mb_work *w);
// One coupon reset of the current period.
void mbs_arm_int_reset(mb *block, mb_work *w);
// One payment reset of the current period.
void mbs_arm_pay_reset(mb_work *w);
// The negative-amortisation limit and the scheduled payment recasts.
void mbs_chk_negam_limit(mb_work *w);
// Fills the coupon path mb_vcoupon (periods 1 to mb_arm_nrates) from the index path, one reset
// at a time. Returns 0, or the work-record set-up's nonzero result.
int cmbs__indexarm(mb *block);
