// The general family's evaluator and member table.
#include "symbols/functions/general_family.h"

#include <cstdio>

#include "deal/errors/entity_errors.h"
#include "deal/errors/error_checking.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/group_rates.h"
#include "deal/input/macros.h"
#include "deal/items/lookups.h"
#include "deal/items/symvar_table.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_strings.h"
#include "expr/expr_handle.h"
#include "expr/second_instance.h"
#include "parser/front/expr_eval.h"
#include "deal/items/cdo_tests.h"
#include "symbols/cdotests/weighted_average_tests.h"
#include "symbols/collateral/balance_order.h"
#include "symbols/collateral/class_forecast.h"
#include "symbols/collateral/collateral_calls.h"
#include "symbols/collateral/fcn_arg_checks.h"
#include "symbols/functions/args_chk.h"
#include "symbols/functions/drsf_info.h"
#include "symbols/functions/optredeem_symbols.h"
#include "symbols/functions/parent_borrowing.h"
#include "symbols/functions/symvar_values.h"
#include "symbols/functions/trigger_eval.h"

const char CMO_MSG_SYMVAR_BAD_INDEX[] = "bad index to an array #var: \"%s[%d]\"";
const char CMO_MSG_UNKNOWN_ARGS[] = "unknown args in %s()";
const char CMO_MSG_CDOTEST_WAVG_STRINGS[] = "All args to CDOTEST_WAVG_WITH_IDL() must be string";
const char CMO_MSG_NO_ARG_EXPR[] =
    "CMOSYMBL: %s() names argument expression %d, which does not exist";

namespace {

constexpr uint8_t B = CMO_FEXP_BORROW;
constexpr uint8_t C = CMO_FEXP_CHECK;
constexpr uint8_t L = CMO_FEXP_CHECK_LAX;
constexpr uint8_t S = CMO_FEXP_STRING;
constexpr uint8_t D0 = CMO_DRY_ZERO, D1 = CMO_DRY_ONE, DO = CMO_DRY_OWN, DP = CMO_DRY_POOL;

} // namespace

// {minimum, maximum (-1: none), flags, dry-run answer}, one line per member.
const cm_fcn_exp_member cm_fcn_exp_members[CMO_N_FCN_EXP] = {
    {1, 7, S, DO},                   // 0 SYMVAR
    {-1, -1, 0, DP},                 // 1 LOAN: cmo_eval_pool_symnames
    {-1, -1, L, D0},                 // 2 COLL
    {1, 7, S, D0},                   // 3 CONST_SYMVAR
    {2, 3, B, D0},                   // 4 XRS_FRAC
    {1, 5, B, D0},                   // 5 TRIGGER: cm_eval_fcn_trigger
    {-1, -1, 0, D0},                 // 6 SCHED_AMOUNT
    {1, 3, B, D0},                   // 7 CREDIT_ENHANCEMENT: cmsymbl_credit_info
    {1, 3, C | B, D0},               // 8 COLL_P_MISC
    {1, 3, C | B, D0},               // 9 COLL_I_MISC
    {-1, -1, 0, DP},                 // 10 POOL
    {-1, -1, 0, DP},                 // 11 ASSET
    {1, 1, 0, D0},                   // 12 PHASEVAL: cmo_eval_phaseval
    {-1, -1, 0, CMO_DRY_STUDENT},    // 13 LOAN_STUDENT: cmo_eval_loan_stl_symnames
    {-1, -1, 0, D1},                 // 14 LOAN_ARREARAGE: cmo_eval_loan_arr_symnames
    {2, 3, C, D0},                   // 15 PREPAY_SPEED
    {4, 6, B, D0},                   // 16 AVG_COLL
    {4, 11, 0, D1},                  // 17 PV_POOL: cmo_pv_pool_calc
    {4, 11, 0, D1},                  // 18 SCHAM_PV_POOL: cmo_scham_pv_pool_calc
    {5, 7, 0, D0},                   // 19 PV_CLASS
    {1, 3, 0, D0},                   // 20 ABS_SUMMARY_INFO: cm_eval_abs_summary_info
    {2, 3, B, D0},                   // 21 OPTREDEEM
    {2, 2, L | B, D0},               // 22 TREAS
    {1, 2, 0, D0},                   // 23 AGGINFO: cmsymblfunc_agginfo
    {5, 5, 0, D0},                   // 24 LOOKUP_TBL: lookup_tbl
    {2, 999, 0, D0},                 // 25 LOOKUP: lookup_val
    {1, 1, 0, D0},                   // 26 COLLAT_SUM: cm_eval_fcn_collat_sum
    {1, 2, B, D0},                   // 27 CDOTEST: cm_eval_fcn_cdotest
    {2, 2, 0, DO},                   // 28 LAGVAR_ACCUM
    {2, 2, 0, DO},                   // 29 LAGVAR
    {-1, -1, B, D0},                 // 30 SUB_SHARE
    {-1, -1, B, D0},                 // 31 ENTITLED_PRINCPMT
    {-1, -1, B, D0},                 // 32 SUPPORT_PCT
    {-1, -1, 0, D0},                 // 33 ORIG_SUPPORT_PCT
    {1, 1, 0, D0},                   // 34 PAYRULE_CONTROL
    {2, 4, 0, D0},                   // 35 DAYCOUNT: cmo_eval_daycount
    {2, 2, 0, D0},                   // 36 RATING_CODE
    {1, 4, B, D0},                   // 37 EXPENSE: cmsymbl_expense_info
    {1, 2, B, D0},                   // 38 IRR: cmsymbl_irr_info
    {4, 6, 0, D0},                   // 39 CDOTEST_WAVG_WITH_IDL
    {-1, -1, 0, D0},                 // 40 FIND_COLLAT_STSUM: cm_find_collat_stsum
    {1, 1, 0, D0},                   // 41 MAKE_WHOLE_AMT_CALC: cmo_make_whole_amt_calc
    {4, 4, 0, D0},                   // 42 MAKE_WHOLE_AMT: cmo_make_whole_amt_old
    {1, 3, 0, D0},                   // 43 INDEX
    {2, 4, 0, D0},                   // 44 XIRR: cmsymbl_xirr_calc
    {2, 999, 0, D0},                 // 45 OC_INFO: cmsymbl_oc_info
    {2, 999, 0, D0},                 // 46 OC_CALC: cmsymbl_oc_calc
    {2, 999, B, D0},                 // 47 HEDGE: cmsymbl_hedge_info
    {1, 1, 0, D0},                   // 48 FEATURE
    {-1, -1, 0, D0},                 // 49 STSUM_INFO: cm_stsum_info
    {1, 1, S, D0},                   // 50 DEAL_EVAL
    {1, 1, S, D0},                   // 51 PMT2PMT_EVAL
    {1, 1, S, D0},                   // 52 TIMESERIES_EVAL
    {4, 4, 0, D0},                   // 53 CLASS_FORECAST
    {3, 3, 0, D0},                   // 54 DC_DAYS_DIFF
    {1, 2, 0, D0},                   // 55 PASS_THRU_RATE: cm_pass_thru_rate
    {1, 1, 0, D0},                   // 56 BLOCKNO
    {-1, -1, 0, D0},                 // 57 IS_PAYMONTH
    {2, 2, 0, D0},                   // 58 DEFINED
    {3, 4, 0, D0},                   // 59 ERRCHK
    {5, 7, 0, D0},                   // 60 PV_CLASS_GENERIC
    {5, 7, 0, D0},                   // 61 PV_CLASS_PENALTY
    {2, 3, 0, D0},                   // 62 EXCHANGE_RATE
    {1, 3, 0, D0},                   // 63 LOANYM
    {1, 2, 0, CMO_DRY_RMTG},         // 64 LOAN_RMTG: cmo_eval_loan_rml_symnames
    {1, 2, C | B, D0},               // 65 COLL_RMTG
    {1, 3, C | B, D0},               // 66 COLL_STUDENT
    {4, 10, 0, D0},                  // 67 PV_HEDGE: cmsymbl_pv_hedge
    {1, 1, 0, CMO_DRY_OPTINT},       // 68 LOAN_UNMODIFIED: cmo_eval_loan_unmodified
    {1, 2, B, D0},                   // 69 COLL_UNMODIFIED: cmo_eval_coll_unmodified
    {1, 1, 0, CMO_DRY_OPTINT},       // 70 LOAN_MODIFIED: cmo_eval_loan_modified
    {1, 2, B, D0},                   // 71 COLL_MODIFIED: cmo_eval_coll_modified
    {1, 1, 0, D0},                   // 72 EVAL_FLOAT_STICKY: cm_float_sticky_eval_expr
    {1, 2, 0, D0},                   // 73 PREV_TR_INTPMT
    {2, 2, 0, D0}, // 74 EVAL_WITH_RESET_NEAR_ZERO_TOL: cm_eval_with_reset_near_zero_tol_expr
    {1, 2, 0, D0},                   // 75 ASSET_LEASE: cm_eval_asset_lease_fcn
    {1, 2, 0, D0},                   // 76 ASSET_NEXT_LEASE
    {1, 3, B, D0},                   // 77 PREV_CREDIT_ENHANCEMENT
    {2, 2, 0, CMO_DRY_BVINFO},       // 78 LOAN_ADDL_BVINFO: cmo_eval_loan_addl_bvinfo
    {2, 3, 0, D0},                   // 79 COLL_ADDL_BVINFO: cmo_eval_coll_addl_bvinfo
    {2, 3, 0, D0},                   // 80 DRSF_INFO: cmo_eval_drsf_info
    {1, 1, 0, D0},                   // 81 LOAN_ATTR: cmo_eval_loan_attr
    {1, 1, 0, D0},                   // 82 CONSTANT
};

namespace {

// Positions of the members computed here that the header does not name.
constexpr int32_t CMO_FEXP_OPTREDEEM = 21;
constexpr int32_t CMO_FEXP_DEFINED = 58;
constexpr int32_t CMO_FEXP_ERRCHK = 59;
// "unknown defined type" (fatal); "CDI_ERRCHK: %s" (at the level ERRCHK gives).
constexpr char CMO_MSG_UNKNOWN_DEFINED_TYPE[] = "unknown defined type";
constexpr char CMO_MSG_CDI_ERRCHK[] = "CDI_ERRCHK: %s";

// Item positions that the dry run answers 1 for.
constexpr int32_t kStudentBalanceItems[] = {7, 12, 13, 15, 17, 18, 19, 20, 21, 22, 23, 29, 31,
                                            32, 33};
constexpr int32_t kRmtgBalanceItems[] = {1, 2, 4, 5, 6, 7, 8, 9};
constexpr int32_t kOptintItem = 2;
constexpr int32_t kBvItem = 0, kPrevBvItem = 1;

const char *name_of(cmop deal, int32_t fcnno) { return cm_deal_names(deal).fcn_names[fcnno]; }

template <size_t N> bool listed(const int32_t (&items)[N], double value) {
  const int32_t item = static_cast<int32_t>(value);
  for (int32_t i : items)
    if (i == item) return true;
  return false;
}

// The argument expression behind index `value`, or NULL after the refusal.
exprp arg_expr(cmop deal, int32_t fcnno, double value) {
  const int32_t index = static_cast<int32_t>(value);
  const cmo_items &items = deal->items;
  if (index < 1 || index > items.arg_expr_n || !items.arg_expr_tab ||
      !items.arg_expr_tab[index]) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_NO_ARG_EXPR, name_of(deal, fcnno), index);
    return nullptr;
  }
  return items.arg_expr_tab[index];
}

double arg_expr_value(cmop deal, int32_t fcnno, double value) {
  exprp e = arg_expr(deal, fcnno, value);
  return e ? cm_eval_expr(deal, e) : 0.0;
}

// Reads one integer argument at *at: a number truncated toward zero, or the computed form (the
// marker and its expression index), which takes two places. *at moves past what was read.
int32_t int_arg(const cm_fcn_exp_call &c, int32_t *at) {
  const double v = c.args[*at];
  if (static_cast<int32_t>(v) == CMO_ARG_COMPUTED && *at + 1 < c.nargs) {
    *at += 2;
    return cm_fcn_exp_computed(c.caller, c.fcnno, c.args[*at - 1]);
  }
  *at += 1;
  return static_cast<int32_t>(v);
}

// A string result in the deal's shared table is handed over as the same text's code in the
// calling expression's own table.
double string_kept(cmop deal, exprp expr, double value) {
  constexpr double kLow = 4.496e-23, kHigh = 4.49699999e-23;
  if (value < kLow || value > kHigh) return value;
  const char *text = cm_thread_val2str(deal, value);
  return text ? parseval_qword2num(expr, text, 1) : value;
}

// ---- members computed here ----

// SYMVAR and CONST_SYMVAR: the variable, its element i, or the sum of its elements i to j.
// PHASEVAL(#var): the variable's value; an assignment stores the value first.
double phaseval_member(const cm_fcn_exp_call &c) {
  symvar *r = cm_symvar_entry(c.caller, static_cast<int32_t>(c.args[0]));
  if (!r) return 0.0;
  if (c.mode & EXPR_FLAG_ASSIGN) r->sv_value = c.assign_value;
  return r->sv_value;
}

double symvar_member(const cm_fcn_exp_call &c) {
  cmop deal = c.caller;
  const int32_t v = static_cast<int32_t>(c.args[0]);
  const symvar *r = cm_symvar_entry(deal, v);
  const int32_t check = c.nargs > 1 ? static_cast<int32_t>(c.args[1]) : 0;
  const int32_t bound = r ? r->sv_array_len : 0;
  int32_t index[2] = {-1, -1};
  int32_t at = 2;
  for (int32_t k = 0; k < 2 && at < c.nargs; ++k) {
    index[k] = int_arg(c, &at);
    if (index[k] < 0 || index[k] > bound) {
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_SYMVAR_BAD_INDEX,
                        cm_show_varname(deal, v), index[k]);
      return 0.0;
    }
  }
  if (at < c.nargs) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_UNKNOWN_ARGS, name_of(deal, c.fcnno));
    return 0.0;
  }
  const bool dry = (c.mode & EXPR_FLAG_BALANCE_ORDER) != 0;
  if (dry) index[1] = -1;
  const double value =
      cmsymbl_get_symvar_value(deal, v, index[0], index[1], r, check, dry ? c.mode : 0);
  if (c.mode == EXPR_FLAGS_WRITING) {
    char *out = expr_header_of(c.expr)->host_text;
    if (out) std::snprintf(out, EXPR_HOST_TEXT_SIZE, "%s", cm_show_varname(deal, v));
  }
  return value;
}

// FEATURE and BLOCKNO: the parser has turned the name into its number.
double integer_member(const cm_fcn_exp_call &c) { return static_cast<int32_t>(c.args[0]); }

double constant_member(const cm_fcn_exp_call &c) {
  return arg_expr_value(c.caller, c.fcnno, c.args[0]);
}

double float_sticky_member(const cm_fcn_exp_call &c) {
  exprp e = arg_expr(c.caller, c.fcnno, c.args[0]);
  return e ? cm_float_sticky_eval_expr(c.caller, e) : 0.0;
}

double pass_thru_rate_member(const cm_fcn_exp_call &c) {
  const int32_t a1 = c.nargs > 1 ? static_cast<int32_t>(c.args[1]) : 0;
  return cm_pass_thru_rate(c.deal, static_cast<int32_t>(c.args[0]), a1,
                           "Expr function PASS_THRU_RATE not yet defined");
}

// DEFINED(kind, name): 1 when the deal has a macro of that name (kind 1, MACRO), else 0.
double defined_member(const cm_fcn_exp_call &c) {
  constexpr int32_t kMacro = 1;
  if (static_cast<int32_t>(c.args[0]) != kMacro) {
    cm_errdief(c.caller, CMO_ERRCHK_FATAL, "%s", CMO_MSG_UNKNOWN_DEFINED_TYPE);
    return 0.0;
  }
  const char *name = parseval_num2qword(c.expr, c.args[1]);
  return name && cm_get_macro_by_name(c.caller, name, 0) ? 1.0 : 0.0;
}

// ERRCHK(level, condition, message[, value]): at a deal error-check level of at least `level`
// the condition is evaluated, and when it holds the message is raised with that level as
// "CDI_ERRCHK: <text>" ("NA" when the message is no text). The value is the fourth argument.
double errchk_member(const cm_fcn_exp_call &c) {
  cmop deal = c.caller;
  const int32_t level = static_cast<int32_t>(c.args[0]);
  if (cm_errchk_applies(deal, level)) {
    cmo_error_checking_scope nested(deal);
    if (static_cast<int32_t>(arg_expr_value(deal, c.fcnno, c.args[1])) != 0) {
      const char *text = cm_thread_val2str(deal, arg_expr_value(deal, c.fcnno, c.args[2]));
      cm_errdief(deal, level, CMO_MSG_CDI_ERRCHK, text ? text : "NA");
    }
  }
  return c.nargs > 3 ? c.args[3] : 0.0;
}

// TRIGGER(trigger, [item], [a3], [recalc], [period]).
double trigger_member(const cm_fcn_exp_call &c) {
  int32_t a[5] = {0, 0, 0, 0, -1};
  int32_t at = 0;
  for (int32_t &v : a)
    if (at < c.nargs) v = int_arg(c, &at);
  return cm_eval_fcn_trigger(c.deal, a[0], a[1], a[2], a[3], a[4]);
}

// OPTREDEEM(redemption, item[, flag]); the flag is -999 when not given.
double optredeem_member(const cm_fcn_exp_call &c) {
  constexpr int32_t kNoFlag = -999;
  const int32_t flag = c.nargs > 2 ? static_cast<int32_t>(c.args[2]) : kNoFlag;
  return cm_eval_optredeem(c.deal, static_cast<int32_t>(c.args[0]),
                           static_cast<int32_t>(c.args[1]), flag);
}

// DRSF_INFO's position in the family.
constexpr int32_t kFexpDrsfInfo = 80;

// The class-forecast members' positions in the family.
constexpr int32_t kFexpPvClass = 19;
constexpr int32_t kFexpClassForecast = 53;
constexpr int32_t kFexpPvClassGeneric = 60;
constexpr int32_t kFexpPvClassPenalty = 61;
// A PV_CLASS spread written as "SCH_n" arrives as 30000 + n; any other spread is an argument
// expression's number.
constexpr double kScheduleSpreadBase = 30000.0;

// The class an argument names: the parser writes class n as -n.
cmo_class *class_arg(const cm_fcn_exp_call &c) {
  return cmo_classno_p(c.deal, -static_cast<int32_t>(c.args[0]));
}

// CLASS_FORECAST(class, cash-flow type, function type, rounding): no Treasury rate, no spread.
// A class forecast depends on the period's payments.
double class_forecast_member(const cm_fcn_exp_call &c) {
  cm_raise_payment_mark(c.caller);
  cmo_class *cls = class_arg(c);
  if (!cls) return 0.0;
  return cmo_class_forecast_calc(c.deal, cls, static_cast<int32_t>(c.args[1]),
                                 static_cast<int32_t>(c.args[2]), CMO_PV_TREAS_NA,
                                 static_cast<int32_t>(c.args[3]), 0.0, 0);
}

// PV_CLASS, PV_CLASS_GENERIC, PV_CLASS_PENALTY(class, cash-flow type, Treasury choice, rounding,
// spread[, prepayment, speed]): the present value; the prepayment arguments chose the forecast
// at parse time. PV_CLASS_GENERIC values every period, the other two only periods with a
// collateral prepayment penalty.
double pv_class_member(const cm_fcn_exp_call &c) {
  cm_raise_payment_mark(c.caller);
  cmo_class *cls = class_arg(c);
  if (!cls) return 0.0;
  const double written = c.args[4];
  const double spread =
      written > kScheduleSpreadBase ? written : arg_expr_value(c.deal, c.fcnno, written);
  const int32_t mode =
      c.pos == kFexpPvClassGeneric ? CMO_PV_CLASS_GENERIC_MODE : CMO_PV_CLASS_PENALTY_MODE;
  return cmo_class_forecast_calc(c.deal, cls, static_cast<int32_t>(c.args[1]),
                                 CMO_CLASS_FORECAST_PV, static_cast<int32_t>(c.args[2]),
                                 static_cast<int32_t>(c.args[3]), spread, mode);
}

// CDOTEST(test[, group]): the value of the group's test when its last evaluation computed one.
double cdotest_member(const cm_fcn_exp_call &c) {
  constexpr double kNotCalculated = 9999999.0;
  int32_t at = 0;
  const int32_t code = int_arg(c, &at);
  const int32_t group = at < c.nargs ? int_arg(c, &at) : 0;
  const cmo_cdotest *t = cm_group_cdotestp(c.deal, group, code, 1, 0);
  return t && t->cdotest_calculated ? t->cdotest_value : kNotCalculated;
}

// CDOTEST_WAVG_WITH_IDL(table, key column, value column, loan-data item[, group[, exclusion]]).
double cdotest_wavg_member(const cm_fcn_exp_call &c) {
  constexpr int32_t kStrings = 4;
  const char *texts[kStrings] = {};
  for (int32_t k = 0; k < kStrings; ++k) {
    texts[k] = parseval_num2qword(c.expr, c.args[k]);
    if (!texts[k]) {
      cm_errdief(c.caller, CMO_ERRCHK_FATAL, "%s", CMO_MSG_CDOTEST_WAVG_STRINGS);
      return 0.0;
    }
  }
  int32_t at = kStrings;
  const int32_t group = at < c.nargs ? int_arg(c, &at) : 0;
  exprp exclude = at < c.nargs ? arg_expr(c.caller, c.fcnno, c.args[at]) : nullptr;
  return cm_cdotest_calc_wavg_rate_with_tbl(c.deal, group, CMO_CDOTEST_WAVG_OWN, texts[0],
                                            texts[1], texts[2], texts[3], exclude, nullptr);
}

cm_fcn_exp_slots make_builtin() {
  cm_fcn_exp_slots s;
  s.member[CMO_FEXP_SYMVAR] = symvar_member;
  s.member[CMO_FEXP_CONST_SYMVAR] = symvar_member;
  s.member[CMO_FEXP_PHASEVAL] = phaseval_member;
  s.member[CMO_FEXP_FEATURE] = integer_member;
  s.member[CMO_FEXP_BLOCKNO] = integer_member;
  s.member[CMO_FEXP_CONSTANT] = constant_member;
  s.member[CMO_FEXP_EVAL_FLOAT_STICKY] = float_sticky_member;
  s.member[CMO_FEXP_PASS_THRU_RATE] = pass_thru_rate_member;
  s.member[CMO_FEXP_DEFINED] = defined_member;
  s.member[CMO_FEXP_ERRCHK] = errchk_member;
  s.member[CMO_FEXP_TRIGGER] = trigger_member;
  s.member[CMO_FEXP_OPTREDEEM] = optredeem_member;
  s.member[CMO_FEXP_LOAN] = s.member[CMO_FEXP_POOL] = s.member[CMO_FEXP_ASSET] = cm_loan_member;
  s.member[CMO_FEXP_COLL] = cm_coll_member;
  s.member[CMO_FEXP_CDOTEST] = cdotest_member;
  s.member[kFexpClassForecast] = class_forecast_member;
  s.member[kFexpPvClass] = s.member[kFexpPvClassGeneric] = s.member[kFexpPvClassPenalty] =
      pv_class_member;
  s.member[CMO_FEXP_CDOTEST_WAVG_WITH_IDL] = cdotest_wavg_member;
  s.member[kFexpDrsfInfo] = cm_drsf_info_member;
  s.dry_pool = cm_loan_dry_member;
  s.collat_check = cmsymbl_collat_check;
  return s;
}

// ---- the evaluator's steps ----

// The answer of the dry run, for the members that do not handle it themselves.
double dry_answer(const cm_fcn_exp_call &c, const cm_fcn_exp_slots &slots) {
  const int32_t n = c.nargs;
  switch (cm_fcn_exp_members[c.pos].dry) {
  case CMO_DRY_ONE: return 1.0;
  case CMO_DRY_POOL:
    if (slots.dry_pool) return slots.dry_pool(c);
    cm_not_supported(c.caller, "Balance-order look-up", "EVAL_BO_cmo_eval_pool_symnames");
    return 0.0;
  case CMO_DRY_STUDENT: return n > 0 && listed(kStudentBalanceItems, c.args[0]) ? 1.0 : 0.0;
  case CMO_DRY_RMTG: return n > 0 && listed(kRmtgBalanceItems, c.args[n == 2 ? 1 : 0]) ? 1.0 : 0.0;
  case CMO_DRY_OPTINT: return n > 0 && static_cast<int32_t>(c.args[0]) == kOptintItem ? 1.0 : 0.0;
  case CMO_DRY_BVINFO: {
    const int32_t type = n > 1 ? static_cast<int32_t>(c.args[1]) : -1;
    return type == kBvItem || type == kPrevBvItem ? 1.0 : 0.0;
  }
  default: return 0.0;
  }
}

// The collateral-context check; true when the member gives 0 without going on. COLL's item 30
// (FACTOR_PAYDATE) is exempt while the deal has factor pay dates.
bool collateral_missing(const cm_fcn_exp_call &c, const cm_fcn_exp_slots &slots) {
  const uint8_t flags = cm_fcn_exp_members[c.pos].flags;
  if (!(flags & (CMO_FEXP_CHECK | CMO_FEXP_CHECK_LAX))) return false;
  if (c.pos == CMO_FEXP_COLL && c.nargs > 0 &&
      static_cast<int32_t>(c.args[0]) == CMO_COLL_FACTOR_PAYDATE &&
      c.caller->clock.coll_base_paydate > 0)
    return false;
  if (!slots.collat_check) {
    cm_not_supported(c.caller, "Collateral-context check", "cmsymbl_collat_check");
    return true;
  }
  return slots.collat_check(c.caller, -c.fcnno, (flags & CMO_FEXP_CHECK) ? 1 : 0) != 0;
}

// COLL_P_MISC and COLL_I_MISC: the group argument (second, 0 when absent, possibly computed)
// must name a group of the deal. False when the group error came back.
bool read_group(cm_fcn_exp_call &c) {
  if (c.pos != CMO_FEXP_COLL_P_MISC && c.pos != CMO_FEXP_COLL_I_MISC) return true;
  int32_t at = 1;
  const int32_t g = c.nargs > 1 ? int_arg(c, &at) : 0;
  cmop deal = c.caller;
  if (g < 0 || g > deal->max_groupno || !deal->v_groups || !deal->v_groups[g]) {
    cm_group_errdieno(deal, g);
    return false;
  }
  c.group = g;
  return true;
}

double member_value(cm_fcn_exp_call &c, const cm_fcn_exp_slots &slots) {
  const cm_fcn_exp_routine routine = slots.member[c.pos];
  if (!routine) {
    cm_errdief(c.caller, CMO_ERRCHK_FATAL, CMO_MSG_FUNCTION_NOT_SUPPORTED,
               name_of(c.caller, c.fcnno));
    return 0.0;
  }
  if (!(cm_fcn_exp_members[c.pos].flags & CMO_FEXP_BORROW)) return routine(c);
  cm_parent_borrow borrowed(c.caller);
  c.deal = borrowed.deal();
  return routine(c);
}

} // namespace

const cm_fcn_exp_slots &cm_fcn_exp_builtin_slots() {
  static const cm_fcn_exp_slots slots = make_builtin();
  return slots;
}

const cm_fcn_exp_slots &cm_fcn_exp_handlers(cmop deal) {
  if (deal->fcn_exp_slots) return *deal->fcn_exp_slots;
  const cmop top = cm_thread_get_matriarch_cmop(deal);
  if (top && top->fcn_exp_slots) return *top->fcn_exp_slots;
  return cm_fcn_exp_builtin_slots();
}

int32_t cm_fcn_exp_computed(cmop deal, int32_t fcnno, double index) {
  const double x = arg_expr_value(deal, fcnno, index);
  return x > 0 ? static_cast<int32_t>(x + 0.5) : -static_cast<int32_t>(-x + 0.5);
}

double cm_eval_fcn_exp(cmop deal, exprp expr, int32_t fcnno, const double *args, int32_t nargs,
                       int16_t mode, double assign_value) {
  const int32_t pos = fcnno - cm_deal_names(deal).fcn_start_exp;
  if (pos < 0 || pos >= CMO_N_FCN_EXP) {
    if (cm_errchk_applies(deal, CMO_ERRCHK_FATAL))
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BAD_FUNCTION, fcnno);
    return 0.0;
  }
  cm_fcn_exp_call c{deal, deal, expr, fcnno, pos, args, nargs, mode, assign_value, -1};
  const cm_fcn_exp_slots &slots = cm_fcn_exp_handlers(deal);
  const cm_fcn_exp_member &m = cm_fcn_exp_members[pos];
  if ((mode & EXPR_FLAG_BALANCE_ORDER) && m.dry != CMO_DRY_OWN) return dry_answer(c, slots);
  // In the writing mode only the text is wanted of a member that is not built yet.
  if (mode == EXPR_FLAGS_WRITING && !slots.member[pos]) return 0.0;
  if (collateral_missing(c, slots)) return 0.0;
  if (m.min_args >= 0 && !cmsym_args_chk(deal, nargs, m.min_args, m.max_args, fcnno)) return 0.0;
  if (!read_group(c)) return 0.0;
  const double value = member_value(c, slots);
  return (m.flags & CMO_FEXP_STRING) ? string_kept(deal, expr, value) : value;
}
