// Effective collars on the plain fixture deal (tranches A, B, C of one block each: blocks 1, 2,
// 3) with a schedule SUBJECT clause built by hand: which blocks and schedules a tranche's search
// watches, and the search itself with a trial that passes inside a band of speeds, so that the
// scan's trial speeds, the binary searches on the step grid and the restored settings can be
// checked.
#include "api/support/pac_collars.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "deal/items/deal_items.h"
#include "deal/items/payrules.h"
#include "deal/runstate/period_run_fields.h"
#include "support/taking_trap.h"

namespace {

constexpr int32_t kThen = pra_argkey_code(ARGKEY_THEN);
constexpr int32_t kHoldPlus = pra_argkey_code(ARGKEY_HOLD_PLUS);
constexpr int32_t kProRata = pra_argkey_code(ARGKEY_PRO_RATA);

// PLAINRUN with schedules 1 and 2 and one rule whose SUBJECT clause has the given sections
// (each a list of argument codes) in place of the deal's own rules.
struct PacDeal : OpenedDeal {
  cmo_sched s1, s2;
  std::vector<std::vector<prap>> nodes;
  std::vector<argsect> heads;
  prp clause;
  payrule rule;
  paysect section;
  schedp saved_schedules = nullptr;
  paysect *saved_main = nullptr;

  explicit PacDeal(const std::vector<std::vector<int32_t>> &sections,
                   uint8_t subtype = 0 /* AMORT_SCHED */)
      : OpenedDeal("PLAINRUN") {
    if (!h) return;
    s1.s_no = 1;
    s2.s_no = 2;
    s1.s_next = &s2;
    saved_schedules = deal()->items.schedules;
    deal()->items.schedules = &s1;
    for (const auto &codes : sections) {
      std::vector<prap> chain(codes.size());
      for (size_t i = 0; i < codes.size(); ++i) chain[i].pra_code = codes[i];
      nodes.push_back(std::move(chain));
    }
    for (auto &chain : nodes) {
      for (size_t i = 0; i + 1 < chain.size(); ++i) chain[i].pra_next = &chain[i + 1];
      heads.push_back(chain.empty() ? nullptr : &chain[0]);
    }
    clause.pr_subtype = subtype;
    clause.pr_nsegs = static_cast<int32_t>(heads.size());
    clause.pr_segs = heads.data();
    rule.pb_subject = &clause;
    section.ps_blocks = &rule;
    saved_main = deal()->items.rules.main;
    deal()->items.rules.main = &section;
  }
  ~PacDeal() {
    if (!h) return;
    deal()->items.rules.main = saved_main;
    deal()->items.schedules = saved_schedules;
    clause.pr_segs = nullptr;
    rule.pb_subject = nullptr;
    section.ps_blocks = nullptr;
  }
  cmo_collar_fields &collar() { return cm_period_run(deal()).collar; }
  std::vector<int32_t> blocks() {
    const cmo_collar_fields &c = collar();
    return {c.collar_blocks.begin(), c.collar_blocks.begin() + c.collar_nblocks};
  }
  std::vector<int32_t> watched() {
    std::vector<int32_t> out;
    const std::vector<uint8_t> &m = collar().sch_collar_mark;
    for (size_t i = 0; i < m.size(); ++i)
      if (m[i]) out.push_back(static_cast<int32_t>(i));
    return out;
  }
};

// The tranche named in section 0 watches its own blocks under the schedule of its part; one
// named only in a companion section watches section 0's blocks; one named nowhere has no list.
TEST(CollarBlockList, BlocksAndSchedulesWatchedForATranche) {
  struct Case {
    const char *what;
    std::vector<std::vector<int32_t>> sections;
    int32_t trno;
    int result;
    std::vector<int32_t> blocks, schedules;
  };
  const Case cases[] = {
      {"named in section 0", {{1, 1}, {2, 2}}, 1, 0, {1}, {1}},
      {"named in a companion section", {{1, 1}, {2, 2}}, 2, 0, {1}, {1}},
      {"named nowhere", {{1, 1}, {2, 2}}, 3, 1, {}, {}},
      {"after THEN, under the next part's schedule", {{1, 1, kThen, 2, 3}}, 3, 0, {3}, {2}},
      {"after a HOLD amount", {{1, 1, kHoldPlus, PRA_CODE_AMOUNT, 2, 3}}, 3, 0, {3}, {2}},
      {"PRO_RATA passed over", {{1, kProRata, 2}}, 2, 0, {2}, {1}},
      {"companion pushes every part of section 0", {{1, 1, kThen, 2, 2}, {1, 3}}, 3, 0,
       {1, 2}, {1, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    PacDeal d(c.sections);
    ASSERT_NE(d.h, nullptr);
    EXPECT_EQ(cmcollars_build_blklist(d.deal(), c.trno, CMO_COLLARS_TOP), c.result);
    EXPECT_EQ(d.blocks(), c.blocks);
    EXPECT_EQ(d.watched(), c.schedules);
    cmcollars_free_blklist(d.deal());
    EXPECT_TRUE(d.blocks().empty());
    EXPECT_TRUE(d.watched().empty());
    EXPECT_EQ(d.collar().collar_search_on, 0);
  }
}

// Only schedule clauses count; a tranche found in a part without a schedule is refused.
TEST(CollarBlockList, OtherClausesAndPartsWithoutSchedule) {
  {
    PacDeal d({{1, 1}}, 3 /* CEILING */);
    ASSERT_NE(d.h, nullptr);
    EXPECT_EQ(cmcollars_build_blklist(d.deal(), 1, CMO_COLLARS_TOP), 1);
  }
  PacDeal d({{0, 1}});
  ASSERT_NE(d.h, nullptr);
  TakingTrap trap(d.deal());
  cmcollars_build_blklist(d.deal(), 1, CMO_COLLARS_TOP);
  ASSERT_FALSE(trap.messages.empty());
  EXPECT_EQ(trap.messages.front().substr(0, 40), CMO_MSG_COLLAR_SCHED_B);
}

// The trial of the search tests: passes when the speed lies in [lo, hi]; every speed tried.
struct Band {
  double lo, hi;
  std::vector<double> tried;
  bool abort_first = false;
};
Band *g_band = nullptr;

void band_trial(OCMO *, cmo *deal, double speed) {
  g_band->tried.push_back(speed);
  cmo_collar_fields &c = cm_period_run(deal).collar;
  c.sched_missed = speed < g_band->lo || speed > g_band->hi;
  if (g_band->abort_first) c.collar_abort = 1;
}

struct Search : PacDeal {
  Band band;
  Search(double lo, double hi) : PacDeal({{1, 1}}) {
    band.lo = lo;
    band.hi = hi;
    g_band = &band;
    if (h) collar().collar_trial = &band_trial;
  }
  ~Search() { g_band = nullptr; }
  std::pair<double, double> collars(int32_t speed_type) {
    double lower = 0.0, upper = 0.0;
    EXPECT_EQ(cmcollars_calc(h, deal(), speed_type, 1, &lower, &upper), 0);
    return {lower, upper};
  }
};

// CPR: start 12, coarse step 9; the scan's speeds until one passes, then the collars on the
// 0.09 grid: the lowest grid speed at or above the band's bottom, the highest at or below its
// top; 0 passing gives 0, the upper limit passing gives no upper collar.
TEST(PacCollars, ScanAndBinarySearchFindTheBand) {
  struct Case {
    double lo, hi;
    double lower, upper;
    std::vector<double> first_speeds;
  };
  const Case cases[] = {
      {20.0, 60.0, 223 * 0.09, 666 * 0.09, {12, 3, 21}},
      {0.0, 50.0, 0.0, 555 * 0.09, {12}},
      {5.0, 1e9, 56 * 0.09, CMO_NO_COLLAR, {12}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lo);
    Search s(c.lo, c.hi);
    ASSERT_NE(s.h, nullptr);
    const auto [lower, upper] = s.collars(2);
    EXPECT_NEAR(lower, c.lower, 1e-9);
    EXPECT_NEAR(upper, c.upper, 1e-9);
    ASSERT_GE(s.band.tried.size(), c.first_speeds.size());
    for (size_t i = 0; i < c.first_speeds.size(); ++i)
      EXPECT_NEAR(s.band.tried[i], c.first_speeds[i], 1e-9) << i;
    EXPECT_EQ(s.blocks().size(), 0u) << "the block list is freed";
  }
}

// A band no trial speed meets: both collars stay open; the scan's first round is 12, 3, 21,
// (-6 skipped), 30, ..., 84, and the second round starts at 12.9. The run settings come back.
TEST(PacCollars, NoPassingSpeedLeavesNoCollars) {
  Search s(1000.0, 1001.0);
  ASSERT_NE(s.h, nullptr);
  cmop deal = s.deal();
  deal->store.single_trno = 7;
  const int8_t where = deal->store.pay_tranches_where;
  const auto [lower, upper] = s.collars(12);
  EXPECT_EQ(lower, CMO_NO_COLLAR);
  EXPECT_EQ(upper, CMO_NO_COLLAR);
  const std::vector<double> round0 = {12, 3, 21, 30, 39, 48, 57, 66, 75, 84};
  ASSERT_GT(s.band.tried.size(), round0.size());
  for (size_t i = 0; i < round0.size(); ++i) EXPECT_NEAR(s.band.tried[i], round0[i], 1e-9);
  EXPECT_NEAR(s.band.tried[10], 12.9, 1e-9);
  EXPECT_EQ(deal->store.single_trno, 7);
  EXPECT_EQ(deal->store.pay_tranches_where, where);
}

// PSA: the scan starts from the deal's pricing speed (none given: 0) with the coarse step 100
// and skips speeds of 0 or below; a pricing speed at the top of the range tries no speed at all.
TEST(PacCollars, PsaScanStartsAtThePricingSpeed) {
  struct Case {
    std::vector<double> pricing; // the PRICING SPEED values; empty: no pricing record
    double lo, hi;
    double lower, upper;
    std::vector<double> first_speeds;
  };
  const Case cases[] = {
      {{150.0}, 320.0, 1e9, 320.0, CMO_NO_COLLAR, {150, 50, 250, 350}},
      {{}, 150.0, 450.0, 150.0, 450.0, {100, 200}},
      {{1000.0}, 0.0, 1e9, CMO_NO_COLLAR, CMO_NO_COLLAR, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.pricing.empty() ? -1.0 : c.pricing[0]);
    Search s(c.lo, c.hi);
    ASSERT_NE(s.h, nullptr);
    auto &speeds = s.deal()->hdr.pricing_speeds;
    speeds.clear();
    if (!c.pricing.empty()) {
      cmo_pricing_vector v;
      v.n = 1;
      v.values = c.pricing;
      speeds.push_back(v);
    }
    const auto [lower, upper] = s.collars(3);
    EXPECT_NEAR(lower, c.lower, 1e-9);
    EXPECT_NEAR(upper, c.upper, 1e-9);
    ASSERT_GE(s.band.tried.size(), c.first_speeds.size());
    for (size_t i = 0; i < c.first_speeds.size(); ++i)
      EXPECT_NEAR(s.band.tried[i], c.first_speeds[i], 1e-9) << i;
    EXPECT_EQ(s.band.tried.empty(), c.first_speeds.empty());
  }
}

// A tranche without a block list has no collars to search: 1, and no trial runs.
TEST(PacCollars, NoBlockListNoSearch) {
  Search s(0.0, 1e9);
  ASSERT_NE(s.h, nullptr);
  double lower = 0.0, upper = 0.0;
  EXPECT_EQ(cmcollars_calc(s.h, s.deal(), 2, 3, &lower, &upper), 1);
  EXPECT_TRUE(s.band.tried.empty());
  EXPECT_EQ(lower, CMO_NO_COLLAR);
  EXPECT_EQ(upper, CMO_NO_COLLAR);
}

// A trial that stops the search ends it at once with no collars.
TEST(PacCollars, AbortedSearchEndsAtOnce) {
  Search s(0.0, 1e9);
  ASSERT_NE(s.h, nullptr);
  s.band.abort_first = true;
  s.band.lo = 1e8; // the first trial fails and stops the search
  const auto [lower, upper] = s.collars(2);
  EXPECT_EQ(s.band.tried.size(), 1u);
  EXPECT_EQ(lower, CMO_NO_COLLAR);
  EXPECT_EQ(upper, CMO_NO_COLLAR);
}

// The binary search for the lower collar between 0 and 7.2 on the 0.09 grid tests the grid
// points 0..80 only, first the middle one, 40.
TEST(PacCollars, BinarySearchStaysOnTheGrid) {
  Search s(3.0, 1e9);
  ASSERT_NE(s.h, nullptr);
  EXPECT_NEAR(cmo_pac_collars_bsearch(s.h, s.deal(), 1, 0.0, 7.2, 0.09, 1), 34 * 0.09, 1e-12);
  ASSERT_FALSE(s.band.tried.empty());
  EXPECT_NEAR(s.band.tried.front(), 40 * 0.09, 1e-12);
  for (double v : s.band.tried) {
    EXPECT_NEAR(v / 0.09, std::round(v / 0.09), 1e-9);
    EXPECT_LE(v, 7.2 + 1e-12);
  }
}

// Forward collars (the latest update before the base date) set the forward speed for the
// trial and take it away after it; a speed type without a range is refused.
TEST(PacCollars, ForwardSpeedAndIllegalSpeedType) {
  Search s(0.0, 1e9);
  ASSERT_NE(s.h, nullptr);
  cmop deal = s.deal();
  deal->clock.cdu_months_after_base = -2;
  static double seen;
  s.collar().collar_trial = [](OCMO *, cmo *d, double) {
    seen = cm_period_run(d).collar.fwd_prepay_speed;
  };
  EXPECT_EQ(cmo_pac_collars_check(s.h, deal, 33.0), 1);
  EXPECT_EQ(seen, 33.0);
  EXPECT_EQ(s.collar().fwd_prepay_speed, CMO_NO_COLLAR);
  EXPECT_EQ(s.collar().fwd_prepay_vect.size(), static_cast<size_t>(CMO_FWD_PREPAY_VECT_LEN));
  deal->clock.cdu_months_after_base = 0;
  TakingTrap trap(deal);
  double lower = 0.0, upper = 0.0;
  cmcollars_calc(s.h, deal, 7, 1, &lower, &upper);
  ASSERT_FALSE(trap.messages.empty());
  EXPECT_EQ(trap.messages.front().substr(0, 33), "COLLARS: Illegal prepayment type\n");
  EXPECT_EQ(lower, CMO_NO_COLLAR);
}

} // namespace
