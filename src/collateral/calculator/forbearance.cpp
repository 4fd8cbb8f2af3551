// Forbearance events of a loan period (see collateral/calculator/forbearance.h). The events are
// numbered as the model's recovery fractions are: 0 paid with the balloon or at maturity, 1
// prepaid with the loan, 2 liquidated, 3 the remaining total (pipeline recovery), 4 a negative
// change of the forbearance.
#include "collateral/calculator/forbearance.h"

#include <algorithm>

#include "api/ocmo_cfassum.h"
#include "collateral/calculator/advancing.h"
#include "collateral/calculator/loan_callback.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace {

constexpr int32_t kNEvents = 5;
constexpr int32_t kPaidOff = 0, kPrepaid = 1, kLiquidated = 2, kRemaining = 3, kNegative = 4;
// The recovery fractions before the model answers: everything recovered, except the remaining
// total, which is not recovered yet.
constexpr double kDefaultFractions[kNEvents] = {1, 1, 1, 0, 1};
constexpr uint8_t kModeInBalance = 1; // a positive change joins part 1; mode 2 joins part 2

// Severity kinds (w_def_unit) and the loss option that caps the recovery fraction at 1.
enum : uint32_t { kSevLossAmt = 2, kSevRecovAmt = 3, kSevRecovPerUnit = 4 };
constexpr uint32_t kCapRecovFrac = 256;

// The two amounts every event is gathered for: the total and part 1.
struct event_amounts {
  double total = 0;
  double part1 = 0;
};

// Takes `share` of every forbearance amount out of the loan; returns what the total and part 1
// lost.
event_amounts leave(mb_work_fixed &f, double share) {
  event_amounts e{f.w_cb_amt[0] * share, f.w_cb_amt[1] * share};
  for (double &v : f.w_cb_amt) v -= v * share;
  return e;
}

// The change of the forbearance that the model reported after scheduled principal.
double reported_change(const mb_work *w) {
  const wad *m = w->w_wadp;
  return m && w->fx.w_cb_flags ? m->wad_cfadj[OCMOCFADJ_ADDL_FORB] : 0.0;
}

// The share of the forbearance that the period's prepayments take: the amount at the period
// start with the period's positive change, at the prepayment rate, at most what is left.
double prepaid_share(const mb_work_fixed &f, const forb_period &fp, double s) {
  if (f.w_cb_amt[0] <= 0) return 0.0;
  return std::min((fp.start[0] + fp.change) * s / f.w_cb_amt[0], 1.0);
}

// The recoveries of the forborne defaults still pending in periods p + 1 to the end of the
// recovery window.
double later_pending_recovery(const mb *block, const mb_work *w, const forb_pending &pend,
                              int32_t p) {
  double sum = 0;
  const int32_t to = cmbs_pending_last(block, w, p);
  for (const double *v : pend.recov)
    for (int32_t q = p + 1; v && q <= to; ++q) sum += v[q];
  return sum;
}

bool must_ask(const mb *block, const mb_work_fixed &f, const forb_period &fp,
              const event_amounts (&ev)[kNEvents]) {
  return fp.curtail_capped || ev[kPaidOff].total > 0 || ev[kPrepaid].total > 0 ||
         ev[kNegative].total > 0 || (f.w_forb_opts[1] && ev[kLiquidated].total > 0) ||
         (block->mb_vpipe_recov && f.w_cb_amt[0] > 0);
}

} // namespace

forb_pending cmbs_forb_pending(mb *block) {
  return {{block->mb_vforb_pend, block->mb_vintshortfall}, {block->mb_vdeferbal, block->mb_vdraws}};
}

const char *cmbs_forbearance_unbuilt(const mb *block, const mb_work *w) {
  const mb_work_fixed &f = w->fx;
  if (f.w_def_type == 0) return nullptr;
  // A forborne default waits for its liquidation in the cells of its part.
  if (!f.w_cb_on[1] && !f.w_cb_on[2]) return "forbearance of a defaulting loan outside both parts";
  const bool part1_cells = block->mb_vforb_pend && block->mb_vdeferbal;
  const bool part2_cells = block->mb_vintshortfall && block->mb_vdraws;
  if ((f.w_cb_on[1] && !part1_cells) || (f.w_cb_on[2] && !part2_cells))
    return "forbearance of a defaulting loan without its pending-liquidation vectors";
  return nullptr;
}

void cmbs_forbearance_start(const mb_work *w, forb_period &fp) {
  const mb_work_fixed &f = w->fx;
  std::copy(std::begin(f.w_cb_amt), std::end(f.w_cb_amt), fp.start);
  fp.start_def2 = f.w_cb_def[2];
}

void cmbs_forbearance_change(mb_work *w, forb_period &fp, double &E) {
  mb_work_fixed &f = w->fx;
  const double c = reported_change(w);
  if (c > 0) {
    // The next payment shrinks by the change over the balance before it.
    if (E > 0) f.w_pmt_factor2 *= 1.0 - c / E;
    f.w_cb_amt[0] += c;
    if (f.w_cb_on[0] == kModeInBalance) {
      f.w_cb_amt[1] += c;
    } else {
      f.w_cb_amt[2] += c;
      E -= c;
    }
    fp.change = c;
  } else if (c < 0 && f.w_cb_amt[0] > 0) {
    const double out = std::min(-c, f.w_cb_amt[0]);
    const event_amounts e = leave(f, out / f.w_cb_amt[0]);
    fp.neg[0] = e.total;
    fp.neg[1] = e.part1;
  }
}

void cmbs_forbearance_default(mb_work *w, const forb_period &fp, double d, double (&def)[2]) {
  mb_work_fixed &f = w->fx;
  double x[3];
  // A negative change of the period may already have taken part of the amounts.
  for (int32_t k = 0; k < 3; ++k) {
    x[k] = std::clamp(fp.start[k] * d, 0.0, std::max(f.w_cb_amt[k], 0.0));
    f.w_cb_amt[k] -= x[k];
    f.w_cb_def[k] += x[k];
  }
  def[0] = x[1];
  def[1] = x[2];
}

double cmbs_forb_recov_frac(const mb_work *w) {
  const mb_work_fixed &f = w->fx;
  if (f.w_def_unit == kSevLossAmt) return 1.0;
  if (f.w_def_unit == kSevRecovAmt || f.w_def_unit == kSevRecovPerUnit) return 0.0;
  const double r = 1.0 - f.w_severity;
  return (f.w_def_opt3 & kCapRecovFrac) ? std::min(r, 1.0) : r;
}

void cmbs_forbearance_period(mb *block, mb_work *w, const forb_period &fp, period_forbearance &t) {
  mb_work_fixed &f = w->fx;
  event_amounts ev[kNEvents];
  // Prepaid with the loan, then paid with the balloon, then whatever is left at maturity.
  ev[kPrepaid] = leave(f, prepaid_share(f, fp, t.s));
  ev[kPaidOff] = leave(f, std::clamp(t.balloon_out, 0.0, 1.0));
  if (t.matured) {
    const event_amounts rest = leave(f, 1.0);
    ev[kPaidOff].total += rest.total;
    ev[kPaidOff].part1 += rest.part1;
  }
  ev[kLiquidated] = {fp.liq[0] + fp.liq[1], fp.liq[0]};
  ev[kNegative] = {fp.neg[0], fp.neg[1]};
  double frac[kNEvents];
  std::copy(std::begin(kDefaultFractions), std::end(kDefaultFractions), frac);
  if (must_ask(block, f, fp, ev)) cmbs_raise_cb(block, w, CMBS_CB_FORB_RECOV, frac);
  // Under the second option the liquidated forbearance recovers at the model's fraction, else
  // as its default booked it.
  const bool by_fraction = f.w_forb_opts[1] != 0;
  auto recovered_of = [&](double event_amounts::*part, double pending) {
    double r = 0;
    for (int32_t k : {kPaidOff, kPrepaid, kNegative}) r += ev[k].*part * frac[k];
    return r + (by_fraction ? ev[kLiquidated].*part * frac[kLiquidated] : pending);
  };
  const double recovered = recovered_of(&event_amounts::total, fp.liq_recov);
  t.total += recovered;
  t.R += recovered;
  if (f.w_cb_on[2]) {
    // Part 2 is outside the balance: what it and its defaulted amount lost is liquidated; a
    // positive change of mode 2 moved balance into it.
    t.L += fp.start[2] + fp.start_def2 - f.w_cb_amt[2] - f.w_cb_def[2];
    if (f.w_cb_on[0] != kModeInBalance) t.L += fp.change;
  }
  const int32_t p = t.p;
  if (block->mb_vforb_recov1) {
    double part1 = recovered_of(&event_amounts::part1, fp.liq_recov1);
    // The recovered share of the change that joined part 1 in the period is not part 1's own.
    if (f.w_cb_on[0] == kModeInBalance) part1 -= fp.change * t.s * frac[kPrepaid];
    block->mb_vforb_recov1[p] = f.w_forb_opts[0] && f.w_cb_on[1] ? std::max(part1, 0.0) : 0.0;
  }
  if (block->mb_vpipe_recov) {
    // A loan without defaults has an empty pipeline, so only the forbearance counts.
    if (f.w_def_type == 0) f.w_pipe_recov = 0;
    if (!by_fraction) f.w_pipe_recov += later_pending_recovery(block, w, cmbs_forb_pending(block), p);
    f.w_pipe_recov += f.w_cb_amt[0] * frac[kRemaining];
  }
  cmbs_put_addl(block, f, CMBS_ADDL_FORB_AMT, p, fp.change, f.w_prin_frac);
  cmbs_put_addl(block, f, CMBS_ADDL_FORB_RECOV, p, recovered, f.w_prin_frac);
  cmbs_put_addl(block, f, CMBS_ADDL_FORB_ACCUM, p, f.w_cb_amt[0] + f.w_cb_def[0], f.w_prin_frac);
}
