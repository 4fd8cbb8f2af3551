// Scenario vectors: the notation's steps worked out element by element, the limits of limited
// and unlimited parses, keywords standing for values, continuation records, and the parse of a
// vector given as a text, which must leave the deal usable after a bad token.
#include "parser/features/scenario_vectors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/errors/errdie.h"
#include "deal/items/pools.h"
#include "parser/lexer/cursor_fixture.h"
#include "util/deal_daycount.h"

using ::testing::HasSubstr;

namespace {

// Elements 0 to n of a parse of the text into a vector of room max + 1.
struct Parsed {
  int32_t n = 0;
  std::vector<double> v;
  int jump = 0;
};

Parsed parse(const char *text, int32_t max = 100, int32_t unlimited = 0, int32_t level = 0) {
  Cursor r(text, level);
  Parsed p;
  p.v.assign(static_cast<size_t>(max) + 1, -1.0);
  p.jump = r.land([&] { p.n = cm_pars_scenario_vect(&r.deal, max, p.v.data(), unlimited); });
  p.v.resize(static_cast<size_t>(std::max(p.n, 0)) + 1);
  return p;
}

TEST(ScenarioVectors, StepsGiveTheWorkedElements) {
  struct Case {
    const char *text;
    std::vector<double> elements; // 0 to n
    const char *reason;
  };
  const Case cases[] = {
      {"5 FOR 3 6", {5, 5, 5, 5, 6}, "three periods of 5, then the final 6"},
      {"5 * 3 6", {5, 5, 5, 5, 6}, "* is FOR"},
      {"0 RAMP 5 8", {0, 0, 2, 4, 6, 8}, "steps of (8 - 0) / 4 over the four ramp elements"},
      {"1 BEFORE 3 2", {1, 1, 1, 2, 2}, "two periods of 1, the third already 2, then final 2"},
      {"7", {7, 7}, "a lone final value"},
      {"7 FOR 1", {7, 7}, "FOR 1 counts as a plain final value"},
      {"1 2 3", {1, 1, 2, 3}, "values followed by digits cover one period each"},
      {"1 FOR 1, 2 FOR 2 ,3", {1, 1, 2, 2, 3}, "commas between quanta"},
      {"4 FOR 2, 9;", {4, 4, 4, 9}, "a ';' ends the vector"},
      {"4 FOR 2 9 XEND 11", {4, 4, 4, 9}, "XEND ends the vector and stays past"},
      {"3 RAMP 1 5", {5, 5}, "a ramp of one period writes nothing of its own"},
      {"2 FOR 0 6", {6, 6}, "a count of 0 writes nothing"},
      {"10 RAMP 3 0 FOR 2 1", {10, 10, 5, 0, 0, 1}, "a ramp continues from the next value"},
      {"-1.5 FOR 2 -2", {-1.5, -1.5, -1.5, -2}, "negative values"},
      {"! only a comment", {-1}, "no vector: nothing written"},
      {"; 5", {-1}, "an empty vector ended at once"},
  };
  for (const Case &c : cases) {
    const Parsed p = parse(c.text);
    EXPECT_EQ(p.jump, 0) << c.text;
    EXPECT_EQ(p.v, c.elements) << c.text << ": " << c.reason;
  }
}

TEST(ScenarioVectors, ErrorsOfTheNotation) {
  struct Case {
    const char *text;
    int32_t level;
    const char *message;
    const char *reason;
  };
  const Case cases[] = {
      {"5 FOR 3 7 FOR 3", 0, "Final vector value must be constant", "the last quantum has a step"},
      {"0 RAMP 5", 0, "Final vector value must be constant", "a ramp at the end"},
      {"1 BEFORE 2", 0, "Final vector value must be constant", "BEFORE at the end"},
      {"", 12, "No scenario vector information provided", "nothing at EXTENDED"},
      {"5 FOR X 6", 0, "Expecting an integer", "a count that is no integer"},
      {"5 FOR 2 3 FOR -1 6", 10, "Scenario dates must be in non-decreasing order",
       "a count going back at MODERATE in a top deal"},
      {"A", 0, "", "a value that is no number"},
  };
  for (const Case &c : cases) {
    Cursor r(c.text, c.level);
    double v[101] = {};
    const int jump = r.land([&] { cm_pars_scenario_vect(&r.deal, 100, v, 0); });
    EXPECT_NE(jump, 0) << c.text << ": " << c.reason;
    EXPECT_THAT(r.msg(), HasSubstr(c.message)) << c.text;
  }
}

TEST(ScenarioVectors, GradedChecksOnlyAtTheirLevel) {
  // Below EXTENDED an empty record is just an empty vector; below MODERATE a count going back
  // passes over and writes nothing for it.
  const Parsed empty = parse("", 100, 0, 11);
  EXPECT_EQ(empty.jump, 0);
  EXPECT_EQ(empty.n, 0);
  const Parsed back = parse("5 FOR 2 3 FOR -1 6", 100, 0, 9);
  EXPECT_EQ(back.jump, 0);
  EXPECT_EQ(back.v, (std::vector<double>{5, 5, 5, 6}));
}

std::string plain_values(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += std::to_string(i % 7) + " ";
  return text;
}

TEST(ScenarioVectors, LimitedAndUnlimitedParses) {
  const std::string long_text = plain_values(1300);
  {
    // The caller's 2,000 is cut to 1,200: the 1,201st element is refused.
    Cursor r(long_text.c_str());
    std::vector<double> v(2001);
    const int jump = r.land([&] { cm_pars_scenario_vect(&r.deal, 2000, v.data(), 0); });
    EXPECT_NE(jump, 0);
    EXPECT_THAT(r.msg(), HasSubstr("vector longer than expected maximum of 1200 elements"));
  }
  {
    // Exactly 1,200 fits.
    const Parsed p = parse(plain_values(1200).c_str(), 2000);
    EXPECT_EQ(p.jump, 0);
    EXPECT_EQ(p.n, 1200);
    EXPECT_EQ(p.v[1200], 1200 % 7);
  }
  {
    // Unlimited: the elements beyond max are dropped.
    const Parsed p = parse(long_text.c_str(), 1000, 1);
    EXPECT_EQ(p.jump, 0);
    EXPECT_EQ(p.n, 1000);
    EXPECT_EQ(p.v[1000], 1000 % 7);
  }
  {
    // A huge count in an unlimited parse writes no further than max.
    const Parsed p = parse("3 FOR 2000000000 4", 10, 1);
    EXPECT_EQ(p.jump, 0);
    EXPECT_EQ(p.n, 10);
    EXPECT_EQ(p.v, std::vector<double>(11, 3.0));
  }
  {
    // In a limited parse the same count is refused before anything is written.
    const Parsed p = parse("3 FOR 2000000000 4", 10);
    EXPECT_NE(p.jump, 0);
  }
}

TEST(ScenarioVectors, KeywordsStandForValues) {
  // The day-count methods in a per-period vector: 12 periods of ACTUAL360, then 30/360.
  Cursor r("ACTUAL360 FOR 12 30360");
  double v[101] = {};
  int32_t n = 0;
  EXPECT_EQ(r.land([&] {
    n = cm_pars_scen_vect_full(&r.deal, 100, v, 0, blk_daycount_list, blk_daycount_vals,
                               nullptr, 0);
  }), 0);
  EXPECT_EQ(n, 13);
  for (int i = 0; i <= 12; ++i) EXPECT_EQ(v[i], 1.0) << i;
  EXPECT_EQ(v[13], 0.0);

  // A keyword valued -1000 or less takes the number after it off its value.
  const char *const words[] = {"NONE", "MAX_YM_OR_", nullptr};
  const int32_t vals[] = {0, -44000};
  Cursor y("MAX_YM_OR_5 FOR 2 NONE");
  EXPECT_EQ(y.land([&] {
    n = cm_pars_scen_vect_full(&y.deal, 100, v, 0, words, vals, nullptr, 0);
  }), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(v[1], -44005.0);
  EXPECT_EQ(v[2], -44005.0);
  EXPECT_EQ(v[3], 0.0);
}

TEST(ScenarioVectors, StepsOfALoanLine) {
  // With a pool record a count is still a count; a date would reach up to a loan date, which
  // needs the collateral's loan dates.
  pool line{};
  Cursor r("5 FOR 2 6 FOR (1+1) 7");
  double v[11] = {};
  int32_t n = 0;
  EXPECT_EQ(r.land([&] {
    n = cm_pars_scen_vect_full(&r.deal, 10, v, 0, nullptr, nullptr, &line, 0);
  }), 0) << r.msg();
  EXPECT_EQ(n, 5);
  EXPECT_EQ(std::vector<double>(v, v + 6), (std::vector<double>{5, 5, 5, 6, 6, 7}));
  Cursor dated("5 FOR 20250101 6");
  EXPECT_NE(dated.land([&] {
    cm_pars_scen_vect_full(&dated.deal, 10, v, 0, nullptr, nullptr, &line, 0);
  }), 0);
  EXPECT_THAT(dated.msg(), HasSubstr("loan dates are not supported yet"));
}

TEST(ScenarioVectors, AtContinuesOnTheNextRecord) {
  Cursor r;
  r.load("5 FOR 2 @\n 6 RAMP 3 @ \n @\n 9\nNEXT RECORD\n");
  ASSERT_EQ(r.read(), 0);
  double v[101] = {};
  int32_t n = 0;
  EXPECT_EQ(r.land([&] { n = cm_pars_scenario_vect(&r.deal, 100, v, 0); }), 0);
  EXPECT_EQ(n, 5);
  const std::vector<double> expected{5, 5, 5, 6, 7.5, 9};
  EXPECT_EQ(std::vector<double>(v, v + 6), expected);
  ASSERT_EQ(r.read(), 0);
  EXPECT_EQ(r.rec(), "NEXT RECORD");
}

TEST(ScenarioVectors, QuantumReader) {
  struct Case {
    const char *text;
    double value;
    int32_t count, step;
    const char *rest;
  };
  const Case cases[] = {
      {"5 FOR 3 6", 5, 3, CMO_SCEN_STEP_CONST, "6"},
      {"2.5 RAMP 4, 8", 2.5, 4, CMO_SCEN_STEP_RAMP, " 8"},
      {"1 BEFORE 2", 1, 2, CMO_SCEN_STEP_BEFORE, ""},
      {"7 8", 7, 1, CMO_SCEN_STEP_CONST, "8"},
      {"7;", 7, 1, CMO_SCEN_STEP_CONST, ";"},
  };
  for (const Case &c : cases) {
    Cursor r(c.text);
    double value = 0;
    int32_t count = 0, step = -1;
    EXPECT_EQ(r.land([&] {
      cm_pars_scen_quanta(&r.deal, 0, &value, &count, &step, nullptr, nullptr, nullptr, 0);
    }), 0);
    EXPECT_EQ(value, c.value) << c.text;
    EXPECT_EQ(count, c.count) << c.text;
    EXPECT_EQ(step, c.step) << c.text;
    EXPECT_EQ(r.rest(), c.rest) << c.text;
  }
}

TEST(ScenarioVectors, TextEntry) {
  Cursor r("THE CURRENT RECORD");
  r.deal.rec_cursor += 4;
  double v[11] = {};
  EXPECT_EQ(cmo_scenario_vect(&r.deal, "0 RAMP 5 8", 10, v), 5);
  EXPECT_EQ(v[4], 6.0);
  EXPECT_EQ(v[5], 8.0);
  // A bad token: -1, the message kept, the interrupted record and cursor back.
  EXPECT_EQ(cmo_scenario_vect(&r.deal, "5 FOR 3 BAD", 10, v), -1);
  EXPECT_THAT(r.msg(), HasSubstr("BAD"));
  EXPECT_EQ(r.rest(), "CURRENT RECORD");
  // The deal stays usable.
  EXPECT_EQ(cmo_scenario_vect(&r.deal, "7", 10, v), 1);
  EXPECT_EQ(v[0], 7.0);
  // A long text goes to the reader in continuation records cut at blanks.
  const std::string long_text = plain_values(9000);
  std::vector<double> big(9001);
  EXPECT_EQ(cmo_scenario_vect(&r.deal, long_text.c_str(), 9000, big.data()), 9000);
  EXPECT_EQ(big[9000], 9000 % 7);
  EXPECT_EQ(big[4567], 4567 % 7);
}

} // namespace
