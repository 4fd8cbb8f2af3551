// The tranche balance requests on the tranches of TRBALANCES: A of one block of 5,000,000 and B
// of two blocks of 3,000,000 and 1,000,000. The test reshapes B's links and blocks (notional
// kinds, shares, factor bases, shortfalls) and works each answer out from them.
#include <gtest/gtest.h>

#include <string>

#include "api/addlinfo/request_fixture.h"
#include "api/ocmo_addl_info.h"
#include "deal/items/blocks.h"
#include "deal/items/expenses.h"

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
      {OCMOADDLINFO_TR_LATEST_CDU_BAL, 1, 20240101, "OCMOADDLINFO type 187 is not supported yet"},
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

} // namespace
