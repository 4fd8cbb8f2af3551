// The tranche checks after parse on a small deal of tranches A and B (blocks of 100 and 40):
// each check fails one changed deal with its message and level; every run ends at the tranche
// states that are not built.
#include "parser/validation/orig_balances.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "deal/input/reader_fixture.h"
#include "deal/items/blocks.h"
#include "support/taking_trap.h"
#include "util/error_record.h"

namespace {

constexpr const char *kStatesWait =
    "Post-parse step cm_validate_orig_bals tranche states is not supported yet";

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
    b1.blk_next = &b2;
    name(a, "A", 1, &la);
    name(b, "B", 2, &lb);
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
    EXPECT_TRUE(trap.took(kStatesWait)) << c.test;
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
