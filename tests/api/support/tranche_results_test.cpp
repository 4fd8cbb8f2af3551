// The per-tranche results of a run on tranche records written into the store by hand: the
// payment periods of a tranche, its balance at settlement, the interest accrued up to it, the
// markers copied and handed back, and which tranches the results store selector lets through.
#include <gtest/gtest.h>

#include <vector>

#include "api/support/accrued_interest.h"
#include "api/support/tranche_results.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/interest/store_fixture.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "support/taking_trap.h"

namespace {

constexpr double kUntouched = -1.0;

// Tranche 0 the residual, tranches 1 to 3 regular with one block each, paying monthly from
// period 3, the run from period 3 to 12, every tranche stored, periods 0 to 12 in the store.
// Each tranche's vectors start at period 3 and its markers are set apart per tranche.
struct ResultsDeal : StoreDeal {
  static constexpr int32_t kTranches = 4;
  std::vector<int32_t> marks[6];
  std::vector<double> start_bal = std::vector<double>(kTranches, kUntouched);
  std::vector<double> accrued = std::vector<double>(kTranches, kUntouched);
  double alt_accrued = kUntouched;

  ResultsDeal() : StoreDeal("RRRR") {
    want_all();
    deal.clock.startper = 3;
    deal.clock.endper = 12;
    deal.store.pay_tranches_where = CMO_PAY_TRANCHES_MEMORY;
    build(kTranches, 12);
    for (tranche &t : tranches) {
      block &b = add_block(t, 1000.0, 1000.0);
      b.b_first_pay_per = 3;
      b.b_settle_per = 3;
      b.b_accrual_days = 30;
      b.blk_delay = 0;
      t.t_days_accrued = 10;
      cm_tranche_period_marks &m = cm_tranche_marks(&deal, &t);
      m.first_payper = 3;
      m.first_prin_per = 1 + t.t_trno;
      m.last_prin_relper = 5 + t.t_trno;
      m.last_int_relper = 8 + t.t_trno;
      m.last_prin_per = 7 + t.t_trno;
      m.last_int_per = 10 + t.t_trno;
    }
    for (std::vector<int32_t> &v : marks) v.assign(kTranches, -1);
    handle.ocmo_alt_accrued_trancheno = -1;
  }

  // Stores the balance and interest (and the rate base, field 15) of the tranche's period.
  void record(int32_t trno, int32_t period, double balance, double interest, double base = 0.0) {
    std::fill(std::begin(deal.store.dskio_rec), std::end(deal.store.dskio_rec), 0.0);
    deal.store.dskio_rec[DSKIOFLD_BALANCE] = balance;
    deal.store.dskio_rec[DSKIOFLD_INTEREST] = interest;
    deal.store.dskio_rec[DSKIOFLD_BEGNOTIONAL_BAL] = base;
    cm_write_tranche(&deal, trno, period);
  }

  void results(int32_t trno = -1, int32_t flags = 0, double *rate = nullptr) {
    cmo_icf_tranches(&deal, trno, flags, 0, marks[0].data(), marks[1].data(), marks[2].data(),
                     marks[3].data(), marks[4].data(), marks[5].data(), start_bal.data(),
                     accrued.data(), &alt_accrued, rate, nullptr, nullptr);
  }
};

TEST(TranchePayPeriods, ScheduleAndTheDealsOwnPaymentPeriods) {
  struct Case {
    const char *why;
    void (*set)(ResultsDeal &);
    std::vector<int32_t> paying; // of periods 1..9
  } cases[] = {
      {"every 3 months from period 2", [](ResultsDeal &) {}, {2, 5, 8}},
      {"pay-every-period date 99999999: every period",
       [](ResultsDeal &d) { d.deal.clock.pay_every_per_date = CMO_ALL_PERIODS_DATE; },
       {1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"pay-every-period date on period 6's pay date (20240625)",
       [](ResultsDeal &d) { d.deal.clock.pay_every_per_date = 20240625; },
       {2, 5, 6, 7, 8, 9}},
      {"termination period 4", [](ResultsDeal &d) { d.deal.clock.terminate_per = 4; },
       {2, 4, 5, 8}},
      {"redemption period 6 paying interest",
       [](ResultsDeal &d) {
         d.deal.clock.optredeem_per = 6;
         d.deal.clock.optredeem_flags = 2;
       },
       {2, 5, 6, 8}},
      {"redemption period 6 without the interest bit",
       [](ResultsDeal &d) {
         d.deal.clock.optredeem_per = 6;
         d.deal.clock.optredeem_flags = 1;
       },
       {2, 5, 8}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ResultsDeal d;
    block &b = d.blocks[1];
    b.b_first_pay_per = 2;
    b.blk_cur_stage->stage_freq = 3;
    c.set(d);
    std::vector<int32_t> paying;
    for (int32_t p = 1; p <= 9; ++p)
      if (cm_is_tr_pay_period(&d.deal, &d.tranches[1], p)) paying.push_back(p);
    EXPECT_EQ(paying, c.paying);
  }
}

TEST(TranchePayPeriods, TrancheWithoutBlocksHasNone) {
  ResultsDeal d;
  tranche &t = d.add_tranche();
  d.deal.clock.pay_every_per_date = CMO_ALL_PERIODS_DATE;
  EXPECT_EQ(cm_is_tr_pay_period(&d.deal, &t, 3), 0);
}

// The accrued interest is the share of the next payment period's interest that the days
// accrued make of its accrual days.
TEST(AccruedInterest, ShareOfTheNextPaymentPeriodsInterest) {
  struct Case {
    const char *why;
    int32_t days_accrued;
    int32_t first_pay_per; // of the block; its vectors start at period 3
    double expected;
  } cases[] = {
      {"10 of 30 days: a third of 900", 10, 3, 900.0 * 10 / 30},
      {"30 of 30 days: all of it", 30, 3, 900.0},
      {"no days accrued", 0, 3, 0.0},
      {"next payment in period 4: its interest, 10 of 30 days", 10, 4, 1200.0 * 10 / 30},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ResultsDeal d;
    tranche &t = d.tranches[1];
    d.blocks[1].b_first_pay_per = c.first_pay_per;
    d.blocks[1].b_settle_per = c.first_pay_per;
    t.t_days_accrued = static_cast<int16_t>(c.days_accrued);
    d.record(1, 3, 0.0, 900.0);
    d.record(1, 4, 0.0, 1200.0);
    double cash = kUntouched;
    int32_t days = -1;
    EXPECT_DOUBLE_EQ(cm_calc_accruedint_with_cf(&d.deal, &t, &cash, &days), c.expected);
    EXPECT_DOUBLE_EQ(cash, c.expected);
    EXPECT_EQ(days, 30);
  }
}

// The clock set-up counted the accrual days of the first payment period after settlement only;
// any other period counts its days through the interest step: 10 of the period's 30 days accrue
// a third of its 1200 of interest, no day nothing.
TEST(AccruedInterest, OtherPeriodsCountTheirAccrualDays) {
  struct Case {
    int32_t days_accrued;
    double accrued;
  } cases[] = {{10, 400.0}, {0, 0.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.days_accrued);
    ResultsDeal d;
    tranche &t = d.tranches[1];
    d.blocks[1].b_first_pay_per = 4; // the clock counted period 3
    t.t_days_accrued = static_cast<int16_t>(c.days_accrued);
    d.record(1, 4, 0.0, 1200.0);
    TakingTrap trap(&d.deal);
    EXPECT_NEAR(cm_calc_accruedint_with_cf(&d.deal, &t, nullptr, nullptr), c.accrued, 1e-9);
    EXPECT_TRUE(trap.messages.empty()) << trap.messages.front();
  }
}

TEST(AccruedInterest, NoBlocksOrNoPaymentPeriodAccruesNothing) {
  ResultsDeal d;
  tranche &bare = d.add_tranche();
  EXPECT_EQ(cm_calc_accruedint_with_cf(&d.deal, &bare, nullptr, nullptr), 0.0);
  d.blocks[1].b_first_pay_per = 13; // after the run's last period
  d.record(1, 3, 0.0, 900.0);
  EXPECT_EQ(cm_calc_accruedint_with_cf(&d.deal, &d.tranches[1], nullptr, nullptr), 0.0);
}

// Every tranche gets its markers and, from the record before its first period, its balance and
// accrued interest; the reporting tranche also its accrued cash.
TEST(TrancheResults, MarkersBalanceAndAccruedOfEveryTranche) {
  ResultsDeal d;
  d.handle.ocmo_alt_accrued_trancheno = 2;
  for (int32_t trno = 1; trno <= 3; ++trno) {
    d.record(trno, 2, 1000.0 * trno, 0.0);
    d.record(trno, 3, 0.0, 300.0 * trno);
  }
  d.results();
  for (int32_t trno = 0; trno < ResultsDeal::kTranches; ++trno) {
    SCOPED_TRACE(trno);
    EXPECT_EQ(d.marks[0][trno], 1 + trno);
    EXPECT_EQ(d.marks[1][trno], 5 + trno);
    EXPECT_EQ(d.marks[2][trno], 8 + trno);
    EXPECT_EQ(d.marks[3][trno], 8 + trno); // the larger of 5 + n and 8 + n
    EXPECT_EQ(d.marks[4][trno], 7 + trno);
    EXPECT_EQ(d.marks[5][trno], 10 + trno);
    EXPECT_DOUBLE_EQ(d.start_bal[trno], 1000.0 * trno);
    EXPECT_DOUBLE_EQ(d.accrued[trno], 300.0 * trno * 10 / 30);
  }
  EXPECT_DOUBLE_EQ(d.alt_accrued, 600.0 * 10 / 30);
}

// The selector decides which tranches get a balance and accrued interest; the markers of every
// requested tranche are copied whatever it is.
TEST(TrancheResults, SelectorChoosesTheTranchesWithResults) {
  struct Case {
    const char *why;
    int8_t selector;
    int32_t single;
    int32_t trno;
    std::vector<double> start_bal;
    std::vector<int32_t> first_marks;
  } cases[] = {
      {"all stored, all asked", CMO_PAY_TRANCHES_MEMORY, 0, -1, {0, 100, 200, 300}, {1, 2, 3, 4}},
      {"all stored, tranche 2 asked: all", CMO_PAY_TRANCHES_MEMORY, 0, 2, {0, 100, 200, 300},
       {1, 2, 3, 4}},
      {"nothing stored", CMO_PAY_TRANCHES_NOWHERE, 0, -1, {-1, -1, -1, -1}, {1, 2, 3, 4}},
      {"single tranche 2", CMO_PAY_TRANCHES_SINGLE, 2, -1, {-1, -1, 200, -1}, {1, 2, 3, 4}},
      {"single tranche 2, tranche 3 asked", CMO_PAY_TRANCHES_SINGLE, 2, 3, {-1, -1, -1, -1},
       {-1, -1, -1, 4}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ResultsDeal d;
    d.deal.store.pay_tranches_where = c.selector;
    d.deal.store.single_trno = c.single;
    // The single-tranche store keeps one tranche's records, whatever the number written.
    for (int32_t trno = 1; trno <= 3; ++trno)
      if (c.selector != CMO_PAY_TRANCHES_SINGLE || trno == c.single)
        d.record(trno, 2, 100.0 * trno, 0.0);
    d.results(c.trno);
    EXPECT_EQ(d.start_bal, c.start_bal);
    EXPECT_EQ(d.marks[0], c.first_marks);
  }
}

TEST(TrancheResults, BadSelectorIsRefused) {
  ResultsDeal d;
  d.deal.store.pay_tranches_where = 4;
  TakingTrap trap(&d.deal);
  d.results();
  ASSERT_EQ(trap.messages.size(), 1u);
  EXPECT_EQ(trap.messages[0], CMO_MSG_ICF_BAD_SELECTOR);
  EXPECT_EQ(d.start_bal[1], kUntouched);
}

TEST(TrancheResults, NothingWithoutAStoreForTheScenario) {
  ResultsDeal d;
  d.deal.store.ith_scen = 1;
  d.results();
  EXPECT_EQ(d.marks[0], std::vector<int32_t>(ResultsDeal::kTranches, -1));
  EXPECT_EQ(d.start_bal, std::vector<double>(ResultsDeal::kTranches, kUntouched));
}

// A tranche whose first period lies after its last payments has matured before settlement:
// balance 0, accrued 0 and no current rate, whatever its records hold.
TEST(TrancheResults, TrancheMaturedBeforeItsFirstPeriod) {
  ResultsDeal d;
  tranche &t = d.tranches[1];
  cm_tranche_period_marks &m = cm_tranche_marks(&d.deal, &t);
  m.first_payper = 8; // the record before it is period 7, after the run's start
  m.last_prin_per = m.last_int_per = 6;
  d.record(1, 7, 500.0, 50.0, 500.0);
  double rate = 0.0;
  d.results(1, 0, &rate);
  EXPECT_EQ(d.start_bal[1], 0.0);
  EXPECT_EQ(d.accrued[1], 0.0);
  EXPECT_EQ(rate, CMO_ICF_NO_RATE);
}

// With the current-period flag the start is cut to the period before settlement and the
// interest of the periods from settlement to the tranche's first period counts as accrued.
TEST(TrancheResults, CurrentPeriodFlagAddsTheInterestUpToTheFirstPeriod) {
  ResultsDeal d;
  tranche &t = d.tranches[1];
  cm_tranche_marks(&d.deal, &t).first_payper = 5;
  d.blocks[1].b_first_pay_per = 5;
  d.blocks[1].b_settle_per = 5;
  d.record(1, 2, 4000.0, 0.0);
  d.record(1, 3, 3500.0, 40.0);
  d.record(1, 4, 3000.0, 35.0);
  d.record(1, 5, 2500.0, 90.0);
  d.results(1, CMO_ICF_CURPER);
  EXPECT_DOUBLE_EQ(d.start_bal[1], 4000.0);
  EXPECT_DOUBLE_EQ(d.accrued[1], 90.0 * 10 / 30 + 40.0 + 35.0);
}

TEST(TrancheResults, CurrentRate) {
  struct Case {
    const char *why;
    double balance, interest, base;
    double rate;
  } cases[] = {
      // 30/360: a year of 360 days over the period's 30 days, 12 times the period rate.
      {"on the rate base", 100000.0, 500.0, 120000.0, 500.0 * 100 / 120000.0 * 12},
      {"on the balance without a rate base", 100000.0, 500.0, 0.0, 500.0 * 100 / 100000.0 * 12},
      {"no balance and no rate base", 0.0, 500.0, 0.0, CMO_ICF_NO_RATE},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ResultsDeal d;
    d.record(1, 2, c.balance, c.interest, c.base);
    double rate = 0.0;
    d.results(1, 0, &rate);
    EXPECT_NEAR(rate, c.rate, 1e-9);
  }
}

// A tranche whose blocks pay with different delays has no single settlement balance: only its
// markers are taken.
TEST(TrancheResults, BlocksWithDifferentDelaysAreNotCounted) {
  ResultsDeal d;
  block &second = d.add_block(d.tranches[1], 500.0, 500.0);
  second.blk_delay = 14;
  d.record(1, 2, 1500.0, 0.0);
  d.record(2, 2, 2000.0, 0.0);
  d.results();
  EXPECT_EQ(d.start_bal[1], kUntouched);
  EXPECT_EQ(d.marks[0][1], 2);
  EXPECT_DOUBLE_EQ(d.start_bal[2], 2000.0);
}

TEST(TrancheResults, MarkersHandedBackToTheTranches) {
  ResultsDeal d;
  const std::vector<int32_t> first{0, 11, 12, 13}, last_prin{0, 21, 22, 23},
      last_int{0, 31, 32, 33}, last_prin_deal{0, 41, 42, 43}, last_int_deal{0, 51, 52, 53};
  cmo_set_icf_tranches(&d.deal, first.data(), last_prin.data(), last_int.data(),
                       last_prin_deal.data(), last_int_deal.data());
  const cm_tranche_period_marks &m = cm_tranche_marks(&d.deal, &d.tranches[2]);
  EXPECT_EQ(m.first_prin_per, 12);
  EXPECT_EQ(m.last_prin_relper, 22);
  EXPECT_EQ(m.last_int_relper, 32);
  EXPECT_EQ(m.last_prin_per, 42);
  EXPECT_EQ(m.last_int_per, 52);
  d.results(2);
  EXPECT_EQ(d.marks[3][2], 32); // the larger of 22 and 32
}

} // namespace
