// Step-up schedules (steps, their checks and limit) and arrearage lists.
#include "parser/features/step_ups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/features/loan_feature_fixture.h"
#include "support/taking_trap.h"

namespace {

// A loan of original term 360 and its step-up record, released at the end.
struct StepLine : LoanLine {
  // Value-initialised so that the first parse and the release in the destructor start from null
  // arrays and a count of 0. The parser fills it in place, and it belongs to this fixture, not to
  // the loan.
  pi_stepup_info info{};
  explicit StepLine(const char *text, int32_t level = 0) : LoanLine(text, level) {
    // Steps are checked against the original term, and an unset term counts as 0, which at SERIOUS
    // would refuse even month 60.
    pip->pi_origterm = 360;
  }
  // The release needs the deal, which is a member of the base and so still exists while this
  // destructor body runs.
  ~StepLine() { cm_free_stepup_info(&deal, &info); }
  int run() { return land([&] { cm_pars_stepup_info(&deal, pip, &info); }); }
};

TEST(StepUps, Steps) {
  struct Case {
    const char *text;
    std::vector<int32_t> months;
    std::vector<double> rates;
    std::vector<double> servs; // empty: no servicing vector
    const char *rest;
  };
  const Case cases[] = {
      {"0.5 60 X", {60}, {0.5}, {}, "X"},
      {"0.5 60 NEXTSTEP 0.25 SERV 0.1 120", {60, 120}, {0.5, 0.25}, {0.0, 0.1}, ""},
      {"0.5 SERV 0 60 NEXTSTEP 1 72", {60, 72}, {0.5, 1.0}, {}, ""}, // a zero fee adds none
      {"0.5 20350101", {132}, {0.5}, {}, ""}, // a date: months from the issue 2024-01, age 0
  };
  for (const Case &c : cases) {
    StepLine l(c.text, CMO_ERRCHK_SERIOUS);
    // With age 0 the dated step comes out at 11 years x 12 = 132 months, from 2024-01 to 2035-01.
    l.pip->pi_pars_wala = 0;
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    // This has to stop the test on a wrong count, because the loop below indexes the record's
    // arrays by the expected size.
    ASSERT_EQ(l.info.su_nsteps, static_cast<int32_t>(c.months.size())) << c.text;
    for (size_t i = 0; i < c.months.size(); ++i) {
      EXPECT_EQ(l.info.su_months[i], c.months[i]) << c.text;
      EXPECT_DOUBLE_EQ(l.info.su_rates[i], c.rates[i]) << c.text;
    }
    // The servicing vector exists only once some step has a nonzero fee. It then covers the steps
    // before that one as well, so a first fee of 0.1 on step two gives {0.0, 0.1}.
    ASSERT_EQ(l.info.su_servs != nullptr, !c.servs.empty()) << c.text;
    for (size_t i = 0; i < c.servs.size(); ++i) EXPECT_DOUBLE_EQ(l.info.su_servs[i], c.servs[i]);
    // Parsing stops at the first word that does not continue the schedule and leaves it for the
    // caller, as with the X of the first row.
    EXPECT_EQ(l.rest(), c.rest) << c.text;
  }
}

TEST(StepUps, Checks) {
  struct Case {
    const char *text;
    // Varied so that the same step at 60 is refused against a term of 36 and against an unset
    // term, which the message reports as 0. The first two rows keep 360, leaving month order as
    // the cause; a repeated month is refused just like a falling one.
    int32_t origterm;
    const char *message;
  };
  const Case cases[] = {
      {"0.5 60 NEXTSTEP 0.5 60", 360, "STEPUP month must increase monotonically"},
      {"0.5 60 NEXTSTEP 0.5 48", 360, "STEPUP month must increase monotonically"},
      {"0.5 60", 36, "STEPUP term 60 can't exceed loan's ORIG TERM 36"},
      {"0.5 60", CMO_PI_UNSET_INT, "STEPUP term 60 can't exceed loan's ORIG TERM 0"},
      {"150 60", 360,
       "Pool L1's STEPUP increment (150.000000) exceeds tolerance (100.000000).  To override "
       "this error message, set TOLERANCE COLLAT_WAC value"},
  };
  for (const Case &c : cases) {
    StepLine l(c.text, CMO_ERRCHK_SERIOUS);
    l.pip->pi_origterm = c.origterm;
    EXPECT_NE(l.run(), 0) << c.text;
    EXPECT_EQ(l.head(), c.message) << c.text;
  }
  // Below SERIOUS the term and order checks pass and the steps are kept; the tolerance is fatal.
  StepLine l("0.5 60 NEXTSTEP 0.5 48");
  // Both graded checks would object here: 60 and 48 lie beyond the term of 36, and 48 follows 60.
  l.pip->pi_origterm = 36;
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_EQ(l.info.su_nsteps, 2);
  StepLine t("150 60");
  EXPECT_NE(t.run(), 0);
}

// The 51st step is reported and dropped; a taken report keeps the 50 before it.
TEST(StepUps, FiftyStepsAtMost) {
  std::string text;
  // Months run from 1 to 51, rising and well within the term of 360, so the count is the only
  // thing left to object to.
  for (int i = 1; i <= 51; ++i) text += (i > 1 ? " NEXTSTEP 0.1 " : "0.1 ") + std::to_string(i);
  {
    StepLine l(text.c_str(), CMO_ERRCHK_SERIOUS);
    EXPECT_NE(l.run(), 0);
    EXPECT_EQ(l.head(), "STEPUP loans are currently limited to 50 steps");
  }
  StepLine l(text.c_str(), CMO_ERRCHK_SERIOUS);
  // Once the trap takes the report, the parse carries on after it instead of being abandoned, so
  // the steps already stored can be examined.
  TakingTrap trap(&l.deal, true);
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_EQ(l.info.su_nsteps, 50);
  EXPECT_EQ(l.info.su_months[49], 50);
  EXPECT_TRUE(trap.took("limited to 50 steps"));
}

// Parsing into a record that holds steps replaces them (no leak under ASan).
TEST(StepUps, ReparseReplaces) {
  StepLine l("0.5 60");
  ASSERT_EQ(l.run(), 0) << l.msg();
  l.set("0.25 SERV 0.1 12 NEXTSTEP 0.25 24");
  ASSERT_EQ(l.run(), 0) << l.msg();
  // A count of 2 rather than 3 shows that the old step at 60 was dropped and not extended.
  EXPECT_EQ(l.info.su_nsteps, 2);
  EXPECT_EQ(l.info.su_months[0], 12);
  ASSERT_NE(l.info.su_servs, nullptr);
}

TEST(Arrearage, Lists) {
  // An empty list still makes a record, with all four values 0, and still sets the deal's
  // has_arrearage flag. Keywords may come in either order.
  struct Case {
    const char *text;
    double curbal, curpmt, orig_pi;
    int32_t remterm;
  };
  const Case cases[] = {
      {"()", 0, 0, 0, 0},
      {"( )", 0, 0, 0, 0},
      {"(REMTERM 12 CURBAL 1000)", 1000, 0, 0, 12},
      {"(CURBAL 1000 REMTERM 12)", 1000, 0, 0, 12},
      {"(CURPMT 55.5 ORIG_PI 60 CURBAL 1 CURBAL 2)", 2, 55.5, 60, 0}, // the last value stands
  };
  for (const Case &c : cases) {
    LoanLine l(c.text);
    ASSERT_EQ(l.land([&] { cm_pars_arrearage_info(&l.deal, l.pip); }), 0) << c.text << l.msg();
    ASSERT_NE(l.pip->pi_cmpiservp, nullptr);
    const cmpiserv_arrearage *a = l.pip->pi_cmpiservp->cmpiserv_arrearagep;
    ASSERT_NE(a, nullptr) << c.text;
    EXPECT_DOUBLE_EQ(a->arr_curbal, c.curbal) << c.text;
    EXPECT_DOUBLE_EQ(a->arr_curpmt, c.curpmt) << c.text;
    EXPECT_DOUBLE_EQ(a->arr_orig_pi, c.orig_pi) << c.text;
    EXPECT_EQ(a->arr_remterm, c.remterm) << c.text;
    EXPECT_EQ(l.deal.coll.has_arrearage, 1) << c.text;
    // The closing parenthesis has to be consumed too, or it would be left for whatever reads the
    // line next.
    EXPECT_EQ(l.rest(), "") << c.text;
  }
}

// A repeated ARREARAGE updates the same record.
TEST(Arrearage, RepeatedUpdatesTheRecord) {
  LoanLine l("(CURBAL 1000)");
  ASSERT_EQ(l.land([&] { cm_pars_arrearage_info(&l.deal, l.pip); }), 0) << l.msg();
  const cmpiserv_arrearage *first = l.pip->pi_cmpiservp->cmpiserv_arrearagep;
  l.set("(REMTERM 6)");
  ASSERT_EQ(l.land([&] { cm_pars_arrearage_info(&l.deal, l.pip); }), 0) << l.msg();
  EXPECT_EQ(l.pip->pi_cmpiservp->cmpiserv_arrearagep, first);
  // The second list does not mention CURBAL, so 1000 must survive from the first. A repeated
  // step-up schedule behaves differently and replaces everything.
  EXPECT_DOUBLE_EQ(first->arr_curbal, 1000.0);
  EXPECT_EQ(first->arr_remterm, 6);
}

TEST(Arrearage, Refusals) {
  // In order: no opening parenthesis, an unknown keyword, no closing parenthesis, and a keyword
  // whose value is missing.
  const char *const texts[] = {"CURBAL 1", "(FOO 1)", "(CURBAL 1", "(CURBAL"};
  for (const char *text : texts) {
    LoanLine l(text);
    EXPECT_NE(l.land([&] { cm_pars_arrearage_info(&l.deal, l.pip); }), 0) << text;
  }
  // The loop asks only for a refusal; this repeats the unknown keyword to pin down its message as
  // well.
  LoanLine l("(FOO 1)");
  EXPECT_NE(l.land([&] { cm_pars_arrearage_info(&l.deal, l.pip); }), 0);
  EXPECT_NE(l.head().find("Not a valid keyword"), std::string::npos) << l.msg();
}

} // namespace
