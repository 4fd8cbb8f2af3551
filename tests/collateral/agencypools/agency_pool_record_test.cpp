// The agency pool record conversion: the factor-history repair, the ARM pool types of the
// agencies, the pool record filled from a master pool record, and the historical prepayment
// speeds taken from the factor history.
#include "collateral/agencypools/agency_pool_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "collateral/agencypools/agency_pool_fixture.h"
#include "deal/items/pibond_vects.h"

namespace {

TEST(AgencyFactorHistory, GapsAreInterpolatedAndTheOldestMonthsAreOne) {
  struct Case {
    std::vector<double> in, out;
    const char *why;
  } cases[] = {
      {{0, 0, 0.9, 0, 0, 0.6, 0, 0}, {0, 0, 0.9, 0.8, 0.7, 0.6, 1.0, 1.0},
       "newest months stay missing, a gap is a straight line, the oldest months are 1.0"},
      {{0.5, 0.4, 0.3}, {0.5, 0.4, 0.3}, "nothing missing"},
      {{0, 0, 0}, {0, 0, 0}, "no factor at all: nothing to repair from"},
      {{0.7, 1e-21, 0.5}, {0.7, 0.6, 0.5}, "1e-21 counts as missing"},
  };
  for (Case &c : cases) {
    // The repair overwrites the vector it is given, so the cases are looped over by non-const
    // reference and the result is read back from `in`.
    cm_mbspool_fix_factors(nullptr, static_cast<int32_t>(c.in.size()), c.in.data());
    for (size_t i = 0; i < c.in.size(); ++i)
      EXPECT_NEAR(c.in[i], c.out[i], 1e-12) << c.why << ", entry " << i;
  }
}

TEST(AgencyPoolTypes, ArmTypesByAgency) {
  struct Case {
    int32_t agency;
    const char *pnum, *pooltype;
    int32_t arm;
    const char *why;
  } cases[] = {
      {CMO_AGENCY_FNMA, "123456", "AS", 1, "FNMA ARM type"},
      {CMO_AGENCY_FNMA, "123456", "CI", 0, "FNMA fixed-rate type"},
      {CMO_AGENCY_FHLMC, "0E1234", "00", 1, "FHLMC by the pool number's first two characters"},
      {CMO_AGENCY_FHLMC, "G01234", "0E", 0, "FHLMC ignores the pool type"},
      {CMO_AGENCY_GNMA, "123456", "AR", 1, "GNMA ARM type"},
      {CMO_AGENCY_GNM2, "123456", "FT", 1, "GNM2 shares the GNMA list"},
      {CMO_AGENCY_GNMA, "123456", "SF", 0, "GNMA fixed-rate type"},
      {9, "123456", "AS", 0, "other agencies have no ARM types"},
  };
  for (const Case &c : cases) {
    // Value-initialised, so the answer can rest only on the three fields set below.
    pool p{};
    p.pi_agency = c.agency;
    std::strcpy(p.pi_pnum, c.pnum);
    std::strcpy(p.pi_pooltype, c.pooltype);
    EXPECT_EQ(cm_is_arm_by_pooltype(&p), c.arm) << c.why;
  }
}

// The current balance is the original balance times the factor passed in: 1,000,000 * 0.9 =
// 900,000.
TEST_F(AgencyPoolDeal, MasterRecordFillsThePool) {
  ASSERT_EQ(convert(0.9), 0) << d.msg();
  EXPECT_STREQ(pip->pi_pnum, "123456") << "trailing blanks cut";
  EXPECT_STREQ(pip->pi_pooltype, "CI");
  EXPECT_EQ(pip->pi_agency, CMO_AGENCY_FNMA);
  EXPECT_DOUBLE_EQ(pip->pi_curbal, 900000.0);
  EXPECT_DOUBLE_EQ(pip->pi_factor_prev, 0.9);
  // The master's net coupon is taken as it stands; the 0.5 of servicing goes to its own field and
  // is not added to make 6.5.
  EXPECT_DOUBLE_EQ(pip->pi_wac, 6.0);
  EXPECT_DOUBLE_EQ(pip->pi_servfee, 0.5);
  EXPECT_DOUBLE_EQ(pip->pi_pct, 100.0);
  EXPECT_EQ(pip->pi_wala, 2);
  // Conversion alone leaves the speeds at the "no speed" marker; they are filled by a later call
  // of cm_mbspool_hist_speeds.
  EXPECT_EQ(pip->pi_cpr_hist[0], CMO_MBSPOOL_NO_SPEED);
  EXPECT_EQ(pip->pi_psa_hist[5], CMO_MBSPOOL_NO_SPEED);
}

// Ownership of the bond block is handed over: the pool must hold the same pointer, not a copy, and
// the connection must drop its own so that the block never has two owners.
TEST_F(AgencyPoolDeal, BondBlockMovesFromTheConnectionToThePool) {
  pibond *block = cm_new_pibond();
  c->mpl_pibond = block;
  ASSERT_EQ(convert(1.0), 0) << d.msg();
  ASSERT_NE(pip->pi_bondp, nullptr);
  EXPECT_EQ(pip->pi_bondp->pib, block);
  EXPECT_EQ(c->mpl_pibond, nullptr) << "the connection no longer owns it";
}

TEST_F(AgencyPoolDeal, ClampsDelaysAndTheOneUnitPool) {
  struct Case {
    const char *pnum, *prefix;
    int32_t agency, remterm, age, payment_delay;
    double origbal, factor;
    // A want_delay of -1 means the delay is not checked. In the first row the term 400 is cut to
    // 360, and the age of -1 becomes 360 - 360 = 0.
    int32_t want_remterm, want_age, want_delay;
    double want_origbal, want_curbal;
    const char *why;
  } cases[] = {
      {"123456", "CI", MPL_FNMA, 400, -1, 0, 1000.0, 0.5, 360, 0, -1, 1000.0, 500.0,
       "remaining term cut to the original term; a negative age from the terms"},
      {"123456", "CI", MPL_FNMA, 358, 2, 0, 0.0, 1.0, 358, 2, -1, 1.0, 1.0,
       "no original balance and factor 1.0: one unit"},
      {"123456", "CI", MPL_FNMA, 358, 2, 50, 1000.0, 1.0, 358, 2, 50, 1000.0, 1000.0,
       "the master record's own delay"},
      {"360001", "GG", MPL_FHLMC, 358, 2, 0, 1000.0, 1.0, 358, 2, 75, 1000.0, 1000.0,
       "FHLMC pool numbered from a digit: 75 days; GG is no pool type"},
  };
  // The rows share one pool and one master record, so each field that a row varies is set again on
  // every pass.
  for (const Case &k : cases) {
    // The master record points at this fixture buffer, so writing here changes the pool number it
    // reports.
    std::strcpy(poolnum, k.pnum);
    std::strcpy(c->mpl_prefix, k.prefix);
    std::strcpy(pip->pi_pooltype, "00");
    c->mpl_agency = k.agency;
    c->mpl_curwam_pi = c->mpl_wam_pi = k.remterm;
    c->mpl_curwala_pi = c->mpl_wala_pi2 = k.age;
    c->mpl_payment_delay = k.payment_delay;
    c->mpl_origbal = k.origbal;
    ASSERT_EQ(convert(k.factor), 0) << k.why << ": " << d.msg();
    EXPECT_EQ(pip->pi_remterm, k.want_remterm) << k.why;
    EXPECT_EQ(pip->pi_wala, k.want_age) << k.why;
    EXPECT_EQ(pip->pi_bv_wala, k.want_age) << k.why;
    if (k.want_delay >= 0) {
      EXPECT_EQ(pip->pi_delay_days, k.want_delay) << k.why;
    }
    EXPECT_DOUBLE_EQ(pip->pi_origbal, k.want_origbal) << k.why;
    EXPECT_DOUBLE_EQ(pip->pi_curbal, k.want_curbal) << k.why;
  }
  // This sees only what the last row left behind, so the GG row has to stay last.
  EXPECT_STREQ(pip->pi_pooltype, "00") << "a GG prefix leaves the pool type";
}

TEST_F(AgencyPoolDeal, YoungPoolTakesItsSinceIssueSpeedForLongerSpans) {
  ASSERT_EQ(convert(0.99), 0) << d.msg();
  // Entry k is the factor k months back, and entry 0 repeats the factor given to convert.
  std::vector<double> f(25, 1.0);
  f[0] = 0.99;
  f[1] = 0.995;
  ASSERT_EQ(d.run([&] { cm_mbspool_hist_speeds(deal, pip, f.data()); }), 0) << d.msg();
  for (const float *hist : {pip->pi_cpr_hist, pip->pi_psa_hist}) {
    EXPECT_GT(hist[0], 0.0f) << "a 2-month-old pool that lost 1% has a speed";
    EXPECT_NE(hist[1], CMO_MBSPOOL_NO_SPEED) << "the 1-month speed is computed";
    // The two monthly losses are close but distinct: 1 - 0.99/0.995 is about 0.5025%, while 0.99
    // spread over two months is about 0.5013% a month.
    EXPECT_NE(hist[1], hist[0]) << "from its own month";
    for (int k = 2; k < 6; ++k) EXPECT_EQ(hist[k], hist[0]) << "span " << k;
  }
}

TEST_F(AgencyPoolDeal, UnreportedMonthsGiveNoSpeed) {
  // At 24 months the pool is old enough for the spans checked here, so none falls back to the
  // since-issue speed; 336 + 24 still makes the 360-month term. Both are set before convert, which
  // copies them to the pool.
  c->mpl_curwala_pi = c->mpl_wala_pi2 = 24;
  c->mpl_curwam_pi = c->mpl_wam_pi = 336;
  ASSERT_EQ(convert(0.8), 0) << d.msg();
  std::vector<double> f(25, 0.9);
  f[0] = 0.8;
  f[1] = 0.0; // not reported
  f[3] = 1.0; // unchanged since issue: not a reported factor of an FNMA pool
  ASSERT_EQ(d.run([&] { cm_mbspool_hist_speeds(deal, pip, f.data()); }), 0) << d.msg();
  EXPECT_EQ(pip->pi_cpr_hist[1], CMO_MBSPOOL_NO_SPEED);
  // This span starts three months back, at f[3], so the factor of 1.0 there leaves it without a
  // speed.
  EXPECT_EQ(pip->pi_cpr_hist[2], CMO_MBSPOOL_NO_SPEED);
  EXPECT_NE(pip->pi_cpr_hist[3], CMO_MBSPOOL_NO_SPEED) << "6 months back at 0.9";
  EXPECT_GT(pip->pi_cpr_hist[3], 0.0f);
}

} // namespace
