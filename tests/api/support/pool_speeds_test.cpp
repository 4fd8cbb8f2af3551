// The run's speeds reach the pools: the speed type becomes the deal's prepayment type, and the
// pool block points at the assumptions' speed vector, or keeps a copy in a vector of its own
// when it owns its vectors; the pool speed function asks the caller's callback first and then
// loads the speeds of the active assumptions into the pool's block.
#include "api/support/pool_speeds.h"

#include <gtest/gtest.h>

#include "api/handle/opened_deal.h"
#include "api/ocmo_speeds.h"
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

} // namespace
