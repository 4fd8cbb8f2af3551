// The class-tree checks after parsing: one fixture tree that passes, then one small change per
// check; the node numbering, and the balances of combined classes.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "deal/items/class_tree.h"
#include "deal/items/exchanges.h"
#include "deal/items/item_model.h"
#include "deal/items/tolerances.h"
#include "parser/front/front_state.h"
#include "parser/validation/group_associations.h"
#include "parser/validation/group_tree.h"
#include "parser/validation/class_tree_checks.h"
#include "parser/validation/class_tree_positions.h"
#include "parser/validation/class_tree_support.h"
#include "support/taking_trap.h"

namespace {

// Tranches A, B and C with one block each (balances 100, 50 and 25); ROOT over the ground
// classes SA (block 1) and SB (block 2); block 3 belongs to class SC, which the case places.
struct Tree : ItemModel {
  classp sa, sb, sc, root;
  std::vector<classp> combine;
  explicit Tree(int32_t level) : ItemModel("", level) {
    deal.deal_name = "TREE";
    add_tranche(1, "A", 1);
    add_tranche(2, "B", 1);
    add_tranche(3, "C", 1);
    build_vblocks(3);
    deal.items.cmo_nblocks = 3;
    blk(1)->blk_origbal = 100;
    blk(2)->blk_origbal = 50;
    blk(3)->blk_origbal = 25;
    sa = add_class("SA", {1});
    sb = add_class("SB", {2});
    sc = add_class("SC", {3});
    root = add_class("ROOT", {}, {sa, sb, sc});
    deal.items.cmo_root_classp = root;
  }
  // The class vector is the fixture's; the top-class vector the check made is the deal's.
  ~Tree() {
    deal.items.cmo_vclasses = nullptr;
    cm_free_class_vectors(&deal);
  }
  void combines(classp c, std::initializer_list<classp> members) {
    combine = members;
    c->class_vcombine = combine.data();
    c->class_ncombine = static_cast<int16_t>(combine.size());
  }
};

struct Case {
  const char *what;
  std::function<void(Tree &)> change;
  const char *message; // the start of the first message; nullptr: passes
  int32_t level = 20;
};

void run(const std::vector<Case> &cases) {
  for (const Case &c : cases) {
    Tree t(c.level);
    c.change(t);
    TakingTrap trap(&t.deal, true);
    cm_validate_class_tree(&t.deal);
    if (!c.message) {
      EXPECT_TRUE(trap.messages.empty()) << c.what << ": " << trap.messages.front();
    } else {
      ASSERT_FALSE(trap.messages.empty()) << c.what;
      EXPECT_EQ(trap.messages.front().rfind(c.message, 0), 0u)
          << c.what << ": " << trap.messages.front();
    }
  }
}

TEST(ClassTreeChecks, BlocksAndClasses) {
  run({
      {"the fixture", [](Tree &) {}, nullptr},
      {"a block outside every class",
       [](Tree &t) {
         t.blk(3)->blk_classp = nullptr;
         t.root->class_nsub = 2;
       },
       "Block not attached to a node in class tree: "},
      {"... with a balance below 0.0005",
       [](Tree &t) {
         t.blk(3)->blk_classp = nullptr;
         t.blk(3)->blk_origbal = 0.0004;
         t.root->class_nsub = 2;
       },
       nullptr},
      {"... of a pseudo tranche",
       [](Tree &t) {
         t.blk(3)->blk_classp = nullptr;
         t.blk(3)->blk_pseudo = 1;
         t.root->class_nsub = 2;
       },
       nullptr},
      {"... of an IRR's pseudo tranche (its block keeps the ordinary kind)",
       [](Tree &t) {
         t.blk(3)->blk_classp = nullptr;
         t.tranches[2].t_kind = CMO_TK_IRR;
         t.root->class_nsub = 2;
       },
       nullptr},
      {"PAY_INT_ON_NONPAY_BALRED outside RULES classes",
       [](Tree &t) { t.blk(1)->blk_nonpay_balred = 2; },
       "Block (A) with PAY_INT_ON_BALANCE_REDUCTION must belong to class with WRITEDOWN_BAL RULES"},
      {"... under a RULES root",
       [](Tree &t) {
         t.blk(1)->blk_nonpay_balred = 2;
         t.root->class_writedown_bal = CMO_WDBAL_RULES;
       },
       nullptr},
      {"... below level 10", [](Tree &t) { t.blk(1)->blk_nonpay_balred = 2; }, nullptr, 9},
      {"a class left out",
       [](Tree &t) {
         t.root->class_nsub = 2;
         t.sc->class_parent = nullptr;
       },
       "Class SC is left out of the class tree"},
      {"a root that combines",
       [](Tree &t) { t.combines(t.root, {t.sa}); },
       "Class ROOT has COMBINE_CLASSES, but also is the ROOT class"},
      {"a combined class under a parent",
       [](Tree &t) { t.combines(t.sc, {t.sa}); },
       "Class SC has COMBINE_CLASSES, but also has a parent class ROOT"},
      {"a PIK class over a class that is not",
       [](Tree &t) { t.root->class_shortfalls_earn_int[1] = 4; },
       "Class ROOT is pik class but its subclass SA is not"},
      {"all subclasses PIK under a class that is not",
       [](Tree &t) {
         for (classp c : {t.sa, t.sb, t.sc}) c->class_shortfalls_earn_int[1] = 4;
       },
       "Class ROOT is not pik class but all its subclasses are pik"},
      {"CALC_WDBALINT with SHORTFALL_EARN_INT PRINCIPAL_LOSS TRUE",
       [](Tree &t) {
         t.sb->class_calc_wdbalint = 1;
         t.sb->class_shortfalls_earn_int[2] = 1;
       },
       "Class SB has CALC_WDBALINT and SHORTFALL_EARN_INT PRINCIPAL_LOSS TRUE"},
  });
}

// Support declarations at EXTENDED 12: SUPPORT_CLASSES every sibling repeats, several
// SUPER_SUPPORT_BALANCE subclasses of a subordinated class, an XRS PO class over one that is not,
// a PRORATA_BY_GROUP class over a subclass in its own group.
TEST(ClassTreeChecks, SupportDeclarations) {
  static classp support_sc[1];
  auto support = [](Tree &t, classp c) {
    support_sc[0] = t.sc;
    c->class_vsupport_classes = support_sc;
    c->class_nsupport_classes = 1;
  };
  static blkp root_blocks[1];
  auto xrs_po_root = [](Tree &t) {
    root_blocks[0] = t.blk(1);
    t.root->class_vblocks = root_blocks;
    t.root->class_nblocks = 1;
    t.root->class_writedown_limit = CMO_WDLIMIT_OPTIMAL;
    t.blk(1)->blk_xrs_strip = -1;
  };
  run({
      {"siblings repeat SUPPORT_CLASSES (SC notional, exempt)",
       [&](Tree &t) {
         support(t, t.sa);
         support(t, t.sb);
         t.blk(3)->blk_notional = 1;
       },
       "Class SA and its siblings have identical SUPPORT_CLASSES.  Move SUPPORT_CLASSES to parent "
       "class.",
       12},
      {"... under a SUBORD parent",
       [&](Tree &t) {
         support(t, t.sa);
         support(t, t.sb);
         t.blk(3)->blk_notional = 1;
         t.root->class_writedown_bal = CMO_WDBAL_SUBORD;
       },
       nullptr, 12},
      {"... SC not exempt and without them", [&](Tree &t) {
         support(t, t.sa);
         support(t, t.sb);
       },
       nullptr, 12},
      {"... below EXTENDED",
       [&](Tree &t) {
         support(t, t.sa);
         support(t, t.sb);
         t.blk(3)->blk_notional = 1;
       },
       nullptr, 10},
      {"two SUPER_SUPPORT_BALANCE subclasses of a SUBORD class",
       [](Tree &t) {
         t.root->class_writedown_bal = CMO_WDBAL_SUBORD;
         t.sa->class_flags |= CMO_CLF_SUPER_SUPPORT_BAL;
         t.sb->class_flags |= CMO_CLF_SUPER_SUPPORT_BAL;
       },
       "Class ROOT has multiple subclasses with SUPER_SUPPORT_BALANCE and must be WRITEDOWN_BAL "
       "PRORATA",
       12},
      {"... one of them excluded from support",
       [](Tree &t) {
         t.root->class_writedown_bal = CMO_WDBAL_SUBORD;
         t.sa->class_flags |= CMO_CLF_SUPER_SUPPORT_BAL;
         t.sb->class_flags |= CMO_CLF_SUPER_SUPPORT_BAL | CMO_CLF_NO_SUPPORT;
       },
       nullptr, 12},
      {"an XRS PO class over a class without WRITEDOWN_LIMIT", xrs_po_root,
       "XRS_PO class ROOT has subclass SA which does not qualify as XRS_PO  because of missing "
       "WRITEDOWN_LIMIT declaration",
       12},
      {"a PRORATA_BY_GROUP class over a subclass in its own group",
       [](Tree &t) {
         t.root->class_writedown_bal = CMO_WDBAL_PRORATA_BY_GROUP;
         t.root->class_groupno = 2;
         t.sb->class_groupno = 2;
         t.blk(2)->blk_groupno = 2;
       },
       "Class ROOT is PRORATA_BY_GROUP, but subclass SB has the same group (group 2) as the "
       "parent.  Due to missing or incorrect group declaration on block ",
       12},
      {"... its block excluded from credit support",
       [](Tree &t) {
         t.root->class_writedown_bal = CMO_WDBAL_PRORATA_BY_GROUP;
         t.root->class_groupno = 2;
         t.sb->class_groupno = 2;
         t.blk(2)->blk_groupno = 2;
         t.blk(2)->blk_flags = 3;
       },
       "Class ROOT is PRORATA_BY_GROUP, but subclass SB has the same group (group 2) as the "
       "parent.  Probably due to a missing or incorrect group declaration on some block in class "
       "SB. ",
       12},
  });
}

// The classes the support computations pass over (the sibling check above and the senior amount
// of a pro-rata-by-group structure share the rule). SA's one block pays a coupon unless the case
// clears it, so that only the case's own change can make SA principal-only.
TEST(ClassTreeChecks, ClassesPassedOverForSupport) {
  struct SupportCase {
    uint8_t limit;     // class_writedown_limit
    int8_t xrs_strip;  // blk_xrs_strip of the first block
    uint8_t notional;  // blk_notional of the first block
    double coupon;     // blk_origcpn of the first block
    bool no_blocks;
    bool passed_over;
    const char *why;
  };
  const SupportCase cases[] = {
      {0, 0, 0, 5.0, false, false, "a plain class"},
      {0, 0, 1, 5.0, false, true, "a purely notional class"},
      {CMO_WDLIMIT_OPTIMAL, -1, 0, 5.0, false, true, "an XRS PO strip under OPTIMAL"},
      {CMO_WDLIMIT_BALANCE, 0, 0, 0.0, false, true, "a fixed zero-coupon class under BALANCE"},
      {0, -1, 0, 5.0, false, false, "a PO strip without a writedown limit is no XRS PO"},
      {CMO_WDLIMIT_OPTIMAL, -2, 0, 5.0, false, true, "an IO strip under OPTIMAL"},
      {CMO_WDLIMIT_BALANCE, -2, 0, 5.0, false, true, "an IO strip under BALANCE"},
      {0, -2, 0, 5.0, false, false, "an IO strip without a writedown limit"},
      {CMO_WDLIMIT_OPTIMAL, 3, 0, 5.0, false, false, "band 3, but the block is not notional"},
      {CMO_WDLIMIT_OPTIMAL, 2, 1, 5.0, false, true, "notional: the class is purely notional"},
      {CMO_WDLIMIT_OPTIMAL, 0, 0, 5.0, true, true, "no blocks: nothing in it is not notional"},
  };
  for (const SupportCase &c : cases) {
    Tree t(20);
    t.sa->class_writedown_limit = c.limit;
    t.blk(1)->blk_xrs_strip = c.xrs_strip;
    t.blk(1)->blk_notional = c.notional;
    t.blk(1)->blk_origcpn = c.coupon;
    if (c.no_blocks) t.sa->class_nblocks = 0;
    EXPECT_EQ(cm_class_passed_over_for_support(t.sa), c.passed_over) << c.why;
  }
  // A notional band-3 block passes a class over that also holds a block that is not notional.
  static blkp two[2];
  Tree t(20);
  two[0] = t.blk(1);
  two[1] = t.blk(2);
  t.sa->class_vblocks = two;
  t.sa->class_nblocks = 2;
  t.blk(1)->blk_xrs_strip = 3;
  t.blk(1)->blk_notional = 1;
  t.blk(1)->blk_origcpn = t.blk(2)->blk_origcpn = 5.0;
  EXPECT_FALSE(cm_class_passed_over_for_support(t.sa)) << "no writedown limit";
  t.sa->class_writedown_limit = CMO_WDLIMIT_BALANCE;
  EXPECT_TRUE(cm_class_passed_over_for_support(t.sa)) << "band 3 notional under BALANCE";
}

// A ROOTLIST root: child i stands for group i + 1; a block of SB (group 2) in group 1, which is
// neither group 2 nor above or below it, is reported at EXTENDED 12 by its tranche (ahead of the
// ground children's own fatal error).
TEST(ClassTreeChecks, RootlistGroups) {
  for (int32_t level : {12, 10}) {
    Tree t(level);
    for (int32_t no : {0, 1, 2, 3}) t.add_group(no)->gp_skip = no == 0 ? 0 : 2;
    t.blk(1)->blk_groupno = 1;
    t.blk(2)->blk_groupno = 1;
    t.blk(3)->blk_groupno = 3;
    t.root->class_distrib_class = CMO_DISTRIB_ROOTLIST;
    cm_make_root_group(&t.deal);
    cm_build_group_association_map(&t.deal);
    TakingTrap trap(&t.deal, true);
    cm_validate_class_tree(&t.deal);
    if (level == 12) {
      ASSERT_FALSE(trap.messages.empty());
      EXPECT_EQ(trap.messages.front(), "Block \"B\" (group 1) is attached to ROOTLIST tree under "
                                       "\"SB\" (group 2). These groups are unrelated.");
    } else {
      for (const std::string &m : trap.messages)
        EXPECT_EQ(m.find("ROOTLIST tree"), std::string::npos) << m;
    }
  }
}

TEST(ClassTreeChecks, PayClassTree) {
  static char expr_text[] = "1";
  run({
      {"regular, then dummy subclasses", [](Tree &t) { t.sc->class_role_bits = CMO_CLASS_DUMMY; },
       nullptr},
      {"dummy, then regular subclasses",
       [](Tree &t) { t.sb->class_role_bits = CMO_CLASS_DUMMY; },
       "All subclasses must be dummy, if one is"},
      {"PRORATA_INTSHORT_BASE EXPLICIT without the subclasses' expressions",
       [](Tree &t) { t.root->class_ns_intshort_base = 3; },
       "Class need PRORATA_INTSHORT_BASE_EXP SA"},
      {"a subclass expression without EXPLICIT",
       [](Tree &t) { t.sb->class_intshort_base_expr = expr_text; },
       "Class can't have PRORATA_INTSHORT_BASE_EXP SB"},
      {"a ground child of a ROOTLIST root",
       [](Tree &t) {
         for (int32_t no : {0, 1, 2, 3}) t.add_group(no);
         t.root->class_distrib_class = CMO_DISTRIB_ROOTLIST;
       },
       "Class can't be ROOT and GROUND at the same time SA"},
  });
}

// TBAL("SENIOR") taken for class 1 before the classes existed: the class SENIOR must be class 1.
// The check comes first, so its message is the first even where the tree has faults of its own.
TEST(ClassTreeChecks, ParserSeniorClassNumber) {
  const auto converted = [](Tree &t) { cm_front_state(&t.deal).tbal_senior_converted = 1; };
  const auto rename = [](classp c) { std::snprintf(c->class_name.text, sizeof c->class_name.text, "SENIOR"); };
  run({
      {"SENIOR is class 1", [&](Tree &t) { converted(t), rename(t.sa); }, nullptr},
      {"no conversion, no SENIOR class", [](Tree &) {}, nullptr},
      {"no conversion, SENIOR is class 2", [&](Tree &t) { rename(t.sb); }, nullptr},
      {"SENIOR is class 2", [&](Tree &t) { converted(t), rename(t.sb); },
       "The function TBAL(\"SENIOR\") lies before  ! CROSSOVER SENIOR class is not class#1"},
      {"no SENIOR class", converted,
       "The function TBAL(\"SENIOR\") lies before  ! CROSSOVER but no SENIOR class is in deal"},
  });
  Tree t(20);
  converted(t);
  t.deal.items.cmo_root_classp = nullptr;
  TakingTrap trap(&t.deal);
  cm_validate_class_tree(&t.deal);
  EXPECT_TRUE(trap.took("but no SENIOR class is in deal")) << "checked in a deal without a root";
}

TEST(ClassTreeChecks, GroundRoot) {
  Tree t(20);
  t.deal.items.cmo_root_classp = t.sa;
  TakingTrap trap(&t.deal);
  cm_validate_payclass_tree(&t.deal, t.sa, 1);
  ASSERT_EQ(trap.messages.size(), 1u);
  EXPECT_EQ(trap.messages[0], "Class can't be ROOT and GROUND at the same time SA");
}

TEST(ClassTreeChecks, DummyClassesPassItOnAndTheRootTreeIsMarked) {
  Tree t(20);
  t.root->class_role_bits = CMO_CLASS_DUMMY;
  cm_validate_class_tree(&t.deal);
  for (classp c : {t.sa, t.sb, t.sc}) {
    EXPECT_TRUE(c->class_role_bits & CMO_CLASS_DUMMY) << c->class_name.text;
    EXPECT_EQ(c->class_in_root_tree, 1) << c->class_name.text;
  }
}

TEST(ClassTreeChecks, NumberingOfTopClasses) {
  Tree t(20);
  t.root->class_nsub = 2; // ROOT over SA and SB; SC is combined from SA as a top class
  t.sc->class_parent = nullptr;
  t.combines(t.sc, {t.sa});
  cm_validate_class_tree(&t.deal);
  const std::vector<std::pair<classp, std::pair<int32_t, int32_t>>> want = {
      {t.root, {0, 5}}, {t.sa, {1, 2}}, {t.sb, {3, 4}}, {t.sc, {6, 7}}};
  for (const auto &[c, numbers] : want) {
    EXPECT_EQ(c->class_tree_entry, numbers.first) << c->class_name.text;
    EXPECT_EQ(c->class_tree_exit, numbers.second) << c->class_name.text;
  }
  EXPECT_EQ(t.sc->class_in_root_tree, 0);
}

TEST(ClassTreeChecks, RecursiveCombination) {
  Tree t(20);
  t.root->class_nsub = 1; // SB and SC become top classes that combine each other
  t.sb->class_parent = t.sc->class_parent = nullptr;
  std::vector<classp> b_from{t.sc}, c_from{t.sb};
  t.sb->class_vcombine = b_from.data();
  t.sb->class_ncombine = 1;
  t.sc->class_vcombine = c_from.data();
  t.sc->class_ncombine = 1;
  TakingTrap trap(&t.deal);
  cm_validate_class_tree(&t.deal);
  EXPECT_TRUE(trap.took("has recursive COMBINE class relation"));
}

// A combined class of ratio 2 over SA and SB of current balances 10 and 20.
TEST(ClassTreeChecks, CombinedClassBalance) {
  struct BalanceCase {
    double own_cur, own_orig;
    int32_t check_orig, level;
    const char *message;
  } cases[] = {
      {60.4, 0, 0, 10, nullptr},
      {60.6, 0, 0, 10, "Combined class SC curbal 60.60 not match its combining classes 30.00 "
                       "(ratio=2.000000)"},
      {59.5, 0, 0, 10, nullptr},
      {60.6, 0, 0, 9, nullptr},
      {60.0, 0, 0, 10, nullptr}, // the original balances are only checked when asked
      {60.0, 0, 1, 10, "Combined class SC origbal 0.00 not match its combining classes 150.00 "
                       "(ratio=2.000000)"},
      {60.0, 300, 1, 10, nullptr},
  };
  for (const BalanceCase &c : cases) {
    Tree t(c.level);
    cm_set_tolerance_defaults(&t.deal);
    t.sa->class_curbal = 10;
    t.sb->class_curbal = 20;
    t.sa->class_origbal = 100;
    t.sb->class_origbal = 50;
    t.combines(t.sc, {t.sa, t.sb});
    t.sc->class_balance_ratio = 2;
    t.sc->class_curbal = c.own_cur;
    t.sc->class_origbal = c.own_orig;
    TakingTrap trap(&t.deal, true);
    cm_validate_combine_class_bal(&t.deal, c.check_orig);
    if (!c.message) {
      EXPECT_TRUE(trap.messages.empty()) << c.own_cur << ": " << trap.messages.front();
    } else {
      ASSERT_EQ(trap.messages.size(), 1u) << c.own_cur;
      EXPECT_EQ(trap.messages[0], c.message);
    }
  }
}

// Loss positions of a credit deal count from the most junior ground class: ROOT over SA, SB and
// SC stamps SC first. A paid-off block (SB) takes the position but no outstanding position, and
// its class does not advance the outstanding count. A tranche takes the most junior position of
// its blocks.
TEST(ClassTreeChecks, LossPositionsOfACreditDeal) {
  Tree t(20);
  t.deal.hdr.credit_deal = 1;
  t.blk(2)->blk_curbal = 0.0;
  t.blk(1)->blk_curbal = 100;
  t.blk(3)->blk_curbal = 25;
  cm_validate_class_tree(&t.deal);
  struct Want {
    int32_t blockno;
    int16_t position, outstanding;
  };
  for (const Want &w : {Want{3, 1, 1}, Want{2, 2, 0}, Want{1, 3, 2}}) {
    EXPECT_EQ(t.blk(w.blockno)->blk_loss_pos, w.position) << w.blockno;
    EXPECT_EQ(t.blk(w.blockno)->blk_loss_outstanding_pos, w.outstanding) << w.blockno;
  }
  EXPECT_EQ(t.blk(1)->blk_trp->t_loss_pos, 3);
  EXPECT_EQ(t.blk(1)->blk_trp->t_loss_outstanding_pos, 2);
  EXPECT_EQ(t.blk(2)->blk_trp->t_loss_outstanding_pos, 0) << "a paid-off block resets it";

  int16_t outstanding = 9, position = 9;
  EXPECT_EQ(cm_calc_loss_position(&t.deal, t.root, &outstanding, &position), 1)
      << "the first subclass SA has an outstanding block";
  EXPECT_EQ(position, 4);
  EXPECT_EQ(outstanding, 3) << "a class without parent starts both counters at 1";

  Tree plain(20);
  cm_validate_class_tree(&plain.deal);
  EXPECT_EQ(plain.blk(1)->blk_loss_pos, 0) << "not a credit deal";
}

// A top class combining SA and SB whose shortfall settings both differ from its own gets the LIGHT
// 20 message; combining classes that disagree among themselves give none, nor does a child deal
// or a lower level; COUPONCAP is exempt for an UNCAPPING class.
TEST(ClassTreeChecks, CombinedClassShortfallSettings) {
  struct SettingCase {
    const char *what;
    int32_t kind;
    uint8_t a, b, own, given;
    bool earn;
    uint8_t combine_type;
    int32_t level;
    const char *message;
  };
  const SettingCase cases[] = {
      {"earn: both TRUE, own default", CMO_SHORTFALL_INTEREST, 1, 1, 0, 0, true, 1, 20,
       "Class SC SHORTFALL_EARN_INT INTEREST value (Default=?" "?) is different than value (TRUE) for "
       "its COMBINE_CLASSES MACR"},
      {"earn: explicit FALSE", CMO_SHORTFALL_PRINCIPAL_LOSS, 4, 4, 2, 1, true, 1, 20,
       "Class SC SHORTFALL_EARN_INT PRINCIPAL_LOSS value (Explicit=FALSE) is different than value "
       "(AS_BALANCE) for its COMBINE_CLASSES MACR"},
      {"payback: both PORTION", CMO_SHORTFALL_NSINT, 3, 3, 1, 1, false, 2, 20,
       "Class SC SHORTFALL_PAYBACK NSINT value (Explicit=TRUE) is different than value (PORTION) "
       "for its COMBINE_CLASSES CURRENCY"},
      {"the combining classes disagree", CMO_SHORTFALL_INTEREST, 1, 2, 0, 0, true, 1, 20, nullptr},
      {"the same as its own", CMO_SHORTFALL_INTEREST, 2, 2, 2, 1, true, 1, 20, nullptr},
      {"COUPONCAP of an UNCAPPING class", CMO_SHORTFALL_COUPONCAP, 1, 1, 2, 1, false, 10, 20,
       nullptr},
      {"COUPONCAP of a MACR class", CMO_SHORTFALL_COUPONCAP, 1, 1, 2, 1, false, 1, 20,
       "Class SC SHORTFALL_PAYBACK COUPONCAP value (Explicit=FALSE) is different than value "
       "(TRUE) for its COMBINE_CLASSES MACR"},
      {"below level 20", CMO_SHORTFALL_INTEREST, 1, 1, 0, 0, true, 1, 19, nullptr},
  };
  for (const SettingCase &c : cases) {
    Tree t(c.level);
    t.root->class_nsub = 2;
    t.sc->class_parent = nullptr;
    t.combines(t.sc, {t.sa, t.sb});
    t.sc->class_combine_type = c.combine_type;
    auto values = c.earn ? &cmo_class::class_shortfalls_earn_int : &cmo_class::class_shortfalls_payback;
    auto given = c.earn ? &cmo_class::class_shortfalls_earn_int_set
                        : &cmo_class::class_shortfalls_payback_set;
    (t.sa->*values)[c.kind] = c.a;
    (t.sb->*values)[c.kind] = c.b;
    (t.sc->*values)[c.kind] = c.own;
    (t.sc->*given)[c.kind] = c.given;
    TakingTrap trap(&t.deal, true);
    cm_validate_class_tree(&t.deal);
    if (!c.message) {
      EXPECT_TRUE(trap.messages.empty()) << c.what << ": " << trap.messages.front();
    } else {
      ASSERT_EQ(trap.messages.size(), 1u) << c.what;
      EXPECT_EQ(trap.messages[0], c.message) << c.what;
    }
  }
}

// A class that drops coupon-cap shortfalls sets the deal's coupon-cap flag; a PIK class the
// deal's PIK flag.
TEST(ClassTreeChecks, CouponCapAndPikFlags) {
  Tree t(20);
  cm_validate_class_tree(&t.deal);
  EXPECT_EQ(t.deal.items.cmo_couponcap_flag, 0);
  EXPECT_EQ(t.deal.items.cmo_pik_flag, 0);
  for (bool earn : {true, false}) {
    Tree u(20);
    if (earn) u.sb->class_shortfalls_earn_int[CMO_SHORTFALL_COUPONCAP] = 3;
    else u.sb->class_shortfalls_payback[CMO_SHORTFALL_COUPONCAP] = 2;
    u.sa->class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] = 4;
    TakingTrap trap(&u.deal, true);
    cm_validate_class_tree(&u.deal);
    EXPECT_EQ(u.deal.items.cmo_couponcap_flag, 1) << earn;
    EXPECT_EQ(u.deal.items.cmo_pik_flag, 1) << earn;
  }
}

} // namespace

// Tranche A (SPR_SEN: super senior, block 1 in SA, the first subclass of ROOT) needs senior
// support at EXTENDED 12: a subordinated parent whose next subclass starts with a senior block
// that pays principal, SUPPORT_CLASSES leading to one, a support balance, or an exchange that
// lists a senior tranche after it.
TEST(ClassTreeChecks, SuperSeniorSupport) {
  constexpr const char *kUnsupported =
      "Tranche A has SUPER SENIOR designation, but is not supported by any SENIOR tranches";
  struct SeniorCase {
    const char *what;
    std::function<void(Tree &)> change;
    bool reported;
    int32_t level = 12;
  } cases[] = {
      {"no support at all", [](Tree &) {}, true},
      {"below EXTENDED", [](Tree &) {}, false, 10},
      {"subordinated tree, senior B next",
       [](Tree &t) {
         t.root->class_writedown_bal = CMO_WDBAL_SUBORD;
         t.blk(2)->blk_trp->t_wl_senior = 1;
       },
       false},
      {"subordinated tree, B not senior",
       [](Tree &t) { t.root->class_writedown_bal = CMO_WDBAL_SUBORD; }, true},
      {"pro-rata tree, senior B next",
       [](Tree &t) {
         t.root->class_writedown_bal = CMO_WDBAL_PRORATA;
         t.blk(2)->blk_trp->t_wl_senior = 1;
       },
       true},
      {"support balance", [](Tree &t) { t.sa->class_flags |= CMO_CLF_SUPPORT_BAL; }, false},
      {"SUPPORT_CLASSES SC, C senior",
       [](Tree &t) {
         static classp support[1];
         support[0] = t.sc;
         t.sa->class_vsupport_classes = support;
         t.sa->class_nsupport_classes = 1;
         t.blk(3)->blk_trp->t_wl_senior = 1;
       },
       false},
      {"exchange A = B with B senior after A",
       [](Tree &t) {
         static cmo_exchange exchange;
         exchange.xd_kind = 1;
         exchange.xd_vleft = {1, 2};
         t.blk(1)->blk_trp->t_kind = CMO_TK_EXCHANGE;
         t.blk(2)->blk_trp->t_wl_senior = 1;
         t.deal.pseudo.cmo_exchange_list = &exchange;
       },
       false},
      {"REFI exchange does not count",
       [](Tree &t) {
         static cmo_exchange refi;
         refi.xd_kind = CMO_EXCHANGE_REFI;
         refi.xd_vleft = {1, 2};
         t.blk(1)->blk_trp->t_kind = CMO_TK_EXCHANGE;
         t.blk(2)->blk_trp->t_wl_senior = 1;
         t.deal.pseudo.cmo_exchange_list = &refi;
       },
       true},
      {"paid-off block", [](Tree &t) { t.blk(1)->blk_curbal = 0.0; }, false},
      {"child deal", [](Tree &t) { t.deal.parent = &t.deal; }, false},
  };
  for (const SeniorCase &c : cases) {
    Tree t(c.level);
    t.deal.hdr.credit_deal = 1;
    t.deal.settle_date = 20240101;
    for (int32_t no : {1, 2, 3}) t.blk(no)->blk_curbal = t.blk(no)->blk_origbal;
    t.blk(1)->blk_trp->t_wl_senior = 1;
    t.blk(1)->blk_trp->t_wl_spread = 1;
    c.change(t);
    TakingTrap trap(&t.deal, true);
    cm_validate_class_tree(&t.deal);
    t.deal.parent = nullptr;
    t.deal.pseudo.cmo_exchange_list = nullptr;
    t.sa->class_vsupport_classes = nullptr;
    t.sa->class_nsupport_classes = 0;
    const bool reported = !trap.messages.empty() && trap.messages.front() == kUnsupported;
    EXPECT_EQ(reported, c.reported) << c.what << ": "
                                    << (trap.messages.empty() ? "" : trap.messages.front());
  }
}
