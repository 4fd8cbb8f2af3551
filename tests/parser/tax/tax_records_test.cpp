// The tax records: the method keywords and their codes, the defaults a tranche's identifier
// record gives, the default method, and the completeness checks of a trust in their order.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "analytics/stats_fixture.h"
#include "parser/tax/tax_records.h"
#include "support/taking_trap.h"

namespace {

// CM_TAXCF_TYPE_NAMES ends at a null pointer, and a keyword's code sits at the same index in
// CM_TAXCF_TYPE_CODES, so an entry added to one table needs its partner in the other.
TEST(TaxRecords, MethodKeywordsMapToTheirCodes) {
  struct Case {
    const char *keyword;
    int32_t code;
  } cases[] = {{"OID_PART", 1}, {"OID_ALL", 2}, {"OID_NONE", 3}, {"PREMIUM", 4},
               {"EXCLUDE_FROM_REMIC", 5}};
  for (const Case &c : cases) {
    // None of the expected codes is -1, so a keyword missing from the name table shows up as a
    // mismatch.
    int32_t found = -1;
    for (int32_t i = 0; CM_TAXCF_TYPE_NAMES[i]; ++i)
      if (std::string(CM_TAXCF_TYPE_NAMES[i]) == c.keyword) found = CM_TAXCF_TYPE_CODES[i];
    EXPECT_EQ(found, c.code) << c.keyword;
  }
}

// The price passed in lands in tx_issue_price100, while tx_issue_price stays not given. A price of
// 0 or -1 and a yield of 0 or 9999999 count as absent, and each of the two is judged by itself:
// price 101 with yield 0 keeps the 101.
TEST(TaxRecords, DefaultsFromTheTranchesIdentifierRecord) {
  struct Case {
    double price, yield;
    double price100, issue_yield;
    const char *why;
  } cases[] = {
      {99.5, 5.25, 99.5, 5.25, "both given"},
      {0.0, 5.25, CM_TAX_NOT_GIVEN, 5.25, "a price of 0 gives no price per 100"},
      {-1.0, 9999999.0, CM_TAX_NOT_GIVEN, CM_TAX_NOT_GIVEN, "the identifier's own defaults"},
      {101.0, 0.0, 101.0, CM_TAX_NOT_GIVEN, "a yield of 0 gives no yield"},
  };
  for (const Case &c : cases) {
    const tax_tranche t = cm_default_tax_tranche(7, c.price, c.yield);
    EXPECT_EQ(t.tx_trno, 7) << c.why;
    EXPECT_EQ(t.tx_issue_price100, c.price100) << c.why;
    EXPECT_EQ(t.tx_issue_yield, c.issue_yield) << c.why;
    EXPECT_EQ(t.tx_issue_price, CM_TAX_NOT_GIVEN) << c.why;
    EXPECT_EQ(t.tx_taxcf_type, CM_TAXCF_NOT_GIVEN) << c.why;
    EXPECT_EQ(t.tx_trust, nullptr) << c.why;
  }
}

// OID_PART needs both flags false and principal present; changing one of the three arguments is
// enough to turn the answer into OID_ALL.
TEST(TaxRecords, DefaultMethodOfARegularTranche) {
  EXPECT_EQ(cm_default_tax_method(false, false, true), CM_TAXCF_OID_PART);
  EXPECT_EQ(cm_default_tax_method(true, false, true), CM_TAXCF_OID_ALL) << "accrual tranche";
  EXPECT_EQ(cm_default_tax_method(false, true, true), CM_TAXCF_OID_ALL) << "fully notional";
  EXPECT_EQ(cm_default_tax_method(false, false, false), CM_TAXCF_OID_ALL) << "no principal";
}

// Each trust lacks one thing more than the one before; the first failing check names it.
TEST(TaxRecords, TrustChecksInTheirOrder) {
  // This trust passes both checks with tt_kind left at its default. Residual 0 is a valid tranche
  // number, which is why the spoiled cases use -1 for a missing one.
  tax_trust whole;
  whole.tt_ncollats = 1;
  whole.tt_nregulars = 2;
  whole.tt_residual = 0;
  struct Case {
    void (*spoil)(tax_trust &);
    // A null parsed means the parse-time check accepts the trust. Only the wrong kind does so,
    // since that check leaves the kind to cm_check_tax_trust.
    const char *parsed, *validated;
  } cases[] = {
      {[](tax_trust &t) { t.tt_kind = 1; }, nullptr, "can only handle REMIC trust"},
      {[](tax_trust &t) { t.tt_ncollats = 2; t.tt_residual = -1; },
       "REMIC TRUST must have ONE collat tranche", "REMIC trust must have ONE collat tranche"},
      {[](tax_trust &t) { t.tt_nregulars = 0; t.tt_residual = -1; },
       "REMIC TRUST must have at least ONE regular tranche",
       "REMIC trust must have at least one bond tranche"},
      {[](tax_trust &t) { t.tt_residual = -1; }, "REMIC TRUST must have ONE residual tranche",
       "REMIC trust must have residual tranche"},
  };
  StatsDeal d;
  {
    // The trap records the errors and lets the checks return. The inner scope ends it before the
    // loop sets its own trap on the same deal.
    TakingTrap trap(&d.deal);
    EXPECT_TRUE(cm_check_parsed_tax_trust(&d.deal, whole));
    EXPECT_TRUE(cm_check_tax_trust(&d.deal, whole));
    EXPECT_TRUE(trap.messages.empty());
  }
  for (const Case &c : cases) {
    // The counts are copied one by one because tt_next is a unique_ptr, which rules out a default
    // copy of the trust.
    tax_trust t;
    t.tt_ncollats = whole.tt_ncollats;
    t.tt_nregulars = whole.tt_nregulars;
    t.tt_residual = whole.tt_residual;
    c.spoil(t);
    TakingTrap trap(&d.deal);
    EXPECT_EQ(cm_check_parsed_tax_trust(&d.deal, t), c.parsed == nullptr);
    EXPECT_FALSE(cm_check_tax_trust(&d.deal, t));
    // One trap hears both calls, so the parse-time message comes first. In the row with two
    // collats and residual -1, only the collateral message may appear from each check, which fixes
    // that check ahead of the residual one.
    std::vector<std::string> expected;
    if (c.parsed) expected.emplace_back(c.parsed);
    expected.emplace_back(c.validated);
    EXPECT_EQ(trap.messages, expected);
  }
}

// The chain holds 100,001 trusts. Letting each unique_ptr destroy the next would nest one
// destructor call per trust and could exhaust the stack, so the list has to be taken apart link by
// link.
TEST(TaxRecords, FreeingAListLeavesItEmpty) {
  tax_trust *head = new tax_trust;
  tax_trust *p = head;
  for (int i = 0; i < 100000; ++i) {
    p->tt_next = std::make_unique<tax_trust>();
    p = p->tt_next.get();
  }
  cmo_free_tax_trust_list(nullptr, &head);
  EXPECT_EQ(head, nullptr);
  // A null list pointer must be accepted as well, here together with a null deal.
  cmo_free_tax_trust_list(nullptr, nullptr);
}

} // namespace
