// ocmo_stats on a tranche of the run: the statistics block is built from the records the run
// stored, with the handle's principal and interest percentages and the position's face; the
// position's balance and windows follow from the run's per-tranche results, and at check level
// 20 a tranche that keeps a balance at its maturity is not paid down.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "api/ocmo_stats.h"
#include "deal/threads/thread_access.h"
#include "payment/interest/tranche_py_basis.h"
#include "payment/interest/utilmb_fixture.h"
#include "support/taking_trap.h"

namespace {

// The fixture's bond (tranche 1, original face 1,000,000) after a cash-flow run, with the
// handle's defaults for the forced statistics conventions.
struct RunDeal : UtilDeal {
  RunDeal() {
    handle.ocmo_run_stage = 4;
    handle.ocmo_ntranches = 3;
    handle.ocmo_stats_force_daycount_method = -2;
    handle.ocmo_stats_force_businessday_method = -2;
    handle.ocmo_stats_pct_princ = handle.ocmo_stats_pct_int = 100.0;
  }
};

TEST(OcmoStatsTranche, BlockOfThePositionFromTheStoredRecords) {
  struct Case {
    double face, pct_princ, pct_int;
    double share_p, share_i; // of the stored principal and interest
    const char *why;
  } cases[] = {
      {0.0, 100, 100, 1.0, 1.0, "no face: the whole tranche"},
      {500000.0, 100, 100, 0.5, 0.5, "face 500,000 of 1,000,000: half"},
      {0.0, 50, 20, 0.5, 0.2, "the handle's principal and interest percentages"},
  };
  for (const Case &c : cases) {
    RunDeal d;
    d.handle.ocmo_stats_pct_princ = c.pct_princ;
    d.handle.ocmo_stats_pct_int = c.pct_int;
    TakingTrap trap(&d.deal);
    ocmo_stats(&d.handle, 1, c.face, OCMOPY_CASHFLOWS, 0.0);
    EXPECT_TRUE(trap.messages.empty()) << c.why << ": " << trap.messages.front();
    const mb *m = cm_thread_get_util_mbp(&d.deal);
    for (int32_t k = 1; k <= 4; ++k) {
      const double p = UtilDeal::principal(k) * c.share_p, i = UtilDeal::interest(k) * c.share_i;
      EXPECT_DOUBLE_EQ(m->mb_vprincipal[k], p) << c.why << ", entry " << k;
      EXPECT_DOUBLE_EQ(m->mb_vinterest[k], i) << c.why << ", entry " << k;
      EXPECT_DOUBLE_EQ(m->mb_vcashflow[k], p + i) << c.why << ", entry " << k;
    }
    EXPECT_EQ(m->hd.mb_last_per - m->hd.mb_first_per, 4) << c.why;
    EXPECT_EQ(d.deal.stats.stats_trno, 1) << c.why;
  }
}

// The average life is that of the balance the tranche is quoted on. A tranche quoted on its
// notional balance, or on a PY_BASIS formula, has the life that a principal-quoted tranche has
// when its balances run as that basis does (here 1,000 falling by 100 a period, against the
// bond's own 250). A credit enhancement has no life.
TEST(OcmoStatsTranche, AverageLifeOfTheQuotedBasis) {
  auto basis = [](int32_t p) { return 1000.0 - 100.0 * p; };
  auto life = [&](int8_t kind, bool formula, int32_t rewritten_field) {
    RunDeal d;
    tranche &a = d.tranches[1];
    a.t_py_basis_kind = kind;
    if (formula) {
      // A store that keeps the PY_BASIS amounts of the formula's tranche.
      a.t_py_formula = reinterpret_cast<exprp>(&d.formula_mark);
      d.deal.store.has_py_basis = 1;
      d.build(4, 12);
      d.write_schedule(1);
    }
    for (int32_t p = 0; p <= 4; ++p) {
      cm_read_tranche_extended(&d.deal, 1, p, 1.0, 0);
      d.deal.store.dskio_rec[rewritten_field] = basis(p);
      cm_write_tranche(&d.deal, 1, p);
    }
    TakingTrap trap(&d.deal);
    ocmo_stats(&d.handle, 1, 0.0, OCMOPY_YIELD, 5.0);
    EXPECT_TRUE(trap.messages.empty()) << trap.messages.front();
    a.t_py_formula = nullptr;
    return d.handle.ocmot_wal;
  };
  const double own = life(CMO_PY_BASIS_PRINC_BAL, false, DSKIOFLD_NOTIONAL_BAL);
  const double as_basis = life(CMO_PY_BASIS_PRINC_BAL, false, DSKIOFLD_BALANCE);
  ASSERT_NE(own, as_basis) << "the two balance streams have different lives";
  EXPECT_DOUBLE_EQ(life(CMO_PY_BASIS_NOTIONAL_BAL, false, DSKIOFLD_NOTIONAL_BAL), as_basis);
  EXPECT_DOUBLE_EQ(life(CMO_PY_BASIS_FORMULA, true, DSKIOFLD_PY_BASIS_BAL), as_basis);
  RunDeal d;
  ocmo_stats(&d.handle, 2, 0.0, OCMOPY_YIELD, 5.0);
  EXPECT_EQ(d.handle.ocmot_wal, 9999999.0);
  EXPECT_EQ(d.handle.ocmot_wal_3, 9999999.0);
}

TEST(OcmoStatsTranche, PositionAndWindowsFromTheRunsResults) {
  RunDeal d;
  TakingTrap trap(&d.deal);
  ASSERT_EQ(ocmo_stats(&d.handle, 1, 0.0, OCMOPY_CASHFLOWS, 0.0), 0);
  EXPECT_TRUE(trap.messages.empty()) << trap.messages.front();
  const OCMO &h = d.handle;
  EXPECT_DOUBLE_EQ(h.ocmot_balance, UtilDeal::kOrigBal);
  EXPECT_EQ(h.ocmot_lockout, 1);
  EXPECT_EQ(h.ocmot_last_prin_per, 4);
  EXPECT_EQ(h.ocmot_matures, 4);
  EXPECT_EQ(h.ocmot_vbalance[4], 0.0);
  EXPECT_EQ(h.ocmot_price, 0.0);
  EXPECT_EQ(h.ocmo_run_stage, 5);
}

TEST(OcmoStatsTranche, ForecastModeAndForcedCurrencyPriceNothing) {
  // Mode 9 on the tranche path is forecast mode: not refused, no price. A forced currency stops
  // the path before the block, so the position is never priced in a currency other than the one
  // asked for.
  int currency = 0;
  struct Case {
    int mode;
    void *force_currency;
    const char *expected; // NULL: no message
  } cases[] = {
      {OCMOPY_FORECASTED_CASHFLOWS, nullptr, nullptr},
      {OCMOPY_YIELD, &currency,
       "Exchange into the forced currency of the statistics cm_tranche_get_currency is not "
       "supported yet"},
  };
  for (const Case &c : cases) {
    RunDeal d;
    d.handle.ocmo_stats_force_currencyp = c.force_currency;
    TakingTrap trap(&d.deal);
    EXPECT_EQ(ocmo_stats(&d.handle, 1, 0.0, c.mode, 5.0), 0) << c.mode;
    if (c.expected) EXPECT_TRUE(trap.took(c.expected)) << c.mode;
    else EXPECT_TRUE(trap.messages.empty()) << trap.messages.front();
    EXPECT_EQ(d.handle.ocmot_yield, 9999999.0) << c.mode;
    EXPECT_EQ(d.handle.ocmot_full_amount, 9999999.0) << c.mode;
  }
}

TEST(OcmoStatsTranche, AStreamWithoutPeriodsHasNothingToPrice) {
  // Tranche 3 made an ordinary tranche to which the run wrote no records: no balance, no cash
  // flow, so the price and yield keep their not-computable marks in either direction.
  RunDeal d;
  d.tranches[3].t_kind = CMO_TK_ORDINARY;
  d.tr_ints[6][3] = CMO_TK_ORDINARY;
  TakingTrap trap(&d.deal);
  ASSERT_EQ(ocmo_stats(&d.handle, 3, 0.0, OCMOPY_YIELD, 5.0), 0);
  EXPECT_EQ(d.handle.ocmot_matures, 0);
  EXPECT_EQ(d.handle.ocmot_balance, 0.0);
  EXPECT_EQ(d.handle.ocmot_full_amount, 9999999.0);
  EXPECT_EQ(d.handle.ocmot_yield, 9999999.0);
  ASSERT_EQ(ocmo_stats(&d.handle, 3, 0.0, OCMOPY_FULL_AMOUNT, 5.0), 0);
  EXPECT_EQ(d.handle.ocmot_yield, 9999999.0);
  EXPECT_TRUE(trap.messages.empty()) << trap.messages.front();
}

TEST(OcmoStatsTranche, PaidDownCheckAtLevel20) {
  // Tolerance 100.0 for a deal of the older generation (no control number, settled before
  // 19980501, before 20000501 for a deal file of colon records), 0.01 for a newer one; the
  // handle's and the tranche's own when larger.
  struct Case {
    double left;         // balance at the tranche's maturity
    int32_t settle_date; // the deal's settlement date
    double handle_tol, tranche_tol;
    int32_t level;
    bool refused;
    uint8_t colon = 0; // the deal file's first record began with a colon
  } cases[] = {
      {100.0, 19970101, 0.0, 0.0, 20, false},   {100.01, 19970101, 0.0, 0.0, 20, true},
      {100.01, 19970101, 0.0, 0.0, 19, false},  {0.02, 20240101, 0.0, 0.0, 20, true},
      {0.01, 20240101, 0.0, 0.0, 20, false},    {150.0, 20240101, 200.0, 0.0, 20, false},
      {150.0, 20240101, 0.0, 150.0, 20, false}, {150.0, 20240101, 100.0, 120.0, 20, true},
      {0.02, 19990101, 0.0, 0.0, 20, true, 0},  {0.02, 19990101, 0.0, 0.0, 20, false, 1},
      {0.02, 20000430, 0.0, 0.0, 20, false, 1}, {0.02, 20000501, 0.0, 0.0, 20, true, 1},
  };
  for (const Case &c : cases) {
    RunDeal d;
    double *rec = d.deal.store.dskio_rec;
    std::fill(rec, rec + CMO_DSKIO_NFLDS, 0.0);
    rec[DSKIOFLD_PRINCIPAL] = 250.0 - c.left;
    rec[DSKIOFLD_INTEREST] = UtilDeal::interest(4);
    rec[DSKIOFLD_BALANCE] = c.left;
    cm_write_tranche(&d.deal, 1, 4);
    d.deal.settle_date = c.settle_date;
    d.deal.hdr.cmo_colon_deal_file = c.colon;
    d.handle.ocmo_paydown_tolerance = c.handle_tol;
    d.tranches[1].t_paydown_tolerance = c.tranche_tol;
    d.error_record.errchk_level = c.level;
    TakingTrap trap(&d.deal, true);
    ocmo_stats(&d.handle, 1, 0.0, OCMOPY_CASHFLOWS, 0.0);
    char want[80];
    std::snprintf(want, sizeof want, "OCMO_STATS: tranche \"A\" not paid down (%.2f)", c.left);
    EXPECT_EQ(trap.took(want), c.refused) << c.left << " " << c.settle_date;
  }
}

} // namespace


