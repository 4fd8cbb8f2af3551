// The special redemption of a month without payment rules, on PLAINDEAL (A: 6,000,000 at 5%, B:
// 4,000,000 at 5.5%, both monthly on 30/360) opened as a seasoned deal with bond-value
// information and made to pay every third period (1, 4, 7). The rules of the payment months
// are stood in for: they leave the script's cash in the account and pay nothing. In period 5,
// a month without payment rules, the bonds owe two months of interest since their last payment
// in period 4 (A 50,000, B 36,666.67) and the bond value's decline since then; against it stand
// the account's cash and period 6's collateral interest.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/ocmo_deal.h"
#include "deal/items/blocks.h"
#include "deal/items/group_record.h"
#include "deal/runstate/groups.h"
#include "payment/period/period_fixture.h"
#include "payment/period/period_loop.h"
#include "payment/posting/tranche_mapping.h"
#include "support/taking_trap.h"

namespace {

constexpr double kTol = 1e-6;
constexpr int32_t kRedemptionPer = 5;

double g_cash = 0.0;

int32_t collat_period(cmop deal) { return deal->curper - deal->clock.startper + 1; }

const cm_period_services kPayNothing = {
    [](cmop) {},
    [](cmop, int32_t) {},
    [](cmop) -> int32_t { return 0; },
    [](cmop deal) { deal->items.rules.run.cmo_deal_cash = g_cash; },
    [](cmop, int, const char *, payrule *) {},
};

} // namespace

// Cases: the excess of what is due over what is available, and where it is redeemed. A block
// redeemed for `a` takes a off the excess times its cover, its month of interest per unit of
// balance (A 25,000 / 6,000,000); it is paid a and the month of interest accrued on a.
TEST(SpecialRedemption, RedeemsTheExcessBlockByBlock) {
  struct Case {
    double cash, next_interest, bv_before, bv_now;
    uint8_t pay_to;
    double a_bal, b_bal, cash_after, bv_before_after;
    const char *why;
  };
  const Case cases[] = {
      {300000.0, 110000.0 / 3.0, 10000000.0, 9749000.0, 0,
       // due 86,666.67 + 251,000; available 336,666.67: excess 1,000 = 240,000 of A at
       // 25,000 / 6,000,000, with 1,000 of interest.
       6000000.0 - 240000.0, 4000000.0, 300000.0 - 241000.0, 10000000.0 - 240000.0,
       "an excess of 1,000 redeems some of A"},
      {300000.0, 110000.0 / 3.0, 10000000.0, 9749999.991, 0, 6000000.0, 4000000.0, 300000.0,
       10000000.0, "an excess of 0.009 redeems nothing"},
      {300000.0, 110000.0 / 3.0, 10000000.0, 10000000.0, 0, 6000000.0, 4000000.0, 300000.0,
       10000000.0, "the cash covers what is due"},
      {8000000.0, 110000.0 / 3.0, 10000000.0, 2020000.0, 0,
       // excess 30,000: all of A (taking 25,000 off), then 5,000 / (18,333.33 / 4,000,000) of B.
       0.0, 4000000.0 - 5000.0 / (55000.0 / 3.0 / 4000000.0),
       8000000.0 - 6025000.0 - 5000.0 / (55000.0 / 3.0 / 4000000.0) - 5000.0,
       10000000.0 - 6000000.0 - 5000.0 / (55000.0 / 3.0 / 4000000.0),
       "A is redeemed whole, B takes the rest"},
      {300000.0, 110000.0 / 3.0, 0.0, 9749000.0, 1,
       // PAY_TO: the bond value before is the bonds' balance, 10,000,000.
       6000000.0 - 240000.0, 4000000.0, 59000.0, -240000.0,
       "with PAY_TO the bonds' balance is the bond value before"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    OpenedDeal d;
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    deal->open_mode = OCMODEAL_SEASONED_WAVG;
    deal->bv.has_bvinfo = 1;
    deal->bv.cmo_bv_pay_to = c.pay_to;
    deal->clock.dci.dci_freq = 3;
    deal->clock.endper = deal->clock.startper + kRedemptionPer - 1;
    group *g0 = deal->v_groups[0];
    mb &m = g0->run.gp_mb;
    double *bv = g0->run.GP_vbondvals;
    ASSERT_NE(bv, nullptr);
    for (int32_t p = 0; p <= kRedemptionPer + 1; ++p) {
      m.mb_vcashflow[p] = m.mb_vinterest[p] = 0.0;
      bv[p] = 0.0;
    }
    bv[kRedemptionPer - 1] = c.bv_before;
    bv[kRedemptionPer] = c.bv_now;
    m.mb_vinterest[kRedemptionPer + 1] = c.next_interest;
    g_cash = c.cash;
    cm_period_run(deal).services = &kPayNothing;
    TakingTrap trap(deal);
    cm_payloop(deal, 0);
    for (const std::string &msg : trap.messages) ADD_FAILURE() << msg;
    ASSERT_EQ(collat_period(deal), kRedemptionPer);
    const blkp a = cm_link_block(deal, d.tranche_no(1)->t_blocks);
    const blkp b = cm_link_block(deal, d.tranche_no(2)->t_blocks);
    EXPECT_NEAR(a->blk_curbal, c.a_bal, kTol);
    EXPECT_NEAR(b->blk_curbal, c.b_bal, kTol);
    EXPECT_NEAR(a->blk_prin_paid, 6000000.0 - c.a_bal, kTol);
    EXPECT_NEAR(deal->items.rules.run.cmo_deal_cash, c.cash_after, kTol);
    EXPECT_NEAR(bv[kRedemptionPer - 1], c.bv_before_after, kTol);
  }
}
