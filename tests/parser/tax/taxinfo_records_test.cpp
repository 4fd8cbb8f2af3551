// The TAXINFO record read from a deal file: trusts with their tranche lists and their checks,
// tranche tax records, and the defaults that complete a deal's tax information.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/blocks.h"
#include "deal/items/lookups.h"
#include "parser/lexer/item_names.h"
#include "parser/tax/tax_defaults.h"
#include "parser/tax/tax_records.h"
#include "parser/tax/tax_deal_fixture.h"
#include "support/taking_trap.h"

namespace {

using tax_fixture::contains;
using tax_fixture::TaxDeal;

// The two trusts name their parts in different orders, so the reader may not depend on COLLATS
// coming before BONDS or REGULAR before RESIDUAL. Names are stored in upper case.
TEST(TaxinfoRecords, TrustListsAndResidualAreRead) {
  TaxDeal d("TAXINFO TRUST REMIC \"Upper\" COLLATS \"C1\" BONDS REGULAR \"B\"+\"A\" "
            "RESIDUAL \"R\"\n"
            "TAXINFO TRUST REMIC \"lower\" BONDS RESIDUAL \"A\" REGULAR \"B\" RESIDUAL \"R\" "
            "COLLATS \"C1\"\n");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  const tax_trust *t = d.deal()->tax.tax_trusts;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->tt_name, "UPPER");
  EXPECT_EQ(t->tt_kind, CM_TAX_TRUST_REMIC);
  EXPECT_EQ(t->tt_vcollats, std::vector<int32_t>{d.trno("C1")});
  EXPECT_EQ(t->tt_ncollats, 1);
  // B is written before A and must stay first; sorting by tranche number would break this.
  EXPECT_EQ(t->tt_vregulars, (std::vector<int32_t>{d.trno("B"), d.trno("A")})) << "order given";
  EXPECT_EQ(t->tt_nregulars, 2);
  EXPECT_EQ(t->tt_residual, 0);
  // The pointer is only borrowed: the first trust owns the second through tt_next, and the deal
  // holds the head of the list.
  const tax_trust *u = t->tt_next.get();
  ASSERT_NE(u, nullptr) << "appended in declaration order";
  EXPECT_EQ(u->tt_name, "LOWER");
  // R is tranche 0, so 0 here means that R, the second RESIDUAL, replaced A.
  EXPECT_EQ(u->tt_residual, 0) << "a later RESIDUAL replaces an earlier one";
  EXPECT_EQ(u->tt_next, nullptr);
}

// Each record fails with its message; the trusts read before it stay on the deal.
TEST(TaxinfoRecords, BadRecordsFailWithTheirMessages) {
  // The first row spells the second name in lower case, so the duplicate is found only if names
  // are compared after conversion to upper case. The rows on missing parts leave out or double one
  // part of a working trust, so that a single check can be the cause.
  const struct {
    const char *records, *message;
  } cases[] = {
      {"TAXINFO TRUST REMIC \"T\" COLLATS \"C1\" BONDS REGULAR \"A\" RESIDUAL \"R\"\n"
       "TAXINFO TRUST REMIC \"t\" COLLATS \"C1\" BONDS REGULAR \"A\" RESIDUAL \"R\"\n",
       "TAX TRUST \"T\" already defined"},
      {"TAXINFO TRUST REMIC \"T\" COLLATS \"C1\"+\"B\" BONDS REGULAR \"A\" RESIDUAL \"R\"\n",
       "REMIC TRUST must have ONE collat tranche"},
      {"TAXINFO TRUST REMIC \"T\" COLLATS \"C1\" BONDS RESIDUAL \"R\"\n",
       "REMIC TRUST must have at least ONE regular tranche"},
      {"TAXINFO TRUST REMIC \"T\" COLLATS \"C1\" BONDS REGULAR \"A\"\n",
       "REMIC TRUST must have ONE residual tranche"},
      {"TAXINFO TRUST REMIC \"T\" COLLATS \"C1\" BONDS REGULAR \"A\" RESIDUAL \"R\" OWNERS\n",
       "Not a valid keyword"},
      {"TAXINFO TRUST GRANTOR \"T\"\n", "Expecting: \"REMIC\""},
      {"TAXINFO OWNER \"A\"\n", "Not a valid keyword"},
      {"TAXINFO TRUST REMIC \"T\" COLLATS \"C9\" BONDS REGULAR \"A\" RESIDUAL \"R\"\n",
       "Tranche C9 must be declared before use"},
      {"TAXINFO TRANCHE \"Z\" ISSUE_PRICE 99\n", "Tranche name Z not declared yet."},
      {"TAXINFO TRANCHE \"A\" ISSUE_COUPON 5\n", "Not a valid keyword"},
      {"TAXINFO TRANCHE \"A\" TAXCF_TYPE OID_SOME\n", "Not a valid keyword"},
  };
  for (const auto &c : cases) {
    TaxDeal d(c.records);
    // A bad record makes the whole open fail: there is no deal handle, and the message has to be
    // fetched from open_error.
    EXPECT_EQ(d.h, nullptr) << c.records;
    // Only a part of the text is compared, so the error may carry more words around the message.
    EXPECT_TRUE(contains(d.open_error(), c.message)) << c.records << " gave " << d.open_error();
  }
}

// A second record for the same tranche replaces the first as a whole and is not merged with it.
// B's first record gives 98.25 per 100 and the second does not mention it, so the field ends as
// not given. Repeating ISSUE_PRICE inside one record is accepted too.
TEST(TaxinfoRecords, TrancheRecordsTakeValuesAndTheLastRecordWins) {
  TaxDeal d("TAXINFO TRANCHE \"A\" ISSUE_PRICE 101.5 ISSUE_YIELD 4.5 TAXCF_TYPE OID_NONE\n"
            "TAXINFO TRANCHE \"B\" ISSUE_PRICE100 98.25 ISSUE_PRICE 1 ISSUE_PRICE 2\n"
            "TAXINFO TRANCHE \"B\" ISSUE_PRICE 3000000 TAXCF_TYPE OID_ALL\n"
            "TAXINFO TRANCHE \"C1\" TAXCF_TYPE OID_PART\n");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  const tax_tranche *a = d.record("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->tx_trno, d.trno("A"));
  EXPECT_DOUBLE_EQ(a->tx_issue_price, 101.5);
  EXPECT_DOUBLE_EQ(a->tx_issue_yield, 4.5);
  // ISSUE_PRICE and ISSUE_PRICE100 fill separate fields; giving one does not derive the other.
  EXPECT_EQ(a->tx_issue_price100, CM_TAX_NOT_GIVEN);
  EXPECT_EQ(a->tx_taxcf_type, CM_TAXCF_OID_NONE);
  const tax_tranche *b = d.record("B");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->tx_issue_price100, CM_TAX_NOT_GIVEN) << "the second record replaced the first";
  EXPECT_DOUBLE_EQ(b->tx_issue_price, 3000000.0);
  EXPECT_EQ(b->tx_taxcf_type, CM_TAXCF_OID_ALL);
  EXPECT_EQ(d.record("C1")->tx_taxcf_type, CM_TAXCF_OID_PART) << "OID_PART is not OID_ALL";
  // Reading the file makes no record for a tranche without one; the defaults come only from
  // cm_setup_default_taxinfo.
  EXPECT_EQ(d.record("R"), nullptr);
}

// The deal text has one tranche record and no trust, so cm_setup_default_taxinfo must build the
// trust and fill in the missing records without touching B's.
TEST(TaxDefaults, DealWithoutTrustGetsTheUpperTierTrust) {
  TaxDeal d("TAXINFO TRANCHE \"B\" ISSUE_YIELD 6\n");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  cmop deal = d.deal();
  // The identifier record's issue price and yield: A's become its defaults; C1 gives none.
  cmo_trancheno_p(deal, d.trno("A"))->t_stat_a = 99.5;
  // t_stat_a supplies the price per 100 and t_stat_b the yield. They are set before the setup call
  // because the default records are computed from them there.
  cmo_trancheno_p(deal, d.trno("A"))->t_stat_b = 5.25;
  cmo_trancheno_p(deal, d.trno("C1"))->t_stat_a = 0.0;
  // 9999999 counts as no yield, just as the price of 0 above counts as no price, so both of C1's
  // fields must come out as CM_TAX_NOT_GIVEN.
  cmo_trancheno_p(deal, d.trno("C1"))->t_stat_b = 9999999.0;
  cm_setup_default_taxinfo(deal);
  const tax_trust *t = deal->tax.tax_trusts;
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->tt_name, "UPTIER");
  EXPECT_EQ(t->tt_next, nullptr);
  EXPECT_EQ(t->tt_residual, 0);
  // The collateral is the tranche COLLAT, while C1 goes among the regulars. The residual R is in
  // neither list.
  EXPECT_EQ(t->tt_vcollats, std::vector<int32_t>{d.trno("COLLAT")});
  EXPECT_EQ(t->tt_vregulars,
            (std::vector<int32_t>{d.trno("A"), d.trno("B"), d.trno("C1")}))
      << "the real tranches in number order, no pseudo tranche";
  const tax_tranche *a = d.record("A");
  ASSERT_NE(a, nullptr);
  EXPECT_DOUBLE_EQ(a->tx_issue_price100, 99.5);
  EXPECT_DOUBLE_EQ(a->tx_issue_yield, 5.25);
  EXPECT_EQ(a->tx_issue_price, CM_TAX_NOT_GIVEN);
  EXPECT_DOUBLE_EQ(d.record("B")->tx_issue_yield, 6.0) << "a given record is kept";
  EXPECT_EQ(d.record("C1")->tx_issue_price100, CM_TAX_NOT_GIVEN);
  EXPECT_EQ(d.record("C1")->tx_issue_yield, CM_TAX_NOT_GIVEN);
  // The residual and the collateral get records as well, although neither is in the trust's
  // regular list.
  ASSERT_NE(d.record("R"), nullptr);
  ASSERT_NE(d.record("COLLAT"), nullptr);
  // The setup must be repeatable: with a trust already on the deal it may not append another.
  cm_setup_default_taxinfo(deal);
  EXPECT_EQ(deal->tax.tax_trusts->tt_next, nullptr) << "a second pass adds no trust";
}

// Each half opens a deal that lacks one of the two tranches. Opening must still succeed, as the
// lack matters only when a default trust is asked for.
TEST(TaxDefaults, DefaultTrustNeedsResidualAndCollateral) {
  {
    TaxDeal d("", {.no_residual = true});
    ASSERT_NE(d.h, nullptr) << d.open_error();
    // With the trap in place the error is recorded and the call returns, so that its null result
    // can be checked.
    TakingTrap trap(d.deal());
    EXPECT_EQ(cm_setup_default_tax_trust(d.deal()), nullptr);
    ASSERT_FALSE(trap.messages.empty());
    // Only the first message is compared; further ones are allowed.
    EXPECT_EQ(trap.messages.front(),
              "Failed to setup default TAX_TRUST, deal has no residual tranche");
  }
  {
    TaxDeal d("", {.no_collat = true});
    ASSERT_NE(d.h, nullptr) << d.open_error();
    TakingTrap trap(d.deal());
    EXPECT_EQ(cm_setup_default_tax_trust(d.deal()), nullptr);
    ASSERT_FALSE(trap.messages.empty());
    EXPECT_EQ(trap.messages.front(), "Failed to setup default TAX_TRUST, need collat tranche");
  }
}

} // namespace
