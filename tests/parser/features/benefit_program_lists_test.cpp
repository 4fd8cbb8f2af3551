// Benefit-program lists of loans: the fractions and programs a list adds, the refusals of the
// list builder with their messages, the consistency checks of the chosen programs, and the two
// keywords (BENEFIT_PROGRAM of a collateral line and inside STUDENT_LOAN).
#include "parser/features/benefit_program_lists.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/threads/thread_access.h"
#include "parser/collateral/pool_keywords.h"
#include "parser/features/loan_feature_fixture.h"
#include "parser/features/student_loans.h"
#include "support/taking_trap.h"

namespace {

struct BpLoan : LoanLine {
  explicit BpLoan(const char *text = "", int32_t level = 0) : LoanLine(text, level) {
    program("RR1", CMO_BP_RATE_REDUCTION, 0, 0, CMO_BP_AMORT_NONE, CMO_BP_TIMING_FRONT);
    program("RR2", CMO_BP_RATE_REDUCTION, 0, 0, CMO_BP_AMORT_RECAST, CMO_BP_TIMING_FRONT);
    program("BR1", CMO_BP_BALANCE_REDUCTION, 0, 12, CMO_BP_AMORT_NONE, CMO_BP_TIMING_FRONT);
    program("BR2", CMO_BP_BALANCE_REDUCTION, 0, 12, CMO_BP_AMORT_RECAST, CMO_BP_TIMING_BACK);
    program("BR3", CMO_BP_BALANCE_REDUCTION, 0, 24, CMO_BP_AMORT_RECAST, CMO_BP_TIMING_BACK);
    program("STL1", CMO_BP_RATE_REDUCTION, 1, 0, CMO_BP_AMORT_NONE, CMO_BP_TIMING_FRONT);
    pip->pi_remterm = 120;
  }
  void program(const char *name, int32_t kind, int32_t stl, int32_t start, int32_t amort,
               int32_t timing) {
    auto p = std::make_unique<cmobpp>();
    p->name = name;
    p->kind = kind;
    p->stl = stl;
    p->start_month = start;
    p->amort = amort;
    p->timing = timing;
    deal.benefit_programs.list.push_back(std::move(p));
  }
  cmobpp *find(const char *name) { return cm_find_cmobpp_from_name(&deal, name, 0); }
  int keywords() {
    return land([&] {
      cm_pars_pool_keywords(&deal, &pip, 0, 1, nullptr, 'M', nullptr, nullptr, nullptr, nullptr,
                            CMO_PK_MODE_PLAIN);
    });
  }
  cm_loan_bp_list *list() { return cm_pool_bp_list(pip->pi_cmpiservp); }
};

// Fractions default to 1; naming a program again with its fraction changes nothing.
TEST(BenefitProgramList, Adds) {
  BpLoan l("BENEFIT_PROGRAM 0.5 \"RR1\" & \"BR1\" & 0.5 \"RR1\" & 0 \"BR3\"");
  ASSERT_EQ(l.keywords(), 0) << l.msg();
  cm_loan_bp_list *list = l.list();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->programs.size(), 7u);
  EXPECT_EQ(list->programs[0], l.find("RR1"));
  EXPECT_EQ(list->programs[1], l.find("BR1"));
  EXPECT_EQ(list->programs[2], l.find("BR3"));
  EXPECT_EQ(list->programs[3], nullptr);
  EXPECT_DOUBLE_EQ(list->fracs[0], 0.5);
  EXPECT_DOUBLE_EQ(list->fracs[1], 1.0);
  EXPECT_DOUBLE_EQ(list->fracs[2], 0.0);
  // A second keyword replaces the list.
  l.set("BENEFIT_PROGRAM \"BR3\"");
  ASSERT_EQ(l.keywords(), 0) << l.msg();
  EXPECT_EQ(l.list()->programs[0], l.find("BR3"));
  EXPECT_EQ(l.list()->programs[1], nullptr);
}

// The builder's refusals leave their message in the buffer and return 1.
TEST(BenefitProgramList, BuilderRefusals) {
  struct Case {
    int32_t stl;
    const char *name;
    double frac;
    const char *message; // "" accepted
  } cases[] = {
      {0, "RR1", 1.5, "Eligibility percentage must be between 0 and 100"},
      {0, "RR1", -0.1, "Eligibility percentage must be between 0 and 100"},
      {0, "NONE", 1.0, "bad BENEFIT_PROGRAM name - \"NONE\""},
      {0, "STL1", 1.0, "bad BENEFIT_PROGRAM name - \"STL1\""},
      {1, "RR1", 1.0, "bad STL_BENEFIT_PROGRAM name - \"RR1\""},
      {0, "BR1", 0.6, "BENEFIT_PROGRAM \"BR1\" defined twice with different eligibility frac"},
      {1, "STL1", 0.6, "STL_BENEFIT_PROGRAM \"STL1\" defined twice with different eligibility frac"},
      {0, "BR1", 0.5, ""},
      {0, "BR2", 1.0, ""},
      {1, "STL1", 0.5, ""},
  };
  for (const Case &c : cases) {
    BpLoan l;
    cm_loan_bp_list *list = cm_new_loan_bp_list(&l.deal);
    ASSERT_EQ(cm_fill_loan_benefit_program_vectors(&l.deal, 0, "BR1", 0.5, list), 0);
    ASSERT_EQ(cm_fill_loan_benefit_program_vectors(&l.deal, 1, "STL1", 0.5, list), 0);
    cm_msgbuf_set(cm_thread_get_cmoerrp(&l.deal), "");
    const int32_t r = cm_fill_loan_benefit_program_vectors(&l.deal, c.stl, c.name, c.frac, list);
    EXPECT_EQ(r, *c.message ? 1 : 0) << c.name;
    EXPECT_EQ(l.msg(), c.message) << c.name;
    cm_free_loan_bp_list(&l.deal, list);
  }
}

// The consistency of the chosen programs, and a refused name raised as FATAL.
TEST(BenefitProgramList, Checks) {
  struct Case {
    const char *text;
    int32_t level;
    const char *message;
  } cases[] = {
      {"\"BR1\" & \"BR2\"", 0,
       "For deal D BALRED benefit programs \"BR1\" and \"BR2\" starting at the same month must "
       "have the same amortization type (RECAST or NONE)"},
      {"\"RR1\" & \"RR2\"", CMO_ERRCHK_SERIOUS,
       "For deal D RATERED benefit programs \"RR1\" and \"RR2\" must have the same amortization "
       "type (RECAST or NONE)  "},
      {"1.5 \"RR1\"", 0, "Eligibility percentage must be between 0 and 100"},
      {"\"RR1\" & 0.5 \"RR1\"", 0, "BENEFIT_PROGRAM \"RR1\" defined twice with different eligibility frac"},
      {"\"XX\"", 0, "bad BENEFIT_PROGRAM name - \"XX\""},
  };
  for (const Case &c : cases) {
    BpLoan l(c.text, c.level);
    cm_loan_bp_list list;
    EXPECT_NE(l.land([&] { cm_pars_loan_bp_list(&l.deal, l.pip, &list); }), 0) << c.text;
    EXPECT_EQ(l.head(), c.message) << c.text;
  }
}

// After skipped errors (or below SERIOUS for rate reductions) the later program takes the
// earlier one's type and timing; balance reductions of other months are not compared.
TEST(BenefitProgramList, LaterProgramFollowsEarlier) {
  BpLoan l("\"BR1\" & \"BR2\" & \"BR3\" & \"RR1\" & \"RR2\"");
  TakingTrap trap(&l.deal);
  cm_loan_bp_list list;
  ASSERT_EQ(l.land([&] { cm_pars_loan_bp_list(&l.deal, l.pip, &list); }), 0) << l.msg();
  EXPECT_EQ(trap.messages.size(), 2u);
  EXPECT_EQ(l.find("BR2")->amort, CMO_BP_AMORT_NONE);
  EXPECT_EQ(l.find("BR2")->timing, CMO_BP_TIMING_FRONT);
  EXPECT_EQ(l.find("BR3")->amort, CMO_BP_AMORT_RECAST);
  EXPECT_EQ(l.find("RR2")->amort, CMO_BP_AMORT_NONE);
}

// Inside STUDENT_LOAN the list takes STL programs into the student-loan record.
TEST(BenefitProgramList, StudentLoanPrograms) {
  BpLoan l("(STATUS \"REPAY\" BENEFIT_PROGRAM 0.25 \"STL1\")");
  ASSERT_EQ(l.land([&] { cm_pars_student_loan(&l.deal, l.pip); }), 0) << l.msg();
  const pistl *s = l.pip->pi_cmpiservp->cmpiserv_pistlp;
  ASSERT_NE(s->pistl_bpp, nullptr);
  EXPECT_EQ(s->pistl_bpp->programs[0], l.find("STL1"));
  EXPECT_DOUBLE_EQ(s->pistl_bpp->fracs[0], 0.25);
  EXPECT_EQ(l.list(), nullptr);
  BpLoan generic("(BENEFIT_PROGRAM \"RR1\")");
  EXPECT_NE(generic.land([&] { cm_pars_student_loan(&generic.deal, generic.pip); }), 0);
  EXPECT_EQ(generic.head(), "bad STL_BENEFIT_PROGRAM name - \"RR1\"");
}

} // namespace
