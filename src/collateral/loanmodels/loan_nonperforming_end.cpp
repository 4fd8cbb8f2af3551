// Period end of a non-performing loan (a step of code 13): while the loan is non-performing the
// calculator still projects its interest and principal, and the period end takes them out of
// the period's cash flow again, keeping the withheld interest in an accumulator that grows at
// the loan's own rate (w_nonperf_rate). When the scenario cures the loan, the accumulator comes
// back as interest in the period of the cure, with one more period of growth.
#include <algorithm>

#include "api/ocmo_cfassum.h"
#include "collateral/loanmodels/loan_steps.h"
#include "deal/items/pools.h"
#include "deal/items/student_loan.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace {

// Non-performing modes of a loan (w_non_performing), as the period start leaves them.
enum : uint8_t {
  kNonPerforming = 1,
  kCured = 2,
  kCureNow = 3,        // cured with haircut at this period's start
  kCuredByAssumption = 4,
};
constexpr double kCureStep = 0.1;


// A non-performing period: the interest is withheld into the accumulator and the principal is
// taken out of the cash flow, except what a guaranteed student loan recovers.
void withhold(loan_call &c) {
  mb &b = *c.block;
  mb_work_fixed &f = c.w->fx;
  const int32_t p = c.per;
  // The block carries no due-interest vector, so the period's whole interest is withheld.
  const double d = b.mb_vinterest[p];
  if (cm_loan_cb_asset_level(c.deal)) {
    if (b.mb_vlossinterest) b.mb_vlossinterest[p] += d;
    if (b.mb_vlossprincipal) b.mb_vlossprincipal[p] += b.mb_vprincipal[p];
  }
  if (b.mb_vbalance[p] > 0) f.w_nonperf_rate *= d / b.mb_vbalance[p] + 1.0;
  f.w_nonperf_rate += d;
  b.mb_vcashflow[p] -= d;
  b.mb_vinterest[p] -= d;
  double kept = 0;
  const cmpiserv *s = c.pip->pi_cmpiservp;
  if (s && s->cmpiserv_pistlp && s->cmpiserv_pistlp->pistl_guar_given) {
    kept = b.mb_vprincipal[p] * (1.0 - f.w_severity);
    if (b.mb_vrecovprincipal) b.mb_vrecovprincipal[p] += kept;
  }
  b.mb_vcashflow[p] -= b.mb_vprincipal[p] - kept;
  b.mb_vprincipal[p] = kept;
  if (b.mb_vschedprincipal) b.mb_vschedprincipal[p] = 0;
}

// A cured loan (a performing one has nothing to release): a cure with haircut takes effect (the haircut a principal loss of a
// whole-loan deal), and a cured loan gets its accumulated interest back.
void release(loan_call &c) {
  mb &b = *c.block;
  mb_work_fixed &f = c.w->fx;
  const int32_t p = c.per;
  const double prevbal = c.w->w_wadp->wad_prevbal;
  if (f.w_non_performing == kCureNow) {
    f.w_non_performing = kCured;
    const double h = c.cfa ? c.cfa->cfa_cure_non_performing_haircut_frac : 0.0;
    if (h > 0) {
      f.w_cure_count -= kCureStep;
      if (cm_loan_cb_asset_level(c.deal) && b.mb_vlossprincipal)
        b.mb_vlossprincipal[p] += std::min(prevbal * h, prevbal);
    }
  }
  const uint8_t mode = f.w_non_performing;
  if (f.w_nonperf_rate > 0 && (mode == kCured || mode == kCuredByAssumption)) {
    double amount = f.w_nonperf_rate;
    if (prevbal > 0) amount = f.w_nonperf_rate * (b.mb_vinterest[p] / prevbal + 1.0);
    b.mb_vinterest[p] += amount;
    b.mb_vcashflow[p] += amount;
    f.w_nonperf_rate = 0;
  }
  // The block keeps no prepaid-principal vector, so a deferred period has nothing to clear.
}

} // namespace

void cm_loan_cb_nonperf_end(loan_call &c) {
  const mb_work_fixed &f = c.w->fx;
  if (f.w_non_performing == kNonPerforming)
    withhold(c);
  else if (f.w_non_performing != 0)
    release(c);
}
