// Period and date conversions of the public handle: printed dates in every layout and printed
// prices (the examples of the conversions' own description), the settlement date for periods
// below 1, the round trip of periods and payment dates on the plain fixture deal, a portfolio
// report handle's redirection, and the argument checks of the tranche block list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/handle/open_fixture.h"
#include "api/ocmo.h"
#include "deal/record/test_deal.h"

namespace {

struct Quiet {
  TestDeal t;
  Quiet() { t.handle.ocmo_return_if_error = 1; }
  OCMO *h() { return &t.handle; }
};

} // namespace

// Period 0 prints the settlement date, so each layout is shown on a date of the test's choosing.
TEST(PeriodDates, LayoutsOfPrintedDates) {
  struct Case {
    long date;
    int32_t layout;
    const char *text;
  };
  const Case cases[] = {
      {20210305, 0, "20210305"},       {20210305, 1, "March 5, 2021"},
      {20210305, 2, "Mar 05, 21"},     {20210305, 3, "Mar 21"},
      {20210305, 4, "Mar21"},          {20210305, 5, " 3/21"},
      {20210305, 6, "2103"},           {20210305, 7, "05-Mar-21"},
      {20210305, 8, "05-Mar-2021"},    {20210305, 9, "03/05/21"},
      {20210305, 10, "03/05/2021"},    {20211231, 1, "December 31, 2021"},
      {19991231, 8, "31-Dec-99"},      {20211305, 2, "??? 05, 21"},
  };
  for (const Case &c : cases) {
    Quiet q;
    q.t.handle.ocmo_settle_date = c.date;
    const char *text = ocmo_fmtdate(q.h(), 0, c.layout);
    ASSERT_NE(text, nullptr) << q.t.msg();
    EXPECT_STREQ(text, c.text) << c.date << " layout " << c.layout;
    EXPECT_EQ(text, q.t.handle.ocmo_date_text);
    EXPECT_STREQ(ocmo_tr_fmtdate(q.h(), 1, -3, c.layout), c.text) << "a tranche's period below 1";
  }
  Quiet q;
  q.t.handle.ocmo_settle_date = 20210305;
  std::strcpy(q.t.handle.ocmo_date_text, "kept");
  EXPECT_STREQ(ocmo_fmtdate(q.h(), 0, 11), "kept") << "a layout above 10 leaves the text";
  EXPECT_EQ(ocmo_month2date(q.h(), -5), 20210305);
  EXPECT_EQ(ocmo_tr_month2date(q.h(), 2, 0), 20210305);
}

TEST(PeriodDates, PrintedPrices) {
  struct Case {
    double price;
    int32_t fraction;
    const char *text;
  };
  const Case cases[] = {
      {101.5, 32, "101-16"},  {99.515625, -32, "99-16+"}, {99.5, -32, "99-16 "},
      {-0.25, 32, "-0-08"},   {100.0, 8, "100-00"},
  };
  for (const Case &c : cases) {
    Quiet q;
    const char *text = ocmo_fmtprice(q.h(), c.price, c.fraction);
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, c.text) << c.price << " " << c.fraction;
    EXPECT_EQ(text, q.t.handle.ocmo_price_text);
  }
}

TEST(PeriodDates, PeriodsAndDatesInvertEachOther) {
  OpenSlots slots;
  QuietSettings s;
  OCMO *h = open_fixture(&s, "PLAINDEAL");
  ASSERT_NE(h, nullptr) << (s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "");
  h->ocmo_return_if_error = 1;
  int32_t previous = 0;
  for (int32_t period = 1; period <= 360; ++period) {
    const int32_t date = ocmo_month2date(h, period);
    ASSERT_GT(date, previous) << period;
    ASSERT_EQ(ocmo_date2month(h, date), period) << date;
    previous = date;
  }
  // The handle carries the deal's settlement date: the deal file's, as no other was asked for.
  EXPECT_EQ(h->ocmo_settle_date, 20240130);
  EXPECT_EQ(ocmo_month2date(h, 0), h->ocmo_settle_date);
  ocmo_free(&h);
}

// A portfolio's report handle works on the handle of the portfolio's internal deal, and its
// tranche dates count from the settlement date plus the statistics delay.
TEST(PeriodDates, PortfolioReportHandleRedirects) {
  Quiet inner;
  inner.t.handle.ocmo_settle_date = 20240115;
  inner.t.handle.ocmot_delay_days = 24;
  inner.t.handle.ocmo_stats_force_businessday_method = -2;
  Quiet report;
  report.t.handle.ocmo_portf_ocmop = inner.h();
  EXPECT_EQ(ocmo_tr_month2date(report.h(), 7, 1), 20240209) << "15 January + 24 days (30/360)";
  EXPECT_EQ(ocmo_tr_month2date(report.h(), 7, 3), 20240409);
  EXPECT_STREQ(ocmo_tr_fmtdate(report.h(), 7, 2, 10), "03/09/2024");
  EXPECT_EQ(inner.t.handle.ocmo_date_text, std::string("03/09/2024"))
      << "the text is the internal deal's handle's";
}

TEST(PeriodDates, TrancheBlockChecks) {
  struct Case {
    int32_t tranche;
    int32_t has_residual;
    const char *msg;
  };
  const Case cases[] = {
      {3, 1, "OCMO_TRANCHE_BLOCKS:  bad tranche#"},
      {-1, 1, "OCMO_TRANCHE_BLOCKS:  bad tranche#"},
      {0, 0, "OCMO_TRANCHE_BLOCKS: can't get tranche # 0; deal has no residual"},
      // The handle's count lets tranche 1 through; the deal itself has no such tranche, and the
      // list builder refuses it rather than read a missing record.
      {1, 1, "Bad tranche# 1 "},
  };
  for (const Case &c : cases) {
    Quiet q;
    q.t.handle.ocmo_ntranches = 2;
    q.t.handle.ocmo_has_residual = c.has_residual;
    // Checks are made even with the error record's level below 0.
    q.t.err()->errchk_level = -1;
    EXPECT_EQ(ocmo_tranche_blocks(q.h(), c.tranche), nullptr);
    EXPECT_EQ(q.t.msg(), c.msg) << c.tranche;
  }
}

// ocmo_fmtdate calls ocmo_month2date, an entry point of its own: the inner failure reaches the
// outer call, which reports it once, returns NULL, leaves its text and puts the run stage back.
TEST(PeriodDates, NestedFailureIsReportedOnce) {
  Quiet q;
  static int calls = 0;
  calls = 0;
  q.t.err()->user_errfcn = [](OCMO *, ERRINFO *) { ++calls; };
  std::strcpy(q.t.handle.ocmo_date_text, "kept");
  q.t.handle.ocmo_run_stage = 4;
  EXPECT_EQ(ocmo_fmtdate(q.h(), 3, 1), nullptr) << "no clock anchor yet";
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(q.t.msg().rfind("CM_CURPER_TO_DEAL_PAYDATE: cmo_curper_anchor_date unknown yet", 0),
            0u)
      << q.t.msg();
  EXPECT_STREQ(q.t.handle.ocmo_date_text, "kept");
  EXPECT_EQ(q.t.handle.ocmo_run_stage, 4);
  EXPECT_EQ(q.t.err()->call_depth, 0);
}
