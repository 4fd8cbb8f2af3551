// The index a tranche depends on, on the floating fixture deal (A pays one-month LIBOR plus
// 0.5, B and C are fixed): the first floating block's index and lag, the proxy that stands in
// for it once the run is complete, the discount-margin index a caller asks for, and the
// statistics parameter record of mode 10 that carries both.
#include <gtest/gtest.h>

#include <string>

#include "api/handle/float_deal.h"
#include "api/ocmo_disc_margin.h"
#include "api/ocmo_stats.h"
#include "api/support/block_info.h"
#include "api/support/index_dependency.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/stats_fields.h"
#include "support/taking_trap.h"

namespace {

// The floater's index with its block's lag; fixed tranches give -1 and lag 0; the lag of a
// declared index lag follows the block's report of it. A tranche number outside the deal is
// refused.
TEST(BestIndexDep, FirstFloatingBlockDecides) {
  FloatDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  cmop deal = d.deal();
  ASSERT_GE(d.libor(), 0);
  int32_t lag = -7;
  EXPECT_EQ(cmoi_best_indexdep(deal, 1, &lag), d.libor());
  EXPECT_EQ(lag, cmo_block_index_lag_to_report(deal, d.block_of(1)));
  blkp a = d.block_of(1);
  const int32_t declared = a->blk_index_lag;
  a->blk_index_lag = 3;
  EXPECT_EQ(cmoi_best_indexdep(deal, 1, &lag), d.libor());
  EXPECT_EQ(lag, 3 - 1 - (1 - deal->clock.dci.dci_idx_deal_offset));
  a->blk_index_lag = declared;
  EXPECT_EQ(cmoi_best_indexdep(deal, 1, nullptr), d.libor()) << "no lag asked for";
  for (int32_t trno : {2, 3}) {
    lag = -7;
    EXPECT_EQ(cmoi_best_indexdep(deal, trno, &lag), -1) << trno;
    EXPECT_EQ(lag, 0) << trno;
  }
  TakingTrap trap(deal);
  EXPECT_EQ(cmoi_best_indexdep(deal, deal->items.cmo_ntranches + 1, &lag), -1);
  EXPECT_TRUE(trap.took("Bad tranche# " + std::to_string(deal->items.cmo_ntranches + 1)));
}

// The proxy stands in once the run is complete, when the index has one and the forecast entry
// in force switches it on; -1 and -2 always pass.
TEST(BestIndexDep, ProxyOfTheIndex) {
  FloatDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  cmop deal = d.deal();
  const int32_t libor = d.libor();
  cmo_index_fcast_fields &fc = deal->vindex_info[libor]->fc;
  const cmo_index_fcast_fields kept = fc;
  cmo_index_vector entry;
  fc.ix_has_proxy = 1;
  fc.ix_proxy.ixp_index = 2;
  fc.ix_vect = &entry;
  entry.iv_proxy_ok = 1;
  EXPECT_EQ(cmo_maybe_change_index_to_proxy(deal, libor), libor) << "before the run";
  d.run();
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  fc.ix_has_proxy = 1;
  fc.ix_proxy.ixp_index = 2;
  fc.ix_vect = &entry;
  struct Case {
    uint8_t has_proxy;
    bool with_entry;
    uint8_t proxy_ok;
    int32_t index, expect;
    const char *why;
  } cases[] = {
      {1, true, 1, libor, 2, "switched on"},
      {1, true, 0, libor, libor, "the entry leaves it off"},
      {1, false, 1, libor, libor, "no entry for the scenario"},
      {0, true, 1, libor, libor, "no proxy"},
      {1, true, 1, -1, -1, "no index"},
      {1, true, 1, -2, -2, "the tranche's own"},
  };
  for (const Case &c : cases) {
    fc.ix_has_proxy = c.has_proxy;
    fc.ix_vect = c.with_entry ? &entry : nullptr;
    entry.iv_proxy_ok = c.proxy_ok;
    EXPECT_EQ(cmo_maybe_change_index_to_proxy(deal, c.index), c.expect) << c.why;
  }
  fc.ix_has_proxy = 1;
  fc.ix_vect = &entry;
  entry.iv_proxy_ok = 1;
  EXPECT_EQ(cmoi_best_indexdep(deal, 1, nullptr), 2) << "the best index passes the proxy";
  fc = kept;
}

// Below OCMO_DISC_MARGIN_OVER the discount margin is measured over the tranche's suggested
// index, else over the index its coupon depends on.
TEST(BestIndexDep, DiscountMarginIndexOfATranche) {
  FloatDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  d.h->ocmo_calc_disc_margin = 1;
  EXPECT_EQ(ocmo_disc_margin_over_which_index(d.h, 1), d.libor());
  EXPECT_EQ(ocmo_disc_margin_over_which_index(d.h, 2), -1);
  const trp b = cmo_trancheno_p(d.deal(), 2);
  b->t_dm_index = 3;
  EXPECT_EQ(ocmo_disc_margin_over_which_index(d.h, 2), 3) << "SUGGESTED_DISC_MARGIN_INDEX";
  b->t_dm_index = -2;
  EXPECT_EQ(ocmo_disc_margin_over_which_index(d.h, 2), -1) << "-2: the index it depends on";
  EXPECT_EQ(d.last_error(), "");
  const int32_t past = d.deal()->items.cmo_ntranches + 1;
  EXPECT_EQ(ocmo_disc_margin_over_which_index(d.h, past), 0);
  EXPECT_EQ(d.last_error().rfind("Bad tranche# " + std::to_string(past) + " ", 0), 0u)
      << d.last_error();
}

// Mode 10 fills the floater's record to the end: the index its margin is measured over and the
// lag of its block, the adjusting days counted after them.
TEST(BestIndexDep, StatisticsRecordOfAFloater) {
  FloatDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  d.run();
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  ASSERT_EQ(ocmo_stats(d.h, 1, 0.0, OCMOPY_FILL_STATSPARAM, 0.0), 0) << d.last_error();
  const auto *rec = static_cast<const ocmot_statsparam *>(d.h->ocmot_statsparam);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->sp_dm_indextype, d.libor());
  EXPECT_EQ(rec->sp_index_lag, cmo_block_index_lag_to_report(d.deal(), d.block_of(1)));
  EXPECT_EQ(d.h->ocmo_calc_disc_margin, 0) << "the caller's setting is back";
  ASSERT_EQ(ocmo_stats(d.h, 2, 0.0, OCMOPY_FILL_STATSPARAM, 0.0), 0) << d.last_error();
  rec = static_cast<const ocmot_statsparam *>(d.h->ocmot_statsparam);
  EXPECT_EQ(rec->sp_dm_indextype, -1) << "a fixed tranche depends on no index";
  EXPECT_EQ(rec->sp_index_lag, 0);
}

} // namespace
