// Payment intervals and next payments of loans: the interval by payments per year, the cache of
// the loan's own record, the stage in force, the months to the next payment and the deal's
// largest interval.
#include "parser/features/pay_intervals.h"

#include <gtest/gtest.h>

#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/loan_work.h"
#include "parser/lexer/cursor_fixture.h"
#include "support/taking_trap.h"

namespace {

struct LoanDeal : Cursor {
  pool *pip = nullptr;
  explicit LoanDeal(int32_t per_year, int32_t remterm = 360) {
    pip = cm_new_pip(&deal);
    std::snprintf(pip->pi_pnum, sizeof pip->pi_pnum, "L1");
    pip->pi_remterm = remterm;
    pip->pi_wala = 0;
    cm_malloc_piservp(&deal, pip);
    pip->pi_cmpiservp->cmpiserv_pmts_per_year = per_year;
  }
  ~LoanDeal() { cm_free_pip(&deal, pip); }
};

TEST(PayIntervals, IntervalAndNextPayment) {
  struct Case {
    int32_t per_year;
    int32_t remterm;
    int32_t prefund;
    int32_t interval;
    int32_t nextpay;
    const char *why;
  } cases[] = {
      {4, 5, 0, 3, 2, "quarterly, 5 months left: 5 mod 3"},
      {4, 6, 0, 3, 3, "quarterly, 6 months left: 0 mod 3 is the interval"},
      {4, 5, 1, 3, 3, "the prefund months count towards maturity: 6 mod 3"},
      {12, 7, 0, 1, 1, "a monthly loan always pays next month"},
      {2, 13, 0, 6, 1, "semi-annual"},
      {1, 24, 0, 12, 12, "annual"},
      {0, 5, 0, 1, 1, "no payments per year: monthly"},
      {26, 5, 0, 1, 1, "more payments than months: every month pays"},
  };
  for (const Case &c : cases) {
    LoanDeal d(c.per_year, c.remterm);
    d.pip->pi_cmpiservp->cmpiserv_prefund_nmos = c.prefund;
    int32_t interval = 0, nextpay = 0;
    ASSERT_EQ(d.land([&] {
                interval = cm_pi_freqmos(&d.deal, d.pip, nullptr);
                nextpay = cm_pi_nextpay(&d.deal, d.pip, nullptr);
              }),
              0)
        << d.msg();
    EXPECT_EQ(interval, c.interval) << c.why;
    EXPECT_EQ(nextpay, c.nextpay) << c.why;
    EXPECT_EQ(d.pip->pi_cmpiservp->cmpiserv_freqmos, c.interval) << c.why;
  }
}

// With a work record the months to maturity are its remaining term less its current period.
TEST(PayIntervals, NextPaymentFromTheWorkRecord) {
  LoanDeal d(4, 100);
  mb_work work{};
  work.fx.w_remterm = 20;
  work.fx.w_per = 3; // 17 months left: 17 mod 3
  EXPECT_EQ(cm_pi_nextpay(&d.deal, d.pip, &work), 2);
}

// The loan's own record keeps its interval: a frequency changed after the interval was used is
// fatal; when the error comes back the interval is the new one.
TEST(PayIntervals, FreqTooLate) {
  LoanDeal d(4);
  EXPECT_EQ(cm_pi_freqmos(&d.deal, d.pip, nullptr), 3);
  d.pip->pi_cmpiservp->cmpiserv_pmts_per_year = 2;
  EXPECT_NE(d.land([&] { cm_pi_freqmos(&d.deal, d.pip, nullptr); }), 0);
  EXPECT_NE(d.msg().find("FREQ too late"), std::string::npos) << d.msg();
  TakingTrap trap(&d.deal);
  int32_t f = 0;
  ASSERT_EQ(d.land([&] { f = cm_pi_freqmos(&d.deal, d.pip, nullptr); }), 0);
  EXPECT_TRUE(trap.took("FREQ too late"));
  EXPECT_EQ(f, 6);
}

// A loan without a servicing record gets one (monthly); the deal keeps its largest interval
// over monthly and semi-annual loans.
TEST(PayIntervals, DealLargestInterval) {
  LoanDeal semi(2);
  pool *monthly = cm_new_pip(&semi.deal);
  monthly->pi_remterm = 10;
  EXPECT_EQ(cm_pi_freqmos(&semi.deal, monthly, nullptr), 1);
  EXPECT_NE(monthly->pi_cmpiservp, nullptr);
  EXPECT_EQ(cm_pi_freqmos(&semi.deal, semi.pip, nullptr), 6);
  EXPECT_EQ(semi.deal.coll.max_freq_months, 6);
  cm_free_pip(&semi.deal, monthly);
}

// A staged loan takes the interval of the stage in force, which is recomputed each time.
TEST(PayIntervals, StageInForce) {
  LoanDeal d(12);
  pi_arm *first = cmo_alloc_record<pi_arm>(&d.deal);
  pi_arm *second = cmo_alloc_record<pi_arm>(&d.deal);
  first->piarm_next = second;
  second->piarm_stage_start = 24;
  second->piarm_cmpiservp = cmo_alloc_record<cmpiserv>(&d.deal);
  second->piarm_cmpiservp->cmpiserv_pmts_per_year = 4;
  d.pip->pi_armp = first;
  d.pip->pi_wala = 23;
  EXPECT_EQ(cm_pi_freqmos(&d.deal, d.pip, nullptr), 1);
  d.pip->pi_wala = 24;
  EXPECT_EQ(cm_pi_freqmos(&d.deal, d.pip, nullptr), 3);
  second->piarm_cmpiservp->cmpiserv_pmts_per_year = 2;
  EXPECT_EQ(cm_pi_freqmos(&d.deal, d.pip, nullptr), 6) << "a stage's interval is not cached";
}

// Months to the next payment for any count of months to maturity, negative ones included.
TEST(PayIntervals, MonthsToNextPayment) {
  struct Case {
    int32_t m, f, want;
  } cases[] = {{10, 3, 1}, {12, 3, 3}, {0, 3, 3}, {-1, 3, 2}, {5, 1, 1}, {5, 0, 1}};
  for (const Case &c : cases) EXPECT_EQ(cm_months_to_nextpay(c.m, c.f), c.want) << c.m << " " << c.f;
}

// The cut-off form: the first payment month (1 with the flag, else the next payment) as a date,
// months from the deal's issue (20240115) through the collateral pay dates (day 25) to the
// loan's day; a date after the limit gives 0, else the month after the first payment with the
// flag, or the first payment plus the interval. A quarterly loan with 10 months left pays next
// in month 1.
TEST(PayIntervals, NextPayFromCutoffDate) {
  struct Case {
    int32_t loan_day, limit;
    int first_month;
    int32_t want;
    const char *why;
  } cases[] = {
      {1, 20240201, 0, 4, "paid 20240201, not after the limit: 1 + 3"},
      {1, 20240131, 0, 0, "paid 20240201, after the limit"},
      {1, 20240201, 1, 2, "with the flag: month 1, then 2"},
      {28, 20240131, 0, 4, "a 28th loan day pays 20240128, in the month before the 25th"},
  };
  for (const Case &c : cases) {
    LoanDeal d(4, 10);
    d.deal.rec_file_kind = CMO_PARSE_DEAL_FILE;
    d.deal.hdr.deal_file_settle_date = 20240115;
    d.deal.clock.coll_payday = 25;
    d.deal.deal_payday = 25; // the deal pays on its collateral's day: no month between them
    cm_pars_make_loanattrp(&d.deal, d.pip)->la_payday = c.loan_day;
    int32_t got = -1;
    ASSERT_EQ(d.land([&] {
      got = cm_pi_nextpay_from_cutoff_date(&d.deal, d.pip, c.limit, c.first_month);
    }), 0) << d.msg();
    EXPECT_EQ(got, c.want) << c.why;
  }
}

} // namespace
