// The run check of a tranche on the plain fixture deal (tranches A and B after the residual).
#include "api/support/run_validation.h"

#include <gtest/gtest.h>

#include "api/handle/opened_deal.h"
#include "deal/items/blocks.h"
#include "support/taking_trap.h"

namespace {

TEST(RunValidation, TrancheChecks) {
  struct Case {
    const char *name;
    int32_t trno;
    bool residual_blocks;
    uint8_t info_only;
    const char *message; // nullptr: accepted
  } cases[] = {
      {"all tranches", -2, false, CMO_INFO_ONLY_NO, nullptr},
      {"last tranche", 2, false, CMO_INFO_ONLY_NO, nullptr},
      {"residual of a deal with one", 0, true, CMO_INFO_ONLY_NO, nullptr},
      {"residual of a deal without", 0, false, CMO_INFO_ONLY_NO,
       "OCMO_CASHFLOWS: can't get tranche number 0; deal has no residual"},
      {"above the last", 3, false, CMO_INFO_ONLY_NO,
       "OCMO_CASHFLOWS: tranche number(3) > ntranches(2) "},
      {"information only", -2, false, CMO_INFO_ONLY_YES,
       "OCMO_CASHFLOWS: is not allowed for INFO-ONLY deals (ocmo_no_payrules_modeled=TRUE)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    OpenedDeal o;
    ASSERT_NE(o.h, nullptr);
    cmop deal = o.deal();
    tranche *residual = deal->items.cmo_trp_list;
    const int16_t saved_nblocks = residual->t_nblocks;
    if (c.residual_blocks) residual->t_nblocks = 1;
    deal->info_only = c.info_only;
    static cmo_balloon_extension leftover{3, 4};
    deal->balloonext_refs[0] = deal->balloonext_refs[1] = &leftover;
    {
      TakingTrap trap(deal);
      EXPECT_EQ(cmoi_validate_cashflows_parameters(deal, c.trno, "OCMO_CASHFLOWS:"),
                c.message ? 0 : 1);
      if (c.message) {
        ASSERT_EQ(trap.messages.size(), 1u);
        EXPECT_EQ(trap.messages[0], c.message);
        EXPECT_EQ(deal->balloonext_refs[0], &leftover);
      } else {
        EXPECT_TRUE(trap.messages.empty());
        EXPECT_EQ(deal->balloonext_refs[0], &global_dummy_balloon_extension);
        EXPECT_EQ(deal->balloonext_refs[1], &global_dummy_balloon_extension);
      }
    }
    residual->t_nblocks = saved_nblocks;
  }
}

} // namespace
