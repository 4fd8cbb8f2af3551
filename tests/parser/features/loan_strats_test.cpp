// STRAT blocks of reverse-mortgage loans: the strata and their weighted mean into the loan's
// reverse-mortgage record, the block's refusals, and the block read from a collateral section
// as the S line after its loan.
#include "parser/features/loan_strats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/input/reader_fixture.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/reverse_mortgage.h"
#include "parser/collateral/collat_fixture.h"
#include "support/taking_trap.h"

namespace {

// A loan with (or without) a reverse-mortgage record and the block's records as the input; the
// header is the current record.
struct StratBlock : ReaderDeal {
  pool *pip = nullptr;

  // The header is read here because cm_pars_loan_strat works from the current record; without that
  // read it would start on no record at all. Passing false for reverse_mortgage leaves the loan
  // without its reverse-mortgage record, which the first refusal case needs.
  explicit StratBlock(const std::string &text, bool reverse_mortgage = true) {
    pip = cm_new_pip(&deal);
    std::snprintf(pip->pi_pnum, sizeof pip->pi_pnum, "L1");
    if (reverse_mortgage) cm_malloc_pirmlp(&deal, pip, 0);
    load(text);
    read();
  }
  // Runs before the base part of the object is destroyed, so the deal passed to cm_free_pip still
  // exists.
  ~StratBlock() { cm_free_pip(&deal, pip); }

  // Gives 0 when the block was read to its end and nonzero when it was refused. One call takes one
  // block; a further block needs a read() first to make its header current.
  int run() {
    return land([&] { cm_pars_loan_strat(&deal, pip, 0); });
  }
  // Follows pi_cmpiservp without a null check, so use it only on a loan built with a
  // reverse-mortgage record.
  const pirml *rml() const { return pip->pi_cmpiservp->cmpiserv_pirmlp; }
};

// The mean is the sum of value times share: 100000 * 0.25 + 200000 * 0.75 = 175000. In the last
// case the shares add up to 0.999999995, which is 5e-9 short of 1 and so still accepted.
TEST(LoanStrats, StrataAndTheirMean) {
  struct Case {
    const char *text;
    std::vector<double> values, fractions;
    double mean;
    const char *why;
  } cases[] = {
      {"STRAT RML_MAX_CLAIM_AMOUNT\n{\n100000 0.25\n200000 0.75\n}\n", {100000, 200000},
       {0.25, 0.75}, 175000, "two strata"},
      {"STRAT RML_MAX_CLAIM_AMOUNT\n{\n\n50000 1\n\n}\n", {50000}, {1}, 50000,
       "records without data are passed over"},
      {"STRAT RML_MAX_CLAIM_AMOUNT\n{\n1 0.5\n2 0.499999995\n}\n", {1, 2}, {0.5, 0.499999995},
       1.499999990, "shares within 1e-8 of a whole"},
  };
  for (const Case &c : cases) {
    StratBlock b(c.text);
    ASSERT_EQ(b.run(), 0) << c.why << ": " << b.msg();
    const cmo_loan_strat *st = b.rml()->pirml_strat;
    ASSERT_NE(st, nullptr) << c.why;
    // Stops the case on a wrong count, since the loop below runs to st->n and would index past the
    // end of the expected vectors.
    ASSERT_EQ(st->n, static_cast<int32_t>(c.values.size())) << c.why;
    for (int32_t i = 0; i < st->n; ++i) {
      EXPECT_DOUBLE_EQ(st->values[i], c.values[static_cast<size_t>(i)]) << c.why << " " << i;
      EXPECT_DOUBLE_EQ(st->fractions[i], c.fractions[static_cast<size_t>(i)]) << c.why << " " << i;
    }
    EXPECT_NEAR(b.rml()->pirml_max_claim_amount, c.mean, 1e-6) << c.why;
  }
}

// Values must rise strictly, so an equal pair is refused like a falling one. Shares of 0.5 and
// 0.4999 miss 1 by 1e-4, far outside the 1e-8 allowance. A header with nothing after it gets the
// same message as one followed by a record other than "{".
TEST(LoanStrats, Refusals) {
  struct Case {
    const char *text;
    bool reverse_mortgage;
    const char *message;
  } cases[] = {
      {"STRAT RML_MAX_CLAIM_AMOUNT\n{\n1 1\n}\n", false,
       "Loan STRAT RML_MAX_CLAIM_AMOUNT only allowed for REVERSE MORTGAGE loan"},
      {"STRAT RML_MAX_CLAIM_AMOUNT\n1 1\n}\n", true,
       "Loan STRAT RML_MAX_CLAIM_AMOUNT missing staring {"},
      {"STRAT RML_MAX_CLAIM_AMOUNT\n", true, "Loan STRAT RML_MAX_CLAIM_AMOUNT missing staring {"},
      {"STRAT RML_MAX_CLAIM_AMOUNT\n{\n200 0.5\n100 0.5\n}\n", true, "STRAT values must increase"},
      {"STRAT RML_MAX_CLAIM_AMOUNT\n{\n100 0.5\n100 0.5\n}\n", true, "STRAT values must increase"},
      {"STRAT RML_MAX_CLAIM_AMOUNT\n{\n100 0.5\n200 0.4999\n}\n", true,
       "STRAT fracs must addup to 1"},
      {"STRAT RML_MAX_CLAIM_AMOUNT\n{\n100 1\n", true, "Expecting: \"}\""},
      {"STRAT MAX_CLAIM\n{\n100 1\n}\n", true,
       "Expecting: whole word of \"RML_MAX_CLAIM_AMOUNT\""},
  };
  for (const Case &c : cases) {
    StratBlock b(c.text, c.reverse_mortgage);
    EXPECT_NE(b.run(), 0) << c.text;
    // The expected text is matched literally, but only as a part of the message, so other text may
    // surround it.
    EXPECT_NE(b.msg().find(c.message), std::string::npos) << c.text << ": " << b.msg();
  }
}

TEST(LoanStrats, NoLoan) {
  // The block itself is well formed, so the null loan passed below is what gets refused.
  StratBlock b("STRAT RML_MAX_CLAIM_AMOUNT\n{\n1 1\n}\n");
  EXPECT_NE(b.land([&] { cm_pars_loan_strat(&b.deal, nullptr, 0); }), 0);
  EXPECT_NE(b.msg().find("Loan STRAT start before M loan record"), std::string::npos);
}

// A second block replaces the loan's strata.
TEST(LoanStrats, SecondBlockReplacesTheFirst) {
  StratBlock b("STRAT RML_MAX_CLAIM_AMOUNT\n{\n100 1\n}\nSTRAT RML_MAX_CLAIM_AMOUNT\n{\n300 1\n}\n");
  ASSERT_EQ(b.run(), 0) << b.msg();
  // Moves from the first block's "}" to the second STRAT header, which the next run expects as its
  // current record.
  b.read();
  ASSERT_EQ(b.run(), 0) << b.msg();
  // One stratum of 300 shows replacement: had the second block been appended, there would be two
  // strata with shares adding up to 2.
  ASSERT_EQ(b.rml()->pirml_strat->n, 1);
  EXPECT_EQ(b.rml()->pirml_strat->values[0], 300.0);
  EXPECT_EQ(b.rml()->pirml_max_claim_amount, 300.0);
}

// In a collateral section the STRAT record is the S line of the loan before it; the section
// reads on after the block's "}".
TEST(LoanStrats, BlockInACollateralSection) {
  CollatDeal d;
  // Declared after d, so it is destroyed before the deal it was given.
  NotSupportedTrap trap(&d.deal);
  const std::string text =
      "COLLATERAL\nGNMA 20200101 1 0\n"
      "M L1 FNMA 00 6.5 1 1000 0.25 0.25 300 290 REVERSE_MORTGAGE (TYPE \"HECM\" "
      "AVAILABLE_LOC 40000)\n"
      "STRAT RML_MAX_CLAIM_AMOUNT\n{\n100000 0.5\n300000 0.5\n}\n"
      "M L2 FNMA 00 6.5 1 1000 0.25 0.25 300 290\n";
  ASSERT_EQ(d.parse(text), 0) << d.msg();
  const std::vector<pool *> pools = d.pools();
  // Must hold before pools[0] and pools[1] are indexed. The second loan is there only if reading
  // resumed at the M line after "}".
  ASSERT_EQ(pools.size(), 2u);
  const pirml *r = pools[0]->pi_cmpiservp->cmpiserv_pirmlp;
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->pirml_strat, nullptr);
  EXPECT_EQ(r->pirml_strat->n, 2);
  // 100000 * 0.5 + 300000 * 0.5 = 200000, stored on L1, the loan ahead of the block.
  EXPECT_DOUBLE_EQ(r->pirml_max_claim_amount, 200000.0);
  EXPECT_EQ(std::string(pools[1]->pi_pnum), "L2");
}

} // namespace
