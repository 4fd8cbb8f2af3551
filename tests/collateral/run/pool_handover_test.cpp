// The hand-over of a pool's cash flows to the pool cash-flow hook of ocmo_get_collat_cf: which
// periods each call of the deal run hands, under which block period count and status word, with
// and without a redemption, and the stop at a host error; on the fixture deal RUNDEAL
// (collateral/run/rundeal_fixture.h).
#include "collateral/run/pool_handover.h"

#include <vector>

#include "collateral/run/override_assets.h"
#include "collateral/run/rundeal_fixture.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "util/restore_on_exit.h"

namespace {

using namespace rundeal;

struct seen {
  int32_t pool_no, period, count, stage;
  double balance; // the block's balance at the period, as the host reads it
};

struct Hook {
  static inline std::vector<seen> calls;
  static inline cmop deal = nullptr;
  static inline int32_t fail_at = -1;
  static int32_t record(OCMO *h, mb *block, int32_t pool_no, pool *, int32_t period, int32_t zero) {
    EXPECT_EQ(zero, 0);
    EXPECT_EQ(h, deal->ocmop) << "the top deal's handle";
    calls.push_back({pool_no, period, block->hd.mb_last_cf_per, cm_collat_run(deal).ovrd.poolcf_stage,
                     block->mb_vbalance[period]});
    if (period == fail_at) {
      char text[] = "host refused the period";
      ERRINFO info{text, 2, 0, 0, nullptr};
      ocmo_raise_errdie(h, &info);
    }
    return 0;
  }
};

struct Handover : DealRun {
  void SetUp() override {
    DealRun::SetUp();
    Hook::calls.clear();
    Hook::deal = deal;
    Hook::fail_at = -1;
    crun().ovrd.ipool_cf_fcn = &Hook::record;
  }
};

// A plain run hands each pool once: period 0 under its whole period count (the terms 360, 300,
// 240), status 1; with mode bit value 2 and no redemption the status is 5. Without a hook
// nothing is called and the run is the same.
TEST_F(Handover, EachPoolHandsItsWholeRunOnce) {
  const struct {
    int32_t mode, stage;
  } cases[] = {{0, 1}, {1, 1}, {2, 5}, {3, 5}};
  for (const auto &c : cases) {
    Hook::calls.clear();
    h->ocmo_get_collat_cf_mode = c.mode;
    ASSERT_EQ(deal_run(), 360) << msg();
    ASSERT_EQ(Hook::calls.size(), 3u) << c.mode;
    const int32_t terms[3] = {360, 300, 240};
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(Hook::calls[i].pool_no, i + 1);
      EXPECT_EQ(Hook::calls[i].period, 0);
      EXPECT_EQ(Hook::calls[i].count, terms[i]);
      EXPECT_EQ(Hook::calls[i].stage, c.stage) << c.mode;
    }
  }
  crun().ovrd.ipool_cf_fcn = nullptr;
  Hook::calls.clear();
  const double before = gmb(0).mb_vprincipal[1];
  ASSERT_EQ(deal_run(), 360) << msg();
  EXPECT_TRUE(Hook::calls.empty());
  EXPECT_EQ(gmb(0).mb_vprincipal[1], before);
}

// Termination at 120: the whole run first (status 1); with mode bit value 2 the run up to the
// redemption period (status 4), and after the posting the redemption period alone, the pool
// sold (balance 0).
TEST_F(Handover, RedeemedPoolHandsItsRedemptionPeriodAfterThePosting) {
  deal->clock.terminate_date = 20340125;
  deal->clock.terminate_per = 120;
  h->ocmo_get_collat_cf_mode = 0;
  ASSERT_GT(deal_run(), 0) << msg();
  ASSERT_EQ(Hook::calls.size(), 3u) << "without the mode bit: only the whole runs";
  EXPECT_EQ(Hook::calls[0].stage, 1);
  EXPECT_EQ(Hook::calls[0].count, 360);

  Hook::calls.clear();
  h->ocmo_get_collat_cf_mode = 2;
  ASSERT_GT(deal_run(), 0) << msg();
  ASSERT_EQ(Hook::calls.size(), 9u);
  for (int32_t i = 0; i < 3; ++i) {
    const seen *c = &Hook::calls[3 * i];
    EXPECT_EQ(c[0].pool_no, i + 1);
    EXPECT_EQ(c[0].stage, 1) << i;
    EXPECT_EQ(c[1].period, 0);
    EXPECT_EQ(c[1].count, 120) << "the run up to the redemption period";
    EXPECT_EQ(c[1].stage, 4);
    EXPECT_EQ(c[2].period, 120);
    EXPECT_EQ(c[2].count, 120);
    EXPECT_EQ(c[2].stage, 4);
    EXPECT_EQ(c[2].balance, 0.0) << "sold at the redemption";
  }
  deal->clock.terminate_date = deal->clock.terminate_per = 0;
}

// Direct hand-overs: from = to = 5 hands period 5 alone; whole_run 0 hands every period from..to
// under the block's own count; the count is put back; a host error stops the periods there and
// becomes the deal's error.
TEST_F(Handover, PeriodsHandedAndTheStopAtAHostError) {
  ASSERT_EQ(deal_run(), 360) << msg();
  Hook::calls.clear();
  mb *block = deal->pool_mbp;
  ASSERT_NE(block, nullptr);
  block->hd.mb_last_cf_per = 30;
  ASSERT_EQ(run([&] { cm_provide_pool_cashflows(deal, pools[0], block, 1, 5, 5, 1); }), 0) << msg();
  ASSERT_EQ(Hook::calls.size(), 1u);
  EXPECT_EQ(Hook::calls[0].period, 5);
  EXPECT_EQ(Hook::calls[0].count, 5);
  EXPECT_EQ(block->hd.mb_last_cf_per, 30) << "put back";

  Hook::calls.clear();
  ASSERT_EQ(run([&] { cm_provide_pool_cashflows(deal, pools[0], block, 2, 3, 6, 0); }), 0) << msg();
  ASSERT_EQ(Hook::calls.size(), 4u);
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(Hook::calls[i].period, 3 + i);
    EXPECT_EQ(Hook::calls[i].count, 30);
    EXPECT_EQ(Hook::calls[i].pool_no, 2);
  }

  Hook::calls.clear();
  Hook::fail_at = 4;
  EXPECT_NE(run([&] { cm_provide_pool_cashflows(deal, pools[0], block, 1, 3, 6, 0); }), 0);
  EXPECT_EQ(Hook::calls.size(), 2u) << "no period after the host's error";
  EXPECT_NE(msg().find("host refused the period"), std::string::npos) << msg();
  EXPECT_EQ(block->hd.mb_last_cf_per, 30);
}

// What the top handle shows the host beside the block: the block's notional balance always; its
// writedown pair for a writedown-flagged or pseudo pool, the unrealised writedowns alone for a
// credit-default swap (asset types 91 and 93), neither for any other pool. The loan-level
// vectors stay absent: no run allocates the per-loan vectors they come from.
TEST_F(Handover, TheHandleShowsThePoolsFurtherVectors) {
  struct Shown {
    double *notional, *unreal, *implied;
    bool loan_level;
  };
  static Shown shown;
  struct Showing {
    static int32_t record(OCMO *h, mb *, int32_t, pool *, int32_t, int32_t) {
      shown = {h->ocmo_poolcf_vnotional_bal, h->ocmo_poolcf_vunreal_wdaccum,
               h->ocmo_poolcf_vimplied_wd, h->ocmo_poolcf_vloancf_extra != nullptr};
      for (double *v : h->ocmo_poolcf_vrml) shown.loan_level = shown.loan_level || v;
      for (double *v : h->ocmo_poolcf_vstl) shown.loan_level = shown.loan_level || v;
      for (double *v : h->ocmo_poolcf_vaddl) shown.loan_level = shown.loan_level || v;
      return 0;
    }
  };
  ASSERT_EQ(deal_run(), 360) << msg();
  crun().ovrd.ipool_cf_fcn = &Showing::record;
  mb *block = deal->pool_mbp;
  pool *pip = pools[0];
  double notional[4] = {}, unreal[4] = {}, implied[4] = {};
  const cm_restore_on_exit<double *> keep_n(block->mb_vnotional, notional);
  const cm_restore_on_exit<double *> keep_u(block->mb_vunrealized_writedownaccum, unreal);
  const cm_restore_on_exit<double *> keep_i(block->mb_vimplied_writedown, implied);
  cmpiserv *serv = cm_get_piserv(deal, pip);
  ASSERT_NE(serv, nullptr);
  const cm_restore_on_exit<uint32_t> keep_flags(serv->cmpiserv_flags);
  const cm_restore_on_exit<int8_t> keep_category(pip->pi_category);
  const cm_restore_on_exit<int32_t> keep_agency(pip->pi_agency);
  const struct {
    uint32_t flags;
    int8_t category;
    int32_t agency;
    bool unreal, implied;
    const char *why;
  } cases[] = {
      {0, 0, 1, false, false, "an ordinary pool"},
      {CMO_OVRD_SERV_WRITEDOWN, 0, 1, true, true, "a writedown-flagged pool"},
      {0, CMO_POOL_CAT_PSEUDO, 1, true, true, "a pseudo pool"},
      {0, 0, 91, true, false, "a credit-default swap"},
      {0, 0, 93, true, false, "a credit-default swap index"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    serv->cmpiserv_flags = c.flags;
    pip->pi_category = c.category;
    pip->pi_agency = c.agency;
    shown = {};
    ASSERT_EQ(run([&] { cm_provide_pool_cashflows(deal, pip, block, 1, 1, 1, 0); }), 0) << msg();
    EXPECT_EQ(shown.notional, notional);
    EXPECT_EQ(shown.unreal, c.unreal ? unreal : nullptr);
    EXPECT_EQ(shown.implied, c.implied ? implied : nullptr);
    EXPECT_FALSE(shown.loan_level);
  }
}

} // namespace
