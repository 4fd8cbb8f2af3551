// Bond values of a pool: the agency cash days, the reinvestment days of a pool and of a
// period, the reinvestment rates by period, the factor's start values and caps, and the
// zero-prepayment bond values of a level-pay pool against discounting done in the test.
#include "collateral/run/bond_value_factors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "collateral/conversion/pool_to_block.h"
#include "collateral/run/zero_prepay_bondvals.h"
#include "deal/items/blocks.h"
#include "deal/items/bond_values.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/pool_record.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/assumptions.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/run_fixture.h"
#include "deal/threads/thread_access.h"
#include "support/taking_trap.h"

namespace {

constexpr int32_t kTerm = 360;

// A bond-value record as the parser leaves one that gives no overrides: every rate and the
// remaining term "ASIS".
bvinfo asis_record() {
  bvinfo bv{};
  bv.gross_override = bv.net_override = bv.servfee_override = CMO_BV_ASIS;
  bv.remterm_override = CMO_BV_TERM_ASIS;
  return bv;
}

struct BondValues : RunFixture {
  cfassum cfa{};
  pool p{};
  loanattr la{};
  block first_block;
  void SetUp() override {
    RunFixture::SetUp();
    deal->run.ocmo_cfassump = &cfa;
    deal->vect_len = kTerm + 40;
    deal->clock.startper = 1;
    deal->clock.first_pay_per = 1;
    deal->clock.curper_anchor_date = 20240125;
    deal->clock.coll_payday = 25;
    ASSERT_EQ(d.run([&] {
      for (int32_t g = 0; g <= 2; ++g) cm_setup_group(deal, g);
      // The deal's pool block, into which a run converts the pool (freed with the deal).
      deal->pool_mbp = cmomb_alloc_realloc(deal, nullptr, CMO_MB_POOL, 0);
    }), 0) << d.msg();
    std::strcpy(p.pi_pnum, "P1");
    p.pi_agency = CMO_AGENCY_FNMA;
    p.pi_groupno = 1;
    p.pi_origterm = p.pi_remterm = p.pi_bv_remterm = kTerm;
    p.pi_factor = 1.0;
    p.pi_pct = p.pi_int_pct = 100.0;
    p.pi_curbal = p.pi_origbal = 1000.0;
    p.pi_wac = 6.0;
    p.pi_internalp = &CMO_PI_INTERNAL_DUMMY_NOT_SETUP;
    first_block.b_settle_paydate = 20240125;
  }
  void TearDown() override {
    deal->items.cmo_blkp_list = nullptr;
    deal->run.ocmo_cfassump = nullptr;
    cmo_release(deal, p.pi_vbondvals);
    cm_free_piinternal_bvinfo(deal, &p);
    if (cm_pi_internal_is_private(&p)) {
      auto *internal = const_cast<pi_internal *>(p.pi_internalp);
      cmo_release(deal, internal);
    }
  }
  cmo_collat_run &run() { return cm_collat_run(deal); }
  bvinfo *record(int32_t g, int32_t scenario = 0) {
    bvinfo *b = nullptr;
    EXPECT_EQ(d.run([&] { b = cm_get_group_bvip(deal, g, scenario, 1); }), 0) << d.msg();
    return b;
  }
  // The pool as the run converts it into the deal's pool block before its bond values.
  void convert() {
    ASSERT_NE(cm_thread_get_pool_mbp(deal), nullptr);
    ASSERT_EQ(d.run([&] { cm_pi_to_mbs(deal, &p, cm_thread_get_pool_mbp(deal)); }), 0)
        << d.msg();
  }
};

TEST_F(BondValues, CashDayOfAPool) {
  struct Case {
    int32_t agency;
    uint8_t cash_day;
    int32_t pay_day;
    bool attributes;
    int32_t want;
  } cases[] = {
      {CMO_AGENCY_GNMA, 0, 0, false, 20}, {CMO_AGENCY_FNMA, 0, 0, false, 26},
      {CMO_AGENCY_FHLMC, 0, 0, false, 16}, {CMO_AGENCY_GNM2, 0, 0, false, 30},
      {CMO_AGENCY_GNMA, 12, 0, true, 12},  // the loan's cash day wins
      {CMO_AGENCY_WL, 0, 15, true, 15},    // no table row: the loan's pay day
      {CMO_AGENCY_WL, 0, 0, true, 1},      // nor a pay day
      {CMO_AGENCY_WL, 0, 0, false, 1},
  };
  for (const Case &c : cases) {
    p.pi_agency = c.agency;
    la.la_cash_day = c.cash_day;
    la.la_payday = c.pay_day;
    p.pi_loanattrp = c.attributes ? &la : nullptr;
    EXPECT_EQ(cm_pool_dd_receives_cash(&p), c.want) << c.agency << " " << int(c.cash_day);
  }
  p.pi_loanattrp = nullptr;
}

// A pool without a child deal: the collateral pays on the 25th (24 days after the loan's pay
// day 1), the deal on the 25th of the same month; cash arriving on the 20th waits 24 - 19 = 5
// days, on the 26th it would wait -1 days: none.
TEST_F(BondValues, ReinvestmentDaysOfAPool) {
  struct Case {
    const char *why;
    uint8_t state;
    int32_t ndays_plus1, bv_days, bv_agency, cash_day, family;
    int32_t want;
  } cases[] = {
      {"reinvestment off, whatever CF_REINV_NDAYS says", 1, 11, -1, -1, 20, 0, 0},
      {"CF_REINV_NDAYS 10", 5, 11, -1, -1, 20, 0, 10},
      {"CF_REINV_NDAYS 0", 5, 1, -1, -1, 20, 0, 0},
      {"bond-value days for every agency", 5, 0, 7, -1, 20, 0, 7},
      {"bond-value days for FNMA pools", 5, 0, 7, CMO_AGENCY_FNMA, 20, 0, 7},
      {"bond-value days for GNMA pools only", 5, 0, 7, CMO_AGENCY_GNMA, 20, 0, 5},
      {"from the pay days", 6, 0, -1, -1, 20, 0, 5},
      {"a negative count is none", 6, 0, -1, -1, 26, 0, 0},
      {"issuer family 1: a month later", 6, 0, -1, -1, 20, 1, 0},
  };
  deal->clock.issue_cdu_date = 20240101;
  for (const Case &c : cases) {
    run().reinv_state = c.state;
    run().cf_reinv_ndays = c.ndays_plus1;
    deal->hdr.agency_series = static_cast<uint8_t>(c.family);
    deal->bv.reinv_days = c.bv_days;
    deal->bv.reinv_agency = c.bv_agency;
    int32_t n = -1;
    ASSERT_EQ(d.run([&] { n = cm_pool_ndays_reinv_pool1(deal, &p, c.cash_day, 0); }), 0)
        << d.msg();
    EXPECT_EQ(n, c.want) << c.why;
  }
}

// The first block pays on the 25th: a GNMA pool's cash of the 20th is reinvested 5 - 1 days.
TEST_F(BondValues, ReinvestmentDaysOfAPeriod) {
  deal->items.cmo_blkp_list = &first_block;
  struct Case {
    const char *why;
    int32_t agency, period, single, quarterly;
    int32_t want;
  } cases[] = {
      {"GNMA", CMO_AGENCY_GNMA, 1, 0, 0, 4},
      {"FNMA: 25 - 26 + 30 - 1", CMO_AGENCY_FNMA, 1, 0, 0, 28},
      {"CAP counts from the 18th", 19, 1, 0, 0, 6},
      {"agency codes from 10 on count one day less one", CMO_AGENCY_WL, 1, 0, 0, 0},
      {"quarterly, period 1: two months to period 3", CMO_AGENCY_GNMA, 1, 0, 1, 64},
      {"quarterly, period 2: one month", CMO_AGENCY_GNMA, 2, 0, 1, 34},
      {"quarterly, a distribution period", CMO_AGENCY_GNMA, 3, 0, 1, 4},
      {"quarterly, the single period only", CMO_AGENCY_GNMA, 1, 1, 1, 4},
  };
  for (const Case &c : cases) {
    p.pi_agency = c.agency;
    deal->clock.max_clock_months = c.quarterly ? 3 : 1;
    deal->clock.dci.dci_freq = c.quarterly ? 3 : 1;
    deal->clock.first_pay_per = c.quarterly ? 3 : 1;
    int32_t n = -1;
    ASSERT_EQ(d.run([&] { n = ndays_reinv_this_per(deal, c.period, &p, c.single); }), 0)
        << d.msg();
    EXPECT_EQ(n, c.want) << c.why;
  }
  deal->bv.reinv_days = 9;
  p.pi_agency = CMO_AGENCY_GNMA;
  deal->clock.max_clock_months = 1;
  deal->clock.dci.dci_freq = 1;
  deal->clock.first_pay_per = 1;
  EXPECT_EQ(ndays_reinv_this_per(deal, 1, &p, 0), 9) << "the deal's bond-value days";
}

TEST_F(BondValues, ReinvestmentRateByPeriod) {
  deal->bv.reinv_rates[0] = 0.036;
  deal->bv.reinv_rates[1] = 0.072;
  deal->bv.reinv_rates[2] = 0.108;
  const struct {
    int32_t period;
    double want;
  } cases[] = {{1, 0.0001}, {12, 0.0001}, {13, 0.0002}, {24, 0.0002}, {25, 0.0003}};
  for (const auto &c : cases) EXPECT_DOUBLE_EQ(bvrate_reinv_this_per(deal, c.period), c.want);
}

TEST_F(BondValues, FactorStartValuesAndCaps) {
  struct Case {
    const char *why;
    double preset, explicit_value, reinv_rate;
    int32_t cpn_to_cpn;
    double basis;
    double want;
  } cases[] = {
      {"no reinvestment rate and no flags", 0.0, 0.0, 0.0, 0, 0.0, 1.0},
      {"the record's explicit value", 0.0, 1.02, 0.0, 0, 0.0, 1.02},
      {"the pool's preset value wins", 0.97, 1.02, 0.0, 0, 0.0, 0.97},
      {"coupon-to-coupon: net rate 6 over basis 8", 0.0, 0.0, 0.0, 1, 8.0, 0.75},
      {"coupon-to-coupon above the start value", 0.0, 0.5, 0.0, 1, 8.0, 0.5},
      {"a reinvestment rate: not valued yet", 0.0, 0.0, 0.03, 0, 0.0, CMO_BV_NOT_VALUED},
  };
  convert();
  bvinfo *bv = record(1);
  ASSERT_NE(bv, nullptr);
  for (const Case &c : cases) {
    p.pi_bv_preset = c.preset;
    bv->explicit_value = c.explicit_value;
    bv->cpn_to_cpn = c.cpn_to_cpn;
    bv->basis = c.basis;
    bv->no_sentinel = 1;
    deal->bv.reinv_rates[0] = c.reinv_rate;
    ASSERT_EQ(d.run([&] { cmo_calc_bv_factors(deal, &p, 0); }), 0) << d.msg();
    EXPECT_DOUBLE_EQ(p.pi_bv_factor, c.want) << c.why;
  }
  // With a reinvestment rate the vector holds each period's month of interest and reinvestment
  // over a month's discount at the record's rate 0: FNMA cash of the 26th, with no block pay
  // day, is reinvested 0 - 26 + 30 - 1 = 3 days at 3 % over 360.
  ASSERT_NE(p.pi_vbondvals, nullptr);
  EXPECT_DOUBLE_EQ(p.pi_vbondvals[1], 1.005 * (1.0 + 0.03 / 360.0 * 3.0));
  bv->cpn_to_cpn = 1;
  bv->basis = 0.0;
  EXPECT_NE(d.run([&] { cmo_calc_bv_factors(deal, &p, 0); }), 0);
  EXPECT_EQ(d.msg().find("CMOCCF: coup-to-coup basis?"), 0u) << d.msg();
}

// Group 1 has no record of its own and takes its parent group 2's; an additional definition
// gets its own result record.
TEST_F(BondValues, RecordsFromParentGroupsAndAdditionalDefinitions) {
  group &g1 = *deal->v_groups[1];
  g1.gp_vparents = cmo_alloc_vector<int16_t>(deal, 1);
  g1.gp_vparents[0] = 2;
  g1.gp_nparents = 1;
  record(2)->explicit_value = 1.01;
  record(2, 1)->explicit_value = 1.03;
  deal->bv.bvdef_list = {"ALT"};
  ASSERT_EQ(d.run([&] { cmo_calc_bv_factors(deal, &p, 0); }), 0) << d.msg();
  EXPECT_DOUBLE_EQ(p.pi_bv_factor, 1.01);
  ASSERT_TRUE(cm_pi_internal_is_private(&p));
  ASSERT_EQ(p.pi_internalp->pint_n_bvinfo, 1);
  EXPECT_DOUBLE_EQ(p.pi_internalp->pint_vbvinfo[0]->factor, 1.03);
  // A pool whose group chain has no record keeps its factor.
  p.pi_groupno = 0;
  p.pi_bv_factor = 0.5;
  ASSERT_EQ(d.run([&] { cmo_calc_bv_factors(deal, &p, 0); }), 0) << d.msg();
  EXPECT_EQ(p.pi_bv_factor, 0.5);
  deal->bv.bvdef_list.clear();
}

// The zero-prepayment values of a 6 % level-pay pool, 360 months, at a bond-value rate of 8 %:
// per unit of the balance at p, the remaining payments discounted step by step.
struct ZeroPrepay : BondValues {
  std::vector<double> bal = std::vector<double>(kTerm + 1);
  double pmt = 0.0;
  void SetUp() override {
    BondValues::SetUp();
    const double r = 0.005;
    pmt = r / (1.0 - std::pow(1.0 + r, -kTerm));
    bal[0] = 1.0;
    for (int32_t t = 1; t <= kTerm; ++t) bal[t] = bal[t - 1] * (1.0 + r) - pmt;
    convert();
  }
  // The value at p of the payments after p, in steps of `step` months at `d` per step.
  double expected(int32_t per, int32_t step, double disc_step) const {
    double v = 0.0, disc = 1.0;
    for (int32_t k = per; k < kTerm; k += step) {
      disc *= disc_step;
      for (int32_t j = 1; j <= step && k + j <= kTerm; ++j) v += pmt * disc;
    }
    return v / bal[per];
  }
  std::vector<double> values(const bvinfo &bv, int32_t start, double fill = CMO_BV_NOT_VALUED) {
    std::vector<double> v(CMO_BV_VECT_LEN, fill);
    EXPECT_EQ(d.run([&] { cmo_0psa_bondval(deal, &p, &bv, v.data(), start); }), 0) << d.msg();
    return v;
  }
};

TEST_F(ZeroPrepay, MonthlyAndQuarterlyDiscounting) {
  const struct {
    int32_t freq, step;
  } cases[] = {{12, 1}, {4, 3}};
  for (const auto &c : cases) {
    bvinfo bv = asis_record();
    bv.zero_ppy = 1;
    bv.freq = c.freq;
    bv.rate = 8.0;
    const std::vector<double> v = values(bv, 0);
    const double disc = 1.0 / (1.0 + 8.0 / (c.freq * 100.0));
    for (int32_t per : {0, 3, 12, 120, 357}) {
      EXPECT_NEAR(v[per], expected(per, c.step, disc), 1e-8) << c.freq << " p " << per;
      for (int32_t e = per + 1; e < per + c.step; ++e)
        EXPECT_EQ(v[e], v[per]) << "copied into " << e;
    }
    EXPECT_EQ(v[kTerm], CMO_BV_NOT_VALUED) << "nothing to value after the last payment";
  }
  // Discounting at the pool's own rate gives par.
  bvinfo par = asis_record();
  par.freq = 12;
  par.rate = 6.0;
  const std::vector<double> v = values(par, 0);
  for (int32_t t : {0, 100, 359}) EXPECT_NEAR(v[t], 1.0, 1e-9) << t;
}

TEST_F(ZeroPrepay, MinimumRuleAndRecomputationFromAStartPeriod) {
  bvinfo bv = asis_record();
  bv.freq = 12;
  bv.rate = 8.0;
  std::vector<double> v(CMO_BV_VECT_LEN, CMO_BV_NOT_VALUED);
  v[10] = 0.5;
  ASSERT_EQ(d.run([&] { cmo_0psa_bondval(deal, &p, &bv, v.data(), 0); }), 0) << d.msg();
  EXPECT_EQ(v[10], 0.5) << "a smaller entry stays";
  // From period 20 on every entry is overwritten, lower periods keep theirs.
  std::vector<double> w(CMO_BV_VECT_LEN, 0.25);
  ASSERT_EQ(d.run([&] { cmo_0psa_bondval(deal, &p, &bv, w.data(), 20); }), 0) << d.msg();
  EXPECT_EQ(w[19], 0.25);
  EXPECT_NEAR(w[20], expected(20, 1, 1.0 / (1.0 + 8.0 / 1200.0)), 1e-8);
  EXPECT_EQ(cm_collat_run(deal).side_run, 0) << "the side-run flag is back";
  EXPECT_EQ(p.pi_remterm, kTerm);
}

// DAILY: each month is discounted over its days, r / 36600 in leap years, stepping back a month
// at each step from the month of the deal pay date of the top step's first period.
TEST_F(ZeroPrepay, DailyDiscountingByTheMonthsDays) {
  bvinfo bv = asis_record();
  bv.freq = CMO_BV_FREQ_DAILY;
  bv.rate = 8.0;
  p.pi_remterm = p.pi_bv_remterm = 3;
  p.pi_origterm = 3;
  convert();
  // Three payments of the 3-month level loan; the steps at p = 2, 1, 0 are discounted over the
  // months of the deal pay dates of periods 3, 2 and 1: March, February and January.
  const double r = 0.005;
  const double pay = r / (1.0 - std::pow(1.0 + r, -3));
  const double b1 = (1.0 + r) - pay, b2 = b1 * (1.0 + r) - pay;
  const struct {
    int32_t anchor;
    double base;
    int32_t feb_days;
  } cases[] = {{20240125, 36600.0, 29}, {20230125, 36500.0, 28}};
  for (const auto &c : cases) {
    deal->clock.curper_anchor_date = c.anchor;
    const std::vector<double> v = values(bv, 0);
    const double g_mar = std::pow(1.0 + 8.0 / c.base, -31);
    const double g_feb = std::pow(1.0 + 8.0 / c.base, -c.feb_days);
    const double g_jan = std::pow(1.0 + 8.0 / c.base, -31);
    const double acc2 = pay * g_mar;
    const double acc1 = (acc2 + pay) * g_feb;
    const double acc0 = (acc1 + pay) * g_jan;
    EXPECT_NEAR(v[2], acc2 / b2, 1e-12) << c.anchor;
    EXPECT_NEAR(v[1], acc1 / b1, 1e-12) << c.anchor;
    EXPECT_NEAR(v[0], acc0, 1e-12) << c.anchor;
  }
}

TEST_F(ZeroPrepay, BadInput) {
  bvinfo bv = asis_record();
  bv.freq = 12;
  EXPECT_NE(d.run([&] { cmo_0psa_bondval(deal, &p, &bv, nullptr, 0); }), 0);
  EXPECT_EQ(d.msg().find("NULL Bondvals vector for 0prepay"), 0u) << d.msg();
  bv.freq = 0;
  std::vector<double> v(CMO_BV_VECT_LEN, 1.0);
  EXPECT_NE(d.run([&] { cmo_0psa_bondval(deal, &p, &bv, v.data(), 0); }), 0);
  EXPECT_EQ(d.msg().find("CMO_0PSA_BONDVAL: for pool P1 the zero-prepayment bond-value record "
                         "gives no frequency"),
            0u)
      << d.msg();
  // A payment that does not cover the interest implies no remaining term; the pool's terms and
  // the side-run flag are as before.
  bv.freq = 12;
  p.pi_curpmt = 1.0;
  EXPECT_NE(d.run([&] { cmo_0psa_bondval(deal, &p, &bv, v.data(), 0); }), 0);
  EXPECT_EQ(d.msg().find("CMO_0PSA_BONDVAL: for pool P1 unable to calc remterm from pi_curpmt = "
                         "1.000000"),
            0u)
      << d.msg();
  EXPECT_EQ(cm_collat_run(deal).side_run, 0);
  EXPECT_EQ(p.pi_remterm, kTerm);
  EXPECT_EQ(v[5], 1.0) << "nothing written";
}

// With the bond-value record's zero-prepayment flag the factor computation starts from 9999 and
// lowers the vector to the zero-prepayment values.
TEST_F(ZeroPrepay, ThroughTheFactorComputation) {
  bvinfo *bv = record(1);
  ASSERT_NE(bv, nullptr);
  *bv = asis_record();
  bv->zero_ppy = 1;
  bv->freq = 12;
  bv->rate = 8.0;
  bv->cmp = 2; // GT: the net rate 6 must exceed the threshold
  bv->threshold = 7.0;
  ASSERT_EQ(d.run([&] { cmo_calc_bv_factors(deal, &p, 0); }), 0) << d.msg();
  EXPECT_EQ(p.pi_bv_factor, CMO_BV_NOT_VALUED);
  EXPECT_EQ(p.pi_vbondvals, nullptr) << "the rate comparison failed: nothing valued";
  bv->threshold = 5.0;
  ASSERT_EQ(d.run([&] { cmo_calc_bv_factors(deal, &p, 0); }), 0) << d.msg();
  ASSERT_NE(p.pi_vbondvals, nullptr);
  EXPECT_NEAR(p.pi_vbondvals[12], expected(12, 1, 1.0 / (1.0 + 8.0 / 1200.0)), 1e-8);
  EXPECT_EQ(p.pi_vbondvals[CMO_BV_VECT_LEN - 1], 0.0) << "the last entry is not filled";
  EXPECT_EQ(p.pi_vbondvals[kTerm + 5], CMO_BV_NOT_VALUED);
}

} // namespace
