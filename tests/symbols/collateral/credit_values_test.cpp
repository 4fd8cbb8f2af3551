// The credit value of a credit enhancement: the payout to date of a financial guaranty, the
// balance of a reserve fund or a letter of credit; without an enhancement named, the deal's
// first; a deal without enhancements refuses.
#include "symbols/collateral/credit_values.h"

#include <gtest/gtest.h>

#include "deal/items/credits.h"
#include "deal/record/test_deal.h"
#include "parser/validation/waterfall_setup.h"
#include "support/taking_trap.h"

namespace {

// Three enhancements, each with its own balance and payout to date.
struct CreditDeal : TestDeal {
  cmo_credit fund, letter, guaranty;
  credp vector[3] = {&fund, &letter, &guaranty};
  double balances[3] = {100.0, 200.0, 300.0};
  double payouts[3] = {10.0, 20.0, 30.0};
  CreditDeal() {
    fund.cr_kind = CMO_CRED_RESERVE_FUND;
    letter.cr_kind = CMO_CRED_LETTER_OF_CREDIT;
    guaranty.cr_kind = CMO_CRED_FINANCIAL_GUARANTY;
    for (int32_t i = 0; i < 3; ++i) vector[i]->cr_number = i;
    deal.items.credits = vector;
    deal.items.n_credits = 3;
    deal.items.credit.cmo_vcred_balances = balances;
    deal.items.credit.cmo_vcred_payouts = payouts;
  }
  ~CreditDeal() {
    deal.items.credits = nullptr;
    deal.items.n_credits = 0;
    deal.items.credit.cmo_vcred_balances = nullptr;
    deal.items.credit.cmo_vcred_payouts = nullptr;
  }
};

TEST(CreditValues, ValueByKind) {
  CreditDeal d;
  struct Case {
    const cmo_credit *credit;
    double value;
    const char *why;
  } cases[] = {
      {&d.fund, 100.0, "a reserve fund: its balance"},
      {&d.letter, 200.0, "a letter of credit: its balance"},
      {&d.guaranty, 30.0, "a financial guaranty: its payout to date"},
      {nullptr, 100.0, "none named: the deal's first"},
  };
  for (const Case &c : cases) EXPECT_EQ(cmsymbl_credit_val(&d.deal, c.credit), c.value) << c.why;
}

// The figure handed back is the one given, so that what is added to it lands in the deal's vector.
TEST(CreditValues, AddingToTheValueAddsToItsFigure) {
  CreditDeal d;
  cm_credit_val(&d.deal, &d.guaranty, d.balances[2], d.payouts[2]) += 5.0;
  cm_credit_val(&d.deal, &d.fund, d.balances[0], d.payouts[0]) += 7.0;
  EXPECT_EQ(d.payouts[2], 35.0);
  EXPECT_EQ(d.balances[2], 300.0);
  EXPECT_EQ(d.balances[0], 107.0);
  EXPECT_EQ(d.payouts[0], 10.0);
}

TEST(CreditValues, ADealWithoutEnhancementsRefuses) {
  CreditDeal d;
  d.deal.items.n_credits = 0;
  TakingTrap trap(&d.deal);
  EXPECT_EQ(cmsymbl_credit_val(&d.deal, nullptr), 0.0);
  ASSERT_EQ(trap.messages.size(), 1u);
  EXPECT_EQ(trap.messages[0], std::string(CMO_MSG_BAD_CREDIT_ENHANCEMENT) + " (1)");
}

} // namespace
