// The tax validation of a deal: the issue values and tax methods it completes, the residual's
// trust link, the collateral's summed issue price, an accrual tranche's method and the failures.
#include <gtest/gtest.h>

#include <string>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_stats.h"
#include "api/ocmo_tax.h"
#include "api/tax/tax_deal.h"
#include "api/tax/tax_validation.h"
#include "parser/tax/tax_deal_fixture.h"
#include "support/taking_trap.h"

namespace {

using tax_fixture::contains;
using tax_fixture::TaxDeal;

// Every regular tranche with a yield, a full price and a method; the collateral with both
// values; the residual without any.
const std::string kComplete =
    "TAXINFO TRUST REMIC \"T\" COLLATS \"C1\" BONDS REGULAR \"A\"+\"B\" RESIDUAL \"R\"\n"
    "TAXINFO TRANCHE \"A\" ISSUE_YIELD 5 ISSUE_PRICE 5000000 TAXCF_TYPE OID_NONE\n"
    "TAXINFO TRANCHE \"B\" ISSUE_YIELD 5.25 ISSUE_PRICE 2900000 TAXCF_TYPE PREMIUM\n"
    "TAXINFO TRANCHE \"C1\" ISSUE_YIELD 5.5 ISSUE_PRICE 8000000\n";

std::string error_of(OCMO *h) {
  ERRINFO *info = ocmo_errinfo(h);
  if (!info) return "";
  std::free(info->errfile);
  return info->errmsg ? info->errmsg : "";
}

TEST(TaxValidation, CompletesTheTrustWithoutPricing) {
  TaxDeal d(kComplete);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  EXPECT_EQ(ocmo_validate_tax_info(d.h), 0) << error_of(d.h);
  const tax_trust *t = d.deal()->tax.tax_trusts;
  const tax_tranche *a = d.record("A");
  EXPECT_EQ(a->tx_taxcf_type, CM_TAXCF_OID_NONE) << "a given method is kept";
  EXPECT_EQ(a->tx_issue_price100, CM_TAX_NOT_GIVEN) << "yield and price given: no pricing";
  EXPECT_EQ(d.record("B")->tx_taxcf_type, CM_TAXCF_PREMIUM);
  const tax_tranche *r = d.record("R");
  ASSERT_NE(r, nullptr) << "the residual got its default record";
  EXPECT_EQ(r->tx_issue_price, 0.0);
  EXPECT_EQ(r->tx_trust, t);
  EXPECT_EQ(r->tx_taxcf_type, CM_TAXCF_NOT_GIVEN) << "the residual keeps method 0";
  const tax_tranche *c = d.record("C1");
  EXPECT_DOUBLE_EQ(c->tx_issue_price, 8000000.0);
  EXPECT_EQ(c->tx_taxcf_type, CM_TAXCF_OID_PART) << "the collateral's default method";
  EXPECT_EQ(ocm_get_tax_issue_ocmop(d.h), nullptr) << "no tax issue deal was needed";
}

// The public query of a tranche's tax record: the record, none, or a bad number refused.
TEST(TaxValidation, TrancheTaxinfoQuery) {
  TaxDeal d("TAXINFO TRANCHE \"A\" ISSUE_YIELD 5 ISSUE_PRICE 5000000\n");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  const int32_t a = d.trno("A"), b = d.trno("B");
  EXPECT_EQ(ocmo_tranche_taxinfo(d.h, a), d.record("A"));
  EXPECT_EQ(ocmo_tranche_taxinfo(d.h, b), nullptr);
  EXPECT_EQ(ocmo_tranche_taxinfo(d.h, 99), nullptr);
  EXPECT_EQ(handle_last_error(d.h), "Bad tranche# 99 ");
}

// The taxable open runs the same validation after the payment rules.
TEST(TaxValidation, TaxableOpenValidates) {
  {
    TaxDeal d(kComplete, {.taxable = true});
    ASSERT_NE(d.h, nullptr) << d.open_error();
    EXPECT_EQ(d.record("C1")->tx_taxcf_type, CM_TAXCF_OID_PART);
    ASSERT_NE(d.record("R"), nullptr);
    EXPECT_NE(d.record("R")->tx_trust, nullptr);
  }
  {
    TaxDeal d("TAXINFO TRUST REMIC \"T\" COLLATS \"C1\" BONDS REGULAR \"A\" RESIDUAL \"R\"\n",
              {.taxable = true});
    EXPECT_EQ(d.h, nullptr);
    EXPECT_TRUE(contains(d.open_error(), "Tr \"A\" need issue_yield or issue_price"))
        << d.open_error();
  }
}

constexpr const char *kPricing = "PRICING SPEED PSA 150\n";

// A tranche that needs pricing opens the tax issue deal, the deal itself opened a second time
// and run at its pricing speeds; the collateral without issue values first takes the sum of the
// regular and residual prices, then its yield from that price. The deal validation frees the
// tax issue deal at its end; a failure leaves it open on the deal.
TEST(TaxValidation, MissingValuesOpenTheTaxIssueDeal) {
  const std::string records =
      "TAXINFO TRUST REMIC \"T\" COLLATS \"C1\" BONDS REGULAR \"A\" RESIDUAL \"R\"\n"
      "TAXINFO TRANCHE \"A\" ISSUE_YIELD 5 ISSUE_PRICE 5000000 TAXCF_TYPE OID_ALL\n"
      "TAXINFO TRANCHE \"R\" ISSUE_PRICE 1000\n";
  {
    TaxDeal d(kPricing + records);
    ASSERT_NE(d.h, nullptr) << d.open_error();
    EXPECT_EQ(ocmo_validate_tax_info(d.h), 0) << error_of(d.h);
    const tax_tranche *c = d.record("C1");
    EXPECT_DOUBLE_EQ(c->tx_issue_price, 5001000.0);
    ASSERT_NE(c->tx_issue_yield, CM_TAX_NOT_GIVEN);
    EXPECT_LT(c->tx_issue_yield, 0.0) << "2,000,000 of face bought for 5,001,000";
    EXPECT_NEAR(c->tx_issue_price100, 250.0, 0.5) << "filled from the price";
    EXPECT_EQ(ocm_get_tax_issue_ocmop(d.h), nullptr) << "freed at the end of the validation";
  }
  TaxDeal d(records);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  const trp c1 = cmo_trancheno_p(d.deal(), d.trno("C1")); // name look-ups stop after an error
  EXPECT_NE(ocmo_validate_tax_info(d.h), 0);
  EXPECT_TRUE(contains(error_of(d.h), "Can't find pricing speed for pool L1")) << error_of(d.h);
  EXPECT_DOUBLE_EQ(c1->tr_taxinfo->tx_issue_price, 5001000.0) << "kept after the failure";
  OCMO *issue = ocm_get_tax_issue_ocmop(d.h);
  ASSERT_NE(issue, nullptr) << "stays open on the deal after the failure";
  EXPECT_NE(issue, d.h);
  EXPECT_EQ(issue->ocmo_ntranches, d.h->ocmo_ntranches) << "the same deal";
  EXPECT_EQ(issue->ocmo_ocmomiscp, nullptr) << "no pointer to the settings that are gone";
  // The deal's teardown closes it (the sanitizer build reports a leak otherwise).
}

// A price per 100 gives the yield and the full price; a price and the yield that prices back
// to it agree; a tranche with none of the values fails; the tax issue deal stays open.
TEST(TaxValidation, RegularTrancheValidation) {
  TaxDeal d(std::string(kPricing) +
            "TAXINFO TRANCHE \"A\" ISSUE_PRICE100 99\n"
            "TAXINFO TRANCHE \"B\" TAXCF_TYPE OID_PART\n");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  const int32_t a = d.trno("A"), b = d.trno("B"); // name look-ups stop after an error
  EXPECT_EQ(ocmo_validate_tax_tranche(d.h, d.trno("C1")), 0) << "no tax record: nothing to do";
  EXPECT_NE(ocmo_validate_tax_tranche(d.h, b), 0);
  EXPECT_TRUE(contains(error_of(d.h), "Tr \"B\" need issue_yield or issue_price"));
  EXPECT_EQ(ocmo_validate_tax_tranche(d.h, a), 0) << error_of(d.h);
  const tax_tranche *x = cmo_trancheno_p(d.deal(), a)->tr_taxinfo;
  EXPECT_EQ(x->tx_issue_price100, 99.0);
  ASSERT_NE(x->tx_issue_yield, CM_TAX_NOT_GIVEN);
  EXPECT_GT(x->tx_issue_yield, 5.0) << "below par: above the 5% coupon";
  EXPECT_NEAR(x->tx_issue_price, 0.99 * 5000000.0, 0.01 * 5000000.0) << "currency units";
  EXPECT_EQ(x->tx_taxcf_type, CM_TAXCF_OID_PART) << "an ordinary tranche";
  OCMO *issue = ocm_get_tax_issue_ocmop(d.h);
  ASSERT_NE(issue, nullptr);
  EXPECT_EQ(ocmo_stats(issue, a, 0.0, OCMOPY_YIELD, x->tx_issue_yield), 0);
  EXPECT_NEAR(issue->ocmot_price, 99.0, 1e-6) << "the yield prices back to the given price";
}

// An accrual tranche (its block accreted by an ACCRUE rule) gets OID_ALL when it gave no
// method.
TEST(TaxValidation, AccrualTrancheDefaultsToAllDiscount) {
  TaxDeal d("TAXINFO TRANCHE \"B\" ISSUE_YIELD 5.25 ISSUE_PRICE 3000000\n"
            "TAXINFO TRANCHE \"C1\" ISSUE_YIELD 5.5 ISSUE_PRICE 2000000\n",
            {.edits = {{"---- PRINCIPAL\n", "---- PRINCIPAL\nPAY: ACCRUE ( \"C1\" )\n"}}});
  ASSERT_NE(d.h, nullptr) << d.open_error();
  const trp b = cmo_trancheno_p(d.deal(), d.trno("B"));
  const trp c1 = cmo_trancheno_p(d.deal(), d.trno("C1"));
  EXPECT_EQ(cm_is_accrue_tranche(d.deal(), b), 0);
  EXPECT_EQ(cm_is_accrue_tranche(d.deal(), c1), 1);
  EXPECT_EQ(ocmo_validate_tax_tranche(d.h, b->t_trno), 0) << error_of(d.h);
  EXPECT_EQ(ocmo_validate_tax_tranche(d.h, c1->t_trno), 0) << error_of(d.h);
  EXPECT_EQ(b->tr_taxinfo->tx_taxcf_type, CM_TAXCF_OID_PART);
  EXPECT_EQ(c1->tr_taxinfo->tx_taxcf_type, CM_TAXCF_OID_ALL);
}

} // namespace
