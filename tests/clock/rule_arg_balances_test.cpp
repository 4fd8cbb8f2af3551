// Balances of rule-argument sections over four blocks: 1 (100, current 80), 2 (200, 150), a
// notional block 3 (1000, 900) and a COLLECTION block 4 (5, 5); class 1 holds blocks 1 to 3
// with an original balance of 300.
#include <gtest/gtest.h>

#include <vector>

#include "clock/balance_fixture.h"
#include "clock/rule_arg_balances.h"
#include "deal/items/classes.h"
#include "support/taking_trap.h"

namespace {

// In the chains below a positive code names a block and -1 names class 1, so the keywords take
// their codes from pra_argkey_code to keep the kinds apart.
constexpr int32_t kThen = pra_argkey_code(ARGKEY_THEN);
constexpr int32_t kHold = pra_argkey_code(ARGKEY_HOLD);
constexpr int32_t kHoldPlus = pra_argkey_code(ARGKEY_HOLD_PLUS);
constexpr int32_t kRatio = pra_argkey_code(ARGKEY_ORIGINAL_RATIO);
constexpr int32_t kProRata = pra_argkey_code(ARGKEY_PRO_RATA);

// The class, its member array and the arguments live in this fixture and the deal merely points at
// them, so the fixture must outlive each call made on the deal.
struct ArgDeal : BalanceDeal {
  cmo_class cls;
  blkp members[3] = {};
  std::vector<prap> args;
  ArgDeal() {
    tranche &t = add_tranche();
    members[0] = &add_block(t, 100.0, 80.0);
    members[1] = &add_block(t, 200.0, 150.0);
    members[2] = &add_block(t, 1000.0, 900.0);
    members[2]->blk_notional = 1;
    add_block(t, 5.0, 5.0).blk_collection = 1;
    cls.class_no = 1;
    // 300 is 100 + 200. The notional member's 1000 is left out here, and its current 900 must
    // likewise stay out of the class's current sum of 80 + 150 = 230.
    cls.class_origbal = 300.0;
    cls.class_nblocks = 3;
    cls.class_vblocks = members;
    deal.items.cmo_classp_list = &cls;
    deal.items.cmo_nclasses = 1;
  }
  // Members of a derived class die before its base, so the deal is unhooked here. Otherwise the
  // base would be torn down while still pointing at cls.
  ~ArgDeal() {
    cls.class_vblocks = nullptr;
    deal.items.cmo_classp_list = nullptr;
    deal.items.cmo_nclasses = 0;
  }
  // Links one argument per code and returns the head, or null for no codes. The vector gets its
  // full size before any link is made, since growing it later would move the elements and leave
  // pra_next dangling. A second call overwrites the chain of the first.
  prap *chain(const std::vector<int32_t> &codes) {
    args.assign(codes.size(), prap{});
    for (size_t i = 0; i < codes.size(); ++i) {
      args[i].pra_code = codes[i];
      if (i + 1 < codes.size()) args[i].pra_next = &args[i + 1];
    }
    return args.empty() ? nullptr : &args[0];
  }
};

TEST(RuleArgBalances, SectionSums) {
  struct Case {
    std::vector<int32_t> codes;
    double orig, cur;
    int32_t next; // index of the argument returned; -1 none
    const char *why;
  } cases[] = {
      {{1, 2}, 300, 230, -1, "two blocks to the end of the list"},
      {{1, kThen, 2}, 100, 80, 2, "THEN ends the section"},
      {{kHold, 2, 1}, 100, 80, -1, "HOLD passes over its operand"},
      {{kRatio, 1, kProRata, 2}, 300, 230, -1, "ORIGINAL_RATIO and PRO_RATA are passed over"},
      {{3}, 0, 0, -1, "a notional block adds nothing"},
      {{-1}, 300, 230, -1, "class 1: its original, its blocks' current but the notional one"},
      {{PRA_CODE_AMOUNT, 1}, 100, 80, -1, "an amount is passed over"},
      {{1, kHoldPlus}, 100, 80, -1, "HOLD+ at the end of the list"},
  };
  for (const Case &c : cases) {
    ArgDeal d;
    prap *first = d.chain(c.codes);
    // Starting from -1 shows that both sums are written even when they are 0, as for the lone
    // notional block 3.
    double orig = -1.0, cur = -1.0;
    prap *next = agg_arg_blk_bal(&d.deal, first, &orig, &cur);
    EXPECT_DOUBLE_EQ(orig, c.orig) << c.why;
    EXPECT_DOUBLE_EQ(cur, c.cur) << c.why;
    // The result is the argument after THEN, not THEN itself: {1, THEN, 2} gives index 2.
    EXPECT_EQ(next, c.next < 0 ? nullptr : &d.args[static_cast<size_t>(c.next)]) << c.why;
    EXPECT_FALSE(cm_agg_is_collection_only(orig)) << c.why;
  }
}

TEST(RuleArgBalances, CollectionStandsAlone) {
  ArgDeal d;
  double orig = 0.0, cur = -1.0;
  prap *next = agg_arg_blk_bal(&d.deal, d.chain({4, kThen, 1}), &orig, &cur);
  // A collection-only section is told by a marker in the original balance, not by a sum: block 4's
  // own 5 appears in neither result.
  EXPECT_TRUE(cm_agg_is_collection_only(orig));
  EXPECT_EQ(cur, 0.0);
  EXPECT_EQ(next, &d.args[2]);

  ArgDeal mixed;
  EXPECT_NE(mixed.run([&] { agg_arg_blk_bal(&mixed.deal, mixed.chain({4, 1}), &orig, &cur); })
                .find("COLLECTION mustn't be with reg blocks"),
            std::string::npos);
  EXPECT_FALSE(cm_agg_is_collection_only(orig)) << "a mixed section is not collection-only";
  // Block 1 gives 100 and block 4's 5 is not added. The sum is already in orig although the error
  // ended the call.
  EXPECT_DOUBLE_EQ(orig, 100.0);
}

TEST(RuleArgBalances, MixedCollectionComesBackThroughATrap) {
  ArgDeal d;
  TakingTrap trap(&d.deal);
  double orig = 0.0, cur = 0.0;
  // Unlike run above, the trap lets the call go on after the error, so block 2 after the
  // COLLECTION block is still added: 100 + 200 and 80 + 150.
  prap *next = agg_arg_blk_bal(&d.deal, d.chain({1, 4, 2, kThen, 3}), &orig, &cur);
  EXPECT_TRUE(trap.took("COLLECTION mustn't be with reg blocks"));
  EXPECT_DOUBLE_EQ(orig, 300.0) << "the regular blocks' sums stand";
  EXPECT_DOUBLE_EQ(cur, 230.0);
  EXPECT_EQ(next, &d.args[4]) << "the walk still ends at THEN";
}

} // namespace
