// Collateral balances: months back from the current period, the pure-IO group's notional
// balance, the starting balance before the first period, the start balance rebuilt from the end
// balance, COLL_BAL and COLL_ENDBAL, and partial prepayments.
//
// Group 1's balance cells are 1000 - 10 p (p = 0 .. 10), its notional cells 500 - p; payment-rule
// periods are 3, 6, 9, ... and the run starts at deal period 1.
#include "collateral/groups/coll_balances.h"

#include <gtest/gtest.h>

#include "collateral/groups/coll_queries.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/memory_blocks.h"
#include "collateral/groups/quarterly_deal.h"

namespace {

struct CollBalances : QuarterlyDeal {
  group *g = nullptr;
  void SetUp() override {
    QuarterlyDeal::SetUp();
    ASSERT_EQ(d.run([&] { g = cm_setup_group(deal, 1); }), 0) << d.msg();
    mb &b = g->run.gp_mb;
    if (!b.mb_vnotional) b.mb_vnotional = cmo_alloc_vector<double>(deal, 31);
    for (int32_t p = 0; p <= 10; ++p) {
      b.mb_vbalance[p] = 1000.0 - 10 * p;
      b.mb_vnotional[p] = 500.0 - p;
    }
  }
};

TEST_F(CollBalances, MonthsBack) {
  struct Case {
    int32_t per, months;
    int8_t pure_io;
    double want;
    const char *why;
  } cases[] = {
      {3, 0, 0, 970, "the end of the current period"},
      {3, 1, 0, 980, "its start"},
      {3, 3, 0, 1000, "cell 0"},
      {3, -1, 0, 960, "one period ahead"},
      {0, 0, 0, 1000, "period 0 without history: the starting balance"},
      {3, 1, 1, 498, "a pure-IO group reads its notional balance"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    deal->clock.collatper = c.per;
    g->gp_pure_io = c.pure_io;
    EXPECT_EQ(cm_coll_bal_lagmon(deal, 1, c.months), c.want);
  }
  g->gp_pure_io = 0;
  deal->clock.collatper = 1;
  g->run.gp_mb.mb_vbalance[0] = 0;
  EXPECT_EQ(cm_coll_bal_lagmon(deal, 1, 1), 0.0) << "the starting balance is 0";
}

// Before the first period a start balance of 0 is rebuilt from the end balance, the period's
// total principal and its net loss.
TEST_F(CollBalances, StartBalanceRebuilt) {
  deal->clock.collatper = 0;
  mb &b = g->run.gp_mb;
  for (double **v : {&b.mb_vlossprincipal, &b.mb_vrecovprincipal})
    if (!*v) *v = cmo_alloc_vector<double>(deal, 31);
  b.mb_vbalance[0] = 0;
  b.mb_vprincipal[0] = 40;
  b.mb_vlossprincipal[0] = 7;
  b.mb_vrecovprincipal[0] = 2;
  // The end balance of period 0 is cell 0 (0), so the start balance is 0 + 40 + (7 - 2).
  EXPECT_EQ(cm_coll_prev_bal(deal, 1), 45);
  deal->clock.collatper = 4;
  EXPECT_EQ(cm_coll_prev_bal(deal, 1), 970);
}

// COLL_BAL: lag 0 the start of the period, lag -1 one period earlier, a summed query the start
// of the distribution period; COLL_ENDBAL the end of the current period whatever the lag.
TEST_F(CollBalances, CollBalItems) {
  deal->clock.collatper = 5;
  struct Case {
    int32_t code, lag;
    double want;
    const char *why;
  } cases[] = {
      {CMO_COLL_P_COLL_BAL, 0, 960, "the start of period 5"},
      {CMO_COLL_P_COLL_BAL, -1, 970, "the start of period 4"},
      {CMO_COLL_P_COLL_BAL, 1, 970, "the start of the distribution period 4 to 6"},
      {CMO_COLL_P_COLL_ENDBAL, 0, 950, "the end of period 5"},
      {CMO_COLL_P_COLL_ENDBAL, 1, 950, "whatever the lag"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(cm_coll_p_misc(deal, c.code, 1, c.lag), c.want);
  }
}

TEST_F(CollBalances, PartialPrepayments) {
  deal->clock.collatper = 2;
  EXPECT_EQ(cm_coll_part_prepay_lagmon(deal, 1, 1, 0), 0.0) << "no vector";
  double *to_due = g->run.GP_vpartprepay_ovrd = cmo_alloc_vector<double>(deal, 31);
  double *from_due = g->run.GP_vratedue_ovrd = cmo_alloc_vector<double>(deal, 31);
  to_due[0] = 3;
  to_due[1] = 4;
  to_due[2] = 5;
  from_due[2] = 9;
  EXPECT_EQ(cm_coll_part_prepay_lagmon(deal, 1, 1, 0), 5);
  EXPECT_EQ(cm_coll_part_prepay_lagmon(deal, 1, 1, 1), 4);
  EXPECT_EQ(cm_coll_part_prepay_lagmon(deal, 1, 1, 5), 3) << "before the run: cell 0";
  EXPECT_EQ(cm_coll_part_prepay_lagmon(deal, 1, 0, 0), 9);
}

} // namespace
