// The defaults of a fresh calculator block. The memory-block allocator calls this on every new
// block, so a block that the conversion fills only in part still runs as a plain monthly,
// fixed-rate, non-amortising loan of 100 with servicing of 0.5 per cent.
#include "collateral/calculator/block_defaults.h"

#include "deal/runstate/memory_blocks.h"

namespace {
// Coupon caps and floors that never bind.
constexpr double kNoCap = 99999.0;
constexpr double kNoFloor = -99999.0;
// A payment cap below 0 means "no payment cap".
constexpr double kNoPmtCap = -0.00001;
constexpr int16_t kAgeNotGiven = -999;

void terms_defaults(mb_head &h) {
  h.mb_age = 0;
  h.mb_loan_age = kAgeNotGiven;
  h.mb_orig_term = 0;
  h.mb_pay_freq = 12;
  h.mb_delay_days = 45;
  h.mb_balance = 100.0;
  h.mb_orig_bal = 100.0;
  h.mb_coupon = 0;
  h.mb_serv_rate = 0.5;
  h.mb_calc_accrued = 1;
  h.mb_settle_mm = h.mb_settle_dd = 0;
  h.mb_settle_yy = 0;
  h.mb_nextpay_mm = h.mb_nextpay_dd = 0;
  h.mb_nextpay_yy = 0;
  h.mb_dated_mm = h.mb_dated_dd = 0;
  h.mb_dated_yy = 0;
  h.mb_balloon_age = 0;
  h.mb_balloon_mode = h.mb_balloon_flags = 0;
  h.mb_grad_rate = h.mb_grad_rate2 = 0;
  h.mb_grad_type = 0;
  h.mb_age_offset = 0;
  h.mb_level_only = 0;
  h.mb_deal_opt1 = h.mb_deal_opt2 = 0;
  h.mb_fwd_pers = 0;
  h.mb_resid_bal = 0;
  h.mb_amort_start_age = 0;
  h.mb_amort_type = 0;
  h.mb_amort_interval = 0;
  h.mb_nsched = 0;
  h.mb_vsched = nullptr;
  h.mb_pmt = 0;
  h.mb_pmt_pct = 100.0;
  h.mb_daycount = 1;
  h.mb_months_to_pay = 0;
  h.mb_vec_base = 0;
  h.mb_factor = 0;
  h.mb_prin_pct = h.mb_int_pct = 100.0;
  h.mb_quote_years = 0;
  h.mb_accrued = 0;
  h.mb_calc_status = 0;
  h.mb_last_cf_per = 0;
  h.mb_ready = 1;
}

void assumption_defaults(mb_head &h) {
  h.mb_prp_type = 0;
  h.mb_prp_rate = 0;
  h.mb_prp_vlen = 0;
  h.mb_prp_basis = 0;
  h.mb_prp_age = kAgeNotGiven;
  h.mb_prp_monthly = h.mb_def_monthly = 0;
  h.mb_prp_start_per = h.mb_def_start_per = 0;
  h.mb_def_vlen = 0;
  h.mb_def_type = 0;
  h.mb_noloss = 0;
  h.mb_def_bits = 0;
  h.mb_sev_vlen = 0;
  h.mb_frac_vlen = 0;
  h.mb_def_prp_mode = 0;
  h.mb_frac_mode = 1;
  h.mb_rec_lag = 12;
  h.mb_def_rate = 0;
  h.mb_severity = 0;
  h.mb_frac1 = h.mb_frac2 = 0;
  h.mb_vfrac1 = h.mb_vfrac2 = nullptr;
  h.mb_liq_opts = 0;
  h.mb_nppterms = 0;
}

void arm_defaults(mb_head &h) {
  h.mb_arm_nrates = 0;
  h.mb_arm_first_reset = 0;
  h.mb_arm_reset_int = 0;
  h.mb_arm_nhist = 0;
  h.mb_arm_round_type = 0;
  h.mb_arm_margin = 0;
  h.mb_arm_life_cap = h.mb_arm_per_cap = kNoCap;
  h.mb_arm_first_cap = 0;
  h.mb_arm_life_floor = h.mb_arm_per_floor = kNoFloor;
  h.mb_negam_limit = 0;
  h.mb_pmt_cap = h.mb_pmt_cap2 = kNoPmtCap;
  h.mb_arm_first_pay_reset = 0;
  // Taken after the reset interval was cleared, so it starts at 0 too.
  h.mb_arm_pay_reset_int = h.mb_arm_reset_int;
  h.mb_recast_int = h.mb_recast_first_age = 0;
  h.mb_negam_type = 0;
  h.mb_negam_action = 0;
  h.mb_arm_first_flag = 0;
  h.mb_pay_reset_mode = 0;
  h.mb_rec_coupons = 0;
  h.mb_arm_index0 = h.mb_arm_index1 = 0;
}
} // namespace

void cmbs__init(mb *block) {
  mb_head &h = block->hd;
  terms_defaults(h);
  assumption_defaults(h);
  arm_defaults(h);
  h.mb_vgrossrate = h.mb_vmarginserv = nullptr;
  h.mb_user_1per_fcn = nullptr;
  h.mb_user_cmop = nullptr;
  h.mb_user_pip = nullptr;
  // The outputs that a block writes only when the vector is there start without it.
  block->mb_vprepaypenalty = block->mb_vprepaypenalty_points = nullptr;
  block->mb_vdeferint = block->mb_vservfeeamt = block->mb_vdefaultamt = nullptr;
}
