// The payout of credit enhancements: the rounding rule, rounding a block's principal payment
// through a reserve fund (up when the fund can afford the top-up, else down with the fund taking
// the remainder), losses within a guaranty's total payout cap, the walk over the credits in
// order, the caller's credit switch for the surplus block and FOR lists, and the payouts'
// entries in the waterfall report.
#include "payment/enhancement/credit_payout.h"

#include <gtest/gtest.h>

#include "deal/items/pay_whats.h"
#include "deal/items/waterfall_records.h"
#include "payment/enhancement/credit_fixture.h"
#include "payment/enhancement/credit_funds.h"
#include "payment/rules/credit_payout_seam.h"

namespace {

constexpr double kTol = 1e-9;

TEST(CreditPayout, RoundingRule) {
  struct Case {
    double amount, unit, limit, cap, adjustment;
  };
  const Case cases[] = {
      {1234.56, 100.0, 1000.0, -1.0, 65.44}, // topped up to 1300
      {1234.56, 100.0, 50.0, -1.0, -34.56},  // the fund cannot afford it: rounded down to 1200
      {1200.004, 100.0, 1000.0, -1.0, 0.0},  // within half a cent of a multiple
      {1234.56, 100.0, 1000.0, 20.0, 20.0},  // cut to the block's balance
  };
  for (const Case &c : cases)
    EXPECT_NEAR(cm_round_pmt(c.amount, c.unit, c.limit, c.cap), c.adjustment, kTol) << c.amount;
}

TEST(CreditPayout, RoundingThroughAReserveFund) {
  struct Case {
    double balance, payment, paid, balance_after;
  };
  const Case cases[] = {{1000.0, 1300.0, 65.44, 934.56}, {50.0, 1200.0, -34.56, 84.56}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.balance);
    CreditDeal d;
    credp rf = d.rounding_fund(c.balance);
    ASSERT_NE(rf, nullptr);
    double amount = 1234.56;
    const double paid = cm_pay_credits(&d.deal, CMO_ENTITY_BLOCK, 1, CMO_COVER_ROUNDING,
                                       CMO_PAYWHAT_PRINCIPAL, &amount, 1, 1);
    EXPECT_NEAR(paid, c.paid, kTol);
    EXPECT_NEAR(amount, c.payment, kTol);
    EXPECT_NEAR(d.balance(rf), c.balance_after, kTol);
    EXPECT_NEAR(d.payout(rf), c.paid, kTol);
    EXPECT_NEAR(rf->cr_run_work[CMO_CRW_LOSS_PAYOUTS], c.paid, kTol);
  }
}

// A guaranty with 990,000 paid of a 1,000,000 total payout cap covers 10,000 of a 50,000 loss;
// a reserve fund after it pays from its balance; without updating nothing is booked.
TEST(CreditPayout, LossesWalkTheCreditsInOrderWithinTheirCaps) {
  CreditDeal d;
  credp fg = d.add("FG", CMO_CRED_FINANCIAL_GUARANTY);
  credp rf = d.add("RF", CMO_CRED_RESERVE_FUND);
  ASSERT_TRUE(fg && rf);
  for (credp c : {fg, rf}) {
    d.on_blocks(c, {1});
    c->cr_covers_losses[CMO_CRED_LOSS_HAZARD] = 1;
  }
  fg->cr_has_total_payout_cap = 1;
  fg->cr_total_payout_cap = 1000000.0;
  d.payout(fg) = 990000.0;
  d.balance(rf) = 15000.0;
  double amount = 50000.0;
  EXPECT_NEAR(cm_pay_credits(&d.deal, CMO_ENTITY_BLOCK, 1, CMO_COVER_LOSSES, CMO_CRED_LOSS_HAZARD,
                             &amount, 0, 1),
              25000.0, kTol);
  EXPECT_NEAR(amount, 25000.0, kTol);
  EXPECT_EQ(d.payout(fg), 990000.0) << "not updating";
  amount = 50000.0;
  EXPECT_NEAR(cm_pay_credits(&d.deal, CMO_ENTITY_BLOCK, 1, CMO_COVER_LOSSES, CMO_CRED_LOSS_HAZARD,
                             &amount, 1, 1),
              25000.0, kTol);
  EXPECT_NEAR(amount, 25000.0, kTol);
  EXPECT_NEAR(d.payout(fg), 1000000.0, kTol);
  EXPECT_NEAR(d.balance(rf), 0.0, kTol);
  EXPECT_NEAR(rf->cr_run_work[CMO_CRW_WITHDRAWALS], 15000.0, kTol);
  amount = 100.0;
  EXPECT_EQ(cm_pay_credits(&d.deal, CMO_ENTITY_BLOCK, 2, CMO_COVER_LOSSES, CMO_CRED_LOSS_HAZARD,
                           &amount, 1, 1),
            0.0)
      << "block 2 is not covered";
  amount = 100.0;
  EXPECT_EQ(cm_pay_credits(&d.deal, CMO_ENTITY_BLOCK, 1, CMO_COVER_LOSSES, CMO_CRED_LOSS_FRAUD,
                           &amount, 1, 1),
            0.0)
      << "another loss kind";
  amount = 4e-5;
  d.balance(rf) = 1000.0;
  EXPECT_EQ(cm_pay_credits(&d.deal, CMO_ENTITY_BLOCK, 1, CMO_COVER_LOSSES, CMO_CRED_LOSS_HAZARD,
                           &amount, 1, 1),
            0.0)
      << "an amount below 5e-5 ends the walk";
}

// With the caller's switch at 1, shortfalls of the surplus block are never covered; other
// blocks' are; a FOR list restricts the cover to the blocks it names.
TEST(CreditPayout, SurplusBlockAndForLists) {
  CreditDeal d;
  credp rf = d.add("RF", CMO_CRED_RESERVE_FUND);
  ASSERT_NE(rf, nullptr);
  d.on_blocks(rf, {1, 2});
  rf->cr_covers_shortfalls[CMO_SHORTFALL_INTEREST] = 1;
  d.balance(rf) = 1000.0;
  d.deal.blocks.cmo_surplus_blkno = 2;
  d.handle.ocmo_ignore_credits = 1;
  double amount = 100.0;
  EXPECT_EQ(cm_pay_credits(&d.deal, CMO_ENTITY_BLOCK, 2, CMO_COVER_SHORTFALLS, CMO_SHORTFALL_INTEREST,
                           &amount, 1, 1),
            0.0);
  EXPECT_EQ(cm_pay_credits(&d.deal, CMO_ENTITY_BLOCK, 1, CMO_COVER_SHORTFALLS, CMO_SHORTFALL_INTEREST,
                           &amount, 1, 1),
            100.0);
  EXPECT_EQ(rf->cr_run_work[CMO_CRW_SHORTFALL_PAYOUTS], 100.0);
  d.handle.ocmo_ignore_credits = 0;
  int32_t only_two[1] = {2};
  rf->cr_shortfall_for[CMO_SHORTFALL_INTEREST] = only_two;
  rf->cr_n_shortfall_for[CMO_SHORTFALL_INTEREST] = 1;
  EXPECT_EQ(cm_credit_covered(&d.deal, rf, CMO_ENTITY_BLOCK, 1, CMO_COVER_SHORTFALLS,
                              CMO_SHORTFALL_INTEREST),
            -1);
  EXPECT_EQ(cm_credit_covered(&d.deal, rf, CMO_ENTITY_BLOCK, 2, CMO_COVER_SHORTFALLS,
                              CMO_SHORTFALL_INTEREST),
            1);
}

// The shortfall and writedown steps' call: entity type, number, cover and kind, booked.
TEST(CreditPayout, TheShortfallStepsCallPaysAndBooks) {
  CreditDeal d;
  credp rf = d.add("RF", CMO_CRED_RESERVE_FUND);
  ASSERT_NE(rf, nullptr);
  d.on_blocks(rf, {1});
  rf->cr_covers_shortfalls[CMO_SHORTFALL_INTEREST] = 1;
  d.balance(rf) = 300.0;
  double accumulated = 500.0;
  EXPECT_EQ(cmo_credit_payout(&d.deal, CMO_ENTITY_BLOCK, 1, CMO_COVER_SHORTFALLS,
                              CMO_SHORTFALL_INTEREST, &accumulated),
            300.0);
  EXPECT_EQ(accumulated, 200.0);
  EXPECT_EQ(d.balance(rf), 0.0);
  EXPECT_EQ(d.payout(rf), 300.0);
  EXPECT_EQ(rf->cr_run_work[CMO_CRW_SHORTFALL_PAYOUTS], 300.0);
}

// A reserve fund of 15,000 on block 1 pays 10,000 of a loss or an interest shortfall into the
// waterfall report of its ON item: the report action of the coverage's slot (0 shortfalls, 1
// losses) keeps the period's source balance before the payout (what the fund could pay, 15,000)
// when larger than the one there, and adds the payout to the period's amount; the other slot's
// action is left alone, and a payout that does not update books nothing.
TEST(CreditPayout, PayoutsEnterTheWaterfallReportOfTheirItem) {
  struct Case {
    int32_t covers, subtype, slot;
    double from_before;
    int32_t update;
    double from_after, amount_after;
  } cases[] = {
      {CMO_COVER_LOSSES, CMO_CRED_LOSS_HAZARD, 1, 0.0, 1, 15000.0, 10000.0},
      {CMO_COVER_LOSSES, CMO_CRED_LOSS_HAZARD, 1, 20000.0, 1, 20000.0, 10000.0},
      {CMO_COVER_SHORTFALLS, CMO_SHORTFALL_INTEREST, 0, 0.0, 1, 15000.0, 10000.0},
      {CMO_COVER_LOSSES, CMO_CRED_LOSS_HAZARD, 1, 0.0, 0, 0.0, 0.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "covers " << c.covers << " update " << c.update);
    CreditDeal d;
    credp rf = d.add("RF", CMO_CRED_RESERVE_FUND);
    ASSERT_NE(rf, nullptr);
    d.on_blocks(rf, {1});
    rf->cr_covers_losses[CMO_CRED_LOSS_HAZARD] = 1;
    rf->cr_covers_shortfalls[CMO_SHORTFALL_INTEREST] = 1;
    d.balance(rf) = 15000.0;
    d.deal.clock.startper = 1; // the period's slot is curper - startper + 1 = 1
    double from_bals[2][2] = {{0, 0}, {0, 0}}, amounts[2][2] = {{0, 0}, {0, 0}};
    wtrap actions[2];
    for (int32_t k = 0; k < 2; ++k) {
      actions[k].from_bals = from_bals[k];
      actions[k].amounts = amounts[k];
      cm_append_wtrf(&d.deal, &actions[k].from_list, CMO_WTRF_CREDIT, 1, rf);
      wtrap *const action = &actions[k];
      cm_access_credit_impwtr_action(&d.deal, rf, k, 0, &action);
    }
    from_bals[c.slot][1] = c.from_before;
    double amount = 10000.0;
    EXPECT_NEAR(cm_pay_credits(&d.deal, CMO_ENTITY_BLOCK, 1, c.covers, c.subtype, &amount,
                               c.update, 1),
                10000.0, kTol);
    EXPECT_NEAR(from_bals[c.slot][1], c.update ? c.from_after : c.from_before, kTol);
    EXPECT_NEAR(amounts[c.slot][1], c.amount_after, kTol);
    EXPECT_EQ(from_bals[1 - c.slot][1], 0.0);
    EXPECT_EQ(amounts[1 - c.slot][1], 0.0);
    rf->cr_wtr_actions.clear();
    for (wtrap &a : actions) cm_free_wtrf_list(&d.deal, &a.from_list);
  }
}

} // namespace
