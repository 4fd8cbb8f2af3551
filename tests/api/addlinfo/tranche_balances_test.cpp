// The tranche balance requests on the tranches of TRBALANCES: A of one block of 5,000,000 and B
// of two blocks of 3,000,000 and 1,000,000. The test reshapes B's links and blocks (notional
// kinds, shares, factor bases, shortfalls) and works each answer out from them.
#include <gtest/gtest.h>

#include <string>

#include "api/addlinfo/request_fixture.h"
#include "api/addlinfo/tranche_input.h"
#include "api/ocmo_addl_info.h"
#include "clock/reported_history.h"
#include "deal/items/blocks.h"
#include "deal/items/expenses.h"
#include "payment/interest/tranche_py_basis.h"

namespace {

constexpr int32_t kA = 1, kB = 2;

struct BalanceDeal : RequestDeal {
  BalanceDeal() : RequestDeal("TRBALANCES") {}
  tranche &tr(int no) { return *d.deal()->items.cmo_vtranches[no]; }
  trblk &link(int trno, int k) {
    trblk *l = tr(trno).t_blocks;
    while (k-- > 0) l = l->next;
    return *l;
  }
  block &blk(int trno, int k) { return *link(trno, k).blk; }
  double answer(int type, int no, int32_t inpval = 0) {
    info().inpval_int = inpval;
    EXPECT_EQ(ask(type, no), 0) << type << ": " << msg();
    return info().retval_dbl;
  }
};

// The principal (16, 17) and notional (18, 19) balances of B by its notional shape.
TEST(TrancheBalances, PrincipalAndNotional) {
  struct Case {
    const char *why;
    int8_t notional_type;   // B's
    uint8_t second_notional; // blk_notional of B's second block
    double cur, orig, notional_cur, notional_orig;
  } cases[] = {
      {"principal blocks only", 0, 0, 2.4e6 + 0.6e6, 4e6, 0.0, 0.0},
      {"principal and notional: the notional block apart", 1, 2, 2.4e6, 3e6, 0.6e6, 1e6},
      {"all notional: no principal", 2, 2, 0.0, 0.0, 2.4e6 + 0.6e6, 4e6},
      {"type 0 counts a notional block as principal", 0, 2, 2.4e6 + 0.6e6, 4e6, 0.0, 0.0},
  };
  for (const Case &c : cases) {
    BalanceDeal t;
    t.tr(kB).t_notional_type = c.notional_type;
    t.blk(kB, 0).blk_curbal = 2.4e6;
    t.blk(kB, 1).blk_curbal = 0.6e6;
    t.blk(kB, 1).blk_notional = c.second_notional;
    if (c.notional_type == 2) t.blk(kB, 0).blk_notional = 2; // every block notional
    EXPECT_DOUBLE_EQ(t.answer(OCMOADDLINFO_TR_CURBAL, kB), c.cur) << c.why;
    EXPECT_DOUBLE_EQ(t.answer(OCMOADDLINFO_TR_ORIGBAL, kB), c.orig) << c.why;
    EXPECT_DOUBLE_EQ(t.answer(OCMOADDLINFO_TR_NOTIONAL_CURBAL, kB), c.notional_cur) << c.why;
    EXPECT_DOUBLE_EQ(t.answer(OCMOADDLINFO_TR_NOTIONAL_ORIGBAL, kB), c.notional_orig) << c.why;
  }
}

// Shares: the principal balance weighs each block by its principal share; the notional
// balance counts a link without principal share whole; a tranche whose links carry no
// principal has no principal balance.
TEST(TrancheBalances, LinkShares) {
  BalanceDeal t;
  t.link(kB, 0).prin_share = 0.5;
  t.link(kB, 1).prin_share = 0.0;
  EXPECT_DOUBLE_EQ(t.answer(OCMOADDLINFO_TR_ORIGBAL, kB), 1.5e6);
  EXPECT_DOUBLE_EQ(t.answer(OCMOADDLINFO_TR_NOTIONAL_ORIGBAL, kB), 0.0)
      << "a tranche of type 0 with principal has no notional balance";
  t.tr(kB).t_notional_type = 1;
  t.blk(kB, 0).blk_notional = 2;
  EXPECT_DOUBLE_EQ(t.answer(OCMOADDLINFO_TR_NOTIONAL_ORIGBAL, kB), 3e6 + 1e6)
      << "the notional block and the link without principal share, both whole";
  t.tr(kB).t_no_principal = 1;
  EXPECT_DOUBLE_EQ(t.answer(OCMOADDLINFO_TR_ORIGBAL, kB), 0.0);
}

// A factor basis from 5e-5 on replaces the balance fields by basis times factor.
TEST(TrancheBalances, FactorBasis) {
  struct Case {
    double basis;
    double cur, orig; // codes 16 and 17 of A linked with principal share 0.5
  } cases[] = {
      {1e6, 1e6 * 0.5 * 0.5, 1e6 * 0.8 * 0.5}, // factors 0.5 now and 0.8 in the deal file
      {5e-5, 5e-5 * 0.5 * 0.5, 5e-5 * 0.8 * 0.5},
      {4e-5, 5e6 * 0.5, 5e6 * 0.5}, // below: the balance fields
  };
  for (const Case &c : cases) {
    BalanceDeal t;
    block &b = t.blk(kA, 0);
    b.blk_factor_basis = c.basis;
    b.blk_factor = 0.5;
    b.blk_cdi_factor = 0.8;
    t.link(kA, 0).prin_share = 0.5;
    EXPECT_DOUBLE_EQ(t.answer(OCMOADDLINFO_TR_CURBAL, kA), c.cur) << c.basis;
    EXPECT_DOUBLE_EQ(t.answer(OCMOADDLINFO_TR_ORIGBAL, kA), c.orig) << c.basis;
  }
  BalanceDeal t;
  t.tr(kB).t_notional_type = 2;
  t.blk(kB, 0).blk_notional = t.blk(kB, 1).blk_notional = 2;
  t.blk(kB, 1).blk_factor_basis = 2e6;
  t.blk(kB, 1).blk_factor = 0.25;
  EXPECT_DOUBLE_EQ(t.answer(OCMOADDLINFO_TR_NOTIONAL_CURBAL, kB), 3e6 + 2e6 * 0.25);
}

// Accumulated shortfalls by as-of. B's blocks: principal shares 0.5 and 1, interest shares
// 0.25 and 1; running amounts 100 and 40, latest-update amounts 10 and 4 of every kind.
TEST(TrancheBalances, AccumulatedShortfalls) {
  struct Case {
    int type;
    int32_t asof;
    bool updates; // the deal has update files, the base being the latest
    double expected;
  } cases[] = {
      {OCMOADDLINFO_TR_ACCUM_PRINC_LOSS, 0, false, 100 * 0.5 + 40},
      {OCMOADDLINFO_TR_ACCUM_PRINC_LOSS, 16, false, 100 * 0.5 + 40},
      {OCMOADDLINFO_TR_ACCUM_INTSHORT, 0, false, 100 * 0.25 + 40},
      {OCMOADDLINFO_TR_ACCUM_COUPONCAP_SHORT, 4, false, 10 * 0.25 + 4},
      {OCMOADDLINFO_TR_ACCUM_PRINC_LOSS, 4, false, 10 * 0.5 + 4},
      {OCMOADDLINFO_TR_ACCUM_INTSHORT, 2, false, 0.0}, // no update file: no base update
      {OCMOADDLINFO_TR_ACCUM_INTSHORT, 2, true, 10 * 0.25 + 4},
  };
  for (const Case &c : cases) {
    BalanceDeal t;
    t.link(kB, 0).prin_share = 0.5;
    t.link(kB, 0).int_share = 0.25;
    for (int k = 0; k < 2; ++k)
      for (int kind = 0; kind < CMO_N_SHORTFALL_KINDS; ++kind) {
        t.blk(kB, k).blk_accum_shortfall[kind] = k == 0 ? 100.0 : 40.0;
        t.blk(kB, k).blk_latest_shortfall[kind] = k == 0 ? 10.0 : 4.0;
      }
    t.d.deal()->clock.has_cdu_files = c.updates;
    t.d.deal()->clock.base_cdu_date = t.d.deal()->clock.latest_cdu_date = 20240101;
    EXPECT_DOUBLE_EQ(t.answer(c.type, kB, c.asof), c.expected) << c.type << " as of " << c.asof;
  }
}

TEST(TrancheBalances, ShortfallRefusals) {
  struct Case {
    int type;
    int32_t asof;
    int32_t base_date; // the base update's month; the latest is 20240101
    const char *message;
  } cases[] = {
      {OCMOADDLINFO_TR_ACCUM_PRINC_LOSS, 8, 20240101, "Invalid inpval_int value passed - 8"},
      {OCMOADDLINFO_TR_ACCUM_COUPONCAP_SHORT, 1, 20240101, "Invalid inpval_int value passed - 1"},
      {OCMOADDLINFO_TR_ACCUM_INTSHORT, 2, 20231201,
       "Accumulated shortfalls of a base update before the latest update is not supported yet"},
      {OCMOADDLINFO_TR_CURBAL, 0, 20240101, "Invalid trnum passed - 9"},
  };
  for (const Case &c : cases) {
    BalanceDeal t;
    t.d.deal()->clock.has_cdu_files = 1;
    t.d.deal()->clock.latest_cdu_date = 20240101;
    t.d.deal()->clock.base_cdu_date = c.base_date;
    t.info().inpval_int = c.asof;
    EXPECT_EQ(t.ask(c.type, c.type == OCMOADDLINFO_TR_CURBAL ? 9 : kB), 1) << c.message;
    EXPECT_EQ(t.msg(), c.message);
  }
}

// An expense pseudo tranche answers code 97 from its expense's unpaid interest, never from its
// blocks.
TEST(TrancheBalances, ExpenseUnpaidInterest) {
  struct Case {
    int32_t asof;
    double expected;
  } cases[] = {{0, 700.0}, {16, 700.0}, {2, 900.0}, {4, 900.0}};
  for (const Case &c : cases) {
    BalanceDeal t;
    cmo_expense e;
    e.exp_unpaid = 700.0;
    e.exp_unpaid_amt_given = 900.0;
    tranche &a = t.tr(kA);
    a.t_kind = CMO_TK_EXPENSE;
    a.t_expp = &e;
    t.blk(kA, 0).blk_accum_shortfall[CMO_SHORTFALL_INTEREST] = 55.0;
    EXPECT_DOUBLE_EQ(t.answer(OCMOADDLINFO_TR_ACCUM_INTSHORT, kA, c.asof), c.expected) << c.asof;
    a.t_expp = nullptr; // the expense is the test's
    a.t_kind = CMO_TK_ORDINARY;
  }
}

// Non-supported interest: kinds 5 to 8 summed (106) or kind 8 alone (118), shares ignored.
TEST(TrancheBalances, NonSupportedInterest) {
  BalanceDeal t;
  t.link(kB, 0).prin_share = t.link(kB, 0).int_share = 0.5;
  for (int kind = CMO_SHORTFALL_NSINT_FULLPREPAY; kind <= CMO_SHORTFALL_NSINT_SSRA; ++kind) {
    t.blk(kB, 0).blk_accum_shortfall[kind] = kind;        // 5 + 6 + 7 + 8
    t.blk(kB, 1).blk_accum_shortfall[kind] = 10.0 * kind; // 50 + 60 + 70 + 80
  }
  t.blk(kB, 0).blk_accum_shortfall[CMO_SHORTFALL_NSINT] = 1000.0; // not one of the four
  EXPECT_DOUBLE_EQ(t.answer(OCMOADDLINFO_TR_ACCUM_NSINT_SHORT, kB), 26.0 + 260.0);
  EXPECT_DOUBLE_EQ(t.answer(OCMOADDLINFO_TR_ACCUM_NSINT_SSRA, kB), 8.0 + 80.0);
}

// The original balance as of an update: the blocks' original balances times their shares.
TEST(TrancheBalances, OriginalBalanceAsOf) {
  BalanceDeal t;
  t.link(kB, 1).prin_share = 0.5;
  t.info().inpval_date = 20240301;
  EXPECT_DOUBLE_EQ(t.answer(OCMOADDLINFO_TR_ORIGBAL_ASOF, kB), 3e6 + 0.5e6);
}

// B's price/yield basis for codes 187 and 123: its kind, the formula's source and amounts.
struct PyBasis {
  int8_t kind = CMO_PY_BASIS_PRINC_BAL;
  bool formula = false; // B has its own basis formula
  int8_t source = 0;    // 4 TRANCHE_BAL (of A), 3 GROUP_BAL
  double amount = 0.0;  // the basis amount (t_py_basis)
  double orig_py_bal = 0.0;
  double cab_basis = 0.0;
};

// Asks with B's basis set as given; the formula text is a stand-in that never leaves the test.
int ask_with_basis(BalanceDeal &t, const PyBasis &p, int type, int32_t inpval) {
  tranche &b = t.tr(kB);
  char formula[] = "1";
  b.t_py_basis_kind = p.kind;
  b.t_py_formula = p.formula ? formula : nullptr;
  b.t_py_basis_source = p.source;
  b.t_py_basis_ref = p.source == 4 ? kA : 0;
  b.t_py_basis = p.amount;
  b.t_orig_py_bal = p.orig_py_bal;
  b.t_cab_basis = p.cab_basis;
  t.info().inpval_int = inpval;
  const int rc = t.ask(type, kB);
  b.t_py_formula = nullptr;
  return rc;
}

struct BasisCase {
  const char *why;
  int32_t which; // inpval_int
  PyBasis basis;
  double expected;
};
struct BasisRefusal {
  int32_t which;
  PyBasis basis;
  const char *message;
};

template <size_t N> void expect_refusals(int type, const BasisRefusal (&refusals)[N]) {
  for (const BasisRefusal &r : refusals) {
    BalanceDeal t;
    EXPECT_EQ(ask_with_basis(t, r.basis, type, r.which), 1) << r.message;
    EXPECT_EQ(t.msg(), r.message);
  }
}

// Code 187 on B, whose latest-update history entry saved a balance of 3,300,000, a notional
// balance of 700,000 and a basis balance of 900,000; its original balance is 4,000,000 and A's
// current face 5,000,000.
TEST(TrancheBalances, LatestUpdateBalances) {
  const BasisCase cases[] = {
      {"the balance", 1, {}, 3.3e6},
      {"a principal basis: the balance", 2, {}, 3.3e6},
      {"a notional basis: the notional balance", 2, {CMO_PY_BASIS_NOTIONAL_BAL}, 0.7e6},
      {"an own formula: the basis balance", 2, {CMO_PY_BASIS_FORMULA, true}, 0.9e6},
      {"the original balance", 3, {CMO_PY_BASIS_FORMULA, true}, 4e6},
      {"a principal basis: the original balance", 4, {}, 4e6},
      {"a formula naming A: A's current face", 4, {CMO_PY_BASIS_FORMULA, true, 4}, 5e6},
      {"a formula of an amount", 4, {CMO_PY_BASIS_FORMULA, true, 0, 1234.0}, 1234.0},
  };
  for (const BasisCase &c : cases) {
    BalanceDeal t;
    tranche &b = t.tr(kB);
    cm_alloc_hist_pmts(t.d.deal(), &b);
    const cmo_clock &clock = t.d.deal()->clock;
    const int32_t e = cm_addlinfo_history_entry(clock, clock.latest_cdu_date);
    ASSERT_GE(e, 0);
    ASSERT_LT(e, b.t_nhist_entries);
    b.t_hist_bals[3 * e] = 3.3e6;
    b.t_hist_bals[3 * e + 1] = 0.7e6;
    b.t_hist_bals[3 * e + 2] = 0.9e6;
    ASSERT_EQ(ask_with_basis(t, c.basis, OCMOADDLINFO_TR_LATEST_CDU_BAL, c.which), 0)
        << c.why << ": " << t.msg();
    EXPECT_DOUBLE_EQ(t.info().retval_dbl, c.expected) << c.why;
  }
  const BasisRefusal refusals[] = {
      {5, {}, "bad inpval_int 5"},
      {0, {}, "bad inpval_int 0"},
      {4, {CMO_PY_BASIS_NOTIONAL_BAL},
       "Request OCMOADDLINFO_TR_LATEST_CDU_BAL 4 of a NOTIONAL_BAL basis is not supported yet"},
      {4, {CMO_PY_BASIS_FORMULA, true, 3},
       "Price/yield basis GROUP_BAL of a group's balance is not supported yet"},
  };
  expect_refusals(OCMOADDLINFO_TR_LATEST_CDU_BAL, refusals);
}

// Code 187 on a symbol-variable tranche: the handle's faces stand for its balances.
TEST(TrancheBalances, LatestUpdateBalanceOfASymbolVariable) {
  BalanceDeal t;
  t.tr(kB).t_kind = CMO_TK_SYMVAR;
  t.d.h->ocmo_tr_orig_face[kB] = 4.5e6;
  t.d.h->ocmo_tr_cur_bal[kB] = 2.5e6;
  EXPECT_DOUBLE_EQ(t.answer(OCMOADDLINFO_TR_LATEST_CDU_BAL, kB, 1), 4.5e6);
  EXPECT_DOUBLE_EQ(t.answer(OCMOADDLINFO_TR_LATEST_CDU_BAL, kB, 2), 4.5e6);
  EXPECT_DOUBLE_EQ(t.answer(OCMOADDLINFO_TR_LATEST_CDU_BAL, kB, 4), 2.5e6);
  t.tr(kB).t_kind = CMO_TK_ORDINARY;
}

// Code 123 on B (original and current face 4,000,000 as the handle publishes them, original
// notional set to 600,000; A's current face 5,000,000).
TEST(TrancheBalances, PriceYieldBasisBalance) {
  const BasisCase cases[] = {
      {"CAB_BASIS, original", 0, {CMO_PY_BASIS_FORMULA, false, 0, 0.0, 0.0, 1000.0}, 1000.0},
      {"CAB_BASIS, current", 1, {CMO_PY_BASIS_NOTIONAL_BAL, false, 0, 0.0, 0.0, 1000.0}, 1000.0},
      {"CAB_BASIS, any selector", 7, {CMO_PY_BASIS_PRINC_BAL, false, 0, 0.0, 0.0, 1000.0}, 1000.0},
      {"principal, original face", 0, {}, 4e6},
      {"principal, current face", 1, {}, 4e6},
      {"ORIG_PY_BAL", 0, {CMO_PY_BASIS_FORMULA, false, 0, 0.0, 2.5e6}, 2.5e6},
      {"a formula naming A", 1, {CMO_PY_BASIS_FORMULA, false, 4}, 5e6},
      {"a formula of an amount", 1, {CMO_PY_BASIS_FORMULA, false, 0, 1234.0}, 1234.0},
      {"notional, the published original notional", 0, {CMO_PY_BASIS_NOTIONAL_BAL}, 6e5},
  };
  for (const BasisCase &c : cases) {
    BalanceDeal t;
    t.d.h->ocmo_tr_orig_notional[kB] = 6e5;
    ASSERT_EQ(ask_with_basis(t, c.basis, OCMOADDLINFO_TR_PY_BASIS_BAL, c.which), 0)
        << c.why << ": " << t.msg();
    EXPECT_DOUBLE_EQ(t.info().retval_dbl, c.expected) << c.why;
  }
  const BasisRefusal refusals[] = {
      {3, {}, "Invalid inpval_int value passed - 3"},
      {1, {CMO_PY_BASIS_NOTIONAL_BAL},
       "Price/yield basis NOTIONAL_BAL of the current notional balance is not supported yet"},
      {0, {CMO_PY_BASIS_FORMULA},
       "Price/yield basis of the second original basis is not supported yet"},
  };
  expect_refusals(OCMOADDLINFO_TR_PY_BASIS_BAL, refusals);
}

} // namespace
