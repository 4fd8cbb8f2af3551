// The statistics cash flows of a tranche: stored records written by hand, read into the utility
// block for a holding (percentages, face, kinds, builder flags), and the checks that refuse a
// request, each taken by a trap so that the code after the error runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/runstate/forex.h"
#include "deal/threads/thread_access.h"
#include "payment/interest/tranche_py_basis.h"
#include "payment/interest/tranche_utilmb.h"
#include "payment/interest/utilmb_fixture.h"
#include "payment/period/period_loop.h"
#include "support/taking_trap.h"

namespace {

TEST(TrancheUtilmb, HoldingScalesTheStoredRecords) {
  struct Case {
    int32_t trno;
    double face, pct_princ, pct_int;
    double frac;        // share of the tranche the face stands for
    double pf, inf, bf; // principal, interest and balance fractions of the percentages
    bool own_cf;        // the kind's cash flow is the record's own
    const char *why;
    double x = 0.0;     // the tranche's per-tranche factor, switched on; 0: factors off
  } cases[] = {
      {1, 0.0, 100, 100, 1.0, 1.0, 1.0, 1.0, false,
       "whole bond: records as stored, cash flow P + I"},
      {1, 0.0, 50, 25, 1.0, 0.5, 0.25, 0.5, false, "percentages strip; balances follow principal"},
      {1, 0.0, 0, 100, 1.0, 0.0, 1.0, 1.0, false, "no principal: balances unscaled"},
      {1, 250000.0, 100, 100, 0.25, 1.0, 1.0, 1.0, false, "face 250,000 of an original 1,000,000"},
      {2, 0.0, 100, 100, 1.0, 1.0, 1.0, 1.0, true, "credit enhancement: the record's cash flow"},
      {1, 0.0, 100, 100, 0.5, 1.0, 1.0, 1.0, false, "the whole tranche at its factor 0.5", 0.5},
      {1, 250000.0, 100, 100, 0.125, 1.0, 1.0, 1.0, false, "a face's share at the factor", 0.5},
      {1, 0.0, 50, 25, 0.5, 0.5, 0.25, 0.5, false, "percentages strip the factored holding", 0.5},
  };
  for (const Case &c : cases) {
    UtilDeal d;
    if (c.x != 0.0) {
      d.deal.store.tr_factor = {1.0, c.x, 1.0, 1.0};
      d.deal.store.tr_factor_on = 1;
    }
    double scale = 0.0;
    const mb *m = d.make(c.trno, c.face, c.pct_princ, c.pct_int, 0, &scale);
    ASSERT_NE(m, nullptr) << c.why;
    EXPECT_DOUBLE_EQ(scale, c.frac) << c.why;
    EXPECT_EQ(m->mb_vprincipal[0], 0.0) << c.why;
    EXPECT_EQ(m->mb_vinterest[0], 0.0) << c.why;
    EXPECT_EQ(m->mb_vcashflow[0], 0.0) << c.why;
    EXPECT_DOUBLE_EQ(m->mb_vbalance[0], UtilDeal::kOrigBal * c.frac * c.bf) << c.why;
    for (int32_t k = 1; k <= 4; ++k) {
      const double p = UtilDeal::principal(k) * c.frac * c.pf;
      const double i = UtilDeal::interest(k) * c.frac * c.inf;
      EXPECT_DOUBLE_EQ(m->mb_vprincipal[k], p) << c.why << ", entry " << k;
      EXPECT_DOUBLE_EQ(m->mb_vinterest[k], i) << c.why << ", entry " << k;
      EXPECT_DOUBLE_EQ(m->mb_vbalance[k], UtilDeal::balance(k) * c.frac * c.bf) << c.why;
      EXPECT_DOUBLE_EQ(m->mb_vcashflow[k], c.own_cf ? UtilDeal::kCashflow * c.frac : p + i)
          << c.why;
      if (c.trno == 1) {
        EXPECT_DOUBLE_EQ(d.kept(DSKIOFLD_UNSCHEDPRINCIPAL)[k], UtilDeal::kUnsched * c.frac * c.pf)
            << c.why << ": the kept field vector holds the stripped record";
      }
    }
    EXPECT_EQ(m->hd.mb_last_per - m->hd.mb_first_per, 4) << c.why;
    EXPECT_EQ(m->hd.mb_pay_freq, 12) << c.why;
    EXPECT_EQ(m->hd.mb_delay_days, 24) << c.why;
    EXPECT_DOUBLE_EQ(m->hd.mb_balance, m->mb_vbalance[0]) << c.why;
    // Start balance over the holding's original balance: 1.0 for a fresh tranche.
    EXPECT_DOUBLE_EQ(m->hd.mb_factor, 1.0) << c.why;
  }
}

// The support percentage is copied period by period, except that an asset-backed deal (one that
// declared its asset types) shows none for the window's last period.
TEST(TrancheUtilmb, AssetBackedDealShowsNoSupportInTheLastPeriod) {
  for (uint8_t declared : {0, 1}) {
    SCOPED_TRACE(static_cast<int>(declared));
    UtilDeal d;
    for (int32_t p = 0; p <= 4; ++p) {
      cm_read_tranche_extended(&d.deal, 1, p, 1.0, 0);
      d.deal.store.dskio_rec[DSKIOFLD_SUPPORT_PCT] = 12.5;
      cm_write_tranche(&d.deal, 1, p);
    }
    d.deal.hdr.asset_types_declared = declared;
    ASSERT_NE(d.make(1), nullptr);
    const std::vector<double> &support = d.kept(DSKIOFLD_SUPPORT_PCT);
    for (int32_t k = 1; k <= 3; ++k) EXPECT_EQ(support[k], 12.5) << k;
    EXPECT_EQ(support[4], declared ? 0.0 : 12.5);
  }
}

TEST(TrancheUtilmb, PayDatesStartAtSettlement) {
  UtilDeal d;
  ASSERT_NE(d.make(1), nullptr);
  const std::vector<int32_t> &dates = d.deal.stats.stats_vpaydates;
  EXPECT_EQ(dates[0], 20231230);
  EXPECT_EQ(dates[1], 20240125); // the clock's first pay date
  EXPECT_EQ(dates[3], 20240325);
}

TEST(TrancheUtilmb, BuilderFlagsShapeTheWindow) {
  // Stop at PAID_DOWN_WHEN (flag 2): the test became true in period 3, so the stream ends there
  // and nothing of an earlier, longer build stays behind.
  {
    UtilDeal d;
    ASSERT_NE(d.make(1), nullptr);
    d.tranches[1].t_pdwhen_per = 3;
    const mb *m = d.make(1, 0.0, 100, 100, CMO_UTILMB_STOP_AT_PDWHEN);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->hd.mb_last_per - m->hd.mb_first_per, 3);
    EXPECT_DOUBLE_EQ(m->mb_vprincipal[3], 250.0);
    EXPECT_EQ(m->mb_vprincipal[4], 0.0);
    EXPECT_EQ(m->mb_vinterest[4], 0.0);
  }
  // A PAID_DOWN_WHEN that never became true (period 0) stops nothing.
  {
    UtilDeal d;
    const mb *m = d.make(1, 0.0, 100, 100, CMO_UTILMB_STOP_AT_PDWHEN);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->hd.mb_last_per, 4);
    EXPECT_DOUBLE_EQ(m->mb_vprincipal[4], 250.0);
  }
  // Fold the first period (flag 4): the tranche is entitled from period 3 while the run starts
  // at 2, so the vectors start at period 1 and period 3 is folded into period 2's entry.
  {
    UtilDeal d;
    d.deal.clock.startper = 2;
    d.tranches[1].t_entitled_per = 3;
    const mb *m = d.make(1, 0.0, 100, 100, CMO_UTILMB_FOLD_FIRST);
    ASSERT_NE(m, nullptr);
    EXPECT_DOUBLE_EQ(m->mb_vprincipal[1], UtilDeal::principal(2) + UtilDeal::principal(3));
    EXPECT_DOUBLE_EQ(m->mb_vinterest[1], UtilDeal::interest(2) + UtilDeal::interest(3));
    EXPECT_DOUBLE_EQ(m->mb_vbalance[1], UtilDeal::balance(3)) << "balance taken, not added";
    EXPECT_DOUBLE_EQ(d.kept(DSKIOFLD_UNSCHEDPRINCIPAL)[1], 2 * UtilDeal::kUnsched);
    EXPECT_DOUBLE_EQ(m->mb_vprincipal[2], UtilDeal::principal(4));
    EXPECT_DOUBLE_EQ(m->mb_vbalance[2], UtilDeal::balance(4));
  }
}

TEST(TrancheUtilmb, TrancheWithoutEntitledPeriodCountsFromItsFirstPayPeriod) {
  // No entitled period from the run: the window starts before the first pay period (1), as the
  // run's end counts the tranche's relative periods, instead of one period before period 0.
  UtilDeal d;
  d.tranches[1].t_entitled_per = 0;
  TakingTrap trap(&d.deal);
  const mb *m = d.make(1);
  ASSERT_NE(m, nullptr) << (trap.messages.empty() ? "" : trap.messages.front());
  EXPECT_EQ(m->hd.mb_last_per, 4);
  EXPECT_DOUBLE_EQ(m->mb_vprincipal[1], UtilDeal::principal(1));
  EXPECT_DOUBLE_EQ(m->mb_vbalance[0], UtilDeal::balance(0));
}

TEST(TrancheUtilmb, RepeatedBuildsAfterTheRunsEndFindTheSameMarkers) {
  // First pay period 2 (base 1), the markers as if principal came in periods 3 and 4. The run's
  // end has converted the markers; every build converts them again and must find the same forms:
  // the first principal period 3 - 1 = 2 and the last period with cash flow 4 - 1 = 3.
  UtilDeal d;
  cm_tranche_period_marks &marks = cm_tranche_marks(&d.deal, &d.tranches[1]);
  marks.first_payper = 2;
  marks.first_prin_per = 3;
  cm_payfini(&d.deal);
  for (int build = 1; build <= 3; ++build) {
    const mb *m = d.make(1);
    ASSERT_NE(m, nullptr) << "build " << build;
    EXPECT_EQ(marks.first_prin_per, 3) << "build " << build << ": the absolute marker stays";
    EXPECT_EQ(marks.first_prin_relper, 2) << "build " << build;
    EXPECT_EQ(marks.last_prin_relper, 3) << "build " << build;
    EXPECT_EQ(m->hd.mb_last_per, 3) << "build " << build;
  }
}

TEST(TrancheUtilmb, ExchangeRateOfEachPeriodScalesItsRecord) {
  // 2.0 until 2024-03-01, then 4.0: the first entry takes the rate at settlement (2023-12-30),
  // the others the rate at their pay dates (the 25th of each month from January 2024).
  int32_t dates[] = {0, 20240301};
  double rates[] = {2.0, 4.0};
  forex_data fd{};
  fd.fd_last = 1;
  fd.fd_dates = dates;
  fd.fd_rates = rates;
  UtilDeal d;
  double scale = 0.0;
  const mb *m = cmo_make_tranche_utilmb(&d.deal, 1, 500000.0, 100.0, 100.0, 0, &fd, &scale);
  ASSERT_NE(m, nullptr);
  EXPECT_DOUBLE_EQ(scale, 0.5) << "the fraction of the tranche, without the rate";
  const double rate_of[] = {2.0, 2.0, 2.0, 4.0, 4.0};
  EXPECT_DOUBLE_EQ(m->mb_vbalance[0], UtilDeal::balance(0) * 0.5 * rate_of[0]);
  for (int32_t k = 1; k <= 4; ++k) {
    EXPECT_DOUBLE_EQ(m->mb_vprincipal[k], UtilDeal::principal(k) * 0.5 * rate_of[k]) << k;
    EXPECT_DOUBLE_EQ(m->mb_vinterest[k], UtilDeal::interest(k) * 0.5 * rate_of[k]) << k;
    EXPECT_DOUBLE_EQ(m->mb_vbalance[k], UtilDeal::balance(k) * 0.5 * rate_of[k]) << k;
  }
}

TEST(TrancheUtilmb, StartBalanceBelowAThousandthIsNone) {
  struct Case {
    double start;
    double expect;
  } cases[] = {{0.0004, 0.0}, {0.0006, 0.0006}};
  for (const Case &c : cases) {
    UtilDeal d;
    d.deal.store.dskio_rec[DSKIOFLD_BALANCE] = c.start;
    cm_write_tranche(&d.deal, 1, 0);
    const mb *m = d.make(1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->mb_vbalance[0], c.expect) << c.start;
  }
}

// Field 91's vector is the stream's price/yield basis: the PY_BASIS amounts the records carry
// for a tranche with a PY_BASIS formula, the notional balances for one priced on its notional
// balance, the balances otherwise.
TEST(TrancheUtilmb, PriceYieldBasisOfTheStream) {
  struct Case {
    const char *why;
    bool formula;
    int8_t basis_kind;
    double (*expect)(int32_t k);
  } cases[] = {
      {"PY_BASIS formula: the records' amounts", true, 5,
       [](int32_t k) { return 400.0 + k; }},
      {"notional basis: field 11", false, CMO_PY_BASIS_NOTIONAL_BAL,
       [](int32_t k) { return 2000.0 - k; }},
      {"principal basis: the balances", false, 1, [](int32_t k) { return UtilDeal::balance(k); }},
  };
  for (const Case &c : cases) {
    UtilDeal d;
    tranche &a = d.tranches[1];
    // A store that keeps PY_BASIS amounts: those of the tranche with a formula, tranche 1 or 2.
    tranche &with_formula = d.tranches[c.formula ? 1 : 2];
    with_formula.t_py_formula = reinterpret_cast<exprp>(&d.formula_mark);
    d.deal.store.has_py_basis = 1;
    d.build(4, 12);
    d.write_schedule(1);
    d.write_schedule(2);
    a.t_py_basis_kind = c.basis_kind;
    for (int32_t p = 0; p <= 4; ++p) {
      cm_read_tranche_extended(&d.deal, 1, p, 1.0, 0);
      d.deal.store.dskio_rec[DSKIOFLD_PY_BASIS_BAL] = 400.0 + p;
      d.deal.store.dskio_rec[DSKIOFLD_NOTIONAL_BAL] = 2000.0 - p;
      cm_write_tranche(&d.deal, 1, p);
    }
    ASSERT_NE(d.make(1), nullptr) << c.why;
    for (int32_t k = 0; k <= 4; ++k)
      EXPECT_DOUBLE_EQ(d.kept(DSKIOFLD_PY_BASIS_BAL)[k], c.expect(k)) << c.why << ", entry " << k;
    with_formula.t_py_formula = nullptr;
  }
}

TEST(TrancheUtilmb, RefusalsReportAndGiveNoBlock) {
  struct Case {
    const char *why;
    void (*setup)(UtilDeal &);
    int32_t trno;
    std::string message;
  } cases[] = {
      {"the run stored nothing",
       [](UtilDeal &d) { d.deal.store.pay_tranches_where = CMO_PAY_TRANCHES_NOWHERE; }, 1,
       "OCMO_STATS: not allowed if ocmo_cashflows run with OCMOCFS_NOWHERE "},
      {"the run kept another single tranche",
       [](UtilDeal &d) {
         d.deal.store.pay_tranches_where = CMO_PAY_TRANCHES_SINGLE;
         d.deal.store.single_trno = 2;
       },
       1,
       "OCMO_STAT for tranche A (#1) when OCMO_CASHFLOWS for scenario 0 done for tranche B (#2)"},
      {"an unknown store selector", [](UtilDeal &d) { d.deal.store.pay_tranches_where = 5; }, 1,
       "MAKE_TRANCHE_UTILMB: where (5)"},
      {"a bond of a collateral-only run",
       [](UtilDeal &d) { cm_period_run(&d.deal).onlycollat = 1; }, 1,
       "OCMO_STAT for tranche A  when OCMOCFS_ONLYCOLLAT mode"},
      {"entitled before the user vectors",
       [](UtilDeal &d) { d.deal.store.init_start_uservect_per = 2; }, 1,
       "trp->t_entitled_per-1 < INIT_START_USERVECT_PER"},
      {"more periods than the block holds",
       [](UtilDeal &d) {
         d.deal.clock.endper = 40;
         cm_tranche_marks(&d.deal, &d.tranches[1]).last_prin_per = 40;
       },
       1, "MAKE_TRANCHE_UTILMB: more periods than the utility block holds (40)"},
      {"a bond-data deal", [](UtilDeal &d) { d.deal.items.deal_name_kind = 6; }, 1,
       "Statistics cash flows of a bond-data deal cmo_make_tranche_utilmb is not supported yet"},
      {"a tranche number past the last", [](UtilDeal &) {}, 9, "Bad tranche# 9"},
      {"a PY_BASIS formula's tranche of a store without its amounts",
       [](UtilDeal &d) { d.tranches[1].t_py_formula = reinterpret_cast<exprp>(&d.formula_mark); },
       1, "PY_BASIS amounts of a run whose store keeps none has_py_basis is not supported yet"},
  };
  for (const Case &c : cases) {
    UtilDeal d;
    c.setup(d);
    TakingTrap trap(&d.deal);
    EXPECT_EQ(cmo_make_tranche_utilmb(&d.deal, c.trno, 0.0, 100.0, 100.0, d.refusal_flags, nullptr,
                                      nullptr),
              nullptr)
        << c.why;
    ASSERT_FALSE(trap.messages.empty()) << c.why;
    EXPECT_NE(trap.messages.front().find(c.message), std::string::npos)
        << c.why << ": " << trap.messages.front();
  }
}

} // namespace
