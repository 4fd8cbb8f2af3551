// Posting all periods of a pool: the group is cleaned first unless the caller did, n = 0 adds
// nothing, the last cash-flow period, the END rate cell zeroed past the run, and the paid-down
// period in its incremental and final forms.
#include "collateral/groups/pool_drivers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

#include "collateral/groups/period_cleanup.h"
#include "collateral/groups/posting_fixture.h"
#include "deal/items/group_setup.h"
#include "deal/items/pool_record.h"
#include "deal/items/student_loan.h"

namespace {

using PoolDrivers = PoolPosting;

// A pool run of four periods into a group holding old values: cleaned unless `cleaned`, then
// every period added, the last cash-flow period and the paid-down period recorded.
TEST_F(PoolDrivers, PostsEveryPeriodOfThePool) {
  TestPool &a = add_pool(1, 1, 6.0, 0.0);
  for (int32_t cleaned : {0, 1}) {
    SCOPED_TRACE(cleaned);
    cm_cleanup_grp(deal, g1, deal->vect_len + 1);
    g1->run.gp_mb.mb_vprincipal[2] = 7.0;
    g1->gp_paiddown_per = 0;
    g1->gp_last_cf_per = 0;
    ASSERT_EQ(d.run([&] { cm_pool_to_coll(deal, 4, &a.pip, &a.blk, &a.blk, cleaned, 0, 4); }), 0) << d.msg();
    EXPECT_DOUBLE_EQ(g1->run.gp_mb.mb_vprincipal[2], cleaned ? 107.0 : 100.0);
    EXPECT_DOUBLE_EQ(g1->run.gp_mb.mb_vbalance[4], 600.0);
    EXPECT_EQ(g1->gp_last_cf_per, 4);
    EXPECT_EQ(g1->gp_paiddown_per, 4) << "a balance at period n gives n, not n + 1";
  }
  g1->run.gp_mb.mb_vprincipal[2] = 7.0;
  g1->gp_paiddown_per = 0;
  ASSERT_EQ(d.run([&] { cm_pool_to_coll(deal, 0, &a.pip, &a.blk, &a.blk, 0, 0, 4); }), 0) << d.msg();
  EXPECT_EQ(g1->run.gp_mb.mb_vprincipal[2], 0.0) << "n = 0 only cleans";
  EXPECT_EQ(g1->gp_paiddown_per, 0);
  ASSERT_EQ(d.run([&] { cm_pool_to_coll(deal, 3, &a.pip, &a.blk, &a.blk, 1, 1, 4); }), 0) << d.msg();
  EXPECT_EQ(g1->gp_paiddown_per, 3) << "forced";
}

// An END rate item (COLL_END_NETRATE, END_XRS_IO_RATE) with a pool reaching past the run's last
// period: the item's cell after that period starts from 0 before the pool's periods are added,
// and the last period adds the next period's amounts.
TEST_F(PoolDrivers, EndRateCellPastTheRun) {
  const struct {
    const char *what;
    uint32_t bit;
    double *group_run::*item;
    double want_cell; // the pool posts no excess IO (no strip): only the stale 99 goes
  } cases[] = {
      {"END net rate", CMO_COLL_SYM_END_NETRATE, &group_run::GP_vnetrate_amt, 700.0 * 6 / 1200},
      {"END excess IO rate", CMO_COLL_SYM_END_XRS_IO_RATE, &group_run::GP_vxrs_io_amt, 0.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    deal->items.coll_need_flags = c.bit;
    TestPool &a = add_pool(1, 1, 6.0, 0.0);
    // The deal reads no excess IO rate, so the group has no such vector of its own: lend one.
    std::array<double, kCells> xrs_io{};
    if (!g1->run.GP_vxrs_io_amt) g1->run.GP_vxrs_io_amt = xrs_io.data();
    double *item = g1->run.*c.item;
    std::fill(g1->run.GP_vnetrate_amt, g1->run.GP_vnetrate_amt + kCells, 0.0);
    item[4] = 99.0;
    ASSERT_EQ(d.run([&] { cm_pool_to_coll(deal, 5, &a.pip, &a.blk, &a.blk, 1, 0, 3); }), 0)
        << d.msg();
    EXPECT_DOUBLE_EQ(item[4], c.want_cell) << "the old 99 is gone";
    EXPECT_DOUBLE_EQ(g1->run.GP_vnetrate_amt[6], 500.0 * 6 / 1200)
        << "the last period adds the next one";
    if (g1->run.GP_vxrs_io_amt == xrs_io.data()) g1->run.GP_vxrs_io_amt = nullptr;
  }
}

// Paid-down periods of a group with hand-set balances and cash flows.
TEST_F(PoolDrivers, PaidDownPeriod) {
  mb &m = g1->run.gp_mb;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    int32_t q, final_form, start, last_cf, stl;
    int8_t paiddown;
    double bal_q, bal_12, cash_12, bal_at_q_cash;
    int32_t want;
    const char *why;
  } cases[] = {
      {30, 0, 0, 30, 0, 0, 0, 0.0004, 5, 0, 12, "balance 0.0004 and a last cash flow at 12"},
      {30, 0, 0, 30, 0, 0, 0, 0.0004, 0.0004, 0, 0, "nothing found: unchanged"},
      {30, 0, 0, 30, 0, 0, 1000, 0, 0, 0, 30, "a balance at q"},
      {30, 0, 0, 30, 0, 0, nan, 0, 0, 0, 30, "NaN is never small"},
      {20, 0, 25, 30, 0, 0, 1000, 0, 0, 0, 25, "already past q"},
      {20, 1, 0, 30, 0, 0, 1000, 0, 0, 0, 21, "final: a balance at q gives q + 1"},
      {20, 1, 0, 20, 0, 0, 1000, 0, 0, 0, 20, "limited by the last cash-flow period"},
      {20, 1, 0, 30, 0, 1, 0, 0, 0, 0, 21, "the group is still outstanding"},
      {20, 1, 0, 30, 0, 0, 0, 0, 0, 5, 20, "a cash flow at q"},
      {1, 1, 0, 30, 0, 0, 0, 0, 0, 0, 1, "nothing at q <= 1 gives 1"},
      {20, 1, 0, 30, 15, 0, 1000, 0, 0, 0, 15, "limited by the redemption period"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    std::fill(m.mb_vbalance, m.mb_vbalance + kCells, 0.0);
    std::fill(m.mb_vcashflow, m.mb_vcashflow + kCells, 0.0);
    m.mb_vbalance[c.q] = c.bal_q;
    m.mb_vbalance[12] = c.bal_12;
    m.mb_vcashflow[12] = c.cash_12;
    m.mb_vcashflow[c.q] = c.bal_at_q_cash;
    g1->gp_paiddown_per = c.start;
    g1->gp_last_cf_per = c.last_cf;
    g1->gp_stl_per = c.stl;
    g1->gp_paiddown = c.paiddown;
    cm_update_group_paid_down_collatper_for_tranches(deal, g1, c.q, c.final_form);
    EXPECT_EQ(g1->gp_paiddown_per, c.want);
    if (c.final_form) {
      EXPECT_EQ(g1->gp_paiddown, 0);
    }
  }
}

// A student-loan pool posts as any pool until its transfers split it by status. Split from
// period 3 on (the split entry's period is 2), periods 3 and 4 post the whole loan once more
// into its own group (which takes it exactly once), and each cohort's block takes its share of
// the loan's opening balance before its own pass; the deal's current student-loan state is put
// back afterwards.
TEST_F(PoolDrivers, StudentLoanPoolsPostByStatusOnceSplit) {
  TestPool &a = add_pool(1, 1, 6.0, 0.0);
  TestPool &cohort = add_pool(1, 1, 6.0, 0.0); // only its block is used, as a cohort's
  pistl stl{};
  cmpiserv serv{};
  serv.cmpiserv_pistlp = &stl;
  a.pip.pi_cmpiservp = &serv;
  wstl elsewhere{};
  deal->front.cur_loan_wstlp = &elsewhere;
  for (bool split : {false, true}) {
    SCOPED_TRACE(split);
    wstl &w = stl.pistl_wstl;
    if (split) {
      w.wstl_tsf_state = 2;
      w.wstl_tsf_chg = std::make_unique<stl_status_change>();
      w.wstl_tsf_chg->status = CMO_STL_REPAY;
      w.wstl_tsf_chg->period = 2;
      w.wstl_v_tsfp = std::make_unique<std::array<std::unique_ptr<wstltsf>, CMO_STL_NTSF>>();
      (*w.wstl_v_tsfp)[1] = std::make_unique<wstltsf>();
      (*w.wstl_v_tsfp)[1]->wstltsf_frac = 0.25;
      (*w.wstl_v_tsfp)[1]->wstltsf_mbp = &cohort.blk;
    }
    cm_cleanup_grp(deal, g1, deal->vect_len + 1);
    ASSERT_EQ(d.run([&] { cm_pool_to_coll(deal, 4, &a.pip, &a.blk, &a.blk, 1, 0, 4); }), 0) << d.msg();
    for (int32_t p = 1; p <= 4; ++p) {
      EXPECT_DOUBLE_EQ(g1->run.gp_mb.mb_vprincipal[p], 100.0) << p;
      EXPECT_DOUBLE_EQ(g1->run.gp_mb.mb_vbalance[p], 1000.0 - 100.0 * p) << p;
    }
    EXPECT_EQ(g1->gp_paiddown_per, 4);
    EXPECT_DOUBLE_EQ(cohort.blk.mb_vbalance[1], 900.0) << "before the split: untouched";
    EXPECT_DOUBLE_EQ(cohort.blk.mb_vbalance[2], split ? 800.0 * 0.25 : 800.0);
    EXPECT_DOUBLE_EQ(cohort.blk.mb_vbalance[3], split ? 700.0 * 0.25 : 700.0);
    EXPECT_EQ(deal->front.cur_loan_wstlp, &elsewhere);
  }
  deal->front.cur_loan_wstlp = nullptr;
  a.pip.pi_cmpiservp = nullptr;
}

} // namespace
