// SUBJECT constraints: ceilings, original proportions, per-section proportions, subaccounts,
// the payout percentage and NON_MONTHLY, applied after the FROM step; rules skipped when there
// is nothing to share; the errors.
#include "payment/rules/subject_constraints.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/symvar_table.h"
#include "payment/rules/subject_fixture.h"

namespace {

// Parsing happens at construction, so each test looks at parsed before it applies the clauses. The
// rule then has 1000 to pay, which is the figure an unchanged total shows.
struct SubjectDeal : SubjectRuleDeal {
  explicit SubjectDeal(const std::string &subject) { parse(subject); }
};

TEST(SubjectConstraints, LimitsOfTheTotal) {
  struct Case {
    const char *subject;
    double bal1, bal2; // balances of A's blocks (original balances 700 and 300)
    // The rule's total after the clause, starting from 1000.
    double total;
    const char *reason;
  } cases[] = {
      {"SUBJECT: CEILING(400)", 0, 0, 400, "a fixed ceiling"},
      {"SUBJECT: CEILING(4000)", 0, 0, 1000, "a ceiling above the total"},
      {"SUBJECT: CEILING(BALANCE, 1000, BLK 1, BLK 2)", 800, 400, 200, "1200 of balance down to 1000"},
      {"SUBJECT: CEILING(BALANCE, 1000, BLK 1, BLK 2)", 600, 300, 0, "900 is below the floor"},
      {"SUBJECT: CEILING(FACTOR, 50, BLK 1, BLK 2)", 600, 300, 400, "900 down to half of 1000"},
      {"SUBJECT: ORIGINAL_PROPORTION(BLK 1, BLK 1, BLK 2)", 0, 0, 700, "block 1's 700 of 1000"},
  };
  for (const Case &c : cases) {
    SubjectDeal d(c.subject);
    ASSERT_EQ(d.parsed, 0) << c.reason << ": " << d.msg();
    // Set before subject() because FACTOR and ORIGINAL_PROPORTION read the original balances.
    // FACTOR 50 aims at 1000 x 50 / 100 = 500, so a balance of 900 may fall by 400; block 1's
    // proportion is 1000 x 700 / 1000 = 700.
    d.blk(1)->blk_origbal = 700;
    d.blk(2)->blk_origbal = 300;
    d.blk(1)->blk_curbal = c.bal1;
    d.blk(2)->blk_curbal = c.bal2;
    // A limit that brings the total down to 0 still answers PAY; it does not turn the rule into a
    // skipped one.
    EXPECT_EQ(d.subject(), CMO_SUBJECT_PAY) << c.reason << ": " << d.msg();
    EXPECT_NEAR(d.run().cmo_from_amt, c.total, 1e-9) << c.reason;
  }
}

// A share of blocks whose original balances sum to 0 would divide by 0: the total stays.
TEST(SubjectConstraints, OriginalProportionOfNothingLeavesTheTotal) {
  SubjectDeal d("SUBJECT: ORIGINAL_PROPORTION(BLK 1, BLK 1, BLK 2)");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  // The rule also stays payable, unlike a strict PROPORTION whose shares are all 0, which is
  // skipped.
  EXPECT_EQ(d.subject(), CMO_SUBJECT_PAY) << d.msg();
  EXPECT_NEAR(d.run().cmo_from_amt, 1000, 1e-9);
}

// A semicolon separates the sections. Each section gets its money in seg_work1 and its ratio in
// seg_work2, so 60.0 of 100 gives 600 and 0.6.
TEST(SubjectConstraints, ProportionSplitsTheTotalBySection) {
  SubjectDeal d("SUBJECT: PROPORTION(60.0; 40.0)");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  EXPECT_EQ(d.subject(), CMO_SUBJECT_PAY) << d.msg();
  const cmo_rule_fields &rf = d.deal.items.rules;
  EXPECT_EQ(rf.run.proportion_count, 2);
  EXPECT_NEAR(rf.seg_work1[0], 600, 1e-9);
  EXPECT_NEAR(rf.seg_work1[1], 400, 1e-9);
  EXPECT_NEAR(rf.seg_work2[0], 0.6, 1e-12);
  EXPECT_NEAR(rf.seg_work2[1], 0.4, 1e-12);

  SubjectDeal bal("SUBJECT: CURRENT PROPORTION(BLK 1, BLK 2; BLK 3)");
  ASSERT_EQ(bal.parsed, 0) << bal.msg();
  // The first section holds 100 + 50 of the 200 in all, so it gets 1000 x 150 / 200 = 750.
  bal.blk(1)->blk_curbal = 100;
  bal.blk(2)->blk_curbal = 50;
  bal.blk(3)->blk_curbal = 50;
  EXPECT_EQ(bal.subject(), CMO_SUBJECT_PAY) << bal.msg();
  EXPECT_NEAR(bal.deal.items.rules.seg_work1[0], 750, 1e-9) << "CURRENT: by current balances";
}

TEST(SubjectConstraints, NothingToShareSkipsOnlyStrictRules) {
  // No balance is set on the blocks, so both sections have a share of 0.
  SubjectDeal d("SUBJECT: PROPORTION(BLK 1, BLK 2; BLK 3)");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  EXPECT_EQ(d.subject(true), CMO_SUBJECT_SKIP) << "all shares 0";
  // Taking the sum as 1 avoids a division by 0, so a rule that is not strict goes on.
  EXPECT_EQ(d.subject(false), CMO_SUBJECT_PAY) << "SUPER: the sum is taken as 1";

  SubjectDeal empty("SUBJECT: CEILING(400)");
  empty.run().cmo_from_amt = 0.00001;
  // Too little money alone does not skip a strict rule: 0.00001 counts as nothing available, the
  // clause is passed over and the answer is still PAY.
  EXPECT_EQ(empty.subject(true), CMO_SUBJECT_PAY);
  EXPECT_NEAR(empty.run().cmo_from_amt, 0.00001, 1e-12) << "nothing available: not applied";
}

TEST(SubjectConstraints, PayoutSubaccountsAndNonMonthly) {
  struct Case {
    const char *subject;
    // The percentage divided by 100 and held to at most 1, so 150 gives 1.0.
    double frac;
  } payouts[] = {{"SUBJECT: PAYOUT_PCT(50)", 0.5}, {"SUBJECT: PAYOUT_PCT(150)", 1.0},
                 {"SUBJECT: PAYOUT_PCT(0)", 0.0}};
  for (const Case &c : payouts) {
    SubjectDeal d(c.subject);
    ASSERT_EQ(d.parsed, 0) << c.subject << ": " << d.msg();
    EXPECT_EQ(d.subject(), CMO_SUBJECT_PAY) << d.msg();
    // The flag is set for 0 percent too, so a fraction of 0 still counts as a clause that was
    // given.
    EXPECT_EQ(d.run().payout_pct_on, 1) << c.subject;
    EXPECT_NEAR(d.run().payout_frac, c.frac, 1e-12) << c.subject;
    // The fraction is only stored here; it takes effect when the payment is deducted from its
    // sources.
    EXPECT_NEAR(d.run().cmo_from_amt, 1000, 1e-9) << "the total itself stays";
  }

  SubjectDeal sub("SUBJECT: SUBACCOUNT(V1, V2)");
  ASSERT_EQ(sub.parsed, 0) << sub.msg();
  // V1 and V2 are entries 1 and 2 of the symbol table. The smallest amount wins: of 1000, 300 and
  // 250 the rule keeps 250.
  cm_symvar_entry(&sub.deal, 1)->sv_value = 300;
  cm_symvar_entry(&sub.deal, 2)->sv_value = 250;
  EXPECT_EQ(sub.subject(), CMO_SUBJECT_PAY) << sub.msg();
  EXPECT_NEAR(sub.run().cmo_from_amt, 250, 1e-9);
  EXPECT_EQ(sub.run().src.src_subacct, 1);

  SubjectDeal nm("SUBJECT: ENFORCE NON_MONTHLY(1)");
  ASSERT_EQ(nm.parsed, 0) << nm.msg();
  EXPECT_EQ(nm.subject(), CMO_SUBJECT_PAY) << nm.msg();
  // The clause's ENFORCE keyword is kept in the run state for later steps.
  EXPECT_EQ(nm.run().expect_rulekey, CMO_PRK_ENFORCE);
}

TEST(SubjectConstraints, IgnoredSchedulesArePassedOver) {
  SubjectDeal d("SUBJECT: AMORT_SCHED(1, \"A\")\nSUBJECT: CEILING(300)");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  // The deal has no schedule 1, and the same clause stops with an error in the Errors test below.
  // An answer of PAY therefore shows that the schedule is not even looked up.
  d.run().ignore_sched = 1;
  EXPECT_EQ(d.subject(), CMO_SUBJECT_PAY) << d.msg();
  EXPECT_NEAR(d.run().cmo_from_amt, 300, 1e-9) << "the ceiling still applies";
}

TEST(SubjectConstraints, Errors) {
  struct Case {
    const char *subject;
    const char *message;
  } cases[] = {
      {"SUBJECT: TEST_SUBJTO(1)", "Illegal CMO_SUBJECT"},
      {"SUBJECT: AMORT_SCHED(1, \"A\")", "CMO_SCHEDNO_P: vsched==NULL, sched# not found"},
  };
  for (const Case &c : cases) {
    SubjectDeal d(c.subject);
    // Both clauses pass the parser, so the failure that follows comes from applying them.
    ASSERT_EQ(d.parsed, 0) << c.subject << ": " << d.msg();
    EXPECT_EQ(d.subject(), -1) << c.subject;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.subject << ": " << d.msg();
  }
}

} // namespace
