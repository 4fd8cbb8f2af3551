// The rate of a pool from its original balance, term and payment.
#include "collateral/clustering/pool_rate.h"

#include "collateral/calculator/root_solver.h"
#include "deal/errors/errdie.h"
#include "parser/collateral/level_payments.h"

namespace {
constexpr double kMinOrigbal = 0.01;
constexpr double kRateTolerance = 1e-9;

double fail(cmop deal, const char *message) {
  cm_errdie(deal, 0, nullptr, message, "", "");
  return MBS_NEWTON_FAIL;
}
} // namespace

double cm_calc_pool_rate_evalfcn(void *ctx, double rate) {
  // ctx must point to a cm_pool_rate_ctx; the solver passes it through untyped.
  const auto *c = static_cast<const cm_pool_rate_ctx *>(ctx);
  return cm_calc_pool_curpmt(c->deal, c->origbal, rate, c->origterm, 1);
}

double cm_calc_pool_rate(cmop deal, double origbal, int32_t origterm, double payment) {
  if (origbal < kMinOrigbal) return fail(deal, "CM_CALC_POOL_RATE: bad origbal");
  if (origterm < 1) return fail(deal, "CM_CALC_POOL_RATE: bad origterm");
  const double excess = payment * origterm - origbal;
  if (excess < 0) return fail(deal, "CM_CALC_POOL_RATE: bad curpmt");
  // Level payments shrink the balance, so the simple-interest rate on the full balance is a lower
  // bound; the average balance stays above half the original, so twice that rate is an upper
  // bound. For 1200 repaid by 12 payments of 110, excess is 120, lo is 0.00833, hi 0.01667 and the
  // starting guess 0.0125.
  const double lo = excess / origbal / origterm;
  const double hi = 2.0 * lo;
  cm_pool_rate_ctx ctx{deal, origbal, origterm};
  return mbs__newton(&ctx, cm_calc_pool_rate_evalfcn, (lo + hi) / 2.0, payment, lo, hi, 0.0,
                     kRateTolerance);
}
