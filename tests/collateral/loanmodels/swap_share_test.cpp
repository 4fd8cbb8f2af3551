// The share ratio of swap assets: the swap's unit scale over its reference's, and a trade
// multiplying a pool's unit scale.
#include "collateral/loanmodels/swap_share.h"

#include <gtest/gtest.h>

#include <cmath>

#include "collateral/loanmodels/loan_steps.h"
#include "deal/runstate/loan_work.h"
#include "symbols/scripts/script_loan.h"

namespace {

TEST(SwapShare, RatioOfTheUnitScales) {
  struct Case {
    double swap_scale, ref_scale, r;
    const char *why;
  } cases[] = {
      {1.0, 1.0, 1.0, "nothing traded"},
      {0.3, 0.3, 1.0, "both scaled alike: exactly 1, no rounding"},
      {0.5, 1.0, 0.5, "half the swap sold"},
      {1.0, 0.5, 2.0, "half the reference sold: the same amounts at twice the share"},
      {1.0, 0.0, 0.0, "the reference sold out"},
      {0.0, 0.0, 0.0, "both sold out"},
      {1.0, -1.0, 0.0, "a reference scale below 0"},
      {1.0, std::nan(""), 0.0, "a reference scale that is no number"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cm_swap_share_ratio(c.swap_scale, c.ref_scale), c.r) << c.why;
  EXPECT_EQ(cm_wad_unit_scale(nullptr), 1.0) << "a work record without a work area";
}

// A trade multiplies the unit scale of the pool's work area on its pool line; a pool whose
// work record is not on its line has nothing to scale.
TEST(SwapShare, TradeScalesThePoolsUnitScale) {
  ScriptLoan loan{12};
  cm_scale_pool_unit_scale(&loan.pl, 0.5);
  loan.pl.run.pi_workp = &loan.w;
  cm_scale_pool_unit_scale(&loan.pl, 0.5);
  loan.w.w_wadp = cm_alloc_wadp(nullptr);
  cm_scale_pool_unit_scale(&loan.pl, 0.5);
  cm_scale_pool_unit_scale(&loan.pl, 0.4);
  EXPECT_DOUBLE_EQ(loan.w.w_wadp->wad_scale, 0.2);
  cm_free_wadp(nullptr, &loan.w.w_wadp, 0);
}

} // namespace
