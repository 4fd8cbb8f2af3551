// Credit-enhancement funds during a run: claim buckets rolled forward with interest on what is
// deferred, the reinvestment interest of a fund, the excess above a reserve fund's balance cap
// sent to its destination, the close-out, and the net claim a credit's shadow block shows.
#include "payment/enhancement/credit_funds.h"

#include <gtest/gtest.h>

#include "parser/features/daycount_rates.h"
#include "payment/enhancement/credit_availability.h"
#include "payment/enhancement/credit_fixture.h"

namespace {

constexpr double kTol = 1e-9;

cmo_intrate_owner rate_of(double value) {
  auto rate = std::make_unique<intrate>();
  rate->value.value = value;
  return cmo_intrate_owner(rate.release());
}

// The period's claim joins the deferred claim; claim and earlier interest earn 12 / 1200 alike;
// the not-given marker counts as nothing.
TEST(CreditFunds, ClaimBucketsRollForward) {
  CreditDeal d;
  credp fg = d.add("FG", CMO_CRED_FINANCIAL_GUARANTY);
  ASSERT_NE(fg, nullptr);
  cbtp b = cm_get_cred_cbtp(&d.deal, fg, nullptr, 1);
  cbtp unset = cm_get_cred_cbtp(&d.deal, fg, nullptr, 1);
  ASSERT_TRUE(b && unset);
  b->cbt_rate = rate_of(12.0);
  unset->cbt_rate = rate_of(12.0);
  b->cbt_deferred = 1000.0;
  b->cbt_deferred_int = 100.0;
  b->cbt_new_claim = 400.0;
  b->cbt_period_work[0] = b->cbt_period_work[1] = 7.0;
  unset->cbt_deferred = unset->cbt_deferred_int = CMO_CBT_NOT_GIVEN;
  cm_update_cred_claim_buckets_at_period_start(&d.deal, fg);
  EXPECT_NEAR(b->cbt_deferred, 1400.0, kTol);
  EXPECT_EQ(b->cbt_new_claim, 0.0);
  EXPECT_NEAR(b->cbt_period_int, 15.0, kTol);
  EXPECT_NEAR(b->cbt_deferred_int, 115.0, kTol);
  EXPECT_EQ(b->cbt_period_work[0], 0.0);
  EXPECT_EQ(b->cbt_period_work[1], 0.0);
  EXPECT_EQ(unset->cbt_period_int, 0.0);
}

// A month of 30/360 interest at 6 %/yr: on a reserve fund's balance, on a guaranty's payout to
// date; nothing on a value below 0.0005, and none with the credits ignored deal-wide.
TEST(CreditFunds, ReinvestmentInterest) {
  struct Case {
    int8_t kind;
    double balance, payout;
    int32_t ignore;
    double interest;
  };
  const Case cases[] = {{CMO_CRED_RESERVE_FUND, 100000.0, 0.0, 0, 500.0},
                        {CMO_CRED_FINANCIAL_GUARANTY, 100000.0, 20000.0, 0, 100.0},
                        {CMO_CRED_RESERVE_FUND, 0.0004, 0.0, 0, 0.0},
                        {CMO_CRED_RESERVE_FUND, 100000.0, 0.0, 2, 0.0},
                        {CMO_CRED_RESERVE_FUND, 100000.0, 0.0, 3, 500.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << "/" << c.ignore);
    CreditDeal d;
    credp cr = d.add("CE", c.kind);
    ASSERT_NE(cr, nullptr);
    cr->cr_reinvest_rate = rate_of(6.0);
    d.balance(cr) = c.balance;
    d.payout(cr) = c.payout;
    d.handle.ocmo_ignore_credits = c.ignore;
    credit_fund_earns_interest(&d.deal, cr);
    EXPECT_NEAR(cr->cr_run_work[CMO_CRW_INT_PERIOD], c.interest, kTol);
    EXPECT_NEAR(cr->cr_run_work[CMO_CRW_INT_ACCUM], c.interest, kTol);
    const bool guaranty = c.kind == CMO_CRED_FINANCIAL_GUARANTY;
    EXPECT_NEAR(d.balance(cr), c.balance + (guaranty ? 0.0 : c.interest), kTol);
    EXPECT_NEAR(d.payout(cr), c.payout + (guaranty ? c.interest : 0.0), kTol);
  }
}

// A reserve fund of 100,000 capped at 80,000 draws 20,000: without EXCESS_TO it leaves the deal,
// with CASH it joins the deal's cash (no root class), to a block it is the block's interest
// (not with the credits' payouts ignored); a letter of credit never draws.
TEST(CreditFunds, ExcessAboveTheCapGoesToItsDestination) {
  struct Case {
    int8_t kind;
    int32_t excess_to, ignore;
    double drawn, cash, block_int;
  };
  const Case cases[] = {
      {CMO_CRED_RESERVE_FUND, 0, 0, 20000.0, 0.0, 0.0},
      {CMO_CRED_RESERVE_FUND, CMO_CRED_EXTERNAL, 0, 20000.0, 0.0, 0.0},
      {CMO_CRED_RESERVE_FUND, CMO_CRED_CASH, 0, 20000.0, 20000.0, 0.0},
      {CMO_CRED_RESERVE_FUND, 2, 0, 20000.0, 0.0, 20000.0},
      {CMO_CRED_RESERVE_FUND, 2, 3, 20000.0, 0.0, 0.0},
      {CMO_CRED_RESERVE_FUND, CMO_CRED_COLLAT, 0, 20000.0, 0.0, 0.0},
      {CMO_CRED_LETTER_OF_CREDIT, CMO_CRED_CASH, 0, 0.0, 0.0, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << "/" << c.excess_to << "/" << c.ignore);
    CreditDeal d;
    credp cr = d.add("CE", c.kind);
    ASSERT_NE(cr, nullptr);
    cr->cr_has_balance_cap = 1;
    cr->cr_balance_cap = 80000.0;
    cr->cr_excess_to = c.excess_to;
    d.balance(cr) = 100000.0;
    d.handle.ocmo_ignore_credits = c.ignore;
    cm_excess_credit_balance(&d.deal, cr, CMO_EXCESS_END_OF_RULES);
    EXPECT_NEAR(d.balance(cr), 100000.0 - c.drawn, kTol);
    EXPECT_NEAR(cr->cr_run_work[CMO_CRW_EXCESS_DRAWN], c.drawn, kTol);
    EXPECT_NEAR(cr->cr_run_work[CMO_CRW_WITHDRAWALS], c.drawn, kTol);
    EXPECT_NEAR(d.deal.items.rules.run.cmo_deal_cash, c.cash, kTol);
    EXPECT_NEAR(d.blk(2)->blk_int_paid, c.block_int, kTol);
  }
}

// Without a cap nothing is excess; the close-out empties reserve funds only; the shadow block
// shows the net claim.
TEST(CreditFunds, CloseOutAndNetClaim) {
  CreditDeal d;
  credp rf = d.add("RF", CMO_CRED_RESERVE_FUND);
  credp loc = d.add("LOC", CMO_CRED_LETTER_OF_CREDIT);
  ASSERT_TRUE(rf && loc);
  d.balance(rf) = 5000.0;
  d.balance(loc) = 3000.0;
  cm_excess_credit_balance(&d.deal, rf, CMO_EXCESS_END_OF_RULES);
  EXPECT_EQ(d.balance(rf), 5000.0);
  rf->cr_block = d.blk(1);
  d.blk(1)->blk_prin_paid = 9.0;
  cm_credit_closeout(&d.deal);
  EXPECT_EQ(d.balance(rf), 0.0);
  EXPECT_EQ(d.balance(loc), 3000.0);
  EXPECT_EQ(d.blk(1)->blk_int_paid, 5000.0) << "the draw is the period's net claim";
  EXPECT_EQ(d.blk(1)->blk_prin_paid, 0.0);
  rf->cr_block = nullptr;
  EXPECT_NEAR(cm_calc_credit_net_claim(rf, 100.0, 30.0, 5.0), 65.0, kTol);
  EXPECT_NEAR(cm_calc_credit_net_claim(loc, 100.0, 30.0, 5.0), 75.0, kTol);
  EXPECT_EQ(cm_calc_credit_net_claim(rf, 0.1 + 0.2, 0.3, 0.0), 0.0) << "a rounding residue";
}

} // namespace

namespace {

// At a period's start a credit's period amounts go to 0 and its balance and payout to date are
// kept as of the start; the claim buckets and interest of the period are untouched.
TEST(CreditFunds, PeriodAmountsStartAtZero) {
  CreditDeal d;
  credp rf = d.add("RF", CMO_CRED_RESERVE_FUND);
  ASSERT_NE(rf, nullptr);
  for (double &v : rf->cr_run_work) v = 3.0;
  d.balance(rf) = 700.0;
  d.payout(rf) = 40.0;
  cm_reset_credit_period_amounts(&d.deal);
  for (const int32_t slot : {CMO_CRW_DEPOSITS, CMO_CRW_WITHDRAWALS, CMO_CRW_EXCESS_DRAWN,
                             CMO_CRW_SHORTFALL_PAYOUTS, CMO_CRW_LOSS_PAYOUTS})
    EXPECT_EQ(rf->cr_run_work[slot], 0.0) << slot;
  EXPECT_EQ(rf->cr_run_work[CMO_CRW_INT_ACCUM], 3.0);
  EXPECT_EQ(rf->cr_ref_balance, 700.0);
  EXPECT_EQ(rf->cr_ref_total_payout, 40.0);
}

} // namespace
