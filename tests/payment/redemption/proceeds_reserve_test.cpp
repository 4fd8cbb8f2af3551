// The reserve a combine class keeps when short proceeds are paid down a class tree, on the
// opened deal CALLPRO (blocks 1 to 3 of tranches A, B and C). The test hangs a one-tree class
// model on the deal: a combine class over block 2, which takes no writedowns, whose member class
// holds block 3. Its reserve is the member's funded balance by the member's weight, times the
// combine class's multiplier when above 0; block 2 is paid its balance beyond the reserve, and
// nothing once the reserve reaches it. A notional member block adds nothing.
#include <gtest/gtest.h>

#include "deal/items/classes.h"
#include "deal/items/lookups.h"
#include "deal/items/optredeem.h"
#include "deal/record/deal.h"
#include "payment/redemption/optredeem_distribution.h"
#include "payment/redemption/redemption_fixture.h"

namespace {

constexpr int32_t kDistrINoInterest = 2;

TEST(ProceedsReserve, ACombineClassKeepsItsMembersWeightedBalance) {
  RedemptionDeal d("CALLPRO");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  cmop deal = d.deal();
  const optrp o = deal->items.records.optredeems;
  ASSERT_NE(o, nullptr);
  blkp paid = cmo_blockno_p(deal, 2), member_block = cmo_blockno_p(deal, 3);
  ASSERT_TRUE(paid && member_block);

  cmo_class member, combine;
  blkp member_blocks[1] = {member_block}, combine_blocks[1] = {paid};
  member.class_nblocks = 1;
  member.class_vblocks = member_blocks;
  cmo_class *members[1] = {&member};
  combine.class_nblocks = 1;
  combine.class_vblocks = combine_blocks;
  combine.class_ncombine = 1;
  combine.class_vcombine = members;
  classp tops[1] = {&combine};
  cmo_items &it = deal->items;
  const classp saved_root = it.cmo_root_classp;
  classp *const saved_tops = it.cmo_vtop_classes;
  const int32_t saved_ntops = it.cmo_ntop_classes;
  it.cmo_root_classp = &combine;
  it.cmo_vtop_classes = tops;
  it.cmo_ntop_classes = 1;
  o->target_type = CMO_OPTR_TARGET_DEAL;
  o->distr_p = CMO_OPTR_DISTR_PROCEEDS;
  o->distr_i = kDistrINoInterest;
  paid->blk_no_writedown = 1;

  struct Case {
    const char *what;
    double weight;     // 0: the class has no weights
    double multiplier; // class_balance_ratio
    uint8_t notional;  // the member block's notional kind
    double reserve;    // expected, per unit of the member's balance
  };
  const Case cases[] = {
      {"no weights, no multiplier", 0.0, 0.0, 0, 1.0},
      {"a weight", 0.5, 0.0, 0, 0.5},
      {"a weight and a multiplier", 0.5, 3.0, 0, 1.5},
      {"a reserve beyond the balance", 0.5, 6.0, 0, 3.0},
      {"a notional member", 1.0, 0.0, 1, 0.0},
  };
  constexpr double kPaidBal = 1'000'000.0, kMemberBal = 400'000.0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    double weights[1] = {c.weight};
    combine.class_vcombine_pct = c.weight > 0.0 ? weights : nullptr;
    combine.class_balance_ratio = c.multiplier;
    member_block->blk_notional = c.notional;
    paid->blk_curbal = kPaidBal;
    paid->blk_prin_paid = 0.0;
    member_block->blk_curbal = kMemberBal;
    it.rules.run.cmo_deal_cash = 5'000'000.0;
    cm_optredeem_distribute(deal, o, 1);
    const double reserve = c.reserve * kMemberBal;
    EXPECT_NEAR(paid->blk_prin_paid, reserve >= kPaidBal ? 0.0 : kPaidBal - reserve, 1e-6);
    EXPECT_EQ(paid->blk_curbal, 0.0);
    EXPECT_DOUBLE_EQ(it.rules.run.cmo_deal_cash, 5'000'000.0) << "block 2 takes no writedowns";
  }
  combine.class_vcombine_pct = nullptr;
  member_block->blk_notional = 0;
  paid->blk_no_writedown = 0;
  it.cmo_root_classp = saved_root;
  it.cmo_vtop_classes = saved_tops;
  it.cmo_ntop_classes = saved_ntops;
  member.class_vblocks = combine.class_vblocks = nullptr;
  combine.class_vcombine = nullptr;
}

} // namespace
