// The day-count reader, its copy and the two interest-rate readers: which texts give no record,
// a plain record, a BOND mark only or a per-period vector; how a vector's periods read back
// through the day-count method look-up; and which conventions the rate readers keep.
#include "parser/features/daycount_rates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "parser/front/front_fixture.h"

using ::testing::HasSubstr;

namespace {

// Each row is parsed on a fresh cursor and checked in three ways: whether a record came back,
// whether a method was found, and which text was left unread.
TEST(DayCounts, ReadsEachForm) {
  struct Case {
    const char *text;
    bool record;
    // Counts a method read, not a record returned, and the two can differ: "30360 5" gives 1 with
    // no record, while "BOND 5.25" gives a record with 0.
    int found;
    int method;
    int bond;
    const char *rest;
    const char *reason;
  };
  const Case cases[] = {
      {"30360 5", false, 1, 0, 0, "5", "30/360 is no record: an absent record means it"},
      {"ACTUAL365 5", true, 1, DC_ACTUAL365, 0, "5", "a method"},
      {"ACTUALCY360", true, 1, DC_ACTUALCY360, 0, "", "ACTUALCY360 is not ACTUAL360"},
      {"BOND 30360 X", true, 1, DC_30360, 1, "X", "BOND keeps a 30/360 record"},
      {"BOND 5.25", true, 0, DC_NOT_SET, 1, "5.25", "BOND alone: a record of no method"},
      {"5.25", false, 0, 0, 0, "5.25", "nothing"},
      {"ACTUAL360X", false, 0, 0, 0, "ACTUAL360X", "a method must be a whole word"},
  };
  for (const Case &c : cases) {
    Cursor r(c.text);
    // Starts at -1, a value no row expects, so a row expecting 0 passes only if the reader really
    // writes it.
    int found = -1;
    std::unique_ptr<daycount> dc;
    ASSERT_EQ(r.land([&] { dc = cmo_pars_daycount(&r.deal, nullptr, 0, &found); }), 0)
        << c.text << ": " << r.msg();
    EXPECT_EQ(dc != nullptr, c.record) << c.text << ": " << c.reason;
    EXPECT_EQ(found, c.found) << c.text;
    EXPECT_EQ(r.rest(), c.rest) << c.text;
    // Rows without a record stop here; their method and bond columns are only fillers.
    if (!dc) continue;
    EXPECT_EQ(dc->method, c.method) << c.text;
    EXPECT_EQ(dc->bond, c.bond) << c.text;
    EXPECT_EQ(dc->last, 0) << c.text;
  }
}

TEST(DayCounts, VectorOfMethods) {
  Cursor r("ACTUAL360 FOR 12 30360");
  std::unique_ptr<daycount> dc;
  int found = 0;
  ASSERT_EQ(r.land([&] { dc = cmo_pars_daycount(&r.deal, nullptr, 1, &found); }), 0) << r.msg();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(dc->method, DC_VECTOR);
  EXPECT_EQ(dc->last, 13);
  // Element 0 plus periods 1 to 13: twelve from the FOR count and one for the closing constant, so
  // the size is last + 1.
  ASSERT_EQ(dc->vector.size(), 14u);
  // Element 0 repeats element 1, twelve periods of actual/360, then 30/360 from period 13 on;
  // a negative period is 30/360.
  struct Period {
    int32_t period;
    int32_t method;
  };
  // Periods 12 and 13 sit on either side of the change of method. Period 40 lies beyond last and
  // still reads the final element.
  for (const Period p : {Period{0, 1}, Period{1, 1}, Period{12, 1}, Period{13, 0},
                         Period{40, 0}, Period{-1, 0}})
    EXPECT_EQ(cm_daycount_method(dc.get(), nullptr, p.period), p.method) << p.period;
  // 1 March to 1 April: 31 actual days in period 5, 30 days of 30/360 in period 14.
  EXPECT_EQ(cm_daycount(dc.get(), nullptr, 5, 20240401, 20240301), 31);
  // The dates are the same as in the call above, later date first, so only the period number can
  // change the result.
  EXPECT_EQ(cm_daycount(dc.get(), nullptr, 14, 20240401, 20240301), 30);

  const std::unique_ptr<daycount> copy = cm_cpymalloc_daycount(&r.deal, dc.get());
  EXPECT_EQ(copy->vector, dc->vector);
  EXPECT_EQ(copy->last, 13);
  // This record claims last = 4 but holds no elements. Its copy must drop the count, or last would
  // point past the end of the vector.
  daycount empty_vector;
  empty_vector.method = DC_VECTOR;
  empty_vector.last = 4;
  const std::unique_ptr<daycount> bare = cm_cpymalloc_daycount(&r.deal, &empty_vector);
  EXPECT_EQ(bare->last, 0) << "a vector record without elements is copied without a count";
  EXPECT_EQ(cm_cpymalloc_daycount(&r.deal, nullptr), nullptr);
}

TEST(DayCounts, RefusedForms) {
  struct Case {
    const char *text;
    const char *message;
  };
  // The first two rows differ only in the count, yet each has its own message. Neither gives a
  // constant method to follow the counted run.
  const Case cases[] = {
      {"ACTUAL360 FOR 12", "Final vector value must be constant"},
      {"ACTUAL360 FOR 1", "For deal TESTDEAL incorrect DAYCOUNT keyword with FOR"},
      {"BOGUS", "Not a valid keyword"},
      {"ACTUAL360 FOR X 30360", "Expecting an integer"},
  };
  for (const Case &c : cases) {
    Cursor r(c.text);
    EXPECT_NE(r.land([&] { cmo_pars_daycount(&r.deal, nullptr, 1, nullptr); }), 0) << c.text;
    EXPECT_THAT(r.msg(), HasSubstr(c.message)) << c.text;
  }
}

TEST(InterestRates, RateWithDayCount) {
  // One text feeds three reads into the same rate record, so each read also shows what happens to
  // the day count left by the one before.
  FrontDeal f("DAYCOUNT ACTUAL365 5.5 ACTUAL360 (2*3) 30360 4.25");
  intrate rate;
  exprp first = nullptr, second = nullptr, third = nullptr;
  ASSERT_EQ(f.land([&] {
    // The checks sit between the reads because the next call overwrites the record.
    first = cm_pars_intrate(&f.deal, &rate, 1);
    EXPECT_EQ(rate.value.value, 5.5);
    EXPECT_EQ(rate.daycount->method, DC_ACTUAL365);
    second = cm_pars_intrate(&f.deal, &rate, 0);
    EXPECT_EQ(rate.daycount->method, DC_ACTUAL360) << "a method given replaces the old one";
    third = cm_pars_intrate(&f.deal, &rate, 1);
  }), 0) << f.msg();
  // A plain number goes into the record and the return is null; a formula such as (2*3) comes back
  // as an expression, which the caller must free.
  EXPECT_EQ(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(cm_eval_num_or_expr(&f.deal, 0.0, second), 6.0);
  free_expr_unlink(second);
  EXPECT_EQ(third, nullptr);
  EXPECT_EQ(rate.value.value, 4.25);
  EXPECT_EQ(rate.daycount, nullptr) << "30360 replaces it with no record, which means 30/360";

  // The text is a valid rate, so the null record is the only cause of the error.
  Cursor r("5");
  EXPECT_NE(r.land([&] { cm_pars_intrate(&r.deal, nullptr, 1); }), 0);
  EXPECT_THAT(r.msg(), HasSubstr("CM_PARS_INTRATE: NULL intratep parameter"));
}

// Unlike cm_pars_intrate, this reader keeps a record for an explicit 30360, so a stated default
// can be told from an absent one.
TEST(InterestRates, FullRateKeepsExplicitDefaults) {
  struct Case {
    const char *text;
    int daycount;    // -1: no record
    int businessday; // -1: no record
    double value;
  };
  const Case cases[] = {
      {"DAYCOUNT 30360 BUSINESSDAY NONE 4", DC_30360, BD_NONE, 4.0},
      {"ACTUAL360 FOLLOWING 3.5", DC_ACTUAL360, BD_FOLLOWING, 3.5},
      {"BUSINESSDAY MFOLLOWING 2", -1, BD_MFOLLOWING, 2.0},
      {"1.75", -1, -1, 1.75},
  };
  for (const Case &c : cases) {
    FrontDeal f(c.text);
    intrate rate;
    ASSERT_EQ(f.land([&] { cm_pars_full_intrate(&f.deal, &rate); }), 0) << c.text << f.msg();
    // An absent record maps to -1, which keeps it apart from an explicit 30/360 or NONE.
    EXPECT_EQ(rate.daycount ? rate.daycount->method : -1, c.daycount) << c.text;
    EXPECT_EQ(rate.businessday ? rate.businessday->convention : -1, c.businessday) << c.text;
    EXPECT_EQ(rate.value.value, c.value) << c.text;
  }
  // A formula rate is kept in the record, and a second read releases the first.
  FrontDeal f("(1+1) (2+2)");
  intrate rate;
  ASSERT_EQ(f.land([&] {
    cm_pars_full_intrate(&f.deal, &rate);
    cm_pars_full_intrate(&f.deal, &rate);
  }), 0) << f.msg();
  ASSERT_NE(rate.value.expr, nullptr);
  // 4 is the second formula, 2+2; a value of 2 would mean the first had stayed.
  EXPECT_EQ(cm_eval_num_or_expr(&f.deal, 0.0, rate.value.expr), 4.0);

  // Once the keyword is read a convention must follow, so the 4 is refused although it would be a
  // valid rate by itself.
  const char *const refused[] = {"DAYCOUNT 4", "BUSINESSDAY 4"};
  for (const char *text : refused) {
    FrontDeal g(text);
    intrate bad;
    EXPECT_NE(g.land([&] { cm_pars_full_intrate(&g.deal, &bad); }), 0) << text;
    EXPECT_THAT(g.msg(), HasSubstr("Not a valid keyword")) << text;
  }
}

} // namespace
