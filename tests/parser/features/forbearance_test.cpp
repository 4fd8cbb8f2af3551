// Forbearance amounts with their treatments, and the terms of deferred interest.
#include "parser/features/forbearance.h"

#include <gtest/gtest.h>

#include <string>

#include "parser/features/loan_feature_fixture.h"
#include "support/taking_trap.h"

namespace {

// A deal that models losses.
struct ForbLine : LoanLine {
  explicit ForbLine(const char *text, int32_t level = 0) : LoanLine(text, level) {
    // Without this flag the parser refuses any amount, so tests of that refusal clear it again
    // after construction and before run().
    deal.losses_flag = 1;
  }
  // Returns 0 when the line was parsed through, nonzero when a message that no trap took ended it.
  int run() { return land([&] { cm_pars_forb_amount(&deal, pip); }); }
  // Call only after a run that made the servicing record: a deal without losses leaves
  // pi_cmpiservp null, and this would dereference it.
  const cmpiserv &s() const { return *pip->pi_cmpiservp; }
};

TEST(Forbearance, Amounts) {
  struct Case {
    const char *text;
    uint8_t deal_default;
    double loss, nonpbal, total;
    // 0 when the line names no treatment, even though the deal's default then decides where the
    // amount goes; 1 is AS_LOSS, 2 is AS_NONPBAL.
    uint8_t treatment;      // the line's
    // Bit 1 << treatment: 2 for loss, 4 for nonpbal, so a line using both gives 2 | 4 = 6.
    uint8_t deal_set;       // bits of the treatments in use
    uint8_t default_after;
    const char *why;
  };
  // In the first row 1000 goes to loss and 500 to nonpbal, total 1500, and the method sets
  // treatment 2. In the last row the second amount overwrites the first of the same treatment,
  // giving 300 and not 500.
  const Case cases[] = {
      {"1000 AS_LOSS 500 AS_NONPBAL ADDL_FORBEARANCE_METHOD AS_NONPBAL", 2, 1000, 500, 1500, 2,
       6, 2, "mixed amounts resolved by the method"},
      {"1000", 0, 0, 1000, 1000, 0, 4, 2, "no keyword, no default: the default becomes 2"},
      {"1000", 1, 1000, 0, 1000, 0, 2, 1, "no keyword: the deal's default treatment"},
      {"-5 AS_LOSS", 1, 0, 0, 0, 1, 2, 1, "a negative amount becomes 0"},
      {"AS_LOSS", 1, 0, 0, 0, 1, 2, 1, "a treatment without an amount"},
      {"200 AS_LOSS 300 AS_LOSS", 1, 300, 0, 300, 1, 2, 1, "a later amount replaces"},
  };
  for (const Case &c : cases) {
    ForbLine l(c.text);
    // Must be set before the run, which reads it and turns a 0 into 2.
    l.deal.coll.forb_default_treatment = c.deal_default;
    ASSERT_EQ(l.run(), 0) << c.why << ": " << l.msg();
    EXPECT_DOUBLE_EQ(l.s().serv_forb_loss, c.loss) << c.why;
    EXPECT_DOUBLE_EQ(l.s().serv_forb_nonpbal, c.nonpbal) << c.why;
    EXPECT_DOUBLE_EQ(l.s().serv_forb_amount, c.total) << c.why;
    // The factor is 1 in every row, including those whose amount ends as 0.
    EXPECT_DOUBLE_EQ(l.s().serv_forb_factor, 1.0) << c.why;
    EXPECT_EQ(l.s().serv_forb_treatment, c.treatment) << c.why;
    EXPECT_EQ(l.deal.coll.forb_treatments, c.deal_set) << c.why;
    EXPECT_EQ(l.deal.coll.forb_default_treatment, c.default_after) << c.why;
    EXPECT_EQ(l.rest(), "") << c.why;
  }
}

TEST(Forbearance, Messages) {
  struct Case {
    const char *text;
    // The negative amount and the missing default are raised here at the extended level; at level
    // 0 the same inputs pass, as the Amounts rows show.
    int32_t level;
    uint8_t deal_default;
    uint8_t losses;
    const char *message;
  };
  // A deal default of 1 does not rescue rows two and three: mixed treatments still need the
  // explicit method, and once one amount has a keyword a bare one is refused.
  const Case cases[] = {
      {"1000", 0, 0, 0, "deal without loss can't have FORBEARANCE_AMOUNT"},
      {"1000 AS_LOSS 500 AS_NONPBAL", 0, 1, 1,
       "must have explicit ADDL_FORBEARANCE_METHOD AS_LOSS|AS_NONPBAL"},
      {"100 AS_LOSS 200", 0, 1, 1, "asset L1 has FORBEARANCE_AMOUNT, but missing AS_LOSS|AS_NONPBAL"},
      {"100 AS_LOSS ADDL_FORBEARANCE_METHOD", 0, 1, 1,
       "ADDL_FORBEARANCE_METHOD AS_LOSS|AS_NONPBAL expected"},
      {"-5 AS_LOSS", CMO_ERRCHK_EXTENDED, 1, 1, "asset L1 has negative FORBEARANCE_AMOUNT (-5.00)"},
      {"1000", CMO_ERRCHK_EXTENDED, 0, 1,
       "asset L1 has FORBEARANCE_AMOUNT (1000.00), but TREAT_FORBEARANCE_AS_xxx is not explicitly "
       "set"},
      {"AS_LOSS", CMO_ERRCHK_EXTENDED, 0, 1,
       "asset L1 has FORBEARANCE_AMOUNT, but TREAT_FORBEARANCE_AS_xxx is not explicitly set"},
      {"100 AS_LOSS(", CMO_ERRCHK_EXTENDED, 1, 1, "Need a space before ( "},
  };
  for (const Case &c : cases) {
    ForbLine l(c.text, c.level);
    l.deal.losses_flag = c.losses;
    l.deal.coll.forb_default_treatment = c.deal_default;
    EXPECT_NE(l.run(), 0) << c.text;
    EXPECT_EQ(l.head(), c.message) << c.text;
  }
}

// The amount message is drawn once: the default it sets serves the rest of the line.
TEST(Forbearance, DefaultMessageOnce) {
  ForbLine l("1000", CMO_ERRCHK_EXTENDED);
  // The trap takes the message so that parsing goes on; untaken, this same line fails in the
  // Messages test.
  TakingTrap trap(&l.deal, true);
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_EQ(trap.messages.size(), 1u);
  EXPECT_EQ(l.s().serv_forb_treatment, 0);
  // The amount lands in nonpbal because the default was changed from 0 to 2 during the run.
  EXPECT_DOUBLE_EQ(l.s().serv_forb_nonpbal, 1000.0);
}

TEST(Forbearance, RecoveryAsRplMarksLoss) {
  ForbLine l("100 AS_LOSS");
  l.deal.coll.forb_default_treatment = 1;
  l.deal.coll.forb_recovery_rpl = 1;
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_EQ(l.deal.coll.forb_rpl_as_loss, 1);
}

// Taken refusals: a deal without losses keeps no forbearance; a negative CURAMT is kept as 0.
TEST(Forbearance, TakenRefusals) {
  ForbLine l("1000 AS_LOSS");
  l.deal.losses_flag = 0;
  TakingTrap trap(&l.deal);
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_TRUE(trap.took("deal without loss"));
  EXPECT_EQ(l.pip->pi_cmpiservp, nullptr);
  // Reading SACTERM as 6 shows that parsing resumes after the taken CURAMT message instead of
  // dropping the rest of the list.
  LoanLine d("(CURAMT -3 SACTERM 6)");
  TakingTrap dtrap(&d.deal);
  ASSERT_EQ(d.land([&] { cm_pars_loan_deferint(&d.deal, d.pip); }), 0) << d.msg();
  EXPECT_DOUBLE_EQ(d.pip->pi_cmpiservp->cmpiserv_deferintp->di_curamt, 0.0);
  EXPECT_EQ(d.pip->pi_cmpiservp->cmpiserv_deferintp->di_sacterm, 6);
}

TEST(DeferredInterest, Terms) {
  struct Case {
    const char *text;
    double curamt;
    int32_t sacterm, compound, repay, next_repay;
  };
  // ROLL_FROM_ISSUE is stored as -1 and SACTERM FULL as 9999. Since a typed negative CURAMT is
  // refused or kept as 0, -1 cannot come from a plain amount. The clauses may come in any order.
  const Case cases[] = {
      {"()", 0, 0, 0, 0, 0},
      {"(CURAMT ROLL_FROM_ISSUE SACTERM FULL)", -1, 9999, 0, 0, 0},
      {"(CURAMT 250.5 SACTERM 24 COMPOUND AMORTTRUE REPAY INSTALLMENT_INC_SACTERM "
       "NEXT_REPAY_DATE 36)",
       250.5, 24, 2, 1, 36},
      {"(REPAY INSTALLMENT COMPOUND TRUE)", 0, 0, 1, 2, 0},
      {"(REPAY SCHEDULE REPAY FULL)", 0, 0, 0, 0, 0}, // the last value stands
      {"( NEXT_REPAY_DATE 20250101 )", 0, 0, 0, 0, 12}, // months from the loan's issue
  };
  for (const Case &c : cases) {
    LoanLine l(c.text);
    l.pip->pi_pars_wala = 0;
    ASSERT_EQ(l.land([&] { cm_pars_loan_deferint(&l.deal, l.pip); }), 0) << c.text << l.msg();
    const cmpiserv_deferint *d = l.pip->pi_cmpiservp->cmpiserv_deferintp;
    ASSERT_NE(d, nullptr);
    // Even the empty list "()" creates the record and marks it with kind 2.
    EXPECT_EQ(d->di_kind, 2) << c.text;
    EXPECT_DOUBLE_EQ(d->di_curamt, c.curamt) << c.text;
    EXPECT_EQ(d->di_sacterm, c.sacterm) << c.text;
    EXPECT_EQ(d->di_compound, c.compound) << c.text;
    EXPECT_EQ(d->di_repay, c.repay) << c.text;
    EXPECT_EQ(d->di_next_repay, c.next_repay) << c.text;
    // Stays 0 also where REPAY SCHEDULE is replaced by a later REPAY FULL.
    EXPECT_EQ(d->di_repay_nsched, 0) << c.text;
    EXPECT_EQ(l.rest(), "") << c.text;
  }
}

TEST(DeferredInterest, Refusals) {
  struct Case {
    const char *text;
    const char *message; // nullptr: only that it fails
  };
  // After the negative amount come an unknown word, a missing opening parenthesis, a bad value, a
  // missing value and a missing closing parenthesis.
  const Case cases[] = {
      {"(CURAMT -3)", "DEFERINT CURAMT can't be negative (-3.00)"},
      {"(FOO 1)", nullptr},
      {"CURAMT 1", nullptr},
      {"(COMPOUND MAYBE)", nullptr},
      {"(REPAY)", nullptr},
      {"(CURAMT 1", nullptr},
  };
  for (const Case &c : cases) {
    LoanLine l(c.text);
    EXPECT_NE(l.land([&] { cm_pars_loan_deferint(&l.deal, l.pip); }), 0) << c.text;
    if (c.message) {
      EXPECT_EQ(l.head(), c.message);
    }
  }
}

} // namespace
