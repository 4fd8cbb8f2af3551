// The effective-collars search on the plain sequential fixture, its refusals, and the flat-spot
// table helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_collat_utility.h"
#include "api/support/effective_collars.h"

namespace {

TEST(EffectiveCollars, FlatWalSearchGivesOrderedBandsAndWholePsaUppers) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr);
  const int32_t n = d.h->ocmo_ntranches;
  std::vector<double> lo(n + 1, -1.0), hi(n + 1, -1.0);
  EXPECT_EQ(ocmo_deal_effective_collars(d.h, COLLARS_BY_FLAT_WAL, 13, 0.0, 0.0, OCMOCFS_MEMSTORE,
                                        nullptr, lo.data(), hi.data()),
            0)
      << d.last_error();
  // The handle keeps the results (and statistics) of the search's last run.
  EXPECT_EQ(d.h->ocmo_run_stage, 5) << d.last_error();
  for (int32_t t = d.h->ocmo_has_residual ? 0 : 1; t <= n; ++t) {
    SCOPED_TRACE(t);

    EXPECT_LE(lo[t], hi[t]);
    EXPECT_GE(lo[t], 0.0);
    if (hi[t] != 9999999.0) {
      EXPECT_EQ(hi[t], std::trunc(hi[t]));
    }
    if (lo[t] == 9999999.0) {
      EXPECT_EQ(hi[t], 9999999.0);
    }
  }
  // Sequential tranches of a prepaying pool: the WAL moves with every speed step.
  EXPECT_EQ(lo[1], 9999999.0);
}

struct Tolerance {
  int32_t units;
  double tolerance;
};

// With a tolerance wider than the WAL's move between high grid speeds every tranche finds a
// band; the bands are ordered, PSA uppers whole, and a second search on the same handle (which
// the first left with its last run's results) gives the same bands.
TEST(EffectiveCollars, WideToleranceBandsAreOrderedAndRepeatable) {
  const Tolerance cases[] = {{13, 0.5}, {12, 0.5}, {12, 1.5}, {11, 0.5}, {17, 0.5}};
  for (const Tolerance &c : cases) {
    SCOPED_TRACE(c.units * 100 + c.tolerance);
    OpenedDeal d("PLAINRUN");
    ASSERT_NE(d.h, nullptr);
    const size_t n = static_cast<size_t>(d.h->ocmo_ntranches) + 1;
    std::vector<double> lo(n), hi(n), lo2(n), hi2(n);
    ASSERT_EQ(ocmo_deal_effective_collars(d.h, COLLARS_BY_FLAT_WAL, c.units, 0.0, c.tolerance,
                                          OCMOCFS_MEMSTORE, nullptr, lo.data(), hi.data()),
              0);
    ASSERT_EQ(ocmo_deal_effective_collars(d.h, COLLARS_BY_FLAT_WAL, c.units, 0.0, c.tolerance,
                                          OCMOCFS_MEMSTORE, nullptr, lo2.data(), hi2.data()),
              0);
    for (size_t t = 1; t < n; ++t) {
      SCOPED_TRACE(t);
      EXPECT_LT(lo[t], 9999999.0);
      EXPECT_LE(lo[t], hi[t]);
      if (c.units == 13) {
        EXPECT_EQ(hi[t], std::trunc(hi[t]));
      }
      EXPECT_EQ(lo[t], lo2[t]);
      EXPECT_EQ(hi[t], hi2[t]);
    }
  }
}

TEST(EffectiveCollars, WalFlatAtTheSearchTopGivesNoUpperBound) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr);
  std::vector<double> lo(d.h->ocmo_ntranches + 1), hi(d.h->ocmo_ntranches + 1);
  ASSERT_EQ(ocmo_deal_effective_collars(d.h, COLLARS_BY_FLAT_WAL, 13, 300.0, 100.0,
                                        OCMOCFS_MEMSTORE, nullptr, lo.data(), hi.data()),
            0);
  for (int32_t t = 1; t <= d.h->ocmo_ntranches; ++t) {
    EXPECT_EQ(lo[t], 0.0) << t;
    EXPECT_EQ(hi[t], 9999999.0) << t;
  }
}

// The caller's top speed bounds the binary search of a band still open at the grid's end: a
// top below the band's upper speed ends the search at once with the top as its upper speed, so
// the open band (up to the grid's end at the default top) shrinks to nothing and each tranche's
// collars come from a band closed on the grid.
TEST(EffectiveCollars, TheCallersTopSpeedBoundsOpenBands) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr);
  const size_t n = static_cast<size_t>(d.h->ocmo_ntranches) + 1;
  std::vector<double> lo(n), hi(n), lo2(n), hi2(n);
  ASSERT_EQ(ocmo_deal_effective_collars(d.h, COLLARS_BY_FLAT_WAL, 13, 0.0, 0.5, OCMOCFS_MEMSTORE,
                                        nullptr, lo.data(), hi.data()),
            0);
  d.h->ocmo_collars_max_speed = 1.0;
  ASSERT_EQ(ocmo_deal_effective_collars(d.h, COLLARS_BY_FLAT_WAL, 13, 0.0, 0.5, OCMOCFS_MEMSTORE,
                                        nullptr, lo2.data(), hi2.data()),
            0);
  for (size_t t = 1; t < n; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(hi[t], 1020.0) << "the open band reaches the grid's end";
    EXPECT_LT(hi2[t], 1020.0);
    EXPECT_LT(lo2[t], hi2[t]);
  }
}

struct Refusal {
  int method, units, cfs_mode;
  const char *message;
};

TEST(EffectiveCollars, RefusalsNameTheirCause) {
  const Refusal cases[] = {
      {2, 13, OCMOCFS_MEMSTORE,
       "OCMO_DEAL_EFFECTIVE_COLLARS: supports only COLLARS_BY_FLAT_WAL or COLLARS_USING_PRECALC "
       "as calc method"},
      {0, 13, 0,
       "OCMO_DEAL_EFFECTIVE_COLLARS: currently need OCMOCFS_MEMSTORE to calc for all tranches"},
      {0, 14, OCMOCFS_MEMSTORE, "OCMO_DEAL_EFFECTIVE_COLLARS: bad speed units"},
      {0, 15, OCMOCFS_MEMSTORE, "OCMO_DEAL_EFFECTIVE_COLLARS: bad speed units"},
  };
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr);
  d.h->ocmo_return_if_error = 1;
  std::vector<double> lo(d.h->ocmo_ntranches + 1), hi(d.h->ocmo_ntranches + 1);
  for (const Refusal &c : cases) {
    SCOPED_TRACE(c.message);
    EXPECT_EQ(ocmo_deal_effective_collars(d.h, c.method, c.units, 0.0, 0.0, c.cfs_mode, nullptr,
                                          lo.data(), hi.data()),
              0);
    EXPECT_NE(d.last_error().find(c.message), std::string::npos) << d.last_error();
  }
  // A caller speed callback would replace the trial speed, which the search cannot steer yet.
  ocmo_collars_options with_callback{0, 1, ocmo_cashflows_dummy_prepay_fcn};
  EXPECT_EQ(ocmo_deal_effective_collars(d.h, 0, 13, 0.0, 0.0, OCMOCFS_MEMSTORE, &with_callback,
                                        lo.data(), hi.data()),
            0);
  EXPECT_NE(d.last_error().find("collars pool speed callback ocmo_deal_effective_collars is not "
                                "supported yet"),
            std::string::npos)
      << d.last_error();
}

TEST(EffectiveCollars, PrecalcCopiesPsaAndMarksOtherUnits) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr);
  const int32_t n = d.h->ocmo_ntranches;
  std::vector<double> lo(n + 1, -1.0), hi(n + 1, -1.0);
  // No COLLARS records: PSA bands are "not given"; CPR is no tranche's alternative unit.
  EXPECT_EQ(ocmo_deal_effective_collars(d.h, COLLARS_USING_PRECALC, 12, 0.0, 0.0,
                                        OCMOCFS_MEMSTORE, nullptr, lo.data(), hi.data()),
            13);
  EXPECT_EQ(lo[1], 8888888.0);
  EXPECT_EQ(hi[n], 8888888.0);
}

struct SpotAdd {
  int32_t trno;
  double lower, upper;
};

TEST(FlatSpots, NewestOfATrancheGoesFirstAndDedupKeepsWidestOrEarliest) {
  const SpotAdd adds[] = {{1, 0, 10}, {2, 0, 5}, {1, 20, 30}, {2, 10, 20}, {3, 1, 2}, {2, 40, 41}};
  std::vector<flat_spot> spots;
  for (const SpotAdd &a : adds) ASSERT_TRUE(add_flat_spot(spots, a.trno, 1.0, a.lower, a.upper, 0));
  const double order[] = {20, 0, 40, 10, 0, 1};
  ASSERT_EQ(spots.size(), 6u);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(spots[i].lower, order[i]) << i;
  dedup_flat_spot(spots);
  ASSERT_EQ(spots.size(), 3u);
  // Tranche 1: equal widths, the one found at lower speeds stays; tranche 2: the widest.
  EXPECT_EQ(spots[0].lower, 0.0);
  EXPECT_EQ(spots[0].merged, 2);
  EXPECT_EQ(spots[1].lower, 10.0);
  EXPECT_EQ(spots[1].merged, 3);
  EXPECT_EQ(spots[2].trno, 3);
}

TEST(FlatSpots, TableRefusesTheEntryPastItsRoom) {
  std::vector<flat_spot> spots;
  for (int32_t i = 0; i < kMaxFlatSpots; ++i) ASSERT_TRUE(add_flat_spot(spots, i, 1, 0, 1, 0));
  EXPECT_FALSE(add_flat_spot(spots, 1, 1, 0, 1, 0));
  EXPECT_EQ(spots.size(), static_cast<size_t>(kMaxFlatSpots));
}

} // namespace
