// Loan work records: allocation for a pool, deep copy with its views and lag vectors, the
// no-activity mode, the saved mode and its restore, the lag resize and the bond record.
#include "deal/runstate/loan_work.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "deal/runstate/assumptions.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/items/pools.h"
#include "deal/runstate/run_fixture.h"

namespace {


// Checks the work record that a loan block carries in mb_workp: its no-activity mode, saving and
// restoring around that mode, the reload of prepayment speeds, deep copies and the sizing of lag
// vectors. SetUp makes one standalone block, and w() reaches its work record, whose fx part holds
// the plain values that tests set by hand. The order is save, no-activity, restore: the restore
// needs an earlier save and, depending on deal->curper, either returns the saved rates or converts
// new ones from the block's vectors.
struct LoanWork : RunFixture {
  mb *block = nullptr;
  void SetUp() override {
    RunFixture::SetUp();
    deal->vect_len = 24;
    ASSERT_EQ(d.run([&] { block = cmomb_alloc_realloc(deal, nullptr, CMO_MB_STANDALONE, 0); }), 0);
  }
  void TearDown() override { cmo_mb_free_record(deal, &block); }
  mb_work &w() { return *block->mb_workp; }
};

TEST_F(LoanWork, NoActivityMode) {
  // With keep set, the start age 40 and the pik mode stay. Without it the age becomes
  // CMO_NEVER_AMORTIZE and pik mode 1 becomes 2. A pik mode or default type of 0 stays 0, as the
  // last row shows.
  struct Case {
    int keep;
    uint8_t pik, def_type;
    int16_t want_age;
    uint8_t want_pik, want_def;
  } cases[] = {
      {1, 1, 12, 40, 1, CMO_DEF_NOACTIVITY},
      {0, 1, 12, CMO_NEVER_AMORTIZE, 2, CMO_DEF_NOACTIVITY},
      {0, 0, 0, CMO_NEVER_AMORTIZE, 0, 0},
  };
  for (const Case &c : cases) {
    // The call overwrites these fields, so each row fills them again.
    mb_work_fixed &f = w().fx;
    f.w_amort_start_age = 40;
    f.w_pik_mode = c.pik;
    f.w_def_type = c.def_type;
    f.w_prp_type = CMO_PRP_CPR;
    f.w_smm = 0.01;
    f.w_mdr = 0.02;
    f.w_calc_flag1 = f.w_calc_flag2 = f.w_calc_flag3 = 1;
    f.w_calc_count1 = 3;
    f.w_nlag3 = 4;
    cmo_set_mbworkp_noactivity_mode(deal, &w(), c.keep);
    EXPECT_EQ(f.w_amort_start_age, c.want_age);
    EXPECT_EQ(f.w_pik_mode, c.want_pik);
    EXPECT_EQ(f.w_def_type, c.want_def);
    EXPECT_EQ(f.w_prp_type, 0);
    EXPECT_EQ(f.w_smm, 0.0);
    EXPECT_EQ(f.w_mdr, 0.0);
    EXPECT_EQ(f.w_calc_flag3, 1) << "the third flag stays";
    EXPECT_EQ(f.w_calc_count1, 0);
    EXPECT_EQ(f.w_nlag3, 0);
  }
}

TEST_F(LoanWork, SaveNoActivityRestore) {
  mb_work_fixed &f = w().fx;
  f.w_prp_type = CMO_PRP_SMM;
  f.w_smm = 0.001;
  // Both indexes name entry 5 of the rate vectors, so the restore compares that entry with the
  // current period. The saved rates 0.001 and 0.002 differ from what the vectors give, which shows
  // which source was used.
  f.w_prp_vidx = 5;
  f.w_def_type = CMO_PRP_CPR;
  f.w_def_vidx = 5;
  f.w_mdr = 0.002;
  f.w_amort_start_age = 30;
  f.w_age = 10;
  f.w_age_base = 5;
  block->hd.mb_peroffset = 0;
  block->mb_vprepay[5] = 2.0;   // SMM 2 percent
  block->mb_vdefault[5] = 12.0; // 12 percent a year
  block->mb_vseverity[0] = 0;
  cm_save_mbworkp_mode(deal, block);
  cmo_set_mbworkp_noactivity_mode(deal, &w(), 0);
  deal->curper = 3; // before the entry's period: the saved rates come back
  cm_restore_mbworkp_mode(deal, block);
  EXPECT_EQ(f.w_amort_start_age, 30);
  EXPECT_EQ(f.w_smm, 0.001);
  EXPECT_EQ(f.w_mdr, 0.002);
  // Saved anew, so that this round again starts from a state with start age 30 and not from the
  // no-activity values.
  cm_save_mbworkp_mode(deal, block);
  cmo_set_mbworkp_noactivity_mode(deal, &w(), 0);
  deal->curper = 6; // the entry's period: the rates of period 5 are reloaded and converted
  cm_restore_mbworkp_mode(deal, block);
  // The SMM entry is a monthly percentage, 2.0 / 100 = 0.02. The default entry is annual and
  // becomes a monthly rate: 1 - 0.88^(1/12), about 0.0106.
  EXPECT_DOUBLE_EQ(f.w_smm, 0.02);
  EXPECT_DOUBLE_EQ(f.w_mdr, 1.0 - std::pow(0.88, 1.0 / 12.0));
  cm_save_mbworkp_mode(deal, block);
  // These values are set after the save, and the payment needs them, so the restore must leave
  // them as they are. Age 30 meets the start age 30, and the payment is 500 * 0.8 * 1.0 = 400.
  f.w_age = 30; // the restored start age has been reached: the payment is due again
  f.w_amort_type = 1;
  f.w_coupon_type = 1;
  f.w_pmt_given = 500.0;
  f.w_perf_frac = 0.8;
  f.w_pmt_scale = 1.0;
  ASSERT_EQ(d.run([&] { cm_restore_mbworkp_mode(deal, block); }), 0) << d.msg();
  EXPECT_DOUBLE_EQ(f.w_pmt, 400.0) << "the given payment of the performing part";

  // A new block has had no save, so a restore must raise an error instead of loading empty values.
  mb *other = nullptr;
  ASSERT_EQ(d.run([&] { other = cmomb_alloc_realloc(deal, nullptr, CMO_MB_POOL, 0); }), 0);
  EXPECT_NE(d.run([&] { cm_restore_mbworkp_mode(deal, other); }), 0);
  EXPECT_NE(d.msg().find("w_savemp is NULL(trying to restore without set)"), std::string::npos);
  cmo_mb_free_record(deal, &other);
}

// The reload converts the period's prepayment speed (2.0, at period 3, prepayment age 3) in
// its unit and leaves the function and script rates alone.
TEST_F(LoanWork, PrepaymentReloadByUnit) {
  // The ramp gives 0.2 + 0.2 * 2 = 0.6 percent a year at age 3, and 2 percent of that is 0.012
  // percent. As a monthly fraction that is about 0.00001.
  const double psa_cpr = 2.0 / 100.0 * (0.2 + 0.2 * 2); // 2% of the PSA ramp at age 3
  struct Case {
    uint8_t unit;
    double smm;
    const char *reason;
  } cases[] = {
      {CMO_PRP_SMM, 0.02, "SMM: a percentage a month"},
      {CMO_PRP_CPR, 1.0 - std::pow(0.98, 1.0 / 12.0), "CPR: an annual percentage"},
      {CMO_PRP_SCRIPT, 0.5, "a script's rate is left alone"},
      {CMO_PRP_PSA, 1.0 - std::pow(1.0 - psa_cpr / 100.0, 1.0 / 12.0),
       "PSA: the ramp at the prepayment age"},
      {CMO_PRP_PPC, 0.0, "PPC without a curve record"},
      {0, 0.0, "no prepayment"},
  };
  for (const Case &c : cases) {
    mb_work_fixed &f = w().fx;
    f.w_prp_type = c.unit;
    f.w_prp_vidx = 1;
    // A stale value that tells the outcomes apart: the script row must still show 0.5, while the
    // rows without a usable speed must be reset to 0.0.
    f.w_smm = 0.5;
    f.w_prp_rate = 2.0;
    w().w_ppcp = nullptr;
    block->hd.mb_peroffset = 0;
    block->mb_vprepay[1] = 2.0;
    deal->curper = 3;
    ASSERT_EQ(d.run([&] { cm_restore_mbwork_prep(deal, block, &w()); }), 0) << c.reason;
    EXPECT_DOUBLE_EQ(f.w_smm, c.smm) << c.reason;
  }
}

TEST_F(LoanWork, CopyReallocatesLagsAtFullSizeOnceAndRepointsViews) {
  // Sets the full size of the first lag set: 6 + 1 = 7 entries, although the source has only 4.
  deal->run.loss_recov_lag = 6;
  const size_t live_before = hook.live.size();
  mb_work src{};
  src.fx.w_nlag1 = 3;
  src.fx.w_nlag3 = 2;
  for (double *&v : src.w_vlag1) v = cmo_alloc_vector<double>(deal, 4);
  for (double *&v : src.w_vlag3) v = cmo_alloc_vector<double>(deal, 3);
  src.w_vlag1[2][3] = 8.5;
  // The copy must point at the same offset in its own vector. Left as it is, the pointer would
  // lead into the source's data, which is released further down.
  src.w_vsched = src.w_vlag1[2] + 1;      // a view into the source's own data
  double elsewhere[2] = {};
  src.w_vcoupvec = elsewhere;             // a view of data owned elsewhere
  src.w_ppc.ppc_n = 30;
  // Points at a member of the same record, so the copy has to aim it at its own w_ppc.
  src.w_ppcp = &src.w_ppc;
  src.w_wadp = cmo_alloc_record<wad>(deal);
  src.w_wadp->wad_ratemod_list = cmo_alloc_record<wad_ratemod>(deal);
  src.w_wadp->wad_ratemod_list->rate = 0.75;
  src.w_draw_ppcp = cmo_alloc_record<mbs_ppc>(deal);
  src.w_draw_ppcp->ppc_type = 3;

  // A null destination makes a new record, and the last argument asks for full-size lag vectors.
  // The 8.5 sits in the source's last entry, so finding it shows that the whole shorter vector was
  // carried over.
  mb_work *copy = cmo_cpymalloc_mbworkp(deal, nullptr, &src, 1);
  EXPECT_EQ(copy->fx.w_lag_fullsize, 1);
  EXPECT_EQ(entries(copy->w_vlag1[0]), 7) << "recovery months + 1";
  EXPECT_EQ(entries(copy->w_vlag3[0]), 45) << "max_cf_vectsize + 21";
  EXPECT_EQ(copy->w_vlag1[2][3], 8.5);
  EXPECT_EQ(copy->w_ppcp, &copy->w_ppc) << "the curve view is the copy's own";
  EXPECT_EQ(copy->w_ppc.ppc_n, 30);
  EXPECT_EQ(copy->w_vsched, copy->w_vlag1[2] + 1);
  EXPECT_EQ(copy->w_vcoupvec, elsewhere);
  EXPECT_EQ(copy->w_wadp->wad_ratemod_list->rate, 0.75);
  EXPECT_NE(copy->w_wadp->wad_ratemod_list, src.w_wadp->wad_ratemod_list);
  ASSERT_NE(copy->w_draw_ppcp, src.w_draw_ppcp) << "the draw curve is the copy's own";
  EXPECT_EQ(copy->w_draw_ppcp->ppc_type, 3);

  double *kept = copy->w_vlag1[0];
  // The source grows to 5 + 1 = 6 entries, which still fit the copy's 7, so the second copy can
  // reuse the vectors.
  src.fx.w_nlag1 = 5;
  for (double *&v : src.w_vlag1) {
    cmo_release(deal, v);
    v = cmo_alloc_vector<double>(deal, 6);
  }
  // It pointed into a vector just released, so it must be cleared before the next copy looks at
  // it.
  src.w_vsched = nullptr;
  cmo_cpymalloc_mbworkp(deal, copy, &src, 1);
  EXPECT_EQ(copy->w_vlag1[0], kept) << "a full-size destination is not reallocated";
  cmombwork_free(deal, &copy);
  // The record is about to be copied member by member, which would leave this pointer aimed at
  // src's own w_ppc.
  src.w_ppcp = nullptr;
  // src lives on the stack, but cmombwork_free releases the record too. An allocated record takes
  // over the pointers and frees them once; src must not be used afterwards.
  mb_work *held = cmo_alloc_record<mb_work>(deal);
  *held = src;
  cmombwork_free(deal, &held);
  EXPECT_EQ(hook.live.size(), live_before);
}

TEST_F(LoanWork, PoolRecordAndLagResize) {
  pool p{};
  if (!deal->pool_mbp) deal->pool_mbp = cmomb_alloc_realloc(deal, nullptr, CMO_MB_POOL, 0);
  cm_malloc_pi_mb_workp(deal, &p);
  ASSERT_NE(p.run.pi_workp, nullptr);
  EXPECT_EQ(deal->run.cmo_pi_workp_made, 1);
  EXPECT_EQ(p.run.pi_workp->w_vlag1[0], nullptr) << "not a credit deal";
  // Lag vectors need both the credit flag and a count above 0 in the pool block. Each has one
  // entry more than its count: 2 gives 3, and 3 gives 4.
  deal->run.cmo_credit_deal = 1;
  cm_malloc_pi_mb_workp(deal, &p);
  EXPECT_EQ(p.run.pi_workp->w_vlag1[0], nullptr) << "the pool block's counts are 0";
  deal->pool_mbp->hd.mb_nlag1 = 2;
  deal->pool_mbp->hd.mb_nlag3 = 3;
  cm_malloc_pi_mb_workp(deal, &p);
  EXPECT_EQ(entries(p.run.pi_workp->w_vlag1[10]), 3);
  EXPECT_EQ(entries(p.run.pi_workp->w_vlag3[3]), 4);
  double *lag3 = p.run.pi_workp->w_vlag3[0];
  cm_realloc_wp_vects(deal, deal->pool_mbp, p.run.pi_workp);
  EXPECT_EQ(p.run.pi_workp->w_vlag3[0], lag3) << "unchanged counts leave the vectors";
  // Only this count changes, from 0 to 4, so the resize makes a vector of 5 entries.
  deal->pool_mbp->hd.mb_nlag2 = 4;
  cm_realloc_wp_vects(deal, deal->pool_mbp, p.run.pi_workp);
  EXPECT_EQ(entries(p.run.pi_workp->w_vlag2), 5);
  cmombwork_free(deal, &p.run.pi_workp);
  // The pool block stays with the deal after this test, so its counts go back to 0.
  deal->pool_mbp->hd.mb_nlag1 = deal->pool_mbp->hd.mb_nlag3 = deal->pool_mbp->hd.mb_nlag2 = 0;
}

TEST_F(LoanWork, BondRecordVectors) {
  cmobd *bd = nullptr;
  ASSERT_EQ(d.run([&] { bd = cmobd_alloc(deal, nullptr); }), 0);
  EXPECT_EQ(entries(bd->v[0]), 45);
  // The 4 is the element size in bytes; the count would be wrong if the integers were measured as
  // doubles.
  EXPECT_EQ(entries(bd->v[2], 4), 45) << "the third vector holds integers";
  cmobd_free(deal, &bd);
  cmo_release(deal, bd);
}

} // namespace
