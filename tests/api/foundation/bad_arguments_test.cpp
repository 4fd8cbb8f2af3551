// Bad arguments for the public ocmo_* functions, drawn at random with fixed seeds so that a
// failure repeats: out-of-range and extreme dates, conventions, counts, day-count methods,
// conversion codes and tranche numbers; absent, over-long, high-byte and path-like centre and
// holiday-file names; output buffers of exactly their documented size; error records that are
// absent, over-long or the deal's own; currency rates outside and inside the rate callback;
// absent, stale and foreign handles. Each call must give a correct result or its documented
// error: the deal-free functions never fail and stay within their buffers, the holiday-file
// adjustment returns a date or one of its codes, and a deal-bound call either succeeds with no
// error recorded or returns 0 with the error in the deal's error information. Sanitizers catch
// the rest.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "api/ocmo.h"
#include "api/ocmo_currency.h"
#include "api/ocmo_dates.h"
#include "clock/clock_fixture.h"
#include "deal/record/opened_deal.h"
#include "deal/record/test_deal.h"
#include "parser/reference/holiday_calendars.h"
#include "support/random_pick.h"
#include "util/calendar.h"

namespace {

// A 32-bit number: an extreme, a date near the calendar's ends, a small number, or any.
int32_t any_int(Rng &rng) {
  static const std::vector<int32_t> special = {INT32_MIN,
                                               INT32_MIN + 1,
                                               -99999999,
                                               -20050101,
                                               -1,
                                               0,
                                               1,
                                               12,
                                               13,
                                               31,
                                               32,
                                               100,
                                               1231,
                                               9912,
                                               19000101,
                                               19691231,
                                               19751231,
                                               19760101,
                                               20040229,
                                               20050229,
                                               20051231,
                                               21731231,
                                               21741231,
                                               21750101,
                                               25001231,
                                               25010101,
                                               99991231,
                                               99999999,
                                               INT32_MAX - 1,
                                               INT32_MAX};
  switch (pick(rng, 4)) {
  case 0: return pick_of(rng, special);
  case 1: return static_cast<int32_t>(rng());
  case 2: return static_cast<int32_t>(pick(rng, 400)) - 200;
  default: return 19000101 + static_cast<int32_t>(pick(rng, 6000000));
  }
}

// A day count or other small count, sometimes far beyond any calendar.
int32_t any_count(Rng &rng) {
  static const std::vector<int32_t> special = {INT32_MIN, -100000000, -46001,    -1,       0,
                                               1,         46001,      100000000, INT32_MAX};
  return chance(rng, 30) ? pick_of(rng, special) : static_cast<int32_t>(pick(rng, 2000)) - 1000;
}

// A heap block of exactly `size` bytes holding an empty text, so that a write past it is caught
// (a layout the formatter does not know leaves the text as it was).
std::unique_ptr<char[]> exact_buffer(size_t size) {
  auto block = std::make_unique<char[]>(size);
  std::memset(block.get(), 'x', size);
  block[0] = '\0';
  return block;
}

TEST(BadArguments, DealFreeFunctionsNeverFailAndKeepToTheirBuffers) {
  Rng rng(1);
  for (int round = 0; round < 4000; ++round) {
    const int32_t a = any_int(rng), b = any_int(rng), n = any_count(rng);
    const int32_t small = static_cast<int32_t>(pick(rng, 40)) - 10;
    const int32_t valid = ocmo_YyyyMmDd_valid(a);
    ASSERT_TRUE(valid == 0 || valid == 1) << a;
    const std::string shown = std::to_string(a) + " " + std::to_string(b) + " n " +
                              std::to_string(n) + " small " + std::to_string(small);
    // Any value gives an answer; from a real date the answer is a real date as far as the
    // calendar of 1900 to 2500 reaches, that far away.
    auto in_range = [](int32_t date) { return date / 10000 >= 1900 && date / 10000 <= 2500; };
    const int32_t days_on = ocmo_YyyyMmDd_add(a, n, 0);
    if (valid && in_range(days_on)) {
      EXPECT_EQ(ocmo_YyyyMmDd_valid(days_on), 1) << shown;
      EXPECT_EQ(ocmo_daycount(nullptr, OCMO_DAYCOUNT_ACTUAL360, days_on, a), n) << shown;
    }
    const int32_t months_on = ocmo_YyyyMmDd_addmo(a, n);
    if (valid && in_range(months_on)) {
      EXPECT_EQ(ocmo_YyyyMmDd_valid(months_on), 1) << shown;
      EXPECT_EQ(ocmo_YyyyMmDd_diffmo(months_on, a), n) << shown;
    }
    const int32_t thirty_on = ocmo_YyyyMmDd_add(a, n, 1);
    if (valid && in_range(thirty_on)) {
      EXPECT_EQ(ocmo_YyyyMmDd_valid(thirty_on), 1) << shown;
    }
    if (a >= 0 && small >= 0) {
      const int32_t day_set = ocmo_YyyyMmDd_ddset(a, small);
      EXPECT_EQ(ocmo_YyyyMmDd_day(day_set), small) << shown;
      EXPECT_EQ(day_set / 100, a / 100) << shown;
    }
    EXPECT_EQ(ocmo_YyyyMmDd_diffmo(a, b), -ocmo_YyyyMmDd_diffmo(b, a)) << shown;
    if (a >= 0) {
      EXPECT_EQ(ocmo_YyyyMmDd_day(a), a % 100) << shown;
    }
    if (valid) {
      EXPECT_EQ(ocmo_YyyyMmDd_conv_to_yymm(a), a / 10000 % 100 * 100 + a / 100 % 100) << shown;
    }
    if (b >= 0 && b < 10000 && b % 100 >= 1 && b % 100 <= 12) {
      const int32_t first = ocmo_YyyyMmDd_conv_from_yymm(b);
      EXPECT_EQ(first % 1000000, b * 100 + 1) << shown;
      EXPECT_EQ(ocmo_YyyyMmDd_conv_to_yymm(first), b) << shown;
    }
    const int32_t year = any_int(rng);
    const int32_t packed = ocmo_YyyyMmDd_conv_from_y_m_d(year, small, small);
    if (small >= 1 && small <= 12 && year >= 0 && year < 100) {
      EXPECT_EQ(packed, ((year > 70 ? 1900 : 2000) + year) * 10000 + small * 101) << shown;
    } else if (small >= 1 && small <= 12 && year >= 100 && year <= 200000) {
      EXPECT_EQ(packed, year * 10000 + small * 101) << shown;
    }
    const int32_t counted = ocmo_daycount(nullptr, small, a, b);
    if (small == OCMO_DAYCOUNT_ACTUAL360 || small == OCMO_DAYCOUNT_ACTUAL365) {
      EXPECT_EQ(counted, -ocmo_daycount(nullptr, small, b, a)) << shown;
    }
    const double rate = static_cast<double>(b) / 1e6;
    const double converted = ocmo_convert_prepay_units(small, rate, small);
    if (small >= 1 && rate >= 0 && rate <= 100) {
      EXPECT_TRUE(converted >= 0 && converted <= 100) << shown << ": " << converted;
      // Rates below 0.00001 count as none, so the way back is checked from 0.01 on.
      if (rate >= 0.01) {
        EXPECT_NEAR(ocmo_convert_prepay_units(0, converted, small), rate, 1e-6 * (1 + rate))
            << shown;
      }
    }
    const double yield = static_cast<double>(a) / 1e6;
    const double equivalent = ocmo_convert_yield_units(small, yield, small, small);
    if (small < 1) {
      EXPECT_EQ(equivalent, 0.0) << shown << ": no frequency, no equivalent";
    } else if (yield >= 0 && yield <= 100) {
      EXPECT_GE(equivalent, 0.0) << shown;
      EXPECT_TRUE(std::isfinite(equivalent)) << shown;
    }

    // The documented sizes: 20 bytes for a formatted date, 5 for the update-file month.
    const auto out = exact_buffer(20);
    const char *text = ocmo_YyyyMmDd_fmt(out.get(), a, small);
    ASSERT_EQ(text, out.get());
    ASSERT_LT(strnlen(out.get(), 20), 20u) << a << " layout " << small;
    const auto seq = exact_buffer(5);
    ASSERT_EQ(ocmo_YyyyMmDd_seqno(a, seq.get()), seq.get());
    ASSERT_LT(strnlen(seq.get(), 5), 5u) << a;
    if (valid) {
      EXPECT_EQ(std::atoi(seq.get()), ocmo_YyyyMmDd_conv_to_yymm(a)) << a;
    }
  }
}

const std::string kDir = std::string(OCMO_TEST_DATA) + "/holidays/";

TEST(BadArguments, HolidayFileAdjustmentGivesADateOrItsCode) {
  Rng rng(2);
  const std::string nyc = kDir + "HOL_NYC.IDL", lon = kDir + "HOL_LON.IDL";
  const std::string bad = kDir + "HOL_ORDER.IDL", missing = kDir + "HOL_NONE.IDL";
  const std::string over_long = kDir + std::string(5000, 'H'), high = kDir + "\xff\xfe.IDL";
  const std::vector<const char *> files = {nullptr,           nyc.c_str(),     lon.c_str(),
                                           bad.c_str(),       missing.c_str(), kDir.c_str(),
                                           over_long.c_str(), high.c_str(),    ""};
  bdcalendar *cache = nullptr;
  for (int round = 0; round < 3000; ++round) {
    const int32_t date =
        chance(rng, 50) ? 19760101 + static_cast<int32_t>(pick(rng, 1980000)) : any_int(rng);
    const int32_t convention =
        chance(rng, 80) ? static_cast<int32_t>(pick(rng, 16)) - 2 : any_int(rng);
    const int32_t n = any_count(rng);
    const char *file = pick_of(rng, files);
    const int32_t result =
        ocmoutil_YyyyMmDd_bd_adj(date, convention, n, file, chance(rng, 50) ? &cache : nullptr);
    const std::string shown = std::to_string(date) + " conv " + std::to_string(convention) + " n " +
                              std::to_string(n) + " file " +
                              (file ? std::string(file).substr(0, 60) : "NULL");
    ASSERT_TRUE(result == -1 || result == -2 || result == -3 || result == -4 || result > 0)
        << result << " " << shown;
    // NONE gives the date as it came, and the 30/360 offset steps on 30-day months; every
    // other convention ends on a real date.
    if (result > 0 && convention != 0 && convention != 9) {
      EXPECT_EQ(ocmo_YyyyMmDd_valid(result), 1) << result << " " << shown;
    }
  }
  EXPECT_EQ(ocmoutil_YyyyMmDd_bd_adj(20050702, 1, 0, nullptr, &cache), -1);
  EXPECT_EQ(cache, nullptr) << "a call without a file name releases the cache";
}

// A test deal whose holiday files are the fixtures; errors return to the test.
struct DatesDeal : TestDeal {
  DatesDeal() {
    deal.conv.idl_dir = kDir;
    handle.ocmo_return_if_error = 1;
  }
  // The message of the deal's last error, or "" when none is recorded.
  std::string error() {
    ERRINFO *info = ocmo_errinfo(&handle);
    if (!info) return "";
    std::free(info->errfile);
    info->errfile = nullptr;
    return info->errmsg ? info->errmsg : "(no text)";
  }
};

// The last argument of ocmo_date_convert: a tranche name for the tranche-month codes 27 and 28,
// else a tranche number by address.
void *last_argument(int32_t code, int32_t *trno, const std::string &name) {
  if (code == OCMODATE_TRMONTH_TO_DATE || code == OCMODATE_DATE_TO_TRMONTH)
    return const_cast<char *>(name.c_str());
  return trno;
}
const char *const kTrancheNames[] = {"A1", "ZZ", "", " ", "RESID", "COLLAT_1", "a1  "};

std::string any_centre(Rng &rng) {
  static const std::vector<std::string> names = {"NYC",
                                                 "lon",
                                                 "Lon",
                                                 "TKB",
                                                 "ABC",
                                                 "",
                                                 " ",
                                                 "X/Y",
                                                 "..",
                                                 "\\NYC",
                                                 "\xff\xfe",
                                                 "NYC ",
                                                 std::string(511, 'N'),
                                                 std::string(512, 'N'),
                                                 std::string(4000, 'n'),
                                                 "NYC\tLON",
                                                 "%s%n"};
  return pick_of(rng, names);
}

TEST(BadArguments, DealBoundCallsSucceedOrReturnZeroWithTheirError) {
  Rng rng(3);
  DatesDeal t;
  OCMO *h = &t.handle;
  int32_t trno = 0;
  int successes = 0, errors = 0;
  for (int round = 0; round < 3000; ++round) {
    const int32_t date =
        chance(rng, 60) ? 19760101 + static_cast<int32_t>(pick(rng, 1980000)) : any_int(rng);
    const int32_t other = any_int(rng);
    const int32_t convention =
        chance(rng, 80) ? static_cast<int32_t>(pick(rng, 18)) - 3 : any_int(rng);
    const int32_t n = any_count(rng);
    const int32_t number = chance(rng, 70) ? static_cast<int32_t>(pick(rng, 6)) - 2 : any_int(rng);
    const std::string centre = any_centre(rng);
    const char *name = chance(rng, 20) ? nullptr : centre.c_str();
    trno = number;
    // Now and then without its environment, as before its set-up or late in its teardown.
    t.deal.envp = chance(rng, 10) ? nullptr : &t.env;
    double result = 0;
    const size_t which = pick(rng, 7);
    switch (which) {
    case 0: result = ocmo_YyyyMmDd_bd_adj(h, date, convention, n, name); break;
    case 1: result = ocmo_YyyyMmDd_businessday_adj(h, date, n, convention, number); break;
    case 2: result = ocmo_YyyyMmDd_businessday(h, date, convention, number); break;
    case 3:
      result = ocmo_YyyyMmDd_year_frac(h, date, other, number, convention, n, name,
                                       static_cast<int32_t>(pick(rng, 2)),
                                       static_cast<int32_t>(pick(rng, 2)));
      break;
    case 4: {
      const int32_t code =
          chance(rng, 80) ? static_cast<int32_t>(pick(rng, 38)) - 2 : any_int(rng);
      result = ocmo_date_convert(h, code, date, nullptr,
                                 chance(rng, 50) ? last_argument(code, &trno, centre) : nullptr);
      break;
    }
    case 5: result = ocmo_tr_date2month(h, number, date); break;
    default: result = ocmo_tr_month2date(h, number, n); break;
    }
    const std::string error = t.error();
    const std::string shown = "call " + std::to_string(which) + " date " + std::to_string(date) +
                              " conv " + std::to_string(convention) + " n " + std::to_string(n) +
                              " number " + std::to_string(number) + " centre " +
                              (name ? centre.substr(0, 40) : "NULL");
    if (!error.empty()) {
      EXPECT_EQ(result, 0.0) << "an error reported as success: " << error << " " << shown;
      EXPECT_NE(error, "(no text)") << "an error without its message: " << shown;
    } else if (which <= 2 && ocmo_YyyyMmDd_valid(date) && convention >= 1 &&
               convention <= OCMO_BUSINESSDAY_COMBINATION &&
               convention != OCMO_BUSINESSDAY_CD_OFFSET_30360 && result / 10000 >= 1900 &&
               result / 10000 <= 2500) {
      // A real date adjusted by a convention that rolls ends on a real date (the 30/360 offset
      // steps on 30-day months; other values leave the date as it came).
      EXPECT_EQ(ocmo_YyyyMmDd_valid(static_cast<int32_t>(result)), 1)
          << "an adjusted date that is no date: " << result << " " << shown;
    } else if (which == 3) {
      EXPECT_TRUE(std::isfinite(result)) << "a year fraction: " << result << " " << shown;
    }
    ++(error.empty() ? successes : errors);
    EXPECT_EQ(t.err()->call_depth, 0) << shown;
    EXPECT_EQ(t.err()->jmpbuf, nullptr) << shown;
  }
  t.deal.envp = &t.env;
  // Both ways out are driven, not only the errors.
  EXPECT_GT(successes, 300);
  EXPECT_GT(errors, 300);
}

// The conversions over a deal with a clock (monthly from 25 January 2005), so that values reach
// the period arithmetic: every code with values of every size, with and without a tranche.
TEST(BadArguments, DateConversionsOfAClockedDealSucceedOrReturnZeroWithTheirError) {
  Rng rng(4);
  ClockDeal t(20050125);
  OCMO *h = &t.handle;
  int successes = 0, errors = 0;
  for (int round = 0; round < 3000; ++round) {
    const int32_t code = chance(rng, 90) ? static_cast<int32_t>(pick(rng, 36)) - 1 : any_int(rng);
    // Periods of up to 8,000 years either way, dates of 1900 to 2500, small numbers, and any
    // 32-bit value (a date given as a period, a period given as a date).
    const bool takes_period =
        code == OCMODATE_CURPER_TO_DEALPAYDATE || code == OCMODATE_IS_PAYRULE_CURPER;
    const int32_t v = chance(rng, 20)   ? any_int(rng)
                      : takes_period    ? static_cast<int32_t>(pick(rng, 200001)) - 100000
                      : chance(rng, 30) ? static_cast<int32_t>(pick(rng, 2000)) - 1000
                                        : 19000101 + static_cast<int32_t>(pick(rng, 6000000));
    int32_t trno = static_cast<int32_t>(pick(rng, 4)) - 1;
    const std::string name = kTrancheNames[pick(rng, std::size(kTrancheNames))];
    const int32_t result =
        ocmo_date_convert(h, code, v, chance(rng, 20) ? h : nullptr,
                          chance(rng, 30) ? last_argument(code, &trno, name) : nullptr);
    ERRINFO *info = ocmo_errinfo(h);
    const std::string shown = "code " + std::to_string(code) + " v " + std::to_string(v);
    if (info) {
      std::free(info->errfile);
      info->errfile = nullptr;
      EXPECT_EQ(result, 0) << "an error reported as success: " << info->errmsg << " " << shown;
      EXPECT_TRUE(info->errmsg && *info->errmsg) << "an error without its message: " << shown;
    } else if (code == OCMODATE_IS_PAYRULE_CURPER) {
      EXPECT_TRUE(result == 0 || result == 1) << shown << ": " << result;
    } else if ((code == OCMODATE_DEALPAYDATE_TO_CDUDATE ||
                code == OCMODATE_COLLPAYDATE_TO_CDUDATE) &&
               result > 0) {
      EXPECT_EQ(result % 100, 1) << shown << ": an update-file date is the first of its month";
    }
    ++(info ? errors : successes);
    EXPECT_EQ(t.err()->call_depth, 0) << shown;
  }
  EXPECT_GT(successes, 300);
  EXPECT_GT(errors, 300);
}

TEST(BadArguments, RaisedErrorsTakeAnyTextWithinTheMessageBuffer) {
  DatesDeal t;
  const std::string long_text(10000, 'e');
  struct Case {
    std::string text;
    std::string expected;
    const char *reason;
  };
  const Case cases[] = {
      {long_text, std::string(CMO_MSGBUF_CHARS, 'e'), "cut at the buffer"},
      {"", "", "an empty text"},
      {"\xff\xfe high", "\xff\xfe high", "high bytes are kept"},
      {"%s%n%d", "%s%n%d", "no formatting of the caller's text"},
  };
  for (const Case &c : cases) {
    ERRINFO info{};
    info.errmsg = const_cast<char *>(c.text.c_str());
    info.errkind = -5;
    ocmo_raise_errdie(&t.handle, &info);
    EXPECT_EQ(std::string(t.err()->msgbuf), c.expected) << c.reason;
  }
  // The deal's own information handed back, text and all, and a text inside the deal's buffer.
  ERRINFO *own = ocmo_errinfo(&t.handle);
  ASSERT_NE(own, nullptr);
  std::free(own->errfile);
  own->errfile = nullptr;
  ocmo_raise_errdie(&t.handle, own);
  EXPECT_EQ(std::string(t.err()->msgbuf), "%s%n%d");
  ERRINFO inner{};
  inner.errmsg = t.err()->msgbuf + 2;
  ocmo_raise_errdie(&t.handle, &inner);
  EXPECT_EQ(std::string(t.err()->msgbuf), "%n%d") << "a text inside the buffer it is copied to";
}

TEST(BadArguments, CurrencyRatesAreCheckedInsideTheCallbackOnly) {
  DatesDeal t;
  const int32_t dates[] = {0, 20050101, 20050101, 20040101};
  const int32_t no_start[] = {1, 20050101};
  const double rates[] = {1.0, 1.1, 1.2, 1.3};
  struct Case {
    bool in_callback;
    int32_t n;
    const int32_t *dates;
    const double *rates;
    const char *expected;
  };
  const Case cases[] = {
      {false, 1, dates, rates,
       "OCMO_CURRENCY_SET: May be called only within forex callback function"},
      {false, -1, nullptr, nullptr,
       "OCMO_CURRENCY_SET: May be called only within forex callback function"},
      {true, 1, nullptr, rates, "OCMO_CURRENCY_SET: Requires a non-NULL date vector"},
      {true, 1, dates, nullptr, "OCMO_CURRENCY_SET: Requires a non-NULL exchange rate vector"},
      {true, 1, no_start, rates, "OCMO_CURRENCY_SET: Element [0] of date vector must hold 0"},
      {true, -1, dates, rates,
       "OCMO_CURRENCY_SET: The number of exchange rates must be non-negative"},
      {true, INT32_MIN, dates, rates,
       "OCMO_CURRENCY_SET: The number of exchange rates must be non-negative"},
      {true, 2, dates, rates, "OCMO_CURRENCY_SET: Dates must be in strictly ascending order"},
      {true, 3, dates, rates, "OCMO_CURRENCY_SET: Dates must be in strictly ascending order"},
  };
  for (const Case &c : cases) {
    t.deal.run.currency_set_expected = c.in_callback ? 1 : 0;
    EXPECT_NE(ocmo_currency_set(&t.handle, nullptr, nullptr, c.n, c.dates, c.rates), 0)
        << c.expected;
    EXPECT_EQ(t.error(), c.expected);
  }
  t.deal.run.currency_set_expected = 0;
}

// Calls on a deal that is allocated but not yet set up (no environment, no clock, no centres):
// each returns its plain result, or 0 (for the currency call non-zero, shown here as 0) with its
// error, and the error record stays usable.
TEST(BadArguments, CallsBeforeTheDealIsSetUp) {
  OpenedDeal d;
  OCMO *h = &d.handle;
  const int32_t dates[] = {0};
  const double rates[] = {1.0};
  int32_t trno = 1;
  const std::function<double()> calls[] = {
      [&] { return ocmo_YyyyMmDd_bd_adj(h, 20050702, 1, 0, nullptr); },
      [&] { return ocmo_YyyyMmDd_bd_adj(h, 20050702, 13, 1, "LON"); },
      [&] { return ocmo_YyyyMmDd_businessday_adj(h, 20050702, 0, 1, 0); },
      [&] { return ocmo_YyyyMmDd_businessday(h, 20050702, 1, 7); },
      [&] { return ocmo_YyyyMmDd_year_frac(h, 20050701, 20050101, 1, 1, 0, nullptr, 1, 1); },
      [&] { return ocmo_YyyyMmDd_year_frac(h, 20050701, 20050101, 3, 0, 0, nullptr, 0, 0); },
      [&] { return ocmo_date_convert(h, 0, 20050702, nullptr, nullptr); },
      [&] { return ocmo_date_convert(h, 8, 20050702, nullptr, &trno); },
      [&] { return ocmo_date_convert(h, 9, 20050702, h, nullptr); },
      [&] { return ocmo_date_convert(h, 32, 20050702, nullptr, nullptr); },
      [&] { return ocmo_tr_date2month(h, 1, 20050702); },
      [&] { return ocmo_tr_month2date(h, -1, 1); },
      [&] { return ocmo_currency_set(h, nullptr, nullptr, 0, dates, rates) == 0 ? 1.0 : 0.0; },
  };
  for (size_t i = 0; i < std::size(calls); ++i) {
    const double result = calls[i]();
    if (ERRINFO *info = ocmo_errinfo(h)) {
      std::free(info->errfile);
      EXPECT_EQ(result, 0.0) << "call " << i << ": " << info->errmsg;
      EXPECT_TRUE(info->errmsg && *info->errmsg) << "call " << i << ": an error without its text";
    } else if (i < 4) {
      EXPECT_EQ(ocmo_YyyyMmDd_valid(static_cast<int32_t>(result)), 1)
          << "call " << i << ": an adjusted date that is no date: " << result;
    }
    EXPECT_EQ(cm_thread_get_cmoerrp(d.deal)->call_depth, 0) << "call " << i;
  }
}

void to_stderr() { ::dup2(STDERR_FILENO, STDOUT_FILENO); }

// Handles that are absent, stale (magic cleared, as a closed handle is), foreign (another
// record's bytes) or that have lost their deal: every entry point makes the fatal stop with its
// own name.
TEST(BadArgumentsDeathTest, HandlesThatAreNotOpenDealsStopWithTheFunctionsName) {
  TestDeal t;
  OCMO stale = t.handle;
  stale.ocmo_magic = 0;
  OCMO no_deal = t.handle;
  no_deal.ocmo_cmop = nullptr;
  OCMO foreign{};
  std::memset(&foreign, 0x5a, sizeof foreign);
  const int32_t dates[] = {0};
  const double rates[] = {1.0};
  const struct {
    std::function<void(OCMO *)> call;
    const char *name;
  } entries[] = {
      {[&](OCMO *h) { ocmo_currency_set(h, nullptr, nullptr, 0, dates, rates); },
       "OCMO_CURRENCY_SET"},
      {[](OCMO *h) { ocmo_YyyyMmDd_businessday_adj(h, 20050702, 0, 1, 0); },
       "OCMO_YYYYMMDD_BUSINESSDAY_ADJ"},
      {[](OCMO *h) { ocmo_errinfo(h); }, "OCMO_ERRINFO"},
      {[](OCMO *h) { ocmo_date_convert(h, 24, 20050231, nullptr, nullptr); }, "OCMO_DATE_CONVERT"},
  };
  for (const auto &entry : entries) {
    for (OCMO *h : {&stale, &no_deal, &foreign}) {
      EXPECT_EXIT((to_stderr(), entry.call(h)), ::testing::ExitedWithCode(1),
                  std::string(entry.name) + ": bad ocmop")
          << entry.name;
    }
  }
}

} // namespace
