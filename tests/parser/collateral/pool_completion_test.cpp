// The completion of a pool record: defaults of new lines, the merge of update lines with the
// record before the line and its late-or-twice checks, the terms of U lines and the sub-pool
// fraction. Expected values follow from the completion's rules, worked out by hand per case.
#include <gtest/gtest.h>

#include <string>

#include "parser/collateral/collat_fixture.h"
#include "parser/collateral/pool_completion.h"
#include "support/taking_trap.h"

namespace {

// A record as the line parser leaves it before the keywords: every term and amount unset.
void preset(pool *pip) {
  pip->pi_origterm = pip->pi_remterm = pip->pi_bv_remterm = pip->pi_balloon = CMO_PI_UNSET_INT;
  pip->pi_pars_wala = pip->pi_wala = pip->pi_bv_wala = pip->pi_prefund_mos = CMO_PI_UNSET_INT;
  pip->pi_wac = pip->pi_servfee = pip->pi_origbal = pip->pi_factor = CMO_PI_UNSET_DBL;
}

struct Completion {
  CollatDeal d;
  TakingTrap trap;
  pool *pip;
  pool prev{};
  cm_pool_completion c;
  explicit Completion(int32_t level = 20, int32_t kind = 'U') : d(level), trap(&d.deal, true) {
    pip = d.add_pool(0, 0, 0, "L1");
    preset(pip);
    c.pipp = &pip;
    c.line_kind = kind;
    c.late_level = 1;
    // The generic-instrument data a U line must give.
    c.gi_remterm = 120;
    c.gi_origbal = 1000;
    c.gi_wac = 5;
  }
  // An update line: the record before the line is the snapshot.
  void update_of(double factor, int32_t age) {
    prev = *pip;
    prev.pi_origbal = 1000;
    prev.pi_factor = factor;
    prev.pi_remterm = 100;
    prev.pi_balloon = 0;
    prev.pi_wac = 5;
    prev.pi_servfee = 0.25;
    prev.pi_pars_wala = prev.pi_wala = age;
    prev.pi_origterm = 100 + age;
    c.prev_pip = &prev;
    c.is_new = 0;
  }
  int run() { return d.land([&] { cm_complete_pool_record(&d.deal, c); }); }
  size_t count(const std::string &text) const {
    size_t n = 0;
    for (const std::string &m : trap.messages) n += m == text;
    return n;
  }
};

TEST(PoolCompletion, NewLineWithoutBalanceKeywords) {
  Completion t;
  t.pip->pi_remterm = 120;
  EXPECT_EQ(t.run(), 0) << t.d.msg();
  EXPECT_EQ(t.pip->pi_origbal, 0.0);
  EXPECT_EQ(t.pip->pi_factor, 1.0);
  EXPECT_EQ(t.pip->pi_curbal, 0.0);
  EXPECT_EQ(t.pip->pi_factor_pars, 1.0);
  EXPECT_EQ(t.pip->pi_factor_prev, 1.0);
  EXPECT_EQ(t.pip->pi_wac, 0.0);
  EXPECT_EQ(t.pip->pi_balloon, 0);
  EXPECT_EQ(t.pip->pi_prefund_mos, 0);
}

// A U line that gives only a remaining term of 120 is taken as 30 months old.
TEST(PoolCompletion, ULineWithOnlyARemainingTerm) {
  Completion t;
  t.pip->pi_remterm = 120;
  t.run();
  EXPECT_EQ(t.pip->pi_origterm, 150);
  EXPECT_EQ(t.pip->pi_pars_wala, 30);
  EXPECT_EQ(t.pip->pi_wala, 0);
  EXPECT_EQ(t.pip->pi_bv_remterm, 120);
  EXPECT_EQ(t.pip->pi_bv_wala, 30) << "150 - 120";
  EXPECT_TRUE(t.trap.messages.empty());
}

// REMTERM 100, WALA 20, ORIGTERM 130: the original term is repaired to 120.
TEST(PoolCompletion, ULineTermsThatDoNotAddUp) {
  for (int32_t level : {0, 1}) {
    Completion t(level);
    t.pip->pi_remterm = 100;
    t.pip->pi_pars_wala = 20;
    t.pip->pi_origterm = 130;
    t.run();
    EXPECT_EQ(t.pip->pi_origterm, 120) << level;
    EXPECT_EQ(t.pip->pi_pars_wala, 20) << level;
    EXPECT_EQ(t.count("WALA/AGE + REMTERM not equal to ORIGTERM."), level >= 1 ? 1u : 0u);
  }
}

// The list of what a U line left unset starts from one blank, each item with its own blanks.
TEST(PoolCompletion, ULineMissingInstrumentData) {
  Completion t;
  t.c.gi_origbal = CMO_PI_UNSET_DBL;
  t.c.gi_wac = CMO_PI_UNSET_DBL;
  t.run();
  EXPECT_TRUE(t.trap.took("For Instrument L1: Missing data -   Original Balance  Gross Coupon "));
}

// The missing-data check of a user instrument on its own: the basic items always, the four ARM
// items only for an ARM step record that is no step-up schedule.
TEST(PoolCompletion, MissingInstrumentDataCheck) {
  constexpr int32_t ui = CMO_PI_UNSET_INT;
  constexpr double ud = CMO_PI_UNSET_DBL;
  constexpr int32_t ux = CMO_PI_UNSET_INDEX;
  enum { kNoArm, kArm, kStepup };
  const struct {
    int arm;
    int32_t remterm;
    double origbal, coupon;
    int32_t index;
    double margin;
    int32_t next_reset, reset_freq;
    const char *list; // NULL: nothing is missing
  } cases[] = {
      {kNoArm, 120, 1000, 5, ux, ud, ui, ui, nullptr},
      {kNoArm, ui, ud, ud, ux, ud, ui, ui, "  Remaining Term  Original Balance  Gross Coupon "},
      {kArm, 120, 1000, 5, 3, 2.5, 6, 12, nullptr},
      {kArm, 120, 1000, 5, ux, ud, ui, ui,
       "  Index name for ARM Gross Margin for ARM Next Reset period for ARM Reset Frequency for ARM"},
      {kArm, ui, 1000, 5, 3, ud, 6, 12, "  Remaining Term  Gross Margin for ARM"},
      {kStepup, 120, 1000, 5, ux, ud, ui, ui, nullptr},
  };
  for (const auto &k : cases) {
    Completion t;
    pi_arm arm{};
    arm.arm_stepup = k.arm == kStepup;
    const int jumped = t.d.land([&] {
      cm_gdi_error_check(&t.d.deal, t.pip, k.arm == kNoArm ? nullptr : &arm, k.remterm, k.origbal,
                         k.coupon, k.index, k.margin, k.next_reset, k.reset_freq);
    });
    EXPECT_EQ(jumped, 0);
    if (!k.list) {
      EXPECT_TRUE(t.trap.messages.empty()) << t.trap.messages.front();
      continue;
    }
    ASSERT_EQ(t.trap.messages.size(), 1u) << k.list;
    EXPECT_EQ(t.trap.messages.front(), std::string("For Instrument L1: Missing data - ") + k.list);
  }
}

// Update lines: an omitted FACTOR keeps the previous factor; a factor left at its default by a
// formula that referred to it, while the previous one was 0.5, is reported and ends 0.5.
TEST(PoolCompletion, UpdateLineFactor) {
  const std::string late =
      "in CDU with real collat FACTOR set too late or twice. If referred in the preceding "
      "formula, use INIT there";
  const struct {
    double on_line;
    int32_t level;
    double expected;
    size_t reports;
  } cases[] = {
      {CMO_PI_UNSET_DBL, 1, 0.5, 0},
      {1.0, 1, 0.5, 1},
      {1.0, 0, 0.5, 0},
      {0.7, 1, 0.7, 0},
  };
  for (const auto &k : cases) {
    Completion t(k.level, 'M');
    t.update_of(0.5, 10);
    t.pip->pi_factor = k.on_line;
    t.run();
    EXPECT_EQ(t.pip->pi_factor, k.expected) << k.on_line;
    EXPECT_EQ(t.count(late), k.reports) << k.on_line << " at " << k.level;
    EXPECT_EQ(t.pip->pi_origbal, 1000.0) << "taken from the record before the line";
    EXPECT_EQ(t.pip->pi_curbal, 1000.0 * k.expected);
  }
}

// WALA 0 on an update line of a loan aged 24: reported for both ages, both end 24.
TEST(PoolCompletion, UpdateLineAgeZero) {
  Completion t(20, 'M');
  t.update_of(0.5, 24);
  t.pip->pi_pars_wala = t.pip->pi_wala = 0;
  t.run();
  EXPECT_EQ(t.pip->pi_pars_wala, 24);
  EXPECT_EQ(t.pip->pi_wala, 24);
  EXPECT_EQ(t.count("in CDU with real collat WALA set too late or twice. If referred in the "
                    "preceding formula, use INIT there"),
            2u);
}

// SUBPOOL 0.25 on 1,000,000 with factor 0.8: 250,000 original and 200,000 current.
TEST(PoolCompletion, SubPoolFraction) {
  Completion t(20, 'U');
  pi_arm arm{};
  t.c.cur_arm = &arm;
  arm.arm_stepup = 1;
  t.c.subpool_seen = true;
  t.c.subpool_frac = 0.25;
  t.pip->pi_origbal = 1000000;
  t.pip->pi_factor = 0.8;
  t.pip->pi_remterm = 100;
  t.run();
  EXPECT_DOUBLE_EQ(t.pip->pi_origbal, 250000.0);
  EXPECT_DOUBLE_EQ(t.pip->pi_curbal, 200000.0);
}

TEST(PoolCompletion, TreasuryLinesGetTheirCashFlowType) {
  Completion t(20, 'T');
  t.pip->pi_remterm = 100;
  t.run();
  EXPECT_EQ(t.pip->pi_cftype, 35);
}

} // namespace
