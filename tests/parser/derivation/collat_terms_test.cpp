// The collateral terms of a deal and the growth of its collateral vectors: each case's sizes are
// worked out from the steps (R the remaining term reached, A the allowances, B = A + 1 plus the
// history allowances; V = max(vect_len, R + B), W = R + B' capped at 1200).
#include "parser/derivation/collat_terms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/input/reader_fixture.h"
#include "deal/items/dealrefs.h"
#include "deal/items/pools.h"

namespace {

struct Case {
  const char *why;
  int32_t remterm;
  int32_t vect_len;
  int32_t expected_v;
  int32_t expected_w;
  void (*more)(cmo &) = nullptr;
};

void quarterly(cmo &d) { d.clock.clock_payrule_freq = d.clock.max_clock_months = 3; }
void caller_size(cmo &d) { d.vectsize_override = 600; }
void caller_extra(cmo &d) { d.vectsize_extra = 10; }
void commercial_wl(cmo &d) {
  d.hdr.asset_types = {9};
  d.hdr.asset_types_declared = 1;
  d.run.deal_category = 2;
  d.coll.max_balloon = 120;
}
void student_loans_wl(cmo &d) {
  d.hdr.asset_types = {7};
  d.hdr.asset_types_declared = 1;
  d.run.deal_category = 2;
}
void terminates(cmo &d) {
  d.clock.first_paydate = 20240125;
  d.clock.terminate_date = 20300125;
}
void history(cmo &d) { d.clock.cdu_hist_months = d.clock.hist_per_offset = 12; }
void child_types(cmo &d) { d.child_asset_types = 1; }
void child_types_extended(cmo &d) {
  d.child_asset_types = 1;
  d.extend_coll_vects = 1;
}
void untyped_extended(cmo &d) { d.extend_coll_vects = 1; }
void recov_lag_extended(cmo &d) {
  child_types_extended(d);
  d.pps.prepayscript_recov_lag = 1;
}
void class_pv(cmo &d) {
  d.clock.startper = 5;
  d.run.class_pv_mode = 1;
}

} // namespace

TEST(CollatTerms, SizesFromTheDealsTerms) {
  const Case cases[] = {
      // R 360, B 1: the vectors keep their 480, the history takes 361.
      {"plain monthly deal", 360, 480, 480, 361},
      {"short vectors grow to R + 1", 360, 100, 361, 361},
      // 359 months end 1 month before a quarterly pay-rule period: R 360; A 3, B 4 then 7.
      {"quarterly clock", 359, 100, 364, 367, quarterly},
      {"caller's requested size", 360, 100, 600, 600, caller_size},
      {"caller's added periods", 360, 100, 371, 371, caller_extra},
      // V capped at 0 + 1200 - 0, W at 1200.
      {"very long pools", 1300, 100, 1200, 1200},
      // Balloon 120 with the commercial whole-loan extension 120: W from 120 + 120 + 96 = 336,
      // then R + 1 + 72 = 433; V = R + 1.
      {"commercial whole loans", 360, 100, 361, 433, commercial_wl},
      // No balloon: V = R + 1 = 121; W = R + 1 + 72 + 120 = 313, then startper + 499 = 500.
      {"student-loan whole loans", 120, 0, 121, 500, student_loans_wl},
      // 72 months from the first pay date to the termination date, the first counted: R 73.
      {"termination date", 60, 0, 74, 74, terminates},
      // 12 history months: V = 361 + 12 below its cap 12 + 1200 - 12.
      {"update-file history", 360, 0, 373, 361, history},
      // Start period 5: R = 5 + 100 - 1 = 104; both grow by startper - 1.
      {"class present values", 100, 0, 109, 109, class_pv},
      // A parent of children with asset types: B 1 then 73, W = 433.
      {"child asset types", 360, 100, 361, 433, child_types},
      // 36 extra periods: A 36, V = 360 + 37; W = 360 + 37 + 72.
      {"child asset types, extended periods", 360, 100, 397, 469, child_types_extended},
      // The extra periods count only for a deal with asset types.
      {"extended periods without asset types", 360, 100, 361, 361, untyped_extended},
      // A recovery lag's 120 periods take the place of the 36: A 120.
      {"recovery lag over extended periods", 360, 100, 481, 553, recov_lag_extended},
  };
  for (const Case &c : cases) {
    ReaderDeal r;
    pool p{};
    p.pi_remterm = c.remterm;
    r.deal.run.pools = &p;
    r.deal.coll.max_remterm = c.remterm;
    r.deal.clock.startper = 1;
    r.deal.vect_len = c.vect_len;
    if (c.more) c.more(r.deal);
    ASSERT_EQ(r.land([&] { cm_setup_collat_terms(&r.deal, 1); }), 0) << c.why << r.msg();
    r.deal.run.pools = nullptr;
    EXPECT_EQ(r.deal.vect_len, c.expected_v) << c.why;
    EXPECT_EQ(r.deal.store.max_coll_nper, c.expected_w) << c.why;
  }
}

// The caller's sizes apply only when asked for; the terms never lower the sizes already reached.
TEST(CollatTerms, CallerSizesOnlyWhenAskedAndNeverLower) {
  ReaderDeal r;
  r.deal.coll.max_remterm = 100;
  r.deal.clock.startper = 1;
  r.deal.vectsize_override = 600;
  r.deal.store.max_coll_nper = 250;
  ASSERT_EQ(r.land([&] { cm_setup_collat_terms(&r.deal, 0); }), 0) << r.msg();
  EXPECT_EQ(r.deal.vect_len, 101);
  EXPECT_EQ(r.deal.store.max_coll_nper, 250);
}

// The vectors grow to the cash-flow size; the allocated size and the store's size follow, also
// when nothing had to grow.
TEST(CollatVectors, AllocatedSizeFollowsTheCashFlowSize) {
  struct Case {
    int32_t vect_len, alloc;
  };
  for (const Case &c : {Case{300, 200}, Case{300, 300}}) {
    ReaderDeal r;
    r.deal.vect_len = c.vect_len;
    r.deal.alloc_vect_len = c.alloc;
    ASSERT_EQ(r.land([&] { cm_alloc_collat_vects(&r.deal); }), 0) << r.msg();
    EXPECT_EQ(r.deal.vect_len, c.vect_len);
    EXPECT_EQ(r.deal.alloc_vect_len, c.vect_len);
    EXPECT_EQ(r.deal.store.cf_vectsize, c.vect_len);
  }
}

// A deal backed by child deals took their terms as each was linked: it is sized like any other.
TEST(CollatVectors, ADealNamingChildDealsIsSizedLikeAnyOther) {
  ReaderDeal r;
  r.deal.coll.dealrefs.push_back(std::make_unique<cmo_dealref>());
  r.deal.vect_len = 300;
  ASSERT_EQ(r.land([&] { cm_drive_size_vectors(&r.deal); }), 0) << r.msg();
  EXPECT_GE(r.deal.vect_len, 300);
  EXPECT_EQ(r.deal.alloc_vect_len, r.deal.vect_len);
}
