// The block family of the deal functions on a small item model: tranche A with blocks 1 and 2,
// tranche B with block 3, class C1 over blocks 1 and 2, and class C2 declared without its member
// list. Each case gives the function, its arguments and the value or the error expected.
#include "symbols/functions/block_family.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "deal/items/item_model.h"
#include "symbols/functions/deal_callbacks.h"

namespace {

using ::testing::HasSubstr;

struct BlockModel : ItemModel {
  classp c1 = nullptr, c2 = nullptr;
  BlockModel() : ItemModel("", 10) {
    add_tranche(1, "A", 2);
    add_tranche(2, "B", 1);
    build_vblocks(3);
    deal.items.cmo_nblocks = 3;
    const double cur[] = {100, 60, 0.0004}, orig[] = {300, 100, 200};
    for (int32_t n = 1; n <= 3; ++n) {
      blk(n)->blk_curbal = cur[n - 1];
      blk(n)->blk_origbal = orig[n - 1];
    }
    c1 = add_class("C1", {1, 2});
    c1->class_curbal = 150; // the class's own balance, not the sum over its blocks
    c1->class_origbal = 390;
    c1->class_notional_bal = 75;
    c2 = add_class("C2", {});
    c2->class_vblocks = nullptr;
  }
  int32_t fcn(const char *name) {
    const cmo_deal_names &n = cm_deal_names(&deal);
    for (int32_t i = n.fcn_start_blk; i < n.fcn_start_grp; ++i)
      if (std::strcmp(n.fcn_names[i], name) == 0) return i;
    return -1;
  }
  double eval(const char *name, std::vector<double> args, int *jump) {
    double v = -1;
    *jump = land([&] {
      v = cm_eval_fcn_blk(&deal, fcn(name), args.data(), static_cast<int32_t>(args.size()));
    });
    return v;
  }
};

} // namespace

TEST(BlockFamily, BalancesOfBlocksAndClasses) {
  struct Case {
    const char *name;
    std::vector<double> args;
    double value;
    const char *reason;
  } cases[] = {
      {"BBAL", {1}, 100, "a block's current balance"},
      {"BBAL", {1, 2}, 160, "summed over the arguments"},
      {"BBAL", {-1}, 150, "a class's own current balance"},
      {"BBAL", {-1, 3}, 150.0004, "the near-zero rule is on the running result, not each term"},
      {"BBAL", {3, 3}, 0, "reset after each term: 0.0004 twice stays 0"},
      {"BBAL", {3}, 0, "0.0004 reads as 0"},
      {"BBAL", {}, 0, "no arguments"},
      {"ORIG_BBAL", {2, 3}, 300, "original balances"},
      {"ORIG_BBAL", {-1}, 390, "a class's original balance"},
      {"NOTIONAL_BBAL", {-1}, 150, "a class not NOTIONAL_WITH_RULES: its balance"},
      {"NOTIONAL_BBAL", {2}, 60, "a block: its current balance"},
      {"BLOCKNO", {2, 7}, 7, "the last argument, not a sum"},
  };
  for (const Case &c : cases) {
    BlockModel m;
    int jump = 0;
    EXPECT_DOUBLE_EQ(m.eval(c.name, c.args, &jump), c.value) << c.name << ": " << c.reason;
    EXPECT_EQ(jump, 0) << c.reason << ": " << m.msg();
  }
  BlockModel m;
  m.c1->class_notional_kind = 4;
  int jump = 0;
  EXPECT_DOUBLE_EQ(m.eval("NOTIONAL_BBAL", {-1}, &jump), 75) << "NOTIONAL_WITH_RULES";
  m.deal.syms.near_zero_tol = 120;
  EXPECT_DOUBLE_EQ(m.eval("BBAL", {1, 1}, &jump), 0)
      << "the deal's tolerance: 100 reads 0 after the first term and again after the second";
  EXPECT_DOUBLE_EQ(m.eval("BBAL", {-1, 1}, &jump), 250) << "150 stands, then 250";
}

TEST(BlockFamily, ErrorsOfArgumentsAndFunctions) {
  struct Case {
    const char *name;
    std::vector<double> args;
    const char *message;
  } cases[] = {
      {"BBAL", {4}, "Bad block# 4"},
      {"BBAL", {0}, "Bad block# 0"},
      {"BBAL", {-3}, "Bad class# 3"},
      {"ORIG_BBAL", {-2}, "ORIG_BBAL used for class C2 but class not fully defined  ..."},
      {"PRINCPMT", {1}, "CMOSYMBL: function \"PRINCPMT\" is not supported yet"},
  };
  for (const Case &c : cases) {
    BlockModel m;
    int jump = 0;
    m.eval(c.name, c.args, &jump);
    EXPECT_NE(jump, 0) << c.message;
    EXPECT_THAT(m.msg(), HasSubstr(c.message));
  }
}

// A block whose notional balance a formula defines reads its optimal-interest balance once the
// run has started, which is not built yet; before the run its current balance stands.
TEST(BlockFamily, FormulaNotionalBlockIsASeamInTheRun) {
  BlockModel m;
  block &b = *m.blk(2);
  b.blk_notional = 5;
  b.blk_notional_end = reinterpret_cast<exprp>(&b); // only its presence is read
  m.deal.clock.startper = 2;
  m.deal.curper = 1;
  int jump = 0;
  EXPECT_DOUBLE_EQ(m.eval("BBAL", {2}, &jump), 60);
  EXPECT_EQ(jump, 0) << m.msg();
  m.deal.curper = 2;
  m.eval("BBAL", {2}, &jump);
  EXPECT_NE(jump, 0);
  EXPECT_THAT(m.msg(), HasSubstr("BBAL of a block with a notional-balance formula"));
  EXPECT_THAT(m.msg(), HasSubstr("is not supported yet"));
  b.blk_notional_end = nullptr;
}
