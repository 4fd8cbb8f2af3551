// The run's speeds reach the pools: the speed type becomes the deal's prepayment type, and the
// pool block points at the assumptions' speed vector, or keeps a copy in a vector of its own
// when it owns its vectors; the pool speed function asks the caller's callback first and then
// loads the speeds of the active assumptions into the pool's block. The default and loss
// assumptions travel the same way: the loss type becomes the run's default type, and the pool
// block takes the default and severity vectors and the recovery lag.
#include "api/support/pool_speeds.h"

#include <gtest/gtest.h>

#include "api/handle/opened_deal.h"
#include "api/ocmo_speeds.h"
#include "collateral/run/run_losses.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/memory_blocks.h"

namespace {

int g_calls = 0;
void count_calls(OCMO *, void *, int32_t, int32_t, int32_t, double *) { ++g_calls; }

TEST(PoolSpeeds, TheRunsSpeedsReachThePoolBlock) {
  OpenedDeal o;
  ASSERT_NE(o.h, nullptr);
  cmop deal = o.deal();
  ASSERT_NE(deal->pool_mbp, nullptr);
  double speeds[3] = {6.0, 8.0, 10.0};
  mb &m = *deal->pool_mbp;
  const uint8_t owns = m.mb_owns_assumvects;

  m.mb_owns_assumvects = 0;
  cmo_ispeeds(deal, OCMOSPDT_CPR, 3, speeds);
  EXPECT_EQ(deal->run.run_prp_type, OCMOSPDT_CPR);
  EXPECT_EQ(m.hd.mb_prp_vlen, 3);
  EXPECT_EQ(m.hd.mb_vprprate, speeds) << "a block that owns no vectors points at the caller's";

  m.mb_owns_assumvects = 1;
  m.hd.mb_vprprate = nullptr;
  cmo_ispeeds(deal, OCMOSPDT_PSA, 2, speeds);
  EXPECT_EQ(deal->run.run_prp_type, OCMOSPDT_PSA);
  ASSERT_NE(m.hd.mb_vprprate, speeds) << "a copy of its own";
  ASSERT_NE(m.hd.mb_vprprate, nullptr);
  EXPECT_EQ(m.hd.mb_vprprate[0], 6.0);
  EXPECT_EQ(m.hd.mb_vprprate[2], 10.0) << "count + 1 entries are copied";
  cmo_ispeeds(deal, OCMOSPDT_PSA, 0, nullptr);
  EXPECT_EQ(m.hd.mb_vprprate, nullptr) << "no vector: the block's own is released";
  m.mb_owns_assumvects = owns;
}

TEST(PoolSpeeds, ThePoolSpeedFunctionAsksTheCallbackAndLoadsTheSpeeds) {
  OpenedDeal o;
  ASSERT_NE(o.h, nullptr);
  cmop deal = o.deal();
  double speeds[1] = {12.5};
  cfassum &a = o.h->ocmo_cfassum;
  a.cfa_prepay_fcn = count_calls;
  a.cfa_speed_type = OCMOSPDT_CPR;
  a.cfa_n_speeds = 1;
  a.cfa_vspeeds = speeds;
  o.h->ocmo_run_stage = 3; // inside a run, after its settings
  g_calls = 0;
  mb &m = *deal->pool_mbp;
  cmo_ipool_speed_fcn(o.h, &m, 0, 1, deal->run.pools, 0);
  EXPECT_EQ(g_calls, 1);
  EXPECT_EQ(m.hd.mb_prp_type, OCMOSPDT_CPR);
  EXPECT_EQ(m.hd.mb_prp_vlen, 1);
  a.cfa_prepay_fcn = nullptr;
  a.cfa_vspeeds = nullptr;
  a.cfa_n_speeds = 0;
  o.h->ocmo_run_stage = 0;
}

TEST(PoolSpeeds, TheRunsLossAssumptionsReachThePoolBlock) {
  OpenedDeal o;
  ASSERT_NE(o.h, nullptr);
  cmop deal = o.deal();
  mb &m = *deal->pool_mbp;
  const uint8_t owns = m.mb_owns_assumvects;
  double *const kept_default = m.mb_vdefault, *const kept_severity = m.mb_vseverity;
  double defaults[3] = {0.0, 12.0, 6.0}, severity[2] = {0.0, 40.0};
  cfassum a{};
  a.cfa_loss_type = 12;
  a.cfa_loss_n_defaults = 2;
  a.cfa_loss_vdefaults = defaults;
  a.cfa_loss_n_severity = 1;
  a.cfa_loss_vseverity = severity;
  a.cfa_loss_recov_lag = 6;

  m.mb_owns_assumvects = 0;
  cmo_iloss_assumptions(deal, a);
  EXPECT_EQ(deal->run.run_def_type, 12);
  EXPECT_EQ(deal->run.loss_recov_lag, 6);
  EXPECT_EQ(m.hd.mb_rec_lag, 6);
  EXPECT_EQ(m.hd.mb_def_vlen, 2);
  EXPECT_EQ(m.hd.mb_sev_vlen, 1);
  EXPECT_EQ(m.hd.mb_vdefrate, defaults) << "a block that owns no vectors points at the caller's";
  EXPECT_EQ(m.mb_vseverity, severity);

  m.mb_owns_assumvects = 1;
  m.mb_vdefault = m.mb_vseverity = nullptr;
  cmo_iloss_assumptions(deal, a);
  ASSERT_NE(m.hd.mb_vdefrate, nullptr);
  EXPECT_NE(m.hd.mb_vdefrate, defaults) << "a copy of its own";
  EXPECT_EQ(m.hd.mb_vdefrate, m.mb_vdefault);
  EXPECT_EQ(m.hd.mb_vdefrate[2], 6.0) << "count + 1 entries are copied";
  ASSERT_NE(m.mb_vseverity, nullptr);
  EXPECT_NE(m.mb_vseverity, severity);
  EXPECT_EQ(m.mb_vseverity[1], 40.0);

  a.cfa_loss_type = 0; // no defaults: the counts and the default vector go, the type is 0
  cmo_iloss_assumptions(deal, a);
  EXPECT_EQ(deal->run.run_def_type, 0);
  EXPECT_EQ(m.hd.mb_def_vlen, 0);
  EXPECT_EQ(m.hd.mb_sev_vlen, 0);
  EXPECT_EQ(m.hd.mb_vdefrate, nullptr);
  cmo_release(deal, m.mb_vdefault);
  cmo_release(deal, m.mb_vseverity);
  m.mb_vdefault = kept_default;
  m.mb_vseverity = kept_severity;
  m.mb_owns_assumvects = owns;
}

} // namespace
