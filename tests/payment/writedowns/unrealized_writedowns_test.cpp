// A tranche's unrealized and implied writedowns from its blocks by the principal shares: the
// reasons and the alternative amounts, blocks left out of reason 4, tranches without support.
#include <gtest/gtest.h>

#include "payment/posting/posting_fixture.h"
#include "payment/writedowns/unrealized_writedowns.h"
#include "payment/writedowns/writedown_state.h"

namespace {

// Tranche 1 with a whole block (1) and half of block 2.
struct UwdDeal : PostingDeal {
  block &b1 = paid_block(tranches[1], 0.0, 0.0, 100.0);
  block &b2 = paid_block(tranches[1], 0.0, 0.0, 100.0, 0.5);
  UwdDeal() {
    set(b1, 10.0, 11.0, 12.0, 13.0, 5.0);
    set(b2, 20.0, 21.0, 22.0, 23.0, 6.0);
  }
  void set(block &b, double plain, double alt, double r4, double r4_alt, double implied) {
    cm_block_writedown &w = cm_block_wd(&deal, &b);
    w.unreal_wd = plain;
    w.unreal_wd_alt = alt;
    w.unreal_wd4 = r4;
    w.unreal_wd4_alt = r4_alt;
    w.implied_wd = implied;
  }
  double uwd(int32_t reason, int32_t alt, int32_t force) {
    return cm_get_unrealized_writedownaccum(&deal, &tranches[1], reason, alt, force);
  }
};

TEST(UnrealizedWritedowns, SumTheBlocksByReasonAndShare) {
  struct Case {
    int32_t reason, alt, force, no_uwd4;
    double expected;
    const char *why;
  } cases[] = {
      {CMO_UWD_REASON_POSTING, 0, 0, 0, 10.0 + 0.5 * 20.0, "the posting's plain amounts"},
      {CMO_UWD_REASON_POSTING, 1, 0, 0, 11.0 + 0.5 * 21.0, "and the alternative ones"},
      {CMO_UWD_REASON_4, 0, 0, 0, 12.0 + 0.5 * 22.0, "reason 4"},
      {CMO_UWD_REASON_4, 1, 0, 0, 13.0 + 0.5 * 23.0, "reason 4 alternative"},
      {CMO_UWD_REASON_4, 0, 0, 1, 0.5 * 22.0, "block 1 left out of reason 4"},
      {CMO_UWD_REASON_4, 0, 1, 1, 12.0 + 0.5 * 22.0, "unless forced"},
      {CMO_UWD_REASON_POSTING, 0, 0, 1, 10.0 + 0.5 * 20.0, "the mark counts for reason 4 only"},
      {CMO_UWD_REASON_NONE, 0, 0, 0, 0.0, "reason 1 has none"},
  };
  for (const Case &c : cases) {
    UwdDeal d;
    cm_block_wd(&d.deal, &d.b1).b_no_uwd4 = c.no_uwd4;
    EXPECT_DOUBLE_EQ(d.uwd(c.reason, c.alt, c.force), c.expected) << c.why;
  }
}

TEST(UnrealizedWritedowns, ATrancheWithoutSupportHasNone) {
  UwdDeal d;
  d.tranches[1].t_cs_flags = 2;
  EXPECT_DOUBLE_EQ(d.uwd(CMO_UWD_REASON_POSTING, 0, 1), 0.0);
  EXPECT_DOUBLE_EQ(cmo_get_implied_writedown(&d.deal, &d.tranches[1], 16, 0), 0.0);
}

TEST(UnrealizedWritedowns, TheImpliedWritedownShowsInPaymentRulePeriods) {
  UwdDeal d;
  EXPECT_DOUBLE_EQ(cmo_get_implied_writedown(&d.deal, &d.tranches[1], 16, 0), 5.0 + 0.5 * 6.0);
}

} // namespace
