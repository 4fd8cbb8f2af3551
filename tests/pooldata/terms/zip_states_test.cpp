// The state of a ZIP code and the state fix of a pool read without a valid state.
#include "pooldata/terms/pool_terms.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "pooldata/connection_fixture.h"
#include "pooldata/fixes/pool_fixes.h"

namespace {

// ZIP codes of well-known places, from the United States Postal Service's ZIP code look-up.
TEST(ZipCodeToState, PublicZipCodesGiveTheirStates) {
  const struct {
    const char *zip;
    const char *state;
  } cases[] = {
      {"00501", "NY"}, // Holtsville (IRS)
      {"00601", "PR"}, // Adjuntas
      {"02108", "MA"}, // Boston
      {"05501", "MA"}, // Andover (IRS), inside the Vermont prefixes
      {"10001", "NY"}, // New York
      {"20500", "DC"}, // the White House
      {"33101", "FL"}, // Miami
      {"60601", "IL"}, // Chicago
      {"73301", "TX"}, // Austin (IRS), inside the Oklahoma prefixes
      {"85001", "AZ"}, // Phoenix
      {"88510", "TX"}, // El Paso, after the New Mexico prefixes
      {"90210", "CA"}, // Beverly Hills
      {"96801", "HI"}, // Honolulu
      {"96910", "GU"}, // Hagatna
      {"99501", "AK"}, // Anchorage
      {"09001", "YY"}, // APO AE, military post
      {"96201", "YY"}, // APO AP, military post
      {"00100", "XX"}, // no state
      {"34301", "XX"},
      {"123", "NY"},   // three digits are enough
  };
  for (const auto &k : cases) {
    const char *state = zipcode_to_state(k.zip);
    ASSERT_NE(state, nullptr) << k.zip;
    EXPECT_STREQ(state, k.state) << k.zip;
  }
  for (const char *bad : {"12", "1a345", "", " 10001"}) EXPECT_EQ(zipcode_to_state(bad), nullptr);
  EXPECT_EQ(zipcode_to_state(nullptr), nullptr);
}

TEST(ZipCodeToState, APoolWithoutAValidStateTakesItFromItsZipCode) {
  const struct {
    const char *state;
    const char *zip;
    const char *result;
  } cases[] = {
      {"ZZ", "10001", "NY"}, {"", "90210", "CA"}, {"CA", "10001", "CA"},
      {"ZZ", "09001", ""},   {"ZZ", "00100", ""}, {"ZZ", "ab", ""},
  };
  for (const auto &k : cases) {
    test_connection c;
    std::snprintf(c->mpl_state, 6, "%s", k.state);
    std::snprintf(c->mpl_zip, 11, "%s", k.zip);
    pool_zipcol_to_state(c.m);
    EXPECT_STREQ(c->mpl_state, k.result) << k.state << " " << k.zip;
  }
}

} // namespace
