// The pass-through deal of an agency pool: a small deal opened through the public interface and
// pointed at pool 123457 of the FNMA history tree, its first tranche and block filled from the
// pool; the weighted coupon of the pools it holds, the agency delay, and the floating coupon of
// an adjustable pool.
#include "collateral/agencypools/passthrough_deal.h"

#include <gtest/gtest.h>

#include <string>

#include "api/foundation/entry_shell.h"
#include "api/handle/opened_deal.h"
#include "collateral/agencypools/mbspool_connection.h"
#include "deal/items/pool_record.h"
#include "deal/record/deal_alloc.h"
#include "deal/threads/thread_access.h"
#include "support/agency_history_tree.h"

namespace {

// One tranche of one block beside the FNMA history tree; it settles on 30 May 2023 without an
// update file, so the deal's month is May 2023.
struct PassThroughDeal : ::testing::Test {
  TempDir data{"passthrough_deal"};
  std::unique_ptr<OpenedDeal> d;
  cmop deal = nullptr;
  cmo_mbspool *s = nullptr;

  void SetUp() override {
    put_fnma_master_deal(data);
    put_fnma_history_tree(data);
    d = std::make_unique<OpenedDeal>("M#MASTER", data.dir.string());
    ASSERT_NE(d->h, nullptr);
    deal = d->deal();
    deal->deal_name = "FNM#123457";
    s = &cm_deal_mbspool(deal);
    s->mbspool_code = 3;
    s->read_asof_month = 1;
  }
  // Runs the set-up in the handle's entry shell; the error text, empty on success.
  std::string pars(int32_t reload) {
    const int rc = ocmo_entry(d->h, "OCMO_TEST", [&] { cm_pars_mbspool(deal, reload); });
    return rc ? std::string(cm_thread_get_cmoerrp(deal)->msgbuf) : std::string();
  }
  trp first_tranche() const { return cm_mbspool_first_tranche(deal); }
  blkp first_block() const { return deal->items.cmo_blkp_list; }
};

TEST_F(PassThroughDeal, FirstTrancheAndBlockPassThePoolThrough) {
  ASSERT_EQ(pars(1), "");
  const pool *pip = deal->run.pools;
  ASSERT_NE(pip, nullptr);
  EXPECT_STREQ(pip->pi_pnum, "123457");
  EXPECT_EQ(s->mbspool_loaded_month, 2305);
  const trp t = first_tranche();
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->t_name.text, "MBSPOOL");
  EXPECT_STREQ(t->t_cusip, "31400ABC1") << "the pool's CUSIP";
  EXPECT_DOUBLE_EQ(t->t_origbal, pip->pi_origbal);
  EXPECT_DOUBLE_EQ(t->t_bal, 0.96 * pip->pi_origbal);
  EXPECT_DOUBLE_EQ(t->t_coupon, pip->pi_wac);
  const blkp b = first_block();
  EXPECT_DOUBLE_EQ(b->blk_origbal, pip->pi_origbal);
  EXPECT_DOUBLE_EQ(b->blk_factor, 0.96);
  EXPECT_DOUBLE_EQ(b->blk_upd_factor, 0.96);
  EXPECT_DOUBLE_EQ(*b->blk_cur_cpn, pip->pi_wac);
  EXPECT_EQ(b->blk_dated_date, 20230501) << "the first day of the data month";
  EXPECT_EQ(deal->hdr.agency_pool_deal, 1);
  EXPECT_EQ(deal->coll.mbs_pool_mode, 3) << "the pool-deal kind is the MBSPOOL code (FNMA)";
  EXPECT_EQ(s->new_issue, 0) << "the pool has paid down since its issue";
  EXPECT_EQ(pip->pi_ocmop, d->h);
  // The same month again loads nothing: the pool record stays.
  ASSERT_EQ(pars(1), "");
  EXPECT_EQ(deal->run.pools, pip);
}

// With the month loaded already the set-up works on the pools the deal holds: 100 at 6.0 and
// 300 at 7.0 pass through at 6.75.
TEST_F(PassThroughDeal, CouponWeightedByTheCurrentBalances) {
  s->mbspool_loaded_month = 2305;
  pool *a = deal->run.pools;
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->pi_next, nullptr);
  pool *b = cm_new_pip(deal);
  a->pi_next = b;
  a->pi_agency = b->pi_agency = CMO_AGENCY_FNMA;
  a->pi_origbal = a->pi_curbal = 100.0;
  b->pi_origbal = 400.0;
  b->pi_curbal = 300.0;
  a->pi_wac = 6.0;
  b->pi_wac = 7.0;
  a->pi_factor = 1.0;
  a->pi_delay_days = 45;
  ASSERT_EQ(pars(1), "");
  const trp t = first_tranche();
  EXPECT_DOUBLE_EQ(t->t_origbal, 500.0);
  EXPECT_DOUBLE_EQ(t->t_bal, 400.0);
  EXPECT_DOUBLE_EQ(t->t_coupon, 6.75);
  EXPECT_EQ(t->t_delay, 45);
}

TEST_F(PassThroughDeal, AgencyDelays) {
  struct Case {
    int32_t delay;
    int32_t offset, pay_day;
    uint8_t month_end;
  } cases[] = {
      {45, 14, 15, 1},
      {55, 24, 25, 0},
      {0, 0, 0, 1}, // nothing but the block's date changes
  };
  ASSERT_NE(deal->run.pools, nullptr);
  deal->run.pools->pi_agency = CMO_AGENCY_FNMA;
  for (const Case &c : cases) {
    s->delay_offset = s->pay_day = s->delay_days = 0;
    s->month_end = 1;
    s->data_date = 20230501;
    first_block()->blk_dated_date = 0;
    ASSERT_EQ(ocmo_entry(d->h, "OCMO_TEST", [&] { cm_adjust_mbs_delay_info(deal, c.delay); }), 0);
    EXPECT_EQ(s->delay_offset, c.offset) << c.delay;
    EXPECT_EQ(s->pay_day, c.pay_day) << c.delay;
    EXPECT_EQ(s->month_end, c.month_end) << c.delay;
    EXPECT_EQ(first_block()->blk_dated_date, 20230501) << c.delay;
  }
}

// An adjustable pool whose first step follows an index floats with the pool's net rate; one
// whose first step has a negative index (no index, not a step schedule) pays a fixed rate.
TEST_F(PassThroughDeal, AdjustablePoolCoupon) {
  struct Case {
    int32_t index;
    bool floats;
  } cases[] = {{3, true}, {-1, true}, {-999, false}};
  for (const Case &c : cases) {
    s->mbspool_loaded_month = 2305;
    pool *pip = deal->run.pools;
    ASSERT_NE(pip, nullptr);
    cm_free_arm_chain(deal, pip->pi_armp);
    pip->pi_agency = CMO_AGENCY_FNMA;
    pip->pi_origbal = pip->pi_curbal = 100.0;
    pip->pi_armp = cmo_alloc_record<pi_arm>(deal);
    pip->pi_armp->piarm_index_code = c.index;
    blkp b = first_block();
    free_expr_unlink(b->blk_base_stage.stage_formula);
    b->blk_base_stage.stage_formula = nullptr;
    b->blk_float = 0;
    ASSERT_EQ(pars(1), "") << c.index;
    EXPECT_EQ(b->blk_float != 0, c.floats) << c.index;
    EXPECT_EQ(pip->pi_armp != nullptr, c.floats) << c.index << ": the chain goes with a fixed rate";
    if (!c.floats) continue;
    ASSERT_NE(b->blk_base_stage.stage_formula, nullptr);
    ASSERT_EQ(b->blk_n_capflr, 1);
    EXPECT_DOUBLE_EQ(b->blk_capflr[0].capflr_cap, 999.0);
    EXPECT_DOUBLE_EQ(b->blk_capflr[0].capflr_floor, 0.0);
  }
}

// A paid-down deal in the pre-parse keeps no pools.
TEST_F(PassThroughDeal, PaidDownDealKeepsNoPoolsInThePreParse) {
  s->mbspool_loaded_month = 2305;
  deal->paid_down_date = 20230415;
  ASSERT_NE(deal->run.pools, nullptr);
  ASSERT_EQ(pars(0), "");
  EXPECT_EQ(deal->run.pools, nullptr);
  EXPECT_EQ(deal->run.n_pools, 0);
}

// A pool set up before: the factors of the deal's current date come from the factor history,
// one month after the update-file date here; tranches of the factor kinds follow the factor.
TEST_F(PassThroughDeal, PoolSetUpBeforeTakesItsFactorsFromTheHistory) {
  struct Case {
    int8_t kind;
    bool follows;
  } cases[] = {{0, false}, {4, true}, {14, true}, {100, true}};
  for (const Case &c : cases) {
    s->pool_set_up = 1;
    s->mbspool_vfactor = {0.9, 0.8, 0.7};
    deal->clock.latest_cdu_date = 20230501;
    deal->clock.cur_cdu_date = 20230601;
    const trp t = first_tranche();
    const blkp b = first_block();
    t->t_kind = c.kind;
    t->t_bal = 123.0;
    b->blk_origbal = 1000.0;
    ASSERT_EQ(pars(1), "") << int(c.kind);
    EXPECT_DOUBLE_EQ(b->blk_factor, 0.8) << int(c.kind);
    EXPECT_DOUBLE_EQ(b->blk_upd_factor, 0.8) << int(c.kind);
    EXPECT_DOUBLE_EQ(t->t_bal, c.follows ? 800.0 : 123.0) << int(c.kind);
  }
  // A current date beyond the history leaves the factors as they are.
  deal->clock.cur_cdu_date = 20231201;
  first_block()->blk_factor = 0.5;
  ASSERT_EQ(pars(1), "");
  EXPECT_DOUBLE_EQ(first_block()->blk_factor, 0.5);
  first_tranche()->t_kind = 0;
}

} // namespace
