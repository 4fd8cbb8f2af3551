// What credit enhancements can still pay: the ignore rules of the caller's switch, the balance
// cap, the amount available as of the issue, the last file read, the latest update file and now
// (balances, drawn amounts of letters of credit, total payout caps), and the share of a credit
// that belongs to one of the blocks it covers.
#include "payment/enhancement/credit_availability.h"

#include <gtest/gtest.h>

#include "payment/enhancement/credit_fixture.h"
#include "support/taking_trap.h"

namespace {

TEST(CreditAvailability, IgnoreRulesOfTheCallersSwitch) {
  struct Case {
    int32_t mode, purpose;
    bool with_credit, no_build_tranche;
    int32_t ignored;
  };
  const Case cases[] = {
      {0, 2, true, false, 0},  {0, 2, false, false, 0}, {1, 1, true, false, 1},
      {1, 2, true, false, 0},  {2, 3, true, false, 1},  {2, 3, false, false, 1},
      {2, 3, true, true, 0},   {3, 2, true, false, 1},  {3, 3, true, false, 0},
      {3, 1, false, false, 1},
  };
  CreditDeal d;
  credp rf = d.add("RF", CMO_CRED_RESERVE_FUND);
  ASSERT_NE(rf, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << "/" << c.purpose << "/" << c.with_credit);
    d.handle.ocmo_ignore_credits = c.mode;
    rf->cr_no_build_tranche = c.no_build_tranche;
    EXPECT_EQ(cm_credit_ignore_for(&d.deal, c.with_credit ? rf : nullptr, c.purpose), c.ignored);
  }
}

TEST(CreditAvailability, BalanceCapNegativeValuesAreZero) {
  struct Case {
    double cap;
    int32_t paid_down_date;
    bool reported;
  };
  const Case cases[] = {{-0.50, 0, false}, {-2.00, 0, true}, {-2.00, 20200101, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cap);
    CreditDeal d;
    credp rf = d.add("RF", CMO_CRED_RESERVE_FUND);
    ASSERT_NE(rf, nullptr);
    EXPECT_EQ(cm_credit_balance_cap(&d.deal, rf), CMO_CREDIT_UNLIMITED) << "no BALANCE_CAP";
    rf->cr_has_balance_cap = 1;
    rf->cr_balance_cap = c.cap;
    d.deal.paid_down_date = c.paid_down_date;
    TakingTrap trap(&d.deal, true);
    EXPECT_EQ(cm_credit_balance_cap(&d.deal, rf), 0.0);
    EXPECT_EQ(trap.took("Credit \"RF\" balance cap formula evaluates to negative amount - (-2.00)"),
              c.reported);
  }
}

// Balances by as-of flag: 1 the issue (nothing paid out yet), 2 the last file read, 4 the latest
// update (the without update files), anything else the run's current amounts.
TEST(CreditAvailability, WhatACreditCanStillPay) {
  struct Case {
    int8_t kind;
    double cap, total_payout_cap; // 0: none
    int32_t flags;
    double available;
  };
  const Case cases[] = {
      {CMO_CRED_RESERVE_FUND, 0, 0, 1, 100000.0},
      {CMO_CRED_RESERVE_FUND, 0, 0, 2, 80000.0},
      {CMO_CRED_RESERVE_FUND, 0, 0, 4, 100000.0},
      {CMO_CRED_RESERVE_FUND, 0, 0, 16, 40000.0},
      {CMO_CRED_RESERVE_FUND, 0, 1000000.0, 16, 10000.0}, // 990,000 paid out of 1,000,000
      {CMO_CRED_RESERVE_FUND, 0, 1000000.0, 1, 100000.0},
      {CMO_CRED_FINANCIAL_GUARANTY, 0, 1000000.0, 16, 10000.0},
      {CMO_CRED_FINANCIAL_GUARANTY, 0, 0, 16, CMO_CREDIT_UNLIMITED},
      {CMO_CRED_LETTER_OF_CREDIT, 0, 0, 16, CMO_CREDIT_UNLIMITED},
      {CMO_CRED_LETTER_OF_CREDIT, 50000.0, 0, 16, 10000.0},  // 40,000 drawn of 50,000
      {CMO_CRED_LETTER_OF_CREDIT, 30000.0, 0, 16, 0.0},      // drawn beyond the cap
      {CMO_CRED_LETTER_OF_CREDIT, 50000.0, 0, 1, 0.0},       // 100,000 drawn at issue
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.kind) << "/" << c.flags << "/" << c.total_payout_cap);
    CreditDeal d;
    credp cr = d.add("CE", c.kind);
    ASSERT_NE(cr, nullptr);
    cr->cr_starting_balance = 100000.0;
    cr->cr_cdu_starting_balance = 80000.0;
    d.balance(cr) = 40000.0;
    d.payout(cr) = 990000.0;
    cr->cr_has_balance_cap = c.cap > 0.0;
    cr->cr_balance_cap = c.cap;
    cr->cr_has_total_payout_cap = c.total_payout_cap > 0.0;
    cr->cr_total_payout_cap = c.total_payout_cap;
    EXPECT_EQ(cm_credit_available(&d.deal, cr, c.flags), c.available);
    EXPECT_EQ(cm_credit_available_for_credsupp(&d.deal, cr, c.flags), c.available)
        << "no end of full coverage";
    d.handle.ocmo_ignore_credits = 2;
    EXPECT_EQ(cm_credit_available(&d.deal, cr, c.flags), 0.0) << "ignored";
  }
}

// A credit over both blocks shares by their balances (original in mode 1); one covering a single
// item, or items of another type than the one asked about, gives the whole.
TEST(CreditAvailability, ProRataShareOfOneBlock) {
  CreditDeal d;
  credp cr = d.add("CE", CMO_CRED_RESERVE_FUND);
  ASSERT_NE(cr, nullptr);
  d.on_blocks(cr, {1, 2});
  EXPECT_DOUBLE_EQ(cm_credit_available_pro_rata_share(&d.deal, cr, 1, CMO_ON_BLOCK, 1), 2.0 / 3.0);
  EXPECT_DOUBLE_EQ(cm_credit_available_pro_rata_share(&d.deal, cr, 16, CMO_ON_BLOCK, 2), 1.0 / 3.0);
  EXPECT_EQ(cm_credit_available_pro_rata_share(&d.deal, cr, 16, CMO_ON_TRANCHE, 1), 1.0);
  d.on_lists.back()->types[1] = CMO_ON_CLASS;
  EXPECT_EQ(cm_credit_available_pro_rata_share(&d.deal, cr, 16, CMO_ON_BLOCK, 1), 1.0);
  cr->cr_n_on = 1;
  EXPECT_EQ(cm_credit_available_pro_rata_share(&d.deal, cr, 16, CMO_ON_BLOCK, 1), 1.0);
}

} // namespace
