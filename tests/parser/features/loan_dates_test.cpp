// Loan dates and month counts: the reader of a month count or a date, the conversion both ways by
// kind, the loan day against the collateral pay day, and the roll-forward of reset counters.
#include "parser/features/loan_dates.h"

#include <gtest/gtest.h>

#include <string>

#include "parser/features/loan_feature_fixture.h"
#include "parser/features/prefunding.h"
#include "support/taking_trap.h"
#include "util/calendar.h"

namespace {

// A deal issued 20240115 whose collateral pays on the 25th, and a loan "L1" of age 12 as the line
// gave it. The clock's collateral offset is 0, so a collateral pay date's update month is its own.
struct DateDeal : LoanLine {
  explicit DateDeal(const char *text = "", int32_t level = 0) : LoanLine(text, level) {
    pip->pi_pars_wala = 12;
    pip->pi_wala = 12;
  }
  void loan_day(int32_t day) { cm_pars_make_loanattrp(&deal, pip)->la_payday = day; }
  int32_t to_months(int32_t kind, int32_t date, int use_paydates = 0) {
    return cm_loan_date_convert(&deal, pip, kind, date, 1, 1, use_paydates, CMO_LOAN_DATE_PARSE);
  }
  int32_t to_date(int32_t kind, int32_t months, int use_paydates = 0) {
    return cm_loan_date_convert(&deal, pip, kind, months, 0, 1, use_paydates, CMO_LOAN_DATE_PARSE);
  }
};

// Worked by hand from the issue month 2024-01 and the loan's age 12.
TEST(LoanDates, EveryKindBothWays) {
  struct Case {
    int32_t kind;
    int32_t date;     // the loan date (the loan's pay day 1)
    int32_t months;   // what it measures
    const char *why;
  };
  const Case cases[] = {
      {CMO_LOAN_DATE_FROM_ISSUE, 20340101, 132, "120 months on plus the age 12"},
      {CMO_LOAN_DATE_INTRESET, 20240601, 6, "5 months on plus 1"},
      {CMO_LOAN_DATE_PAYRESET, 20240601, 5, "5 months on"},
      {CMO_LOAN_DATE_NO_PREFUND, 20250101, 12, "12 months on"},
      {CMO_LOAN_DATE_DEAL_ISSUE, 20240401, 3, "3 months from the deal issue"},
      {CMO_LOAN_DATE_MATURITY, 20540101, 360, "360 months on"},
      {CMO_LOAN_DATE_AGE, 20220101, 24, "24 months back"},
      {CMO_LOAN_DATE_ORIGTERM, 20530101, 360, "348 months on plus the age 12"},
  };
  for (const Case &c : cases) {
    DateDeal d;
    int32_t months = -1, date = -1;
    ASSERT_EQ(d.land([&] { months = d.to_months(c.kind, c.date); }), 0) << c.why << d.msg();
    EXPECT_EQ(months, c.months) << c.why;
    ASSERT_EQ(d.land([&] { date = d.to_date(c.kind, c.months); }), 0) << c.why << d.msg();
    EXPECT_EQ(date, c.date) << c.why;
    EXPECT_TRUE(d.deal.coll.loan_date_flags & CMO_LOAN_DATE_CONVERTED) << c.why;
  }
}

// Collateral pay day 25: a loan day not later than it pays in the same month, a later one in
// the next; and back.
TEST(LoanDates, LoanDayAgainstTheCollateralPayDay) {
  struct Case {
    int32_t date;
    int32_t loan_day;
    int32_t coll_paydate;
  };
  const Case cases[] = {
      {20240301, 1, 20240325},
      {20240328, 28, 20240425},
      {20240325, 25, 20240325},
      {20241228, 28, 20250125}, // December into January of the next year
  };
  DateDeal d;
  for (const Case &c : cases)
    EXPECT_EQ(cmo_loandate_to_coll_paydate(&d.deal, c.date, c.loan_day), c.coll_paydate) << c.date;
  EXPECT_EQ(cm_coll_paydate_to_loandate(&d.deal, 20240125, 28), 20231228);
  EXPECT_EQ(cm_coll_paydate_to_loandate(&d.deal, 20240325, 1), 20240301);
  EXPECT_EQ(cm_coll_paydate_to_loandate(&d.deal, 20240325, 25), 20240325);
}

// With pay dates a loan day after the collateral pay day falls into the next collateral month.
TEST(LoanDates, PayDatesMoveALateLoanDay) {
  DateDeal d;
  d.loan_day(28);
  EXPECT_EQ(d.to_months(CMO_LOAN_DATE_MATURITY, 20240328, 1), 3) << "paid 20240425: April";
  EXPECT_EQ(d.to_months(CMO_LOAN_DATE_MATURITY, 20240328, 0), 2) << "March";
  EXPECT_EQ(d.to_date(CMO_LOAN_DATE_MATURITY, 3, 1), 20240328);
  d.loan_day(1);
  EXPECT_EQ(d.to_months(CMO_LOAN_DATE_MATURITY, 20240301, 1), 2);
  EXPECT_EQ(d.to_date(CMO_LOAN_DATE_MATURITY, 2, 1), 20240301);
}

TEST(LoanDates, RangeMessages) {
  struct Case {
    int32_t kind;
    int32_t date;
    const char *message;
  };
  const Case cases[] = {
      {CMO_LOAN_DATE_FROM_ISSUE, 20230101,
       "For deal D loan L1 date 20230101  can't be same or earlier than loan issue date 20230115 "},
      {CMO_LOAN_DATE_ORIGTERM, 20221201,
       "For deal D loan L1 date 20221201  can't be earlier than loan issue date 20230115 "},
      {CMO_LOAN_DATE_INTRESET, 20231201,
       "For deal D loan L1 date 20231201  can't be earlier than deal issue date 20240115 "},
      {CMO_LOAN_DATE_DEAL_ISSUE, 20231201,
       "For deal D loan L1 date 20231201  can't be earlier than deal issue date 20240115 "},
      {CMO_LOAN_DATE_MATURITY, 20231201,
       "For deal D loan L1 date 20231201  can't be earlier than deal issue date 20240115 "},
      {CMO_LOAN_DATE_AGE, 20240301,
       "For deal D loan L1 date 20240301  can't be later than deal issue date 20240115 "},
  };
  for (const Case &c : cases) {
    DateDeal d;
    EXPECT_NE(d.land([&] { d.to_months(c.kind, c.date); }), 0) << c.date;
    EXPECT_EQ(message_head(d.msg()), c.message);
  }
  // At the least count no message: the issue month itself is age 0 for an age, 0 for a maturity.
  DateDeal d;
  EXPECT_EQ(d.land([&] { d.to_months(CMO_LOAN_DATE_MATURITY, 20240101); }), 0) << d.msg();
  EXPECT_EQ(d.land([&] { d.to_months(CMO_LOAN_DATE_AGE, 20240101); }), 0) << d.msg();
}

// A taken range report returns the computed count; a kind 0 date in the loan's issue month is 0.
TEST(LoanDates, TakenRangeReportKeepsTheCount) {
  DateDeal d;
  TakingTrap trap(&d.deal);
  int32_t months = -1;
  d.land([&] { months = d.to_months(CMO_LOAN_DATE_FROM_ISSUE, 20230101); });
  EXPECT_EQ(months, 0);
  EXPECT_TRUE(trap.took("can't be same or earlier than loan issue"));
}

// The prefund offset of a prefunding loan is taken off and named in the message.
TEST(LoanDates, PrefundOffset) {
  DateDeal d;
  d.pip->pi_gtpm_kind = CMO_LOAN_KIND_PREFUND;
  cm_malloc_piservp(&d.deal, d.pip);
  d.pip->pi_cmpiservp->cmpiserv_prefund_nmos = 3;
  EXPECT_EQ(d.to_months(CMO_LOAN_DATE_MATURITY, 20540101), 357);
  EXPECT_EQ(d.to_date(CMO_LOAN_DATE_MATURITY, 357), 20540101);
  EXPECT_EQ(d.to_months(CMO_LOAN_DATE_AGE, 20220101), 27) << "an age grows by the offset";
  EXPECT_EQ(d.to_months(CMO_LOAN_DATE_NO_PREFUND, 20250101), 12) << "kind 3 never shifts";
  EXPECT_EQ(d.to_months(CMO_LOAN_DATE_DEAL_ISSUE, 20240401), 3) << "kind 4 never shifts";
  EXPECT_EQ(cm_loan_date_convert(&d.deal, d.pip, CMO_LOAN_DATE_MATURITY, 20540101, 1, 0, 0,
                                 CMO_LOAN_DATE_PARSE),
            360)
      << "prefund flag off";
  EXPECT_NE(d.land([&] { d.to_months(CMO_LOAN_DATE_MATURITY, 20240301); }), 0);
  EXPECT_EQ(message_head(d.msg()),
            "For deal D loan L1 date 20240301  can't be earlier than deal issue date 20240115  "
            "plus 3 months prefund");
}

TEST(LoanDates, ResetDays) {
  DateDeal d;
  d.loan_day(15);
  cm_pars_make_loanattrp(&d.deal, d.pip)->la_int_reset_day = 10;
  // A reset day before the pay day: the reset of 20240610 is paid with May's pay day.
  EXPECT_EQ(d.to_months(CMO_LOAN_DATE_INTRESET, 20240610), 5);
  EXPECT_TRUE(d.deal.coll.loan_date_flags & CMO_LOAN_DATE_HAS_INTRESET);
  EXPECT_EQ(d.to_date(CMO_LOAN_DATE_INTRESET, 5), 20240610);
  EXPECT_NE(d.land([&] { d.to_months(CMO_LOAN_DATE_INTRESET, 20240615); }), 0);
  EXPECT_EQ(message_head(d.msg()), "For deal D loan L1 day in INTRESET date 20240615 should match "
                                   "loan's INT_RESET_DAY=10 ");
  EXPECT_NE(d.land([&] { d.to_months(CMO_LOAN_DATE_PAYRESET, 20240610); }), 0);
  EXPECT_EQ(message_head(d.msg()),
            "For deal D loan L1 day in PAYRESET date 20240610 should match loan's PAY_DAY=15 ");
}

// Months or a date at the cursor.
TEST(LoanDates, ReaderTellsDatesFromMonths) {
  struct Case {
    const char *text;
    int32_t months;
    int32_t date;   // handed out
    const char *rest;
  };
  const Case cases[] = {
      {"360 X", 360, 0, " X"},
      {"20540101 X", 360, 20540101, " X"},
      {"1/1/2054", 360, 20540101, ""},
      {"1999999", 1999999, 0, ""}, // begins with neither 2 nor 19
  };
  for (const Case &c : cases) {
    DateDeal d(c.text);
    int32_t date = -1, months = -1;
    ASSERT_EQ(d.land([&] { months = pars_int_or_loan_date(&d.deal, d.pip, 5, &date); }), 0)
        << c.text << d.msg();
    EXPECT_EQ(months, c.months) << c.text;
    EXPECT_EQ(date, c.date) << c.text;
    EXPECT_EQ(d.rest(), c.rest) << c.text;
  }
}

TEST(LoanDates, ReaderMessages) {
  {
    DateDeal d("19991301", CMO_ERRCHK_SERIOUS);
    EXPECT_NE(d.land([&] { pars_int_or_loan_date(&d.deal, d.pip, 5, nullptr); }), 0);
    EXPECT_EQ(message_head(d.msg()), "Incorrect date 19991301 for loan L1");
  }
  {
    DateDeal d("19991301", CMO_ERRCHK_FATAL);
    int32_t months = 0;
    ASSERT_EQ(d.land([&] { months = pars_int_or_loan_date(&d.deal, d.pip, 5, nullptr); }), 0);
    EXPECT_EQ(months, 19991301) << "below SERIOUS the number is a month count";
  }
  {
    DateDeal d("360");
    EXPECT_NE(d.land([&] { pars_int_or_loan_date(&d.deal, nullptr, 5, nullptr); }), 0);
    EXPECT_EQ(message_head(d.msg()), "For deal D PARS_INT_OR_LOAN_DATE: no loan being parsed.");
  }
}

// In an update file months count from the update being read.
TEST(LoanDates, UpdateFileReference) {
  DateDeal d;
  d.deal.rec_file_kind = CMO_PARSE_UPDATE_FILE;
  d.deal.clock.cdu_date = 20250101;
  EXPECT_EQ(d.to_months(CMO_LOAN_DATE_MATURITY, 20540101), 348);
  EXPECT_EQ(d.to_months(CMO_LOAN_DATE_DEAL_ISSUE, 20240401), 3) << "still from the deal issue";
  d.deal.clock.latest_cdu_date = 20260101;
  EXPECT_EQ(cm_loan_date_convert(&d.deal, d.pip, CMO_LOAN_DATE_MATURITY, 20540101, 1, 1, 0,
                                 CMO_LOAN_DATE_RUN_TIME),
            336)
      << "at run time from the latest update";
  EXPECT_EQ(cm_loan_date_convert(&d.deal, d.pip, CMO_LOAN_DATE_MATURITY, 336, 0, 1, 0,
                                 CMO_LOAN_DATE_RUN_TIME),
            20540101);
}

TEST(LoanDates, BoughtCollateralWaits) {
  DateDeal d;
  d.deal.coll.buying_date = 20250101;
  EXPECT_NE(d.land([&] { d.to_months(CMO_LOAN_DATE_MATURITY, 20540101); }), 0);
  EXPECT_EQ(message_head(d.msg()), "Loan dates of collateral being bought is not supported yet");
}

// Counter 2 with period 6 after 10 months: -8, then two periods give 4 (the issue's case); a far
// counter takes the whole periods at once.
TEST(LoanDates, RollDownNtill) {
  struct Case {
    int32_t counter, period, elapsed, expected;
  };
  const Case cases[] = {
      {2, 6, 10, 4},     {2, 6, 0, 2},      {7, 6, 6, 1},  {6, 6, 6, 6},
      {2, 0, 10, -8},    {2, -1, 10, -8},   {1, 1, 1000, 1}, {-5, 6, 0, 1},
      // 285714286 periods of 7 (2000000002 months) lift it to 2.
      {-2000000000, 7, 0, 2},
  };
  for (const Case &c : cases) {
    DateDeal d;
    d.deal.clock.latest_cdu_date = addmo_yyyymmdd(20240115, c.elapsed);
    EXPECT_EQ(roll_down_ntill(&d.deal, c.counter, c.period), c.expected)
        << c.counter << " " << c.period << " " << c.elapsed;
  }
}

} // namespace
