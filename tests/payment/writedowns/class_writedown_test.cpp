// The period's loss writedowns over the class trees: the methods by which a class passes its
// writedown on, its limits, the by-rule pass, the measuring modes, the combine classes and the
// root's target.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expr/parseval.h"
#include "parser/front/expr_prepare.h"
#include "payment/writedowns/class_tree_deal.h"
#include "payment/writedowns/class_writedown.h"
#include "payment/writedowns/writedown_state.h"
#include "support/taking_trap.h"

namespace {

constexpr double kTol = 1e-9;

// Root over a senior class A (block 1, balance 100) and a junior class B (block 2, balance 50),
// every class writing down by current balances; block 3 (balance 60) is free for a combine
// class.
struct LossTree : ClassTreeDeal {
  classp a, b, root;

  explicit LossTree(uint8_t method = CMO_WDBAL_SUBORD) : ClassTreeDeal("LOSS", 3) {
    deal.vect_len = 6;
    const double bal[] = {100.0, 50.0, 60.0};
    for (int32_t i = 1; i <= 3; ++i) blk(i)->blk_curbal = blk(i)->blk_origbal = bal[i - 1];
    a = leaf("A", {1});
    b = leaf("B", {2});
    root = add_class("ROOT", {}, {a, b});
    root->class_writedown_bal = method;
    deal.items.cmo_root_classp = root;
    set_tops({root});
  }
  classp leaf(const char *name, std::initializer_list<int32_t> members) {
    classp c = add_class(name, members);
    c->class_writedown_bal = CMO_WDBAL_PRORATA;
    c->class_writedown_prorata_basis = 1; // CURBAL
    return c;
  }
  // Writes the root down by the amount; the amount left and the messages.
  std::vector<std::string> write(double &amount, int32_t by_rule = 0, double *measure = nullptr) {
    TakingTrap trap(&deal, true);
    cm_writedown_class(&deal, root, &amount, by_rule, measure);
    return trap.messages;
  }
};

TEST(ClassWritedown, TheMethodSpreadsTheLossOverTheSubclasses) {
  struct Case {
    uint8_t method;
    double amount;
    double a, b, left, applied;
    const char *why;
  } cases[] = {
      {CMO_WDBAL_SUBORD, 30.0, 100.0, 20.0, 0.0, 30.0, "the junior class first"},
      {CMO_WDBAL_SUBORD, 80.0, 70.0, 0.0, 0.0, 80.0, "then the senior one"},
      {CMO_WDBAL_SUBORD, 200.0, 0.0, 0.0, 50.0, -50.0,
       "past the balance: the excess comes back, the root ends at 0"},
      {CMO_WDBAL_PRORATA, 30.0, 80.0, 40.0, 0.0, 30.0, "by current balances, 100:50"},
      {CMO_WDBAL_PRORATA_BY_GROUP, 30.0, 80.0, 40.0, 0.0, 30.0, "as pro rata"},
      {CMO_WDBAL_RULES, 30.0, 100.0, 50.0, 30.0, 30.0, "RULES passes nothing on"},
      {CMO_WDBAL_PRORATA_BY_RULES, 30.0, 100.0, 50.0, 30.0, 30.0, "nor does PRORATA_BY_RULES"},
  };
  for (const Case &c : cases) {
    LossTree t(c.method);
    double amount = c.amount;
    EXPECT_EQ(t.write(amount), std::vector<std::string>{}) << c.why;
    EXPECT_NEAR(t.bal(1), c.a, kTol) << c.why;
    EXPECT_NEAR(t.bal(2), c.b, kTol) << c.why;
    EXPECT_NEAR(amount, c.left, kTol) << c.why;
    const cm_class_writedown &w = cm_class_wd(&t.deal, t.root);
    EXPECT_NEAR(w.wd_applied, c.applied, kTol) << c.why;
    EXPECT_NEAR(w.wd_period, (100.0 - c.a) + (50.0 - c.b), kTol) << c.why;
    EXPECT_NEAR(t.blk(2)->blk_writedown, 50.0 - c.b, kTol) << c.why;
    EXPECT_NEAR(t.root->class_curbal, std::max(0.0, 150.0 - c.amount), kTol) << c.why;
  }
}

TEST(ClassWritedown, ALeafSplitsItsWritedownOverItsBlocksByBalance) {
  LossTree t;
  classp both = t.leaf("AB", {1, 3}); // 100 and 60
  t.set_tops({both});
  double amount = 40.0;
  cm_writedown_class(&t.deal, both, &amount, 0, nullptr);
  EXPECT_NEAR(t.bal(1), 75.0, kTol);
  EXPECT_NEAR(t.bal(3), 45.0, kTol);
  EXPECT_NEAR(amount, 0.0, kTol);
  EXPECT_NEAR(cm_class_wd(&t.deal, both).wd_period, 40.0, kTol);
}

TEST(ClassWritedown, WriteupBalFalseIgnoresANegativeAmount) {
  LossTree t;
  t.root->class_writeup_bal = CMO_FALSE_CODE;
  double amount = -10.0;
  t.write(amount);
  EXPECT_NEAR(t.bal(2), 50.0, kTol);
  EXPECT_NEAR(amount, -10.0, kTol);
}

TEST(ClassWritedown, AClassBelowHalfAMilOrWithAnUnknownMethodIsRefusedOrSkipped) {
  LossTree t(99);
  double amount = 10.0;
  EXPECT_EQ(t.write(amount), std::vector<std::string>{"CM_WRITEDOWN bad writedown_bal_type (99)"});
  LossTree empty;
  empty.blk(1)->blk_curbal = empty.blk(2)->blk_curbal = 0.0;
  empty.set_tops({empty.root});
  amount = 10.0;
  EXPECT_EQ(empty.write(amount), std::vector<std::string>{});
  EXPECT_NEAR(amount, 10.0, kTol);
}

// WRITEDOWN_LIMIT BALANCE keeps class B at no less than its formula's value; the root's
// WRITEDOWN_TARGET_BALANCE replaces the bond value as the pass's target.
TEST(ClassWritedown, TheBalanceLimitAndTheTargetBalanceFormulas) {
  struct Case {
    const char *limit, *target;
    double a, b;
    const char *why;
  } cases[] = {
      {"45", "120", 75.0, 45.0, "30 of loss: B stops at 45, A takes the other 25"},
      {"60", "120", 70.0, 50.0, "a limit above the balance takes nothing"},
      {nullptr, "140", 100.0, 40.0, "the target formula sets the loss to 10"},
  };
  for (const Case &c : cases) {
    LossTree t;
    t.add_group(0);
    if (c.limit) {
      t.b->class_writedown_limit = CMO_WDLIMIT_BALANCE;
      t.b->class_writedown_limit_expr = cm_pars_expr_str(&t.deal, c.limit);
    }
    t.root->class_writedown_target_bal_expr = cm_pars_expr_str(&t.deal, c.target);
    TakingTrap trap(&t.deal, true);
    cm_writedown_losses(&t.deal, 1);
    EXPECT_EQ(trap.messages, std::vector<std::string>{}) << c.why;
    EXPECT_NEAR(t.bal(1), c.a, kTol) << c.why;
    EXPECT_NEAR(t.bal(2), c.b, kTol) << c.why;
    // The fixture's classes do not own their formulas.
    if (t.b->class_writedown_limit_expr) free_expr_unlink(t.b->class_writedown_limit_expr);
    free_expr_unlink(t.root->class_writedown_target_bal_expr);
    t.b->class_writedown_limit_expr = t.root->class_writedown_target_bal_expr = nullptr;
  }
}

TEST(ClassWritedown, AnOptimalLimitIsRefused) {
  LossTree t;
  t.b->class_writedown_limit = CMO_WDLIMIT_OPTIMAL;
  double amount = 10.0;
  const std::vector<std::string> messages = t.write(amount);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0],
            "Optimal-balance writedown limit of a class cm_writedown_class is not supported yet");
}

// A payment rule took 20 off class B (its principal loss of the period): the by-rule pass takes
// it off B's block, every subclass visited whatever the amount.
TEST(ClassWritedown, TheByRulePassBringsTheBlocksDownToTheRuleBalance) {
  for (uint8_t method : {CMO_WDBAL_SUBORD, CMO_WDBAL_PRORATA}) {
    LossTree t(method);
    t.b->class_princ_loss = 20.0;
    t.deal.items.rules.classes.writedowns_paid = 1;
    TakingTrap trap(&t.deal, true);
    cm_writedown_losses(&t.deal, 0);
    EXPECT_EQ(trap.messages, std::vector<std::string>{}) << int{method};
    EXPECT_NEAR(t.bal(1), 100.0, kTol) << int{method};
    EXPECT_NEAR(t.bal(2), 30.0, kTol) << int{method};
    EXPECT_NEAR(t.b->class_curbal, 30.0, kTol) << "refreshed after the pass";
    EXPECT_NEAR(cm_calc_rule_writedown_amt(&t.deal, t.b), 0.0, kTol) << "taken once";
  }
}

TEST(ClassWritedown, TheRuleWritedownAmountIsWhatTheBlocksCarryOverTheClass) {
  LossTree t;
  t.b->class_princ_loss = 20.0;
  EXPECT_NEAR(cm_calc_rule_writedown_amt(&t.deal, t.b), 20.0, kTol);
  EXPECT_NEAR(cm_calc_rule_writedown_amt(&t.deal, t.a), 0.0, kTol);
  t.root->class_princ_loss = -5.0; // a class above its parts: never negative
  EXPECT_NEAR(cm_calc_rule_writedown_amt(&t.deal, t.root), 0.0, kTol);
  t.blk(2)->blk_notional = 1; // a notional block carries nothing
  EXPECT_NEAR(cm_calc_rule_writedown_amt(&t.deal, t.b), 0.0, kTol);
}

TEST(ClassWritedown, TheMeasuringModesChangeNoBalance) {
  LossTree t;
  for (int32_t i = 1; i <= 2; ++i) cm_block_wd(&t.deal, t.blk(i)).uwd_on = 1;
  double amount = 80.0, measure = -1.0;
  t.write(amount, 0, &measure);
  EXPECT_NEAR(measure, 80.0, kTol);
  EXPECT_NEAR(cm_block_wd(&t.deal, t.blk(2)).unreal_wd, 50.0, kTol);
  EXPECT_NEAR(cm_block_wd(&t.deal, t.blk(1)).unreal_wd, 30.0, kTol);
  EXPECT_NEAR(t.bal(1) + t.bal(2), 150.0, kTol);
  EXPECT_NEAR(t.root->class_curbal, 150.0, kTol);
  amount = 30.0;
  t.write(amount, 1, &measure);
  EXPECT_NEAR(measure, 30.0, kTol) << "the implied mode measures the implied writedowns";
  EXPECT_NEAR(cm_block_wd(&t.deal, t.blk(2)).implied_wd, 30.0, kTol);
  EXPECT_NEAR(t.bal(2), 50.0, kTol);
}

// The root writes down to group 0's bond value of the collateral period.
TEST(ClassWritedown, TheLossesPassWritesTheRootDownToTheBondValue) {
  struct Case {
    int32_t losses;
    uint8_t method;
    double bond_value, a, b;
    const char *why;
  } cases[] = {
      {1, CMO_WDBAL_SUBORD, 120.0, 100.0, 20.0, "150 of bonds over 120 of collateral"},
      {1, CMO_WDBAL_SUBORD, 149.99996, 100.0, 50.0, "a difference below 5e-05 is none"},
      {0, CMO_WDBAL_SUBORD, 120.0, 100.0, 50.0, "the losses switch off"},
      {1, CMO_WDBAL_RULES, 120.0, 100.0, 50.0, "a RULES root leaves it to the rules"},
  };
  for (const Case &c : cases) {
    LossTree t(c.method);
    group *g0 = t.add_group(0);
    t.deal.clock.collatper = 2;
    g0->run.GP_vbondvals[2] = c.bond_value;
    TakingTrap trap(&t.deal, true);
    cm_writedown_losses(&t.deal, c.losses);
    EXPECT_EQ(trap.messages, std::vector<std::string>{}) << c.why;
    EXPECT_NEAR(t.bal(1), c.a, kTol) << c.why;
    EXPECT_NEAR(t.bal(2), c.b, kTol) << c.why;
  }
}

// A ROOTLIST root hands each group's class the group's loss: A (group 1) over its collateral
// of 90, B (group 2) over 45; a root loss the groups do not explain is reported at level 10.
TEST(ClassWritedown, ARootListRootWritesEachGroupsClassDownToItsCollateral) {
  struct Case {
    double bond_value;
    int8_t kind2;
    double a, b;
    bool reported;
    const char *why;
  } cases[] = {
      {135.0, CMO_GROUP_ORDINARY, 90.0, 45.0, false, "the groups' losses make the root's"},
      {125.0, CMO_GROUP_ORDINARY, 90.0, 45.0, true, "10 of the root's loss has no group"},
      {140.0, CMO_GROUP_XRS_WACIO, 90.0, 50.0, false, "an XRS WACIO group's class takes none"},
  };
  for (const Case &c : cases) {
    LossTree t(CMO_WDBAL_ROOTLIST);
    t.deal.clock.collatper = 2;
    t.add_group(0)->run.GP_vbondvals[2] = c.bond_value;
    group *g1 = t.add_group(1), *g2 = t.add_group(2, "", c.kind2);
    ASSERT_NE(g1->run.gp_mb.mb_vbalance, nullptr);
    g1->run.gp_mb.mb_vbalance[2] = 90.0;
    g2->run.gp_mb.mb_vbalance[2] = 45.0;
    cm_thread_get_cmoerrp(&t.deal)->errchk_level = CMO_ERRCHK_MODERATE;
    TakingTrap trap(&t.deal, true);
    cm_writedown_losses(&t.deal, 1);
    EXPECT_NEAR(t.bal(1), c.a, kTol) << c.why;
    EXPECT_NEAR(t.bal(2), c.b, kTol) << c.why;
    EXPECT_EQ(trap.took("CM_WRITEDOWN: total writedown != sum from collat groups"), c.reported)
        << c.why;
  }
}

TEST(ClassWritedown, WithoutASubordinationTreeThePassStops) {
  LossTree t;
  t.deal.items.cmo_root_classp = nullptr;
  TakingTrap trap(&t.deal, true);
  cm_writedown_losses(&t.deal, 1);
  ASSERT_EQ(trap.messages.size(), 1u);
  EXPECT_NE(trap.messages[0].find("CM_LOSSES: writedown but no subordination tree"), std::string::npos);
}

// Combine class C over block 3 (60) combines 0.4 of A and 0.4 of B; after B's loss it follows
// to its members' balances by their weights, once per pass and only in its own pass.
TEST(ClassWritedown, ACombineClassFollowsItsMembersInItsPass) {
  struct Case {
    uint8_t macr;
    int32_t pass;
    double multiplier, c_after;
    const char *why;
  } cases[] = {
      {1, 1, 0.0, 40.0, "MACR class in the MACR pass: 0.4 x 100"},
      {1, 0, 0.0, 60.0, "MACR class outside its pass"},
      {0, 0, 0.0, 40.0, "other combine classes in the first pass"},
      {0, 0, 1.25, 50.0, "times its multiplier"},
  };
  for (const Case &c : cases) {
    LossTree t;
    classp comb = t.leaf("C", {3});
    std::vector<classp> members{t.a, t.b};
    std::vector<double> weights{0.4, 0.4};
    comb->class_ncombine = 2;
    comb->class_vcombine = members.data();
    comb->class_vcombine_pct = weights.data();
    comb->class_is_macr = c.macr;
    comb->class_balance_ratio = c.multiplier;
    t.set_tops({t.root, comb});
    t.blk(2)->blk_curbal = 0.0; // B lost its 50
    cm_refresh_class_trees(&t.deal, nullptr, CMO_REFRESH_CUR);
    cm_writedown_losses_combine_classes(&t.deal, c.pass);
    EXPECT_NEAR(t.bal(3), c.c_after, kTol) << c.why;
    EXPECT_EQ(cm_block_wd(&t.deal, t.blk(3)).wd_pass_state, 0) << c.why;
    EXPECT_EQ(cm_has_non_macr_combclass(&t.deal, t.a), c.macr ? 0 : 1) << c.why;
    EXPECT_EQ(cm_has_non_macr_combclass(&t.deal, t.root), 0) << c.why;
    comb->class_vcombine = nullptr;
    comb->class_vcombine_pct = nullptr;
  }
}

} // namespace
