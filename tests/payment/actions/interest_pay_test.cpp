// AS_INTEREST on the pay-action deal (blocks A#1, A#2 and B; balances 100, 60, 40): the named
// block takes the rule's whole available amount as interest, its balance untouched.
#include "payment/actions/interest_pay.h"

#include <gtest/gtest.h>

#include <string>

#include "payment/rules/expectations.h"
#include "payment/actions/pay_fixture.h"

namespace {

constexpr double kTol = 1e-9;

struct InterestDeal : PayDeal {
  explicit InterestDeal(const std::string &rule) : PayDeal(rule) {}
  prp *clause() { return main()->ps_blocks->pb_pay; }
  void offer(double amount) {
    funds(amount);
    run().cmo_from_amt = amount;
  }
};

// The block is paid all the rule has, as interest: its interest paid grows by it, its interest
// still due falls by it (below 0 when more than due is offered), and the sources give it. A block
// its tranche's PAID_DOWN_WHEN has declared paid down is left alone, as is a block merely paid
// down without that formula not.
TEST(AsInterest, PaysTheBlockTheWholeAvailableAmountAsInterest) {
  char formula[] = "PAID_DOWN_WHEN";
  struct Case {
    double offered, due;
    bool paid_down, formula;
    double paid;
    const char *reason;
  } cases[] = {
      {30, 10, false, false, 30, "more than its interest due: all 30"},
      {30, 50, false, false, 30, "less than due: the 30 there is"},
      {30, 10, true, false, 30, "paid down without a PAID_DOWN_WHEN formula: paid"},
      {30, 10, false, true, 30, "a PAID_DOWN_WHEN formula not yet true: paid"},
      {30, 10, true, true, 0, "declared paid down by its formula: left alone"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    InterestDeal d("PAY: AS_INTEREST ( \"B\" )");
    ASSERT_EQ(d.parsed, 0) << d.msg();
    ::block &b = *d.blk(3);
    b.blk_int_due = c.due;
    b.blk_paid_down = c.paid_down;
    b.blk_paid_down_when_expr = c.formula ? formula : nullptr;
    d.offer(c.offered);
    ASSERT_EQ(d.pay(), 0) << d.msg();
    EXPECT_NEAR(b.blk_int_paid, c.paid, kTol);
    EXPECT_NEAR(b.blk_int_due, c.due - c.paid, kTol);
    EXPECT_NEAR(b.blk_curbal, 40, kTol) << "interest leaves the balance alone";
    EXPECT_NEAR(b.blk_prin_paid, 0, kTol);
    EXPECT_NEAR(d.run().cmo_from_amt, c.offered - c.paid, kTol);
    EXPECT_NEAR(d.run().cmo_bv, c.offered - c.paid, kTol) << "the bond value gave it";
    for (int32_t n = 1; n <= 2; ++n) EXPECT_EQ(d.blk(n)->blk_int_paid, 0) << "block " << n;
    b.blk_paid_down_when_expr = nullptr;
  }
}

// The record pays INTEREST whatever pay-what it carried, and keeps it for later periods.
TEST(AsInterest, TheRecordPaysInterestForGood) {
  InterestDeal d("PAY: AS_INTEREST ( \"A#1\" )");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  d.clause()->pr_paywhat = CMO_PW_PRINCIPAL;
  d.offer(25);
  ASSERT_EQ(d.pay(), 0) << d.msg();
  EXPECT_EQ(d.clause()->pr_paywhat, CMO_PW_INTEREST);
  EXPECT_NEAR(d.blk(1)->blk_int_paid, 25, kTol);
  EXPECT_NEAR(d.prin(1), 0, kTol) << "no principal";
  EXPECT_NEAR(d.blk(1)->blk_curbal, 100, kTol);
}

} // namespace
