// Malformed input through the scenario-vector, day-count, business-day and index-reference
// readers: random texts drawn from their own words and the characters around them must come out
// either as values or as errors raised through the deal, never as a crash, a write past the
// caller's vector or a leak (run under the sanitizers). Every seed is fixed, so a failure repeats.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/item_records.h"
#include "parser/features/bd_combinations.h"
#include "parser/features/daycount_rates.h"
#include "parser/features/scenario_vectors.h"
#include "parser/reference/index_refs.h"
#include "parser/front/front_fixture.h"
#include "support/random_pick.h"

namespace {

std::string random_text(Rng &rng, const std::vector<std::string> &pieces, size_t max_pieces) {
  std::string text;
  for (size_t n = pick(rng, max_pieces + 1); n > 0; --n) text += pick_of(rng, pieces);
  return text;
}

// clang-format off
const std::vector<std::string> kPieces = {
    "5", "0", "-3", "1.5", "2000000000", "99999999999", " ", " ", " ", "FOR", "*", "RAMP", "BEFORE",
    ",", ";", "XEND", "@", "!", "(", ")", "\"", "\"IAC\"", "ACTUAL360", "30360", "BOND", "VECTOR",
    "FOLLOWING", "OFFSET", "SEQ", "LATER_OF", "COMBINATION", "NONE", "INDEX", "LIBOR_1MO",
    "MISC_2", "1MO_LIBOR", "DAYCOUNT", "BUSINESSDAY", "BUSINESS_DAY", "X", "\t", "\xff"};
// clang-format on

TEST(MalformedFeatures, EveryReaderEndsInAValueOrAMessage) {
  Rng rng(20261227);
  for (int round = 0; round < 3000; ++round) {
    const std::string text = random_text(rng, kPieces, 14);
    const int32_t level = chance(rng, 50) ? 20 : 0;
    FrontDeal d(text.c_str(), level);
    const int reader = static_cast<int>(pick(rng, 5));
    // The vector has room for max + 1 elements and a guard after it that must stay untouched.
    const int32_t max = static_cast<int32_t>(pick(rng, 40));
    std::vector<double> v(static_cast<size_t>(max) + 2, -7.0);
    int32_t n = 0;
    char subname[CMO_INDEX_SUBNAME_SIZE] = "0DELAY";
    int32_t lag = 0;
    d.land([&] {
      switch (reader) {
      case 0: n = cm_pars_scenario_vect(&d.deal, max, v.data(), chance(rng, 50)); break;
      case 1: cmo_pars_daycount(&d.deal, nullptr, chance(rng, 50), nullptr); break;
      case 2: cmo_pars_businessday(&d.deal, chance(rng, 50), nullptr); break;
      case 3: cm_pars_index_force(&d.deal, subname, chance(rng, 50), &lag); break;
      default: {
        intrate rate;
        cm_pars_full_intrate(&d.deal, &rate);
      }
      }
    });
    cm_free_item_records(&d.deal); // the largest lags an index reference raised
    EXPECT_EQ(v.back(), -7.0) << text;
    EXPECT_LE(n, max) << text;
    EXPECT_LT(std::string(subname).size(), static_cast<size_t>(CMO_INDEX_SUBNAME_SIZE)) << text;
  }
  // The text entry: the deal stays usable after every bad text.
  FrontDeal d;
  for (int round = 0; round < 500; ++round) {
    const std::string text = random_text(rng, kPieces, 20);
    std::vector<double> v(12, -7.0);
    const int32_t n = cmo_scenario_vect(&d.deal, text.c_str(), 10, v.data());
    EXPECT_GE(n, -1) << text;
    EXPECT_LE(n, 10) << text;
    EXPECT_EQ(v.back(), -7.0) << text;
  }
  std::vector<double> v(11);
  EXPECT_EQ(cmo_scenario_vect(&d.deal, "1 BEFORE 3 2", 10, v.data()), 4);
}

} // namespace
