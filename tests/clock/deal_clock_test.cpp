// The deal clock's conversions both ways over monthly, quarterly and semi-annual clocks, CDU
// offsets, collateral offsets, segments, a business-day rule on the pay dates, determination
// dates, the payment-rule period test, and the messages of an unknown anchor and of a deal that
// pays before its collateral.
#include <gtest/gtest.h>

#include <cstdint>

#include "clock/deal_clock.h"
#include "clock/tranche_dates.h"
#include "clock/clock_fixture.h"

namespace {

// Puts dates and period numbers through the clock's conversions and, where a way back exists,
// checks that it returns to the start. The period number links the different dates: a pay date
// leads to a period by its month, and periods are counted from the anchor in steps of the clock's
// months. Tests that need more than a first date fill in the clock fields themselves and then run
// the set-up. Several tests go on to change fields of a finished clock, because the conversions
// read those fields on each call.
TEST(DealClock, PeriodsAndPayDatesBothWays) {
  struct Case {
    int32_t months, first, period, paydate;
    const char *reason;
  };
  // Period p pays (p - 1) times the clock's months after the anchor: quarterly period 5 is 12
  // months on, and monthly period -12 is 13 months back. The day comes from the anchor each time
  // and is lowered only in a month that is too short, so it does not drift.
  const Case cases[] = {
      {1, 20050125, 1, 20050125, "period 1 pays on the anchor"},
      {1, 20050125, 12, 20051225, "monthly, eleven months on"},
      {1, 20050125, 0, 20041225, "the period before the anchor"},
      {1, 20050125, -12, 20031225, "thirteen months before"},
      {1, 20050131, 2, 20050228, "pay day 31 lowered to February's end"},
      {3, 20050315, 2, 20050615, "quarterly"},
      {3, 20050315, 5, 20060315, "quarterly, a year on"},
      {3, 20050315, 0, 20041215, "quarterly, before the anchor"},
      {6, 20050131, 2, 20050731, "semi-annual"},
      {6, 20050131, 3, 20060131, "semi-annual, a year on"},
      {6, 20050131, 0, 20040731, "semi-annual, before the anchor"},
  };
  for (const Case &c : cases) {
    ClockDeal t(c.first, c.months);
    EXPECT_EQ(cm_curper_to_deal_paydate(&t.deal, c.period), c.paydate) << c.reason;
    EXPECT_EQ(cm_deal_paydate_to_curper(&t.deal, c.paydate), c.period) << c.reason;
  }
}

TEST(DealClock, DatesInsideAPeriodBelongToIt) {
  struct Case {
    int32_t months, first, date, period;
    const char *reason;
  };
  // Whole steps are counted between the months and the day is ignored. March to July is 4 months,
  // one full quarter, so July is in period 2; January to June is 5 months, less than a half-year,
  // so June is still in period 1.
  const Case cases[] = {
      {3, 20050315, 20050715, 2, "July lies in the quarter paying in June"},
      {3, 20050315, 20041201, 0, "periods before the anchor count down by whole quarters"},
      {6, 20050131, 20050601, 1, "June lies in the half-year of January"},
      {1, 20050125, 20050301, 3, "the first of a month belongs to its month"},
  };
  for (const Case &c : cases) {
    ClockDeal t(c.first, c.months);
    EXPECT_EQ(cm_deal_paydate_to_curper(&t.deal, c.date), c.period) << c.reason;
  }
}

TEST(DealClock, CduDatesWithOffsets) {
  struct Case {
    int32_t months, first, offset, paydate, cdu, period;
    const char *reason;
  };
  // The update date is the first of the pay month, moved back by the offset. January 2005 less 2
  // months is November 2004; June less 2 is April even on a quarterly clock, since the offset
  // counts months and not periods.
  const Case cases[] = {
      {1, 20050125, 0, 20050325, 20050301, 3, "the update file of the pay month"},
      {1, 20050125, 1, 20050325, 20050201, 3, "CDU_DEAL_OFFSET 1: the month before"},
      {1, 20050125, 2, 20050125, 20041101, 1, "an offset across the year end"},
      {3, 20050315, 2, 20050615, 20050401, 2, "quarterly clock, offset 2"},
  };
  for (const Case &c : cases) {
    ClockDeal t;
    t.deal.clock.clock_first_paydate = c.first;
    t.deal.clock.clock_months = c.months;
    t.deal.clock.dci.dci_cdu_deal_offset = c.offset;
    cm_setup_deal_abs_clock_info(&t.deal);
    EXPECT_EQ(cm_deal_paydate_to_cdu_date(&t.deal, c.paydate), c.cdu) << c.reason;
    EXPECT_EQ(cm_cdu_date_to_deal_paydate(&t.deal, c.cdu), c.paydate) << c.reason;
    EXPECT_EQ(cm_cdu_date_to_curper(&t.deal, c.cdu), c.period) << c.reason;
    // The same update date must result when the pay date is first derived from the period, which
    // closes the circle through all three conversions.
    EXPECT_EQ(cm_deal_paydate_to_cdu_date(&t.deal, cm_curper_to_deal_paydate(&t.deal, c.period)),
              c.cdu)
        << c.reason;
  }
}

TEST(DealClock, CollateralPayDatesBothWays) {
  struct Case {
    uint8_t coll_payday;
    int32_t coll_first, cdu_offset, coll_paydate, cdu;
    const char *reason;
  };
  // The lag follows from the first dates when a first collateral date is given, and otherwise from
  // the pay days. Day 28 comes after the deal's 25th, so the money of 28 February goes out on 25
  // March and belongs to the March update. A first collateral date of 1 December against 25
  // January is a lag of one month, and a CDU offset of 1 takes that month off again.
  const Case cases[] = {
      {0, 0, 0, 20050301, 20050301, "collateral on the 1st, paid out on the 25th of its month"},
      {28, 0, 0, 20050228, 20050301, "collateral on the 28th: paid out the next month"},
      {0, 20041201, 0, 20041201, 20050101, "first collateral payment a month before the deal's"},
      {0, 20041201, 1, 20041201, 20041201, "the same, with the CDU a month before the deal"},
  };
  for (const Case &c : cases) {
    ClockDeal t;
    t.deal.clock.clock_first_paydate = 20050125;
    t.deal.clock.coll_payday = c.coll_payday;
    t.deal.clock.cci.cci_first_paydate = c.coll_first;
    t.deal.clock.dci.dci_cdu_deal_offset = c.cdu_offset;
    cm_setup_deal_abs_clock_info(&t.deal);
    EXPECT_EQ(cm_coll_paydate_to_cdu_date(&t.deal, c.coll_paydate), c.cdu) << c.reason;
    EXPECT_EQ(cm_cdu_date_to_coll_paydate(&t.deal, c.cdu), c.coll_paydate) << c.reason;
    // Only these cases state a first collateral date that can be matched with the deal's first
    // payment.
    if (c.coll_first) {
      EXPECT_EQ(cm_coll_paydate_to_cdu_date(&t.deal, c.coll_first),
                cm_deal_paydate_to_cdu_date(&t.deal, 20050125))
          << c.reason << ": the first payments meet in one update month";
    }
  }
}

TEST(DealClock, DealThatPaysBeforeItsCollateralIsRefused) {
  struct Case {
    uint8_t coll_payday;
    int32_t coll_first;
    const char *expected;
    const char *reason;
  };
  // Full dates are compared, so within January the day decides: the 28th is after the deal's 25th
  // and is refused, the 20th is accepted.
  const Case cases[] = {
      {0, 20050201, "bad DEAL_CLOCK: deal pays before collat pays", "a month later"},
      {28, 20050128, "bad DEAL_CLOCK: deal pays before collat pays", "same month, later day"},
      {0, 20050120, "", "same month, earlier day"},
  };
  for (const Case &c : cases) {
    ClockDeal t;
    t.deal.clock.clock_first_paydate = 20050125;
    t.deal.clock.coll_payday = c.coll_payday;
    t.deal.clock.cci.cci_first_paydate = c.coll_first;
    EXPECT_EQ(t.run([&] { cm_setup_deal_abs_clock_info(&t.deal); }), c.expected) << c.reason;
  }
}

TEST(DealClock, UnknownAnchorIsReported) {
  ClockDeal t;
  EXPECT_EQ(t.run([&] { cm_deal_paydate_to_curper(&t.deal, 20050125); }),
            "CM_DEAL_PAYDATE_TO_CURPER: cmo_curper_anchor_date unknown yet");
  EXPECT_EQ(t.run([&] { cm_curper_to_deal_paydate(&t.deal, 1); }),
            "CM_CURPER_TO_DEAL_PAYDATE: cmo_curper_anchor_date unknown yet");
  // The next pay date is found by way of the period conversion, so the message carries that
  // function's name.
  EXPECT_EQ(t.run([&] { cm_next_deal_paydate(&t.deal, 20050125); }),
            "CM_CURPER_TO_DEAL_PAYDATE: cmo_curper_anchor_date unknown yet");
  // Without any first pay date the set-up leaves the anchor unknown.
  cm_setup_deal_abs_clock_info(&t.deal);
  // The set-up does not fail without a date. The flag only tells that it has run, so a usable
  // anchor has to be checked separately.
  EXPECT_EQ(t.deal.clock.curper_anchor_date, 0);
  EXPECT_EQ(t.deal.clock.abs_clock_set, 1);
}

// 1 January 2005 is a Saturday: 30 January and 30 April 2005 are a Sunday and a Saturday, 25 June
// a Saturday.
TEST(DealClock, BusinessDayRuleRollsPayDatesAndPeriodsFollow) {
  ClockDeal t;
  t.deal.clock.clock_first_paydate = 20050130;
  t.deal.clock.dci.dci_firstpay_busday.convention = BD_FOLLOWING;
  cm_setup_deal_abs_clock_info(&t.deal);
  struct Case {
    int32_t period, paydate;
    const char *reason;
  };
  const Case cases[] = {
      {1, 20050131, "Sunday rolls to Monday"},
      {3, 20050330, "a Wednesday stays"},
      {4, 20050502, "Saturday 30 April rolls into May, still period 4"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(cm_curper_to_deal_paydate(&t.deal, c.period), c.paydate) << c.reason;
    // The way back must recognise a rolled date. Counting months alone would put 2 May in period
    // 5, but it is the payment of period 4.
    EXPECT_EQ(cm_deal_paydate_to_curper(&t.deal, c.paydate), c.period) << c.reason;
  }
  // The search compares rolled dates: after 30 April the next payment is that same period's, moved
  // to 2 May, and only after 2 May does it go on to period 5.
  EXPECT_EQ(cm_next_deal_paydate(&t.deal, 20050430), 20050502);
  EXPECT_EQ(cm_next_deal_paydate(&t.deal, 20050502), 20050530);
  // The update month is April, where the pay date lies before it rolls, and not May, where it is
  // paid.
  EXPECT_EQ(cm_deal_paydate_to_cdu_date(&t.deal, 20050502), 20050401) << "the rolled date's month";
}

TEST(DealClock, NextDealPayDate) {
  ClockDeal t(20050125);
  struct Case {
    int32_t date, expected;
    const char *reason;
  };
  // The result is strictly later than the date given: 25 January leads to 25 February, while a
  // date before the first payment leads to that payment.
  const Case cases[] = {
      {20041201, 20050125, "never before the first pay date"},
      {20050125, 20050225, "after, not on"},
      {20050210, 20050225, "inside a month"},
      {20050226, 20050325, "past the month's pay day"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cm_next_deal_paydate(&t.deal, c.date), c.expected) << c.reason;
}

// Dates and periods a caller may hand in from anywhere in 32 bits: far outside the calendar
// there is no date (0), never a wrapped one, an endless walk or an overflow.
TEST(DealClock, ValuesFarOutsideTheCalendar) {
  // Both kinds of clock are tried, since a business-day rule adds a further step to the search and
  // to the way back.
  for (const bool rolled : {false, true}) {
    ClockDeal t;
    t.deal.clock.clock_first_paydate = 20050130;
    if (rolled) t.deal.clock.dci.dci_firstpay_busday.convention = BD_FOLLOWING;
    cm_setup_deal_abs_clock_info(&t.deal);
    const char *const how = rolled ? "with a business-day rule" : "without one";
    EXPECT_EQ(cm_next_deal_paydate(&t.deal, INT32_MAX), 0) << how << ": no pay date after it";
    EXPECT_EQ(cm_next_deal_paydate(&t.deal, INT32_MIN), cm_next_deal_paydate(&t.deal, 20000101))
        << how << ": as any date before the first pay date";
    // The last two values are dates handed in where a period belongs. Counted in months from the
    // anchor, they lie far outside the calendar.
    for (const int32_t period : {INT32_MIN, INT32_MIN + 1, INT32_MAX, 20050101, -20050101})
      EXPECT_EQ(cm_curper_to_deal_paydate(&t.deal, period), 0) << how << ", period " << period;
    // No particular period is promised for such dates. The check asks only that the call returns
    // and gives the same answer twice.
    for (const int32_t date : {INT32_MIN, INT32_MAX, -1, 0}) {
      const int32_t period = cm_deal_paydate_to_curper(&t.deal, date);
      EXPECT_EQ(cm_deal_paydate_to_curper(&t.deal, date), period) << how << ", date " << date;
    }
    EXPECT_EQ(cm_tr_coupdate(&t.deal, -1, INT32_MIN, 0), 0) << how;
    EXPECT_EQ(cm_tr_coupdate(&t.deal, -1, INT32_MAX, 0), 0) << how;
  }
}

TEST(DealClock, SegmentsAndPayRulePeriods) {
  // Three segments on one monthly clock: rules every period up to 12, every third period from 13
  // to 24 with a pay day of its own, and from 25 on only in the listed periods. The segments
  // change the rules and the pay day, not the length of a period.
  ClockDeal t;
  cmo_clock &c = t.deal.clock;
  c.clock_first_paydate = 20050125;
  auto seg = std::make_unique<deal_clock_info>();
  seg->dci_start_per = 13;
  seg->dci_first_payrule_per = 13;
  seg->dci_freq = 3;
  seg->dci_paydd = 15;
  // The plain pointer is taken before ownership moves into the clock, so that the segment found
  // later can be compared by address.
  deal_clock_info *quarterly = seg.get();
  auto listed = std::make_unique<deal_clock_info>();
  listed->dci_start_per = 25;
  listed->dci_payrule_pers = {26, 30};
  // The last segment is hung on the middle one while seg still owns it; after the next move seg is
  // empty.
  seg->dci_next = std::move(listed);
  c.dci.dci_next = std::move(seg);
  cm_setup_deal_abs_clock_info(&t.deal);

  EXPECT_EQ(cm_get_deal_clock_info(&t.deal, 12), &c.dci);
  EXPECT_EQ(cm_get_deal_clock_info(&t.deal, 13), quarterly);
  EXPECT_EQ(cm_curper_to_deal_paydate(&t.deal, 12), 20051225);
  EXPECT_EQ(cm_curper_to_deal_paydate(&t.deal, 13), 20060115) << "the segment's pay day";
  EXPECT_EQ(cm_deal_paydate_to_curper(&t.deal, 20060115), 13);
  // March 2006 is period 15, inside the second segment, so its pay day 15 applies and not the
  // anchor's 25.
  EXPECT_EQ(cm_get_deal_paydd_date(&t.deal, 20060320), 15);
  EXPECT_EQ(c.clock_payrule_freq, 1);
  EXPECT_EQ(c.last_payrule_freq, 1) << "the last segment steps by 1 (its explicit list aside)";
  EXPECT_EQ(c.max_clock_months, 3);
  EXPECT_EQ(c.segment_paydd, 1);

  struct Case {
    int32_t period, expected;
    const char *reason;
  };
  // The quarterly grid starts at the segment's first rule period: 13, 16, 19 and 22. A list
  // replaces the grid altogether, so 25 does not qualify although its segment starts there.
  const Case cases[] = {
      {1, 1, "the first pay period"},       {12, 1, "monthly segment"},
      {13, 1, "quarterly segment starts"},  {14, 0, "between quarters"},
      {16, 1, "a quarter on"},              {25, 0, "listed segment: not listed"},
      {26, 1, "listed"},                    {27, 0, "not listed"},
      {30, 1, "listed"},                    {0, 0, "before the first pay period"},
  };
  for (const Case &k : cases) {
    deal_clock_info *in_force = nullptr;
    EXPECT_EQ(cm_is_payrule_per(&t.deal, k.period, &in_force), k.expected) << k.reason;
    // The segment in force is handed back whatever the answer, even for period 0, which lies
    // before the first payment.
    EXPECT_EQ(in_force, cm_get_deal_clock_info(&t.deal, k.period)) << k.reason;
  }
  // April 2006 is 15 months after the anchor month, so its update belongs to period 16, which is
  // on the grid.
  EXPECT_EQ(cm_is_payrule_cdu_date(&t.deal, 20060401), 1) << "the update of period 16";
  EXPECT_EQ(cm_is_payrule_cdu_date(&t.deal, 20060201), 0) << "the update of period 14";

  // Period 14 is off the grid, so only the second-pay rule can make it qualify, and it does so
  // once the flag is set as well. The null argument shows that the segment need not be asked for.
  c.second_pay_per = 14;
  EXPECT_EQ(cm_is_payrule_per(&t.deal, 14, nullptr), 0) << "a second pay period needs bit 4";
  c.second_pay_flags = 4;
  EXPECT_EQ(cm_is_payrule_per(&t.deal, 14, nullptr), 1);
  // Period 17 pays on 15 May 2006, the paid-down date itself, so the comparison includes that day.
  // Period 15 pays in March and stays off until the special date below lets every period through.
  c.deal_paiddown_date = 20060515;
  EXPECT_EQ(cm_is_payrule_per(&t.deal, 17, nullptr), 1) << "the paid-down date is reached";
  EXPECT_EQ(cm_is_payrule_per(&t.deal, 15, nullptr), 0) << "not yet reached";
  c.deal_paiddown_date = CMO_ALL_PERIODS_DATE;
  EXPECT_EQ(cm_is_payrule_per(&t.deal, 15, nullptr), 1) << "99999999: every period";
}

TEST(DealClock, DeterminationDates) {
  ClockDeal t(20050125);
  // A reference into the live clock: each change below takes effect on the next conversion without
  // another set-up.
  deal_clock_info &p = t.deal.clock.dci;
  EXPECT_EQ(cm_coll_paydate_to_determdate(&t.deal, 20050201), 20050201)
      << "no determination day: the collateral pay date";
  p.dci_collat_determination_day = 15;
  EXPECT_EQ(cm_coll_paydate_to_determdate(&t.deal, 20050201), 20050215)
      << "the day in the month of the deal payment";
  p.dci_determ_months = 1;
  EXPECT_EQ(cm_coll_paydate_to_determdate(&t.deal, 20050201), 20050115) << "a month before";
  p.dci_determ_months = 0;
  // The month offset is back at 0, so only the new day and the business-day rule shape the next
  // result.
  p.dci_collat_determination_day = 16;
  p.dci_determ_busday.convention = BD_FOLLOWING;
  EXPECT_EQ(cm_coll_paydate_to_determdate(&t.deal, 20050401), 20050418)
      << "Saturday 16 April rolls to Monday";

  p.dci_determ_busday.convention = BD_NONE;
  // The first call for collateral period 2 stores its date in the deal's list under that period.
  EXPECT_EQ(cm_coll_paydate_to_determdate_collatper(&t.deal, 20050201, 2), 20050216);
  // The changed day does not reach period 2, whose stored date is returned as it is. Period 0 is
  // worked out anew each time and shows the 10th at once.
  p.dci_collat_determination_day = 10;
  EXPECT_EQ(cm_coll_paydate_to_determdate_collatper(&t.deal, 20050201, 2), 20050216)
      << "kept for collateral period 2";
  EXPECT_EQ(cm_coll_paydate_to_determdate_collatper(&t.deal, 20050201, 0), 20050210)
      << "period 0 is never kept";
  // Emptying the list is what makes a changed determination rule count for periods already asked
  // for; the collateral clock's set-up empties it too.
  t.deal.clock.determ_dates.clear();
  EXPECT_EQ(cm_coll_paydate_to_determdate_collatper(&t.deal, 20050201, 2), 20050210);
}

} // namespace
