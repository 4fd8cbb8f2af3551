// Loan feature and descriptive keywords of collateral lines: the guards of PHASEVAL and
// STANDARD_HYPERAM, ADDRESS and CITY, XPREFUND, LOAN_ATTR, the clauses that reach their own
// readers, and the features that stay not supported yet with their keyword's name.
#include "parser/collateral/loan_feature_keywords.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/pool_side_records.h"
#include "parser/collateral/keyword_line_fixture.h"
#include "support/taking_trap.h"

namespace {

TEST(LoanFeatureKeywords, Messages) {
  struct Case {
    const char *text;
    const char *message;
  } cases[] = {
      {"PHASEVAL (#V, 1)", "Keyword valid for phased loan only PHASEVAL"},
      {"STANDARD_HYPERAM (1, 2)", "STANDARD_HYPERAM is not supported for Transaction in CDX file"},
      {"STUDENT_LOAN (X)", "Not a valid keyword"},
      {"REVERSE_MORTGAGE (X)", "Not a valid keyword"},
      {"BENEFIT_PROGRAM \"X\"", "bad BENEFIT_PROGRAM name - \"X\""},
      {"STEPUP (X)", "Unknown symbol variable X"},
      {"LOANSTAT (X)", "LOANSTAT key??"},
      {"PIK 5", "Expecting: \"(\""},
      {"ADDRESS \"1 MAIN ST", "has no closing '\"'"},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text);
    EXPECT_NE(l.run(CMO_PK_MODE_PLAIN), 0) << c.text;
    EXPECT_NE(l.msg().find(c.message), std::string::npos) << c.text << ": " << l.msg();
  }
}

// XPREFUND marks the line's prefund kind and reads the term through the prefund reader.
TEST(LoanFeatureKeywords, XprefundKind) {
  KeywordLine l("XPREFUND 3");
  EXPECT_EQ(l.run(CMO_PK_MODE_PLAIN), 0) << l.msg();
  EXPECT_EQ(l.prefund_kind, 1);
  EXPECT_EQ(l.pip->pi_prefund_mos, 3);
}

// A phase line gets past the guard to the phase-value parser, which reads the variable.
TEST(LoanFeatureKeywords, PhasevalOnAPhase) {
  KeywordLine l("PHASEVAL (#V, 1)");
  pool *phase = cm_new_pip(&l.deal);
  const int jump = l.land([&] {
    cm_pars_pool_keywords(&l.deal, &l.pip, 1, 1, nullptr, 'M', nullptr, nullptr, &phase,
                          &l.prefund_kind, CMO_PK_MODE_PLAIN);
  });
  EXPECT_NE(jump, 0);
  EXPECT_NE(l.msg().find("Not a known symbol var name"), std::string::npos) << l.msg();
  cm_free_pip(&l.deal, phase);
}

TEST(LoanFeatureKeywords, AddressAndCity) {
  struct Case {
    const char *text;
    int32_t ignore;        // alto_ignore_descriptive_info
    bool state_address;    // an address was given after STATE before
    int32_t level;
    const char *address, *city; // nullptr: none
    const char *message;
    bool attr_made;
  } cases[] = {
      {"ADDRESS \"1 Main St\" CITY \"Springfield\"", 0, false, 0, "1 Main St", "Springfield",
       nullptr, true},
      {"ADDRESS CITY", 0, false, 0, nullptr, nullptr, nullptr, false},
      {"ADDRESS \"1 Main St\" CITY \"X\"", 1, false, 0, nullptr, nullptr, nullptr, false},
      {"ADDRESS \"1 Main St\"", 3, false, 0, nullptr, nullptr, nullptr, false},
      {"ADDRESS \"1 Main St\"", 0, true, 10, "1 Main St", nullptr,
       "For deal TESTDEAL loan P1 improper combination of ADDRESS keyword and address after STATE ",
       true},
      {"CITY \"Springfield\"", 0, true, 10, nullptr, "Springfield",
       "For deal TESTDEAL loan P1 improper combination of CITY keyword and address after STATE ",
       true},
      {"CITY \"Springfield\"", 0, true, 9, nullptr, "Springfield", nullptr, true},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text, c.level);
    OCMOMISC_ALTEROPT opt{};
    opt.alto_ignore_descriptive_info = c.ignore;
    l.deal.alteropt = &opt;
    if (c.state_address) {
      loanattr *a = cm_pars_make_loanattrp(&l.deal, l.pip);
      a->la_comm_address = static_cast<char *>(orvexsys_cpymalloc("2 Elm St", &l.deal.ctx));
    }
    TakingTrap trap(&l.deal, true);
    ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN), 0) << c.text << ": " << l.msg();
    l.deal.alteropt = nullptr;
    EXPECT_EQ(l.rest(), "") << c.text;
    const loanattr *a = l.pip->pi_loanattrp;
    ASSERT_EQ(a != nullptr, c.attr_made) << c.text;
    if (a) {
      EXPECT_STREQ(a->la_address ? a->la_address : nullptr, c.address) << c.text;
      EXPECT_STREQ(a->la_city ? a->la_city : nullptr, c.city) << c.text;
    }
    EXPECT_EQ(trap.took(c.message ? c.message : "improper"), c.message != nullptr) << c.text;
  }
}

} // namespace
