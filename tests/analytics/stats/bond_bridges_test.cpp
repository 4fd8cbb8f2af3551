// The statistics' bond calculator bridges: a position's face rescales the bond, full prices
// are asked for, and the record's cash-flow mode, clean flag and accrued interest come back.
#include <gtest/gtest.h>

#include "analytics/bond/bond_fixture.h"
#include "analytics/stats/bond_bridges.h"

namespace {

// The 6 % semi-annual US bond of the bond tests, settled 1 March 2026, maturing 2036, with its
// flows current (bd_recalc 0) as a bond pool's run leaves them.
void ten_year(BondRecord &r) {
  r.six_percent_to({3, 1, 2036});
  r.b.bd_sink_amounts = r.sink.data();
  bond__calcflows(&r.b);
  r.b.bd_recalc = 0;
  r.b.bd_accrued = 7.0;
}

// The full price of the same bond built directly on the given face and redemption.
double full_price_on(double face, double redemption, double yield) {
  BondRecord r;
  r.six_percent_to({3, 1, 2036});
  r.b.bd_face = face;
  r.b.bd_redemption = redemption;
  r.b.bd_clean = 0;
  return bond__price(&r.b, yield);
}

TEST(BondBridges, PositionRescalesTheBondAndPricesFull) {
  struct Case {
    const char *why;
    double amount, face_after;
  };
  const Case cases[] = {
      {"half the original face: face and redemption halve", 50.0, 50.0},
      {"within 0.01 of the original face: unchanged", 100.005, 100.0},
      {"no position: unchanged", 0.0, 100.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    BondRecord r;
    ten_year(r);
    const double price = cmo_bd_price(&r.b, 5.5, c.amount);
    EXPECT_DOUBLE_EQ(r.b.bd_face, c.face_after);
    EXPECT_DOUBLE_EQ(r.b.bd_redemption, c.face_after);
    EXPECT_NEAR(price, full_price_on(c.face_after, c.face_after, 5.5), 1e-9);
    EXPECT_EQ(r.b.bd_recalc, 0);
    EXPECT_EQ(r.b.bd_clean, 1);
    EXPECT_DOUBLE_EQ(r.b.bd_accrued, 7.0);
    EXPECT_NEAR(cmo_bd_yield(&r.b, price, c.amount), 5.5, 1e-7) << "the yield at that price";
  }
}

TEST(BondBridges, SinkingAmountsScaleAndTheOutstandingMarkerStays) {
  BondRecord r;
  ten_year(r);
  r.b.bd_redemption = BD_ALL_OUTSTANDING;
  r.b.bd_n_sink = 3;
  r.sink[0] = 10.0, r.sink[1] = 20.0, r.sink[2] = BD_ALL_OUTSTANDING;
  cmo_bd_price(&r.b, 5.5, 50.0);
  EXPECT_DOUBLE_EQ(r.b.bd_redemption, BD_ALL_OUTSTANDING);
  EXPECT_DOUBLE_EQ(r.sink[0], 5.0);
  EXPECT_DOUBLE_EQ(r.sink[1], 10.0);
  EXPECT_DOUBLE_EQ(r.sink[2], BD_ALL_OUTSTANDING);
}

} // namespace
