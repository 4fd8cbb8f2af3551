// Standardized variables evaluated for a pool record and period: the current pool record named
// for the evaluation and put back (also when an error passes through), the COLLAT_SPECIFIC
// check outside a collateral context, and the student-loan permissions read from the deal's
// variables of their types.
#include "symbols/functions/stdvar_eval.h"

#include <cmath>
#include <limits>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "deal/items/definevar.h"
#include "deal/items/pools.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal_alloc.h"
#include "parser/define/define_fixture.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/front_fixture.h"
#include "support/taking_trap.h"
#include "symbols/functions/definevar_eval.h"

namespace {

using ::testing::HasSubstr;

// A deal with one standardized variable "#S" of the type, overridable by the kind; its formula,
// when given, is parsed for the deal. The deal's map of types points at it.
struct StdDeal {
  FrontDeal d;
  definevar dv{};
  int32_t slot = 0;
  int32_t slots[CMO_N_STDVAR_SLOTS] = {};
  StdDeal(int32_t type, int32_t override_kind, const char *formula) {
    slot = cm_addnew_symvar(&d.deal, "#S", -1.0);
    dv.kind = CMO_DEFVAR_DYNAMIC;
    dv.subkind = CMO_DYNAMIC_SLIPPERY;
    dv.std_type = type;
    dv.std_override = override_kind;
    dv.symvar_slot = slot;
    dv.formula = cm_pars_expr_str(&d.deal, formula);
    cm_symvar_entry(&d.deal, slot)->sv_definevar = &dv;
    slots[type] = slot;
    d.deal.stdvar_slots = slots;
  }
  ~StdDeal() {
    free_expr_unlink(dv.formula);
    cm_symvar_entry(&d.deal, slot)->sv_definevar = nullptr;
    d.deal.stdvar_slots = nullptr;
  }
};

// CURMONTH in a loan's formula is its loan month, outside a projection the loan's age: it shows
// which pool record the evaluation read.
TEST(StdvarEval, EvaluatesForThePoolGivenAndPutsTheCurrentOneBack) {
  StdDeal s(CMO_STD_STL_PREP_ALL_STATUS, 1, "CURMONTH + 0.5");
  pool one{}, two{}, current{};
  one.pi_wala = 5;
  two.pi_wala = 7;
  s.d.state().cur_pip = &current;
  double a = 0, b = 0;
  ASSERT_EQ(s.d.land([&] {
              a = cm_eval_stdvar(&s.d.deal, s.slot, 2, &one);
              b = cm_eval_stdvar(&s.d.deal, s.slot, 2, &two);
            }),
            0)
      << s.d.msg();
  EXPECT_EQ(a, 5.5);
  EXPECT_EQ(b, 7.5);
  EXPECT_EQ(cm_symvar_entry(&s.d.deal, s.slot)->sv_value, 7.5) << "the variable's current value";
  EXPECT_EQ(s.d.state().cur_pip, &current);
  // An error inside the evaluation (the variable reaching itself) passes on with the current
  // pool record put back.
  s.dv.in_eval = 1;
  EXPECT_NE(s.d.land([&] { cm_eval_stdvar(&s.d.deal, s.slot, 2, &one); }), 0);
  EXPECT_THAT(s.d.msg(), HasSubstr("DEFINEVAR (#S) inf loop"));
  EXPECT_EQ(s.d.state().cur_pip, &current);
  s.d.state().cur_pip = nullptr;
  s.dv.in_eval = 0;
}

// A COLLAT_SPECIFIC variable (override kind 2) evaluated without a pool record is reported at
// SERIOUS; below that level, or with a pool record, the formula gives the value. A variable that
// takes one override vector for the deal (kind 1) has no such check.
TEST(StdvarEval, CollatSpecificOutsideACollateralContext) {
  struct Case {
    int32_t override_kind;
    int32_t level;
    bool with_pool;
    bool reported;
    const char *reason;
  } cases[] = {
      {2, CMO_ERRCHK_SERIOUS, false, true, "no pool record at SERIOUS"},
      {2, 0, false, false, "the check is not made below SERIOUS"},
      {2, CMO_ERRCHK_SERIOUS, true, false, "a pool record is a collateral context"},
      {1, CMO_ERRCHK_SERIOUS, false, false, "one vector for the deal needs no pool"},
  };
  for (const Case &c : cases) {
    StdDeal s(35, c.override_kind, "4");
    s.d.err()->errchk_level = c.level;
    TakingTrap trap(&s.d.deal, true);
    pool loan{};
    double v = 0;
    ASSERT_EQ(s.d.land([&] { v = cm_eval_stdvar(&s.d.deal, s.slot, 1, c.with_pool ? &loan : nullptr); }), 0)
        << c.reason << ": " << s.d.msg();
    EXPECT_EQ(trap.took("standardized var (#S) is COLLAT_SPECIFIC type but used in "
                        "non-collateral context expressions"),
              c.reported)
        << c.reason;
    EXPECT_EQ(v, 4.0) << "the formula's value once the report is taken: " << c.reason;
  }
}

// The permissions: the variable's value truncated toward zero, 0..3 kept and anything else 1;
// 0 when the deal has no variable of the type.
TEST(StdvarEval, StudentLoanPermissions) {
  struct Case {
    const char *formula;
    int expected;
    const char *reason;
  } cases[] = {
      {"0", 0, "kept"},         {"1", 1, "kept"},        {"2", 2, "kept"},
      {"3", 3, "kept"},         {"2.9", 2, "truncated"}, {"-0.5", 0, "truncated toward zero"},
      {"-1", 1, "negative"},    {"4", 1, "above 3"},     {"3.5", 3, "truncated before the range"},
  };
  for (const Case &c : cases)
    for (int32_t type : {CMO_STD_STL_PREP_ALL_STATUS, CMO_STD_STL_DEF_ALL_STATUS}) {
      StdDeal s(type, 1, c.formula);
      pool loan{};
      int prep = -9, def = -9;
      ASSERT_EQ(s.d.land([&] {
                  prep = cm_stdvar_stl_prep_ok_all(&s.d.deal, &loan, 1);
                  def = cm_stdvar_stl_def_ok_all(&s.d.deal, &loan, 1);
                }),
                0)
          << s.d.msg();
      const bool is_prep = type == CMO_STD_STL_PREP_ALL_STATUS;
      EXPECT_EQ(is_prep ? prep : def, c.expected) << c.formula << ": " << c.reason;
      EXPECT_EQ(is_prep ? def : prep, 0) << "the other type is not defined";
    }
}

// A deal that declares its permission variables in DEFINE lines: each is found through the
// deal's map of types and evaluated for the loan asked (its age read through CURMONTH).
TEST(StdvarEval, DeclaredVariablesPerPoolAndPeriod) {
  DefineDeal d(CMO_ERRCHK_MODERATE);
  int32_t slots[CMO_N_STDVAR_SLOTS] = {};
  d.deal.stdvar_slots = slots; // the map a full deal allocates
  ASSERT_EQ(d.dispatch("DEFINE STANDARDIZE STL_PREP_ALL_STATUS DYNAMIC #PREP = CURMONTH\n"
                       "DEFINE STANDARDIZE STL_DEF_ALL_STATUS DYNAMIC #DEF = 3 - CURMONTH\n"),
            0)
      << d.msg();
  struct Case {
    int32_t age;
    int prep, def;
    const char *reason;
  } cases[] = {
      {0, 0, 3, "age 0"},
      {2, 2, 1, "age 2"},
      {5, 1, 1, "5 is out of range, and so is -2"},
  };
  for (const Case &c : cases) {
    pool loan{};
    loan.pi_wala = c.age;
    int prep = -9, def = -9;
    ASSERT_EQ(d.land([&] {
                prep = cm_stdvar_stl_prep_ok_all(&d.deal, &loan, 1);
                def = cm_stdvar_stl_def_ok_all(&d.deal, &loan, 1);
              }),
              0)
        << d.msg();
    EXPECT_EQ(prep, c.prep) << c.reason;
    EXPECT_EQ(def, c.def) << c.reason;
  }
  d.deal.stdvar_slots = nullptr;
}

} // namespace
