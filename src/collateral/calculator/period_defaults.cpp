// Defaults, losses and recoveries of a period. A default of period p waits in the pipeline
// until its recovery period r (or the periods of the liquidation curve); until then the
// amounts that will be realised at q are held in entry q of the liquidated-principal and
// loss vectors, and period q turns them into its own figures.
#include "collateral/calculator/period_defaults.h"

#include <algorithm>

#include "collateral/calculator/advancing.h"
#include "collateral/calculator/conversions.h"
#include "collateral/calculator/loan_callback.h"
#include "collateral/calculator/period_flow.h"
#include "collateral/calculator/period_tests.h"
#include "collateral/calculator/pipeline_schedule.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace {

// The hand-back flag (w_cb_flags) that lets the model restate the period's default rate.
constexpr uint8_t kCbDefaultRate = 8;

// Severity kinds (w_def_unit).
enum : uint32_t { kSevLossAmt = 2, kSevRecovAmt = 3, kSevRecovPerUnit = 4 };

// The loss of a default of D at the monthly rate d, by the severity kind.
double loss_of(const mb_work_fixed &f, double D, double d) {
  if (D < 1e-10) return 0.0;
  switch (f.w_def_unit) {
  case kSevLossAmt:
    return std::max(f.w_severity, 0.0);
  case kSevRecovAmt:
    return D - std::max(f.w_severity, 0.0);
  case kSevRecovPerUnit: {
    double rec = f.w_severity * f.w_perf_frac * d;
    if (f.w_rec_div > 0) rec /= f.w_rec_div;
    return D - rec;
  }
  default:
    return D * f.w_severity;
  }
}

// Hand-back flag (w_cb_flags): the model adds liquidation amounts to the period's default.
constexpr uint8_t kCbLiqAmounts = 4;

// Loss options (w_def_opt3).
constexpr uint32_t kLossTakesAdvances = 128, kRecovOnlyFromGain = 512;

// The share of lost interest that stays lost at q once D more liquidates there: the
// liquidation-weighted mean of the share already pending (on L0) and y (on D).
double weighted_lost_share(double y0, double L0, double y, double D) {
  if (L0 == 0) return y;
  const double num = y0 * L0 + y * D, den = L0 + D;
  return den <= 1e-30 * num ? 0.0 : num / den;
}

// The forborne amounts that default with the loan and wait for its liquidations, with the
// share of them that will be recovered.
struct forb_booking {
  forb_pending pend{};
  double def[2] = {};
  double rf = 0;
};

// Books the liquidation of D (loss Z) defaulted at p, with its forborne amounts: by the liquidation curve in the months
// before r, the rest at r. A default of the final payment period is also held in the pending
// final-period entries. Pending amounts stay inside the block's per-period cells.
void book_liquidation(mb *block, mb_work *w, const pending_liq &pend, const forb_booking &fb,
                      int32_t p, int32_t r, double D, double Z, bool final_period) {
  mb_work_fixed &f = w->fx;
  const int32_t last = std::min<int32_t>(f.w_nper, block->hd.mb_vectsize);
  double left = 1.0;
  const double *curve = block->hd.mb_vliq;
  const bool final_entries = final_period && block->mb_vservfeeamt && block->mb_vdefaultamt;
  const double y = f.w_intloss_pct;
  const wad *model = (f.w_cb_flags & kCbLiqAmounts) ? w->w_wadp : nullptr;
  auto book = [&](int32_t q, double g) {
    if (q > last || g <= 0) return;
    for (int32_t k = 0; k < 2; ++k) {
      if (!fb.pend.amount[k] || !fb.pend.recov[k]) continue;
      fb.pend.amount[k][q] += fb.def[k] * g;
      fb.pend.recov[k][q] += fb.def[k] * g * fb.rf;
    }
    if (pend.frac)
      pend.frac[q] = weighted_lost_share(pend.frac[q], block->mb_vlossprincipal[q], y, D * g);
    block->mb_vlossprincipal[q] += D * g;
    block->mb_vrecovprincipal[q] += Z * g;
    if (final_entries) {
      block->mb_vservfeeamt[q] += D * g;
      block->mb_vdefaultamt[q] += Z * g;
    }
    if (!model) return;
    if (pend.adv) pend.adv[q] += model->wad_liq_advances * g;
    const double lost = model->wad_liq_lost_int * g;
    if (pend.frac) {
      pend.rec_int[q] += lost * (1.0 - y);
      pend.rec_serv[q] += model->wad_liq_serv * g * (1.0 - y);
    }
    if (pend.intloss) pend.intloss[q] += pend.frac ? lost * y : lost;
  };
  for (int32_t k = 0; curve && k < f.w_liq_n && p + k < r && left > 0; ++k) {
    const double g = std::min(curve[k], left);
    if (g <= 0) continue;
    book(p + k, g);
    left -= g;
  }
  book(r, left);
  if ((f.w_liq_opts & 1) && r > f.w_remterm) {
    if (f.w_old_remterm == 0) f.w_old_remterm = f.w_remterm;
    f.w_remterm = static_cast<int16_t>(std::min<int32_t>(r, f.w_nper));
  }
}

// The final payment period of a loan whose final-period (balloon) defaults are on: its
// maturity when it has no balloon (a scheduled loan's shorter schedule ends it sooner); -1 when
// the option is off or the loan has a balloon.
int32_t final_payment_period(const mb_work_fixed &f) {
  if (!(f.w_liq_opts & 2) || f.w_balloon_per > 0) return -1;
  int32_t c = f.w_old_remterm > 0 ? f.w_old_remterm : f.w_remterm;
  if ((f.w_amort_type == 5 || f.w_amort_type == 9) && f.w_nsched < c) c = f.w_nsched;
  return c;
}

// Under the interest-loss split the liquidation recovers the servicing and the lost interest
// pending at p out of its proceeds (they join the loss Z); the lost interest only as far as the
// proceeds leave room (L - Z), or with option 512 only out of a gain (a negative Z). What is
// not recovered stays lost. Returns the recovered lost interest.
double recover_lost_interest(mb *block, const mb_work_fixed &f, const pending_liq &pend,
                             period_credit &c, double &Z) {
  const int32_t p = c.p;
  const double serv = pend.rec_serv[p];
  Z += serv;
  c.F += serv;
  const double pending = pend.rec_int[p];
  const double room = (f.w_def_opt3 & kRecovOnlyFromGain) ? -Z : c.L - Z;
  const double recovered = std::clamp(room, 0.0, std::max(pending, 0.0));
  const double kept_lost = pending - recovered;
  if (pend.intloss) pend.intloss[p] += kept_lost;
  const bool from_interest = (f.w_def_opt2 & 64) && !(f.w_def_opt2 & 32);
  if (!(f.w_def_opt3 & kRecovOnlyFromGain) && from_interest) c.shortfall += kept_lost;
  Z += recovered;
  cmbs_put_addl(block, f, CMBS_ADDL_ACCUM_INTRECOV_ONLIQ, p, recovered, f.w_int_frac);
  return recovered;
}

// The forborne amounts liquidated at p: they leave the defaulted amounts, and their pending
// recovery is what the period's forbearance recovers of them.
void liquidate_forbearance(mb *block, mb_work_fixed &f, forb_period &fp, int32_t p) {
  const forb_pending pend = cmbs_forb_pending(block);
  double recov = 0;
  for (int32_t k = 0; k < 2; ++k) {
    if (!pend.amount[k] || !pend.recov[k]) continue;
    fp.liq[k] = pend.amount[k][p];
    recov += pend.recov[k][p];
  }
  fp.liq_recov1 = pend.amount[0] && pend.recov[0] ? pend.recov[0][p] : 0.0;
  fp.liq_recov = recov;
  f.w_cb_def[0] = std::max(f.w_cb_def[0] - fp.liq[0] - fp.liq[1], 0.0);
  f.w_cb_def[1] = std::max(f.w_cb_def[1] - fp.liq[0], 0.0);
  f.w_cb_def[2] = std::max(f.w_cb_def[2] - fp.liq[1], 0.0);
}

// The loan's own liquidation moves the forborne recovery: a gain (recovery-amount severities)
// raises it, a loss above the liquidated principal (a loss amount) is first taken from it;
// either way it stays within the liquidated forbearance. Part 1 keeps its share of it.
void adjust_forb_recovery(const mb_work_fixed &f, forb_period &fp, double L, double &Z) {
  const double before = fp.liq_recov;
  const double room = fp.liq[0] + fp.liq[1];
  if (Z < 0 && (f.w_def_unit == kSevRecovAmt || f.w_def_unit == kSevRecovPerUnit)) {
    fp.liq_recov = std::min(fp.liq_recov - Z, room);
    Z = 0;
  } else if (Z > L && f.w_def_unit == kSevLossAmt) {
    const double cut = std::min(Z - L, fp.liq_recov);
    fp.liq_recov -= cut;
    Z -= cut;
  }
  fp.liq_recov = std::clamp(fp.liq_recov, 0.0, std::max(room, 0.0));
  fp.liq_recov1 = before > 0 ? fp.liq_recov1 * fp.liq_recov / before : 0.0;
}

// The liquidations due in period p: principal liquidated, its loss and the recovery.
void realise(mb *block, mb_work_fixed &f, const pending_liq &pend, period_credit &c) {
  double &L = c.L;
  L = block->mb_vlossprincipal[c.p];
  double Z = block->mb_vrecovprincipal[c.p];
  if ((f.w_def_opt3 & kLossTakesAdvances) && pend.adv) Z += pend.adv[c.p];
  const double int_recovered = pend.frac ? recover_lost_interest(block, f, pend, c, Z) : 0.0;
  if (c.forb) {
    liquidate_forbearance(block, f, *c.forb, c.p);
    adjust_forb_recovery(f, *c.forb, L, Z);
  }
  if (Z < 0 && (f.w_def_unit == kSevRecovAmt || f.w_def_unit == kSevRecovPerUnit ||
                (f.w_def_opt3 & 256)))
    Z = 0;
  if (Z > L) {
    const bool from_interest = (f.w_def_opt2 & 64) && !(f.w_def_opt2 & 32);
    if (from_interest) {
      const double excess = Z - L;
      c.N -= excess;
      c.lost_int += excess;
      c.shortfall += excess;
    }
    if (!(f.w_def_opt2 & 32)) Z = L;
  }
  c.R = L - Z;
  f.w_pipe_def -= L;
  if (f.w_pipe_def < 0) f.w_pipe_def = 0;
  // The recovered lost interest is paid as the period's interest.
  c.N += int_recovered;
  c.lost_int -= int_recovered;
}

// A recovery spread over the months after its liquidation: entry k of the spread curve is paid
// k months later, the rest now. The buffer holds what falls due in each of the next months; it
// moves on one month each period, and the period's recovery is what falls due now.
void spread_recovery(const mb *block, mb_work *w, period_credit &c) {
  mb_work_fixed &f = w->fx;
  const int32_t n = f.w_lagged_n;
  double *due = w->w_vlag2;
  const double *curve = block->hd.mb_vliq2;
  std::copy(due + 1, due + n + 1, due);
  due[n] = 0;
  double later = 0;
  for (int32_t k = 1; k <= n; ++k) {
    due[k] += c.R * curve[k - 1];
    later += curve[k - 1];
  }
  due[0] += c.R * (1.0 - later);
  c.R = due[0];
  f.w_pipe_def4 = 0;
  for (int32_t k = 1; k <= n; ++k) f.w_pipe_def4 += due[k];
}

// The pipeline less the losses pending in the next w_rec_lag periods.
void pipeline_recovery(mb *block, mb_work *w, const pending_liq &pend, int32_t p) {
  mb_work_fixed &f = w->fx;
  double pending = 0;
  const int32_t to = cmbs_pending_last(block, w, p);
  const bool takes_advances = (f.w_def_opt3 & kLossTakesAdvances) != 0;
  for (int32_t q = p + 1; q <= to; ++q) {
    pending += block->mb_vrecovprincipal[q];
    if (!takes_advances) continue;
    if (pend.adv) pending += pend.adv[q];
    if (pend.rec_serv) pending += pend.rec_serv[q];
  }
  f.w_pipe_recov = std::clamp(f.w_pipe_def - pending, 0.0, f.w_pipe_def);
}

// Default modes of w_def_prp_mode: the defaults are taken out of the period's prepayments.
enum : uint8_t {
  kModeCut = 1,
  kModeAllLost = 2,
  kModeWithSched = 3,
  kModeToBalance = 4,
  kModeOfBeginning = 5
};

// A rate of D on the balance E; an empty balance has no rate to give.
double rate_on(double D, double E) { return E > 0 ? D / E : 0.0; }

// The defaults taken out of the prepaid amount z of the period: D, d, s (and S for mode 3) are
// restated so that the defaults and the prepayments together make z. Returns the period's
// refusal (mode 2 with a recovery lag) or 0; *all_lost is set when none of D recovers.
int32_t take_from_prepayments(mb_work *w, period_credit &c, double &d, bool *all_lost) {
  const mb_work_fixed &f = w->fx;
  const uint8_t mode = f.w_def_prp_mode;
  const double E = c.E;
  const double z = c.s * E + (mode == kModeWithSched ? c.S : 0.0);
  if (f.w_def_prp_cap > 0) c.D = std::min(c.D, z * f.w_def_prp_cap);
  if (c.D <= z) {
    if (E <= 0) {
      c.s = d = 0;
    } else if (mode == kModeWithSched) {
      double excess = c.S + c.D - z;
      if (excess > 0) {
        const double from_s = std::min(excess, c.S);
        c.S -= from_s;
        c.D -= excess - from_s;
        c.s = 0;
      } else {
        c.s = -excess / E;
      }
      d = c.D / E;
    } else {
      c.s = (z - c.D) / E;
      d = mode == kModeOfBeginning ? rate_on(c.D, c.B) : c.D / E;
    }
    return 0;
  }
  switch (mode) {
  case kModeCut:
  case kModeWithSched:
    c.D = z;
    if (mode == kModeWithSched) c.S = 0;
    break;
  case kModeAllLost:
    if (f.w_rec_lag > 0) return CMBS_PER_REFUSED_DEF;
    c.D = std::max(z, 0.0);
    *all_lost = true;
    break;
  case kModeToBalance: {
    const bool at_maturity = c.p >= static_cast<int32_t>(f.w_remterm);
    if (E <= 1e-200 || (E < 1e-5 && at_maturity)) c.D = 0;
    c.D = std::min(c.D, E);
    break;
  }
  default:
    c.s = 0;
    return 0;
  }
  c.s = 0;
  d = rate_on(c.D, E);
  return 0;
}

// The default of the period, its booking and its effect on the performing loan.
int32_t default_of_period(mb *block, mb_work *w, const pending_liq &pend, period_credit &c) {
  mb_work_fixed &f = w->fx;
  double sev = 0;
  int32_t type = 0, r = 0, allowed = 0;
  double d = cmbs_calc_def_rate(block, w, c.p, c.B, 0, &sev, &type, &r, &allowed);
  if (f.w_mdr_cut > 0) d *= 1.0 - f.w_mdr_cut;
  if ((f.w_accr_flags & 1) && f.w_per < 2) d *= f.w_first_frac;
  // No part of a default after the final payment period was still due as principal. A loan
  // whose whole balance is in the pipeline takes the share its pipeline would have paid.
  const int32_t final_per = final_payment_period(f);
  const bool after_final = final_per >= 0 && c.p > final_per;
  double fs = 0;
  if (c.B > 1e-5) {
    fs = c.S / c.B;
  } else if (c.X > 1e-5) {
    if (const int32_t refused = cmbs_pipeline_sched_frac(block, w, c.p, c.X, &fs)) return refused;
  }
  fs = after_final ? 0.0 : std::clamp(fs, 0.0, 1.0);
  c.fs = fs;
  if (!allowed) {
    double none = 0;
    if (f.w_cb_flags & kCbDefaultRate) cmbs_raise_cb(block, w, CMBS_CB_DEFAULT_RATE, &none);
    return 0;
  }
  // A rate on the original balance spreads over the whole loan, the forbearance taken out of
  // the balance included.
  const double forb_out = c.forb && f.w_cb_on[2] ? f.w_cb_amt[2] : 0.0;
  d = cmbs_origmdr_to_mdr(block, w, type, d, c.B + forb_out);
  c.D = c.B * d;
  bool all_lost = false;
  if (f.w_def_prp_mode)
    if (const int32_t refused = take_from_prepayments(w, c, d, &all_lost)) return refused;
  // The model may restate the rate that drives the proportional steps; the amount stays.
  if (f.w_cb_flags & kCbDefaultRate) cmbs_raise_cb(block, w, CMBS_CB_DEFAULT_RATE, &d);
  f.w_pipe_def += c.D;
  forb_booking fb;
  if (c.forb) {
    cmbs_forbearance_default(w, *c.forb, d, fb.def);
    fb.pend = cmbs_forb_pending(block);
    fb.rf = cmbs_forb_recov_frac(w);
  }
  const bool whole_loss = all_lost && f.w_def_unit <= 1;
  book_liquidation(block, w, pend, fb, c.p, r, c.D, whole_loss ? c.D : loss_of(f, c.D, d),
                   c.p == final_per);
  const double n = f.w_gross_mrate - f.w_serv_mrate;
  c.S -= c.D * fs;
  c.D_unsched = c.D * (1.0 - fs);
  c.N -= c.D * n;
  c.lost_int += c.D * n;
  c.F -= c.D * f.w_serv_mrate;
  f.w_pmt_factor -= d;
  if (f.w_prp_basis == 5) c.s *= 1.0 - d;
  c.s = std::min(c.s, 1.0 - d);
  return 0;
}

} // namespace

int32_t cmbs_period_defaults(mb *block, mb_work *w, period_credit &c) {
  mb_work_fixed &f = w->fx;
  c.D = c.D_unsched = c.L = c.R = 0;
  if (!f.w_def_type) return 0;
  if (f.w_intloss_on && !(block->mb_vlossinterest && block->mb_vprepaypenalty_points))
    return cmbs_not_built(w, "interest-loss splits without lost-interest and points vectors");
  if (f.w_nonmonthly) return cmbs_not_built(w, "defaults of a less than monthly loan");
  // The pipeline at the period start bears no interest to the holder: it is lost.
  c.lost_int += c.X * (f.w_gross_mrate - f.w_serv_mrate);
  // Where the amounts waiting for a liquidation are held does not change within the period.
  const pending_liq pend = cmbs_pending_liq(block, f);
  if (const int32_t r = default_of_period(block, w, pend, c)) return r;
  cmbs_book_pending_intloss(block, w, pend, c.p);
  if (f.w_frac_mode) cmbs_advance_period(block, w, pend, c);
  realise(block, f, pend, c);
  if (f.w_lagged_n > 0 && w->w_vlag2 && block->hd.mb_vliq2) spread_recovery(block, w, c);
  if (block->mb_vpipe_recov || block->mb_vdefbal_unrecov) pipeline_recovery(block, w, pend, c.p);
  return 0;
}
