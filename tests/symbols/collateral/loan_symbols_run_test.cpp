// LOAN() items of whole loans run end to end through the public cash-flow run, read through
// collateral variables (DEFINE COLLAT SUM of one item) whose period values the loans add into:
// the opening forbearance and the balance of a loan that forbears outside its balance, the
// balances of a defaulting loan with its defaulted balance, a payment-in-kind loan at a rate and
// at a formula, with its group's PIK balance and flows (also while it defaults), the available draw of a fixed and of a percent-of-ORIGBAL credit line, the
// additional payment of a formula, the fee of a balloon extension, and the units of a student
// loan.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "api/handle/loss_assumptions.h"
#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_cfassum.h"
#include "api/ocmo_speeds.h"
#include "collateral/run/redemption.h"
#include "deal/items/pik_terms.h"
#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal.h"

namespace {

const std::string kDir = std::string(OCMO_TEST_DATA) + "/symbols/collateral";
constexpr int kPeriods = 24;
constexpr int32_t kStlUnits = 7; // N_UNITS among the group's student-loan vectors

// A deal of this folder, run at no prepayments (with the standard loss assumptions when asked).
struct LoanRun {
  OpenedDeal d;
  LossAssumptions losses;
  explicit LoanRun(const char *name, bool with_losses = false,
                   const cfa_balloonext *extension = nullptr, double cpr = 0.0)
      : d{name, kDir + " " + kDir} {
    if (!d.h) return;
    if (with_losses) losses.apply(d.h);
    if (extension) d.h->ocmo_cfassum.cfa_vballoon_extensions[0] = *extension;
    double speeds[2] = {0.0, cpr};
    ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    if (with_losses) {
      cfassum &a = d.h->ocmo_cfassum;
      a.cfa_loss_vdefaults = a.cfa_loss_vseverity = nullptr;
    }
  }
  bool ran() const { return d.h && d.h->ocmo_run_stage == 4; }
  std::string why() const {
    if (!d.h) return d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "not opened";
    return d.last_error();
  }
  // The period values of the collateral variable `name` (written with its "#").
  const double *var(const char *name) const {
    for (const definevar *dv = d.deal()->definevars; dv; dv = dv->next) {
      const char *shown = dv->kind == CMO_DEFVAR_COLLAT ? cm_show_varname(d.deal(), dv->symvar_slot)
                                                        : nullptr;
      if (shown && (std::strcmp(shown, name) == 0 || std::strcmp(shown, name + 1) == 0))
        return dv->vvals;
    }
    return nullptr;
  }
  const mb &group_block(int32_t g) const { return d.deal()->v_groups[g]->run.gp_mb; }
  // Group g's defaulted balance at the end of period p while none is liquidated yet: each
  // period defaults the monthly rate mdr of a 12 % CDR on the performing balance it opens with.
  double pipeline(int32_t g, int p) const {
    const double mdr = 1.0 - std::pow(0.88, 1.0 / 12.0);
    const double *performing = group_block(g).mb_vperforming_bal;
    double sum = 0.0;
    for (int q = 1; performing && q <= p; ++q) sum += mdr * performing[q - 1];
    return sum;
  }
};

// SYMFORB at 12 % CDR: the monthly default rate d = 1 - 0.88^(1/12) takes d of the forborne
// 10,000 each period into its defaulted part, so the forbearance the loan opens period p with
// is 10,000 x (1 - d)^(p - 1). Its balance (CURBAL) carries the whole forbearance outside the
// performing balance, the forborne amount with its defaulted part: 10,000 until the first
// liquidation in period 13.
TEST(LoanSymbolsRun, OpeningForbearanceAndTheBalanceThatCarriesIt) {
  LoanRun r("SYMFORB", true);
  ASSERT_TRUE(r.ran()) << r.why();
  const double *prev = r.var("#PREV_FORB"), *curbal = r.var("#CURBAL");
  ASSERT_NE(prev, nullptr);
  ASSERT_NE(curbal, nullptr);
  const double mdr = 1.0 - std::pow(0.88, 1.0 / 12.0);
  const double *performing = r.group_block(0).mb_vperforming_bal;
  ASSERT_NE(performing, nullptr);
  for (int p = 1; p <= kPeriods; ++p) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(prev[p], 10'000 * std::pow(1 - mdr, p - 1), 1e-6);
    if (p <= 12) {
      EXPECT_NEAR(curbal[p] - performing[p], 10'000 + r.pipeline(0, p), 1e-6);
    }
  }
}

// SYMDEFBAL at 12 % CDR, liquidated a year later: the loan's balance (CURBAL) is its performing
// balance and the defaulted balance awaiting liquidation, the defaults of periods 1 to p while
// none has been liquidated, which is what the group's balance vector carries; its balance at the
// period's start (PREVBAL) is the previous period's CURBAL, the face of 1 million in period 1.
// Read without the defaulted amounts, both would be the performing balance alone.
TEST(LoanSymbolsRun, TheBalanceOfADefaultingLoanCarriesItsDefaultedBalance) {
  LoanRun r("SYMDEFBAL", true);
  ASSERT_TRUE(r.ran()) << r.why();
  const double *curbal = r.var("#CURBAL"), *prevbal = r.var("#PREVBAL");
  ASSERT_TRUE(curbal && prevbal);
  const mb &g = r.group_block(0);
  ASSERT_NE(g.mb_vperforming_bal, nullptr);
  EXPECT_NEAR(prevbal[1], 1'000'000, 1e-6);
  for (int p = 1; p <= kPeriods; ++p) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(curbal[p], g.mb_vbalance[p], 1e-6);
    if (p <= 12) {
      EXPECT_GT(r.pipeline(0, p), 0.0);
      EXPECT_NEAR(curbal[p] - g.mb_vperforming_bal[p], r.pipeline(0, p), 1e-6);
    }
    if (p > 1) {
      EXPECT_NEAR(prevbal[p], curbal[p - 1], 1e-6);
    }
  }
}

// SYMPIK pays in kind at 2 %, SYMPIKF at a PIKRATE formula worth 2 %, both from a PIK balance
// of 1,000; SYMDEFBAL is the same loan without PIK. The PIK loans run in the whole deal: the
// formula's run is the number's period by period, and the interest paid in kind adds to the
// balance.
TEST(LoanSymbolsRun, APaymentInKindLoanRunsInAWholeDeal) {
  LoanRun number("SYMPIK"), formula("SYMPIKF"), plain("SYMDEFBAL");
  ASSERT_TRUE(number.ran()) << number.why();
  ASSERT_TRUE(formula.ran()) << formula.why();
  ASSERT_TRUE(plain.ran()) << plain.why();
  const mb &n = number.group_block(0), &f = formula.group_block(0), &x = plain.group_block(0);
  const double *nbal = number.var("#CURBAL"), *fbal = formula.var("#CURBAL");
  ASSERT_TRUE(nbal && fbal);
  for (int p = 1; p <= kPeriods; ++p) {
    SCOPED_TRACE(p);
    EXPECT_DOUBLE_EQ(f.mb_vbalance[p], n.mb_vbalance[p]);
    EXPECT_DOUBLE_EQ(f.mb_vprincipal[p], n.mb_vprincipal[p]);
    EXPECT_DOUBLE_EQ(f.mb_vinterest[p], n.mb_vinterest[p]);
    EXPECT_DOUBLE_EQ(fbal[p], nbal[p]);
  }
  // 2 % a year on 1 million, 30/360, accrues to the balance in kind: 1,666.67 in period 1.
  EXPECT_NEAR(n.mb_vbalance[1] - x.mb_vbalance[1], 1'000'000 * 0.02 / 12, 1e-6);
}

// SYMPIKBAL is SYMPIK with a principal rule that reads COLL("PIKBAL"), so the groups keep
// payment-in-kind balances and flows: the group's balance, payment and amount are the loan's
// (LOAN("PIKBAL"), LOAN("PIKPMT"), LOAN("PIKAMT") summed) in every period, from the STARTBAL of
// 1,000 on, and the balance moves by the amount less the payment. Period 1 adds 2 % / 12 of
// the 1 million in kind (1,666.67) and pays the PIK balance down in the share of the principal
// paid: the level payment of 6 % over 360 months less 5,000 interest, 995.505252, over the
// balance with its new PIK interest, 1,001,666.67. SYMPIK reads no COLL PIK item and its group
// keeps none.
TEST(LoanSymbolsRun, TheGroupCarriesThePaymentInKindBalanceAndFlowsOfItsLoan) {
  LoanRun pik("SYMPIKBAL"), unread("SYMPIK");
  ASSERT_TRUE(pik.ran()) << pik.why();
  ASSERT_TRUE(unread.ran()) << unread.why();
  const double *bal = pik.var("#PIKBAL"), *pmt = pik.var("#PIKPMT"), *amt = pik.var("#PIKAMT");
  ASSERT_TRUE(bal && pmt && amt);
  const mb &g = pik.group_block(0);
  ASSERT_TRUE(g.mb_vpikcurbal && g.mb_vpikcurpmt && g.mb_vpikcuramt);
  EXPECT_NEAR(g.mb_vpikcurbal[0], 1'000, 1e-9);
  const double paid = 995.505252, kind = 1'000'000 * 0.02 / 12;
  const double pik_paid = (1'000 + kind) * paid / (1'000'000 + kind);
  EXPECT_NEAR(g.mb_vpikcuramt[1], kind, 1e-6);
  EXPECT_NEAR(g.mb_vpikcurpmt[1], pik_paid, 1e-5);
  EXPECT_NEAR(g.mb_vpikcurbal[1], 1'000 + kind - pik_paid, 1e-5);
  for (int p = 1; p <= kPeriods; ++p) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(g.mb_vpikcurbal[p], bal[p], 1e-9);
    EXPECT_NEAR(g.mb_vpikcurpmt[p], pmt[p], 1e-9);
    EXPECT_NEAR(g.mb_vpikcuramt[p], amt[p], 1e-9);
    EXPECT_NEAR(g.mb_vpikcurbal[p], g.mb_vpikcurbal[p - 1] + amt[p] - pmt[p], 1e-7);
    EXPECT_GT(g.mb_vpikcurpmt[p], g.mb_vpikcurpmt[p - 1]) << "pays down faster each period";
  }
  const mb &none = unread.group_block(0);
  for (double *v : {none.mb_vpikcurbal, none.mb_vpikcurpmt, none.mb_vpikcuramt})
    for (int p = 1; v && p <= kPeriods; ++p) EXPECT_EQ(v[p], 0.0) << p;
}

// SYMPIKBAL at 12 % CDR, liquidating a year later: each period's defaults (the monthly rate
// mdr of the performing balance) earn no PIK interest and take mdr of the performing PIK
// balance into the defaulted PIK balance. From period 13 the liquidations take the defaulted
// PIK balance down in the share they take of the defaulted balance (the pipeline). The whole
// PIK balance keeps its defaulted part: until then it moves only by the amount less the
// payment.
TEST(LoanSymbolsRun, DefaultsTakeTheirShareOfThePaymentInKindBalance) {
  LoanRun pik("SYMPIKBAL", true);
  ASSERT_TRUE(pik.ran()) << pik.why();
  const mb &g = pik.group_block(0);
  ASSERT_TRUE(g.mb_vpikcurbal && g.mb_vpikdefbal && g.mb_vpikcuramt && g.mb_vperforming_bal &&
              g.mb_vlossprincipal);
  const double mdr = 1.0 - std::pow(0.88, 1.0 / 12.0);
  for (int p = 1; p <= kPeriods; ++p) {
    SCOPED_TRACE(p);
    const double performing_pik = g.mb_vpikcurbal[p - 1] - g.mb_vpikdefbal[p - 1];
    const double defaulted = g.mb_vpikdefbal[p - 1] + mdr * performing_pik;
    const double liquidated = g.mb_vlossprincipal[p];
    EXPECT_EQ(liquidated > 0, p >= 13);
    const double pipeline = g.mb_vbalance[p] - g.mb_vperforming_bal[p]; // after liquidation
    EXPECT_NEAR(g.mb_vpikdefbal[p], defaulted * pipeline / (pipeline + liquidated), 1e-7);
    EXPECT_NEAR(g.mb_vpikcuramt[p], g.mb_vperforming_bal[p - 1] * (1 - mdr) * 0.02 / 12, 1e-6);
    const double released = defaulted - g.mb_vpikdefbal[p];
    EXPECT_NEAR(g.mb_vpikcurbal[p],
                g.mb_vpikcurbal[p - 1] + g.mb_vpikcuramt[p] - g.mb_vpikcurpmt[p] - released, 1e-7);
  }
  EXPECT_GT(g.mb_vpikdefbal[12], 0.0);
}

// The PIK keyword of SYMPIKBAL's parsed collateral line sets the pays-in-kind flag that the
// sale of the pool reads: sold at par in period 12 of the 12 % CDR run, the pool's value keeps
// out its performing PIK balance (the PIK balance less its defaulted part), which the same
// pool without the flag sells with the rest.
TEST(LoanSymbolsRun, AParsedPaymentInKindLineKeepsItsPikBalanceOutOfItsSale) {
  LoanRun pik("SYMPIKBAL", true);
  ASSERT_TRUE(pik.ran()) << pik.why();
  cmop deal = pik.d.deal();
  pool *pip = deal->run.pools;
  ASSERT_TRUE(pip && pip->pi_cmpiservp && deal->pool_mbp);
  uint32_t &flags = pip->pi_cmpiservp->cmpiserv_flags;
  ASSERT_TRUE(flags & CMO_SERV_PAYS_IN_KIND);
  mb *block = deal->pool_mbp;
  constexpr int32_t p = 12;
  const auto value = [&] {
    cm_redeem_work work{};
    return cm_redeem_collat(deal, pip, block, block->mb_vbalance, p, 1.0, CMO_REDEEM_AT_END, 0,
                            &work);
  };
  const double kept = value();
  flags &= ~CMO_SERV_PAYS_IN_KIND;
  const double sold = value();
  flags |= CMO_SERV_PAYS_IN_KIND;
  const double performing_pik = block->mb_vpikcurbal[p] - block->mb_vpikdefbal[p];
  EXPECT_GT(block->mb_vpikdefbal[p], 0.0);
  EXPECT_NEAR(sold - kept, performing_pik, 1e-6);
}

// SYMDRAW: without draw rates nothing is drawn and the lines stay open in full, so each loan
// may still draw its line less its balance: 1,200,000 for D1, and 150 % of 600,000 = 900,000
// for D2 (the formula's percent of ORIGBAL). D1's additional payment is its formula's 100 in
// every period; D2 has none.
TEST(LoanSymbolsRun, AvailableDrawAndAdditionalPayment) {
  LoanRun r("SYMDRAW");
  ASSERT_TRUE(r.ran()) << r.why();
  const double *avail1 = r.var("#AVAIL1"), *avail2 = r.var("#AVAIL2");
  const double *addl1 = r.var("#ADDL1"), *addl2 = r.var("#ADDL2");
  ASSERT_TRUE(avail1 && avail2 && addl1 && addl2);
  const mb &g1 = r.group_block(1), &g2 = r.group_block(2);
  for (int p = 1; p <= kPeriods; ++p) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(avail1[p], 1'200'000 - g1.mb_vbalance[p], 1e-6);
    EXPECT_NEAR(avail2[p], 900'000 - g2.mb_vbalance[p], 1e-6);
    EXPECT_NEAR(addl1[p], 100, 1e-9);
    EXPECT_EQ(addl2[p], 0);
  }
  EXPECT_GT(avail2[1], 300'000) << "the percent applies to the original balance";
}

// SYMSTLUNITS at 6 CPR: the student-loan model keeps the share of the loan still outstanding
// in the unit factor, by which it reports its 3 student-loan units (the group's N_UNITS
// vector); N_UNITS of the loan reads the same factor for its 5 loan units.
TEST(LoanSymbolsRun, StudentLoanUnitsFollowTheUnitFactor) {
  LoanRun r("SYMSTLUNITS", false, nullptr, 6.0);
  ASSERT_TRUE(r.ran()) << r.why();
  const double *units = r.var("#UNITS");
  ASSERT_NE(units, nullptr);
  const double *stl_units = r.d.deal()->v_groups[0]->run.GP_vstl[kStlUnits];
  ASSERT_NE(stl_units, nullptr);
  for (int p = 1; p <= kPeriods; ++p)
    EXPECT_NEAR(units[p], stl_units[p] * 5 / 3, 1e-9) << "period " << p;
  EXPECT_LT(units[kPeriods], units[1]) << "the loan prepays";
  EXPECT_LT(units[1], 5);
}

// SYMBLNEXT extended by 6 months at its balloon in period 12 for a fee of 1 % of the balance,
// charged in the extension period itself (fee option 1) or in the period after it (option 0).
// The level payment is 600,000 x 0.005 / (1 - 1.005^-360) = 3,597.303151 and the balance
// after k payments 600,000 x 1.005^k - 3,597.303151 x (1.005^k - 1) / 0.005: 593,262.918286
// after 11, 592,631.929726 after 12. BLNEXTFEE is the fee in its period and 0 in the others.
TEST(LoanSymbolsRun, BalloonExtensionFeeInItsPeriod) {
  struct Case {
    int32_t fee_apply;
    int fee_per;
    double fee;
  } cases[] = {{1, 12, 5'932.62918286}, {0, 13, 5'926.31929726}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fee_apply);
    const cfa_balloonext extension{6, 99, 100.0, 0.0, 1.0, c.fee_apply, -1, 0}; // own schedule
    LoanRun r("SYMBLNEXT", false, &extension);
    ASSERT_TRUE(r.ran()) << r.why();
    const double *fee = r.var("#BLNEXT");
    ASSERT_NE(fee, nullptr);
    for (int p = 1; p <= kPeriods; ++p)
      EXPECT_NEAR(fee[p], p == c.fee_per ? c.fee : 0.0, 1e-6) << "period " << p;
  }
}

} // namespace
