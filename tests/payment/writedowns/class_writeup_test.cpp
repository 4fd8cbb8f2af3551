// Writeups of classes within their blocks' written-down amounts (or their room below the balance
// at issue), senior classes first or pro rata, the combine class following a member, and the
// payback of a class tree as additional principal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "collateral/groups/coll_queries.h"
#include "deal/items/define_fields.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "payment/rules/bondam_rules.h"
#include "payment/writedowns/class_tree_deal.h"
#include "payment/writedowns/class_writeup.h"
#include "payment/writedowns/writedown_state.h"

namespace {

constexpr double kTol = 1e-9;

// Blocks 1 and 2 of class A (senior), block 3 of class B (junior), under a parent of the given
// method; block 4 is free for a combine class. Every block starts at 100 and has the writedown
// given in `written` taken off.
struct UpTree : ClassTreeDeal {
  classp a, b, parent;

  UpTree(uint8_t method, std::initializer_list<double> written) : ClassTreeDeal("UP", 4) {
    int32_t i = 1;
    for (double w : written) writedown(i++, w);
    for (; i <= 4; ++i) writedown(i, 0.0);
    a = add_class("A", {1, 2});
    b = add_class("B", {3});
    a->class_writedown_bal = b->class_writedown_bal = CMO_WDBAL_PRORATA;
    parent = add_class("P", {}, {a, b});
    parent->class_writedown_bal = method;
    deal.items.cmo_root_classp = parent;
    set_tops({parent});
  }
  void writedown(int32_t no, double w) {
    blk(no)->blk_origbal = 100.0;
    blk(no)->blk_curbal = 100.0 - w;
    blk(no)->blk_writedown = blk(no)->blk_wd_period = w;
  }
};

TEST(ClassWriteup, ALeafWritesUpByWhatEachBlockStillCarries) {
  struct Case {
    double request, written_up, left, b1, b2;
    const char *why;
  } cases[] = {
      {20.0, 20.0, 0.0, 70.0 + 15.0, 90.0 + 5.0, "30:10 of the writedowns"},
      {60.0, 40.0, 20.0, 100.0, 100.0, "at most the capacity; the rest stays in the amount"},
      {0.00004, 0.0, 0.00004, 70.0, 90.0, "below 5e-05 nothing"},
  };
  for (const Case &c : cases) {
    UpTree t(CMO_WDBAL_SUBORD, {30.0, 10.0});
    double amount = c.request;
    EXPECT_NEAR(cm_writeup_class(&t.deal, t.a, 0.0, &amount, nullptr), c.written_up, kTol) << c.why;
    EXPECT_NEAR(amount, c.left, kTol) << c.why;
    EXPECT_NEAR(t.bal(1), c.b1, kTol) << c.why;
    EXPECT_NEAR(t.bal(2), c.b2, kTol) << c.why;
    EXPECT_NEAR(t.blk(1)->blk_writedown, 100.0 - c.b1, kTol) << c.why;
    EXPECT_NEAR(t.blk(1)->blk_wd_period, 100.0 - c.b1, kTol) << c.why;
    EXPECT_NEAR(cm_block_wd(&t.deal, t.blk(1)).wd_accum2, -(c.b1 - 70.0), kTol) << c.why;
  }
}

TEST(ClassWriteup, TheCapacityModeMeasuresAndChangesNothing) {
  UpTree t(CMO_WDBAL_SUBORD, {30.0, 10.0, 25.0});
  EXPECT_NEAR(cm_writeup_class(&t.deal, t.a, 0.0, nullptr, nullptr), 40.0, kTol);
  EXPECT_NEAR(cm_writeup_class(&t.deal, t.parent, 0.0, nullptr, nullptr), 65.0, kTol);
  EXPECT_NEAR(t.bal(1), 70.0, kTol);
  UpTree none(CMO_WDBAL_SUBORD, {});
  EXPECT_NEAR(cm_writeup_class(&none.deal, none.a, 0.0, nullptr, nullptr), 0.0, kTol)
      << "blocks never written down have no capacity";
}

TEST(ClassWriteup, APaidDownBlockTakesAWriteupOnlyWhenTheOptionsSaySo) {
  for (int32_t flags : {0, int32_t{CMO_WU_PAID_DOWN_TOO}}) {
    UpTree t(CMO_WDBAL_SUBORD, {0.0, 0.0, 100.0});
    t.blk(3)->blk_paid_down = 1;
    cm_refresh_class_trees(&t.deal, nullptr, CMO_REFRESH_CUR);
    cm_writeup_options o;
    o.flags = flags;
    double amount = 10.0;
    cm_writeup_class(&t.deal, t.b, 0.0, &amount, &o);
    EXPECT_NEAR(t.bal(3), flags ? 10.0 : 0.0, kTol) << flags;
    EXPECT_EQ(t.blk(3)->blk_paid_down, flags ? 0 : 1) << "cleared once back to 0.0005 or more";
  }
}

TEST(ClassWriteup, TheParentsMethodDecidesWhoIsWrittenUpFirst) {
  struct Case {
    uint8_t method;
    double request, a_up, b_up, left;
    const char *why;
  } cases[] = {
      {CMO_WDBAL_SUBORD, 30.0, 30.0, 0.0, 0.0, "senior first, the reverse of the writedown"},
      {CMO_WDBAL_SUBORD, 50.0, 40.0, 10.0, 0.0, "then the junior class"},
      {CMO_WDBAL_PRORATA, 30.0, 30.0 * 40.0 / 60.0, 30.0 * 20.0 / 60.0, 0.0,
       "by capacities 40 and 20"},
      {CMO_WDBAL_PRORATA, 90.0, 40.0, 20.0, 30.0, "at most every capacity"},
      {CMO_WDBAL_PRORATA_BY_GROUP, 30.0, 20.0, 10.0, 0.0, "no group amounts: pro rata"},
  };
  for (const Case &c : cases) {
    UpTree t(c.method, {30.0, 10.0, 20.0});
    double amount = c.request;
    cm_writeup_class(&t.deal, t.parent, 0.0, &amount, nullptr);
    EXPECT_NEAR(t.bal(1) + t.bal(2) - 160.0, c.a_up, kTol) << c.why;
    EXPECT_NEAR(t.bal(3) - 80.0, c.b_up, kTol) << c.why;
    EXPECT_NEAR(amount, c.left, kTol) << c.why;
  }
}

TEST(ClassWriteup, AProRataWriteupWithoutCapacityWritesNothing) {
  UpTree t(CMO_WDBAL_PRORATA, {0.00002, 0.00002});
  double amount = 10.0;
  cm_writeup_class(&t.deal, t.parent, 0.0, &amount, nullptr);
  EXPECT_NEAR(amount, 10.0, kTol);
  EXPECT_NEAR(t.bal(1), 100.0 - 0.00002, kTol);
}

// A is a member of combine class C (not MACR) over block 4, whose writedown lets it follow
// A's writeup. With the room basis A's writeup goes by room below the balance at issue, or in
// equal shares without room.
TEST(ClassWriteup, AMemberOfACombineClassIsWrittenUpAsFarAsTheCombineClassFollows) {
  struct Case {
    double w1, w2, c_written;
    int32_t flags;
    double up1, up2, c_up;
    const char *why;
  } cases[] = {
      {30.0, 10.0, 50.0, CMO_WU_ROOM_BASIS, 15.0, 5.0, 20.0, "room 30:10"},
      {0.0, 0.0, 50.0, CMO_WU_ROOM_BASIS, 10.0, 10.0, 20.0, "no room: equal shares"},
      {30.0, 10.0, 5.0, 0, 5.0 * 30.0 / 40.0, 5.0 * 10.0 / 40.0, 5.0,
       "the combine class follows only 5"},
  };
  for (const Case &c : cases) {
    UpTree t(CMO_WDBAL_SUBORD, {c.w1, c.w2, 0.0, c.c_written});
    classp comb = t.add_class("C", {4});
    comb->class_writedown_bal = CMO_WDBAL_PRORATA;
    std::vector<classp> members{t.a};
    comb->class_ncombine = 1;
    comb->class_vcombine = members.data();
    t.set_tops({t.parent, comb});
    cm_writeup_options o;
    o.flags = c.flags;
    double amount = 20.0;
    cm_writeup_class(&t.deal, t.a, 0.0, &amount, &o);
    EXPECT_NEAR(t.bal(1) - (100.0 - c.w1), c.up1, kTol) << c.why;
    EXPECT_NEAR(t.bal(2) - (100.0 - c.w2), c.up2, kTol) << c.why;
    EXPECT_NEAR(t.bal(4) - (100.0 - c.c_written), c.c_up, kTol) << c.why;
    comb->class_vcombine = nullptr;
  }
}

TEST(ClassWriteup, APaybackPaysTheJuniorClassFirstAsAdditionalPrincipal) {
  struct Case {
    double amount, to_a1, to_b, left;
    const char *why;
  } cases[] = {
      {50.0, 0.0, 50.0, 0.0, "B's balance of 80 takes all"},
      {100.0, 20.0 * 70.0 / 160.0, 80.0, 0.0, "then A by its blocks' balances"},
      {300.0, 70.0, 80.0, 300.0 - 240.0, "each leaf up to its balance"},
      {0.0004, 0.0, 0.0, 0.0004, "below 0.0005 nothing"},
  };
  for (const Case &c : cases) {
    UpTree t(CMO_WDBAL_SUBORD, {30.0, 10.0, 20.0});
    double amount = c.amount;
    cm_payback_classes(&t.deal, t.parent, &amount);
    EXPECT_NEAR(cm_block_wd(&t.deal, t.blk(1)).credit_prin, c.to_a1, kTol) << c.why;
    EXPECT_NEAR(cm_block_wd(&t.deal, t.blk(3)).credit_prin, c.to_b, kTol) << c.why;
    EXPECT_NEAR(amount, c.left, kTol) << c.why;
    EXPECT_NEAR(t.bal(3), 80.0, kTol) << "the balance is not changed";
  }
}

} // namespace

// RPL_METHOD WRITEUP_LOSS_BLOCKS: the period's RPL of the collateral groups writes the root class
// up at the start of the main rules, the senior class first and within its blocks' writedowns.
TEST(ClassWriteup, ThePeriodsRplWritesTheRootUp) {
  UpTree t(CMO_WDBAL_SUBORD, {30.0, 10.0, 20.0});
  cmop deal = &t.deal;
  deal->vect_len = 10;
  deal->clock.collatper = 2;
  group *g0 = cm_setup_group(deal, 0);
  ASSERT_NE(g0, nullptr);
  g0->gp_flags |= CMO_GP_HOLDS_POOLS;
  cm_coll_p_misc_alloc(deal, g0, CMO_COLL_P_REC_PREVLOSS)[2] = 25.0;
  deal->define.rpl_method = std::make_unique<cmo_rpl_method>();
  deal->define.rpl_method->rpl_writeup = 1;
  deal->closing_sched_flag = 1; // brings the bond-amortisation rules into play
  cm_handle_bondam_rules(deal, 3);
  EXPECT_NEAR(t.bal(1), 70.0 + 18.75, kTol) << "A takes the 25 by its blocks' 30:10";
  EXPECT_NEAR(t.bal(2), 90.0 + 6.25, kTol);
  EXPECT_NEAR(t.bal(3), 80.0, kTol) << "the junior class waits for the senior";
  cm_handle_bondam_rules(deal, 2); // the other phases leave the classes as they are
  EXPECT_NEAR(t.bal(1), 88.75, kTol);
}
