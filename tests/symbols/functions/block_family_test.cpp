// The block family of the deal functions on a small item model: tranche A with blocks 1 and 2,
// tranche B with block 3, class C1 over blocks 1 and 2, class C2 declared without its member
// list, class D over block 3 and the root class R over C1 and D. Each case gives the function,
// its arguments, what it sets on the model and the value or the error expected.
#include "symbols/functions/block_family.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "clock/clock_setup.h"
#include "clock/index_setup.h"
#include "deal/items/block_interest_fields.h"
#include "deal/items/item_model.h"
#include "expr/parseval.h"
#include "parser/front/expr_prepare.h"
#include "util/deal_daycount.h"
#include "symbols/functions/block_interest_services.h"
#include "symbols/functions/deal_callbacks.h"

namespace {

using ::testing::HasSubstr;

// Arguments name items by sign: a positive number is a block, a negative one a class in the order
// of declaration, so -1 is C1, -2 is C2, -3 is D and -4 is the root R. The class balances differ
// on purpose from the sums over their blocks (C1 holds 150 where its blocks hold 160, and 390
// where they hold 400), so a result shows which of the two a function read.
struct BlockModel : ItemModel {
  classp c1 = nullptr, c2 = nullptr, d = nullptr, root = nullptr;
  BlockModel() : ItemModel("", 10) {
    add_tranche(1, "A", 2);
    add_tranche(2, "B", 1);
    build_vblocks(3);
    deal.items.cmo_nblocks = 3;
    // Block 3's balance of 0.0004 is small enough to read as 0, which gives the near-zero cases
    // their material, while its original balance of 200 is an ordinary amount.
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
    // The null list is what marks C2 as not fully defined. An empty list would not do: the class
    // has to look declared by name alone.
    c2->class_vblocks = nullptr;
    d = add_class("D", {3});
    d->class_curbal = 50;
    d->class_origbal = 210;
    root = add_class("R", {}, {c1, d});
    // R lists no blocks of its own and reaches them through C1 and D. It borrows C1's list so that
    // it does not fall into C2's undeclared state. Functions that walk the subclasses must not
    // count that list a second time.
    root->class_vblocks = c1->class_vblocks; // declared; its own balances are set below
    root->class_curbal = 200;
    root->class_origbal = 600;
    deal.items.cmo_root_classp = root;
    deal.sect.cmo_has_excess_sub_alloc = 1;
    deal.excess_sub_mode = 2; // worked out for the period
  }
  // The search is limited to the block family because a name can also stand in an earlier one:
  // BLOCKNO has a general version that a search from 0 would find first. An unknown name gives -1,
  // which eval() passes on as the function number.
  int32_t fcn(const char *name) {
    const cmo_deal_names &n = cm_deal_names(&deal);
    for (int32_t i = n.fcn_start_blk; i < n.fcn_start_grp; ++i)
      if (std::strcmp(n.fcn_names[i], name) == 0) return i;
    return -1;
  }
  // An error leaves the evaluator by a jump that land() catches, so the assignment to v does not
  // happen and -1 comes back. A caller has to look at *jump before it trusts the value, since
  // BLOCKNO of class 1 is -1 as well.
  double eval(const char *name, std::vector<double> args, int *jump) {
    double v = -1;
    *jump = land([&] {
      v = cm_eval_fcn_blk(&deal, fcn(name), args.data(), static_cast<int32_t>(args.size()));
    });
    return v;
  }
};

// A formula parsed on the model's deal, released with the case; the block rows only ask whether
// a block has one.
struct OwnedFormula {
  // The object owns the tree, and copying is ruled out because two owners would free it twice. A
  // block that is given the pointer does not own it: the tests set the block's field back to null
  // before this object and the model go out of scope.
  exprp e = nullptr;
  OwnedFormula(cmop deal, const char *text) { e = cm_pars_expr_str(deal, text); }
  ~OwnedFormula() { free_expr_unlink(e); }
  OwnedFormula(const OwnedFormula &) = delete;
  OwnedFormula &operator=(const OwnedFormula &) = delete;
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
  // A new model for each case keeps balances, marks and error messages of one row from reaching
  // the next.
  for (const Case &c : cases) {
    BlockModel m;
    int jump = 0;
    EXPECT_DOUBLE_EQ(m.eval(c.name, c.args, &jump), c.value) << c.name << ": " << c.reason;
    EXPECT_EQ(jump, 0) << c.reason << ": " << m.msg();
  }
  // This model is kept for three calls, so the changes add up. With a tolerance of 120 the order
  // of the arguments matters: 150 then 100 gives 250, whereas 100 first would be dropped to 0 and
  // leave 150.
  BlockModel m;
  m.c1->class_notional_kind = 4;
  int jump = 0;
  EXPECT_DOUBLE_EQ(m.eval("NOTIONAL_BBAL", {-1}, &jump), 75) << "NOTIONAL_WITH_RULES";
  m.deal.syms.near_zero_tol = 120;
  EXPECT_DOUBLE_EQ(m.eval("BBAL", {1, 1}, &jump), 0)
      << "the deal's tolerance: 100 reads 0 after the first term and again after the second";
  EXPECT_DOUBLE_EQ(m.eval("BBAL", {-1, 1}, &jump), 250) << "150 stands, then 250";
}

// The bad numbers sit at the edges: 4 is one past the last block, -5 one past the root class, and
// 0 is neither a block nor a class. Functions about a class name the class in their message even
// when the argument was meant as a block. Those that read one block's terms, such as MARGIN and
// INDEXVAL, refuse a class as a bad block.
TEST(BlockFamily, ErrorsOfArgumentsAndFunctions) {
  struct Case {
    const char *name;
    std::vector<double> args;
    const char *message;
  } cases[] = {
      {"BBAL", {4}, "Bad block# 4"},
      {"BBAL", {0}, "Bad block# 0"},
      {"BBAL", {-5}, "Bad class# 5"},
      {"ORIG_BBAL", {-2}, "ORIG_BBAL used for class C2 but class not fully defined  ..."},
      {"SHARE", {0}, "SHARE() expects class# (or class's block#) but arg was 0"},
      {"TOTAL_PAYBACK_DUE", {4},
       "TOTAL_PAYBACK_DUE() expects class# (or class's block#) but arg was 4"},
      {"ORIG_DBAL_PCT", {-9}, "Bad class# 9"},
      {"PREV_BBAL", {-2}, "PREV_BBAL used for class C2 but class not fully defined  ..."},
      {"COUPON", {-1}, "COUPON used for class C1 with more than one block  ..."},
      {"AVG_COUPON", {-1}, "AVG_COUPON used for class C1 with more than one block  ..."},
      {"COUPON", {1, 2}, "COUPON() expects at most 1 args, but 2 passed"},
      {"MARGIN", {-1}, "Bad block# -1"},
      {"PDA", {0}, "PDA() expects class# (or class's block#) but arg was 0"},
      {"INDEXVAL", {-1, 3}, "Bad block# -1"},
      {"INDEXVAL", {1}, "INDEXVAL() expects at least 2 args, but only 1 passed"},
      {"HAS_EXPLICIT_MORE_INT_PAYRULE", {-1}, "Bad block# -1"},
      {"OPTIMAL_PRINCPMT", {0}, "OPTIMAL_PRINCPMT() expects class# (or class's block#) but arg was 0"},
  };
  for (const Case &c : cases) {
    BlockModel m;
    int jump = 0;
    m.eval(c.name, c.args, &jump);
    EXPECT_NE(jump, 0) << c.message;
    EXPECT_THAT(m.msg(), HasSubstr(c.message));
  }
  // The constructor switches the allocation on so that the value tests can run; here it is off
  // again. The model's error-check level of 10 is what turns the report into a jump.
  BlockModel m;
  m.deal.sect.cmo_has_excess_sub_alloc = 0;
  int jump = 0;
  m.eval("EXCESS_SUB_AMT", {-1}, &jump);
  EXPECT_NE(jump, 0) << "at error-check level 10";
  EXPECT_THAT(m.msg(), HasSubstr("EXCESS_SUB_AMT used but no EXCESS_SUB_AMT allocation"));
}

// A class declared without its member list (C2): the rows that work on the class's blocks
// refuse it; plain class sums give 0 over no members, and NOTIONAL_BBAL reads the class's own
// balance.
TEST(BlockFamily, ClassWithoutMembers) {
  const char *const named[] = {"ORIG_BBAL",      "BBAL",
                               "OPTIMAL_INTPMT_NON_PAYMONTH", "OPTIMAL_INTPMT",
                               "COUPON",         "NDAYS_ACCRUE_INT",
                               "CAPPED_OPTIMAL_INTPMT",       "PREV_BBAL",
                               "AVG_COUPON",     "AVG_MARGIN"};
  // The expected text starts with the function's own name, so functions that share one
  // implementation must still report the name they were called by.
  for (const char *name : named) {
    BlockModel m;
    int jump = 0;
    m.eval(name, {-2}, &jump);
    EXPECT_NE(jump, 0) << name;
    EXPECT_THAT(m.msg(), HasSubstr(std::string(name) +
                                   " used for class C2 but class not fully defined  ..."));
  }
  const struct {
    const char *name;
    double value;
  } plain[] = {
      {"ACCRUAL_OF", 0},
      {"PRINCPMT", 0},
      {"INTPMT", 0},
      {"COUPONCAP_SHORTFALL", 0},
      {"COUPONCAP_ACCUM_SHORTFALL", 0},
      {"COUPONCAP_SHORTFALL_PAYBACK", 0},
      {"PREPAYPENALTY_PMT", 0},
      {"INTSHORT_ACCUM", 0},
      {"WDBAL_ACCUM", 0},
      {"INTSHORT_CURRENT", 0},
      {"NS_INTSHORT", 0},
      {"NS_INTSHORT_FULL", 0},
      {"PRINCSHORT_PAYBACK", 0},
      {"NOTIONAL_BBAL", 7}, // the class's own balance
  };
  for (const auto &c : plain) {
    BlockModel m;
    // Every row gets a class balance of 7, so the zeros show that those functions sum over members
    // and do not fall back on the class's balance.
    m.c2->class_curbal = 7;
    int jump = 0;
    EXPECT_DOUBLE_EQ(m.eval(c.name, {-2}, &jump), c.value) << c.name;
    EXPECT_EQ(jump, 0) << c.name << ": " << m.msg();
  }
}

namespace {

// One case of a value table: the function, its arguments, what the case sets on the model
// before the call, and the value expected.
struct ValueCase {
  // The set function may be left empty when the model's starting balances are enough; it runs on a
  // fresh model just before the call.
  const char *name;
  std::vector<double> args;
  std::function<void(BlockModel &)> set;
  double value;
  const char *reason;
};

void expect_values(const std::vector<ValueCase> &cases) {
  for (const ValueCase &c : cases) {
    BlockModel m;
    if (c.set) c.set(m);
    int jump = 0;
    // The margin of 1e-12 allows for rounding in sums such as 0.1 + 0.2 and is still far below
    // 0.00001, the smallest amount that a case expects to survive. A jump would leave -1 here and
    // fail this check too.
    EXPECT_NEAR(m.eval(c.name, c.args, &jump), c.value, 1e-12) << c.name << ": " << c.reason;
    EXPECT_EQ(jump, 0) << c.name << ": " << c.reason << ": " << m.msg();
  }
}

// SHORTFALL_EARN_INT AS_BALANCE: the class pays its interest shortfalls in kind.
void pik(cmo_class *c) { c->class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] = 4; }

} // namespace

TEST(BlockFamily, ClassMeasuresAndOtherBalances) {
  // The rows fall into three ways of reading an argument: as a block or a class with a balance of
  // its own, as a class that a block number stands for, and as the head of subclasses to be
  // summed. The reason of a row tells which one it pins down.
  expect_values({
      {"PREV_BBAL", {1, -1}, [](BlockModel &m) {
         m.blk(1)->blk_begbal = 110;
         m.c1->class_begbal = 170;
       }, 280, "a block's and a class's own balance at the start of the period"},
      {"BBAL_NOPIK", {1}, [](BlockModel &m) {
         // The shortfall counts because C1 pays in kind: 100 - 120 = -20, floored at 0. The fourth
         // row leaves that setting out and keeps the full 100.
         pik(m.c1);
         m.blk(1)->blk_accum_shortfall[CMO_SHORTFALL_INTEREST] = 120;
       }, 0, "balance 100 less interest shortfall 120 is floored at 0"},
      {"BBAL_NOPIK", {2}, [](BlockModel &m) {
         pik(m.c1);
         m.blk(2)->blk_accum_shortfall[CMO_SHORTFALL_INTEREST] = 10;
       }, 50, "a block of a tranche paying in kind"},
      {"BBAL_NOPIK", {1}, [](BlockModel &m) {
         m.blk(1)->blk_accum_shortfall[CMO_SHORTFALL_INTEREST] = 120;
       }, 100, "a tranche that does not pay in kind keeps its balance"},
      {"BBAL_NOPIK", {-1}, [](BlockModel &m) {
         // The floor is applied to the class's total, not block by block: 150 - (120 + 10) = 20,
         // whereas flooring the blocks first would give 0 for block 1 and 50 for block 2.
         pik(m.c1);
         m.blk(1)->blk_accum_shortfall[CMO_SHORTFALL_INTEREST] = 120;
         m.blk(2)->blk_accum_shortfall[CMO_SHORTFALL_INTEREST] = 10;
       }, 20, "a class: its own balance 150 less its blocks' shortfalls 130"},
      {"SUPPORTED_BBAL", {-1}, [](BlockModel &m) { m.c1->class_support_curbal = 0.0001; },
       0.0001, "a class value gets no near-zero rule"},
      {"SUPPORTED_BBAL", {1, 2}, [](BlockModel &m) { m.blk(1)->blk_no_support_bal = 1; }, 60,
       "a block left out of support gives nothing"},
      {"SUPPORTED_BBAL", {1, 2}, [](BlockModel &m) { m.blk(1)->blk_flags |= 1; }, 60,
       "a notional or EXCLUDE_FROM_CREDSUPP block (flag bit 0) gives nothing"},
      {"SUPPORTED_BBAL", {3}, nullptr, 0, "a block's value has the near-zero rule"},
      {"ORIG_SUPPORTED_BBAL", {-1, 1}, [](BlockModel &m) { m.c1->class_support_origbal = 90; },
       390, "the class's supported original 90 and block 1's original 300"},
      {"ORIG_DBAL_PCT", {-1}, [](BlockModel &m) { m.deal.clock.bal_totals.deal_orig_bal = 780; },
       50, "390 of 780"},
      {"ORIG_DBAL_PCT", {1}, [](BlockModel &m) { m.deal.clock.bal_totals.deal_orig_bal = 780; },
       50, "a block stands for its class"},
      {"ORIG_DBAL_PCT", {-1}, [](BlockModel &m) { m.deal.clock.bal_totals.deal_orig_bal = 0.01; },
       0, "no percentage of a deal balance of 0.01"},
      {"DBAL_PCT", {-1}, nullptr, 75, "150 of the root's 200"},
      {"DBAL_PCT", {-1}, [](BlockModel &m) { m.root->class_curbal = 0.005; }, 0,
       "no percentage of a root balance of 0.005"},
      {"SHARE", {-4}, nullptr, 1, "the root class"},
      {"SHARE", {-1}, nullptr, 0.75, "150 of its parent's 200"},
      {"SHARE", {3}, [](BlockModel &m) { m.d->class_curbal = 250; }, 1,
       "a parent not above the class gives 1"},
      {"xxxORIG_SUPPORT_PCT", {1, -1}, nullptr, 0, "nothing"},
      {"ALLOC_SHORTFALL", {-1}, [](BlockModel &m) {
         m.c1->class_carried_shortfalls[CMO_SHORTFALL_ALLOCATION] = 5;
       }, 5, "the class's carried allocation shortfall"},
      {"ALLOC_SHORTFALL", {-1}, [](BlockModel &m) {
         m.c1->class_carried_shortfalls[CMO_SHORTFALL_ALLOCATION] = 0.00004;
       }, 0, "below 5e-05"},
      {"CASH_ACCOUNT", {1}, [](BlockModel &m) { m.c1->class_account = 7; }, 7,
       "the cash of block 1's class"},
      {"EXCESS_SUB_AMT", {-4}, [](BlockModel &m) {
         // The state decides and not the amount: C1 and D have collected, so 30 + 12 = 42. The
         // root's 999 stands without that state and is left out.
         m.c1->class_excess.class_excess_sub_state = CMO_EXCESS_SUB_COLLECTED;
         m.c1->class_excess.class_excess_sub_amt = 30;
         m.d->class_excess.class_excess_sub_state = CMO_EXCESS_SUB_COLLECTED;
         m.d->class_excess.class_excess_sub_amt = 12;
         m.root->class_excess.class_excess_sub_amt = 999; // not collected by the root itself
       }, 42, "the sum over the subclasses that collected"},
      {"HAS_EXCESS_SUB", {-1, -3}, [](BlockModel &m) {
         // D comes last and has no such state, yet the answer is 1, so the function answers
         // whether one of its arguments qualifies and does not take the last.
         m.c1->class_excess.class_excess_sub_state = CMO_EXCESS_SUB_BELOW;
       }, 1, "C1 is below a collecting class, D is not"},
      {"BLOCKNO", {-1}, nullptr, -1, "the argument itself"},
      {"PDA", {-1}, [](BlockModel &m) {
         // The smaller of the two counts: min(80, 50) = 50.
         m.c1->class_alloc_princ = 80;
         m.c1->class_account = 50;
       }, 50, "the principal allocated, as far as the cash account pays it"},
      {"PDA", {1, -3}, [](BlockModel &m) {
         // The cap is taken per class before summing: min(30, 50) + min(12, 12) = 42. Block 1
         // stands for C1 here.
         m.c1->class_alloc_princ = 30;
         m.c1->class_account = 50;
         m.d->class_alloc_princ = 12;
         m.d->class_account = 12;
       }, 42, "C1's allocation of 30 within its cash, and D's 12"},
      {"PDA", {-3}, [](BlockModel &m) {
         m.d->class_alloc_princ = 0.00004;
         m.d->class_account = 1;
       }, 0, "below 5e-05"},
      {"OPTIMAL_PRINCPMT", {-1}, [](BlockModel &m) {
         // Three different amounts make the source plain: PDA would give min(30, 10) = 10 from the
         // same fields, while this function reads the period's sum of 80.
         m.c1->class_pay.class_alloc_princ_sum = 80;
         m.c1->class_alloc_princ = 30;
         m.c1->class_account = 10;
       }, 80, "the entitlement, neither the allocation left nor capped by the cash"},
      {"OPTIMAL_PRINCPMT", {1, -3}, [](BlockModel &m) {
         m.c1->class_pay.class_alloc_princ_sum = 25;
         m.d->class_pay.class_alloc_princ_sum = 12;
       }, 37, "block 1 stands for C1, summed with D"},
      {"OPTIMAL_PRINCPMT", {-3}, [](BlockModel &m) {
         // A negative sum passes through, so this function has no floor at 0.
         m.d->class_pay.class_alloc_princ_sum = -6;
       }, -6, "a waterfall that took back more than was given"},
      {"HAS_EXPLICIT_MORE_INT_PAYRULE", {1, 2, 3}, [](BlockModel &m) {
         m.blk(2)->blk_explicit_int_rules = 2;
       }, 1, "block 2 is named by two interest rules"},
      {"HAS_EXPLICIT_MORE_INT_PAYRULE", {1, 2}, [](BlockModel &m) {
         m.blk(1)->blk_explicit_int_rules = m.blk(2)->blk_explicit_int_rules = 3;
       }, 1, "two such blocks still give 1"},
      {"HAS_EXPLICIT_MORE_INT_PAYRULE", {1, 3}, [](BlockModel &m) {
         // The second field holds 2 to show that it is not the one counted; the answer rests on
         // the number of explicit interest rules, which has to be above 1.
         m.blk(1)->blk_explicit_int_rules = 1;
         m.blk(1)->blk_rule_paid_int = 2;
       }, 0, "one interest rule is not more than one"},
      {"HAS_EXPLICIT_MORE_INT_PAYRULE", {2, 1}, [](BlockModel &m) {
         m.blk(2)->blk_explicit_int_rules = 2;
       }, 1, "a later block without them does not take the 1 back"},
  });
}

// The dependency marks: rows of the period's payments raise the payment mark, rows of class
// balances (and BBAL of a class) the balance mark, to 1; a mark already at 2 stays.
TEST(BlockFamily, DependencyMarks) {
  // The two marks are compared in every row, so a row also states which mark must stay at 0. BBAL
  // appears twice because its mark depends on the argument: a class raises the balance mark, a
  // block raises none.
  struct Case {
    const char *name;
    std::vector<double> args;
    uint8_t pay, bal;
  } cases[] = {
      {"PRINCPMT", {1}, 1, 0},          {"CASH_ACCOUNT", {-1}, 1, 0},
      {"NS_INTSHORT", {1}, 1, 0},       {"PDA", {-1}, 1, 0},
      {"SHARE", {-1}, 0, 1},            {"DBAL_PCT", {-1}, 0, 1},
      {"BBAL", {-1}, 0, 1},             {"BBAL", {1}, 0, 0},
      {"ORIG_BBAL", {-1}, 0, 0},        {"INTSHORT_ACCUM", {1}, 0, 0},
  };
  for (const Case &c : cases) {
    BlockModel m;
    int jump = 0;
    m.eval(c.name, c.args, &jump);
    EXPECT_EQ(jump, 0) << c.name << ": " << m.msg();
    EXPECT_EQ(m.deal.items.dyn_value_flag, c.pay) << c.name;
    EXPECT_EQ(m.deal.items.blk_value_flag, c.bal) << c.name;
  }
  BlockModel m;
  // A plain assignment of 1 would pass the table above, where the mark starts at 0; a start at 2
  // shows that the mark can only be raised.
  m.deal.items.dyn_value_flag = 2;
  int jump = 0;
  m.eval("PRINCPMT", {1}, &jump);
  EXPECT_EQ(m.deal.items.dyn_value_flag, 2) << "never lowered";
}

// INDEXVAL(block, index) reads the index through the deal's index services with the need date
// of the block's pay date in the current month: block 1 pays monthly on the 25th of a deal
// whose clock starts on 2024-01-25, so in March it accrues from 2024-02-25, the date its index
// is needed for. The deal's own need dates are back afterwards.
TEST(BlockFamily, IndexvalReadsTheIndexAtTheBlocksPayDate) {
  struct Seen {
    int32_t index = 0, need = 0, need2 = 0;
    blkp block = nullptr;
  };
  // The record is static so that the service below, which captures nothing, can write to it.
  static Seen seen;
  cmo_index_services services;
  services.get_index_val2 = [](cmop d, int32_t index, const char *subname, const char *asset,
                               blkp b, int32_t lag) {
    seen = {index, d->clock.idx_need_date, d->clock.idx_need_date2, b};
    // The result is 4 + 3 = 7 for index 3 and -1 if a sub-name, an asset or a lag is passed, so
    // the value of 7 also proves that INDEXVAL leaves those three unset.
    return subname || asset || lag ? -1.0 : 4.0 + index;
  };
  struct Case {
    uint8_t lags, freq;
    int32_t need2;
    const char *what;
  } cases[] = {
      {0, 1, 22, "the second need date is left alone"},
      {1, 1, 22, "index lags on a monthly grid: still alone"},
      {1, 3, 20240225, "index lags on a grid of several months: the next interest pay date's"},
  };
  for (const Case &c : cases) {
    BlockModel m;
    // Period 1 falls on 2024-01-25 and a period is one month, so period 3 is 2024-03-25, the
    // current date set below. The two have to agree for the block's accrual to start on
    // 2024-02-25.
    m.deal.clock.clock_first_paydate = 20240125;
    m.deal.clock.clock_months = 1;
    m.deal.clock.dci.dci_freq = 1;
    cm_setup_deal_abs_clock_info(&m.deal);
    blkp b = m.blk(1);
    b->b_payday = 25;
    b->b_first_pay_per = 1;
    b->blk_base_stage.stage_daycount = std::make_unique<daycount>();
    m.deal.curper = 3;
    m.deal.curdate = 20240325;
    m.deal.clock.idx_services = &services;
    // The marks 11 and 22 are no dates, so they can't be mistaken for a computed need date. A
    // second date still at 22 inside the call was not touched, and both must be back after it. The
    // second date is replaced only when index lags are in use and the largest block frequency is
    // above 1.
    m.deal.clock.idx_need_date = 11;
    m.deal.clock.idx_need_date2 = 22;
    m.deal.items.uses_index_lags = c.lags;
    m.deal.clock.max_block_freq = c.freq;
    int jump = 0;
    EXPECT_DOUBLE_EQ(m.eval("INDEXVAL", {1, 3}, &jump), 7) << c.what;
    EXPECT_EQ(jump, 0) << c.what << ": " << m.msg();
    EXPECT_EQ(seen.index, 3);
    EXPECT_EQ(seen.block, b);
    EXPECT_EQ(seen.need, 20240225) << c.what;
    EXPECT_EQ(seen.need2, c.need2) << c.what;
    EXPECT_EQ(m.deal.clock.idx_need_date, 11) << "put back";
    EXPECT_EQ(m.deal.clock.idx_need_date2, 22) << "put back";
    // The services belong to the test, so the model lets go of them before it is torn down.
    m.deal.clock.idx_services = nullptr;
  }
}

// EXCEED_ORIG_PCT compares the class's part of the root now and at issue: C1 holds 10.005% of
// the root now and held 10.004% at issue.
TEST(BlockFamily, ExceedOrigPct) {
  // Root balances of 100 make the percentages equal to the class balances, so the amounts can be
  // read as shares. The tolerance enters only without a second argument: 10.004 + 0.01 = 10.014 is
  // not below 10.005. With 2 as the second argument 10.004 is cut to 10.00, which is below it, and
  // the tolerance of 0.01 is ignored.
  const auto parts = [](BlockModel &m, double tol) {
    m.c1->class_curbal = 10.005;
    m.c1->class_origbal = 10.004;
    m.root->class_curbal = 100;
    m.root->class_origbal = 100;
    m.deal.tol.cmo_tolerance_defaults[CMO_TOL_SUB_SHARE] = tol;
  };
  expect_values({
      {"EXCEED_ORIG_PCT", {-1, 2}, [&](BlockModel &m) { parts(m, 0.01); }, 1,
       "the original cut to 10.00 is below 10.005; the tolerance is not added"},
      {"EXCEED_ORIG_PCT", {-1}, [&](BlockModel &m) { parts(m, 0.01); }, 0,
       "10.014 with the tolerance is not below 10.005"},
      {"EXCEED_ORIG_PCT", {-1}, [&](BlockModel &m) { parts(m, 0.0); }, 1, "no tolerance"},
      {"EXCEED_ORIG_PCT", {-1, 3}, [&](BlockModel &m) { parts(m, 0.0); }, 1,
       "10.004 cut to 3 places stays below"},
      {"EXCEED_ORIG_PCT", {-1, 5}, [&](BlockModel &m) {
         // The call sets both shares first and the next line levels them at 10.004; the comparison
         // is strict, so equality gives 0.
         parts(m, 0.0);
         m.c1->class_curbal = 10.004;
       }, 0, "equal parts do not exceed"},
  });
}

TEST(BlockFamily, PaymentsInterestAndCoupons) {
  // The amounts differ by block and by field, so a sum over the wrong blocks or of the wrong field
  // gives another number. Block 3's 0.00004 lies under the 5e-05 limit alone but survives in 5 +
  // 0.00004, since the limit is put to the running result.
  const auto paid = [](BlockModel &m) {
    const double prin[] = {10, 20, 0.00004}, intr[] = {5, 6, 0.00004};
    for (int32_t n = 1; n <= 3; ++n) {
      m.blk(n)->blk_prin_paid = prin[n - 1];
      m.blk(n)->blk_int_paid = intr[n - 1];
      m.blk(n)->blk_accrual = n;
      m.blk(n)->blk_ppen_paid = 0.5 * n;
      m.blk(n)->blk_period_int = 100.0 * n;
      m.blk(n)->blk_cpncap_short = n;
      m.blk(n)->blk_accum_shortfall[CMO_SHORTFALL_COUPONCAP] = 10.0 * n;
      m.blk(n)->blk_cpcap_paidback = 0.25 * n;
      m.blk(n)->b_ndays_accrue = 29 + n;
      // A calculation period equal to the current one says that the block's interest is already
      // there. The functions then read the recorded amounts, and no interest service has to be
      // installed for these cases.
      m.blk(n)->b_int_per = m.deal.curper; // the interest step has been
    }
  };
  // Sums and last values stand side by side: CAPPED_OPTIMAL_INTPMT of C1 is 100 + 200 - (1 + 2) =
  // 297, while NDAYS_ACCRUE_INT of blocks 1 and 3 is block 3's 29 + 3 = 32 and not 62.
  expect_values({
      {"PRINCPMT", {-1}, paid, 30, "a class sums its blocks"},
      {"INTPMT", {1, 3}, paid, 5.00004, "the near-zero rule is on the running result"},
      {"INTPMT", {3}, paid, 0, "0.00004 is below 5e-05"},
      {"ACCRUAL_OF", {-1, 3}, paid, 6, "accruals of the period"},
      {"PREPAYPENALTY_PMT", {-1}, paid, 1.5, "penalties paid"},
      {"OPTIMAL_INTPMT", {-1, 3}, paid, 600, "interest the step recorded"},
      {"CAPPED_OPTIMAL_INTPMT", {-1}, paid, 297, "less the coupon-cap shortfalls 1 and 2"},
      {"COUPONCAP_SHORTFALL", {-1}, paid, 3, "shortfalls of the period"},
      {"COUPONCAP_ACCUM_SHORTFALL", {2}, paid, 20, "accumulated"},
      {"COUPONCAP_SHORTFALL_PAYBACK", {-1}, paid, 0.75, "paid back"},
      {"NDAYS_ACCRUE_INT", {-1}, paid, 30, "a class: its first member's days"},
      {"NDAYS_ACCRUE_INT", {1, 3}, paid, 32, "the last argument, not a sum"},
      {"OPTIMAL_INTPMT", {1}, [](BlockModel &m) {
         // The calculation period is not set here, yet the recorded 7 is read as it stands,
         // because the current period lies before the start period of 5.
         m.blk(1)->blk_period_int = 7;
         m.deal.clock.startper = 5; // before the run nothing is computed
       }, 7, "before the run"},
  });
}

// Coupons, margins and their averages weighted by the previous period's balance.
TEST(BlockFamily, CouponsMarginsAndAverages) {
  // Blocks 1 and 3 float and block 2 is fixed. The balances at the start of the period are the
  // weights, and they differ from the current balances, so an average that used the wrong ones
  // would show.
  const auto rates = [](BlockModel &m) {
    const double cpn[] = {4, 6, 8}, beg[] = {100, 300, 50}, mgn[] = {0.5, 0.7, 0};
    for (int32_t n = 1; n <= 3; ++n) {
      m.blk(n)->blk_curcpn = cpn[n - 1];
      m.blk(n)->blk_begbal = beg[n - 1];
      m.blk(n)->blk_base_stage.stage_margin.value = mgn[n - 1];
    }
    m.blk(1)->blk_float = 1;
    m.blk(3)->blk_float = 1;
  };
  expect_values({
      {"COUPON", {2}, rates, 6, "a fixed block's coupon"},
      {"COUPON", {-3}, rates, 8, "a class of one block"},
      {"MARGIN", {2}, rates, 0.7, "the stage's margin"},
      {"AVG_COUPON", {1, 2}, rates, 5.5, "(4 x 100 + 6 x 300) / 400"},
      {"AVG_COUPON", {1, 2}, [&](BlockModel &m) {
         rates(m);
         // With both weights at 0 the average is 0 and no division by the sum of weights may take
         // place.
         m.blk(1)->blk_begbal = m.blk(2)->blk_begbal = 0;
       }, 0, "no weight"},
      {"AVG_MARGIN", {1, 2, 3}, rates, 0.5,
       "block 2 is fixed and block 3 has no margin: only block 1 counts"},
  });
}

TEST(BlockFamily, ShortfallsWritedownsAndPaybacks) {
  // Each kind of shortfall has its own order of size, multiplied by the block number, so a result
  // tells both which kind was read and from which blocks: 300 is 100 + 200, the interest kind of
  // blocks 1 and 2.
  const auto owed = [](BlockModel &m) {
    for (int32_t n = 1; n <= 3; ++n) {
      block &b = *m.blk(n);
      b.blk_accum_shortfall[CMO_SHORTFALL_INTEREST_LOSS] = 1000.0 * n;
      b.blk_accum_shortfall[CMO_SHORTFALL_INTEREST] = 100.0 * n;
      b.blk_accum_shortfall[CMO_SHORTFALL_PRINCIPAL] = 10.0 * n;
      b.blk_accum_shortfall[CMO_SHORTFALL_COUPONCAP] = 1.0 * n;
      b.blk_accum_shortfall[CMO_SHORTFALL_WDBALINT] = 0.5 * n;
      b.blk_wdbal = 10000.0 * n;
      b.blk_cur_shortfall[CMO_SHORTFALL_INTEREST] = 2.0 * n;
      b.blk_cur_shortfall[CMO_SHORTFALL_PRINCIPAL] = 3.0 * n;
      b.blk_shortfall_int = 0.1 * n;
      b.blk_shortfall_repaid = 0.2 * n;
      b.blk_princshort_paidback = 0.3 * n;
      b.blk_wdbalint_paid = 0.4 * n;
    }
    // Writedown interest is also carried by the class itself. C1 gives 0.5 + 1 + 0.25 = 1.75 and D
    // gives 1.5 + 4 = 5.5, so the root comes to 7.25. The sum goes over the leaf classes, so C1's
    // block list, which the root also holds, is not counted twice.
    m.c1->class_carried_shortfalls[CMO_SHORTFALL_WDBALINT] = 0.25;
    m.d->class_carried_shortfalls[CMO_SHORTFALL_WDBALINT] = 4;
    m.c1->class_wdbalint_due = 2;
    m.d->class_wdbalint_due = 3;
  };
  expect_values({
      {"INTSHORT_ACCUM", {-1}, owed, 300, "class sum"},
      {"PRINCSHORT_ACCUM", {1, 3}, owed, 40, "per block"},
      {"xxxx_INTERNAL_USE_INTSHORT_LOSS_ACCUM", {-1}, owed, 3000, "from losses"},
      {"WDBAL_ACCUM", {-1}, owed, 30000, "writedown balances"},
      {"INTSHORT_CURRENT", {-1}, owed, 6, "of the period"},
      {"PRINCSHORT_CURRENT", {2}, owed, 6, "of the period"},
      {"INTSHORT_COMPOUND", {-1}, owed, 0.3, "compounding"},
      {"INTSHORT_PAYBACK", {-1}, owed, 0.6, "paid back"},
      {"PRINCSHORT_PAYBACK", {-1}, owed, 0.9, "paid back"},
      {"WDBALINT_PAYBACK", {3}, owed, 1.2, "paid back"},
      {"WDBALINT_ACCUM", {-1}, owed, 1.75, "a leaf: its blocks' 1.5 and its own 0.25"},
      {"WDBALINT_ACCUM", {-4}, owed, 7.25, "the root: over its leaves C1 (1.75) and D (5.5)"},
      {"WDBALINT", {-4}, owed, 5, "the period's, over the leaves"},
      {"WDBALINT", {3}, owed, 3, "a block stands for its class"},
  });
}

// Net-shortfall interest of the period counts only for blocks that have it this period; the
// accumulated components have no near-zero rule.
TEST(BlockFamily, NetShortfallInterest) {
  const auto ns = [](BlockModel &m) {
    for (int32_t n = 1; n <= 2; ++n) {
      block &b = *m.blk(n);
      // The components of block n are n, 2n, 3n and 4n, which makes 10 for block 1. The
      // accumulated ones are ten times as large and lie in four consecutive shortfall slots from
      // the full-prepayment one, in the same order: full, partial, loss, SSRA. Reordering those
      // slots would break the offset by k.
      for (int32_t k = 0; k < 4; ++k) {
        b.blk_cur_nsints[k] = (k + 1) * n;
        b.blk_accum_shortfall[CMO_SHORTFALL_NSINT_FULLPREPAY + k] = 10.0 * (k + 1) * n;
      }
    }
    // Block 2 keeps its amounts of 2, 4, 6 and 8 but has no flag, so the period's functions must
    // go by the flag and not by the amounts. The accumulated ones ignore it: 100 + 200 = 300.
    m.blk(1)->blk_has_cur_nsints = 1;
  };
  expect_values({
      {"NS_INTSHORT", {1}, ns, 10, "the four components, the loss component among them"},
      {"NS_INTSHORT_FULL", {1}, ns, 1, "full"},
      {"NS_INTSHORT_PART", {1}, ns, 2, "partial"},
      {"NS_INTSHORT_SSRA", {1}, ns, 4, "SSRA, after the loss component"},
      {"NS_INTSHORT", {2}, ns, 0, "block 2 has none this period"},
      {"NS_INTSHORT", {-1}, ns, 10, "a class: only block 1"},
      {"NS_INTSHORT_ACCUM", {-1}, ns, 300, "accumulated over both blocks"},
      {"NS_INTSHORT_ACCUM_SSRA", {2}, ns, 80, "accumulated SSRA"},
      {"NS_INTSHORT_ACCUM_FULL", {3}, [](BlockModel &m) {
         // The same 0.00001 is used in the next case for the period's component, where it reads as
         // 0; the pair separates the two rules.
         m.blk(3)->blk_accum_shortfall[CMO_SHORTFALL_NSINT_FULLPREPAY] = 0.00001;
       }, 0.00001, "no near-zero rule"},
      {"NS_INTSHORT_FULL", {3}, [](BlockModel &m) {
         m.blk(3)->blk_has_cur_nsints = 1;
         m.blk(3)->blk_cur_nsints[0] = 0.00001;
       }, 0, "below 5e-05"},
  });
}

// TOTAL_PAYBACK_DUE adds each item the class's SHORTFALL_PAYBACK does not set FALSE; the
// writedown setting covers the writedown balance and its interest.
TEST(BlockFamily, TotalPaybackDue) {
  // The seven items are powers of two, so a total shows exactly which of them were added. One
  // block makes 127 and C1's two blocks make 254. Without the writedown balance and its interest a
  // block makes 127 - 96 = 31, so C1 gives 62.
  const auto owed = [](BlockModel &m) {
    for (int32_t n = 1; n <= 3; ++n) {
      block &b = *m.blk(n);
      b.blk_accum_shortfall[CMO_SHORTFALL_INTEREST_LOSS] = 1;
      b.blk_accum_shortfall[CMO_SHORTFALL_INTEREST] = 2;
      b.blk_accum_shortfall[CMO_SHORTFALL_PRINCIPAL] = 4;
      b.blk_accum_shortfall[CMO_SHORTFALL_COUPONCAP] = 8;
      b.blk_accum_shortfall[CMO_SHORTFALL_NSINT_SSRA] = 16;
      b.blk_wdbal = 32;
      b.blk_accum_shortfall[CMO_SHORTFALL_WDBALINT] = 64;
    }
  };
  const auto without = [&](std::vector<int32_t> kinds) {
    // The kinds are captured by value because the returned function runs after this call has
    // ended. The settings go to C1 alone, so D keeps its full 127 in the last case, which adds up
    // to 62 + 127 = 189.
    return [=](BlockModel &m) {
      owed(m);
      for (int32_t k : kinds) m.c1->class_shortfalls_payback[k] = CMO_FALSE_CODE;
    };
  };
  expect_values({
      {"TOTAL_PAYBACK_DUE", {-1}, owed, 254, "every item of both blocks: 2 x 127"},
      {"TOTAL_PAYBACK_DUE", {1}, owed, 254, "a block stands for its class"},
      {"TOTAL_PAYBACK_DUE", {-1}, without({CMO_SHORTFALL_PRINCIPAL_LOSS}), 62,
       "writedowns FALSE leaves out the writedown balance and its interest"},
      {"TOTAL_PAYBACK_DUE", {-1}, without({CMO_SHORTFALL_NSINT, CMO_SHORTFALL_COUPONCAP}), 206,
       "no net-shortfall or coupon-cap items"},
      {"TOTAL_PAYBACK_DUE", {-1},
       without({CMO_SHORTFALL_INTEREST_LOSS, CMO_SHORTFALL_INTEREST, CMO_SHORTFALL_PRINCIPAL,
                CMO_SHORTFALL_COUPONCAP, CMO_SHORTFALL_NSINT, CMO_SHORTFALL_PRINCIPAL_LOSS}),
       0, "all six FALSE"},
      {"TOTAL_PAYBACK_DUE", {-1, -3}, without({CMO_SHORTFALL_PRINCIPAL_LOSS}), 189,
       "each class with its own settings: C1 62, D 127"},
  });
}

namespace {

// Interest services that stand for the interest step: blocks 1 and 3 pay this period, block 2
// does not; the earnings of a block are 10 times its number and are counted, the earnings of a
// paying block are computed once a period from the run's start, a coupon computed for a block
// is 9.
struct FakeInterest {
  // The services capture nothing and reach the counters through the static pointer, so one object
  // can be in use at a time. It must exist before a call that computes interest, and the counters
  // tell how often the functions really computed.
  int earnings = 0, coupons = 0;
  cm_block_interest_services services;
  static FakeInterest *current;
  FakeInterest() {
    current = this;
    // Besides returning the amount, the service stamps the block with the current period. That
    // stamp is what keeps a second request in the same period from computing again.
    services.earnings_on_block = [](cmop deal, blkp b, int32_t, int32_t) {
      ++current->earnings;
      b->b_int_per = deal->curper;
      b->blk_period_int = 10.0 * b->blk_no;
      return b->blk_period_int;
    };
    services.earnings_if_due = [](cmop deal, blkp b) {
      // Three conditions must hold: the block has no interest for this period yet, it is not block
      // 2, and the run has started. The accrual days are passed on but the service above does not
      // use them.
      if (b->b_int_per != deal->curper && b->blk_no != 2 && deal->clock.startper <= deal->curper)
        current->services.earnings_on_block(deal, b, b->b_ndays_accrue, 1);
    };
    // The shortfall is a fixed 1 and is stamped with the period, as the earnings are, in a field
    // of its own.
    services.couponcap_shortfall = [](cmop deal, blkp b) {
      b->b_cpcap_per = deal->curper;
      b->blk_cpncap_short = 1;
    };
    services.block_coupon = [](cmop, blkp, int32_t) {
      ++current->coupons;
      return 9.0;
    };
    services.block_is_due = [](cmop, blkp b) { return b->blk_no == 2 ? 0 : 1; };
    cm_install_block_interest_services(&services);
  }
  ~FakeInterest() {
    // The installed services are shared by the whole program, so they are taken out here. A
    // pointer left behind would dangle, and the tests that expect no services would find some.
    cm_install_block_interest_services(nullptr);
    current = nullptr;
  }
};
FakeInterest *FakeInterest::current = nullptr;

// A model in period 3 of a run started in period 1 in which the interest step has reached no
// block yet.
struct RunModel : BlockModel {
  // The blocks' calculation period is left as built, so it does not match period 3 and interest
  // counts as still to be computed. A start period at or below the current one is needed as well,
  // since before the run nothing is computed.
  RunModel() {
    deal.curper = 3;
    deal.clock.startper = 1;
  }
};

} // namespace

// A block whose notional balance a formula defines reads its optimal-interest balance in the
// periods of the run in which it pays, which is not built yet; in any other period its current
// balance stands. Of the fake interest step block 1 pays and block 2 does not.
TEST(BlockFamily, FormulaNotionalBlockIsASeamWhenItPaysInTheRun) {
  // The start period is 2 in all the rows, so period 1 lies before the run. There the pay test is
  // not reached, which is why the second row gives block 2's balance without asking whether it
  // pays. The last row lacks the services and fails at that test, although block 2 would not pay.
  struct Case {
    int32_t block, curper;
    bool services;
    double value;        // when no error is expected
    const char *message; // the error expected, or NULL
  } cases[] = {
      {1, 1, true, 100, nullptr},   // before the run
      {2, 1, true, 60, nullptr},    // before the run, not paying
      {2, 2, true, 60, nullptr},    // in the run, not paying this period
      {1, 2, true, 0, "BBAL of a block with a notional-balance formula A is not supported yet"},
      {1, 3, true, 0, "BBAL of a block with a notional-balance formula A is not supported yet"},
      {2, 2, false, 0, "The block interest services"}, // the pay test needs the payment layer
  };
  for (const Case &c : cases) {
    // The optional lets a row run without services. When it holds a fake, the fake is built before
    // the model and goes after it.
    std::optional<FakeInterest> fake;
    if (c.services) fake.emplace();
    BlockModel m;
    OwnedFormula notional(&m.deal, "0");
    // Both blocks point to one formula that neither owns, so it is freed once, by its holder.
    for (int32_t n = 1; n <= 2; ++n) {
      m.blk(n)->blk_notional = 5;
      m.blk(n)->blk_notional_end = notional.e;
    }
    m.deal.clock.startper = 2;
    m.deal.curper = c.curper;
    int jump = 0;
    const double v = m.eval("BBAL", {static_cast<double>(c.block)}, &jump);
    const std::string what = "block " + std::to_string(c.block) + " period " +
                             std::to_string(c.curper);
    if (c.message) {
      EXPECT_NE(jump, 0) << what;
      EXPECT_THAT(m.msg(), HasSubstr(c.message)) << what;
    } else {
      EXPECT_EQ(jump, 0) << what << ": " << m.msg();
      EXPECT_DOUBLE_EQ(v, c.value) << what;
    }
    // The formula was declared after the model and is therefore destroyed first; without this the
    // model would be torn down with pointers to a freed tree.
    for (int32_t n = 1; n <= 2; ++n) m.blk(n)->blk_notional_end = nullptr;
  }
}

// Interest asked before the interest step reaches a block is computed then, once a period, for
// the blocks the function is about.
TEST(BlockFamily, InterestComputedOnFirstUse) {
  FakeInterest fake;
  RunModel m;
  int jump = 0;
  // Block 1 gives 10 x 1 = 10. Block 2 is not due, so it is skipped by the service and adds the 0
  // it started with.
  EXPECT_DOUBLE_EQ(m.eval("OPTIMAL_INTPMT", {1, 2}, &jump), 10)
      << "block 1 pays and is computed; block 2 does not pay and has no interest yet";
  EXPECT_EQ(fake.earnings, 1);
  EXPECT_DOUBLE_EQ(m.eval("OPTIMAL_INTPMT", {1}, &jump), 10);
  EXPECT_EQ(fake.earnings, 1) << "the second call finds the period's interest";
  // The variant for blocks that do not pay turns the choice round: block 1 is due and adds
  // nothing, block 2 is computed and gives 20, which brings the count to 2.
  EXPECT_DOUBLE_EQ(m.eval("OPTIMAL_INTPMT_NON_PAYMONTH", {-1}, &jump), 20)
      << "only block 2, which does not pay, computed now";
  EXPECT_EQ(fake.earnings, 2);
  OwnedFormula cap(&m.deal, "0");
  // The presence of a cap formula is what makes the call ask for the shortfall: 10 x 3 - 1 = 29.
  // The formula's own value of 0 plays no part, because the fake answers 1 whatever the formula
  // says.
  m.blk(3)->blk_cpncap_expr = cap.e;
  EXPECT_DOUBLE_EQ(m.eval("CAPPED_OPTIMAL_INTPMT", {3}, &jump), 29)
      << "interest 30 less the coupon-cap shortfall 1 computed with it";
  m.blk(3)->blk_cpncap_expr = nullptr;
  EXPECT_EQ(jump, 0) << m.msg();
  // With the start period at 4, period 3 lies before the run. The cleared stamp would otherwise
  // call for a new computation; the count staying at 3 shows that the start period is looked at
  // too, and the recorded 30 is read.
  m.deal.clock.startper = 4;
  m.blk(3)->b_int_per = 0;
  EXPECT_DOUBLE_EQ(m.eval("OPTIMAL_INTPMT", {3}, &jump), 30) << "before the run: nothing computed";
  EXPECT_EQ(fake.earnings, 3) << "block 3 computed in the capped call, not again before the run";
}

// COUPON of a floating block the interest step has not reached computes the coupon but leaves
// the block as it was; a coupon formula asking for its own block meets the in-progress mark.
TEST(BlockFamily, CouponLeavesNoTraceAndCatchesRecursion) {
  // The stamp of period 2 makes block 1's coupon stale in period 3, so the service is asked and
  // gives 9 in place of the stored 4. Putting the coupon and the stamp back matters because the
  // interest step must still find the block as not yet computed.
  FakeInterest fake;
  RunModel m;
  block &b = *m.blk(1);
  b.blk_float = 1;
  b.blk_curcpn = 4;
  b.b_int_per = 2;
  int jump = 0;
  EXPECT_DOUBLE_EQ(m.eval("COUPON", {1}, &jump), 9);
  EXPECT_EQ(jump, 0) << m.msg();
  EXPECT_DOUBLE_EQ(b.blk_curcpn, 4) << "the coupon is put back";
  EXPECT_EQ(b.b_int_per, 2) << "and the calculation period";
  // The mark stands for a calculation already under way. The call has to stop before it reaches
  // the service, which the count of 1 coupon from the first call confirms, and it must not clear a
  // mark that the outer calculation still relies on.
  b.b_int_per = CMO_INT_PER_COMPUTING;
  m.eval("COUPON", {1}, &jump);
  EXPECT_NE(jump, 0);
  EXPECT_THAT(m.msg(), HasSubstr("Recursive reference on COUPON calc (deal"));
  EXPECT_EQ(fake.coupons, 1);
  EXPECT_EQ(b.b_int_per, CMO_INT_PER_COMPUTING) << "the block is left as it was found";
}

// Without the payment layer's services a function that must compute says so.
TEST(BlockFamily, InterestWithoutServicesIsASeam) {
  // No fake is built here, so this test also relies on the earlier ones having taken theirs out.
  // Block 1 has no interest for period 3 and the run has started, so the function can't answer
  // from recorded amounts and must stop with the message.
  RunModel m;
  int jump = 0;
  m.eval("OPTIMAL_INTPMT", {1}, &jump);
  EXPECT_NE(jump, 0);
  EXPECT_THAT(m.msg(), HasSubstr("The block interest services"));
  EXPECT_THAT(m.msg(), HasSubstr("is not supported yet"));
}
