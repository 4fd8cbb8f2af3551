// CDO collateral quality tests on a parsed deal of five loans in two groups: the tests the parse
// evaluates (average life, diversity score, weighted rating and recovery, a deal-defined test),
// the same functions called directly for the other groups and kinds, the eligibility rule, the
// delay of the average-life test and the table failures.
#include "analytics/cdotests/avg_life_test.h"
#include "analytics/cdotests/cdo_test_driver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <string>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cdotest.h"
#include "deal/items/cdo_tests.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/threads/thread_access.h"
#include "support/taking_trap.h"
#include "symbols/cdotests/cdo_test_assets.h"
#include "symbols/cdotests/diversity_score.h"
#include "symbols/cdotests/weighted_average_tests.h"

namespace {

const std::string kDir = std::string(OCMO_TEST_DATA) + "/analytics/cdotests";

// The reference tables lie in the directory the deal's reference-table prefix (empty for an
// opened deal) resolves against: the working directory.
struct InTableDir {
  InTableDir() { EXPECT_EQ(chdir(kDir.c_str()), 0); }
};

// Kinds of the built-in tests.
enum : int32_t { kDiversity = 0, kMoody = 1, kRecovery = 2, kAvgLife = 3, kFitch = 8 };

// The scheduled principal of a level-payment loan at monthly rate r over n months, as a
// fraction of its balance, in month k.
double level_principal(double r, int n, int k) {
  return r * std::pow(1 + r, k - 1) / (std::pow(1 + r, n) - 1);
}

// The average life in years of that loan's scheduled principal, paid at the end of each month.
double level_pay_wal(double annual_pct, int n) {
  const double r = annual_pct / 1200.0;
  double tw = 0.0;
  for (int k = 1; k <= n; ++k) tw += k * level_principal(r, n, k);
  return tw / 12.0;
}

struct CdoTests : ::testing::Test {
  InTableDir dir;
  OpenedDeal open{"CDOTESTS", kDir + " " + kDir};

  void SetUp() override { ASSERT_NE(open.h, nullptr) << "open failed"; }
  cmop deal() const { return open.deal(); }
  const cdotest *record(int32_t group, int32_t kind) const {
    return cm_group_cdotestp(deal(), group, kind, 1, 0);
  }
  pool *pool_named(const char *name) const {
    for (pool *p = deal()->run.pools; p; p = p->pi_next)
      if (std::string(p->pi_pnum) == name) return p;
    return nullptr;
  }
  void set_level(int32_t level) { cm_thread_get_cmoerrp(deal())->errchk_level = level; }
};

TEST_F(CdoTests, TheParseEvaluatesTheAttachedTests) {
  // Group 1 holds L1 (3,000,000 over 360 months) and L2 (2,000,000 at factor 0.5, 120), both
  // paying 6 % net of a 0.25 % servicing fee: they amortise at the gross 6.25 %.
  const cdotest *life = record(1, kAvgLife);
  ASSERT_NE(life, nullptr);
  EXPECT_EQ(life->cdotest_calculated, 1);
  const double expected_life =
      (level_pay_wal(6.25, 360) * 3e6 + level_pay_wal(6.25, 120) * 1e6) / 4e6;
  EXPECT_NEAR(life->cdotest_value, expected_life, 1e-6);

  // IBM 3,000,000 and HPQ 1,000,000 in industry 31: average 2,000,000, units 1.0 (capped) and
  // 0.5; the aggregate 1.5 scores 1.2.
  const cdotest *div = record(1, kDiversity);
  ASSERT_NE(div, nullptr);
  EXPECT_EQ(div->cdotest_calculated, 1);
  EXPECT_DOUBLE_EQ(div->cdotest_value, 1.2);
  ASSERT_EQ(div->cdotest_detail_kind, CDOTEST_DETAIL_MODIV);
  const auto *m = static_cast<const cdotest_modiv *>(div->cdotest_detail);
  ASSERT_EQ(m->modiv_n_issuers, 2);
  EXPECT_STREQ(m->modiv_issuer_names[0], "IBM");
  EXPECT_DOUBLE_EQ(m->modiv_issuer_units[0], 1.0);
  EXPECT_DOUBLE_EQ(m->modiv_issuer_units[1], 0.5);
  ASSERT_EQ(m->modiv_n_industries, 1);
  EXPECT_DOUBLE_EQ(m->modiv_industry_agg_units[0], 1.5);

  // Recovery of group 1: (3,000,000 x 0.45 + 1,000,000 x 0.40) / 4,000,000 = 0.4375, as a
  // percentage rounded half up to one decimal.
  const cdotest *rec = record(1, kRecovery);
  ASSERT_NE(rec, nullptr);
  EXPECT_DOUBLE_EQ(rec->cdotest_value, std::floor(0.4375 * 100 * 10 + 0.5) / 10);

  // Moody's rating of the deal: L3 defaulted and L5 equity are left out; L4 has B2.
  const cdotest *warf = record(0, kMoody);
  ASSERT_NE(warf, nullptr);
  EXPECT_DOUBLE_EQ(warf->cdotest_value, std::trunc((3e6 * 360 + 1e6 * 940 + 1e6 * 2720) / 5e6));
  ASSERT_EQ(warf->cdotest_detail_kind, CDOTEST_DETAIL_DEBT);
  const auto *d = static_cast<const cdotest_debt *>(warf->cdotest_detail);
  ASSERT_EQ(d->debt_n, 4) << "three loans and the principal account";
  EXPECT_STREQ(d->debt_names[0], "L1");
  EXPECT_STREQ(d->debt_names[3], "PRINC_ACCOUNT");
  EXPECT_DOUBLE_EQ(d->debt_values[3], 1.0);
  EXPECT_DOUBLE_EQ(d->debt_balances[1], 1e6);

  // The deal's own test takes its expression's value at the end of the parse.
  const cdotest *own = record(2, CMO_N_BUILTIN_CDOTESTS);
  ASSERT_NE(own, nullptr);
  EXPECT_EQ(own->cdotest_calculated, 1);
  EXPECT_DOUBLE_EQ(own->cdotest_value, 6.0);
  // Deal-defined tests read the built-in test's value and the deal's own weighted average.
  EXPECT_DOUBLE_EQ(record(2, CMO_N_BUILTIN_CDOTESTS + 1)->cdotest_value, 1.2 * 10);
  EXPECT_DOUBLE_EQ(record(2, CMO_N_BUILTIN_CDOTESTS + 2)->cdotest_value,
                   (3e6 * 0.45 + 1e6 * 0.40) / 4e6);
  EXPECT_EQ(record(2, kDiversity), nullptr) << "a test not attached to the group";
}

TEST_F(CdoTests, TierTwoIssuersAndEquityInTheDiversityScore) {
  // Group 2: L3 (DE, 2,000,000) and L4 (FR, 1,000,000) are tier-2 issuers of industry 250, each
  // its own industry group, a later one placed before the earlier ones of its code; L5 is
  // equity. Average 1,500,000: units 1.0 and 2/3, the latter scored by the row below it (0.5).
  char *msg = nullptr;
  void *detail = nullptr;
  const double score = cm_moody_diversity_score(deal(), 2, 0, &msg, &detail);
  EXPECT_EQ(msg, nullptr);
  EXPECT_DOUBLE_EQ(score, 1.0 + 0.5);
  ASSERT_NE(detail, nullptr);
  const auto *m = static_cast<const cdotest_modiv *>(detail);
  ASSERT_EQ(m->modiv_n_industries, 2);
  EXPECT_STREQ(m->modiv_industry_names[0], "FR");
  EXPECT_STREQ(m->modiv_industry_names[1], "DE");
  EXPECT_NEAR(m->modiv_industry_agg_units[0], 2.0 / 3.0, 1e-12);
  EXPECT_DOUBLE_EQ(m->modiv_industry_scores[0], 0.5);
  cm_free_cdotest_modiv(deal(), detail);
  EXPECT_EQ(detail, nullptr);
}

TEST_F(CdoTests, WeightedAveragesByKindAndTheDealsOwnForm) {
  struct Case {
    int32_t group;
    int32_t kind;
    double expected;
  };
  const Case cases[] = {
      // Fitch has no missing-key row: L4 has no RATING_FITCH and is left out; group 1 counts.
      {1, kFitch, std::trunc((3e6 * 9 + 1e6 * 11) / 4e6)},
      // Group 2's Moody's test: L3 defaulted, L5 equity, L4 alone at 2720; no principal account.
      {2, kMoody, 2720.0},
      // With non-performing (here: defaulted) assets, L3 counts through the NA row.
      {2, 5, std::trunc((2e6 * 10000 + 1e6 * 2720) / 3e6)},
  };
  for (const Case &c : cases) {
    void *detail = nullptr;
    EXPECT_DOUBLE_EQ(cm_cdotest_calc_wavg_rate_with_tbl(deal(), c.group, c.kind, nullptr, nullptr,
                                                        nullptr, nullptr, nullptr, &detail),
                     c.expected)
        << c.group << " " << c.kind;
    cm_free_cdotest_debtp(deal(), detail);
  }
  // The deal's own form is unrounded and counts equity.
  EXPECT_DOUBLE_EQ(cm_cdotest_calc_wavg_rate_with_tbl(deal(), 1, CMO_CDOTEST_WAVG_OWN, "SPRECRAT",
                                                      "PRIORITY", "AVG_REC_RATE", "PRIORITY",
                                                      nullptr, nullptr),
                   (3e6 * 0.45 + 1e6 * 0.40) / 4e6);
}

TEST_F(CdoTests, RecoveryRoundsHalfUpToOneDecimal) {
  // 0.45 on 100 and 0.40 on 300 give 41.25 %, which rounds to 41.3.
  pool *l1 = pool_named("L1");
  pool *l2 = pool_named("L2");
  ASSERT_TRUE(l1 && l2);
  const double f1 = l1->pi_factor, f2 = l2->pi_factor;
  l1->pi_factor = 100.0 / l1->pi_origbal;
  l2->pi_factor = 300.0 / l2->pi_origbal;
  EXPECT_DOUBLE_EQ(cm_cdotest_calc_wavg_rate_with_tbl(deal(), 1, kRecovery, nullptr, nullptr,
                                                      nullptr, nullptr, nullptr, nullptr),
                   41.3);
  l1->pi_factor = f1;
  l2->pi_factor = f2;
}

TEST_F(CdoTests, EligibilityOfAnAsset) {
  pool *l1 = pool_named("L1");
  ASSERT_NE(l1, nullptr);
  const pool saved = *l1;
  cmpiserv serv{};
  struct Case {
    const char *what;
    void (*change)(pool &, cmpiserv &);
    int include_np;
    int32_t group;
    int32_t skipped;
  };
  const Case cases[] = {
      {"as parsed, in its group", [](pool &, cmpiserv &) {}, 0, 1, 0},
      {"as parsed, in group 0", [](pool &, cmpiserv &) {}, 0, 0, 0},
      {"outside group 2", [](pool &, cmpiserv &) {}, 0, 2, 1},
      {"cash line", [](pool &p, cmpiserv &) { p.pi_category = CMO_POOL_CAT_CASH; }, 0, 1, 1},
      {"ORIGBAL 0.5", [](pool &p, cmpiserv &) { p.pi_origbal = 0.5; }, 0, 1, 1},
      {"FACTOR 0", [](pool &p, cmpiserv &) { p.pi_factor = 0.0; }, 0, 1, 1},
      {"FOR_REF_ONLY", [](pool &p, cmpiserv &s) { s.cmpiserv_ref_kind = 1; p.pi_cmpiservp = &s; }, 0, 1, 1},
      {"SHORT", [](pool &p, cmpiserv &s) { s.cmpiserv_ref_kind = 2; p.pi_cmpiservp = &s; }, 0, 1, 0},
      {"DEFAULTED, plain kind", [](pool &p, cmpiserv &s) { s.cmpiserv_non_performing = 2; p.pi_cmpiservp = &s; }, 0, 1, 1},
      {"DEFAULTED, _NP kind", [](pool &p, cmpiserv &s) { s.cmpiserv_non_performing = 2; p.pi_cmpiservp = &s; }, 1, 1, 0},
  };
  for (const Case &c : cases) {
    serv = cmpiserv{};
    c.change(*l1, serv);
    EXPECT_EQ(skip_asset_for_cdo_test(deal(), l1, c.group, c.include_np), c.skipped) << c.what;
    *l1 = saved;
  }
}

TEST_F(CdoTests, TheDriverLeavesKindsNoGroupCarries) {
  // A kind switched off keeps the values of earlier runs, even after the collateral changed.
  const double before = record(1, kDiversity)->cdotest_value;
  pool *l2 = pool_named("L2");
  const double factor = l2->pi_factor;
  l2->pi_factor = 1.0;
  deal()->cdotest_flags[kDiversity] = 0;
  cm_calc_cdotest(deal(), kDiversity);
  EXPECT_DOUBLE_EQ(record(1, kDiversity)->cdotest_value, before);
  deal()->cdotest_flags[kDiversity] = 1;
  cm_calc_cdotest(deal(), kDiversity);
  // IBM 3,000,000 and HPQ 2,000,000: average 2,500,000, units 1.0 and 0.8; 1.8 is scored by the
  // row below it, 1.5, as 1.2.
  EXPECT_DOUBLE_EQ(record(1, kDiversity)->cdotest_value, 1.2);
  const auto *m = static_cast<const cdotest_modiv *>(record(1, kDiversity)->cdotest_detail);
  EXPECT_DOUBLE_EQ(m->modiv_issuer_units[1], 0.8);
  l2->pi_factor = factor;
}

TEST(CdoAvgLife, DelayAgainstTheDealsPayDay) {
  // Collateral paying on the 25th: day 1 is 6 days late, 28 three, 25 none; no day counts as 1.
  const int32_t cases[][3] = {{1, 25, 6}, {28, 25, 3}, {25, 25, 0}, {0, 25, 6}};
  for (const auto &c : cases) EXPECT_EQ(cm_cdotest_delay_days(c[0], c[1]), c[2]) << c[0];
}

TEST_F(CdoTests, TableFailuresGiveZeroAndNoDetail) {
  deal()->conv.idl_dir = "/nonexistent/";
  set_level(0);
  void *detail = nullptr;
  EXPECT_EQ(cm_cdotest_calc_wavg_rate_with_tbl(deal(), 0, kMoody, nullptr, nullptr, nullptr,
                                               nullptr, nullptr, &detail),
            0.0);
  EXPECT_EQ(detail, nullptr);
  char *msg = nullptr;
  EXPECT_EQ(cm_moody_diversity_score(deal(), 1, 0, &msg, &detail), 0.0);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(std::string(msg),
            "failed to open moody's diversity score table (/nonexistent/MODIVSC.IDL)");
  EXPECT_EQ(detail, nullptr);
  // The driver keeps the message and marks the test not calculated.
  cm_calc_cdotest(deal(), kDiversity);
  const cdotest *div = record(1, kDiversity);
  EXPECT_EQ(div->cdotest_calculated, 0);
  EXPECT_NE(div->cdotest_errmsg, nullptr);
  EXPECT_EQ(div->cdotest_detail, nullptr);
  cmo_release(deal(), msg);
  // At SERIOUS the failure is raised.
  set_level(1);
  TakingTrap trap(deal(), true);
  cm_cdotest_calc_wavg_rate_with_tbl(deal(), 0, kRecovery, nullptr, nullptr, nullptr, nullptr,
                                     nullptr, nullptr);
  EXPECT_TRUE(trap.took("failed to open S&P Average Recovery Rate table (/nonexistent/SPRECRAT.IDL)"));
}

TEST_F(CdoTests, AMissingKeyRowFailsTheWholeTest) {
  // A rating table without the NA row: L3 in group 2's _NP test has no Moody's rating.
  deal()->conv.idl_dir = kDir + "/nona/";
  set_level(1);
  TakingTrap trap(deal(), true);
  EXPECT_EQ(cm_cdotest_calc_wavg_rate_with_tbl(deal(), 2, 5, nullptr, nullptr, nullptr, nullptr,
                                               nullptr, nullptr),
            0.0);
  EXPECT_TRUE(trap.took("entry not found (NA)"));
}

} // namespace
