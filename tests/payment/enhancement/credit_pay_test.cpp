// The CREDIT_ENHANCEMENT pay action: a credit's payment target (FUNDING_AT for the periods since
// the last payment-rule period, FUNDING_AMOUNT, a funding block's amounts, PAYMENT_CAP, the payout
// to reimburse, a letter of credit's drawn amount), deposits from cash and from a block, the
// reimbursement of a letter of credit, the release of excess, and a credit the rule does not know.
#include "payment/enhancement/credit_pay.h"

#include <gtest/gtest.h>

#include "deal/items/item_model.h"
#include "deal/items/rule_args.h"
#include "payment/enhancement/credit_fixture.h"
#include "payment/enhancement/credit_funds.h"

namespace {

constexpr double kTol = 1e-9;

// A CREDIT_ENHANCEMENT record of one section naming the deal's credits by position.
struct CreditClause {
  prp clause;
  std::vector<prap> args;
  prap *head = nullptr;
  CreditClause(std::initializer_list<int32_t> positions, int32_t kind = 0) : args(positions.size()) {
    size_t i = 0;
    for (int32_t p : positions) {
      args[i].pra_code = p;
      if (i > 0) args[i - 1].pra_next = &args[i];
      ++i;
    }
    head = args.empty() ? nullptr : &args[0];
    clause.pr_kind = kind;
    clause.pr_nsegs = 1;
    clause.pr_segs = &head;
  }
  ~CreditClause() { clause.pr_segs = nullptr; }
};

// FUNDING_AT 12 on a 1,000,000 ON balance targets 10,000 a month and 30,000 for a period that
// stands for three; FUNDING_AMOUNT replaces it; PAYMENT_CAP and the funding block's amounts limit
// it; REIMBURSE limits it to the payout to date, a letter of credit to its drawn amount.
TEST(CreditPay, PaymentTargets) {
  struct Case {
    int8_t kind;
    double fund_amount, payment_cap;
    int32_t fund_from, quarterly, modifier;
    double target;
  };
  const Case cases[] = {
      {CMO_CRED_RESERVE_FUND, 0, 0, CMO_CRED_CASH, 0, 0, 10000.0},
      {CMO_CRED_RESERVE_FUND, 0, 0, CMO_CRED_CASH, 1, 0, 30000.0},
      {CMO_CRED_RESERVE_FUND, 2500.0, 0, CMO_CRED_CASH, 0, 0, 2500.0},
      {CMO_CRED_RESERVE_FUND, 0, 4000.0, CMO_CRED_CASH, 0, 0, 4000.0},
      {CMO_CRED_RESERVE_FUND, 0, 0, 2, 0, 0, 900.0}, // block 2 paid 600 interest and 300 principal
      {CMO_CRED_RESERVE_FUND, 0, 0, CMO_CRED_CASH, 0, CMO_PRK_REIMBURSE, 1500.0},
      {CMO_CRED_LETTER_OF_CREDIT, 0, 0, CMO_CRED_CASH, 0, 0, 2500.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << "/" << c.fund_from << "/" << c.quarterly);
    CreditDeal d;
    credp cr = d.add("CE", c.kind);
    ASSERT_NE(cr, nullptr);
    d.blk(1)->blk_curbal = 1000000.0;
    d.on_blocks(cr, {1});
    cr->cr_has_fund_at = 1;
    cr->cr_fund_at = 12.0;
    cr->cr_has_fund_amount = c.fund_amount > 0.0;
    cr->cr_fund_amount = c.fund_amount;
    cr->cr_has_payment_cap = c.payment_cap > 0.0;
    cr->cr_payment_cap = c.payment_cap;
    cr->cr_fund_from = c.fund_from;
    cr->cr_fund_from_what[CMO_PAYWHAT_INTEREST] = cr->cr_fund_from_what[CMO_PAYWHAT_PRINCIPAL] = 1;
    d.blk(2)->blk_int_paid = 600.0;
    d.blk(2)->blk_prin_paid = 300.0;
    d.payout(cr) = 1500.0;
    d.balance(cr) = 2500.0;
    if (c.quarterly) {
      d.deal.clock.first_pay_per = 1;
      d.deal.clock.dci.dci_freq = 3;
      d.deal.clock.max_clock_months = 3;
      d.deal.curper = 4;
    }
    CreditClause rule({1}, c.modifier);
    EXPECT_NEAR(cm_credit_pay_target(&d.deal, &rule.clause, cr), c.target, kTol);
  }
}

// A cash-funded fund receives its whole target whatever the rule has; a deposit from a block's
// interest and principal takes the interest first; reimbursing a letter of credit lowers its
// drawn amount and its payout to date.
TEST(CreditPay, DepositsAndTheirSources) {
  CreditDeal d;
  credp rf = d.add("RF", CMO_CRED_RESERVE_FUND);
  credp blockfunded = d.add("BF", CMO_CRED_RESERVE_FUND);
  credp loc = d.add("LOC", CMO_CRED_LETTER_OF_CREDIT);
  ASSERT_TRUE(rf && blockfunded && loc);
  rf->cr_fund_from = CMO_CRED_CASH;
  rf->cr_has_fund_amount = 1;
  rf->cr_fund_amount = 10000.0;
  d.deal.items.rules.run.cmo_deal_cash = 50000.0;
  d.deal.items.rules.run.cmo_from_amt = 0.0;
  CreditClause cash_rule({1});
  credit_pay(&d.deal, &cash_rule.clause);
  EXPECT_NEAR(d.balance(rf), 10000.0, kTol);
  EXPECT_NEAR(d.deal.items.rules.run.cmo_deal_cash, 40000.0, kTol);
  EXPECT_NEAR(rf->cr_run_work[CMO_CRW_DEPOSITS], 10000.0, kTol);

  blockfunded->cr_fund_from = 2;
  blockfunded->cr_fund_from_what[CMO_PAYWHAT_INTEREST] = 1;
  blockfunded->cr_fund_from_what[CMO_PAYWHAT_PRINCIPAL] = 1;
  d.blk(2)->blk_int_paid = 600.0;
  d.blk(2)->blk_prin_paid = 5000.0;
  cm_credit_pay_1cred(&d.deal, &cash_rule.clause, blockfunded, 1000.0);
  EXPECT_NEAR(d.blk(2)->blk_int_paid, 0.0, kTol);
  EXPECT_NEAR(d.blk(2)->blk_prin_paid, 4600.0, kTol);

  loc->cr_fund_from = CMO_CRED_EXTERNAL;
  d.balance(loc) = 4000.0;
  d.payout(loc) = 2500.0;
  CreditClause reimburse({3}, CMO_PRK_REIMBURSE);
  EXPECT_NEAR(cm_pay_one_credit(&d.deal, &reimburse.clause, &reimburse.args[0], 0.0), -2500.0, kTol)
      << "an external source pays beyond what the rule offered";
  EXPECT_NEAR(d.balance(loc), 1500.0, kTol);
  EXPECT_NEAR(d.payout(loc), 0.0, kTol);
}

// EXCESS releases the fund's balance above its cap and leaves nothing of the offer; a position
// outside the credit list is the fatal error with the argument's name.
TEST(CreditPay, ExcessAndUnknownCredits) {
  CreditDeal d;
  credp rf = d.add("RF", CMO_CRED_RESERVE_FUND);
  ASSERT_NE(rf, nullptr);
  rf->cr_has_balance_cap = 1;
  rf->cr_balance_cap = 800.0;
  d.balance(rf) = 1000.0;
  CreditClause excess({1}, CMO_PRK_EXCESS);
  EXPECT_EQ(cm_pay_one_credit(&d.deal, &excess.clause, &excess.args[0], 300.0), 0.0);
  EXPECT_NEAR(d.balance(rf), 800.0, kTol);
  CreditClause unknown({5});
  EXPECT_NE(d.land([&] { find_credit_from_prap(&d.deal, &unknown.args[0]); }), 0);
  EXPECT_NE(d.msg().find("No credit enhancement named"), std::string::npos) << d.msg();
}

} // namespace
