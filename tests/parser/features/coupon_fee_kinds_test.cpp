// ADDON and UP_FRONT_FEE coupons: the add-on rate becomes the coupon at which the add-on
// payment amortises the principal; an up-front-fee loan bears no coupon and defers its interest
// from issue; both keep the stated rate and their kind on the loan attributes.
#include "parser/features/coupon_fee_kinds.h"

#include <gtest/gtest.h>

#include <cmath>

#include "collateral/conversion/collateral_services.h"
#include "deal/record/deal_alloc.h"
#include "parser/features/forbearance.h"
#include "parser/features/loan_feature_fixture.h"
#include "parser/features/loan_values.h"

namespace {

// The rate solver is the collateral layer's, installed as the library does at start.
struct AddonLine : LoanLine {
  AddonLine() { cm_install_collateral_services(); }
  explicit AddonLine(const char *text) : LoanLine(text) { cm_install_collateral_services(); }
};

// The level payment that retires `principal` in n months at the annual coupon (percent): the
// ordinary annuity formula, computed here independently of the engine's rate solver.
double level_payment(double principal, int n, double coupon) {
  const double i = coupon / 1200.0;
  return principal * i / (1.0 - std::pow(1.0 + i, -n));
}

TEST(AddonCoupon, CouponAmortisesTheAddonPayment) {
  struct Case {
    double stated;
    int32_t term;
    double about; // the solved coupon, to two places
    const char *why;
  } cases[] = {
      {6.0, 60, 10.85, "five-year add-on at 6: payment 1/60 + 0.5% of the principal"},
      {8.0, 36, 14.55, "three-year add-on at 8"},
      {5.0, 12, 9.10, "one-year add-on at 5"},
  };
  for (const Case &c : cases) {
    AddonLine l;
    l.pip->pi_wac = c.stated;
    l.pip->pi_origterm = c.term;
    ASSERT_EQ(l.land([&] { cm_setup_addon_wac(&l.deal, l.pip); }), 0) << c.why << ": " << l.msg();
    const double addon_pmt = CMO_ADDON_NOTIONAL * (1.0 / c.term + c.stated / 1200.0);
    EXPECT_NEAR(level_payment(CMO_ADDON_NOTIONAL, c.term, l.pip->pi_wac), addon_pmt, 1e-3)
        << c.why;
    EXPECT_NEAR(l.pip->pi_wac, c.about, 0.005) << c.why;
    ASSERT_NE(l.pip->pi_loanattrp, nullptr);
    EXPECT_EQ(l.pip->pi_loanattrp->la_fee_kind, CMO_LA_FEE_ADDON) << c.why;
    EXPECT_DOUBLE_EQ(l.pip->pi_loanattrp->la_fee_rate, c.stated) << c.why;
  }
}

TEST(AddonCoupon, StatedRateOfAFormula) {
  AddonLine l("(6 + CURMONTH * 0)");
  ASSERT_EQ(l.land([&] {
    l.pip->pi_wac = pars_dbl_or_piexpr(&l.deal, l.pip, nullptr, CMO_PIEXPR_WAC, 0, 0);
  }),
            0)
      << l.msg();
  ASSERT_EQ(l.pip->pi_wac, CMO_PI_UNSET_DBL);
  l.pip->pi_origterm = 60;
  ASSERT_EQ(l.land([&] { cm_setup_addon_wac(&l.deal, l.pip); }), 0) << l.msg();
  EXPECT_DOUBLE_EQ(l.pip->pi_loanattrp->la_fee_rate, 6.0);
  EXPECT_NEAR(l.pip->pi_wac, 10.85, 0.005);
}

// Without a term there is no add-on payment: the solver's error, and when a trap takes it the
// coupon stays the stated rate instead of the solver's no-solution marker.
TEST(AddonCoupon, TermBelowOneIsTheSolversError) {
  for (const int32_t term : {CMO_PI_UNSET_INT, 0}) {
    AddonLine l;
    l.pip->pi_wac = 6.0;
    l.pip->pi_origterm = term;
    EXPECT_NE(l.land([&] { cm_setup_addon_wac(&l.deal, l.pip); }), 0) << term;
    EXPECT_NE(l.msg().find("CM_CALC_POOL_RATE: bad origterm"), std::string::npos) << l.msg();
    EXPECT_DOUBLE_EQ(l.pip->pi_wac, 6.0) << term;
  }
}

TEST(UpFrontFeeCoupon, NoCouponAndInterestDeferredFromIssue) {
  LoanLine l;
  l.pip->pi_wac = 5.0;
  ASSERT_EQ(l.land([&] { cm_setup_up_front_fee(&l.deal, l.pip); }), 0) << l.msg();
  EXPECT_DOUBLE_EQ(l.pip->pi_wac, 0.0);
  EXPECT_EQ(l.pip->pi_loanattrp->la_fee_kind, CMO_LA_FEE_UP_FRONT);
  EXPECT_DOUBLE_EQ(l.pip->pi_loanattrp->la_fee_rate, 5.0);
  const cmpiserv_deferint *di = l.pip->pi_cmpiservp->cmpiserv_deferintp;
  ASSERT_NE(di, nullptr);
  EXPECT_EQ(di->di_kind, CMO_DEFERINT_KIND);
  EXPECT_EQ(di->di_repay, 1) << "INSTALLMENT_INC_SACTERM";
  EXPECT_EQ(di->di_compound, 0) << "FALSE";
  EXPECT_DOUBLE_EQ(di->di_curamt, CMO_DEFERINT_ROLL_FROM_ISSUE);
}

TEST(UpFrontFeeCoupon, KeepsDeferredInterestTermsOfTheLine) {
  LoanLine l;
  l.pip->pi_wac = 5.0;
  cmpiserv_deferint *own = cmo_alloc_record<cmpiserv_deferint>(&l.deal);
  own->di_kind = CMO_DEFERINT_KIND;
  own->di_repay = 0;
  own->di_curamt = 1250.0;
  l.serv().cmpiserv_deferintp = own;
  ASSERT_EQ(l.land([&] { cm_setup_up_front_fee(&l.deal, l.pip); }), 0) << l.msg();
  EXPECT_EQ(l.pip->pi_cmpiservp->cmpiserv_deferintp, own);
  EXPECT_EQ(own->di_repay, 0);
  EXPECT_DOUBLE_EQ(own->di_curamt, 1250.0);
}

} // namespace
