// ocmo_stats on the tranches of the plain fixture deal after a run at 6 CPR: price and yield
// both ways, percent prices, average life, duration and convexity of each tranche, the position
// and windows of mode 0, net money, the marks of a tranche paid down before settlement, the
// refusals in their order and the run stage the calls leave. Every expected number is worked
// out here from the deal file, the stored records and the pay dates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "analytics/stats_stream.h"
#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_stats.h"
#include "api/ocmo_dates.h"
#include "deal/record/deal.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"

namespace {

constexpr double NC = 9999999.0;

using RunDeal = StatsRun;

// A fixture deal opened at a settlement (mode 1) or as of its own dates (mode 0), from the
// handle fixtures or from this folder's (tests/data/analytics/stats), and run at a CPR.
const std::string kStatsDir = std::string(OCMO_TEST_DATA) + "/analytics/stats";
struct SettledRun {
  OpenSlots slots;
  QuietSettings settings;
  OCMO *h;
  SettledRun(const std::string &dir, const char *name, int32_t mode, long settle)
      : h(ocmo_deal(&settings, (dir + " " + dir).c_str(), name, mode, settle, 0, 0, nullptr,
                    nullptr)) {
    if (h) h->ocmo_return_if_error = 1;
  }
  ~SettledRun() { ocmo_free(&h); }
  SettledRun(const SettledRun &) = delete;
  SettledRun &operator=(const SettledRun &) = delete;
  const char *open_error() const {
    return settings.ocmomisc_err_msg1 ? settings.ocmomisc_err_msg1 : "";
  }
  bool run(double cpr) {
    double speeds[2] = {0.0, cpr};
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    return h->ocmo_run_stage == 4;
  }
};

// The fixture's tranches as its deal file gives them: number, face and coupon. The settlement
// (20240130) lies 29 days into the accrual period that began on 20240101 (30/360, SIA Standard
// Formulas: (D2 - D1) + 30 (M2 - M1) + 360 (Y2 - Y1)).
struct TrancheTerms {
  int trno;
  double face, coupon;
  double accrued(double of) const { return of * coupon / 100.0 * 29.0 / 360.0; }
};
constexpr TrancheTerms kTranches[] = {{1, 5'000'000.0, 5.0}, {2, 3'000'000.0, 5.25},
                                      {3, 2'000'000.0, 5.5}};
constexpr int32_t kSettle = 20240130;

// The stream the last call left: year fraction from settlement and cash flow of each period.
struct Stream {
  std::vector<double> t, cf;
  explicit Stream(const RunDeal &d) {
    const OCMO *h = d.h;
    const int32_t settle = d.deal()->settle_date;
    for (int32_t i = 1; i <= h->ocmot_matures; ++i) {
      t.push_back(years_30_360(settle, h->ocmot_vpaydates[i]));
      cf.push_back(h->ocmot_vcashflow[i]);
    }
  }
  // Present value at yield y quoted semi-annually.
  double pv(double y) const {
    double p = 0.0;
    for (size_t i = 0; i < t.size(); ++i) p += cf[i] / std::pow(1.0 + y / 200.0, 2.0 * t[i]);
    return p;
  }
};

TEST(TrancheStatistics, YieldToPriceAndBackForEveryTranche) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  // 500 % is found only by the search's second bracket.
  for (int trno = 1; trno <= 3; ++trno) {
    for (double y : {-3.0, -0.25, 0.0, 4.0, 5.25, 9.5, 40.0, 500.0}) {
      SCOPED_TRACE(std::to_string(trno) + " at " + std::to_string(y));
      ASSERT_EQ(d.stats(trno, OCMOPY_YIELD, y), 0) << d.last_error();
      const Stream s(d);
      ASSERT_FALSE(s.t.empty());
      EXPECT_NEAR(d.h->ocmot_full_amount, s.pv(y), 1e-8 * s.pv(y));
      const double full = d.h->ocmot_full_amount;
      ASSERT_EQ(d.stats(trno, OCMOPY_FULL_AMOUNT, full), 0) << d.last_error();
      // The search stops within 1e-6 of the yield, relatively so far out.
      EXPECT_NEAR(d.h->ocmot_yield, y, std::max(1e-6, 1e-7 * std::fabs(y)));
      EXPECT_EQ(d.h->ocmo_run_stage, 5);
      EXPECT_EQ(d.h->ocmot_trancheno, trno);
    }
  }
}

TEST(TrancheStatistics, DurationAndConvexity) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  for (int trno = 1; trno <= 3; ++trno) {
    SCOPED_TRACE(trno);
    const double y = 5.5;
    ASSERT_EQ(d.stats(trno, OCMOPY_YIELD, y), 0) << d.last_error();
    const OCMO *h = d.h;
    const Stream s(d);
    double conv = 0.0;
    const double b = 1.0 + y / 200.0;
    for (size_t i = 0; i < s.t.size(); ++i)
      conv += s.t[i] * (s.t[i] + 0.5) * s.cf[i] / std::pow(b, 2.0 * s.t[i]);
    const double full = h->ocmot_full_amount;
    EXPECT_NEAR(h->ocmot_convexity, conv / (full * b * b) / 100.0, 1e-9);

    // Modified duration against a central difference of the engine's own price.
    const double dur = h->ocmot_mod_duration;
    const double hh = 1e-4;
    ASSERT_EQ(d.stats(trno, OCMOPY_YIELD, y + hh), 0);
    const double up = d.h->ocmot_full_amount;
    ASSERT_EQ(d.stats(trno, OCMOPY_YIELD, y - hh), 0);
    const double down = d.h->ocmot_full_amount;
    EXPECT_NEAR(dur, -(up - down) / (2.0 * hh * full) * 100.0, 1e-4);
  }
}

TEST(TrancheStatistics, ModeZeroSetsThePositionAndMarksTheRest) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  ASSERT_EQ(d.stats(2, OCMOPY_CASHFLOWS, 0.0), 0) << d.last_error();
  const OCMO *h = d.h;
  EXPECT_EQ(h->ocmot_price, 0.0);
  EXPECT_EQ(h->ocmot_full_price, 0.0);
  for (double v : {h->ocmot_price_amount, h->ocmot_full_amount, h->ocmot_yield,
                   h->ocmot_mod_duration, h->ocmot_convexity, h->ocmot_netmoney,
                   h->ocmot_wal, h->ocmot_disc_margin})
    EXPECT_EQ(v, NC);
  // B takes principal only once A is paid down.
  EXPECT_GT(h->ocmot_lockout, 1);
  EXPECT_GE(h->ocmot_last_prin_per, h->ocmot_lockout);
  EXPECT_GE(h->ocmot_matures, h->ocmot_last_prin_per);
  EXPECT_EQ(h->ocmot_vprincipal[h->ocmot_lockout - 1], 0.0);
  EXPECT_GT(h->ocmot_vprincipal[h->ocmot_lockout], 0.01);
  EXPECT_EQ(h->ocmo_run_stage, 5);
}

TEST(TrancheStatistics, RefusalsInOrderAndTheRunStageTheyLeave) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  EXPECT_NE(d.stats(1, OCMOPY_YIELD, 5.0), 0);
  EXPECT_EQ(d.last_error(), "OCMO_STATS: prerequisite is OCMO_CASHFLOWS or OCMO_PAY_1PERIOD");
  EXPECT_EQ(d.h->ocmo_run_stage, 1);
  ASSERT_TRUE(d.run()) << d.last_error();
  struct Case {
    int trno, mode;
    const char *message;
  } cases[] = {
      {4, OCMOPY_YIELD, "OCMO_STATS:  tranche number 4 > ntranches 3 "},
      {1, 12, "OCMO_STATS:  bad price/yield mode"},
      {OCMO_TRANCHE_OVERRIDE, OCMOPY_YIELD,
       "OCMO_STATS: A previous call to OCMO_STATS is required to override tranche cashflows"},
  };
  for (const Case &c : cases) {
    EXPECT_NE(d.stats(c.trno, c.mode, 5.0), 0) << c.message;
    EXPECT_EQ(d.last_error(), c.message);
    EXPECT_EQ(d.h->ocmo_run_stage, 4) << c.message;
  }
  ASSERT_EQ(d.stats(1, OCMOPY_YIELD, 5.0), 0) << d.last_error();
  EXPECT_EQ(d.h->ocmo_run_stage, 5);
  EXPECT_NE(d.stats(4, OCMOPY_YIELD, 5.0), 0);
  EXPECT_EQ(d.h->ocmo_run_stage, 5) << "a failure puts back the stage it found";
}

// Mode 0 on each tranche: the position at settlement is the tranche's face, with the interest
// accrued on it since 20240101 in amount and in percent of the basis (the face); the pay dates
// start with the settlement and then the tranche's first pay date.
TEST(TrancheStatistics, ModeZeroPositionAtSettlement) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  for (const TrancheTerms &tr : kTranches) {
    SCOPED_TRACE(tr.trno);
    ASSERT_EQ(d.stats(tr.trno, OCMOPY_CASHFLOWS, 0.0), 0) << d.last_error();
    const OCMO *h = d.h;
    EXPECT_DOUBLE_EQ(h->ocmot_balance, tr.face);
    EXPECT_DOUBLE_EQ(h->ocmot_orig_face, tr.face);
    EXPECT_EQ(h->ocmot_accrued_days, 29);
    EXPECT_NEAR(h->ocmot_accrued, tr.accrued(tr.face), 1e-6);
    EXPECT_NEAR(h->ocmot_accrued_pct, tr.coupon * 29.0 / 360.0, 1e-12);
    ASSERT_NE(h->ocmot_vpaydates, nullptr);
    EXPECT_EQ(h->ocmot_vpaydates[0], kSettle);
    EXPECT_EQ(h->ocmot_vpaydates[1], 20240225);
    EXPECT_DOUBLE_EQ(h->ocmot_vbalance[0], tr.face);
  }
}

// Modes 3 and 4 price in percent of the basis (the face), without and with the accrued
// percentage: the amounts follow from the price, the accrued interest and the face, the yield
// discounts the stream to the full amount, and mode 5 at that yield gives the price back.
TEST(TrancheStatistics, PercentPriceToYieldAndBack) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  for (const TrancheTerms &tr : kTranches) {
    const double accrued = tr.accrued(tr.face);
    const double accrued_pct = accrued * 100.0 / tr.face;
    for (int mode : {OCMOPY_PRICE, OCMOPY_FULL_PRICE}) {
      for (double given : {85.0, 99.5, 101.5, 112.25}) {
        SCOPED_TRACE(std::to_string(tr.trno) + " mode " + std::to_string(mode) + " at " +
                     std::to_string(given));
        ASSERT_EQ(d.stats(tr.trno, mode, given), 0) << d.last_error();
        const OCMO *h = d.h;
        const double price = mode == OCMOPY_PRICE ? given : given - accrued_pct;
        EXPECT_NEAR(h->ocmot_price, price, 1e-12);
        EXPECT_NEAR(h->ocmot_full_price, price + accrued_pct, 1e-12);
        EXPECT_NEAR(h->ocmot_price_amount, price / 100.0 * tr.face, 1e-6);
        EXPECT_NEAR(h->ocmot_full_amount, price / 100.0 * tr.face + accrued, 1e-6);
        const double y = h->ocmot_yield;
        ASSERT_NE(y, NC);
        const Stream s(d);
        EXPECT_NEAR(s.pv(y), h->ocmot_full_amount, 1e-6 * h->ocmot_full_amount);
        ASSERT_EQ(d.stats(tr.trno, OCMOPY_YIELD, y), 0) << d.last_error();
        EXPECT_NEAR(d.h->ocmot_price, price, 1e-5);
      }
    }
  }
}

// The average life is sum(t * P) / sum(P) over the tranche's stored principal, t the 30/360
// years from settlement to each pay date of the tranche.
TEST(TrancheStatistics, AverageLifeOfTheStoredPrincipal) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  cmop deal = d.deal();
  for (const TrancheTerms &tr : kTranches) {
    SCOPED_TRACE(tr.trno);
    ASSERT_EQ(d.stats(tr.trno, OCMOPY_YIELD, 5.0), 0) << d.last_error();
    const int32_t months = d.h->ocmot_matures;
    ASSERT_GT(months, 0);
    double tp = 0.0, p = 0.0;
    for (int32_t m = 1; m <= months; ++m) {
      cm_read_tranche_extended(deal, tr.trno, deal->clock.startper + m - 1, 1.0, 0);
      const double prin = deal->store.dskio_rec[DSKIOFLD_PRINCIPAL];
      tp += years_30_360(kSettle, ocmo_tr_month2date(d.h, tr.trno, m)) * prin;
      p += prin;
    }
    EXPECT_NEAR(p, tr.face, 1e-6);
    EXPECT_NEAR(d.h->ocmot_wal, tp / p, 1e-9);
  }
}

// Net money is the current face at the price plus the interest accrued on it, for the whole
// tranche and for a smaller holding (the factor at settlement is 1: no update file).
TEST(TrancheStatistics, NetMoneyIsTheCurrentFaceAtThePricePlusAccrued) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  for (const TrancheTerms &tr : kTranches) {
    for (double face : {0.0, 1'000'000.0}) {
      SCOPED_TRACE(std::to_string(tr.trno) + " face " + std::to_string(face));
      const double held = face > 0.0 ? face : tr.face;
      ASSERT_EQ(ocmo_stats(d.h, tr.trno, face, OCMOPY_PRICE, 101.5), 0) << d.last_error();
      const OCMO *h = d.h;
      EXPECT_DOUBLE_EQ(h->ocmot_balance, held);
      EXPECT_DOUBLE_EQ(h->ocmot_orig_face, held);
      EXPECT_NEAR(h->ocmot_netmoney_principal, held * 1.015, 1e-6);
      EXPECT_NEAR(h->ocmot_netmoney_accrued, tr.accrued(held), 1e-6);
      EXPECT_NEAR(h->ocmot_netmoney, held * 1.015 + tr.accrued(held), 1e-6);
      EXPECT_NEAR(h->ocmot_netmoney, h->ocmot_full_amount, 1e-6);
    }
  }
}

// The tranche's own flows handed back as override vectors are discounted from the settlement:
// the first flow falls the handle's delay days after it, counted on the 30/360 calendar (26
// days from 20240130 is 20240226), the others a month apart.
TEST(TrancheStatistics, OverrideFlowsAreDiscountedFromTheSettlement) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(d.run()) << d.last_error();
  for (double y : {0.0, 5.0, 9.5}) {
    SCOPED_TRACE(y);
    ASSERT_EQ(d.stats(1, OCMOPY_YIELD, y), 0) << d.last_error();
    ASSERT_EQ(d.h->ocmot_delay_days, 26);
    const std::vector<double> cf(d.h->ocmot_vcashflow, d.h->ocmot_vcashflow + d.h->ocmot_matures + 1);
    ASSERT_EQ(d.stats(OCMO_TRANCHE_OVERRIDE, OCMOPY_YIELD, y), 0) << d.last_error();
    double pv = 0.0;
    for (size_t i = 1; i < cf.size(); ++i) {
      const int32_t months = static_cast<int32_t>(i) + 1; // from January 2024
      const int32_t date = (2024 + (months - 1) / 12) * 10000 + ((months - 1) % 12 + 1) * 100 + 26;
      pv += cf[i] / std::pow(1.0 + y / 200.0, 2.0 * years_30_360(kSettle, date));
    }
    EXPECT_NEAR(d.h->ocmot_full_amount, pv, 1e-8 * pv);
  }
}

// PAIDRUN's March update pays tranche A down; opened at 20240330 and run, A has no balance and
// no cash flow left: whatever the mode, its price, yield, life, risk and money fields keep the
// not-computable marks and its balance is 0. B, behind it, prices as usual.
TEST(TrancheStatistics, TranchePaidDownBeforeSettlementKeepsTheMarks) {
  SettledRun r(kStatsDir, "PAIDRUN", 1, 20240330);
  OCMO *h = r.h;
  ASSERT_NE(h, nullptr) << r.open_error();
  ASSERT_TRUE(r.run(6.0));
  for (int mode : {OCMOPY_CASHFLOWS, OCMOPY_PRICE, OCMOPY_YIELD, OCMOPY_FULL_AMOUNT}) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(ocmo_stats(h, 1, 0.0, mode, 101.5), 0);
    EXPECT_EQ(h->ocmot_balance, 0.0);
    EXPECT_EQ(h->ocmot_accrued, 0.0);
    EXPECT_EQ(h->ocmot_matures, 0);
    for (double v : {h->ocmot_price_amount, h->ocmot_full_amount, h->ocmot_price,
                     h->ocmot_full_price, h->ocmot_yield, h->ocmot_mod_duration,
                     h->ocmot_convexity, h->ocmot_netmoney, h->ocmot_netmoney_principal,
                     h->ocmot_netmoney_accrued, h->ocmot_disc_margin, h->ocmot_wal})
      EXPECT_EQ(v, NC);
    EXPECT_EQ(h->ocmo_run_stage, 5);
  }
  ASSERT_EQ(ocmo_stats(h, 2, 0.0, OCMOPY_PRICE, 101.5), 0);
  EXPECT_DOUBLE_EQ(h->ocmot_balance, 3'000'000.0);
  EXPECT_NEAR(h->ocmot_price_amount, 1.015 * 3'000'000.0, 1e-6);
  EXPECT_GT(h->ocmot_yield, 0.0);
  EXPECT_LT(h->ocmot_yield, 100.0);
  EXPECT_GT(h->ocmot_wal, 0.0);
  EXPECT_LT(h->ocmot_wal, 30.0);
}

// The actual factor of a tranche is its balance at the latest update over its original balance:
// KNOWNRUN's March update brings A to 0.9 of its 5 million, B and C are untouched. The handle's
// tranche information and the statistics both show it.
TEST(TrancheStatistics, ActualFactorOfTranchesAtTheLatestUpdate) {
  SettledRun r(kOpenDir, "KNOWNRUN", 1, 20240330);
  OCMO *h = r.h;
  ASSERT_NE(h, nullptr) << r.open_error();
  const double want[] = {0.0, 4'500'000.0 / 5'000'000.0, 1.0, 1.0};
  for (int trno = 1; trno <= 3; ++trno) {
    EXPECT_DOUBLE_EQ(h->ocmo_tr_actual_factor[trno], want[trno]) << trno;
    EXPECT_DOUBLE_EQ(h->ocmo_tr_factor[trno], want[trno]) << trno;
  }
  ASSERT_TRUE(r.run(6.0));
  for (int trno = 1; trno <= 3; ++trno) {
    ASSERT_EQ(ocmo_stats(h, trno, 0.0, OCMOPY_CASHFLOWS, 0.0), 0) << trno;
    EXPECT_DOUBLE_EQ(h->ocmot_py_factor, want[trno]) << trno;
  }
}

// KNOWNRUN settled on 20240430, past the April pay date that no update reports: the stream
// starts after the run's April payment, and so do the position, the basis of the percent price
// and the net money; the actual factor stays the March update's 0.9.
TEST(TrancheStatistics, SettlementPastAnUnreportedPayDatePricesTheBalanceAfterIt) {
  SettledRun r(kOpenDir, "KNOWNRUN", 1, 20240430);
  OCMO *h = r.h;
  ASSERT_NE(h, nullptr) << r.open_error();
  ASSERT_TRUE(r.run(6.0));
  constexpr double kMarchBal = 4'500'000.0;
  for (double price : {100.0, 98.25}) {
    SCOPED_TRACE(price);
    ASSERT_EQ(ocmo_stats(h, 1, 0.0, OCMOPY_PRICE, price), 0);
    EXPECT_EQ(h->ocmot_vpaydates[0], 20240430);
    EXPECT_EQ(h->ocmot_vpaydates[1], 20240525);
    const double held = h->ocmot_balance;
    // April paid principal: the balance at settlement lies below March's.
    EXPECT_LT(held, kMarchBal - 1000.0);
    EXPECT_DOUBLE_EQ(held, h->ocmot_vbalance[0]);
    EXPECT_NEAR(h->ocmot_price_amount, held * price / 100.0, 1e-6);
    // Accrued from 20240401 to 20240430, 29 days on 30/360, at A's 5 %.
    const double accrued = held * 5.0 / 100.0 * 29.0 / 360.0;
    EXPECT_NEAR(h->ocmot_netmoney_principal, held * price / 100.0, 1e-6);
    EXPECT_NEAR(h->ocmot_netmoney_accrued, accrued, 1e-6);
    EXPECT_NEAR(h->ocmot_factor, held / 5'000'000.0, 1e-12);
    EXPECT_DOUBLE_EQ(h->ocmot_py_factor, kMarchBal / 5'000'000.0);
  }
}

// With the settings of "TYPICAL" the deal gets the collateral pseudo tranche COLLAT (number 4).
// It stands at the collateral's balance (the two pools' 6 and 4 million) from the open on, starts
// the run there, and its statistics price that balance: percent prices on it and their yields
// both ways.
TEST(TrancheStatistics, CollateralTrancheStandsAtTheCollateralBalance) {
  OpenSlots slots;
  QuietSettings settings(OCMOMISC_SETUP_TYPICAL);
  OCMO *h = ocmo_deal(&settings, kOpenDirs.c_str(), "PLAINRUN", 0, 0, 0, 0, nullptr, nullptr);
  ASSERT_NE(h, nullptr) << (settings.ocmomisc_err_msg1 ? settings.ocmomisc_err_msg1 : "");
  h->ocmo_return_if_error = 1;
  constexpr int kCollat = 4;
  constexpr double kCollatBal = 10'000'000.0;
  ASSERT_EQ(h->ocmo_ntranches, kCollat);
  EXPECT_STREQ(h->ocmo_tranche_names[kCollat], "COLLAT");
  EXPECT_DOUBLE_EQ(h->ocmo_tr_cur_bal[kCollat], kCollatBal);
  EXPECT_DOUBLE_EQ(h->ocmo_tr_orig_face[kCollat], kCollatBal);
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(h->ocmo_run_stage, 4);
  EXPECT_DOUBLE_EQ(h->ocmo_tr_start_bal[kCollat], kCollatBal);
  for (double price : {97.0, 103.5}) {
    SCOPED_TRACE(price);
    ASSERT_EQ(ocmo_stats(h, kCollat, 0.0, OCMOPY_PRICE, price), 0);
    EXPECT_DOUBLE_EQ(h->ocmot_balance, kCollatBal);
    EXPECT_NEAR(h->ocmot_price_amount, price / 100.0 * kCollatBal, 1e-6);
    const double y = h->ocmot_yield;
    ASSERT_GT(y, 0.0);
    ASSERT_LT(y, 100.0);
    ASSERT_EQ(ocmo_stats(h, kCollat, 0.0, OCMOPY_YIELD, y), 0);
    EXPECT_NEAR(h->ocmot_price, price, 1e-5);
    EXPECT_GT(h->ocmot_wal, 0.0);
    EXPECT_LT(h->ocmot_wal, 30.0);
    // The tranche carries the collateral's coupon, balance-weighted over the pools:
    // (6 million at 6.5 % + 4 million at 6.0 %) / 10 million = 6.3 %, the rate at which the
    // pools pay their first month's interest; the net money accrues it for the days accrued.
    EXPECT_NEAR(h->ocmot_vinterest[1], kCollatBal * 0.063 / 12.0, 1e-6);
    ASSERT_GT(h->ocmot_accrued_days, 0);
    EXPECT_NEAR(h->ocmot_netmoney_accrued, kCollatBal * 6.3 / 100.0 * h->ocmot_accrued_days / 360.0,
                1e-6);
  }
  ocmo_free(&h);
}

// COMBORUN's combination tranche BC takes all of B and half of C's principal with all of C's
// interest: its face, balances, cash flows, accrued interest and average life are those of the
// components at their shares, period by period.
TEST(TrancheStatistics, CombinationTrancheIsItsComponentsAtTheirShares) {
  SettledRun r(kStatsDir, "COMBORUN", 0, 0);
  OCMO *h = r.h;
  ASSERT_NE(h, nullptr) << r.open_error();
  constexpr int kB = 2, kC = 3, kBC = 4;
  ASSERT_STREQ(h->ocmo_tranche_names[kBC], "BC");
  EXPECT_DOUBLE_EQ(h->ocmo_tr_orig_face[kBC], 3'000'000.0 + 0.5 * 2'000'000.0);
  EXPECT_DOUBLE_EQ(h->ocmo_tr_actual_factor[kBC], 1.0);
  ASSERT_TRUE(r.run(25.0)); // fast enough for B and C to be paid within the run

  struct Flows {
    std::vector<double> prin, interest, bal;
    std::vector<int32_t> dates;
    double accrued = 0.0;
  };
  auto flows = [&](int trno) {
    Flows f;
    EXPECT_EQ(ocmo_stats(h, trno, 0.0, OCMOPY_CASHFLOWS, 0.0), 0) << trno;
    for (int32_t i = 0; i <= h->ocmot_matures; ++i) {
      f.prin.push_back(h->ocmot_vprincipal[i]);
      f.interest.push_back(h->ocmot_vinterest[i]);
      f.bal.push_back(h->ocmot_vbalance[i]);
      f.dates.push_back(h->ocmot_vpaydates[i]);
    }
    f.accrued = h->ocmot_accrued;
    return f;
  };
  const Flows b = flows(kB), c = flows(kC), bc = flows(kBC);
  ASSERT_EQ(bc.prin.size(), std::max(b.prin.size(), c.prin.size()));
  double tp = 0.0, p = 0.0;
  for (size_t i = 0; i < bc.prin.size(); ++i) {
    SCOPED_TRACE(i);
    const auto at = [i](const std::vector<double> &v) { return i < v.size() ? v[i] : 0.0; };
    EXPECT_NEAR(bc.prin[i], at(b.prin) + 0.5 * at(c.prin), 1e-6);
    EXPECT_NEAR(bc.interest[i], at(b.interest) + at(c.interest), 1e-6);
    EXPECT_NEAR(bc.bal[i], at(b.bal) + 0.5 * at(c.bal), 1e-6);
    tp += years_30_360(kSettle, bc.dates[i]) * bc.prin[i];
    p += bc.prin[i];
  }
  EXPECT_NEAR(bc.accrued, b.accrued + c.accrued, 1e-6);
  EXPECT_NEAR(p, 4'000'000.0, 1e-4);
  ASSERT_EQ(ocmo_stats(h, kBC, 0.0, OCMOPY_YIELD, 5.0), 0);
  EXPECT_NEAR(h->ocmot_wal, tp / p, 1e-9);
}

} // namespace
