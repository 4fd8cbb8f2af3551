// Servicer advancing. The principal a defaulted loan would have paid is
// advanced out of the pending liquidations (a share a_p of each, the scheduled
// fraction of the period times the principal advance fraction); the interest
// and servicing on the pipeline and on the period's default are advanced in the
// interest advance fraction. Advances wait in the entries of
// "ACCUM_ADVANCE_ONLIQ" of the periods that will reimburse them.
#include "collateral/calculator/advancing.h"

#include <algorithm>

#include "collateral/calculator/period_defaults.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"

namespace {

// Severity kinds (w_def_unit) whose pending loss follows the advanced
// principal.
enum : uint32_t {
  kSevFraction0 = 0,
  kSevFraction = 1,
  kSevLossAmt = 2,
  kSevRecovAmt = 3,
  kSevRecovPerUnit = 4
};

// Loss option (w_def_opt3): the liquidation also reimburses the advances.
constexpr uint32_t kLossTakesAdvances = 128;

// Value of w_frac_mode that advances principal in the default period itself;
// value that charges the servicing fee on the unadvanced interest too.
constexpr uint8_t kAdvanceInDefaultPeriod = 2;
constexpr uint8_t kFeeOnUnadvanced = 64;

// The pending loss at q after m of its principal was advanced at the share a_p.
double loss_after_advance(const mb_work_fixed &f, double loss, double m, double a_p) {
  switch (f.w_def_unit) {
  case kSevFraction:
    return loss * (1.0 - a_p);
  case kSevFraction0:
    // The advance comes back out of the proceeds through the loss, or it is not a loss.
    return (f.w_def_opt3 & kLossTakesAdvances) ? loss - m : loss;
  case kSevRecovAmt:
  case kSevRecovPerUnit:
    return loss - m;
  default:
    // Loss amounts stay: the advance is recovered from the proceeds.
    return loss;
  }
}

// The advanced principal of the period and the interest advanced on
// what is pending.
void advance_principal(mb *block, mb_work_fixed &f, const pending_liq &pend, period_credit &c,
                       int32_t last) {
  double a_p = c.fs * f.w_frac1;
  if (f.w_fee_bal != 0 && c.B > 1e-5) a_p += f.w_fee_bal / c.B * f.w_frac1;
  const double n = f.w_gross_mrate - f.w_serv_mrate;
  const int32_t first = (f.w_frac_mode & kAdvanceInDefaultPeriod) ? c.p : c.p + 1;
  for (int32_t q = c.p; q <= last; ++q) {
    const double m = block->mb_vlossprincipal[q];
    if (m == 0) continue;
    if (pend.adv && f.w_curve_on != 2) pend.adv[q] += m * (n + f.w_serv_mrate) * f.w_frac2;
    if (f.w_frac_mode & kFeeOnUnadvanced) {
      // The unadvanced servicing is lost interest: the split moves its recoverable share from
      // the recoverable servicing to the recoverable lost interest.
      const double u = m * f.w_serv_mrate * (1.0 - f.w_frac2);
      const double lost = pend.frac ? u * pend.frac[q] : u;
      if (pend.frac) {
        pend.rec_serv[q] -= u - lost;
        pend.rec_int[q] += u - lost;
      }
      if (pend.intloss) pend.intloss[q] += lost;
    }
    if (q < first || a_p <= 0) continue;
    const double adv = m * a_p;
    block->mb_vlossprincipal[q] -= adv;
    block->mb_vrecovprincipal[q] = loss_after_advance(f, block->mb_vrecovprincipal[q], adv, a_p);
    f.w_pipe_def -= adv;
    c.adv_prin += adv;
    if (pend.adv) pend.adv[q] += adv;
  }
}

// The interest and servicing on the pipeline and the period's default.
void advance_interest(mb_work_fixed &f, period_credit &c) {
  const double n = f.w_gross_mrate - f.w_serv_mrate;
  const double XD = c.X + c.D;
  const double interest = XD * n * f.w_frac2;
  const double servicing = XD * f.w_serv_mrate * f.w_frac2;
  c.N += interest;
  c.lost_int -= interest;
  c.F += servicing;
  c.adv_int = interest + servicing;
  c.adv_serv = servicing;
  if (f.w_frac_mode & kFeeOnUnadvanced) {
    const double u = XD * f.w_serv_mrate * (1.0 - f.w_frac2);
    c.F += u;
    c.N -= u;
    c.lost_int += u;
  }
}

} // namespace

void cmbs_put_addl(mb *block, const mb_work_fixed &f, int32_t k, int32_t p, double v,
                   double scale) {
  if (double *vect = cmbs_addl_vect(block, k)) vect[p] = f.w_partial ? v * scale : v;
}

pending_liq cmbs_pending_liq(mb *block, const mb_work_fixed &f) {
  pending_liq pend{};
  pend.adv = cmbs_addl_vect(block, CMBS_ADDL_ACCUM_ADVANCE_ONLIQ);
  if (!pend.adv && (f.w_def_opt3 & kLossTakesAdvances)) pend.adv = block->mb_vprepaypenalty;
  pend.intloss = cmbs_addl_vect(block, CMBS_ADDL_ACCUM_INTLOSS_ONLIQ);
  if (f.w_intloss_on) {
    pend.frac = block->mb_vinterest;
    pend.rec_int = block->mb_vlossinterest;
    pend.rec_serv = block->mb_vprepaypenalty_points;
  }
  return pend;
}

double *cmbs_addl_vect(mb *block, int32_t k) {
  const bool asked = block->mb_addlvect_mask == 1023 || (block->mb_addlvect_mask >> k & 1);
  return asked ? block->mb_vaddl[k] : nullptr;
}

int32_t cmbs_pending_last(const mb *block, const mb_work *w, int32_t p) {
  return std::min<int32_t>({p + w->fx.w_rec_lag, w->fx.w_nper, block->hd.mb_vectsize});
}

void cmbs_advance_period(mb *block, mb_work *w, const pending_liq &pend, period_credit &c) {
  mb_work_fixed &f = w->fx;
  advance_principal(block, f, pend, c, cmbs_pending_last(block, w, c.p));
  if (f.w_pipe_def < 0) f.w_pipe_def = 0;
  advance_interest(f, c);
  cmbs_put_addl(block, f, CMBS_ADDL_ADVANCED_INT, c.p, c.adv_int, f.w_int_frac);
  cmbs_put_addl(block, f, CMBS_ADDL_ADVANCED_PRINC, c.p, c.adv_prin, f.w_prin_frac);
  cmbs_put_addl(block, f, CMBS_ADDL_UNADVANCED_INTLOSS, c.p, c.lost_int, f.w_int_frac);
}

void cmbs_book_pending_intloss(mb *block, mb_work *w, const pending_liq &pend, int32_t p) {
  const mb_work_fixed &f = w->fx;
  if ((!pend.intloss && !pend.frac) || f.w_curve_on == 2) return;
  const double unadvanced = f.w_frac_mode ? 1.0 - f.w_frac2 : 1.0;
  const double n = (f.w_gross_mrate - f.w_serv_mrate) * unadvanced;
  const double serv = f.w_serv_mrate * unadvanced;
  const int32_t last = cmbs_pending_last(block, w, p);
  for (int32_t q = p; q <= last; ++q) {
    const double L = block->mb_vlossprincipal[q];
    if (L == 0) continue;
    const double a = L * n;
    if (!pend.frac) {
      pend.intloss[q] += a;
      continue;
    }
    const double y = pend.frac[q];
    pend.rec_int[q] += a * (1.0 - y);
    if (pend.intloss) pend.intloss[q] += a * y;
    pend.rec_serv[q] += L * serv * (1.0 - y);
  }
}
