// The tranche checks after parse on a small deal of tranches A and B (blocks of 100 and 40) over
// group 0: each check fails one changed deal with its message and level, and each derived state
// is worked out by hand from the changed block.
#include "parser/validation/orig_balances.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "deal/input/reader_fixture.h"
#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/credit_support.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "support/taking_trap.h"
#include "util/error_record.h"

namespace {

// Residual, A (block 1 of 100) and B (block 2 of 40).
struct TwoTranches {
  ReaderDeal r;
  block b1, b2;
  tranche residual, a, b;
  trblk la{nullptr, 1, &b1}, lb{nullptr, 2, &b2};
  cmo_altu_settings altu;

  explicit TwoTranches(int32_t level = 0) : r(level) {
    b1.blk_curbal = b1.blk_origbal = 100.0;
    b2.blk_curbal = b2.blk_origbal = 40.0;
    b1.blk_no = 1;
    b2.blk_no = 2;
    b1.blk_trp = &a;
    b2.blk_trp = &b;
    b1.blk_next = &b2;
    name(a, "A", 1, &la);
    name(b, "B", 2, &lb);
    r.deal.settle_date = 20240130; // a recent deal
    cm_setup_group(&r.deal, 0);
    residual.t_next = &a;
    a.t_next = &b;
    r.deal.items.cmo_trp_list = &residual;
    r.deal.items.cmo_blkp_list = &b1;
    r.deal.items.cmo_ntranches = 2;
    r.deal.deal_name = "TWOTR";
    r.deal.altu = &altu;
  }
  ~TwoTranches() {
    for (trp t : {&residual, &a, &b}) {
      t->t_blocks = nullptr;
      t->t_full_name = nullptr;
    }
    r.deal.items.cmo_trp_list = nullptr;
    r.deal.items.cmo_blkp_list = nullptr;
    r.deal.altu = nullptr;
  }
  static void name(tranche &t, const char *n, int16_t no, trblk *link) {
    std::strcpy(t.t_name.text, n);
    t.t_trno = no;
    t.t_declared = 1;
    t.t_blocks = link;
    t.t_nblocks = 1;
  }
};

} // namespace

// BALANCE is a test value within 0.001 of the tranche's balance; 0 is never compared.
TEST(OrigBalances, TestBalances) {
  struct Case {
    double test;
    const char *message;
  } cases[] = {
      {100.0005, nullptr},
      {99.9995, nullptr},
      {100.002, "Test balance 100.002 <> actual balance 100.000 for tranche A"},
      {99.998, "Test balance 99.998 <> actual balance 100.000 for tranche A"},
      {0.0, nullptr},
  };
  for (const Case &c : cases) {
    TwoTranches d;
    TakingTrap trap(&d.r.deal);
    d.a.t_balance_keyword = c.test;
    cm_validate_orig_bals(&d.r.deal);
    EXPECT_EQ(trap.took("Test balance"), c.message != nullptr) << c.test;
    if (c.message) {
      EXPECT_TRUE(trap.took(c.message)) << c.test;
    }
    EXPECT_EQ(trap.messages.size(), c.message ? 1u : 0u) << c.test;
  }
}

// A SYMVAR tranche whose name is no symbol variable fails at any check level.
TEST(OrigBalances, UnknownSymvarTranche) {
  TwoTranches d;
  TakingTrap trap(&d.r.deal);
  d.b.t_kind = CMO_TK_SYMVAR;
  d.b.t_symvar_bucket = -1;
  cm_validate_orig_bals(&d.r.deal);
  EXPECT_TRUE(trap.took("Tranche name B is not a known SYMVAR "));
  EXPECT_EQ(d.b.t_symvar_bucket, -1);
}

// Equal FULL_NAME texts (trailing spaces aside) are reported at level 10 when both tranches are SYMVAR
// tranches or neither is.
TEST(OrigBalances, DuplicatedFullNames) {
  struct Case {
    int32_t level;
    const char *a_name, *b_name;
    bool b_symvar;
    bool reported;
  } cases[] = {
      {CMO_ERRCHK_MODERATE, "CLASS A", "CLASS A  ", false, true},
      {CMO_ERRCHK_MODERATE, "CLASS A", "CLASS B", false, false},
      {CMO_ERRCHK_SERIOUS, "CLASS A", "CLASS A", false, false},
      {CMO_ERRCHK_MODERATE, "CLASS A", "CLASS A", true, false},
  };
  for (const Case &c : cases) {
    TwoTranches d(c.level);
    TakingTrap trap(&d.r.deal, true);
    std::string fa = c.a_name, fb = c.b_name;
    d.a.t_full_name = fa.data();
    d.b.t_full_name = fb.data();
    if (c.b_symvar) {
      d.b.t_kind = CMO_TK_SYMVAR;
      d.b.t_symvar_bucket = 0;
    }
    cm_validate_orig_bals(&d.r.deal);
    const std::string message = std::string(" For deal TWOTR Tranche \"A\" has duplicated ") +
                                "FULL_NAME \"" + c.a_name + "\" with tranche \"B\"  ";
    EXPECT_EQ(trap.took(message), c.reported) << c.a_name << " / " << c.b_name << " " << c.level;
  }
}

// Every name of the single-tranches-only list must be a tranche ("*" is not checked).
TEST(OrigBalances, SingleTranchesOnlyList) {
  struct Case {
    const char *list;
    const char *missing; // NULL: nothing reported
  } cases[] = {{"A, B", nullptr}, {"*", nullptr}, {"A,ZZ", "ZZ"}, {"Q B", "Q"}};
  for (const Case &c : cases) {
    TwoTranches d(CMO_ERRCHK_SERIOUS);
    TakingTrap trap(&d.r.deal, true);
    std::string list = c.list;
    d.altu.altu_single_tranche_only = list.data();
    cm_validate_orig_bals(&d.r.deal);
    d.altu.altu_single_tranche_only = nullptr;
    EXPECT_EQ(trap.took("in single tranches only list"), c.missing != nullptr) << c.list;
    if (c.missing) {
      const std::string message = std::string("Tranche \"") + c.missing +
                                  "\" in single tranches only list \"" + c.list +
                                  "\" does not exist in the deal TWOTR ";
      EXPECT_TRUE(trap.took(message)) << c.list;
    }
  }
}

// The modeling codes of the tranche kinds; an ordinary tranche keeps its MODELING code.
TEST(OrigBalances, ModelingCodes) {
  struct Case {
    int8_t kind, kept, expected;
  } cases[] = {
      {CMO_TK_COLLATERAL, 0, 1}, {CMO_TK_XRS_GROUP, 0, 1}, {CMO_TK_COLLAT_IO, 0, 1},
      {CMO_TK_CLASS, 0, 4},      {CMO_TK_IRR, 2, 4},       {CMO_TK_CREDIT, 0, 1},
      {CMO_TK_EXPENSE, 0, 1},    {CMO_TK_HEDGE_LEG, 0, 1}, {CMO_TK_HEDGE, 0, 1},
      {CMO_TK_ORDINARY, 2, 2},   {CMO_TK_EXCHANGE, 0, 0},
  };
  for (const Case &c : cases) {
    TwoTranches d;
    TakingTrap trap(&d.r.deal);
    d.b.t_kind = c.kind;
    d.b.t_modeling = c.kept;
    cm_validate_orig_bals(&d.r.deal);
    EXPECT_EQ(d.b.t_modeling, c.expected) << int(c.kind);
  }
}

// Day counts compared code by code, the shorter VECTOR held at its last code.
TEST(OrigBalances, DayCountDifferences) {
  auto vec = [](std::vector<int32_t> codes) {
    daycount d;
    d.method = DC_VECTOR;
    d.vector = codes;
    d.last = static_cast<int32_t>(codes.size()) - 1;
    return d;
  };
  daycount plain, bond, actual;
  bond.bond = 1;
  actual.method = DC_ACTUAL360;
  const daycount v1222 = vec({1, 2, 2, 2}), v12 = vec({1, 2}), v123 = vec({1, 2, 3});
  struct Case {
    const daycount *a, *b;
    int32_t expected;
    const char *why;
  } cases[] = {
      {nullptr, nullptr, 0, "both missing"},   {&plain, nullptr, 1, "one missing"},
      {&plain, &bond, 1, "BOND mark"},          {&plain, &actual, 1, "another method"},
      {&v1222, &v12, 0, "held at its last code"}, {&v12, &v1222, 0, "either way round"},
      {&v123, &v12, 1, "a later code differs"},
  };
  for (const Case &c : cases) EXPECT_EQ(diff_between_daycounts(c.a, c.b), c.expected) << c.why;
}

// A tranche whose blocks share the first block's COUPONCAP (text, day count, business day) and
// accrue alike has a coupon cap, and so has the deal; a single block with COUPONCAP has one.
TEST(OrigBalances, SharedCouponCap) {
  struct Case {
    const char *why;
    const char *cap1, *cap2; // NULL: no COUPONCAP
    bool two_blocks, second_has_stage, shared;
  } cases[] = {
      {"same formula", "LIBOR_1MO + 2", "LIBOR_1MO + 2", true, false, true},
      {"trailing blanks", "LIBOR_1MO + 2", "LIBOR_1MO + 2  ", true, false, true},
      {"another formula", "LIBOR_1MO + 2", "LIBOR_1MO + 3", true, false, false},
      {"second without cap", "LIBOR_1MO + 2", nullptr, true, false, false},
      {"first without cap", nullptr, "LIBOR_1MO + 2", true, false, false},
      {"a NEXTSTAGE stage", "LIBOR_1MO + 2", "LIBOR_1MO + 2", true, true, false},
      {"one block", "LIBOR_1MO + 2", nullptr, false, false, true},
  };
  for (const Case &c : cases) {
    TwoTranches d;
    TakingTrap trap(&d.r.deal);
    std::string t1 = c.cap1 ? c.cap1 : "", t2 = c.cap2 ? c.cap2 : "";
    d.b1.blk_cpncap_expr = c.cap1 ? t1.data() : nullptr;
    d.b2.blk_cpncap_expr = c.cap2 ? t2.data() : nullptr;
    stage later;
    if (c.second_has_stage) d.b2.blk_base_stage.stage_next = &later;
    trblk second{nullptr, 2, &d.b2};
    if (c.two_blocks) d.la.next = &second;
    block uncapped; // tranche B's own block here: it has no COUPONCAP
    d.lb.blk = &uncapped;
    cm_validate_orig_bals(&d.r.deal);
    d.la.next = nullptr;
    d.lb.blk = &d.b2;
    d.b1.blk_cpncap_expr = d.b2.blk_cpncap_expr = nullptr;
    d.b2.blk_base_stage.stage_next = nullptr;
    EXPECT_EQ(d.a.t_has_cpcap, c.shared ? 1 : 0) << c.why;
    EXPECT_EQ(d.r.deal.store.has_cpcap_tranches, c.shared ? 1 : 0) << c.why;
  }
}

// The paid-down-with-balance state of tranche B and its second value (PAID_DOWN_WHEN not
// counting), from the one block B owns: a plain block is paid down (2); a PAID_DOWN_WHEN makes it
// paid down by structure (1) unless the formula does not count; INTBAL_DELAY keeps it from being
// paid down; a rule paying its interest makes it 0 (1 with a counting formula); a rule paying
// penalties only matters for a penalty tranche; a writeup of paid-down blocks makes 2 a 3.
TEST(OrigBalances, PaidDownWithBalanceStates) {
  struct Case {
    const char *why;
    bool pdwhen = false;
    int8_t intbal_delay = 0;
    uint8_t rule_paid = 0, pd_writeup = 0, writeup_state = 0, type_marks = 0;
    double bal = 40.0;
    int8_t kind = CMO_TK_ORDINARY;
    uint8_t coll_has_cmo = 0;
    int32_t surplus_blkno = 0;
    int8_t state, second;
  } cases[] = {
      {.why = "plain block", .state = 2, .second = 2},
      {.why = "PAID_DOWN_WHEN", .pdwhen = true, .state = 1, .second = 2},
      {.why = "INTBAL_DELAY", .intbal_delay = 1, .state = 0, .second = 0},
      {.why = "interest paid by a rule", .rule_paid = 2, .state = 0, .second = 0},
      {.why = "interest by a rule, PAID_DOWN_WHEN", .pdwhen = true, .rule_paid = 2, .state = 1,
       .second = 0},
      {.why = "penalties by a rule, not a penalty tranche", .rule_paid = 1, .state = 2,
       .second = 2},
      {.why = "penalties by a rule, penalty tranche", .rule_paid = 1, .type_marks = 2, .state = 0,
       .second = 0},
      {.why = "never paid down with a balance", .rule_paid = 3, .state = 0, .second = 0},
      {.why = "block written up when paid down", .pd_writeup = 1, .state = 3, .second = 3},
      {.why = "writeup state of the RPL method", .writeup_state = 1, .state = 3, .second = 3},
      {.why = "writeup state of a rule only", .writeup_state = 2, .state = 2, .second = 2},
      {.why = "balance below 0.0005", .bal = 0.0004, .state = 0, .second = 0},
      {.why = "OC type", .type_marks = 1, .state = 0, .second = 0},
      {.why = "the surplus tranche", .surplus_blkno = 2, .state = 0, .second = 0},
      {.why = "collateral tranche", .kind = CMO_TK_COLLATERAL, .state = 2, .second = 2},
      {.why = "collateral tranche, deals in the collateral", .kind = CMO_TK_COLLATERAL,
       .coll_has_cmo = 1, .state = 1, .second = 1},
  };
  for (const Case &c : cases) {
    TwoTranches d;
    TakingTrap trap(&d.r.deal);
    std::string formula = "1";
    if (c.pdwhen) d.b2.blk_paid_down_when_expr = formula.data();
    d.b2.blk_intbal_delay = c.intbal_delay;
    d.b2.blk_rule_paid_int = c.rule_paid;
    d.b2.blk_pd_writeup = c.pd_writeup;
    d.r.deal.blocks.cmo_writeup_incl_paiddown = c.writeup_state;
    d.r.deal.blocks.cmo_surplus_blkno = c.surplus_blkno;
    d.r.deal.run.cmo_coll_has_cmo = c.coll_has_cmo;
    d.b.t_type_marks = c.type_marks;
    d.b2.blk_curbal = c.bal;
    d.b.t_kind = c.kind;
    cm_validate_orig_bals(&d.r.deal);
    d.b2.blk_paid_down_when_expr = nullptr;
    EXPECT_TRUE(trap.messages.empty()) << c.why;
    EXPECT_EQ(d.b.t_pd_with_bal, c.state) << c.why;
    EXPECT_EQ(d.b.t_pd_with_bal2, c.second) << c.why;
  }
}

// A block notional on other blocks takes their common state; two references that differ give 0;
// a block that names itself (a cycle of references) ends as not paid down instead of looping.
TEST(OrigBalances, NotionalBlockStates) {
  struct Case {
    const char *why;
    std::vector<int32_t> refs;
    int8_t b1_intbal_delay;
    int8_t state;
  } cases[] = {
      {"one plain reference", {1, -1}, 0, 2},
      {"one reference not paid down", {1, -1}, 1, 0},
      {"a cycle through itself", {2, -1}, 0, 0},
      {"two references that differ", {1, 2, -1}, 0, 0},
  };
  for (const Case &c : cases) {
    TwoTranches d;
    TakingTrap trap(&d.r.deal);
    std::vector<int32_t> refs = c.refs;
    d.b2.blk_notional = 3; // on blocks
    d.b2.blk_notional_list = refs.data();
    d.b1.blk_intbal_delay = c.b1_intbal_delay;
    cm_validate_orig_bals(&d.r.deal);
    d.b2.blk_notional_list = nullptr;
    EXPECT_TRUE(trap.messages.empty()) << c.why;
    EXPECT_EQ(d.b.t_pd_with_bal, c.state) << c.why;
  }
}

// The tranche takes the rule marks of its blocks and the highest optional-redemption mark of
// their groups.
TEST(OrigBalances, MarksFromBlocks) {
  TwoTranches d;
  TakingTrap trap(&d.r.deal);
  d.b1.blk_rule_paid_int = 2;
  d.b2.blk_rule_arg = 1;
  d.r.deal.v_groups[0]->g_optredeem_mark = 2;
  cm_validate_orig_bals(&d.r.deal);
  EXPECT_TRUE(trap.messages.empty());
  EXPECT_EQ(d.a.t_rule_paid_int, 1);
  EXPECT_EQ(d.a.t_rule_arg, 0);
  EXPECT_EQ(d.b.t_rule_paid_int, 0);
  EXPECT_EQ(d.b.t_rule_arg, 1);
  EXPECT_EQ(d.b.t_pd_with_bal, 0) << "a tranche named by a rule argument";
  EXPECT_EQ(d.a.t_optredeem_mark, 2);
  EXPECT_EQ(d.b.t_optredeem_mark, 2);
}

// A block without a group, in a class whose support goes by group, must name its group: at
// level 12 for a recent deal (without a control record: settled after 19980430), at level 20
// for an older one.
TEST(OrigBalances, ExplicitGroupRequired) {
  struct Case {
    const char *why;
    int32_t level;
    int32_t settle;
    int16_t support_groups;
    uint16_t basis, class_flags;
    int16_t groupno;
    bool reported;
  } cases[] = {
      {"two support groups", CMO_ERRCHK_EXTENDED, 20240130, 2, 0, 0, 0, true},
      {"one support group", CMO_ERRCHK_EXTENDED, 20240130, 1, 0, 0, 0, false},
      {"CROSSED basis", CMO_ERRCHK_EXTENDED, 20240130, 2, CMO_CSB_CROSSED, 0, 0, false},
      {"SUPPORT_BASIS formula", CMO_ERRCHK_EXTENDED, 20240130, 2, 0, CMO_CLF_BASIS_EXPR, 0, false},
      {"group given", CMO_ERRCHK_EXTENDED, 20240130, 2, 0, 0, 1, false},
      {"below the level", CMO_ERRCHK_MODERATE, 20240130, 2, 0, 0, 0, false},
      {"older deal at 12", CMO_ERRCHK_EXTENDED, 19970130, 2, 0, 0, 0, false},
      {"older deal at 20", CMO_ERRCHK_LIGHT, 19970130, 2, 0, 0, 0, true},
  };
  for (const Case &c : cases) {
    TwoTranches d(c.level);
    TakingTrap trap(&d.r.deal, true);
    if (c.groupno > 0) cm_setup_group(&d.r.deal, c.groupno);
    d.r.deal.settle_date = c.settle;
    cmo_class k;
    k.class_flags = c.class_flags;
    d.b2.blk_classp = &k;
    d.b2.blk_groupno = c.groupno;
    d.r.deal.items.cmo_nsupport_basis_groups = c.support_groups;
    d.r.deal.credit_model.cmo_credit_support_basis = c.basis;
    cm_validate_orig_bals(&d.r.deal);
    d.b2.blk_classp = nullptr;
    EXPECT_EQ(trap.took("Explicit group required for block "), c.reported) << c.why;
    EXPECT_EQ(trap.took(" in tranche B because deal is ROOT_LIST or has explicit "
                        "CREDIT_SUPPORT_BASIS groups."),
              c.reported)
        << c.why;
  }
}

// A block notional on group 0 starts at the group's original balance within the ORIG_COLL_BAL
// tolerance: 1000000.00 against 1000000.004 passes with 0.01, against 1000000.02 fails (level 10).
TEST(OrigBalances, NotionalOnGroupBalance) {
  struct Case {
    double group_bal;
    int32_t level;
    bool reported;
  } cases[] = {
      {1000000.004, CMO_ERRCHK_MODERATE, false},
      {1000000.02, CMO_ERRCHK_MODERATE, true},
      {1000000.02, CMO_ERRCHK_SERIOUS, false},
  };
  for (const Case &c : cases) {
    TwoTranches d(c.level);
    TakingTrap trap(&d.r.deal, true);
    d.r.deal.tol.cmo_tolerance_defaults[CMO_TOL_ORIG_COLL_BAL] = 0.01;
    d.r.deal.v_groups[0]->gp_orig_bal = c.group_bal;
    d.b2.blk_notional = 7; // on group 0
    d.b2.blk_origbal = 1000000.0;
    cm_validate_orig_bals(&d.r.deal);
    EXPECT_EQ(trap.took("has original notional balance 1000000.00 not equal to the corresponding "
                        "group 0 balance 1000000.02"),
              c.reported)
        << c.group_bal << " " << c.level;
  }
}

// A block or a NOTIONAL that names a group the deal lacks is reported; when the report comes back
// (a trap takes it) the step ends there instead of reading the missing group.
TEST(OrigBalances, MissingGroupsEndTheStep) {
  struct Case {
    const char *why;
    int16_t groupno;
    uint8_t notional;
    const char *message;
  } cases[] = {
      {"the block's group", 5, 0, "can't find GROUP# 5 "},
      {"the group of a NOTIONAL", 0, 7 + 3, "can't find GROUP# 3 "},
  };
  for (const Case &c : cases) {
    TwoTranches d(CMO_ERRCHK_MODERATE);
    TakingTrap trap(&d.r.deal);
    d.b2.blk_groupno = c.groupno;
    d.b2.blk_notional = c.notional;
    cm_validate_orig_bals(&d.r.deal);
    EXPECT_TRUE(trap.took(c.message)) << c.why;
    EXPECT_EQ(trap.messages.size(), 1u) << c.why;
  }
}
