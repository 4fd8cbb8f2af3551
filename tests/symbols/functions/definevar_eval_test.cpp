// Tests of define-variable evaluation: each type's value, the loop guard of DYNAMIC formulas,
// the PERIOD_STICKY cache, the host's value override, the balance-order markers and the types
// that are not built yet.
#include "symbols/functions/definevar_eval.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "deal/items/definevar.h"
#include "deal/items/definevar_sticky.h"
#include "deal/items/host_override.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal_alloc.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "parser/front/front_fixture.h"
#include "support/taking_trap.h"

namespace {

using ::testing::HasSubstr;

// A deal with the variable "#D" (slot 10) and its definition; the formula, when given, is parsed
// for the deal and released with the fixture.
struct VarDeal {
  FrontDeal d;
  definevar dv{};
  int32_t slot = 0;
  VarDeal(uint8_t kind, uint8_t subkind, const char *formula = nullptr) {
    slot = cm_addnew_symvar(&d.deal, "#D", -1.0);
    dv.kind = kind;
    dv.subkind = subkind;
    dv.std_type = -1;
    dv.symvar_slot = slot;
    entry()->sv_definevar = &dv;
    if (formula) dv.formula = cm_pars_expr_str(&d.deal, formula);
  }
  ~VarDeal() {
    if (dv.formula) free_expr_unlink(dv.formula);
    cmo_release(&d.deal, dv.vvals);
    cm_free_definevar_sticky(&d.deal, &dv);
    entry()->sv_definevar = nullptr;
  }
  symvar *entry() { return cm_symvar_entry(&d.deal, slot); }
  double eval(int32_t period = 0, int32_t analysis = 0, int32_t outside_ok = 0) {
    cm_eval_dynamic_definevar_full(&d.deal, slot, nullptr, period, outside_ok, analysis);
    return entry()->sv_value;
  }
};

TEST(DefinevarEval, EntryWithoutDefinitionIsLeftAlone) {
  FrontDeal d;
  const int32_t slot = cm_addnew_symvar(&d.deal, "#PLAIN", 3.0);
  cm_eval_dynamic_definevar_full(&d.deal, slot, nullptr, 0, 0, 0);
  EXPECT_EQ(cm_symvar_entry(&d.deal, slot)->sv_value, 3.0);
}

TEST(DefinevarEval, SlipperyIsEvaluatedAtEveryReference) {
  VarDeal v(CMO_DEFVAR_DYNAMIC, CMO_DYNAMIC_SLIPPERY, "CURMONTH * 2");
  v.d.deal.curper = 3;
  EXPECT_EQ(v.eval(), 6.0);
  v.d.deal.curper = 4;
  EXPECT_EQ(v.eval(), 8.0);
  EXPECT_EQ(v.dv.in_eval, 0) << "the guard is cleared after the evaluation";
}

// Computed once per projection period and shared by the pools of that period; a negative
// period and one beyond the cache are computed at every reference, nothing cached.
// Reading a DYNAMIC variable marks the formula being evaluated as resting on dynamic values;
// other types and the balance-order dry run leave the mark as it was.
TEST(DefinevarEval, DynamicReadMarksDynamicValues) {
  struct Case {
    uint8_t kind, subkind;
    int32_t analysis;
    uint8_t before, after;
    const char *reason;
  } cases[] = {
      {CMO_DEFVAR_DYNAMIC, CMO_DYNAMIC_SLIPPERY, 0, 0, 1, "a SLIPPERY read marks it"},
      {CMO_DEFVAR_DYNAMIC, CMO_DYNAMIC_STICKY, 0, 0, 1, "a STICKY read marks it"},
      {CMO_DEFVAR_DYNAMIC, CMO_DYNAMIC_SLIPPERY, 0, 2, 2, "a mark of 2 stays 2"},
      {CMO_DEFVAR_DYNAMIC, CMO_DYNAMIC_SLIPPERY, 1, 0, 0, "the balance-order run marks nothing"},
      {CMO_DEFVAR_CONSTANT, 0, 0, 0, 0, "a CONSTANT is no dynamic value"},
  };
  for (const Case &c : cases) {
    VarDeal v(c.kind, c.subkind, c.kind == CMO_DEFVAR_DYNAMIC ? "2" : nullptr);
    v.d.deal.items.dyn_value_flag = c.before;
    v.eval(0, c.analysis);
    EXPECT_EQ(v.d.deal.items.dyn_value_flag, c.after) << c.reason;
  }
}

TEST(DefinevarEval, PeriodStickyOncePerCollateralPeriod) {
  VarDeal v(CMO_DEFVAR_DYNAMIC, CMO_DYNAMIC_PERIOD_STICKY, "CURMONTH + 0.5");
  v.d.deal.vect_len = 10;
  // CURMONTH in a loan's formula is its loan month: outside a projection its age, set here to
  // show which evaluation computed a value.
  pool one{}, two{};
  v.d.state().cur_pip = &one;
  one.pi_wala = 5;
  EXPECT_EQ(v.eval(2), 5.5);
  ASSERT_EQ(v.dv.n_period_vals, 31) << "vector size + 21 entries";
  EXPECT_EQ(v.dv.vvals[3], CMO_PERIOD_STICKY_UNSET) << "other periods not computed";
  v.d.state().cur_pip = &two;
  two.pi_wala = 6;
  EXPECT_EQ(v.eval(2), 5.5) << "the second pool of period 2 reads the cached value";
  EXPECT_EQ(v.eval(3), 6.5) << "the next period is computed";
  EXPECT_EQ(v.eval(-1), 6.5);
  two.pi_wala = 7;
  EXPECT_EQ(v.eval(-1), 7.5) << "a negative period is computed again";
  EXPECT_EQ(v.eval(31), 7.5) << "beyond the cache: computed, never written past it";
  EXPECT_EQ(v.eval(2), 5.5);
  v.d.state().cur_pip = nullptr;
}

TEST(DefinevarEval, PeriodStickyOutsideCollateralContextIsReported) {
  struct Case {
    int32_t outside_ok;
    uint8_t switch_off;
    bool reported;
  } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}};
  for (const Case &c : cases) {
    VarDeal v(CMO_DEFVAR_DYNAMIC, CMO_DYNAMIC_PERIOD_STICKY, "4");
    v.d.err()->errchk_level = CMO_ERRCHK_MODERATE;
    v.d.deal.deal_name = "DEAL1";
    v.d.deal.period_sticky_msg_off = c.switch_off;
    TakingTrap trap(&v.d.deal, true);
    EXPECT_EQ(v.eval(-1, 0, c.outside_ok), 4.0) << "evaluated after the report";
    EXPECT_EQ(trap.took("For deal DEAL1 PERIOD_STICKY can be used only in collateral-context "
                        "expressions for variable #D. Use a normal STICKY instead"),
              c.reported)
        << c.outside_ok << " " << int{c.switch_off};
  }
}

TEST(DefinevarEval, ConstantAndEndOfParse) {
  VarDeal v(CMO_DEFVAR_CONSTANT, 0);
  v.dv.value = 2.25;
  EXPECT_EQ(v.eval(), 2.25);
  v.dv.formula = cm_pars_expr_str(&v.d.deal, "1 + 1");
  EXPECT_EQ(v.d.land([&] { v.eval(); }), CMO_JUMP_PARSE);
  EXPECT_THAT(v.d.msg(), HasSubstr("CONSTANT END_OF_PARSE #var #D not evaluated yet"));
  v.d.err()->errchk_level = -1;
  EXPECT_EQ(v.d.land([&] { v.eval(); }), CMO_JUMP_PARSE) << "raised without a level check";
}

// "#D" names itself: the inner reference is caught by the guard. With the error skipped or
// muted the inner reference keeps the stored value instead of recursing without bound.
TEST(DefinevarEval, DynamicLoopGuard) {
  VarDeal v(CMO_DEFVAR_DYNAMIC, CMO_DYNAMIC_SLIPPERY, "#D + 1");
  EXPECT_EQ(v.d.land([&] { v.eval(); }), CMO_JUMP_PARSE);
  EXPECT_THAT(v.d.msg(), HasSubstr("CMOSYMBL: DEFINEVAR (#D) inf loop"));
  EXPECT_EQ(v.dv.in_eval, 0) << "cleared on the way out";
  {
    TakingTrap trap(&v.d.deal);
    EXPECT_EQ(v.eval(), -1.0 + 1) << "the taken error: the inner reference reads -1";
    EXPECT_TRUE(trap.took("inf loop"));
  }
  v.entry()->sv_value = 10.0;
  v.d.err()->errchk_level = -1;
  EXPECT_EQ(v.d.land([&] { EXPECT_EQ(v.eval(), 11.0) << "muted"; }), 0);
}

// The host's value replaces a DYNAMIC variable's unless it is the no-value marker.
double host_answer = 0.0;
const char *host_asked = nullptr;
double host_var_value(OCMO *, int32_t, const char *import_deal, const char *name) {
  host_asked = import_deal ? import_deal : name;
  return host_answer;
}

TEST(DefinevarEval, HostValueOverridesDynamic) {
  VarDeal v(CMO_DEFVAR_DYNAMIC, CMO_DYNAMIC_SLIPPERY, "3");
  cmo_host_override host{host_var_value};
  v.d.deal.host_override = &host;
  host_answer = 9999999.0;
  EXPECT_EQ(v.eval(), 3.0) << "no value supplied";
  EXPECT_STREQ(host_asked, "#D");
  host_answer = 42.0;
  EXPECT_EQ(v.eval(), 42.0);
  v.d.deal.host_override = nullptr;
}

TEST(DefinevarEval, BalanceOrderMarkers) {
  struct Case {
    uint8_t kind, subkind;
    int32_t override_kind, std_type;
    uint8_t cluster;
    double value;
    int32_t analysis;
    double expected;
    const char *reason;
  } cases[] = {
      {CMO_DEFVAR_STANDARDSTATIC, 0, 1, 35, 0, 0, 2, -100.0, "override of COLLAT_PARAM"},
      {CMO_DEFVAR_STANDARDSTATIC, 0, 2, 56, 0, 0, 2, -100.0, "override of UNKNOWN"},
      {CMO_DEFVAR_STANDARDSTATIC, 0, 1, 3, 0, 0, 2, 0.0, "override of another type"},
      {CMO_DEFVAR_STATIC, CMO_STATIC_LOANVAL, 0, -1, CMO_LOANVAL_CLUSTER_SUM, 0, 2, 1.0,
       "STATIC LOANVAL clustered by SUM"},
      {CMO_DEFVAR_STATIC, CMO_STATIC_LOANVAL, 0, -1, CMO_LOANVAL_CLUSTER_WAVG, 0, 0x12, -100.0,
       "STATIC LOANVAL, flag bit 0x10"},
      {CMO_DEFVAR_STATIC, CMO_STATIC_LOANVAL, 0, -1, CMO_LOANVAL_CLUSTER_WAVG, 0, 2, 0.0,
       "STATIC LOANVAL without the bit"},
      {CMO_DEFVAR_STANDARDSTATIC, 0, 0, -1, 0, 0, 2, 0.0, "STANDARDSTATIC"},
      {CMO_DEFVAR_EXPORT, 0, 0, -1, 0, 0, 2, 0.0, "EXPORT"},
      {CMO_DEFVAR_PHASEVAL, 0, 0, -1, 0, 0, 2, 0.0, "PHASEVAL"},
      {CMO_DEFVAR_IMPORT, 0, 0, -1, 0, 0, 2, 0.0, "IMPORT"},
      {CMO_DEFVAR_COLLAT, CMO_COLLAT_SUM, 0, -1, 0, 0, 2, 0.0, "COLLAT"},
      {CMO_DEFVAR_CONSTANT, 0, 0, -1, 0, 0.0, 2, -100.0, "a constant 0 is an exact zero"},
      {CMO_DEFVAR_CONSTANT, 0, 0, -1, 0, 5.0, 2, 0.0, "any other constant"},
  };
  for (const Case &c : cases) {
    VarDeal v(c.kind, c.subkind);
    v.dv.std_override = c.override_kind;
    v.dv.std_type = c.std_type;
    v.dv.cluster_method = c.cluster;
    v.dv.value = c.value;
    EXPECT_EQ(v.d.land([&] { EXPECT_EQ(v.eval(0, c.analysis), c.expected) << c.reason; }), 0)
        << c.reason << ": " << v.d.msg();
  }
  VarDeal dynamic(CMO_DEFVAR_DYNAMIC, CMO_DYNAMIC_SLIPPERY, "#D");
  dynamic.dv.in_eval = 1;
  EXPECT_EQ(dynamic.eval(0, 2), -100.0) << "re-entry in the analysis: an exact zero, no error";
  EXPECT_EQ(dynamic.dv.in_eval, 1) << "the flag stays";
}

// A STICKY value holds while the period and the loan stay the same; another loan, another
// period or a forget computes the formula again. CURMONTH shows which evaluation computed it.
TEST(DefinevarEval, StickyKeepsItsValueForThePeriodAndLoan) {
  VarDeal v(CMO_DEFVAR_DYNAMIC, CMO_DYNAMIC_STICKY, "CURMONTH + 0.5");
  pool one{}, two{};
  one.pi_wala = 5;
  two.pi_wala = 7;
  v.d.state().cur_pip = &one;
  EXPECT_EQ(v.eval(2), 5.5);
  one.pi_wala = 6;
  EXPECT_EQ(v.eval(2), 5.5) << "same period, same loan: remembered";
  EXPECT_EQ(v.eval(3), 6.5) << "another period";
  v.d.state().cur_pip = &two;
  EXPECT_EQ(v.eval(3), 7.5) << "another loan";
  two.pi_wala = 8;
  cm_reset_1_definevar_sticky(&v.d.deal, &v.dv, CMO_STICKY_FORGET);
  EXPECT_EQ(v.eval(3), 8.5) << "forgotten";
  v.eval(3, 2);
  ASSERT_NE(v.dv.dv_sticky, nullptr);
  EXPECT_EQ(v.dv.dv_sticky->value, 8.5) << "the balance-order analysis leaves the stack alone";
  v.d.state().cur_pip = nullptr;
}

TEST(DefinevarEval, TypesNotBuiltYetAndBadTypes) {
  struct Case {
    uint8_t kind, subkind;
    int32_t override_kind;
    const char *message;
  } cases[] = {
      {CMO_DEFVAR_IMPORT, 0, 0, "IMPORT variable #D is not supported yet"},
      {CMO_DEFVAR_STATIC, CMO_STATIC_LOANVAL, 0,
       "STATIC LOANVAL can be used only in collateral-context expressions for variable #D"},
      {9, 0, 0, "CMOSYMBL: Bad DEFINEVAR type, 9"},
      {CMO_DEFVAR_STATIC, 0, 0, "CMOSYMBL: Bad DEFINEVAR type, 0"},
  };
  for (const Case &c : cases) {
    VarDeal v(c.kind, c.subkind, "1");
    v.dv.std_override = c.override_kind;
    EXPECT_EQ(v.d.land([&] { v.eval(); }), CMO_JUMP_PARSE) << c.message;
    EXPECT_THAT(v.d.msg(), HasSubstr(c.message));
    EXPECT_EQ(v.entry()->sv_value, -1.0) << "nothing stored: " << c.message;
  }
  // STATIC LOANVAL in a collateral context goes on to the loan value, not built yet.
  VarDeal loanval(CMO_DEFVAR_STATIC, CMO_STATIC_LOANVAL);
  loanval.d.state().cur_pip = reinterpret_cast<pool *>(0x10);
  EXPECT_EQ(loanval.d.land([&] { loanval.eval(); }), CMO_JUMP_PARSE);
  EXPECT_THAT(loanval.d.msg(), HasSubstr("LOANVAL #D is not supported yet"));
  loanval.d.state().cur_pip = nullptr;
}

// An overridable standardized variable with no override values held goes on by its type.
TEST(DefinevarEval, OverridableWithoutOverrideValuesGoesOnByType) {
  for (int32_t override_kind : {1, 2}) {
    VarDeal v(CMO_DEFVAR_CONSTANT, 0);
    v.dv.std_override = override_kind;
    v.dv.value = 6.0;
    pool loan{};
    v.d.state().cur_pip = &loan;
    EXPECT_EQ(v.d.land([&] { EXPECT_EQ(v.eval(1), 6.0) << override_kind; }), 0) << v.d.msg();
    v.d.state().cur_pip = nullptr;
  }
}

TEST(DefinevarEval, NonConstantInConstantExpressionIsReportedAtExtended) {
  VarDeal v(CMO_DEFVAR_DYNAMIC, CMO_DYNAMIC_SLIPPERY, "2");
  v.d.err()->errchk_level = CMO_ERRCHK_EXTENDED;
  v.d.deal.const_expr_mode = 1;
  TakingTrap trap(&v.d.deal, true);
  EXPECT_EQ(v.eval(), 2.0) << "evaluated after the report";
  EXPECT_TRUE(trap.took("Variable #D used in constant expression must be constant "));
  v.d.deal.const_expr_mode = 0;
}

} // namespace
