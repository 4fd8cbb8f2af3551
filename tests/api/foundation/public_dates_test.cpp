// The public date, business-day and unit functions: the deal-free wrappers, the unit
// conversions against their published formulas, the adjustment against a holiday file with its
// result codes and its calendar cache, and the deal-bound functions inside the entry shell with
// their errors.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "api/ocmo_dates.h"
#include "clock/clock_fixture.h"
#include "deal/record/test_deal.h"
#include "parser/features/bd_combinations.h"
#include "parser/reference/holiday_calendars.h"
#include "support/taking_trap.h"
#include "util/calendar.h"

namespace {

// The file names are built from this directory, so it has to be defined before kNyc; within one
// file such objects are initialised in order.
const std::string kDir = std::string(OCMO_TEST_DATA) + "/holidays/";
const std::string kNyc = kDir + "HOL_NYC.IDL";

TEST(PublicDates, DealFreeWrappers) {
  struct Case {
    int32_t got, expected;
    const char *reason;
  };
  // Room for the four digits of "0503" and the terminating zero.
  char seq[5] = "";
  // The calls run while this table is built; the loop below only compares. The two kinds of month
  // arithmetic differ from the same start: 30 days after 31 January 2005 is 2 March by the
  // calendar, but 30/360 counts to a 30 February, which becomes the 28th.
  const Case cases[] = {
      {ocmo_YyyyMmDd_add(20050131, 30, 1), 20050228, "30/360: 31st as 30th, 30 Feb made real"},
      {ocmo_YyyyMmDd_add(20050131, 30, 0), 20050302, "calendar days"},
      {ocmo_YyyyMmDd_addmo(20050131, 1), 20050228, "month on, day lowered"},
      {ocmo_YyyyMmDd_ddset(20050315, 31), 20050331, "day replaced"},
      {ocmo_YyyyMmDd_day(20050315), 15, "day of month"},
      {ocmo_YyyyMmDd_valid(20050229), 0, "no 29 February in 2005"},
      {ocmo_YyyyMmDd_valid(20040229), 1, "leap day"},
      {ocmo_YyyyMmDd_valid(25010101), 0, "beyond 2500"},
      {ocmo_YyyyMmDd_diffmo(20050315, 20041231), 3, "months from b to a"},
      {ocmo_YyyyMmDd_conv_to_yymm(20050315), 503, "update-file month"},
      {ocmo_YyyyMmDd_conv_from_yymm(503), 20050301, "first of the month"},
      {ocmo_YyyyMmDd_conv_from_y_m_d(71, 3, 15), 19710315, "two-digit year above 70"},
      {ocmo_daycount(nullptr, 1, 20050701, 20050101), 181, "actual/360 days, no handle needed"},
      {ocmo_daycount(nullptr, 0, 20050701, 20050101), 180, "30/360 days"},
      {std::strcmp(ocmo_YyyyMmDd_seqno(20050315, seq), "0503"), 0, "seqno writes 0503"},
      {ocmo_YyyyMmDd_today(), today_yyyymmdd(), "today"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.expected) << c.reason;
  char out[20] = "";
  EXPECT_STREQ(ocmo_YyyyMmDd_fmt(out, 20050315, 1), "March 15, 2005");
}

// CPR and SMM: SMM = 1 - (1 - CPR)^(1/12), so 6% CPR is 0.514301% SMM (SIFMA Uniform Practices,
// standard formulas for mortgage-backed securities). Bond-equivalent yield of a monthly-pay
// yield: BEY = 2 ((1 + y/12)^6 - 1), so 6% monthly is 6.0755% BEY (same source).
TEST(PublicDates, UnitConversionsFollowThePublishedFormulas) {
  struct Case {
    double got, expected, tolerance;
    const char *reason;
  };
  // The first argument picks the direction, 1 towards SMM or BEY and 0 back. The way back has the
  // wider tolerance, since its input is already rounded to ten decimals. For -1300 the base is 1 -
  // 13/12, below zero; it is taken as 0, so the yield is 2 (0 - 1), or -200%. A tolerance of 0.0
  // asks for the exact value.
  const Case cases[] = {
      {ocmo_convert_prepay_units(1, 6.0, 12), 0.5143012832, 1e-9, "CPR 6 to SMM"},
      {ocmo_convert_prepay_units(0, 0.5143012832, 12), 6.0, 1e-8, "SMM back to CPR"},
      {ocmo_convert_prepay_units(1, 100.0, 12), 100.0, 0.0, "full prepayment"},
      {ocmo_convert_prepay_units(0, 150.0, 12), 100.0, 0.0, "100 or more is 100"},
      {ocmo_convert_prepay_units(1, 0.000001, 12), 0.0, 0.0, "near zero is zero"},
      {ocmo_convert_yield_units(1, 6.0, 12, 2), 6.0755018788, 1e-9, "monthly 6% to BEY"},
      {ocmo_convert_yield_units(0, 6.0755018788, 12, 2), 6.0, 1e-8, "BEY back to monthly"},
      {ocmo_convert_yield_units(1, 6.0, 12, 12), 6.0, 1e-12, "same frequency"},
      {ocmo_convert_yield_units(1, -1300.0, 12, 2), -200.0, 1e-12, "base below 0: power 0"},
      {ocmo_convert_yield_units(1, 6.0, 12, 0), 0.0, 0.0, "no frequency: no yield"},
  };
  for (const Case &c : cases) EXPECT_NEAR(c.got, c.expected, c.tolerance) << c.reason;
}

TEST(OcmoutilBdAdj, ResultCodes) {
  // These strings are named so that they outlive the table, which keeps only their character
  // pointers.
  const std::string bad = kDir + "HOL_DUP.IDL", missing = kDir + "HOL_NONE.IDL";
  struct Case {
    int32_t date, convention, n;
    const char *file;
    int32_t expected;
    const char *reason;
  };
  // Negative results are codes: -1 no calendar, -2 a refused file, -3 a date or count outside the
  // range, -4 an unusable convention. OFFSET counts from the date itself and ABSOLUTE from the
  // first of its month, so 230 business days lead from January 2172 to 20 November in one case and
  // 17 November in the other.
  const Case cases[] = {
      {20050702, 14, 0, kNyc.c_str(), -4, "convention beyond the table"},
      {20050702, 13, 0, kNyc.c_str(), -4, "COMBINATION needs a deal"},
      {20050702, -1, 0, kNyc.c_str(), -4, "negative convention"},
      {19691231, 1, 0, kNyc.c_str(), -3, "date refused"},
      {21740105, 1, 0, kNyc.c_str(), -3, "FOLLOWING stops at 2173"},
      {21740105, 0, 0, nullptr, 21740105, "NONE looks at no calendar"},
      {21730105, 7, 230, kNyc.c_str(), -3, "OFFSET 230 stops a year earlier"},
      {21720105, 7, 230, kNyc.c_str(), 21721120, "... and is allowed up to 2172"},
      {19760105, 7, -460, kNyc.c_str(), -3, "OFFSET -460 starts two years later"},
      {21740105, 7, INT32_MIN, kNyc.c_str(), -3, "the most negative OFFSET starts past 2174"},
      {20050702, 6, INT32_MAX, kNyc.c_str(), -3, "ABSOLUTE of a count far past the calendar"},
      {21730105, 6, 230, kNyc.c_str(), -3, "ABSOLUTE 230 stops a year earlier"},
      {21720105, 6, 230, kNyc.c_str(), 21721117, "... and is allowed up to 2172"},
      {20050601, 6, 3, kNyc.c_str(), 20050603, "ABSOLUTE 3: the third business day"},
      {20050702, 1, 0, nullptr, -1, "no file and no cache: no calendar"},
      {20050702, 1, 0, missing.c_str(), -1, "holiday file missing"},
      {20050702, 1, 0, bad.c_str(), -2, "holiday file refused"},
      {20050702, 1, 0, kNyc.c_str(), 20050705, "Saturday to Tuesday past 4 July"},
      {20050702, 7, 0, kNyc.c_str(), 20050705, "OFFSET 0 rolls like FOLLOWING"},
      {20050515, 6, 0, kNyc.c_str(), 20050516, "ABSOLUTE below 1 rolls like FOLLOWING"},
  };
  // Without a cache pointer no calendar is carried from one case to the next, so the order of the
  // cases does not matter.
  for (const Case &c : cases)
    EXPECT_EQ(ocmoutil_YyyyMmDd_bd_adj(c.date, c.convention, c.n, c.file, nullptr), c.expected)
        << c.reason;
  // Date 0 stands for today, and convention 0 then returns it without needing a calendar file.
  EXPECT_EQ(ocmoutil_YyyyMmDd_bd_adj(0, 0, 0, nullptr, nullptr), today_yyyymmdd());
}

// The cache is keyed by the content of the file name, not by the address of the caller's text.
TEST(OcmoutilBdAdj, CacheKeepsTheCalendarOfItsFileName) {
  // The cache has to start as null; the first successful call stores its calendar here.
  bdcalendar *cache = nullptr;
  std::string name = kNyc;
  // 2 July 2005 is a Saturday and Monday the 4th is a holiday, so the date moves to Tuesday the
  // 5th.
  ASSERT_EQ(ocmoutil_YyyyMmDd_bd_adj(20050702, 1, 0, name.c_str(), &cache), 20050705);
  ASSERT_NE(cache, nullptr);
  cache->number = 77; // marks this very calendar
  // The same text at another address: a comparison of pointers would miss the cached calendar and
  // load a new one without the mark.
  const std::string same_text = kNyc;
  EXPECT_EQ(ocmoutil_YyyyMmDd_bd_adj(20051224, 1, 0, same_text.c_str(), &cache), 20051227);
  EXPECT_EQ(cache->number, 77) << "the same name in another buffer reuses the calendar";

  // The opposite trap: the same string object with new contents. A cache keyed by address could go
  // on using the New York calendar.
  name = kDir + "HOL_LON.IDL"; // the caller's buffer now names another file
  // The Saturday before Christmas moves to the 28th with this file and to the 27th with the New
  // York one, so the result itself shows which calendar was used.
  EXPECT_EQ(ocmoutil_YyyyMmDd_bd_adj(20051224, 1, 0, name.c_str(), &cache), 20051228);
  EXPECT_EQ(cache->number, 0) << "another name loads its own calendar";
  EXPECT_EQ(cache->filename, name);

  const std::string bad = kDir + "HOL_ORDER.IDL";
  // The old calendar is given up even though the new file could not be loaded, so a later call
  // cannot use it by mistake.
  EXPECT_EQ(ocmoutil_YyyyMmDd_bd_adj(20051224, 1, 0, bad.c_str(), &cache), -2);
  EXPECT_EQ(cache, nullptr) << "a failed load leaves no calendar";
  // Fills the cache again, so that the next call has something to release.
  ASSERT_EQ(ocmoutil_YyyyMmDd_bd_adj(20051224, 1, 0, name.c_str(), &cache), 20051228);
  // Without a name the cached calendar is not used as a substitute: the call reports that it has
  // none. The cache ends up null, so the test has nothing to free.
  EXPECT_EQ(ocmoutil_YyyyMmDd_bd_adj(20051224, 1, 0, nullptr, &cache), -1);
  EXPECT_EQ(cache, nullptr) << "no name releases the cache";
}

// A test deal whose holiday files are the fixtures; errors return to the test.
struct DatesDeal : TestDeal {
  DatesDeal() {
    // Centres are found as files in this directory. The return flag below lets a test read an
    // error as a result and a message.
    deal.conv.idl_dir = kDir;
    handle.ocmo_return_if_error = 1;
  }
};

TEST(OcmoBdAdj, AdjustsWithTheDealsCentres) {
  DatesDeal t;
  struct Case {
    int32_t date, convention, n;
    const char *centre;
    int32_t expected;
    const char *reason;
  };
  // The last case names a centre with no calendar and still succeeds, because a convention below 1
  // returns the date before any centre is looked up. 16 July 2005 is a Saturday with an ordinary
  // Monday after it, hence the 18th.
  const Case cases[] = {
      {20050702, 1, 0, nullptr, 20050705, "the default centre NYC"},
      {20051224, 1, 0, "lon", 20051228, "a named centre, upper-cased"},
      {20050716, 7, 0, nullptr, 20050718, "OFFSET 0 rolls like FOLLOWING"},
      {20050716, 0, 0, nullptr, 20050716, "NONE"},
      {20050716, -2, 0, "NOWHERE", 20050716, "below 1: no centre is looked at"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ocmo_YyyyMmDd_bd_adj(&t.handle, c.date, c.convention, c.n, c.centre), c.expected)
        << c.reason << ": " << t.msg();
  EXPECT_EQ(ocmo_YyyyMmDd_bd_adj(&t.handle, 0, 0, 0, nullptr), today_yyyymmdd());
  // Adjusting with the named centre "lon" above must not have changed the deal's default.
  EXPECT_EQ(t.deal.conv.bdcenter, "NYC") << "the default centre is kept";
}

TEST(OcmoBusinessday, NumberedCentresMustBeUsedByTheDeal) {
  DatesDeal t;
  // The argument order differs between the functions: here the count comes before the convention,
  // while ocmo_YyyyMmDd_bd_adj takes the convention first and the older ocmo_YyyyMmDd_businessday
  // has no count at all.
  EXPECT_EQ(ocmo_YyyyMmDd_businessday_adj(&t.handle, 20050702, 0, 1, 0), 0);
  EXPECT_EQ(t.msg(), "Business center NYC is not used by deal TESTDEAL ");
  // The number 9 names no centre, and a fresh deal has no first centre to fall back on, so the
  // call is an error for now.
  EXPECT_EQ(ocmo_YyyyMmDd_businessday(&t.handle, 20050702, 1, 9), 0);
  EXPECT_EQ(t.msg(), "Attempt to calc with OCMO_BUSINESSCENTER_UNKNOWN but no business centers "
                     "used by deal TESTDEAL ");

  // Adjusting by name loads the centre and makes it one that the deal uses. The numbered lookups
  // below depend on this step; they do not load anything themselves.
  ASSERT_EQ(ocmo_YyyyMmDd_bd_adj(&t.handle, 20051224, 1, 0, "LON"), 20051228);
  EXPECT_EQ(ocmo_YyyyMmDd_businessday(&t.handle, 20051224, 1, 9), 20051228)
      << "an unknown number: the deal's first centre";
  EXPECT_EQ(ocmo_YyyyMmDd_businessday_adj(&t.handle, 20051224, 0, 1, 1), 20051228);
  // New York joins the centres in use. From here on the two calendars can be told apart by their
  // results for 24 December 2005: the 28th for London and the 27th for New York.
  ASSERT_EQ(ocmo_YyyyMmDd_bd_adj(&t.handle, 20050702, 1, 0, "NYC"), 20050705);
  EXPECT_EQ(ocmo_YyyyMmDd_businessday_adj(&t.handle, 20051224, 0, 1, 9), 20051227)
      << "NYC once the deal uses it";
  EXPECT_EQ(ocmo_YyyyMmDd_businessday_adj(&t.handle, 20050716, 0, 7, 0), 20050718)
      << "OFFSET 0 rolls";
  // The same Saturday went to the 18th through the newer function just above. Callers of the older
  // one rely on the date coming back unmoved.
  EXPECT_EQ(ocmo_YyyyMmDd_businessday(&t.handle, 20050716, 7, 0), 20050716)
      << "the older function keeps OFFSET 0";
  EXPECT_EQ(ocmo_YyyyMmDd_businessday(&t.handle, 0, 1, 0), 0) << "no today for 0";
}

TEST(OcmoBusinessday, CombinationsComeFromTheDealEnvironment) {
  DatesDeal t;
  // A combination is a business-day rule holding a list of component rules, each with an operator
  // that says how its result joins the one before it.
  auto comb = std::make_unique<businessday>();
  comb->convention = BD_COMBINATION;
  comb->components = std::make_shared<bd_component_list>();
  for (int8_t conv : {BD_PRECEDING, BD_FOLLOWING}) {
    bd_component c;
    c.bd = std::make_unique<businessday>();
    c.bd->convention = conv;
    // The first component starts the sequence; the second is joined to it by taking the later of
    // the two dates.
    c.op = conv == BD_PRECEDING ? BD_SEQ : BD_LATER_OF;
    // The component owns its rule through a unique pointer, so it has to be moved into the list.
    comb->components->push_back(std::move(c));
  }
  // Ownership passes to the deal's environment. The returned index is the handle by which callers
  // name the combination from now on.
  const int32_t index = cm_addto_env_v_comb_bdp(&t.deal, nullptr, std::move(comb));
  // The stored rule carries its own index in the count field, the field that otherwise holds a
  // number of days.
  EXPECT_EQ(cm_findin_env_v_comb_bdp(&t.deal, index)->count, index);
  EXPECT_EQ(cm_findin_env_v_comb_bdp(&t.deal, index + 1), nullptr);
  // For a combination the count argument is the index. PRECEDING gives Friday 1 July and FOLLOWING
  // gives Tuesday 5 July; the later one wins.
  EXPECT_EQ(ocmo_YyyyMmDd_bd_adj(&t.handle, 20050702, BD_COMBINATION, index, nullptr), 20050705)
      << "LATER_OF(PRECEDING, FOLLOWING) of a Saturday before a holiday";
}

TEST(OcmoYearFrac, DayCountOverTheMethodsYear) {
  DatesDeal t;
  // The year fraction looks up only centres already in use, so this call has to bring in the
  // default one first. Without it the adjusted cases would end in an error.
  ASSERT_EQ(ocmo_YyyyMmDd_bd_adj(&t.handle, 20050702, 1, 0, nullptr), 20050705);
  struct Case {
    int32_t later, earlier, method, convention, adjust_later, adjust_earlier;
    double expected;
    const char *reason;
  };
  // 1 January to 1 July 2005 is 181 actual days; rolling the end from 2 to 5 July makes it 185. In
  // the last case Sunday 2 January also moves to the 3rd, which leaves 183. The two flags ask for
  // the adjustment of each date separately.
  const Case cases[] = {
      {20050701, 20050101, 1, 0, 0, 0, 181.0 / 360, "ACTUAL360"},
      {20050701, 20050101, 0, 0, 0, 0, 180.0 / 360, "30360"},
      {20050702, 20050101, 1, 1, 1, 0, 185.0 / 360, "later date rolled to 5 July"},
      {20050702, 20050101, 1, 1, 0, 0, 182.0 / 360, "no adjustment asked"},
      {20050702, 20050102, 1, 1, 1, 1, 183.0 / 360, "both rolled: 3 January to 5 July"},
  };
  for (const Case &c : cases)
    EXPECT_DOUBLE_EQ(ocmo_YyyyMmDd_year_frac(&t.handle, c.later, c.earlier, c.method,
                                             c.convention, 0, nullptr, c.adjust_later,
                                             c.adjust_earlier),
                     c.expected)
        << c.reason;
}

TEST(OcmoDealBound, ErrorsComeBackWithTheirMessages) {
  // With 512 characters the name is already too long, so no attempt is made to find a calendar for
  // it.
  const std::string long_name(512, 'N');
  struct Case {
    // A double result holds the dates, the month numbers and the year fractions alike, so one
    // table serves functions of different return types.
    std::function<double(OCMO *)> call;
    const char *expected;
    const char *reason;
  };
  // The lambdas capture this by reference, so it has to stay alive until the loop has run.
  int32_t trno = 5;
  // The last argument of ocmo_date_convert is untyped and its meaning depends on the code: a pool
  // for 10 and 31, a tranche number for 8. Code 8 without a tranche falls back to the deal's first
  // block, which is why a null pointer there leads to the message about block 1.
  const Case cases[] = {
      {[&](OCMO *h) { return ocmo_YyyyMmDd_bd_adj(h, 20050702, 1, 0, long_name.c_str()); },
       "ocmo_YyyyMmDd_bd_adj: parameter bd_center_name is too long ", "512 characters"},
      {[&](OCMO *h) {
         // Both adjustment flags are set, so the centre name is really needed and its length is
         // checked.
         return ocmo_YyyyMmDd_year_frac(h, 20050701, 20050101, 1, 1, 0, long_name.c_str(), 1, 1);
       },
       "ocmo_YyyyMmDd_year_frac: parameter bd_center_name is too long ", "512 characters"},
      {[](OCMO *h) { return ocmo_YyyyMmDd_year_frac(h, 20050701, 20050101, 1, 1, 0, "TKB", 1, 1); },
       "Business center TKB is not used by deal TESTDEAL ", "the year fraction only looks up"},
      {[](OCMO *h) {
         // No adjustment is asked for here, so the error can come only from the day-count method.
         return ocmo_YyyyMmDd_year_frac(h, 20050701, 20050101, 9, 0, 0, nullptr, 0, 0);
       },
       "CMO_DAYCOUNT_DENOM: bad daycount_method (9)", "unknown day-count method"},
      {[](OCMO *h) { return ocmo_YyyyMmDd_bd_adj(h, 20050702, 1, 0, "X/Y"); },
       "Business center name X/Y must not contain a path separator", "no path in a centre name"},
      {[](OCMO *h) { return ocmo_date_convert(h, 34, 20050315, nullptr, nullptr); },
       "OCMO_DATE_CONVERT: bad choice", "code beyond 33"},
      {[](OCMO *h) { return ocmo_date_convert(h, -1, 20050315, nullptr, nullptr); },
       "OCMO_DATE_CONVERT: bad choice", "negative code"},
      {[](OCMO *h) { return ocmo_date_convert(h, 10, 120, nullptr, nullptr); },
       "OCMO_DATE_CONVERT in mode 10 requires pointer to POOL_INFO structure as a last "
       "parameter.",
       "a pool code without the pool"},
      {[](OCMO *h) { return ocmo_date_convert(h, 31, 20050301, nullptr, nullptr); },
       "OCMO_DATE_CONVERT in mode 31 requires pointer to POOL_INFO structure as a last "
       "parameter.",
       "the bd-adjusted pool pay date needs the pool"},
      {[&](OCMO *h) { return ocmo_date_convert(h, 8, 20050325, nullptr, &trno); },
       "Bad tranche# 5 ", "accrual start of a tranche the deal does not have"},
      {[](OCMO *h) { return ocmo_date_convert(h, 8, 20050325, nullptr, nullptr); }, "Bad block# 1 ",
       "accrual start of a deal without blocks"},
      {[](OCMO *h) { return ocmo_date_convert(h, 5, 20050325, nullptr, nullptr); },
       "CM_DEAL_PAYDATE_TO_CURPER: cmo_curper_anchor_date unknown yet",
       "period conversions need the clock's anchor"},
      {[](OCMO *h) { return ocmo_tr_date2month(h, 3, 20050325); }, "Bad tranche# 3 ",
       "tranche month of a tranche the deal does not have"},
      {[](OCMO *h) { return ocmo_tr_date2month(h, -1, 20050325); }, "Bad tranche# -1 ",
       "tranche months need a tranche"},
      {[](OCMO *h) { return ocmo_tr_month2date(h, 4, 1); }, "Bad tranche# 4 ",
       "pay date of a tranche the deal does not have"},
      {[](OCMO *h) { return ocmo_YyyyMmDd_bd_adj(h, 20050702, 7, INT32_MIN, nullptr); },
       "ocmo_YyyyMmDd_bd_adj: parameter n is out of range ",
       "an OFFSET count far past the calendar"},
      {[](OCMO *h) { return ocmo_YyyyMmDd_bd_adj(h, 20050702, 6, 73201, nullptr); },
       "ocmo_YyyyMmDd_bd_adj: parameter n is out of range ", "ABSOLUTE walks its count too"},
      {[](OCMO *h) { return ocmo_YyyyMmDd_businessday_adj(h, 20050702, -100000000, 8, 0); },
       "ocmo_YyyyMmDd_businessday_adj: parameter n is out of range ",
       "a calendar-day count far past the calendar"},
      {[](OCMO *h) {
         // Convention 12 also walks by its count, so the limit applies to it as it does to a plain
         // OFFSET.
         return ocmo_YyyyMmDd_year_frac(h, 20050701, 20050101, 1, 12, 100000000, nullptr, 1, 1);
       },
       "ocmo_YyyyMmDd_year_frac: parameter n is out of range ",
       "FOLLOWING then OFFSET far past the calendar"},
  };
  for (const Case &c : cases) {
    // A new deal for each case: a centre or message left behind by one call could otherwise change
    // the outcome of the next.
    DatesDeal t;
    // A refused call gives 0 whatever its return type; the reason is found only in the message.
    EXPECT_EQ(c.call(&t.handle), 0.0) << c.reason;
    EXPECT_EQ(t.msg(), c.expected) << c.reason;
  }
}

// The count limit refuses only walks that cannot end inside the weekday calendar: the limit
// itself is walked, and a count that is no walk (the index of a combination, a convention that
// ignores it, or a convention below 1) is taken as it is.
TEST(OcmoBdAdj, CountsUpToTheLimitAreWalked) {
  DatesDeal t;
  // Brings the New York calendar into the deal, so that the calls below test the count and not the
  // loading.
  ASSERT_EQ(ocmo_YyyyMmDd_bd_adj(&t.handle, 20050702, 1, 0, nullptr), 20050705);
  // 73200 is the largest accepted count, since 73201 is refused in the error table above.
  // Convention 8 counts calendar days, and that many from January 1976 are about 200 years.
  EXPECT_GT(ocmo_YyyyMmDd_bd_adj(&t.handle, 19760105, 8, 73200, nullptr), 21740000) << t.msg();
  // The same limit backwards from the far end. Only a date above 0 is asked for: the point is that
  // the count is accepted and the walk ends.
  EXPECT_GT(ocmo_YyyyMmDd_bd_adj(&t.handle, 21741230, 7, -73200, nullptr), 0) << t.msg();
  EXPECT_EQ(ocmo_YyyyMmDd_bd_adj(&t.handle, 20050702, 1, INT32_MAX, nullptr), 20050705)
      << "FOLLOWING ignores the count";
  EXPECT_EQ(ocmo_YyyyMmDd_bd_adj(&t.handle, 20050702, -249, INT32_MAX, nullptr), 20050702)
      << "below 1: no walk";
  // The count is an index here, so the limit does not apply to it. An index with no combination
  // behind it leaves the date unmoved and is not an error.
  EXPECT_EQ(ocmo_YyyyMmDd_bd_adj(&t.handle, 20050702, BD_COMBINATION, INT32_MAX, nullptr), 20050702)
      << "no such combination: no components to apply";
}

// A deal without an environment (before its set-up, or in its teardown after the environment
// is released, where a caller's callback may still call in) has no centres to adjust by: the
// calls that need one return 0 with their error; a convention below 1 needs none.
TEST(OcmoDealBound, CallsWithoutAnEnvironmentReturnTheirError) {
  struct Case {
    std::function<double(OCMO *)> call;
    const char *expected;
    const char *reason;
  };
  // These calls reach the missing centres by different ways: a default name, a combination, a
  // centre number, an unknown number and the year fraction. The message carries the name of the
  // public function that was called.
  const Case cases[] = {
      {[](OCMO *h) { return ocmo_YyyyMmDd_bd_adj(h, 20050702, 1, 0, nullptr); },
       "ocmo_YyyyMmDd_bd_adj: deal TESTDEAL has no business centers set up ", "a named centre"},
      {[](OCMO *h) { return ocmo_YyyyMmDd_bd_adj(h, 20050702, 13, 1, nullptr); },
       "ocmo_YyyyMmDd_bd_adj: deal TESTDEAL has no business centers set up ", "a combination"},
      {[](OCMO *h) { return ocmo_YyyyMmDd_businessday_adj(h, 20050702, 0, 1, 0); },
       "ocmo_YyyyMmDd_businessday_adj: deal TESTDEAL has no business centers set up ",
       "a numbered centre"},
      {[](OCMO *h) { return ocmo_YyyyMmDd_businessday(h, 20050702, 1, 7); },
       "ocmo_YyyyMmDd_businessday: deal TESTDEAL has no business centers set up ",
       "the deal's default centre"},
      {[](OCMO *h) {
         return ocmo_YyyyMmDd_year_frac(h, 20050701, 20050101, 1, 1, 0, nullptr, 1, 1);
       },
       "ocmo_YyyyMmDd_year_frac: deal TESTDEAL has no business centers set up ",
       "the year fraction with adjustment"},
  };
  for (const Case &c : cases) {
    DatesDeal t;
    // The deal is complete until this line; taking away only the environment makes it the single
    // cause of the errors.
    t.deal.envp = nullptr;
    EXPECT_EQ(c.call(&t.handle), 0.0) << c.reason;
    EXPECT_EQ(t.msg(), c.expected) << c.reason;
    TakingTrap trap(&t.deal); // the error comes back: the call still looks for no calendar
    // The second call runs on past the point of the error, because the trap takes it. It must
    // still give 0 and must not reach into the absent environment.
    EXPECT_EQ(c.call(&t.handle), 0.0) << c.reason;
    EXPECT_TRUE(trap.took(c.expected)) << c.reason;
  }
  DatesDeal t;
  t.deal.envp = nullptr;
  // Convention 0 needs no centre, and neither does a year fraction without adjustment, so both
  // work on a deal without an environment and leave no message.
  EXPECT_EQ(ocmo_YyyyMmDd_bd_adj(&t.handle, 20050702, 0, 0, nullptr), 20050702);
  EXPECT_DOUBLE_EQ(ocmo_YyyyMmDd_year_frac(&t.handle, 20050701, 20050101, 1, 0, 0, nullptr, 0, 0),
                   181.0 / 360);
  EXPECT_EQ(t.msg(), "");
}

TEST(OcmoDateConvert, ValidDateAndOutsourcedHandles) {
  DatesDeal t;
  // 31 February is brought back to the last real day of that month.
  EXPECT_EQ(ocmo_date_convert(&t.handle, OCMODATE_VALID_DATE, 20050231, nullptr, nullptr),
            20050228);
  // An outsourced handle expects its conversion from a function supplied from outside. None is set
  // here, so the call that worked just above now ends in an error.
  t.handle.ocmo_outsrc = 1;
  EXPECT_EQ(ocmo_date_convert(&t.handle, OCMODATE_VALID_DATE, 20050231, nullptr, nullptr), 0);
  EXPECT_EQ(t.msg(), "OUTSRC function is null in ocmo_date_convert");
  // With the error taken, the call continues after it. The result must stay 0 and not become the
  // 28 February of the ordinary conversion.
  TakingTrap trap(&t.deal);
  EXPECT_EQ(ocmo_date_convert(&t.handle, OCMODATE_VALID_DATE, 20050231, nullptr, nullptr), 0)
      << "no conversion after the error came back";
  EXPECT_TRUE(trap.took("OUTSRC function is null in ocmo_date_convert"));
}

// The errors of the count and the centre name taken by an error trap: the count is held to the
// walk's limit (no walk of two billion days), and a too-long name looks up no centre.
TEST(OcmoBdAdj, RefusedArgumentsTakenByATrap) {
  DatesDeal t;
  TakingTrap trap(&t.deal);
  // The largest count possible is cut to the limit, so the date passes 2174 just as it does for
  // 73200 in the test above.
  EXPECT_GT(ocmo_YyyyMmDd_bd_adj(&t.handle, 19760105, 8, INT32_MAX, nullptr), 21740000);
  EXPECT_TRUE(trap.took("ocmo_YyyyMmDd_bd_adj: parameter n is out of range "));
  const std::string name(600, 'X');
  // After the error the name must be dropped and not shortened: a cut name could match some other
  // centre.
  EXPECT_EQ(ocmo_YyyyMmDd_bd_adj(&t.handle, 20050702, 1, 0, name.c_str()), 0);
  EXPECT_TRUE(trap.took("ocmo_YyyyMmDd_bd_adj: parameter bd_center_name is too long "));
  // The year fraction has a length check of its own, so it is tried separately; with the error
  // taken it returns 0 instead of an unadjusted fraction.
  EXPECT_EQ(ocmo_YyyyMmDd_year_frac(&t.handle, 20050701, 20050101, 1, 1, 0, name.c_str(), 1, 1),
            0.0);
  EXPECT_TRUE(trap.took("ocmo_YyyyMmDd_year_frac: parameter bd_center_name is too long "));
}

// A monthly deal paying on the 25th (2005) whose first block pays on the 25th; tranche 1 starts
// in period 4 with a block paying on the 30th, rolled FOLLOWING; tranche 2 has no blocks.
struct TrancheDatesDeal : ClockDeal {
  // The lists below link these members by plain pointers, so the deal, blocks and tranches have to
  // live and end together in one object.
  block monthly, late;
  businessday following;
  tranche t1, t2;
  trblk link;
  TrancheDatesDeal() : ClockDeal(20050125) {
    // Period 1 is January, so the deal's own month 1 is period 3, which pays on 25 March.
    deal.clock.startper = 3;
    monthly.blk_no = 1;
    // The pay date has to be set before the next line, which derives the block's clock from it.
    monthly.blk_base_stage.stage_nextpay = 20050125;
    cm_setup_block_abs_clock_info(&deal, &monthly);
    following.convention = BD_FOLLOWING;
    late.blk_no = 2;
    late.blk_base_stage.stage_nextpay = 20050130;
    // The stage gets its own copy of the rule, while the current rule on the next line points at
    // the member.
    late.blk_base_stage.stage_busday = std::make_unique<businessday>(following);
    late.blk_cur_busday = &following;
    cm_setup_block_abs_clock_info(&deal, &late);
    // The order matters: the monthly block is the first in the deal's list, and it is the one used
    // when no tranche is given or the tranche has no blocks.
    monthly.blk_next = &late;
    deal.items.cmo_blkp_list = &monthly;
    // The tranche reaches its block by number, so this has to match the number given to the late
    // block above.
    link.blk_no = 2;
    // The date that the month -99999999 returns for tranche A1. It also marks the start of the
    // accrual that ends with the 30 April payment.
    late.blk_dated_date = 20050330;
    t1.t_trno = 1;
    std::strcpy(t1.t_name.text, "A1");
    std::strcpy(t2.t_name.text, "B");
    // The tranche counts its months from this period: period 4 is month 1 and period 5 is month 2.
    t1.t_settle_per = 4;
    t1.t_blocks = &link;
    t1.t_next = &t2;
    t2.t_trno = 2;
    t2.t_settle_per = 2;
    deal.items.cmo_trp_list = &t1;
    // Has to agree with the two tranches linked in the list above.
    deal.items.cmo_ntranches = 2;
  }
};

TEST(OcmoTrancheDates, MonthsAndPayDatesOfTranches) {
  TrancheDatesDeal t;
  OCMO *h = &t.handle;
  // Variables and not literals, because the conversion takes the tranche number through a pointer.
  int32_t one = 1, two = 2;
  struct Case {
    int32_t got, expected;
    const char *reason;
  };
  // A tranche month is the period less the starting period plus 1. For 25 April, period 4, that is
  // 4 - 4 + 1 = 1 for tranche 1 and 4 - 2 + 1 = 3 for tranche 2. Dates before the start give 0. 30
  // April 2005 is a Saturday, so the late block pays on Monday 2 May, and code 8 must still assign
  // that day to the April period.
  const Case cases[] = {
      {ocmo_tr_date2month(h, 1, 20050425), 1, "tranche 1's month 1 is period 4"},
      {ocmo_tr_date2month(h, 1, 20050530), 2, "its block's May date is month 2"},
      {ocmo_tr_date2month(h, 1, 20050325), 0, "before the tranche's first period"},
      {ocmo_tr_date2month(h, 2, 20050425), 3, "a tranche without blocks counts periods too"},
      {ocmo_tr_month2date(h, 1, 1), 20050502, "the block's Saturday 30 April, rolled"},
      {ocmo_tr_month2date(h, 1, 2), 20050530, "Monday 30 May"},
      {ocmo_tr_month2date(h, 2, 1), 20050225, "no blocks: the deal pay date"},
      {ocmo_tr_month2date(h, -1, 1), 20050325, "-1: the deal's month 1"},
      {ocmo_date_convert(h, 8, 20050502, nullptr, &one), 20050330,
       "tranche 1's block: the April 30th period, from 30 March"},
      {ocmo_date_convert(h, 8, 20050502, nullptr, nullptr), 20050425,
       "no tranche: the deal's first block, the May 25th period"},
      {ocmo_date_convert(h, 8, 20050502, nullptr, &two), 20050425,
       "a tranche without blocks takes the deal's first block"},
  };
  for (const Case &c : cases) EXPECT_EQ(c.got, c.expected) << c.reason;
  EXPECT_EQ(t.msg(), "") << "no error on the way";
}

// Codes 27 and 28 name their tranche by text (any case, blanks after it cut) and count the
// tranche's months as ocmo_tr_month2date and ocmo_tr_date2month do; the month -99999999 asks
// for the dated date of the tranche's first block.
TEST(OcmoTrancheDates, TrancheMonthCodesNameTheirTranche) {
  TrancheDatesDeal t;
  OCMO *h = &t.handle;
  struct Case {
    int32_t code, v;
    const char *name;
    int32_t expected;
    const char *reason;
  };
  // The same tranches and dates as in the test by number, so the results have to agree: A1 is
  // tranche 1 and B is tranche 2. The second case shows that a name is matched after its case and
  // trailing blanks are evened out.
  const Case cases[] = {
      {OCMODATE_TRMONTH_TO_DATE, 1, "A1", 20050502, "month 1: the block's 30 April, rolled"},
      {OCMODATE_TRMONTH_TO_DATE, 2, "a1  ", 20050530, "lower case, trailing blanks"},
      {OCMODATE_TRMONTH_TO_DATE, 1, "B", 20050225, "no blocks: the deal pay date of period 2"},
      {OCMODATE_TRMONTH_TO_DATE, -99999999, "A1", 20050330, "the first block's dated date"},
      {OCMODATE_DATE_TO_TRMONTH, 20050530, "A1", 2, "May is tranche A1's month 2"},
      {OCMODATE_DATE_TO_TRMONTH, 20050325, "A1", 0, "before its first period"},
      {OCMODATE_DATE_TO_TRMONTH, 20050425, "B", 3, "tranche B starts in period 2"},
  };
  for (const Case &c : cases) {
    // The parameter is not const, so a writable copy is passed. Comparing it afterwards shows that
    // the evening out is done on a copy and not in the caller's buffer.
    char name[16];
    std::strcpy(name, c.name);
    EXPECT_EQ(ocmo_date_convert(h, c.code, c.v, nullptr, name), c.expected) << c.reason;
    EXPECT_STREQ(name, c.name) << "the caller's text is left as given";
  }
  EXPECT_EQ(t.msg(), "") << "no error on the way";
}

TEST(OcmoTrancheDates, TrancheMonthCodesRefuseWhatNamesNoTranche) {
  TrancheDatesDeal t;
  OCMO *h = &t.handle;
  struct Case {
    int32_t code, v;
    const char *name;
    std::string message;
  };
  // An empty name and a null pointer are refused with the same message. The last case names a real
  // tranche, but one without a block there is no dated date to return.
  const Case cases[] = {
      {OCMODATE_TRMONTH_TO_DATE, 1, "ZZ", "OCMO_DATE_CONVERT: incorrect tranche name \"ZZ\" "},
      {OCMODATE_DATE_TO_TRMONTH, 20050425, "", "OCMO_DATE_CONVERT: incorrect tranche name \"\" "},
      {OCMODATE_DATE_TO_TRMONTH, 20050425, nullptr,
       "OCMO_DATE_CONVERT: incorrect tranche name \"\" "},
      {OCMODATE_TRMONTH_TO_DATE, -99999999, "B", "OCMO_DATE_CONVERT: tranche \"B\" has no blocks "},
  };
  for (const Case &c : cases) {
    std::string name = c.name ? c.name : "";
    // The null case has to reach the function as a null pointer, while the string made above
    // stands in only for the cases with a name.
    EXPECT_EQ(ocmo_date_convert(h, c.code, c.v, nullptr, c.name ? name.data() : nullptr), 0)
        << c.message;
    EXPECT_EQ(t.msg(), c.message);
  }
}

// Under a trap that takes the error, a refused name gives 0 and nothing is counted for it.
TEST(OcmoTrancheDates, RefusedTrancheNameTakenByATrap) {
  TrancheDatesDeal t;
  TakingTrap trap(&t.deal);
  char name[] = "ZZ";
  // The date is a good one that gives month 3 for tranche B, so a 0 can come only from the refused
  // name.
  EXPECT_EQ(ocmo_date_convert(&t.handle, OCMODATE_DATE_TO_TRMONTH, 20050425, nullptr, name), 0);
  EXPECT_TRUE(trap.took("OCMO_DATE_CONVERT: incorrect tranche name \"ZZ\" "));
}

// Death tests match only what the child writes to standard error, so its standard output is sent
// there before the call.
void to_stderr() { ::dup2(STDERR_FILENO, STDOUT_FILENO); }

TEST(OcmoDealBoundDeathTest, BadHandlesStopWithTheFunctionsName) {
  OCMO stale{};
  // The rest of the handle is zero, so a function that read on past the magic number would find no
  // deal behind it.
  stale.ocmo_magic = 1;
  // The message spells the name in capitals, unlike the parameter errors above, because it comes
  // from the handle check and not from the function's own work.
  EXPECT_EXIT((to_stderr(), ocmo_YyyyMmDd_bd_adj(&stale, 20050702, 1, 0, nullptr)),
              ::testing::ExitedWithCode(1), "OCMO_YYYYMMDD_BD_ADJ: bad ocmop");
  EXPECT_EXIT((to_stderr(), ocmo_YyyyMmDd_year_frac(nullptr, 1, 1, 1, 1, 1, nullptr, 1, 1)),
              ::testing::ExitedWithCode(1), "OCMO_YYYYMMDD_YEAR_FRAC: bad ocmop");
  EXPECT_EXIT((to_stderr(), ocmo_date_convert(&stale, 24, 20050231, nullptr, nullptr)),
              ::testing::ExitedWithCode(1), "OCMO_DATE_CONVERT: bad ocmop");
  EXPECT_EXIT((to_stderr(), ocmo_tr_date2month(&stale, 1, 20050325)),
              ::testing::ExitedWithCode(1), "OCMO_TR_DATE2MONTH: bad ocmop");
  EXPECT_EXIT((to_stderr(), ocmo_tr_month2date(nullptr, 1, 1)), ::testing::ExitedWithCode(1),
              "OCMO_TR_MONTH2DATE: bad ocmop");
  EXPECT_EXIT((to_stderr(), ocmo_YyyyMmDd_businessday(&stale, 20050702, 1, 0)),
              ::testing::ExitedWithCode(1), "OCMO_YYYYMMDD_BUSINESSDAY: bad ocmop");
  // For the two business-day functions a null handle has its own message, which points the caller
  // to the function that works without a deal. A stale handle gets the general text, as the case
  // above shows.
  EXPECT_EXIT((to_stderr(), ocmo_YyyyMmDd_businessday_adj(nullptr, 20050702, 0, 1, 0)),
              ::testing::ExitedWithCode(1),
              "function ocmo_YyyyMmDd_businessday_adj\\(\\) with NULL as first parameter is "
              "not supported - please use ocmoutil_YyyyMmDd_bd_adj\\(\\)");
  EXPECT_EXIT((to_stderr(), ocmo_YyyyMmDd_businessday(nullptr, 20050702, 1, 0)),
              ::testing::ExitedWithCode(1),
              "function ocmo_YyyyMmDd_businessday\\(\\) with NULL as first parameter");
}

} // namespace
