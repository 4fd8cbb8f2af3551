// The period's surplus paid to the residual or held, and the IRR pseudo-tranches collecting
// their components' payments. Every amount is worked out in the comments.
#include "payment/classes/irr_surplus.h"

#include <gtest/gtest.h>

#include <vector>

#include "payment/classes/class_tree_fixture.h"
#include "payment/rules/class_fixture.h"
#include "support/taking_trap.h"

namespace {

// Blocks 1 (the first tranche's, the residual) and 2; period 10 of a run ending in period 10.
struct SurplusDeal : ClassTree {
  explicit SurplusDeal(int32_t level = 0) : ClassTree(2, level) {
    deal.curper = 10;
    deal.clock.endper = 10;
  }
  cmo_class_run &k() { return deal.items.rules.classes; }
};

TEST(Surplus, PaidToTheResidualOrDropped) {
  struct Case {
    double cash, tolerance;
    bool root;
    double residual, cash_after;
    const char *why;
  } cases[] = {
      {100, 0.5, false, 100, 0, "paid as the residual's interest"},
      {0.3, 0.5, false, 0, 0, "0.3 under the WATERFALL_CASH_ROUNDING 0.5 is dropped"},
      {0.00004, 0, false, 0, 0, "below 0.00005 the cash counts as 0"},
      {-50, 0.5, true, 0, 0, "a negative surplus of a class deal is not paid, but taken away"},
      {-50, 0.5, false, -50, 0, "without classes it is"},
  };
  for (const Case &c : cases) {
    SurplusDeal d;
    classp r = d.ground("ROOT");
    if (c.root) d.deal.items.cmo_root_classp = r;
    d.deal.tol.cmo_tolerance_defaults[CMO_TOL_WATERFALL_CASH_ROUNDING] = c.tolerance;
    d.run().cmo_deal_cash = c.cash;
    std::vector<double> residual_cf(12, 0.0); // the scenario's surplus vector
    d.k().residual_cf = residual_cf;
    cm_pay_1per_surplus(&d.deal);
    EXPECT_NEAR(d.blk(1)->blk_int_paid, c.residual, 1e-9) << c.why;
    EXPECT_NEAR(residual_cf[10], c.residual, 1e-9) << c.why;
    EXPECT_NEAR(d.run().cmo_deal_cash, c.cash_after, 1e-9) << c.why;
  }
}

TEST(Surplus, HeldOrPaidByThePeriod) {
  struct Case {
    int32_t curper, run_mode;
    uint8_t hold, at_paydown;
    bool paid;
    const char *why;
  } cases[] = {
      {10, 0, 1, 1, true, "the run's last period pays even when held or AT_DEAL_PAYDOWN"},
      {10, 1, 1, 0, false, "an update-file run holds in its last period too"},
      {5, 0, 1, 0, false, "the rules hold it"},
  };
  for (const Case &c : cases) {
    SurplusDeal d;
    d.deal.curper = c.curper;
    d.k().run_mode = c.run_mode;
    d.k().surplus_hold = c.hold;
    d.deal.blocks.cmo_surplus_at_deal_paydown = c.at_paydown;
    d.run().cmo_deal_cash = 70;
    cm_pay_1per_surplus(&d.deal);
    EXPECT_NEAR(d.blk(1)->blk_int_paid, c.paid ? 70 : 0, 1e-9) << c.why;
    EXPECT_NEAR(d.run().cmo_deal_cash, c.paid ? 0 : 70, 1e-9) << c.why;
  }
}

TEST(Surplus, TheSurplusBlock) {
  SurplusDeal d;
  d.deal.blocks.cmo_surplus_blkno = 2;
  d.run().cmo_deal_cash = 70;
  cm_pay_1per_surplus(&d.deal);
  EXPECT_NEAR(d.blk(2)->blk_int_paid, 70, 1e-9);
  EXPECT_EQ(d.blk(1)->blk_int_paid, 0);
  // A number that names no block is reported and nothing is paid.
  d.deal.blocks.cmo_surplus_blkno = 9;
  d.run().cmo_deal_cash = 5;
  TakingTrap trap(&d.deal);
  cm_pay_1per_surplus(&d.deal);
  EXPECT_FALSE(trap.messages.empty());
  EXPECT_NEAR(d.blk(2)->blk_int_paid, 70, 1e-9);
}

TEST(Surplus, NegativeResidualOfAnAgencyDeal) {
  struct Case {
    double cash;
    uint8_t r_tranche;
    bool reported;
    const char *why;
  } cases[] = {
      {-150, 1, true, "beyond the older deals' threshold of 100"},
      {-50, 1, false, "within it"},
      {-150, 0, false, "no tranche R"},
  };
  for (const Case &c : cases) {
    SurplusDeal d(20);
    d.deal.blocks.cmo_residual_declared = c.r_tranche;
    d.run().cmo_deal_cash = c.cash;
    TakingTrap trap(&d.deal, true);
    cm_pay_1per_surplus(&d.deal);
    EXPECT_EQ(trap.took("Deal has NEGATIVE residual of $-150.00"), c.reported) << c.why;
  }
}

} // namespace

namespace {

// An IRR over one component block, due every period (every period is a payment-rule period),
// in period 1 of a deal whose rules run monthly.
struct OneComponentIrr {
  ExpectDeal d;
  block &b;
  cmo_irr irr;
  explicit OneComponentIrr(double balance) : b(d.add_member(d.add_class("K"))) {
    irr.irr_nblocks = 1;
    irr.irr_blocks[0] = &b;
    irr.irr_blk.blk_curbal = balance;
    irr.irr_blk.blk_pay_at_payrule_dates = 1;
  }
  void book(int32_t final) { cm_pay_1per_irr(&d.deal, &irr, final); }
};

TEST(IrrPseudoTranche, CollectsItsComponentsUpToItsBalance) {
  struct Case {
    double balance, int_paid, prin_paid, balance_after, irr_prin;
    const char *why;
  } cases[] = {
      {100, 20, 30, 50, 50, "the components paid 50 of interest and principal"},
      {40, 20, 30, 0, 40, "more than the balance: only the balance is collected"},
      {0.0004, 20, 30, 0, 0, "a paid-down IRR is cleared"},
  };
  for (const Case &c : cases) {
    OneComponentIrr t(c.balance);
    t.b.blk_int_paid = c.int_paid;
    t.b.blk_prin_paid = c.prin_paid;
    t.book(1);
    EXPECT_NEAR(t.irr.irr_blk.blk_curbal, c.balance_after, 1e-9) << c.why;
    EXPECT_NEAR(t.irr.irr_blk.blk_prin_paid, c.irr_prin, 1e-9) << c.why;
  }
}

} // namespace

namespace {

// An optional redemption books the IRR as it distributes; a second booking in the same period
// takes only what the components paid since, so nothing is collected twice.
TEST(IrrPseudoTranche, ARedemptionBooksOnlyWhatIsNewInThePeriod) {
  OneComponentIrr t(100);
  struct Step {
    double int_paid, prin_paid, balance_after, irr_prin;
    const char *why;
  } steps[] = {
      {20, 30, 50, 50, "the first booking takes the 50 paid"},
      {20, 40, 40, 60, "10 more principal paid: 10 more collected"},
      {20, 40, 40, 60, "nothing new paid: nothing more collected"},
      {50, 60, 0, 100, "more than the balance left: the balance is collected"},
  };
  for (const Step &s : steps) {
    t.b.blk_int_paid = s.int_paid;
    t.b.blk_prin_paid = s.prin_paid;
    t.book(0);
    EXPECT_NEAR(t.irr.irr_blk.blk_curbal, s.balance_after, 1e-9) << s.why;
    EXPECT_NEAR(t.irr.irr_blk.blk_prin_paid, s.irr_prin, 1e-9) << s.why;
  }
}

} // namespace

namespace {

// The component principal each booking counts is kept in irr_prin_carry: the period's final
// booking counts all of it, a redemption's booking after it only what is new. A COMPOUND FALSE
// IRR takes that principal off its accrual basis (400 here), within 0 and the IRR balance; a
// compounding one leaves the basis alone. The IRR's balance is 1000.
TEST(IrrPseudoTranche, KeepsThePrincipalCarry) {
  struct Step {
    int32_t final;
    double int_paid, prin_paid, carry, basis_simple;
    const char *why;
  } steps[] = {
      {1, 20, 30, 30, 370, "the final booking counts the 30 of principal"},
      {0, 20, 40, 40, 360, "a redemption after it: 10 more"},
      {0, 20, 40, 40, 360, "nothing new paid"},
      {1, 25, 35, 35, 325, "the next period's final booking counts its own 35"},
  };
  for (int32_t compound : {0, 1}) {
    OneComponentIrr t(1000);
    t.irr.irr_compound = compound;
    t.irr.irr_accrual_basis = 400;
    for (const Step &s : steps) {
      t.b.blk_int_paid = s.int_paid;
      t.b.blk_prin_paid = s.prin_paid;
      if (s.final) t.irr.irr_blk.blk_prin_paid = t.irr.irr_blk.blk_int_paid = 0.0; // a new period
      t.book(s.final);
      EXPECT_NEAR(t.irr.irr_prin_carry, s.carry, 1e-9) << s.why;
      EXPECT_NEAR(t.irr.irr_accrual_basis, compound ? 400.0 : s.basis_simple, 1e-9) << s.why;
    }
  }
}

// The simple IRR's accrual basis stays within 0 and the IRR balance.
TEST(IrrPseudoTranche, AccrualBasisStaysWithinTheBalance) {
  struct Case {
    double balance, basis, prin_paid, basis_after;
    const char *why;
  } cases[] = {
      {100, 400, 30, 50, "400 - 30 is above the balance left, 100 - 50"},
      {1000, 20, 30, 0, "more principal than the basis: 0"},
  };
  for (const Case &c : cases) {
    OneComponentIrr t(c.balance);
    t.b.blk_int_paid = 20;
    t.b.blk_prin_paid = c.prin_paid;
    t.irr.irr_compound = 0;
    t.irr.irr_accrual_basis = c.basis;
    t.book(1);
    EXPECT_NEAR(t.irr.irr_accrual_basis, c.basis_after, 1e-9) << c.why;
  }
}

} // namespace
