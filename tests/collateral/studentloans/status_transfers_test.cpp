// Status transfers of a student loan: the set-up that prepares the cohorts and, for a loan
// already repaying, starts the transfers (schedule collapsed to REPAY, accrued interest
// capitalised, one maturity bucket); the shares of a period (REPAY takes what the scenarios
// leave, no IBR share without FFELP); a period in which the whole loan is in deferral; and the
// amounts of a loan in transfer mode in its subset groups, cohort by cohort.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numeric>

#include "api/ocmo_cfassum.h"
#include "collateral/studentloans/period_end.h"
#include "collateral/studentloans/run_setup.h"
#include "collateral/studentloans/transfer_periods.h"
#include "collateral/studentloans/transfer_start.h"
#include "stl_loan_fixture.h"
#include "stl_subset_groups.h"

namespace {

struct StudentLoanTransfers : StlLoanFixture {
  cfassum cfa{};
  cfa_stl scen{};
  cfa_stltsf tsf[CMO_N_STL_TSF]{};
  double fracs[CMO_N_STL_TSF][1] = {};
  void SetUp() override {
    StlLoanFixture::SetUp();
    cfa.cfa_stlp = &scen;
    deal->run.ocmo_cfassump = &cfa;
  }
  void TearDown() override {
    deal->run.ocmo_cfassump = nullptr;
    StlLoanFixture::TearDown();
  }
  // Scenario `slot` moves `share` of the loan into its status in every period.
  void scenario(int32_t slot, double share) {
    fracs[slot][0] = share;
    tsf[slot].cfastltsf_nfrac = 1;
    tsf[slot].cfastltsf_vfrac = fracs[slot];
    scen.cfastl_tsfp[slot] = &tsf[slot];
  }
  wstltsf *cohort(int32_t slot) { return (*stl->pistl_wstl.wstl_v_tsfp)[static_cast<size_t>(slot)].get(); }
  void set_up() {
    ASSERT_EQ(d.run([&] { cm_stl_init_wp(deal, &pip, &blk, &w); }), 0) << d.msg();
  }
};

TEST_F(StudentLoanTransfers, RepayingLoanStartsTransfersAtSetUp) {
  repaying(1000.0, 6.0, 12);
  stl->pistl_accruedint = 25.0;
  scenario(CFASSUM_STL_TSF_STATUS_DEFERRAL, 0.1);
  set_up();
  const wstl &s = stl->pistl_wstl;
  EXPECT_EQ(s.wstl_tsf_state, 2);
  ASSERT_TRUE(s.wstl_tsf_chg);
  EXPECT_EQ(s.wstl_tsf_chg->status, CMO_STL_REPAY);
  EXPECT_EQ(s.wstl_tsf_chg->period, 0) << "REPAY from period 1";
  EXPECT_DOUBLE_EQ(w.fx.w_balance, 1025.0) << "the accrued interest capitalised";
  EXPECT_EQ(w.fx.w_stl_accrued_int, 0.0);
  EXPECT_DOUBLE_EQ(s.wstl_capint, 25.0);
  EXPECT_EQ(s.wstl_bucket_first, 12);
  EXPECT_EQ(s.wstl_bucket_last, 12);
  EXPECT_DOUBLE_EQ(s.wstl_bucket[12], 1025.0) << "one bucket at the term holds the balance";
  ASSERT_NE(cohort(0), nullptr);
  EXPECT_EQ(cohort(0)->wstl_status, CMO_STL_DEFERRAL);
  EXPECT_EQ(cohort(1), nullptr) << "no forbearance scenario";
  ASSERT_NE(cohort(3), nullptr);
  EXPECT_EQ(cohort(3)->wstltsf_max_remterm, 480 - 12) << "never beyond the maximum term less 12";
}

TEST_F(StudentLoanTransfers, SchoolLoanOnlyPreparesThem) {
  repaying(1000.0, 6.0, 120);
  stl->pistl_status = CMO_STL_SCHOOL;
  scenario(CFASSUM_STL_TSF_STATUS_DEFERRAL, 0.1);
  set_up();
  EXPECT_EQ(stl->pistl_wstl.wstl_tsf_state, 1);
  EXPECT_FALSE(stl->pistl_wstl.wstl_tsf_chg);
}

TEST_F(StudentLoanTransfers, SharesOfAPeriod) {
  struct Case {
    double deferral, forbearance, ibr;
    int32_t ffelp;
    double expect[CMO_STL_NTSF];
    const char *why;
  } cases[] = {
      {0.3, 0.8, 0.0, 1, {0.3, 0.7, 0.0, 0.0}, "forbearance takes what deferral leaves; REPAY none"},
      {0.2, 0.1, 0.3, 1, {0.2, 0.1, 0.3, 0.4}, "REPAY takes the rest"},
      {0.2, 0.1, 0.3, 0, {0.2, 0.1, 0.0, 0.7}, "no IBR cohort without FFELP"},
  };
  for (const Case &c : cases) {
    repaying(1000.0, 6.0, 120);
    scenario(0, c.deferral);
    scenario(1, c.forbearance);
    scenario(2, c.ibr);
    stl->pistl_ffelp = c.ffelp;
    set_up();
    w.fx.w_pmt = 100.0;
    ASSERT_EQ(d.run([&] { cm_stl_tsf_start(deal, &pip, &w, *stl, stl->pistl_wstl, 1); }), 0) << d.msg();
    for (int32_t k = 0; k < CMO_STL_NTSF; ++k)
      EXPECT_NEAR(cohort(k)->wstltsf_frac, c.expect[k], 1e-12) << c.why << ", slot " << k;
    // Without the deal's all-status settings both are 0: deferral and forbearance may neither
    // prepay nor default.
    EXPECT_NEAR(w.fx.w_smm_cut, c.deferral + c.expect[1], 1e-12) << c.why;
  }
}

// 1200 at 6% over 12 months, all in deferral in period 1: the cohort pays nothing, the
// interest it leaves is deferred into the balance, and the balance moves to later buckets.
TEST_F(StudentLoanTransfers, WholeLoanInDeferralPaysNothing) {
  repaying(1200.0, 6.0, 12);
  scenario(CFASSUM_STL_TSF_STATUS_DEFERRAL, 1.0);
  set_up();
  const double level = 1200.0 * 0.005 / (1.0 - std::pow(1.005, -12.0));
  const double prin = level - 6.0;
  w.fx.w_per = 1;
  w.fx.w_pmt = level;
  ASSERT_EQ(d.run([&] { cm_stl_tsf_start(deal, &pip, &w, *stl, stl->pistl_wstl, 1); }), 0) << d.msg();
  EXPECT_NEAR(stl->pistl_wstl.wstl_pmt_factor, 1.0, 1e-12);
  // The period as the calculator leaves it for a repaying loan.
  w.fx.w_balance = 1200.0 - prin;
  w.fx.w_survfrac = 1.0;
  blk.mb_vbalance[0] = 1200.0;
  blk.mb_vbalance[1] = 1200.0 - prin;
  blk.mb_vinterest[1] = 6.0;
  blk.mb_vprincipal[1] = prin;
  blk.mb_vschedprincipal[1] = prin;
  blk.mb_vcashflow[1] = level;
  ASSERT_EQ(d.run([&] { cm_stl_handle_tsf(deal, &pip, &blk, &w, 1); }), 0) << d.msg();
  const wstl &s = stl->pistl_wstl;
  EXPECT_NEAR(blk.mb_vcashflow[1], 0.0, 1e-9) << "nothing paid";
  EXPECT_NEAR(blk.mb_vinterest[1], 6.0, 1e-9);
  EXPECT_NEAR(blk.mb_vbalance[1], 1206.0, 1e-9) << "the deferred interest joins the balance";
  EXPECT_NEAR(w.fx.w_balance, 1206.0, 1e-9);
  EXPECT_NEAR(s.wstl_capint, 6.0, 1e-9);
  double buckets = 0.0;
  for (int32_t j = s.wstl_bucket_first; j <= s.wstl_bucket_last; ++j) buckets += s.wstl_bucket[j];
  EXPECT_NEAR(buckets, 1206.0, 1e-9) << "the buckets hold the balance";
  EXPECT_GT(s.wstl_bucket_last, 12) << "and reach past the original term";
  EXPECT_GE(s.wstl_bucket_first, 2);
}

// A loan in transfer mode, 0.6 of it in deferral: the strip takes 0.4 of the loan's summed
// amounts, each plain group the cohorts' amounts by the cohort's membership change, and each
// cohort keeps the memberships it was evaluated with.
TEST_F(StudentLoanTransfers, CohortAmountsIntoTheSubsetGroups) {
  repaying(1200.0, 6.0, 12);
  scenario(CFASSUM_STL_TSF_STATUS_DEFERRAL, 0.6);
  set_up();
  w.fx.w_per = 1;
  w.fx.w_pmt = 100.0;
  ASSERT_EQ(d.run([&] { cm_stl_tsf_start(deal, &pip, &w, *stl, stl->pistl_wstl, 1); }), 0) << d.msg();
  w.fx.w_balance = blk.mb_vbalance[0] = blk.mb_vbalance[1] = 1200.0;
  w.fx.w_survfrac = 1.0;
  w.fx.w_stl_accrued_int = 12.0;
  blk.mb_vinterest[1] = 6.0;
  StlSubsetGroups subsets;
  subsets.list(*this, pip);
  ASSERT_EQ(d.run([&] { cm_stl_curper_end(deal, &pip, &blk, &w); }), 0) << d.msg();
  double accrued = 0.0, units = 0.0;
  int32_t cohorts = 0;
  for (const std::unique_ptr<wstltsf> &t : *stl->pistl_wstl.wstl_v_tsfp) {
    if (!t) continue;
    ++cohorts;
    accrued += t->wstl_accrued_end;
    units += t->wstl_units;
    EXPECT_EQ(t->wstltsf_sg_period, 1) << "the cohort's memberships saved for the period";
  }
  ASSERT_GE(cohorts, 2);
  ASSERT_GT(accrued, 0.0);
  const group_run &in = cm_resolve_groupno(deal, 2)->run;
  const group_run &leaving = cm_resolve_groupno(deal, 3)->run;
  const group_run &joining = cm_resolve_groupno(deal, 4)->run;
  const group_run &strip = cm_resolve_groupno(deal, 5)->run;
  EXPECT_DOUBLE_EQ(in.GP_vstl[0][1], accrued) << "ACCUM_DEFERINT of every cohort";
  EXPECT_DOUBLE_EQ(in.GP_vstl[7][1], units);
  EXPECT_DOUBLE_EQ(joining.GP_vstl[0][1], accrued) << "joining: the stocks";
  EXPECT_EQ(leaving.GP_vstl[0][1], 0.0) << "leaving: no stocks";
  EXPECT_DOUBLE_EQ(strip.GP_vstl[0][1], 0.4 * stl->pistl_wstl.wstl_accrued_end)
      << "the strip: the loan's summed amount";
  EXPECT_EQ(cm_pip_subset_list(&pip)->sl_groupnos[0], 1) << "the loan's own memberships back";
}

// Half the loan in deferral, which may not default while the deal's all-status setting is
// off: its share of the period's loss and recovery goes to the REPAY cohort, and the loan's
// totals stay as the calculator made them.
TEST_F(StudentLoanTransfers, DefaultsOfADeferralGoToTheRepayCohort) {
  repaying(1200.0, 6.0, 12);
  scenario(CFASSUM_STL_TSF_STATUS_DEFERRAL, 0.5);
  blk.mb_vlossprincipal = vect();
  blk.mb_vrecovprincipal = vect();
  set_up();
  w.fx.w_per = 1;
  w.fx.w_pmt = 100.0;
  ASSERT_EQ(d.run([&] { cm_stl_tsf_start(deal, &pip, &w, *stl, stl->pistl_wstl, 1); }), 0) << d.msg();
  mb *deferral = cohort(0)->wstltsf_mbp, *repay = cohort(3)->wstltsf_mbp;
  ASSERT_TRUE(deferral && deferral->mb_vlossprincipal && repay && repay->mb_vrecovprincipal);
  w.fx.w_survfrac = 1.0;
  blk.mb_vlossprincipal[1] = 10.0;
  blk.mb_vrecovprincipal[1] = 4.0;
  ASSERT_EQ(d.run([&] { cm_stl_handle_tsf(deal, &pip, &blk, &w, 1); }), 0) << d.msg();
  EXPECT_EQ(deferral->mb_vlossprincipal[1], 0.0) << "the deferral cohort does not default";
  EXPECT_DOUBLE_EQ(repay->mb_vlossprincipal[1], 10.0);
  EXPECT_DOUBLE_EQ(repay->mb_vrecovprincipal[1], 4.0);
  EXPECT_DOUBLE_EQ(blk.mb_vlossprincipal[1], 10.0) << "the loan's loss is unchanged";
  EXPECT_DOUBLE_EQ(blk.mb_vrecovprincipal[1], 4.0);
}

} // namespace
