// Floater lines of floating blocks (read through the BLOCK record): the Ax+B coupon line in its
// three forms, coupon formulas and the indexes they name, the cap/floor line in its undated,
// PREV and dated forms, the graded reports, and the inverse floater derived from its pair.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "parser/tranches/block_floaters.h"
#include "parser/tranches/tranche_fixture.h"

using ::testing::HasSubstr;

namespace {

constexpr int32_t kLibor1 = 0; // LIBOR_1MO
constexpr int32_t kLibor3 = 1; // LIBOR_3MO

// A floating block of one record whose coupon line and cap/floor line are given.
std::string floater(const std::string &coupon, const std::string &capflr = "-9999 9999") {
  // The text after F must be the coupon line followed by the cap/floor lines, in the order the
  // reader takes them. The 5 is the block's coupon, which CapFloorLines finds again in
  // blk_prev_cpn, and the default limits of -9999 and 9999 mean no limit.
  return old_block("1", 5, 1000, 1, "F\n" + coupon + "\n" + capflr, "M", 0);
}

// The three written forms reduce to one multiplier and one signed margin. In 7 - 2 * LIBOR_1MO the
// constant comes first, so the minus goes to the multiplier: -2 with margin 7. In 1 * LIBOR_1MO -
// 0.25 it goes to the margin.
TEST(BlockFloaters, CouponLines) {
  struct Case {
    const char *line;
    double multiplier, margin;
    int32_t index;
    const char *reason;
  } cases[] = {
      {"1.5 * LIBOR_1MO + 0", 1.5, 1e-20, kLibor1, "a margin written 0 is the explicit zero"},
      {"7 - 2 * LIBOR_1MO", -2, 7, kLibor1, "B - A * INDEX"},
      {"1 * LIBOR_1MO - 0.25", 1, -0.25, kLibor1, "A * INDEX - B"},
      {"2*LIBOR_3MO+1.25", 2, 1.25, kLibor3, "no blanks needed"},
  };
  for (const Case &c : cases) {
    TrancheDeal d;
    ASSERT_EQ(d.dispatch(floater(c.line)), 0) << c.reason << ": " << d.msg();
    blkp b = d.nth(1);
    ASSERT_TRUE(b);
    const stage &s = b->blk_base_stage;
    EXPECT_EQ(b->blk_float, 1) << c.reason;
    EXPECT_EQ(s.stage_multiplier, c.multiplier) << c.reason;
    // The comparison is exact on purpose: a written 0 is stored as 1e-20, and a tolerance would no
    // longer tell it from a plain 0.
    EXPECT_EQ(s.stage_margin.value, c.margin) << c.reason;
    EXPECT_EQ(s.stage_index, c.index) << c.reason;
    // The index is kept on the block, as the stage's index and as its reference index, and the
    // three must agree for a plain coupon line.
    EXPECT_EQ(b->blk_index, c.index) << c.reason;
    EXPECT_EQ(s.stage_ref_index, c.index) << c.reason;
    ASSERT_EQ(b->blk_nindex_deps, 1) << c.reason;
    EXPECT_EQ(b->blk_index_deps[0], c.index) << c.reason;
    EXPECT_STREQ(s.stage_index_subname, "RDELAY")
        << "the delay line comes after the floater lines, so the delay is not known yet";
    EXPECT_EQ(d.deal.items.cmo_nblocks, 1) << "the reader went on past both floater lines";
  }
}

// Each slip is reported only from a certain error-check level on. The missing star fails at level
// 10 and passes at 9, where the line still reads as multiplier 1; text after the formula fails
// from level 1 and is ignored at 0.
TEST(BlockFloaters, GradedReportsOfTheCouponLine) {
  struct Case {
    const char *line;
    int32_t level;
    const char *message; // nullptr: read without a report
    // Rows that expect a message leave this at 0, as the loop moves on before looking at the
    // block.
    double multiplier;
  } cases[] = {
      {"1 LIBOR_1MO + 0.5", 10, "* expected", 0},
      {"1 LIBOR_1MO + 0.5", 9, nullptr, 1},
      {"1 * LIBOR_1MO 0.5", 10, "+ expected", 0},
      {"1 * LIBOR_1MO + 0.5 EXTRA", 1, "Nothing should be beyond floater formula", 0},
      {"1 * LIBOR_1MO + 0.5 EXTRA", 0, nullptr, 1},
  };
  for (const Case &c : cases) {
    TrancheDeal d(c.level);
    const int jump = d.dispatch(floater(c.line));
    if (c.message) {
      EXPECT_NE(jump, 0) << c.line;
      EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.line << " at " << c.level;
      continue;
    }
    ASSERT_EQ(jump, 0) << c.line << ": " << d.msg();
    EXPECT_EQ(d.nth(1)->blk_base_stage.stage_multiplier, c.multiplier) << c.line;
  }
}

// The limit itself is already refused, so a plain margin must stay below 10000000. A margin above
// it has another meaning: PairedBlocksThatCannotBePaired sets 1e7 + 3 and is told of a margin
// schedule.
TEST(BlockFloaters, AMarginOfTenMillionIsFatal) {
  TrancheDeal d;
  EXPECT_NE(d.dispatch(floater("1 * LIBOR_1MO + 10000000")), 0);
  EXPECT_THAT(d.msg(), HasSubstr("COUPON_MARGIN 10000000 exceeds 10000000"));
}

// A formula that names one index gives the stage that index, two give CMO_INDEX_SEVERAL and none
// gives CMO_INDEX_NONE. The dependencies keep the order of the text: LIBOR_3MO, number 1, stays
// ahead of LIBOR_1MO, number 0.
TEST(BlockFloaters, CouponFormulasRecordTheIndexesTheyName) {
  struct Case {
    const char *line;
    int32_t stage_index;
    std::vector<int32_t> deps;
  } cases[] = {
      {"(LIBOR_1MO + 0.5)", kLibor1, {kLibor1}},
      {"(LIBOR_3MO + LIBOR_1MO)", CMO_INDEX_SEVERAL, {kLibor3, kLibor1}},
      {"(6.5)", CMO_INDEX_NONE, {}},
  };
  for (const Case &c : cases) {
    TrancheDeal d;
    ASSERT_EQ(d.dispatch(floater(c.line)), 0) << c.line << ": " << d.msg();
    blkp b = d.nth(1);
    EXPECT_NE(b->blk_base_stage.stage_formula, nullptr) << c.line;
    EXPECT_EQ(b->blk_base_stage.stage_index, c.stage_index) << c.line;
    // The list is a pointer with a count, so it is copied into a vector to compare length and
    // order at once. For (6.5) the count is 0 and the range is empty.
    EXPECT_EQ(std::vector<int32_t>(b->blk_index_deps, b->blk_index_deps + b->blk_nindex_deps),
              c.deps)
        << c.line;
    EXPECT_EQ(d.deal.cmo_indrefs.size(), c.deps.size())
        << "the zone's references reach the deal's list";
    EXPECT_EQ(d.deal.cmo_collect_indrefs, 0) << "the collect switch is put back";
    EXPECT_EQ(d.deal.items.cmo_pars_blkp, nullptr) << "the parse context is put back";
  }
}

// The formula breaks off after LIBOR_1MO has been read, when a reference may already have been
// collected. The error leaves the reader early, so the saved state has to be restored on that path
// as well as at the normal end.
TEST(BlockFloaters, AnErrorInAFormulaPutsTheZoneAndContextBack) {
  TrancheDeal d;
  // An outer reference and subseries are put in first; with empty ones, a reader that merely
  // cleared the state would pass too.
  d.deal.cmo_indrefs.push_back({kLibor3, 0, 0});
  d.deal.blocks.cmo_idx_subseries = "OUTER";
  EXPECT_NE(d.dispatch(floater("(LIBOR_1MO + )")), 0);
  ASSERT_EQ(d.deal.cmo_indrefs.size(), 1u) << "the outer list as it was";
  EXPECT_EQ(d.deal.cmo_indrefs[0].index, kLibor3);
  EXPECT_EQ(d.deal.cmo_collect_indrefs, 0);
  EXPECT_STREQ(d.deal.blocks.cmo_idx_subseries, "OUTER");
  EXPECT_EQ(d.deal.items.cmo_pars_blkp, nullptr);
  EXPECT_EQ(d.deal.blocks.cmo_pars_stagep, nullptr);
}

// A plain value copy of one capflr_entry, so that whole schedules can be compared and printed. The
// rows in CapFloorLines fill it by position: date, floor, cap, the two PREV flags, the two steps,
// the reset. Reordering the members would silently shift those numbers.
struct Entry {
  int32_t date;
  double floor, cap;
  int floor_prev, cap_prev;
  double floor_step, cap_step, reset;
};

// Copies the block's entries, of which blk_n_capflr gives the number, so the result does not
// depend on the block's memory.
std::vector<Entry> schedule(blkp b) {
  std::vector<Entry> out;
  for (int32_t i = 0; i < b->blk_n_capflr; ++i) {
    const capflr_entry &e = b->blk_capflr[i];
    out.push_back({e.capflr_date, e.capflr_floor, e.capflr_cap, e.capflr_floor_prev,
                   e.capflr_cap_prev, e.capflr_floor_step, e.capflr_cap_step, e.capflr_reset});
  }
  return out;
}

// EXPECT_EQ on two vectors needs this operator, and it must stay in Entry's own namespace to be
// found. The numbers are compared exactly, which suits limits read straight from the text.
bool operator==(const Entry &a, const Entry &b) {
  return a.date == b.date && a.floor == b.floor && a.cap == b.cap && a.floor_prev == b.floor_prev &&
         a.cap_prev == b.cap_prev && a.floor_step == b.floor_step && a.cap_step == b.cap_step &&
         a.reset == b.reset;
}

// GoogleTest uses this to print entries when a comparison fails; without it the output would be
// raw bytes.
std::ostream &operator<<(std::ostream &os, const Entry &e) {
  return os << "{" << e.date << " " << e.floor << " " << e.cap << " prev " << e.floor_prev
            << e.cap_prev << " steps " << e.floor_step << " " << e.cap_step << " reset " << e.reset
            << "}";
}

// An undated line gives one entry with date 0. In PREV-1 MIN 3 PREV+0.5 MAX 12 the floor is 3 with
// step -1 and the cap 12 with step 0.5, both flagged as PREV. With a bare PREV the floor stays 0
// and only its flag is set, so the 0 must not be taken for a limit. Dated lines run until the 9999
// record, and the swap of floor and cap applies there too: 12 2 becomes 2 and 12.
TEST(BlockFloaters, CapFloorLines) {
  struct Case {
    const char *lines;
    std::vector<Entry> entries;
    int uses_prev;
    const char *reason;
  } cases[] = {
      {"12 4", {{0, 4, 12, 0, 0, 0, 0, 0}}, 0, "a floor above the cap is swapped"},
      {"4 <= COUPON <= 12", {{0, 4, 12, 0, 0, 0, 0, 0}}, 0, "filler words"},
      {"-9999 9999", {{0, -9999, 9999, 0, 0, 0, 0, 0}}, 0, "no limits"},
      {"4 12 1", {{0, 4, 12, 0, 0, 0, 0, 1}}, 0, "the fourth number is the reset"},
      {"PREV-1 MIN 3 PREV+0.5 MAX 12", {{0, 3, 12, 1, 1, -1, 0.5, 0}}, 1, "both PREV forms"},
      {"PREV 12", {{0, 0, 12, 1, 0, 0, 0, 0}}, 1, "PREV without a sign reads nothing more"},
      {"20240101 1 10\n20250101 12 2\n20260101 PREV-1 MIN 3 12\n9999",
       {{20240101, 1, 10, 0, 0, 0, 0, 0},
        {20250101, 2, 12, 0, 0, 0, 0, 0},
        {20260101, 3, 12, 1, 0, -1, 0, 0}},
       1,
       "a dated schedule to the 9999 record"},
  };
  for (const Case &c : cases) {
    TrancheDeal d;
    ASSERT_EQ(d.dispatch(floater("1 * LIBOR_1MO + 0.5", c.lines)), 0)
        << c.reason << ": " << d.msg();
    blkp b = d.nth(1);
    EXPECT_EQ(schedule(b), c.entries) << c.reason;
    // The flag belongs to the block, not to an entry: in the dated schedule the third entry alone
    // uses PREV, and the block is marked.
    EXPECT_EQ(b->blk_uses_prev_cpn, c.uses_prev) << c.reason;
    EXPECT_EQ(b->blk_prev_cpn, 5.0) << "PREV limits start from the block's coupon";
    // This date comes from a later line of the record. It is right only if the reader took exactly
    // the cap/floor lines, the closing 9999 included.
    EXPECT_EQ(b->blk_base_stage.stage_nextpay, 20240125) << c.reason << ": the lines after";
  }
}

// A floor of -500 is reported at level 12 and passes at 11, while -9999 passes at 12 because it is
// the agreed mark for no limit.
TEST(BlockFloaters, GradedReportsOfTheCapFloorLine) {
  struct Case {
    const char *line;
    int32_t level;
    const char *message;
  } cases[] = {
      {"-500 10", 12, "has COUPON_FLOOR -500. SHOULD use -9999 for NO LIMIT"},
      {"-500 10", 11, nullptr},
      {"-9999 10", 12, nullptr},
  };
  for (const Case &c : cases) {
    TrancheDeal d(c.level);
    const int jump = d.dispatch(floater("1 * LIBOR_1MO + 0.5", c.line));
    if (!c.message) {
      EXPECT_EQ(jump, 0) << c.line << " at " << c.level << ": " << d.msg();
      continue;
    }
    EXPECT_NE(jump, 0);
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.line;
  }
}

// The pair of the edge case: a floater of balance 100 paying LIBOR + 0.5 between 0.5 and 7.5
// and an inverse of balance 25 in a group whose pass-through rate is 6. From
// B1 c1 + B2 c2 = (B1 + B2) R for every index level x, with c2 = x + 0.5:
//   c1 = ((B1 + B2) R - B2 (x + 0.5)) / B1 = (750 - 100 x - 50) / 25 = -4 x + 28,
// so the inverse's multiplier is -4 and its margin 28. The floater's coupon 5.5 is x = 5, giving
// the inverse 8; its cap 7.5 (x = 7) gives the inverse floor 0, its floor 0.5 (x = 0) the cap 28.
struct PairDeal : TrancheDeal {
  blkp floater_blk = nullptr;
  blkp inverse = nullptr;
  // Sets up by hand what pair_blk_floater needs: the group's rate, the floater's index line with
  // one explicit cap/floor entry, and both balances. The two parameters are what the tests vary; 8
  // and 7.5 are the values that agree with each other.
  PairDeal(double inverse_coupon, double floater_cap) {
    add_group(0);
    // Kind 1 with a rate is what lets the pair be calculated; setting the kind to 0 brings the
    // error that PASS_THRU_RATE is needed.
    groups.front().gp_pass_thru_kind = 1;
    groups.front().gp_pass_thru_rate = 6;
    add_tranche(1, "FLT", 1);
    add_tranche(2, "INV", 1);
    floater_blk = blk(1);
    inverse = blk(2);
    floater_blk->blk_curbal = 100;
    floater_blk->blk_origcpn = 5.5;
    floater_blk->blk_base_stage.stage_index = kLibor1;
    floater_blk->blk_base_stage.stage_multiplier = 1;
    floater_blk->blk_base_stage.stage_margin.value = 0.5;
    // The entry is allocated from the deal because the block takes it over and the destructor
    // releases it with the block's other elements. blk_n_capflr must match the length allocated
    // here.
    floater_blk->blk_capflr = cmo_alloc_vector<capflr_entry>(&deal, 1);
    floater_blk->blk_capflr[0].capflr_floor = 0.5;
    floater_blk->blk_capflr[0].capflr_cap = floater_cap;
    floater_blk->blk_n_capflr = 1;
    inverse->blk_curbal = 25;
    inverse->blk_origcpn = inverse_coupon;
  }
  // A derived destructor runs before the base's, so the deal is still there when the blocks'
  // elements are given back to it.
  ~PairDeal() {
    cmo_free_blkp_elements(&deal, floater_blk);
    cmo_free_blkp_elements(&deal, inverse);
  }
  int pair() {
    // The inverse goes first and the floater second: the first block receives the derived coupon
    // line and the second is its source. land turns an error into a nonzero result.
    return land([&] { pair_blk_floater(&deal, inverse, floater_blk, nullptr); });
  }
};

TEST(BlockFloaters, TheInverseFloaterOfAPair) {
  PairDeal d(8, 7.5);
  ASSERT_EQ(d.pair(), 0) << d.msg();
  const stage &s = d.inverse->blk_base_stage;
  EXPECT_DOUBLE_EQ(s.stage_multiplier, -4);
  EXPECT_DOUBLE_EQ(s.stage_margin.value, 28);
  EXPECT_EQ(s.stage_index, kLibor1);
  EXPECT_DOUBLE_EQ(d.inverse->blk_origcpn, 8);
  EXPECT_DOUBLE_EQ(d.inverse->blk_init_cpn, 8);
  ASSERT_EQ(d.inverse->blk_n_capflr, 1);
  // The floor is 28 - 4 * 7, a difference that should be 0. A comparison relative to 0 allows
  // almost no rounding error, hence the fixed tolerance.
  EXPECT_NEAR(d.inverse->blk_capflr[0].capflr_floor, 0, 1e-12);
  EXPECT_DOUBLE_EQ(d.inverse->blk_capflr[0].capflr_cap, 28);
  // Balance-weighted, the pair pays the group's rate at any index level.
  for (double x : {0.0, 2.0, 7.0}) {
    // At x = 2 the inverse pays -4 * 2 + 28 = 20 and the floater 2.5, so 25 * 20 + 100 * 2.5 =
    // 750, which is 125 * 6. The levels tried lie within the floater's limits, where the plain
    // line applies.
    const double c1 = s.stage_multiplier * x + s.stage_margin.value;
    EXPECT_NEAR(25 * c1 + 100 * (x + 0.5), 125 * 6.0, 1e-9) << x;
  }
}

// In the first row the given coupon 8.1 differs from the derived 8. In the second the floater's
// cap 8.5 is reached at x = 8, where the inverse would pay -4 * 8 + 28 = -4, and a negative floor
// is refused.
TEST(BlockFloaters, PairFaults) {
  struct Case {
    double inverse_coupon, floater_cap;
    const char *message;
  } cases[] = {
      {8.1, 7.5,
       "Expecting original coupon  AT 8.000000 as result of  -4.000000 * LIBOR_1MO + "
       "28.000000  calc for block INV"},
      {8, 8.5, "Calc floor of -4.000000%  and cap of 28.000000%"},
  };
  for (const Case &c : cases) {
    PairDeal d(c.inverse_coupon, c.floater_cap);
    EXPECT_NE(d.pair(), 0);
    EXPECT_THAT(d.msg(), HasSubstr(c.message));
  }
}

TEST(BlockFloaters, AnInverseWithoutCouponTakesTheDerivedOne) {
  PairDeal d(0, 7.5);
  // The flag asks for the coupon to be derived. The given 0 is then replaced by 8 instead of being
  // checked against it, and the flag is cleared once the coupon is known.
  d.inverse->blk_calc_cpn = 1;
  ASSERT_EQ(d.pair(), 0) << d.msg();
  EXPECT_DOUBLE_EQ(d.inverse->blk_origcpn, 8);
  EXPECT_EQ(d.inverse->blk_calc_cpn, 0);
}

TEST(BlockFloaters, PairedBlocksThatCannotBePaired) {
  struct Case {
    // Each function changes one thing in a pair that otherwise works, so the message can come only
    // from that change. The lambdas capture nothing, which is what allows them to be plain
    // function pointers.
    void (*spoil)(PairDeal &);
    const char *message;
  } cases[] = {
      {[](PairDeal &d) { d.floater_blk->blk_base_stage.stage_index = CMO_INDEX_DUMMY; },
       "COUPON_FIX or COUPON_INDEX DUMMY could not be used for PAIR block"},
      {[](PairDeal &d) { d.floater_blk->blk_base_stage.stage_margin.value = 1e7 + 3; },
       "COUPON_MARGIN SCHEDULE could not be used for PAIR block"},
      {[](PairDeal &d) { d.floater_blk->blk_base_stage.stage_index_floor = 1; },
       "COUPON_INDEX_CEILING and COUPON_INDEX_FLOOR could not be used for PAIR block"},
      {[](PairDeal &d) { d.floater_blk->blk_n_capflr = 0; },
       "Paired block FLT must refer to the block with explicit coupon Ax+B with explicit "
       "floor-cap"},
      {[](PairDeal &d) { d.floater_blk->blk_origcpn = 0; }, "Paired block FLT must not be PO."},
      {[](PairDeal &d) { d.floater_blk->blk_curbal = 0; },
       "Can't calc floater pair. Block FLT has $0 orig balance"},
      {[](PairDeal &d) { d.groups.front().gp_pass_thru_kind = 0; },
       "! PASS_THRU_RATE needed for floater/inv pair calc"},
  };
  for (const Case &c : cases) {
    PairDeal d(8, 7.5);
    // The change has to come after the constructor, which sets the working values, and before
    // pair, which reads them.
    c.spoil(d);
    EXPECT_NE(d.pair(), 0) << c.message;
    EXPECT_THAT(d.msg(), HasSubstr(c.message));
  }
}

} // namespace
