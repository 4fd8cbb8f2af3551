// The ARM steps of a cluster's representative: balance-weighted terms of the members' steps,
// caps that only count when every member gives one, first-member identity and rounding rules
// that survive only when every later member carries them, step chains of different lengths, and
// the first-step rate schedules summed by month from the members' ages.
#include "collateral/clustering/arm_sums.h"

#include <gtest/gtest.h>

#include <vector>

#include "collateral/clustering/weighted_average.h"
#include "deal/items/pool_record.h"
#include "parser/features/arm_stages.h"
#include "collateral/clustering/pool_deal_fixture.h"

namespace {

constexpr double kNone = 99999.0;

// One ARM step as a loan line gives it.
struct Step {
  int32_t index;
  double margin;
  int32_t ntill, freq;
  double life_cap, reset_cap, life_floor;
  double next_rate = 0.0;
  uint8_t convertible = 0, teaser = 0;
  std::vector<double> rounding = {}; // precisions of rules with target 1 and method 2
};

struct ArmSums : PoolDeal {
  pi_arm *step(const Step &s) {
    auto *a = cmo_alloc_record<pi_arm>(deal);
    cm_init_armp(a);
    a->piarm_index_code = s.index;
    a->piarm_margin = s.margin;
    a->piarm_ntill_intreset = a->piarm_ntill_pmtreset = s.ntill;
    a->piarm_intreset_freq = a->piarm_pmtreset_freq = s.freq;
    a->piarm_index_mult = 1.0;
    a->piarm_life_cap = s.life_cap;
    a->piarm_reset_cap = a->piarm_reset_floor = s.reset_cap;
    a->piarm_life_floor = s.life_floor;
    a->piarm_max_negam = 0.0;
    a->piarm_next_rate = s.next_rate;
    a->piarm_convertible = s.convertible;
    a->piarm_teaser = s.teaser;
    pi_arm_rounding **tail = &a->piarm_rounding;
    for (double p : s.rounding) {
      auto *r = cmo_alloc_record<pi_arm_rounding>(deal);
      r->rnd_precision = p;
      r->rnd_target = 1;
      r->rnd_method = 2;
      *tail = r;
      tail = &r->rnd_next;
    }
    return a;
  }
  // A 6 % loan of the balance at age 60 with the steps in order.
  pool *member(double balance, const std::vector<Step> &steps) {
    pool *p = make({"L", 1, balance, 1.0, 6.0, 0.5, 360, 300, 60, 100.0, 100.0});
    pi_arm **tail = &p->pi_armp;
    for (const Step &s : steps) {
      *tail = step(s);
      tail = &(*tail)->piarm_next;
    }
    return p;
  }
  // A loan whose first step follows a step-up schedule: loan ages and coupon increments.
  pool *stepup(double balance, const std::vector<int32_t> &months,
               const std::vector<double> &coupons) {
    pool *p = make({"S", 1, balance, 1.0, 6.0, 0.5, 360, 300, 60, 100.0, 100.0});
    pi_arm *a = step({-1, 999.0, 1, 9999, kNone, 0.0, 0.0});
    a->arm_stepup = 1;
    a->arm_nsteps = static_cast<int32_t>(months.size());
    a->arm_step_months = cmo_alloc_vector<int32_t>(deal, a->arm_nsteps + 1);
    a->arm_step_coupons = cmo_alloc_vector<double>(deal, a->arm_nsteps + 1);
    for (size_t i = 0; i < months.size(); ++i) {
      a->arm_step_months[i] = months[i];
      a->arm_step_coupons[i] = coupons[i];
    }
    p->pi_armp = a;
    return p;
  }
};

int32_t count_rules(const pi_arm *a) {
  int32_t n = 0;
  for (const pi_arm_rounding *r = a->piarm_rounding; r; r = r->rnd_next) ++n;
  return n;
}

// Weights 3 and 1 (balances 300,000 and 100,000).
TEST_F(ArmSums, StepTermsAreBalanceWeightedAndCapsNeedEveryMember) {
  pool *a = member(300000.0, {{0, 2.0, 3, 6, 12.0, 1.0, 5.0, 5.5, 1, 1, {0.125, 0.25}}});
  pool *b = member(100000.0, {{7, 3.0, 7, 12, kNone, 2.0, 1.0, 0.0, 0, 1, {0.25}}});
  pool *rep = cluster({a, b});
  const pi_arm *s = rep->pi_armp;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->piarm_next, nullptr);
  EXPECT_EQ(s->piarm_index_code, 0) << "the first member's index";
  EXPECT_DOUBLE_EQ(s->piarm_margin, 2.25);
  EXPECT_EQ(s->piarm_ntill_intreset, 4);  // (9 + 7) / 4
  EXPECT_EQ(s->piarm_intreset_freq, 7);   // 7.5 rounds half toward zero
  EXPECT_DOUBLE_EQ(s->piarm_reset_cap, 1.25);
  EXPECT_DOUBLE_EQ(s->piarm_reset_floor, 1.25);
  EXPECT_DOUBLE_EQ(s->piarm_life_cap, kNone) << "one member gives no life cap";
  EXPECT_DOUBLE_EQ(s->piarm_life_floor, 4.0);
  EXPECT_DOUBLE_EQ(s->piarm_next_rate, 0.0) << "one member gives no next rate";
  EXPECT_DOUBLE_EQ(s->piarm_index_mult, 1.0);
  EXPECT_EQ(s->piarm_convertible, 0) << "the members differ";
  EXPECT_EQ(s->piarm_teaser, 1) << "every member is a teaser";
  ASSERT_EQ(count_rules(s), 1) << "only the rule both members carry";
  EXPECT_DOUBLE_EQ(s->piarm_rounding->rnd_precision, 0.25);
  release({a, b, rep});
}

// A member with fewer steps pairs its last step with the further ones, whichever comes first;
// the step that a member reaches first takes that member's index.
TEST_F(ArmSums, ShorterChainsPairTheirLastStep) {
  const Step first{0, 2.0, 3, 6, 12.0, 1.0, 5.0};
  const Step second{4, 4.0, 60, 12, 12.0, 2.0, 5.0};
  const Step lone{7, 3.0, 3, 6, 12.0, 1.0, 5.0};
  struct Case {
    bool long_first;
    int32_t step2_index;
  } cases[] = {{true, 4}, {false, 4}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.long_first);
    pool *a = member(300000.0, {first, second});
    pool *b = member(100000.0, {lone});
    pool *rep = cluster(c.long_first ? std::vector<pool *>{a, b} : std::vector<pool *>{b, a});
    ASSERT_NE(rep->pi_armp, nullptr);
    const pi_arm *s2 = rep->pi_armp->piarm_next;
    ASSERT_NE(s2, nullptr);
    EXPECT_EQ(s2->piarm_next, nullptr);
    EXPECT_EQ(s2->piarm_index_code, c.step2_index);
    EXPECT_DOUBLE_EQ(rep->pi_armp->piarm_margin, 2.25);
    EXPECT_DOUBLE_EQ(s2->piarm_margin, 3.75);        // (4 x 3 + 3 x 1) / 4
    EXPECT_EQ(s2->piarm_ntill_intreset, 46);          // (60 x 3 + 3 x 1) / 4 = 45.75, rounded
    EXPECT_DOUBLE_EQ(s2->piarm_reset_cap, 1.75);
    release({a, b, rep});
  }
}

// Step-up schedules summed by month after the age (60): month 61 both, month 85 the first only;
// a cluster without indexed members gets a schedule step of its own.
TEST_F(ArmSums, StepUpSchedulesSumByMonthFromTheAge) {
  pool *a = stepup(300000.0, {55, 61, 85}, {9.0, 1.0, 0.5});
  pool *b = stepup(100000.0, {61}, {2.0});
  pool *rep = cluster({a, b});
  const pi_arm *s = rep->pi_armp;
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->piarm_index_code, -1);
  EXPECT_DOUBLE_EQ(s->piarm_margin, 999.0);
  EXPECT_EQ(s->piarm_intreset_freq, 9999);
  EXPECT_DOUBLE_EQ(s->piarm_life_cap, kNone);
  ASSERT_EQ(s->arm_nsteps, 2) << "the month before the age is left out";
  EXPECT_EQ(s->arm_step_months[0], 61);
  EXPECT_EQ(s->arm_step_months[1], 85);
  EXPECT_DOUBLE_EQ(s->arm_step_coupons[0], 1.25);
  EXPECT_DOUBLE_EQ(s->arm_step_coupons[1], 0.375);
  EXPECT_EQ(s->arm_step_servs, nullptr);
  EXPECT_EQ(s->piarm_ntill_intreset, 2);
  EXPECT_EQ(s->piarm_ntill_pmtreset, 2);
  release({a, b, rep});
}

// During the weighted-average-pool build a member on a DUMMY index gives no margin: the margin
// is the mean over the members that have an index; outside the build every member counts.
TEST_F(ArmSums, DummyIndexMarginsStayOutOfTheWeightedAveragePool) {
  struct Case {
    uint8_t wavg_build;
    double margin;
  } cases[] = {{0, 2.25}, {1, 2.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(int(c.wavg_build));
    pool *a = member(300000.0, {{0, 2.0, 3, 6, 12.0, 1.0, 5.0}});
    pool *b = member(100000.0, {{-999, 3.0, 3, 6, 12.0, 1.0, 5.0}});
    deal->clus.wavg_in_progress = c.wavg_build;
    pool *rep = cluster({a, b});
    deal->clus.wavg_in_progress = 0;
    ASSERT_NE(rep->pi_armp, nullptr);
    EXPECT_DOUBLE_EQ(rep->pi_armp->piarm_margin, c.margin);
    release({a, b, rep});
  }
}

// Maximum negative amortisation of members that can amortise negatively (weights 3 and 1).
TEST_F(ArmSums, MaxNegamAveragesOnlyWhenEveryMemberGivesOne) {
  struct Case {
    double a, b, expected;
    const char *why;
  } cases[] = {
      {100.0, 100.0, 100.0, "no value differs from 100"},
      {125.0, 100.0, 118.75, "balance-weighted"},
      {100.0, 100.000002, 100.0, "within 1e-8 of its size of 100"},
      {125.0, 0.0, kNone, "one member gives no limit"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    pool *a = member(300000.0, {{0, 2.0, 3, 6, 12.0, 1.0, 5.0}});
    pool *b = member(100000.0, {{0, 2.0, 3, 6, 12.0, 1.0, 5.0}});
    a->pi_armp->piarm_negam = b->pi_armp->piarm_negam = 1;
    a->pi_armp->piarm_max_negam = c.a;
    b->pi_armp->piarm_max_negam = c.b;
    pool *rep = cluster({a, b});
    ASSERT_NE(rep->pi_armp, nullptr);
    EXPECT_EQ(rep->pi_armp->piarm_negam, 1);
    EXPECT_DOUBLE_EQ(rep->pi_armp->piarm_max_negam, c.expected);
    release({a, b, rep});
  }
}

// Fixed-rate members and members without balance give no steps.
TEST_F(ArmSums, NoIndexedBalanceGivesNoSteps) {
  pool *fixed = make({"F", 1, 100000.0, 1.0, 6.0, 0.5, 360, 300, 60, 100.0, 100.0});
  pool *paid = member(100000.0, {{0, 2.0, 3, 6, 12.0, 1.0, 5.0}});
  paid->pi_factor = 0.0;
  paid->pi_curbal = 0.0;
  pool *rep = cluster({fixed, paid});
  EXPECT_EQ(rep->pi_armp, nullptr);
  release({fixed, paid, rep});
}

} // namespace
