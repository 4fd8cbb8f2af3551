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
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "payment/period/period_loop.h"
#include "payment/period/period_services.h"
#include "payment/period/special_redemption.h"
#include "payment/posting/tranche_mapping.h"
#include "payment/writedowns/writedown_state.h"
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

namespace {

// The special redemption of the next test's run, in the month before a payment month.
constexpr int32_t kLateRedemptionPer = 6;

// The engine's own block flags, interest and posting; the payment months' rules leave the
// script's cash in the account after the interest.
cm_period_services engine_with_scripted_cash() {
  cm_period_services s = cm_engine_period_services();
  s.pay_block_princ = [](cmop deal, int, const char *, payrule *) {
    deal->items.rules.run.cmo_deal_cash = g_cash;
  };
  return s;
}

struct Posted {
  double interest, principal;
};

Posted posted(cmop deal, int32_t trno, int32_t per) {
  cm_read_tranche_extended(deal, trno, per, 1.0, 0);
  return {deal->store.dskio_rec[DSKIOFLD_INTEREST], deal->store.dskio_rec[DSKIOFLD_PRINCIPAL]};
}

struct RedemptionRun {
  double a_bal;          // A's balance after the run
  Posted redeemed, next; // A's records of the redemption month and of the next payment month
  double credit_prin, xint_paid, xint_paid_copy; // A's at the end of the run
};

// Runs PLAINDEAL on the engine's services through period 7, a payment month, with the bond
// value falling by `decline` in period 6. Period 4's rules leave 90,000 in the account; in
// period 6 the bonds owe two months of interest (A 50,000, B 36,666.67).
RedemptionRun run_through_next_payment(double decline) {
  OpenedDeal d;
  EXPECT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
  if (!d.deal) return {};
  cmop deal = d.deal;
  deal->open_mode = OCMODEAL_SEASONED_WAVG;
  deal->bv.has_bvinfo = 1;
  deal->clock.dci.dci_freq = 3;
  deal->clock.endper = deal->clock.startper + kLateRedemptionPer;
  group *g0 = deal->v_groups[0];
  mb &m = g0->run.gp_mb;
  double *bv = g0->run.GP_vbondvals;
  for (int32_t p = 0; p <= kLateRedemptionPer + 2; ++p) {
    m.mb_vcashflow[p] = m.mb_vinterest[p] = 0.0;
    bv[p] = p < kLateRedemptionPer ? 10000000.0 : 10000000.0 - decline;
  }
  g_cash = 90000.0;
  static cm_period_services services;
  services = engine_with_scripted_cash();
  cm_period_run(deal).services = &services;
  TakingTrap trap(deal);
  cm_payloop(deal, 0);
  for (const std::string &msg : trap.messages) ADD_FAILURE() << msg;
  const blkp a = cm_link_block(deal, d.tranche_no(1)->t_blocks);
  const int32_t first = deal->clock.startper;
  const cm_block_writedown &wd = cm_block_wd(deal, a);
  return {a->blk_curbal, posted(deal, 1, first + kLateRedemptionPer - 1),
          posted(deal, 1, first + kLateRedemptionPer), wd.credit_prin, wd.xint_paid,
          wd.xint_paid_copy};
}

} // namespace

// A special redemption's principal and accrued interest are posted in its month; the next
// payment month pays interest on the balance left and nothing of what the redemption paid: its
// interest is not counted again and its principal, kept as paid by credit for its month only,
// is gone from the block's period credits. A decline of 4,333.33 leaves an excess of 1,000,
// which redeems 240,000 of A (a month of its interest per unit, 25,000 / 6,000,000) with the
// month of interest accrued on it since period 5, 1,000.
TEST(SpecialRedemption, TheNextPaymentMonthDoesNotCountTheRedemptionAgain) {
  const RedemptionRun kept = run_through_next_payment(0.0);
  const RedemptionRun cut = run_through_next_payment(13000.0 / 3.0);
  EXPECT_NEAR(kept.a_bal, 6000000.0, kTol) << "without a decline nothing is redeemed";
  EXPECT_EQ(kept.redeemed.principal, 0.0);
  EXPECT_EQ(kept.redeemed.interest, 0.0);
  EXPECT_NEAR(kept.next.interest, 25000.0, kTol);
  EXPECT_NEAR(cut.a_bal, 6000000.0 - 240000.0, kTol);
  EXPECT_NEAR(cut.redeemed.principal, 240000.0, kTol);
  EXPECT_NEAR(cut.redeemed.interest, 1000.0, kTol);
  EXPECT_NEAR(cut.xint_paid_copy, 1000.0, kTol);
  EXPECT_NEAR(cut.next.interest, 25000.0 * (6000000.0 - 240000.0) / 6000000.0, kTol)
      << "the next payment's interest is that of the balance left";
  EXPECT_EQ(cut.next.principal, 0.0);
  EXPECT_EQ(cut.credit_prin, 0.0);
  EXPECT_EQ(cut.xint_paid, 0.0);
}

// At a period's start only what the last special redemption redeemed leaves the blocks' period
// credits; what other steps of its month booked there (an optional redemption's additional
// interest, a payback) stays, and the marks are spent.
TEST(SpecialRedemption, ThePeriodStartTakesOffOnlyTheRedeemedAmounts) {
  struct Case {
    double credit_prin, redeemed_prin, xint_paid, redeemed_xint;
    double credit_after, xint_after;
    const char *why;
  } cases[] = {
      {240000.0, 240000.0, 1000.0, 1000.0, 0.0, 0.0, "only the redemption's amounts"},
      {240250.0, 240000.0, 1010.0, 1000.0, 250.0, 10.0, "the redemption's and a payback"},
      {250.0, 0.0, 10.0, 0.0, 250.0, 10.0, "no redemption: all is kept"},
  };
  for (const Case &c : cases) {
    OpenedDeal d;
    ASSERT_NE(d.deal, nullptr) << text(d.settings.ocmomisc_err_msg1);
    cmop deal = d.deal;
    const blkp a = cm_link_block(deal, d.tranche_no(1)->t_blocks);
    cm_block_writedown &wd = cm_block_wd(deal, a);
    wd.credit_prin = c.credit_prin;
    wd.redeemed_prin = c.redeemed_prin;
    wd.xint_paid = c.xint_paid;
    wd.redeemed_xint = c.redeemed_xint;
    cm_drop_special_redemption_credits(deal);
    EXPECT_NEAR(wd.credit_prin, c.credit_after, kTol) << c.why;
    EXPECT_NEAR(wd.xint_paid, c.xint_after, kTol) << c.why;
    cm_drop_special_redemption_credits(deal);
    EXPECT_NEAR(wd.credit_prin, c.credit_after, kTol) << c.why << ": the marks are spent";
    EXPECT_NEAR(wd.xint_paid, c.xint_after, kTol) << c.why << ": the marks are spent";
  }
}
