// Tests of define-variable evaluation: each type's value, the loop guard of DYNAMIC formulas,
// the PERIOD_STICKY cache, the host's value override, the balance-order markers and the types
// that are not built yet.
#include "symbols/functions/definevar_eval.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "deal/items/definevar.h"
#include "deal/items/definevar_sticky.h"
#include "deal/items/host_override.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/engine_services.h"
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

// An IMPORT variable "#D" bound to a child deal whose EXPORT values are 100 + the child period,
// with the child runs recorded in place of the engine's.
int32_t child_run_for = -1;
void record_child_run(cmop, cmop, int32_t p, int32_t) { child_run_for = p; }

struct ImportDeal : VarDeal {
  FrontDeal kid;
  std::vector<double> exports = std::vector<double>(CMO_EXPORT_VECT_LEN);
  cm_engine_services &table = cm_engine_services_table();
  void (*saved)(cmop, cmop, int32_t, int32_t) = table.run_cf_for_import;
  ImportDeal() : VarDeal(CMO_DEFVAR_IMPORT, 0) {
    for (size_t i = 0; i < exports.size(); ++i) exports[i] = 100.0 + static_cast<double>(i);
    dv.dv_import_child = &kid.deal;
    dv.dv_import_vals = exports.data();
    dv.dv_import_deal = const_cast<char *>("KID");
    dv.dv_import_var = const_cast<char *>("#E");
    d.deal.store.first_period_run = 1;
    d.deal.clock.startper = 1;
    table.run_cf_for_import = record_child_run;
    child_run_for = -1;
  }
  ~ImportDeal() {
    table.run_cf_for_import = saved;
    dv.dv_import_deal = nullptr;
    dv.dv_import_var = nullptr;
  }
};

// The child's value of the period matching the deal's, after the child was asked to run that
// far; 0 for a period the child has not paid or does not have; the stored value (-1) outside a
// run or while the import is unbound. Every read outside the host marks the deal as reading
// collateral cash flows.
TEST(DefinevarEval, ImportReadsTheChildsExportOfTheMatchingPeriod) {
  struct Case {
    const char *why;
    int32_t curper, offset;
    bool bound, in_run;
    int32_t child_paid, child_end;
    double expected;
    int32_t run_for; // the period the child was asked to run through; -1 not asked
  } cases[] = {
      {"the child's value of the same period", 3, 0, true, true, 5, 10, 103.0, 3},
      {"the child's periods run ahead of the deal's", 3, 2, true, true, 5, 10, 105.0, 5},
      {"a child period before the first is 0, no run", 1, -1, true, true, 5, 10, 0.0, -1},
      {"beyond the child's last paid period", 6, 0, true, true, 5, 10, 0.0, 6},
      {"beyond the child's last period", 5, 0, true, true, 9999, 4, 0.0, 5},
      {"beyond the fixed EXPORT vector", CMO_EXPORT_VECT_LEN, 0, true, true, 9999, 9999, 0.0,
       CMO_EXPORT_VECT_LEN},
      {"outside a cash-flow run the stored value stays", 3, 0, true, false, 5, 10, -1.0, -1},
      {"unbound before the first projected period", 0, 0, false, true, 5, 10, -1.0, -1},
      {"unbound in the run", 3, 0, false, true, 5, 10, -1.0, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ImportDeal v;
    v.d.deal.curper = c.curper;
    v.dv.dv_import_offset = c.offset;
    if (!c.bound) {
      v.dv.dv_import_child = nullptr;
      v.dv.dv_import_vals = nullptr;
    }
    v.d.deal.store.first_period_run = c.in_run ? 1 : 0;
    cm_collat_run(&v.kid.deal).cmo_cf_run_per = c.child_paid;
    v.kid.deal.clock.endper = c.child_end;
    EXPECT_EQ(v.d.land([&] { EXPECT_EQ(v.eval(), c.expected); }), 0) << v.d.msg();
    EXPECT_EQ(child_run_for, c.run_for);
    EXPECT_EQ(v.d.deal.syms.coll_cf_used, 1);
    EXPECT_EQ(v.eval(0, 2), 0.0) << "the balance-order analysis";
  }
}

// A host that supplies variable values answers for the child, asked with the child's name and
// variable; a partial deal gives 0 for a variable of a group its update does not carry.
TEST(DefinevarEval, HostAnswersForTheImport) {
  struct Case {
    const char *why;
    int32_t group;
    bool partial;
    double expected;
  } cases[] = {
      {"the host's answer", 2, false, 42.0},
      {"even the no-value marker", 2, false, 9999999.0},
      {"a partial deal's carried group", 2, true, 42.0},
      {"a group the partial deal does not carry", 3, true, 0.0},
      {"group 0 is carried", 0, true, 42.0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ImportDeal v;
    cmo_host_override host{host_var_value};
    v.d.deal.host_override = &host;
    host_answer = c.expected == 0.0 ? 42.0 : c.expected;
    host_asked = nullptr;
    v.dv.group = c.group;
    cmo_cdu_frame &cdu = v.d.deal.hdr.cdu;
    cdu.partial = c.partial ? 1 : 0;
    cdu.n_partial_groups = 1;
    cdu.partial_groups[0] = 2;
    EXPECT_EQ(v.eval(), c.expected);
    EXPECT_EQ(child_run_for, -1) << "the child is not run";
    if (c.expected != 0.0) {
      EXPECT_STREQ(host_asked, "KID");
    }
    v.d.deal.host_override = nullptr;
  }
}

// A library without the child runs refuses the import by name.
TEST(DefinevarEval, ImportWithoutChildRunsIsRefused) {
  ImportDeal v;
  v.table.run_cf_for_import = nullptr;
  v.d.deal.curper = 2;
  EXPECT_EQ(v.d.land([&] { v.eval(); }), CMO_JUMP_PARSE);
  EXPECT_THAT(v.d.msg(), HasSubstr("Child deal run for IMPORT variable #D is not supported yet"));
}

} // namespace
