// The work-record set-up of a run. The order of the steps matters: the callback sees the
// gross rate (code 4) before the servicing rate (code 5), the term is tested only after both,
// and the loan-level models' code 0 sees a record whose rates, payment and modes are final.
#include "collateral/calculator/work_setup.h"

#include <algorithm>
#include <cmath>

#include "collateral/calculator/advancing.h"
#include "collateral/calculator/conversions.h"
#include "collateral/calculator/forbearance.h"
#include "collateral/calculator/loan_callback.h"
#include "collateral/calculator/payments.h"
#include "collateral/calculator/scenario_vectors.h"
#include "deal/runstate/assumptions.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/mb_amort_kinds.h"
#include "deal/runstate/memory_blocks.h"

namespace {

constexpr double kUnsetRate = -1e20;
constexpr int16_t kNever = 9999;

// Gross coupon type codes of the work record.
enum : uint8_t { kCouponFixed = 1, kCouponArm = 2, kCouponVector = 5 };

// The coupon-vector mode of a schedule that ends with its own pay-off entry.
constexpr uint8_t kCoupvecPayOffEntry = 2;
// Amortisation type codes the set-up chooses.
enum : uint8_t {
  kAmortLevel = 1, kAmortArm = 2, kAmortGpm = 3, kAmortTpm = 4, kAmortSched = 5,
  kAmortSchedNoInt = 9,
};

double monthly(const mb_work_fixed &f, double annual) { return cmbs_monthly_rate(f, annual); }

} // namespace

double cmbs_monthly_rate(const mb_work_fixed &f, double annual) {
  const double m = annual / 1200.0;
  return cmbs_first_frac_on(f) ? m * f.w_first_frac : m;
}

namespace {

// The annual spread to the optimal rate of a loan that bears no gross rate.
double optimal_spread(const mb_work_fixed &f) {
  const double x = f.w_opt_rate == kUnsetRate ? f.w_gross_rate : f.w_opt_rate;
  return x - f.w_gross_rate;
}

} // namespace

void cmbs_set_gross_mrate(mb *block, mb_work *w) {
  mb_work_fixed &f = w->fx;
  f.w_gross_mrate = monthly(f, f.w_gross_rate);
  if (f.w_optimal && f.w_gross_rate <= 0) f.w_floor_mrate = monthly(f, optimal_spread(f));
  cmbs_raise_cb(block, w, CMBS_CB_GROSS_RATE, nullptr);
}

void cmbs_end_first_period_cut(mb_work_fixed &f) {
  if (!cmbs_first_frac_on(f) || (f.w_coupon_type != 1 && f.w_coupon_type != 2)) return;
  if (f.w_first_frac > 0) {
    f.w_gross_mrate /= f.w_first_frac;
    f.w_serv_mrate /= f.w_first_frac;
    f.w_floor_mrate /= f.w_first_frac;
    return;
  }
  // A fraction of 0 left nothing to undo the cut by: the rates are worked from the annual ones.
  f.w_gross_mrate = f.w_gross_rate / 1200.0;
  f.w_serv_mrate = f.w_serv_rate / 1200.0;
  if (f.w_optimal && f.w_gross_rate <= 0) f.w_floor_mrate = optimal_spread(f) / 1200.0;
}

namespace {

void copy_callback(const mb_head &h, mb_work_fixed &f) {
  f.w_user_1per_fcn = h.mb_user_1per_fcn;
  f.w_user_cmop = h.mb_user_cmop;
  f.w_user_pip = h.mb_user_pip;
}

// The fields every run starts from.
void clear_run_state(const mb_head &h, mb_work *w) {
  mb_work_fixed &f = w->fx;
  copy_callback(h, f);
  f.w_cur_date = 0;
  f.w_paydown_tol = h.mb_paydown_tol;
  f.w_no_pmt_caps = 0;
  f.w_rate_div = h.mb_pay_freq * 100.0;
  f.w_draw_mode = f.w_negam_type = f.w_no_replay = 0;
  f.w_pay_month = 1;
  f.w_nonmonthly = h.mb_pay_freq != 12;
  f.w_int_carry = f.w_mdr = f.w_smm = 0;
  f.w_deferint_per[0] = 0;
  f.w_deferint.di_bal = 0;
  f.w_fee_bal = f.w_accr_days = f.w_basis_days = 0;
  f.w_new_accrued_int = f.w_capint = f.w_stl_accrued_int = 0;
  f.w_accr_flags = h.mb_accr_flags;
  f.w_first_frac = h.mb_first_frac;
  f.w_daycount = h.mb_daycount;
}

// Forbearance, optimal interest and the transition state of an earlier run.
void clear_forbearance(mb_work_fixed &f) {
  std::fill(std::begin(f.w_cb_on), std::end(f.w_cb_on), uint8_t{0});
  std::fill(std::begin(f.w_cb_amt), std::end(f.w_cb_amt), 0.0);
  std::fill(std::begin(f.w_cb_def), std::end(f.w_cb_def), 0.0);
  f.w_optimal = 0;
  f.w_pipe_def2 = f.w_pipe_def3 = 0;
  f.w_carry[8] = 0;
  f.w_pipe_recov = f.w_smm_cut = f.w_mdr_cut = 0;
}

// Balances, ages, options and assumption counts from the block.
void copy_block_terms(const mb *block, mb_work_fixed &f) {
  const mb_head &h = block->hd;
  f.w_balance = f.w_balance0 = block->mb_vbalance[f.w_per];
  f.w_orig_bal = h.mb_orig_bal;
  f.w_amort_start_age = h.mb_amort_start_age;
  f.w_deal_opt1 = h.mb_deal_opt1;
  f.w_deal_opt2 = h.mb_deal_opt2;
  f.w_def_unit = h.mb_def_bits & 7u;
  f.w_def_opt2 = h.mb_def_bits & 0x60u;
  f.w_def_opt3 = h.mb_def_bits & 0x380u;
  f.w_prp_vlen = static_cast<int16_t>(h.mb_prp_vlen);
  f.w_prp_basis = h.mb_prp_basis;
  f.w_prp_monthly = h.mb_prp_monthly;
  f.w_def_monthly = h.mb_def_monthly;
  f.w_prp_start_per = h.mb_prp_start_per;
  f.w_def_start_per = h.mb_def_start_per;
  f.w_pmt_factor = f.w_perf_frac = f.w_limit_factor = f.w_pmt_scale = f.w_pmt_factor2 = 1.0;
  f.w_unit_factor = 1.0;
  f.w_rec_div = 1.0;
  f.w_ignore_lockout = h.mb_ignore_lockout;
  f.w_ppen_cb = h.mb_ppen_cb;
  f.w_ppen_next_code = h.mb_ppen_next_code;
  f.w_ppen_code4 = h.mb_ppen_code4;
  f.w_ppen_pick = h.mb_ppen_pick;
  f.w_ppen_balloon_scale = h.mb_ppen_balloon_scale;
  f.w_ppen_balloon = h.mb_ppen_balloon;
  f.w_ppen_vlen = static_cast<int16_t>(h.mb_ppen_vlen);
  f.w_def_lockout_cb = h.mb_def_lockout_cb;
  f.w_curve_vlen = static_cast<int16_t>(h.mb_curve_vlen);
  f.w_cb_flags = f.w_sched_variant = f.w_rate_frac_on = f.w_prp_hold = 0;
  f.w_resid_bal = f.w_resid_bal0 = h.mb_resid_bal;
  f.w_curve_mode = h.mb_curve_mode;
  f.w_loan_age = h.mb_loan_age < 0 ? h.mb_age : h.mb_loan_age;
  f.w_prp_age = h.mb_prp_age < 0 ? f.w_loan_age : h.mb_prp_age;
  f.w_def_vlen = static_cast<int16_t>(h.mb_def_vlen);
  f.w_sev_vlen = static_cast<int16_t>(h.mb_sev_vlen);
  f.w_intloss_vlen = static_cast<int16_t>(h.mb_intloss_vlen);
  f.w_lag_vlen = static_cast<int16_t>(h.mb_lag_vlen);
}

// The deferred-interest terms, aligned with the schedule age.
void copy_deferint(const mb_head &h, mb_work_fixed &f) {
  const mb_deferint_terms &d = h.mb_deferint;
  f.w_deferint.di_kind = d.di_kind;
  if (!d.di_kind) return;
  const int32_t shift = std::max<int32_t>(f.w_loan_age, 0);
  f.w_deferint.di_method = d.di_method;
  f.w_deferint.di_hold_per = d.di_hold_per;
  f.w_deferint.di_nsched = std::max(d.di_nsched - shift, 0);
  f.w_deferint.di_vsched = d.di_vsched ? d.di_vsched + shift : nullptr;
  f.w_deferint.di_accrue = d.di_accrue;
  f.w_deferint.di_start_age = std::max(d.di_start_age - f.w_loan_age, 0);
  f.w_deferint.di_bal = std::max(d.di_bal, 0.0);
}

// The block replays a saved schedule: the scheduled principal and interest of pool period p are
// entry p of the saved vectors (from index 1, already the pool's share), scaled by the loan's
// performing fraction as a schedule is. The loan does not end when its balance runs out and
// pays its last entry, not its balance, at the schedule's end.
bool replays_saved_schedule(const mb_head &h) {
  return h.mb_use_saved_sched && h.mb_amort_type == CMO_MB_AMORT_SAVED_SCHEDULE &&
         h.mb_saved_vprincipal && h.mb_saved_sched_n >= 1;
}

// The saved interest as the coupon vector: coupon kind 5 takes entry p as the period's interest
// amount (the vector holds index 0 too, so the count is one more than the last period).
void set_saved_interest(const mb_head &h, mb_work *w) {
  mb_work_fixed &f = w->fx;
  f.w_coupon_type = kCouponVector;
  f.w_coupvec_mode = kCoupvecPayOffEntry;
  // The engine only reads through its views; the saved vectors stay the pool's.
  w->w_vcoupvec = const_cast<double *>(h.mb_saved_vinterest);
  f.w_ncoupvec = h.mb_saved_vinterest ? static_cast<int16_t>(h.mb_saved_sched_n2 + 1) : 0;
}

// The coupon kind, the leading periods and the stepped-loan term.
void set_coupon_kind(const mb_head &h, mb_work *w) {
  mb_work_fixed &f = w->fx;
  f.w_rate_reset_int = 0;
  f.w_ncoupvec = 0;
  w->w_vcoupvec = nullptr;
  if (h.mb_ncoupvec < 1 || !h.mb_vcoupvec || h.mb_coupvec_mode == 1) {
    f.w_coupon_type = (h.mb_arm_nrates >= 1 || h.mb_arm_nhist >= 1) ? kCouponArm : kCouponFixed;
  } else {
    const int16_t shift = (h.mb_vecs_aligned || f.w_loan_age <= 0) ? 0 : f.w_loan_age;
    f.w_coupon_type = kCouponVector;
    w->w_vcoupvec = h.mb_vcoupvec + shift;
    f.w_ncoupvec = static_cast<int16_t>(h.mb_ncoupvec - shift);
  }
  f.w_rec_coupons = h.mb_rec_coupons;
  f.w_fwd_pers = h.mb_fwd_pers;
  f.w_age_offset = h.mb_age_offset;
  if (f.w_fwd_pers > 0) {
    f.w_prp_age = h.mb_prp_age;
    if (f.w_amort_start_age > 0 && f.w_amort_start_age != kNever)
      f.w_amort_start_age = static_cast<int16_t>(f.w_amort_start_age + f.w_age_offset);
    const int32_t earliest = f.w_loan_age + 1 + f.w_fwd_pers;
    if (f.w_amort_start_age < earliest) f.w_amort_start_age = static_cast<int16_t>(earliest);
  }
  f.w_coupvec_mode = h.mb_coupvec_mode;
  if (f.w_coupvec_mode == 1) {
    w->w_vcoupvec = h.mb_vcoupvec;
    f.w_ncoupvec = h.mb_ncoupvec;
    f.w_coupvec_end_age = h.mb_coupvec_end_age;
    if (f.w_coupvec_end_age > 0) {
      f.w_coupvec_end_age = static_cast<int16_t>(f.w_coupvec_end_age + f.w_age_offset);
      f.w_remterm = static_cast<int16_t>(f.w_coupvec_end_age - f.w_loan_age);
    }
  }
  if (replays_saved_schedule(h)) set_saved_interest(h, w);
}

// The amortisation kind.
void set_amort_kind(const mb_head &h, mb_work_fixed &f) {
  if (replays_saved_schedule(h)) {
    f.w_amort_type = kAmortSched;
    return;
  }
  if (!h.mb_vsched) {
    switch (h.mb_amort_type) {
    case 10: case 13: case 15: case 18:
      f.w_amort_type = h.mb_amort_type;
      return;
    default:
      break;
    }
    if (f.w_coupon_type == kCouponArm) f.w_amort_type = kAmortArm;
    else if (!h.mb_level_only && h.mb_grad_type == 1) f.w_amort_type = kAmortGpm;
    else if (!h.mb_level_only && h.mb_grad_type == 2) f.w_amort_type = kAmortTpm;
    else f.w_amort_type = kAmortLevel;
    return;
  }
  f.w_amort_type = h.mb_amort_type == 9 ? kAmortSchedNoInt : kAmortSched;
  if (h.mb_amort_type == 16) f.w_sched_variant = 1;
  if (h.mb_amort_type == 17) f.w_sched_variant = 2;
}

// The balloon, or the yearly step of a graduated or tiered loan.
void set_balloon(const mb_head &h, mb_work_fixed &f) {
  f.w_balloon_per = f.w_ppen_balloon_only = 0;
  f.w_balloon_ext = f.w_exit_fee_per = 0;
  f.w_exit_fee_pct = f.w_exit_fee_amt = 0;
  if (h.mb_balloon_age < 1) {
    if (f.w_amort_type == kAmortGpm || f.w_amort_type == kAmortTpm) {
      int32_t reset = 13 - f.w_loan_age;
      while (reset < 1) reset += 12;
      f.w_pmt_reset_per = static_cast<int16_t>(reset);
      f.w_pmt_cap_up = f.w_pmt_cap_down = h.mb_grad_rate / 100.0;
    }
    return;
  }
  f.w_balloon_per = static_cast<int16_t>(h.mb_balloon_age - f.w_loan_age + f.w_age_offset);
  f.w_balloon_mode = h.mb_balloon_mode;
  if (f.w_balloon_per < 1) {
    f.w_balloon_marker = static_cast<int16_t>(f.w_balloon_per + kNever);
    f.w_balloon_per = std::max<int16_t>(h.mb_months_to_pay, 1);
  }
}

// Payment frequency, principal interval and schedule. More than 12
// payments a year would make 12 / frequency 0 months and divide by it later: a payment
// interval is at least one month.
void set_pay_cycle(const mb_head &h, mb_work *w) {
  mb_work_fixed &f = w->fx;
  if (h.mb_months_to_pay < 1) {
    f.w_pay_countdown = f.w_months_per_pay = 0;
  } else {
    f.w_pay_countdown = h.mb_months_to_pay;
    f.w_months_per_pay = static_cast<int16_t>(std::max(12 / h.mb_pay_freq, 1));
  }
  f.w_amort_month = 1;
  f.w_amort_interval = h.mb_amort_interval;
  if (f.w_amort_interval > 0) {
    f.w_amort_countdown = h.mb_amort_countdown >= 1 ? h.mb_amort_countdown
                          : f.w_pay_countdown >= 1  ? f.w_pay_countdown
                                                    : f.w_amort_interval;
  }
  if (replays_saved_schedule(h)) {
    w->w_vsched = const_cast<double *>(h.mb_saved_vprincipal);
    f.w_nsched = h.mb_saved_sched_n;
    return;
  }
  if (!h.mb_vsched || h.mb_nsched < 1) {
    f.w_nsched = 0;
    w->w_vsched = nullptr;
    return;
  }
  const int16_t shift = (h.mb_vecs_aligned || f.w_loan_age <= 0) ? 0 : f.w_loan_age;
  w->w_vsched = h.mb_vsched + shift;
  f.w_nsched = static_cast<int16_t>(h.mb_nsched - shift);
}

// The first payment, given or computed.
void set_first_payment(mb *block, mb_work *w) {
  mb_work_fixed &f = w->fx;
  f.w_pmt_given = f.w_pmt_given2 = block->hd.mb_pmt;
  if (f.w_pmt_given > 0) f.w_pmt = f.w_pmt_given;
  else if (f.w_amort_type == kAmortGpm) f.w_pmt = mbs_calc_gpm_pi(block, w);
  else if (f.w_amort_type == kAmortTpm) f.w_pmt = mbs_calc_tpm_pi(block, w);
  else f.w_pmt = cmbs__calc_pi_more(w, -9999.0, 0, 0, 0);
  if (f.w_resid_bal > 0) f.w_pmt_given2 = f.w_pmt;
}

// Losses on or off, and the advancing mode.
void set_loss_modes(const mb *block, mb_work_fixed &f) {
  const mb_head &h = block->hd;
  f.w_def_type = cmbs_losses_on(block) ? h.mb_def_type : 0;
  f.w_def_state = 2;
  f.w_intloss_on = 0;
  f.w_liq_opts = h.mb_liq_opts;
  f.w_balloon_flags = h.mb_balloon_flags;
  if (f.w_liq_opts & 1) f.w_balloon_flags &= static_cast<uint8_t>(~16u);
  f.w_curve_on = 0;
  f.w_frac_mode = h.mb_frac_mode;
  f.w_frac1 = std::clamp(1.0 - h.mb_frac1, 0.0, 1.0);
  f.w_frac2 = std::min(1.0 - h.mb_frac2, 1.0);
  f.w_frac_vlen = static_cast<int16_t>(h.mb_frac_vlen);
  f.w_frac_fixed = 0;
  if (!f.w_frac_mode) return;
  f.w_curve_on = 1;
  f.w_frac1_base = f.w_frac1;
  f.w_frac2_base = std::max(f.w_frac2, 0.0);
  const uint8_t bit64 = f.w_frac_mode & 64;
  switch (f.w_frac_mode & ~64) {
  case 3:
    f.w_frac_mode = bit64;
    f.w_frac1 = f.w_frac2 = 0;
    f.w_frac_fixed = 1;
    break;
  case 7:
  case 8:
    f.w_frac_mode = static_cast<uint8_t>(bit64 | ((f.w_frac_mode & ~64) == 7 ? 2 : 1));
    f.w_frac1 = f.w_frac2 = 1.0;
    f.w_frac_fixed = 1;
    f.w_curve_on = 2;
    break;
  default:
    break;
  }
}

// The default rate by the default type. An amount spread over a window that ends
// before it starts would divide by a count of 0 or less: it gives no default amount.
void set_default_rate(mb *block, mb_work *w) {
  mb_work_fixed &f = w->fx;
  const mb_head &h = block->hd;
  const uint8_t t = f.w_def_type;
  if (t == 0) {
    f.w_def_rate = 0;
  } else if ((t >= 1 && t <= 5) || t == 7) {
    f.w_def_rate = h.mb_def_rate;
  } else if ((t >= 11 && t <= 24) || t == 92) {
    f.w_def_rate = cmbs_scenario_val(h.mb_vdefrate, h.mb_def_vlen, h.mb_vec_base, 1, 0.0);
  } else if (t == 90 || t == 91) {
    f.w_def_rate = 0;
    if (const double *v = h.mb_vdefrate) {
      const double n = v[3] - v[2] + 1;
      f.w_def_rate = n > 0 ? v[1] * block->mb_vbalance[0] / 100.0 / n : 0.0;
      f.w_frac_mode = static_cast<uint8_t>((f.w_frac_mode | 2) & ~1);
      if (f.w_def_unit == 0) f.w_def_unit = 1;
      if (t == 91) {
        f.w_def_type = 90;
        f.w_frac_mode = static_cast<uint8_t>((f.w_frac_mode | 1) & ~2);
      }
    }
  }
  f.w_def_type0 = f.w_def_type;
  cmbs_def_conv(w, block);
}

// Severity, interest-loss fraction, lag and a balloon whose liquidations
// run past the term.
void set_severity_and_lag(const mb *block, mb_work_fixed &f) {
  const mb_head &h = block->hd;
  f.w_severity = (f.w_sev_vlen >= 1 && block->mb_vseverity)
                     ? cmbs_scenario_val(block->mb_vseverity, f.w_sev_vlen, h.mb_vec_base, 1, 0.0)
                     : h.mb_severity;
  if (f.w_def_unit <= 1) f.w_severity /= 100.0;
  if (f.w_intloss_vlen > 0 && h.mb_vintloss) {
    f.w_intloss_on = 2;
    f.w_intloss_pct =
        cmbs_scenario_val(h.mb_vintloss, f.w_intloss_vlen, h.mb_vec_base, 1, 0.0) / 100.0;
  }
  f.w_rec_lag = std::min(h.mb_rec_lag, f.w_nper);
  f.w_liq_n = h.mb_liq_n;
  f.w_lag = f.w_rec_lag;
  if (f.w_lag_vlen > 0 && h.mb_vlag)
    f.w_lag = static_cast<int16_t>(
        cmbs_scenario_val(h.mb_vlag, f.w_lag_vlen, h.mb_vec_base, 1, double(f.w_rec_lag)));
  if (f.w_balloon_per > 0 && f.w_remterm < f.w_balloon_per + f.w_rec_lag) {
    f.w_old_remterm = f.w_remterm;
    f.w_remterm = static_cast<int16_t>(f.w_balloon_per + f.w_rec_lag);
  }
  f.w_pipe_def4 = 0;
}

// Liquidations are booked ahead, into the cells of their recovery periods, and added to what
// those cells hold. A pool block serves one pool after another, so the cells past the lag that
// the previous pool's run filled are cleared too: the run starts with an empty pipeline over
// its whole horizon (the history of defaults is put into it afterwards).
void clear_pending_losses(mb *block, const mb_work_fixed &f) {
  const int32_t last = std::min<int32_t>(f.w_nper, block->hd.mb_vectsize);
  if (last <= f.w_rec_lag) return;
  for (double *v : block->v)
    if (v) std::fill(v + f.w_rec_lag + 1, v + last + 1, 0.0);
}

// The loss pipeline's vectors cleared and the lagged buffers sized, or every
// loss-side count cleared when losses are off.
void set_lagged(mb *block, mb_work *w) {
  mb_work_fixed &f = w->fx;
  const mb_head &h = block->hd;
  if (!cmbs_losses_on(block)) {
    f.w_curve_vlen = f.w_curve_n = f.w_lagged_n = 0;
    f.w_intloss_on = 0;
    f.w_liq_n = 0;
    return;
  }
  cmbs_init_lagged_vects(block, w, 0, f.w_rec_lag);
  clear_pending_losses(block, f);
  const bool resize = f.w_lagged_n != h.mb_lagged_n || f.w_curve_n != h.mb_curve_n ||
                      f.w_lagged_n > f.w_nlag2 || f.w_curve_n > f.w_nlag3;
  if (resize && f.w_user_cmop) {
    cm_realloc_wp_vects(f.w_user_cmop, block, w);
  } else if (!f.w_user_cmop) {
    // Without a deal to allocate from, buffers the record already holds serve when they are
    // large enough for the curves; otherwise the curves are not run.
    const bool spread = h.mb_lagged_n > 0 && w->w_vlag2 && f.w_nlag2 >= h.mb_lagged_n;
    const bool buckets =
        h.mb_curve_n > 0 && w->w_vlag3[CMO_N_LAG3_VECTS - 1] && f.w_nlag3 >= h.mb_curve_n;
    f.w_lagged_n = spread ? h.mb_lagged_n : 0;
    f.w_curve_n = static_cast<int16_t>(buckets ? h.mb_curve_n : 0);
  }
  if (double *spread = w->w_vlag2) {
    if (f.w_old_remterm == 0) f.w_old_remterm = f.w_remterm;
    f.w_remterm = static_cast<int16_t>(f.w_remterm + f.w_lagged_n);
    std::fill(spread, spread + f.w_lagged_n + 1, 0.0);
  }
  // Month 0 too: it holds what comes back in the period being computed.
  for (double *bucket : w->w_vlag3)
    if (bucket && f.w_curve_n > 0) std::fill(bucket, bucket + f.w_curve_n + 1, 0.0);
}

// Code 0, then the forbearance the loan-level model switched on.
int32_t apply_setup_callback(mb *block, mb_work *w) {
  mb_work_fixed &f = w->fx;
  if (!f.w_user_1per_fcn) return 0;
  cmbs_raise_cb(block, w, CMBS_CB_SETUP, nullptr);
  double *forb_total = cmbs_addl_vect(block, CMBS_ADDL_FORB_ACCUM);
  if (f.w_cb_on[0] && forb_total) forb_total[0] = f.w_cb_amt[0];
  const double out = f.w_cb_amt[2];
  if (f.w_cb_on[2] && out > 0) {
    if (f.w_pmt_given <= 0 && f.w_balance > 0) f.w_pmt *= 1.0 - out / f.w_balance;
    f.w_balance -= out;
    f.w_balance0 -= out;
  }
  if (f.w_prp_type == 'P') cmbs_raise_cb(block, w, CMBS_CB_SCRIPT, nullptr);
  return 0;
}

// The defaults already in the recovery pipeline, as percentages of the balance by
// lag, become pending liquidations and recoveries; the pipeline never exceeds the balance.
void prefill_pipeline(mb *block, mb_work_fixed &f) {
  const mb_head &h = block->hd;
  if (!cmbs_losses_on(block) || f.w_no_pipe_init || !h.mb_vhist_def || !h.mb_vhist_sev) return;
  const bool shared_zero = h.mb_vhist_sev == CMO_ZEROVECT;
  const double sev1 = block->mb_vseverity ? block->mb_vseverity[1] : 0.0;
  for (int32_t i = 1; i <= f.w_rec_lag; ++i) {
    double &loss = block->mb_vlossprincipal[i];
    loss = h.mb_vhist_def[i] / 100.0 * f.w_balance;
    f.w_pipe_def += loss;
    if (f.w_pipe_def > f.w_balance) {
      loss -= f.w_pipe_def - f.w_balance;
      f.w_pipe_def = f.w_balance;
    }
    block->mb_vrecovprincipal[i] = loss * (shared_zero ? sev1 : h.mb_vhist_sev[i]) / 100.0;
    if (f.w_intloss_on) block->mb_vinterest[i] = 1.0;
  }
  f.w_balance -= f.w_pipe_def;
  const double all = f.w_balance + f.w_pipe_def;
  if (all > 0) f.w_perf_frac = f.w_pmt_factor = f.w_balance / all;
}

// A loan paying less often than monthly accrues the months since its last payment.
void accrue_since_last_payment(mb *block, mb_work *w) {
  mb_work_fixed &f = w->fx;
  const mb_head &h = block->hd;
  if (h.mb_months_to_pay <= 0) return;
  std::fill(std::begin(f.w_carry), std::end(f.w_carry), 0.0);
  f.w_int_carry = 0;
  if (f.w_coupon_type == kCouponVector) return;
  int32_t k = h.mb_months_since_pay ? -(h.mb_months_since_pay - 1)
                                    : h.mb_months_to_pay - 12 / std::max<int16_t>(h.mb_pay_freq, 1);
  for (int32_t j = 0; k < 0 && f.w_loan_age + j > 0; ++k, --j) {
    f.w_per = static_cast<int16_t>(j);
    cmbs_raise_cb(block, w, CMBS_CB_RATES, nullptr);
    f.w_carry[0] += f.w_balance * (f.w_gross_mrate - f.w_serv_mrate);
    f.w_carry[3] += f.w_balance * f.w_serv_mrate;
    if (f.w_rate_frac_on == 1) {
      f.w_rate_frac_amt = 0;
      cmbs_raise_cb(block, w, CMBS_CB_RATE_FRAC, &f.w_rate_frac_amt);
      f.w_rate_frac_carry += f.w_balance * f.w_rate_frac_amt;
    }
  }
  f.w_per = 0;
}

} // namespace

int32_t cmbs_init_workp(mb *block, mb_work *w) {
  if (!w) return CMBS_SETUP_NO_WORK;
  mb_work_fixed &f = w->fx;
  const mb_head &h = block->hd;
  f.w_per = 0;
  f.w_old_remterm = 0;
  f.w_balloon_marker = 0;
  if (h.mb_pay_freq == 0) return CMBS_SETUP_NO_PAYFREQ;
  clear_run_state(h, w);
  f.w_gross_rate = h.mb_coupon + h.mb_serv_rate;
  cmbs_set_gross_mrate(block, w);
  f.w_serv_rate = h.mb_serv_rate;
  f.w_serv_mrate = monthly(f, f.w_serv_rate);
  f.w_serv_adj = 0;
  cmbs_raise_cb(block, w, CMBS_CB_SERV_RATE, nullptr);
  f.w_remterm = static_cast<int16_t>(h.mb_orig_term - h.mb_age);
  f.w_nper = h.mb_max_per > 0 ? h.mb_max_per : f.w_remterm;
  // Every extension stops at w_nper and the run writes up to it: it may not reach past the
  // block's per-period cells into the history cells.
  f.w_nper = std::min<int16_t>(f.w_nper, h.mb_vectsize);
  clear_forbearance(f);
  if (f.w_remterm < 0) return CMBS_SETUP_NEG_TERM;
  copy_block_terms(block, f);
  copy_deferint(h, f);
  set_coupon_kind(h, w);
  set_amort_kind(h, f);
  if (f.w_coupon_type == kCouponArm) {
    f.w_gross_rate = block->mb_vcoupon[0] + f.w_serv_rate;
    cmbs_set_gross_mrate(block, w);
    cmbs_init_workp_arm_static(block, w, 0);
  }
  if (const int32_t r = cmbs_init_prp_type(block, w)) return r;
  set_balloon(h, f);
  set_pay_cycle(h, w);
  set_first_payment(block, w);
  f.w_pipe_def = f.w_carry_amt = 0;
  f.w_def_factor = f.w_def_factor2 = f.w_prp_div = 1.0;
  f.w_curve_div = 0;
  set_loss_modes(block, f);
  f.w_def_prp_mode = h.mb_def_prp_mode;
  f.w_def_prp_cap = h.mb_def_prp_cap;
  if (f.w_prp_basis == 5 &&
      (f.w_prp_type0 == 22 || f.w_prp_type0 == 23 || f.w_prp_type0 == 24 ||
       f.w_prp_type0 == 26 || f.w_def_prp_mode))
    f.w_prp_basis = 0;
  set_default_rate(block, w);
  set_severity_and_lag(block, f);
  set_lagged(block, w);
  f.w_partial = h.mb_prin_pct < 100 || std::abs(h.mb_int_pct - 100) > 1e-6;
  if (f.w_partial) {
    f.w_prin_frac = h.mb_prin_pct / 100.0;
    f.w_int_frac = h.mb_int_pct / 100.0;
  }
  apply_setup_callback(block, w);
  const double start_bal = f.w_prp_hold == 1 ? 0.0 : f.w_balance;
  if (block->mb_vbalance2) block->mb_vbalance2[0] = start_bal;
  if (block->mb_vperforming_bal) block->mb_vperforming_bal[0] = start_bal;
  if (f.w_deferint.di_kind == 2 && block->mb_vdeferbal)
    block->mb_vdeferbal[0] = f.w_deferint.di_bal;
  prefill_pipeline(block, f);
  cmbs_hand_state_to_model(w);
  accrue_since_last_payment(block, w);
  f.w_carry[1] = f.w_carry[2] = f.w_carry[0];
  if (f.w_nper < f.w_remterm) f.w_remterm = f.w_nper;
  return 0;
}

void cmbs_init_workp_arm_static(mb *block, mb_work *w, int again) {
  mb_work_fixed &f = w->fx;
  const mb_head &h = block->hd;
  f.w_arm_index_mult = h.mb_arm_index_mult;
  f.w_arm_margin = h.mb_arm_margin;
  f.w_rate_reset_per = h.mb_arm_first_reset;
  f.w_pmt_reset_per = h.mb_arm_first_pay_reset < 1 ? f.w_rate_reset_per : h.mb_arm_first_pay_reset;
  if (again) {
    ++f.w_rate_reset_per;
    ++f.w_pmt_reset_per;
  }
  f.w_pmt_cap_up = h.mb_pmt_cap / 100.0;
  f.w_pmt_cap_down = h.mb_pmt_cap2 > 0 ? h.mb_pmt_cap2 / 100.0 : f.w_pmt_cap_up;
  if (!f.w_draw_mode) f.w_negam_type = h.mb_negam_type;
  if (f.w_negam_type >= 100) f.w_negam_type = static_cast<uint8_t>(f.w_negam_type - 100);
  if (f.w_negam_type) f.w_negam_max_bal = h.mb_orig_bal * h.mb_negam_limit / 100.0;
  f.w_force_reset = f.w_negam_hit = 0;
  f.w_negam_action = static_cast<int16_t>(h.mb_negam_action);
  f.w_recast_int = h.mb_recast_int;
  f.w_recast_first_age = h.mb_recast_first_age;
  f.w_arm_life_cap = h.mb_arm_life_cap;
  f.w_arm_per_cap = h.mb_arm_per_cap;
  f.w_arm_first_cap = h.mb_arm_first_cap;
  f.w_arm_life_floor = h.mb_arm_life_floor;
  f.w_arm_per_floor = h.mb_arm_per_floor;
  f.w_rate_reset_int = h.mb_arm_reset_int;
  f.w_pmt_reset_int = h.mb_arm_pay_reset_int;
  f.w_arm_index = h.mb_arm_index0;
  f.w_arm_index_prev = h.mb_arm_index1;
  f.w_arm_first_flag = h.mb_arm_first_flag;
  f.w_pay_reset_mode = h.mb_pay_reset_mode;
  f.w_arm_round_type = h.mb_arm_round_type;
  f.w_pmt_frac = h.mb_pmt_pct / 100.0;
  if (h.mb_arm_roundp)
    std::copy(h.mb_arm_roundp, h.mb_arm_roundp + 3, f.w_arm_round);
  else
    std::fill(std::begin(f.w_arm_round), std::end(f.w_arm_round), mbs_round_spec{});
  if (again) return;
  f.w_rate_reset_base = static_cast<int16_t>(f.w_rate_reset_per - 1);
  if (f.w_rate_reset_base < 1) f.w_rate_reset_base = f.w_rate_reset_int;
  f.w_pmt_reset_base = f.w_pmt_reset_per;
}

void cmbs_init_lagged_vects(mb *block, mb_work *w, int32_t from, int32_t to) {
  if (from > to) return;
  mb_work_fixed &f = w->fx;
  const int32_t n = to - from;
  if (cmbs_losses_on(block)) {
    const int32_t c = (f.w_nper && f.w_nper < to) ? f.w_nper - from : n;
    // Pending amounts live in the block's per-period cells only, never in its history cells.
    const int32_t last = std::min<int32_t>(from + c, block->hd.mb_vectsize);
    auto clear = [&](double *v) {
      if (v && last >= from) std::fill(v + from, v + last + 1, 0.0);
    };
    clear(block->mb_vinterest);
    clear(block->mb_vprepaypenalty);
    clear(block->mb_vprepaypenalty_points);
    // The advances and lost interest waiting for their liquidation period are pending too.
    clear(cmbs_addl_vect(block, CMBS_ADDL_ACCUM_ADVANCE_ONLIQ));
    clear(cmbs_addl_vect(block, CMBS_ADDL_ACCUM_INTLOSS_ONLIQ));
    for (double *v : block->v) clear(v);
    // So are the defaulted forbearance amounts and their recoveries; entry 0 of these cells is
    // the set-up's own.
    const forb_pending forb = cmbs_forb_pending(block);
    for (double *v : {forb.amount[0], forb.amount[1], forb.recov[0], forb.recov[1]})
      if (v && last >= std::max(from, 1)) std::fill(v + std::max(from, 1), v + last + 1, 0.0);
  }
  for (double *v : w->w_vlag1)
    if (v && n > 0) std::fill(v, v + n, 0.0);
}
