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
constexpr int32_t kPaidOff = 0, kPrepaid = 1;
// The recovery fractions before the model answers: everything recovered, except the remaining
// total, which is not recovered yet.
constexpr double kDefaultFractions[kNEvents] = {1, 1, 1, 0, 1};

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

// A change of the forbearance that the model reported after scheduled principal: it moves
// amounts between the parts and the balance.
double reported_change(const mb_work *w) {
  const wad *m = w->w_wadp;
  return m && w->fx.w_cb_flags ? m->wad_cfadj[OCMOCFADJ_ADDL_FORB] : 0.0;
}

} // namespace

const char *cmbs_forbearance_unbuilt(const mb *block, const mb_work *w) {
  const mb_work_fixed &f = w->fx;
  // A defaulting loan liquidates its forborne amounts with its own defaults, through the
  // recovery pipeline.
  if (f.w_def_type != 0) return "forbearance of a defaulting loan";
  if (block->mb_vpipe_recov) return "forbearance in the pipeline recovery";
  return nullptr;
}

const char *cmbs_forbearance_change_unbuilt(const mb_work *w) {
  return reported_change(w) != 0 ? "forbearance changes of a loan period" : nullptr;
}

void cmbs_forbearance_period(mb *block, mb_work *w, period_forbearance &t) {
  mb_work_fixed &f = w->fx;
  const double part2_start = f.w_cb_amt[2];
  event_amounts ev[kNEvents];
  // Prepaid with the loan, then paid with the balloon, then whatever is left at maturity.
  ev[kPrepaid] = leave(f, std::min(t.s, 1.0));
  ev[kPaidOff] = leave(f, std::clamp(t.balloon_out, 0.0, 1.0));
  if (t.matured) {
    const event_amounts rest = leave(f, 1.0);
    ev[kPaidOff].total += rest.total;
    ev[kPaidOff].part1 += rest.part1;
  }
  double frac[kNEvents];
  std::copy(std::begin(kDefaultFractions), std::end(kDefaultFractions), frac);
  if (ev[kPaidOff].total > 0 || ev[kPrepaid].total > 0)
    cmbs_raise_cb(block, w, CMBS_CB_FORB_RECOV, frac);
  const double recovered = ev[kPaidOff].total * frac[kPaidOff] + ev[kPrepaid].total * frac[kPrepaid];
  t.total += recovered;
  t.R += recovered;
  if (f.w_cb_on[2]) t.L += part2_start - f.w_cb_amt[2];
  const int32_t p = t.p;
  if (block->mb_vforb_recov1) {
    const double part1 = ev[kPaidOff].part1 * frac[kPaidOff] + ev[kPrepaid].part1 * frac[kPrepaid];
    block->mb_vforb_recov1[p] = f.w_forb_opts[0] && f.w_cb_on[1] ? std::max(part1, 0.0) : 0.0;
  }
  cmbs_put_addl(block, f, CMBS_ADDL_FORB_AMT, p, 0.0, f.w_prin_frac);
  cmbs_put_addl(block, f, CMBS_ADDL_FORB_RECOV, p, recovered, f.w_prin_frac);
  cmbs_put_addl(block, f, CMBS_ADDL_FORB_ACCUM, p, f.w_cb_amt[0] + f.w_cb_def[0], f.w_prin_frac);
}
