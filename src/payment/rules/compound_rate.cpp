// The rate of a block's SHORTFALL_COMPOUND_RATE formula (see compound_rate.h).
#include "payment/rules/compound_rate.h"

#include "deal/errors/graded_errors.h"
#include "parser/front/expr_eval.h"
#include "payment/interest/block_coupons.h"
#include "payment/rules/debug_names.h"

namespace {

constexpr int32_t kNegativeRateGrade = 10;
constexpr double kNegativeRateReported = -0.01;

} // namespace

double cm_shortfall_compound_rate(cmop deal, blkp b, exprp formula) {
  double rate = 0.0;
  {
    // The inner braces bound the life of this guard, which must exist before the formula is
    // evaluated; `rate` is declared outside them so that it outlives the guard.
    const cmo_block_need_dates dates(deal, b);
    rate = cm_eval_expr(deal, formula);
  }
  // A rate of -0.005 becomes 0 without a message, while -0.5 is reported first.
  if (rate < kNegativeRateReported)
    cm_graded_errdief(deal, kNegativeRateGrade,
                      "For deal %.200s tranche/block %s SHORTFALL_COMPOUND_RATE formula evaluates "
                      "to a negative value %.2f",
                      deal->deal_name.c_str(), dbgname_from_blkp(deal, b).c_str(), rate);
  return rate < 0.0 ? 0.0 : rate;
}
