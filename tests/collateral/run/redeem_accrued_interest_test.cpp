// Accrued interest of a redeemed whole-loan pool with pool periods shifted onto collateral
// periods: a private copy of the pool's block runs on from where the pool's run stands, one
// period when the redemption date lies in period p's accrual period, two when it lies in the
// next one, and the interest of the accrual period is taken for the days to the date. The pool's
// own block and work record stay as they were. On the fixture deal RUNDEAL
// (collateral/run/rundeal_fixture.h), pool L1 run three periods; its day count is 30/360.
#include "collateral/run/redeem_accrued_interest.h"

#include <memory>

#include "clock/deal_clock.h"
#include "collateral/calculator/period_flow.h"
#include "collateral/conversion/pool_to_block.h"
#include "collateral/groups/pool_periods.h"
#include "collateral/run/rundeal_fixture.h"
#include "deal/items/pool_side_records.h"
#include "deal/runstate/loan_work.h"
#include "parser/collateral/pool_paydate.h"
#include "support/taking_trap.h"
#include "util/calendar.h"
#include "util/deal_daycount.h"
#include "util/business_days.h"
#include "util/restore_on_exit.h"

namespace {

using namespace rundeal;

struct AccruedInterest : DealRun {
  mb *own = nullptr;      // the pool's block, three periods run
  mb *reference = nullptr; // the same run on for two more periods
  mb *saved_pool_mbp = nullptr;
  pool *pip = nullptr;

  void SetUp() override {
    DealRun::SetUp();
    pip = pools[0];
    bool ok = true;
    ASSERT_EQ(run([&] {
      cmo_setup_collat_cf(deal, 1);
      own = cmo_temp_mb_alloc(deal);
      cm_pi_to_mbs(deal, pip, own);
      own->hd.mb_prp_type = 0;
      own->hd.mb_ready = 1;
      own->mb_vbalance[0] = own->hd.mb_balance; // as the multi-period driver starts a run
      for (int32_t k = 0; k < 3; ++k) ok = ok && cmbs_calcflow_one_per(own) == CMBS_PER_OK;
      pip->run.pi_workp = cmo_cpymalloc_mbworkp(deal, nullptr, own->mb_workp, 0);
      reference = cm_cpymalloc_mbp(deal, nullptr, own);
      for (int32_t k = 0; k < 2; ++k) ok = ok && cmbs_calcflow_one_per(reference) == CMBS_PER_OK;
    }), 0) << msg();
    ASSERT_TRUE(ok) << "the engine ran the pool";
    deal->items.cmo_whole_loan = 1;
    deal->run.pool_to_coll_shift = 1;
    saved_pool_mbp = deal->pool_mbp;
    deal->pool_mbp = own;
  }
  void TearDown() override {
    deal->pool_mbp = saved_pool_mbp;
    cmo_mb_free_record(deal, &own);
    cmo_mb_free_record(deal, &reference);
    cmombwork_free(deal, &pip->run.pi_workp);
    DealRun::TearDown();
  }
  // The pool's pay date of collateral period q (its determination date, moved to its pay day).
  int32_t pay_date(int32_t q) {
    const int32_t d =
        cm_coll_paydate_to_determdate_collatper(deal, cm_coll_paydate_after_base(deal, q), q);
    return cm_coll_paydate_to_bd_adj_pool_paydate(deal, pip, d);
  }
  double accrued(int32_t p, int32_t date) {
    double a = -1.0;
    EXPECT_EQ(run([&] { a = cm_compute_redeem_with_accruedint(deal, pip, p, date); }), 0) << msg();
    return a;
  }
};

// The redemption dates of collateral period 3 and what they accrue, from the reference run's
// pool periods after `cell`, the pool period that falls into collateral period 3.
void expect_accrual_periods(AccruedInterest &t, int32_t cell = 3) {
  const int32_t p = 3;
  const int32_t s = t.pay_date(p), e = t.pay_date(p + 1);
  const double first = t.reference->mb_vinterest[cell + 1];
  const double second = t.reference->mb_vinterest[cell + 2];
  ASSERT_GT(first, 0.0);
  ASSERT_EQ(cmo_daycount_orig(DC_30360, e, s), 30) << "a monthly accrual period";
  const int32_t mid = add_yyyymmdd_cal(s, 15), next = add_yyyymmdd_cal(e, 10);
  ASSERT_EQ(cmo_daycount_orig(DC_30360, mid, s), 15);
  const int32_t into_next = cmo_daycount_orig(DC_30360, next, e);
  struct Case {
    const char *why;
    int32_t date;
    double expected;
  } cases[] = {
      {"15 of the 30 days of period 4", mid, first * 15.0 / 30.0},
      {"the period's first day: nothing accrued yet", s, 0.0},
      {"into the next accrual period: period 4 whole and the days of period 5", next,
       first + second * into_next / 30.0},
  };
  for (const Case &c : cases) EXPECT_NEAR(t.accrued(p, c.date), c.expected, 1e-9) << c.why;
  EXPECT_EQ(t.deal->clock.terminate_date, 0) << "the deal's termination is put back";
  EXPECT_EQ(cm_collat_run(t.deal).side_run, 0);
}

TEST_F(AccruedInterest, TheAccrualPeriodUpToTheDate) {
  expect_accrual_periods(*this);
  EXPECT_EQ(own->mb_workp->fx.w_per, 3) << "the pool's own run has not moved";
  EXPECT_EQ(pip->run.pi_workp->fx.w_per, 3);
}

// A whole run leaves the pool without a work record; its pool block has run past the periods
// the redemption needs and holds them: they are read from the block, which stays as it was.
TEST_F(AccruedInterest, AWholeRunReadsThePeriodsFromItsBlock) {
  const cm_restore_on_exit<mb_work *> no_pool_work(pip->run.pi_workp, nullptr);
  deal->pool_mbp = reference;
  expect_accrual_periods(*this);
  EXPECT_EQ(reference->mb_workp->fx.w_per, 5) << "the block's run has not moved";
}

// The pool pays on the 10th, after the determination date on the 5th of the month before the
// deal's pay month: each pool period falls into the next collateral period, so collateral
// period 3 holds pool period 2 and its accrual period is pool period 3's. A whole run reads the
// block from pool period 2 on.
TEST_F(AccruedInterest, AWholeRunReadsTheBlockOnPoolPeriods) {
  const cm_restore_on_exit<mb_work *> no_pool_work(pip->run.pi_workp, nullptr);
  loanattr la{};
  la.la_payday = 10;
  const cm_restore_on_exit<loanattr *> pay_day(pip->pi_loanattrp, &la);
  deal_clock_info &dci = deal->clock.dci;
  const cm_restore_on_exit<int32_t> determ_day(dci.dci_collat_determination_day, 5);
  const cm_restore_on_exit<int32_t> determ_months(dci.dci_determ_months, 1);
  const cm_restore_on_exit<std::vector<int32_t>> determ_cache(deal->clock.determ_dates, {});
  deal->pool_mbp = reference;
  for (int32_t q = 2; q <= 4; ++q)
    ASSERT_EQ(cm_pool_per_to_coll_per(deal, pip, q, nullptr, 0), q + 1) << "pool period " << q;
  expect_accrual_periods(*this, 2);
  EXPECT_EQ(reference->mb_workp->fx.w_per, 5) << "the block's run has not moved";
}

// The pool pays on the 5th, moved to the next business day, on or before the determination date
// on the 5th of the deal's pay month: each pool period falls into the collateral period before,
// except that pool period 5 (Sunday 5 May 2024, paid on the 6th) stays. Collateral period 5 then
// holds pool periods 5 and 6, and the later one, 6, is where the termination stands; collateral
// period 4 holds none. A redemption on 20 June 2024 in collateral period 5 accrues 15 of the 30
// days from pool period 6's pay date (5 June), the interest of pool period 7, read from the
// whole run's block.
TEST_F(AccruedInterest, AShiftThatChangesFromPeriodToPeriod) {
  const cm_restore_on_exit<mb_work *> no_pool_work(pip->run.pi_workp, nullptr);
  loanattr la{};
  la.la_payday = 5;
  const cm_restore_on_exit<loanattr *> pay_day(pip->pi_loanattrp, &la);
  cm_malloc_piservp(deal, pip);
  pip->pi_cmpiservp->cmpiserv_businessday = std::make_unique<businessday>();
  pip->pi_cmpiservp->cmpiserv_businessday->convention = BD_FOLLOWING;
  deal_clock_info &dci = deal->clock.dci;
  const cm_restore_on_exit<int32_t> determ_day(dci.dci_collat_determination_day, 5);
  const cm_restore_on_exit<int32_t> determ_months(dci.dci_determ_months, 0);
  const cm_restore_on_exit<std::vector<int32_t>> determ_cache(deal->clock.determ_dates, {});
  const int32_t falls_into[] = {0, 0, 1, 2, 3, 5, 5, 6}; // by pool period 1 to 7
  for (int32_t q = 1; q <= 7; ++q)
    ASSERT_EQ(cm_pool_per_to_coll_per(deal, pip, q, nullptr, 0), falls_into[q]) << "pool period " << q;
  mb *longer = nullptr;
  bool ok = true;
  ASSERT_EQ(run([&] {
    longer = cm_cpymalloc_mbp(deal, nullptr, own);
    for (int32_t k = 0; k < 6; ++k) ok = ok && cmbs_calcflow_one_per(longer) == CMBS_PER_OK;
  }), 0) << msg();
  ASSERT_TRUE(ok) << "the engine ran the pool on";
  const cm_restore_on_exit<mb *> pool_block(deal->pool_mbp, longer);
  ASSERT_EQ(pay_date(6), 20240605);
  ASSERT_GT(longer->mb_vinterest[7], 0.0);
  ASSERT_NE(longer->mb_vinterest[7], longer->mb_vinterest[6]);
  EXPECT_NEAR(accrued(5, 20240620), longer->mb_vinterest[7] * 15.0 / 30.0, 1e-9);
  EXPECT_EQ(longer->mb_workp->fx.w_per, 9) << "the block's run has not moved";
  cmo_mb_free_record(deal, &longer);
}

// Without shifted pool periods a whole run's work record holds the accrual of its last period,
// not the termination's: a monthly payer carries none anyway; a loan paying less often is a
// seam.
TEST_F(AccruedInterest, AWholeRunWithoutShiftedPeriods) {
  const cm_restore_on_exit<mb_work *> no_pool_work(pip->run.pi_workp, nullptr);
  deal->pool_mbp = reference;
  deal->run.pool_to_coll_shift = 0;
  mb_work_fixed &w = reference->mb_workp->fx;
  w.w_accrued_int = 12.5;
  EXPECT_EQ(accrued(5, 20240510), 12.5) << "the work record stands at the period";
  EXPECT_EQ(accrued(3, 20240510), 12.5) << "a monthly payer";
  w.w_nonmonthly = 1;
  TakingTrap trap(deal);
  EXPECT_EQ(cm_compute_redeem_with_accruedint(deal, pip, 3, 20240510), 0.0);
  EXPECT_TRUE(trap.took("Accrued interest at a termination sale in a whole run without "
                        "POOL_TO_COLL_SHIFT of a loan paying less often than monthly, pool L1 "
                        "is not supported yet"));
}

// Without shifted pool periods the work record's accrued interest is the answer; a loan that
// does not accrue, or a deal that is not a whole-loan deal, accrues nothing.
TEST_F(AccruedInterest, FromTheWorkRecord) {
  deal->run.pool_to_coll_shift = 0;
  mb_work_fixed &w = pip->run.pi_workp->fx;
  w.w_accrued_int = 12.5;
  EXPECT_EQ(accrued(3, 20240510), 12.5);
  w.w_accrued_int = -1.0;
  EXPECT_EQ(accrued(3, 20240510), 0.0) << "a negative accrual is none";
  deal->run.pool_to_coll_shift = 1;
  w.w_no_accrual = 1;
  EXPECT_EQ(accrued(3, 20240510), 0.0);
  w.w_no_accrual = 0;
  deal->items.cmo_whole_loan = 0;
  EXPECT_EQ(accrued(3, 20240510), 0.0);
}

} // namespace
