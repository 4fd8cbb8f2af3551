// Prepayment-history value lists: NA, decimal and integer values, and a list that ends early.
#include "parser/records/prepayment_history.h"

#include <gtest/gtest.h>

#include <vector>

#include "parser/records/records_fixture.h"

namespace {

// NA is stored as 99999, which keeps a missing speed apart from a real one. The plain form reads
// exactly six values and the monthly form twelve.
TEST(PrepaymentHistory, ValueLists) {
  struct Case {
    const char *text;
    bool monthly;
    int decimals;
    std::vector<float> expected;
    const char *reason;
  } cases[] = {
      {"NA 5.5 NA 6 7 8", false, 1, {99999.0f, 5.5f, 99999.0f, 6.0f, 7.0f, 8.0f}, "NA and decimals"},
      {"100 150 NA 200 250 300", false, 0, {100, 150, 99999.0f, 200, 250, 300}, "PSA integers"},
      {"1 2 3 4 5 6 7 8 9 10 11 12.25", true, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12.25f},
       "twelve monthly values"},
      {"1 2 3 4 5 6 7", false, 1, {1, 2, 3, 4, 5, 6}, "a seventh value is left to the caller"},
  };
  for (const Case &c : cases) {
    RecordDeal d;
    // The buffer is filled with -1 first, so an entry that the parser skipped would show up in the
    // comparison.
    std::vector<float> got(c.monthly ? CMO_1MO_PREPHIST_N : CMO_PREPHIST_N, -1.0f);
    d.set(c.text);
    ASSERT_EQ(d.land([&] {
      if (c.monthly) pars_1moprephist(&d.deal, got.data(), c.decimals);
      else pars_prephist(&d.deal, got.data(), c.decimals);
    }), 0) << c.reason << ": " << d.msg();
    EXPECT_EQ(got, c.expected) << c.reason;
  }
}

// The count is fixed, so five values of six, eleven of twelve, or a word other than NA among them
// all end in the same number error.
TEST(PrepaymentHistory, ListsThatEndEarlyAreNumberErrors) {
  struct Case {
    const char *text;
    bool monthly;
  } cases[] = {{"NA 5.5 NA 6 7", false}, {"1 2 3 4 5 6 7 8 9 10 11", true}, {"1 2 X 4 5 6", false}};
  for (const Case &c : cases) {
    RecordDeal d;
    // Sized for the twelve monthly values, so the one buffer also has room for the six of the
    // plain form.
    float got[CMO_1MO_PREPHIST_N] = {};
    d.set(c.text);
    EXPECT_NE(d.land([&] {
      if (c.monthly) pars_1moprephist(&d.deal, got, 1);
      else pars_prephist(&d.deal, got, 1);
    }), 0) << c.text;
    EXPECT_NE(d.msg().find("Invalid floating-point number"), std::string::npos) << d.msg();
  }
}

} // namespace
