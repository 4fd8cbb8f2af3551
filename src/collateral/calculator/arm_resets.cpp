// Adjustable-rate resets: index to rate with limits and rounding, the coupon reset with the
// loan-level model's rate modifications and partial resets, the payment reset within payment
// caps, the negative-amortisation check, and the coupon path of a block from its index path.
#include "collateral/calculator/arm_resets.h"

#include <algorithm>
#include <cmath>

#include "collateral/calculator/loan_callback.h"
#include "collateral/calculator/payments.h"
#include "collateral/calculator/work_setup.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "util/text.h"

namespace {

// Turns index values into coupons, derives payments from them and tests the balance against its
// limit, all through the shared work record. A coupon reset must come before the payment reset and
// the limit check, as both use the rates it stores. The flags left by the model's rate
// modifications reach further: the two payment steps consult them to decide whether the old
// payment stands. Filling a coupon path reuses the index conversion on a newly set-up work record.
constexpr double kUnsetRate = -1e20;

// Rounding kind 4: the index, the rate and the gross rate each by its own rounding rule.
constexpr int kRoundByTable = 4;

// Value -999 leaves a rate modification out; -998 takes its base rate itself.
constexpr double kModSkip = -999.0;
constexpr double kModBase = -998.0;

bool first_period_scaled(const mb_work_fixed &f) { return (f.w_accr_flags & 3) && f.w_per <= 1; }

// Applies the loan-level model's rate modifications to the gross rate; returns the new rate.
double apply_rate_mods(wad &m, double gross) {
  m.wad_ratemod_flags = 0;
  m.wad_ratemod_total = 0;
  for (const wad_ratemod *e = m.wad_ratemod_list; e && e->method != WAD_RATEMOD_END; e = e->next) {
    const double value = e->rate;
    if (value == kModSkip) continue;
    double base;
    if (e->basis == 0) {
      // Basis 0 works on the running rate, so list order matters: from 6, a method 0 value of 1
      // gives 5, then a method 1 value of 0.1 gives 4.5.
      base = value == kModBase ? m.wad_alt_rate1 : gross;
    } else if (e->basis == 1) {
      base = m.wad_alt_rate2;
      m.wad_ratemod_flags |= WAD_RATEMOD_MODIFIED;
    } else {
      continue;
    }
    double result;
    if (value == kModBase) {
      if (!(m.wad_ratemod_flags & (WAD_RATEMOD_FROM_BASE | WAD_RATEMOD_FIRST_BASE)))
        m.wad_ratemod_flags |= WAD_RATEMOD_FIRST_BASE;
      // This bit outlives the call: it makes mbs_chk_negam_limit return at once and
      // mbs_arm_pay_reset put the old payment back unless w_force_reset is set.
      m.wad_ratemod_flags |= WAD_RATEMOD_FROM_BASE;
      result = base;
    } else {
      switch (e->method) {
      case 0: {
        double by = value;
        // On the running rate a cut larger than the rate stops at zero: 3 less 4 gives 0.
        if (base > 0 && value > base) by = gross;
        else if (base <= 0 && value > 0) by = 0;
        result = base - by;
        break;
      }
      case 1:
        result = base * (1.0 - std::min(value, 1.0));
        break;
      case 2:
        result = std::max(value, 0.0);
        break;
      case 3:
        result = std::min(base, value);
        break;
      default:
        continue;
      }
    }
    // The differences add up to the starting rate less the rate before the strip, negative if the
    // rate rose; the next index reset adds this total back.
    m.wad_ratemod_total += gross - result;
    gross = result;
  }
  if (std::fabs(m.wad_strip_rate) > 1e-8) {
    // The strip takes no more than the rate left: 0.5 on a rate of 0.3 takes 0.3.
    const double take = std::min(m.wad_strip_rate, gross);
    gross -= take;
    m.wad_strip_taken = take;
  }
  return gross;
}

bool rate_from_base(const mb_work *w) {
  return w->w_wadp && (w->w_wadp->wad_ratemod_flags & WAD_RATEMOD_FROM_BASE);
}

} // namespace

// Method 1 takes 6.30 to 6.25, method 3 takes 6.26 to 6.375. Adding 0.999 instead of 1 keeps an
// exact eighth where it is.
double cmbs_round_coupon(double rate, int method) {
  switch (method) {
  case 1: return std::trunc(rate * 8.0 + 0.5) / 8.0;
  case 2: return std::trunc(rate * 1000.0 + 0.5) / 1000.0;
  case 3: return std::trunc(rate * 8.0 + 0.999) / 8.0;
  default: return rate;
  }
}

double mbs_round_rate(double rate, const mbs_round_spec &spec) {
  if (spec.rs_step <= 0) return rate;
  switch (spec.rs_dir) {
  case 1: return orvex_ceil(rate, spec.rs_step, 1e-12);
  case 2: return orvex_ceil(rate, -spec.rs_step, 1e-12);
  case 3: return orvex_ceil(rate + spec.rs_step / 2.0, -spec.rs_step, 1e-12);
  default: return rate;
  }
}

// Periodic limits act against `current`, lifetime limits follow, and rounding comes last. With
// current 5, index 4, multiplier 0 (read as 1), margin 2.5 and a periodic cap of 1, the 6.5 is cut
// to 6 before the later steps.
double mbs_index_to_rate(mb *block, double current, double index) {
  mb_work_fixed &f = block->mb_workp->fx;
  f.w_arm_index_prev = f.w_arm_index;
  if (f.w_arm_round_type == kRoundByTable) index = mbs_round_rate(index, f.w_arm_round[0]);
  f.w_arm_index = index;
  double r = index * (f.w_arm_index_mult == 0 ? 1.0 : f.w_arm_index_mult) + f.w_arm_margin;
  double rise = f.w_arm_per_cap, fall = f.w_arm_per_floor;
  // The first-reset cap limits both directions and serves once, since the flag is cleared below.
  if (f.w_arm_first_flag && f.w_arm_first_cap > 0) rise = fall = f.w_arm_first_cap;
  // A negative fall limit borrows the rise limit; if that is negative too, neither direction is
  // limited.
  if (fall < 0) fall = rise;
  if (r > current && rise >= 0) r = std::min(r, current + rise);
  if (r < current && fall >= 0) r = std::max(r, current - fall);
  if (f.w_arm_life_cap > 0 && r > f.w_arm_life_cap) r = f.w_arm_life_cap;
  else r = std::max(r, f.w_arm_life_floor);
  if (f.w_arm_round_type == kRoundByTable) {
    r = mbs_round_rate(r, f.w_arm_round[1]);
    // Servicing is added for the third rule and taken off again, so the gross rate is the one
    // rounded while a net rate is returned.
    r = mbs_round_rate(r + f.w_serv_rate, f.w_arm_round[2]) - f.w_serv_rate;
  } else {
    r = cmbs_round_coupon(r, f.w_arm_round_type);
  }
  f.w_arm_first_flag = 0;
  return r;
}

void cmbs_set_monthly_rates(mb *block, mb_work *w) {
  mb_work_fixed &f = w->fx;
  const double scale = first_period_scaled(f) ? f.w_first_frac : 1.0;
  // Annual per cent becomes a monthly fraction: 6 gives 0.005, or 0.0025 in a scaled first period
  // with w_first_frac 0.5.
  f.w_gross_mrate = f.w_gross_rate / 1200.0 * scale;
  if (f.w_optimal && f.w_gross_rate <= 0) {
    const double spread = w->w_wadp ? w->w_wadp->wad_opt_spread : 0.0;
    const double opt = f.w_opt_rate == kUnsetRate ? f.w_gross_rate + spread : f.w_opt_rate;
    f.w_floor_mrate = (opt - f.w_gross_rate) / 1200.0 * scale;
  }
  cmbs_raise_cb(block, w, CMBS_CB_GROSS_RATE, nullptr);
}

void mbs_arm_int_reset(mb *block, mb_work *w) {
  mb_work_fixed &f = w->fx;
  const mb_head &h = block->hd;
  const int32_t p = f.w_per;
  if (f.w_fwd_pers >= 1 && p <= f.w_fwd_pers) return;
  const double old_gross = f.w_gross_rate, old_mrate = f.w_gross_mrate;
  wad *m = w->w_wadp;
  if (h.mb_arm_nrates < 1 || f.w_rec_coupons) {
    if (h.mb_arm_nhist > 0) {
      // The current net rate before the model's modifications and strip took rate off.
      const double spreads = m ? m->wad_ratemod_total + m->wad_strip_taken : 0.0;
      const double current = f.w_gross_rate - f.w_serv_rate + spreads;
      // Past the end of the index history its last entry keeps applying.
      const double index = block->mb_vindexrate[std::min<int32_t>(p, h.mb_arm_nhist)];
      f.w_gross_rate = mbs_index_to_rate(block, current, index) + f.w_serv_rate;
    }
  } else {
    f.w_gross_rate = block->mb_vcoupon[std::min<int32_t>(p, h.mb_arm_nrates)] + f.w_serv_rate;
  }
  if (m) f.w_gross_rate = apply_rate_mods(*m, f.w_gross_rate);
  cmbs_set_monthly_rates(block, w);
  if (m && m->wad_reset_weight > 0) {
    // The full new rates are saved before blending. A weight of 0.25 with old 6 and new 8 leaves
    // 7.5 in force; a weight of 1 would keep the old rate.
    m->wad_new_gross_rate = std::max(f.w_gross_rate, 1e-20);
    m->wad_new_gross_mrate = std::max(f.w_gross_mrate, 1e-20);
    f.w_gross_rate += (old_gross - f.w_gross_rate) * m->wad_reset_weight;
    f.w_gross_mrate += (old_mrate - f.w_gross_mrate) * m->wad_reset_weight;
  }
  if (f.w_rate_reset_per < 1) f.w_rate_reset_per = f.w_rate_reset_int;
}

void mbs_arm_pay_reset(mb_work *w) {
  mb_work_fixed &f = w->fx;
  const double p0 = f.w_pmt;
  double pmt = cmbs__calc_pi_more(w, CMBS_CALC_INTEREST, 0, f.w_pay_reset_mode == 2, 0);
  const bool model_free = w->w_wadp && w->w_wadp->wad_per_flag;
  // Caps are fractions of the old payment: with 0.075, a rise from 1000 to 1100 stops at 1075. A
  // cap of zero or less does not bind.
  if (!model_free && f.w_pay_reset_mode != 2 && !f.w_no_pmt_caps) {
    if (f.w_pmt_cap_up > 0 && pmt - p0 > f.w_pmt_cap_up * p0) pmt = p0 * (1.0 + f.w_pmt_cap_up);
    else if (f.w_pmt_cap_down > 0 && p0 - pmt > f.w_pmt_cap_down * p0)
      pmt = p0 * (1.0 - f.w_pmt_cap_down);
  }
  f.w_pmt = pmt;
  if (f.w_pmt_reset_per < 1)
    f.w_pmt_reset_per = f.w_pmt_reset_int >= 1 ? f.w_pmt_reset_int : f.w_rate_reset_int;
  // Done last, so the reset countdown is reloaded even when the payment stays.
  if (rate_from_base(w) && !f.w_force_reset) f.w_pmt = p0;
}

void mbs_chk_negam_limit(mb_work *w) {
  mb_work_fixed &f = w->fx;
  if (rate_from_base(w) || std::fabs(f.w_perf_frac) < 1e-9) return;
  const double interest = f.w_balance * f.w_gross_mrate;
  double prin = f.w_pmt - interest;
  if (std::fabs(prin) < 1e-9) prin = 0;
  const double limit = f.w_negam_max_bal * (f.w_draw_mode ? f.w_limit_factor : f.w_perf_frac);
  // Tests the balance after this payment: 109.8 with interest 0.9 and payment 0.5 would grow to
  // 110.2, which passes a limit of 110.
  const bool hit = limit > 0 && limit < f.w_balance - prin;
  bool recast = hit;
  if (hit) f.w_negam_hit = 1;
  const int32_t k = f.w_per + f.w_loan_age - f.w_age_offset;
  const int32_t since = k - f.w_recast_first_age;
  // With first age 60 and interval 60, the second condition recasts at k = 61 and the first at
  // 121, 181 and so on.
  if ((f.w_recast_int > 0 && since > 1 && since % f.w_recast_int == 1) ||
      (f.w_recast_first_age > 0 && k > 1 && since == 1))
    recast = true;
  const double before = f.w_pmt;
  if (recast) {
    const double frac = f.w_pmt_frac;
    // Once the limit has been hit, the recast runs with a full payment fraction; the loan's own
    // fraction is restored afterwards.
    if (f.w_negam_hit) f.w_pmt_frac = 1.0;
    f.w_pmt = cmbs__calc_pi_more(w, CMBS_CALC_INTEREST, 0, 0, 0);
    f.w_pmt_frac = frac;
  }
  // In a period that hits the limit the payment is the larger of interest and the earlier payment;
  // in later periods it is exactly the interest, so the balance stops growing.
  if (f.w_negam_action == 1 && f.w_negam_hit) f.w_pmt = hit ? std::max(interest, before) : interest;
}

int cmbs__indexarm(mb *block) {
  mb_head &h = block->hd;
  const int32_t n = h.mb_arm_nrates;
  const int32_t rc = cmbs_init_workp(block, block->mb_workp);
  if (rc != 0) return rc;
  double coupon = block->mb_vcoupon[0];
  int32_t till = h.mb_arm_first_reset;
  for (int32_t p = 1; p <= n; ++p) {
    // A first reset of 3 keeps the starting coupon in periods 1 and 2 and resets in 3; an interval
    // of 12 puts the next in 15.
    if (--till <= 0) {
      const double index = block->mb_vindexrate[std::min<int32_t>(p, std::max<int32_t>(h.mb_arm_nhist, 0))];
      coupon = mbs_index_to_rate(block, coupon, index);
      till = h.mb_arm_reset_int;
    }
    block->mb_vcoupon[p] = coupon;
  }
  return 0;
}
