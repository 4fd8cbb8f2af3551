// The REVERSE_MORTGAGE clause: the terms into the loan's record, the initial period's record,
// what a repeated clause keeps and forgets, and each message at its level.
#include "parser/features/reverse_mortgages.h"

#include <gtest/gtest.h>

#include <string>

#include "parser/features/loan_feature_fixture.h"
#include "support/taking_trap.h"

namespace {

// Runs cm_pars_reverse_mortgage over clause texts and checks the pirml record it leaves on the
// loan, or the message it stops with. Each fixture holds one deal and one loan; run() parses the
// current text inside land(), which gives 0 for a clause that was accepted and nonzero for one
// that was refused. r() then reads the record through the loan's pi_cmpiservp and gives null while
// that is absent, so a test asserts on run() before it looks at the terms. Setting a new text on
// the same fixture parses a further clause into the same loan, which is how the repeat rules are
// tested.
struct RmlClause : LoanLine {
  explicit RmlClause(const char *text, int32_t level = 0) : LoanLine(text, level) {}
  int run() { return land([&] { cm_pars_reverse_mortgage(&deal, pip); }); }
  const pirml *r() const {
    return pip->pi_cmpiservp ? pip->pi_cmpiservp->cmpiserv_pirmlp : nullptr;
  }
};

TEST(ReverseMortgageClause, Terms) {
  RmlClause l("(TYPE \"HECM\" AVAILABLE_LOC 50000)");
  ASSERT_EQ(l.run(), 0) << l.msg();
  const pirml *r = l.r();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(l.deal.coll.cmo_coll_has_rml, 1);
  EXPECT_EQ(r->pirml_type, CMO_RML_HECM);
  EXPECT_DOUBLE_EQ(r->pirml_available_loc, 50000.0);
  // Terms left out are told from real zeros by their own unset values: -999 for the limit and the
  // line of credit, -1 for the growth rate.
  EXPECT_DOUBLE_EQ(r->pirml_principal_limit, -999.0);
  EXPECT_DOUBLE_EQ(r->pirml_growth_rate, -1.0);
  EXPECT_EQ(r->pirml_initp, nullptr);

  RmlClause all("(TYPE \"PVT\" MIP_RATE 0.5 GROWTH_RATE 4 MAX_CLAIM_AMOUNT 625000 SERVICING_FEE 0.25 "
                "SCHED_PMT_TERM 120 SCHED_PMT 900 PRINCIPAL_LIMIT 300000 AVAILABLE_LOC 100000)");
  ASSERT_EQ(all.run(), 0) << all.msg();
  // The pointer must move to the second fixture's loan here, or the checks below would still read
  // the first clause's record.
  r = all.r();
  EXPECT_EQ(r->pirml_type, CMO_RML_PVT);
  EXPECT_DOUBLE_EQ(r->pirml_mip_rate, 0.5);
  EXPECT_DOUBLE_EQ(r->pirml_growth_rate, 4.0);
  EXPECT_DOUBLE_EQ(r->pirml_max_claim_amount, 625000.0);
  EXPECT_DOUBLE_EQ(r->pirml_servicing_fee, 0.25);
  EXPECT_EQ(r->pirml_sched_pmt_term, 120);
  EXPECT_DOUBLE_EQ(r->pirml_sched_pmt, 900.0);
  EXPECT_DOUBLE_EQ(r->pirml_principal_limit, 300000.0);
  EXPECT_DOUBLE_EQ(r->pirml_available_loc, 100000.0);
  EXPECT_EQ(r->pirml_init_per_len, 0);
}

// INIT values and INIT_PER_LEN make the initial-period record: the main terms with its own
// scheduled payment and line of credit where they were given.
TEST(ReverseMortgageClause, InitialPeriod) {
  // The first row gives only the payment an INIT value, so the initial record has 800 for it but
  // takes the main line of 40000. The second shows that an INIT value alone makes the record, with
  // length 0. The third shows that a length alone does too, with 300 and 40000 both carried over.
  struct Case {
    const char *text;
    double sched_pmt, init_sched_pmt, init_loc;
    int32_t init_len;
  } cases[] = {
      {"(TYPE \"HECM\" AVAILABLE_LOC 40000 SCHED_PMT 500 SCHED_PMT INIT 800 INIT_PER_LEN 12)", 500,
       800, 40000, 12},
      {"(TYPE \"HECM\" AVAILABLE_LOC 40000 AVAILABLE_LOC INIT 10000)", 0, 0, 10000, 0},
      {"(TYPE \"HECM\" AVAILABLE_LOC 40000 SCHED_PMT 300 INIT_PER_LEN 6)", 300, 300, 40000, 6},
  };
  for (const Case &c : cases) {
    RmlClause l(c.text);
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    const pirml *r = l.r();
    EXPECT_DOUBLE_EQ(r->pirml_sched_pmt, c.sched_pmt) << c.text;
    // In the second row this catches an INIT amount of 10000 that overwrites the main line instead
    // of going to the initial record alone.
    EXPECT_DOUBLE_EQ(r->pirml_available_loc, 40000.0) << c.text;
    ASSERT_NE(r->pirml_initp, nullptr) << c.text;
    EXPECT_EQ(r->pirml_initp->pirml_type, CMO_RML_HECM) << c.text;
    EXPECT_DOUBLE_EQ(r->pirml_initp->pirml_sched_pmt, c.init_sched_pmt) << c.text;
    EXPECT_DOUBLE_EQ(r->pirml_initp->pirml_available_loc, c.init_loc) << c.text;
    EXPECT_EQ(r->pirml_initp->pirml_init_per_len, c.init_len) << c.text;
  }
}

// A second clause keeps the type and rates but forgets the limit, the line and the growth rate.
TEST(ReverseMortgageClause, SecondClause) {
  RmlClause l("(TYPE \"HECM\" MIP_RATE 1.25 GROWTH_RATE 3 PRINCIPAL_LIMIT 9000 AVAILABLE_LOC 5000)");
  ASSERT_EQ(l.run(), 0) << l.msg();
  // TYPE can be left out here because the loan already has one; the same omission in a first
  // clause is refused with CMO_MSG_RML_MISSING_TYPE.
  l.set("(MAX_CLAIM_AMOUNT 7 AVAILABLE_LOC 4000)");
  ASSERT_EQ(l.run(), 0) << l.msg();
  const pirml *r = l.r();
  EXPECT_EQ(r->pirml_type, CMO_RML_HECM);
  EXPECT_DOUBLE_EQ(r->pirml_mip_rate, 1.25);
  EXPECT_DOUBLE_EQ(r->pirml_max_claim_amount, 7.0);
  EXPECT_DOUBLE_EQ(r->pirml_growth_rate, -1.0);
  EXPECT_DOUBLE_EQ(r->pirml_principal_limit, -999.0);
  EXPECT_DOUBLE_EQ(r->pirml_available_loc, 4000.0);
}

TEST(ReverseMortgageClause, Messages) {
  struct Case {
    const char *text;
    // Rows with level 0 are refused without any raised checking level. The missing line of credit
    // and the negative servicing fee need theirs, SERIOUS and MODERATE, and would pass at 0.
    int32_t level;
    const char *message;
  } cases[] = {
      {"(AVAILABLE_LOC 1)", 0, CMO_MSG_RML_MISSING_TYPE},
      {"(TYPE \"HECM\")", CMO_ERRCHK_SERIOUS, CMO_MSG_RML_LOC_MISSING},
      {"(TYPE \"HECM\" AVAILABLE_LOC 1 SERVICING_FEE -0.5)", CMO_ERRCHK_MODERATE,
       CMO_MSG_RML_SERVFEE_NEG},
      {"(TYPE \"HECM\" AVAILABLE_LOC 1 PRINCIPAL_LIMIT -1)", 0, CMO_MSG_RML_PRINCIPAL_NEG},
      {"(TYPE \"HECM\" AVAILABLE_LOC -1)", 0, CMO_MSG_RML_LOC_NEG},
      {"(TYPE \"HECM\" AVAILABLE_LOC 1 AVAILABLE_LOC INIT -1)", 0, CMO_MSG_RML_LOC_NEG},
      {"(TYPE \"HECM\" AVAILABLE_LOC 1 INIT_PER_LEN 0)", 0, CMO_MSG_RML_INIT_PER_LEN},
      {"(TYPE \"FHA\" AVAILABLE_LOC 1)", 0, "Not a valid keyword"},
      {"(TYPE \"HECM\" LOC 1)", 0, "Not a valid keyword"},
      {"TYPE \"HECM\"", 0, "Expecting: \"(\""},
      {"(TYPE \"HECM\" AVAILABLE_LOC 1", 0, "Expecting: \")\""},
  };
  for (const Case &c : cases) {
    RmlClause l(c.text, c.level);
    EXPECT_NE(l.run(), 0) << c.text;
    // The expected text is searched for inside the whole message, since the syntax rows name only
    // a fragment such as "Not a valid keyword".
    EXPECT_NE(l.msg().find(c.message), std::string::npos) << c.text << ": " << l.msg();
  }
}

// Below their levels the checks are silent: a negative fee is stored as 0, a missing line of
// credit stays unset.
TEST(ReverseMortgageClause, QuietBelowLevel) {
  // One clause trips both graded checks at once: it has a negative fee and no AVAILABLE_LOC, yet
  // at level 0 it must still parse.
  RmlClause l("(TYPE \"HECM\" SERVICING_FEE -0.5)", 0);
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_DOUBLE_EQ(l.r()->pirml_servicing_fee, 0.0);
  EXPECT_DOUBLE_EQ(l.r()->pirml_available_loc, -999.0);
}

} // namespace
