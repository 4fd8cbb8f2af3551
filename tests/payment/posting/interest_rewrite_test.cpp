// The first period's rewrite of the interest of the period before: the interest of each block
// from its coupon and the balance its factors (or its lagged balance) give, by the factor lag;
// the refusal of rewrites the deal does not allow; and the posting's conditions for it.
#include <gtest/gtest.h>

#include "payment/posting/interest_rewrite.h"
#include "payment/posting/posting_fixture.h"
#include "payment/posting/record_writes.h"
#include "payment/writedowns/writedown_state.h"

namespace {

// Tranche 1 in the run's first period (2, after period 1): block A (original balance 1000,
// factors 0.9 and 0.8, lagged balance 700, coupon 6, quarterly) and half the interest of block B
// (original 500, factors 0.6 and 0.5, lagged 300, coupon 4, monthly). Period 1's record shows
// principal 10 and interest 9.
struct RewriteDeal : PostingDeal {
  // Block A is linked before block B, which makes B the last block of the tranche; the test of a
  // last block that does not pay relies on this order.
  block &a = paid_block(tranches[1], 0.0, 0.0, 1000.0);
  block &b = paid_block(tranches[1], 0.0, 0.0, 500.0, 1.0, 0.5);
  RewriteDeal() : PostingDeal(2) {
    set(a, 1000.0, 0.9, 0.8, 700.0, 6.0, 3);
    set(b, 500.0, 0.6, 0.5, 300.0, 4.0, 1);
    cmo_posting_fields &p = switches();
    // These three switches are on from the start, so a test of the posting's conditions can turn
    // off one at a time and see that this one alone prevents the rewrite.
    p.int_rewrite_flag = 1;
    p.pre_start_per = 1;
    tranches[1].t_first_int_rewrite = 1;
    // The deal steps back to period 1 just long enough to write that period's record: interest 9,
    // principal 10, cash flow 19 and balance 1500.
    deal.curper = 1;
    wr_one_tranche_per(&deal, &tranches[1], 9.0, 10.0, 19.0, 1500.0);
    // The current and the starting period move to 2 together, which makes this the run's first
    // period and leaves period 1 as the one to rewrite.
    deal.curper = deal.clock.startper = 2;
    deal.curdate = 20240225;
  }
  void set(block &k, double origbal, double factor, double second, double lagged, double coupon,
           uint8_t freq) {
    k.blk_origbal = origbal;
    k.blk_factor = factor;
    k.blk_upd_factor = second;
    k.blk_lagged_bal = lagged;
    k.blk_origcpn = coupon;
    k.blk_cur_freq = freq;
    k.blk_pay_at_payrule_dates = 1;
  }
  // Reads tranche 1's record of period 1, the one the fixture wrote with interest 9, so an
  // unchanged 9 means that no rewrite took place.
  double interest0() { return stored(1, 1)[DSKIOFLD_INTEREST]; }
  double cashflow0() { return stored(1, 1)[DSKIOFLD_CASHFLOW]; }
};

// Each block adds coupon x balance / 1200 x months, times its interest share; 1200 turns a yearly
// percentage into a monthly rate. With lag 2, A gives 6 x 900 / 1200 x 3 = 13.5 and B gives 4 x
// 300 x 0.5 / 1200 = 0.5, together 14. Lag 1 gives 12 + 0.4167, and lag 0 gives 10.5 + 0.5 = 11.
TEST(InterestRewrite, TheFactorLagChoosesTheBalanceTheInterestRanOn) {
  struct Case {
    int32_t lag;
    double expected;
    const char *why;
  } cases[] = {
      {2, 6 * 900.0 / 1200 * 3 + 4 * 300.0 * 0.5 / 1200, "lag beyond the period: first factors"},
      {1, 6 * 800.0 / 1200 * 3 + 4 * 250.0 * 0.5 / 1200, "lag of the period: second factors"},
      {0, 6 * 700.0 / 1200 * 3 + 4 * 300.0 * 0.5 / 1200, "no lag: the lagged balances"},
  };
  for (const Case &c : cases) {
    RewriteDeal d;
    d.switches().factor_lag = c.lag;
    rewrite_tr_int(&d.deal, &d.tranches[1], 1);
    EXPECT_NEAR(d.interest0(), c.expected, 1e-12) << c.why;
    // The cash flow is built again from the stored principal of 10 and the new interest, so with
    // lag 2 it goes from 19 to 24.
    EXPECT_NEAR(d.cashflow0(), 10.0 + c.expected, 1e-12) << c.why;
    // The rewrite deals with an earlier period, yet the deal's current period and date must read
    // the same afterwards, since the posting of period 2 goes on from them.
    EXPECT_EQ(d.deal.curper, 2) << c.why;
    EXPECT_EQ(d.deal.curdate, 20240225) << c.why;
  }
}

TEST(InterestRewrite, AFactorOfABlockWithoutOriginalBalanceIsTheBalance) {
  RewriteDeal d;
  d.switches().factor_lag = 2;
  // With no original balance to multiply, the factor 0.6 itself is the balance, so B adds only 4 x
  // 0.6 x 0.5 / 1200 = 0.001 to A's 13.5.
  d.b.blk_origbal = 0.0;
  rewrite_tr_int(&d.deal, &d.tranches[1], 1);
  EXPECT_NEAR(d.interest0(), 6 * 900.0 / 1200 * 3 + 4 * 0.6 * 0.5 / 1200, 1e-12);
}

TEST(InterestRewrite, NoInterestWhenTheLastBlockDoesNotPayInThatPeriod) {
  RewriteDeal d;
  // With the payment-rule dates switched off, the stage decides when B pays. Its first payment
  // period is 9, so B does not pay in period 1.
  d.b.blk_pay_at_payrule_dates = 0;
  d.b.blk_base_stage.stage_first_pay_per = 9;
  d.b.blk_base_stage.stage_freq = 1;
  rewrite_tr_int(&d.deal, &d.tranches[1], 1);
  // A alone would have earned interest, but the last block decides for the whole tranche: the
  // interest becomes 0 and the cash flow falls to the principal of 10.
  EXPECT_EQ(d.interest0(), 0.0);
  EXPECT_EQ(d.cashflow0(), 10.0);
}

TEST(InterestRewrite, ARewriteTheDealDoesNotAllowIsReportedAndGoesOn) {
  struct Case {
    uint8_t flag, mode;
    const char *why;
  } cases[] = {{0, 0, "rewrites not wanted"}, {1, 2, "rewrite mode 2"}};
  for (const Case &c : cases) {
    RewriteDeal d;
    d.switches().int_rewrite_flag = c.flag;
    d.switches().int_rewrite_mode = c.mode;
    d.switches().factor_lag = 0;
    cm_thread_get_cmoerrp(&d.deal)->errchk_level = 0;
    // The trap collects the messages, so the test can check that exactly one was raised and still
    // look at the record afterwards.
    TakingTrap trap(&d.deal, true);
    rewrite_tr_int(&d.deal, &d.tranches[1], 1);
    EXPECT_EQ(trap.messages, std::vector<std::string>{CMO_MSG_REWRITE_TR_INT_NEVER}) << c.why;
    // The report does not stop the rewrite: the record holds the lag 0 interest of 11 and not the
    // earlier 9.
    EXPECT_NEAR(d.interest0(), 10.5 + 0.5, 1e-12) << c.why;
  }
}

TEST(InterestRewrite, ThePostingRewritesOnlyInTheFirstPeriodWithEverySwitchOn) {
  struct Case {
    void (*set)(RewriteDeal &d);
    bool rewritten;
    const char *why;
  } cases[] = {
      {[](RewriteDeal &) {}, true, "every switch on"},
      {[](RewriteDeal &d) { d.switches().int_rewrite_flag = 0; }, false, "not wanted"},
      {[](RewriteDeal &d) { d.tranches[1].t_first_int_rewrite = 0; },
       false, "not wanted for the tranche"},
      {[](RewriteDeal &d) { d.switches().int_rewrite_mode = 2; }, false, "mode 2"},
      {[](RewriteDeal &d) { d.switches().pre_start_per = 0; }, false, "a gap before the start"},
      {[](RewriteDeal &d) { d.tranches[1].t_no_int_rewrite = 1; }, false, "NO_INT_REWRITE"},
      {[](RewriteDeal &d) { d.switches().no_int_rewrite = 1; }, false, "the deal's no-rewrite"},
      {[](RewriteDeal &d) {
         // In single mode with tranche 0 chosen, tranche 1's record is not written, and so its
         // earlier interest is not rewritten either.
         d.deal.store.pay_tranches_where = CMO_PAY_TRANCHES_SINGLE;
         d.deal.store.single_trno = 0;
       },
       false, "the tranche is not written"},
  };
  for (const Case &c : cases) {
    RewriteDeal d;
    d.switches().factor_lag = 0;
    c.set(d);
    EXPECT_EQ(d.post(), std::vector<std::string>{}) << c.why;
    // Single mode changes which slot a record is read from, so the mode goes back to memory before
    // tranche 1's record is looked at.
    d.deal.store.pay_tranches_where = CMO_PAY_TRANCHES_MEMORY;
    EXPECT_NEAR(d.interest0(), c.rewritten ? 10.5 + 0.5 : 9.0, 1e-12) << c.why;
  }
}

} // namespace
