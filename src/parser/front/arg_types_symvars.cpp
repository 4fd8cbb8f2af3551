// Argument types that name symbol variables: SYMVAR and CONST_SYMVAR with their NO_CHECK option
// and element form, PHASEVAL, LAGVAR and LAGVAR_ACCUM, the summary-statistics variables of
// FIND_COLLAT_STSUM and STSUM_INFO, and AGGINFO; and the blocks that a variable's defining
// formula names through the block types 1 and 74.
#include "parser/front/arg_types_symvars.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "deal/items/definevar.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/symvar_table.h"
#include "expr/parseval.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_wrappers.h"
#include "parser/front/function_args.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/symvar_names.h"

namespace {

constexpr char kPmt2PmtOnlyMsg[] = "%s is only allowed in PMT2PMT_EVAL function";
constexpr char kTimeseriesOnlyMsg[] = "%s is only allowed in TIMESERIES_EVAL function";
constexpr char kNoCheckMsg[] = "2nd arg to SYMVAR must be NO_CHECK";
constexpr char kLagvarMsg[] = "1st arg to LAGVAR()/LAGVAR_ACCUM() must be a defined COLLAT #var";
constexpr char kFindStsumVarMsg[] = "FIND_COLLAT_STSUM(): COLLAT STSUM #var expected - %s";
constexpr char kFindStsumKeyMsg[] = "FIND_COLLAT_STSUM(): simple #var expected - %s";
constexpr char kFindStsumCountMsg[] = "FIND_COLLAT_STSUM(): MAX_n where n must > 0 (%d)";
constexpr char kStsumInfoVarMsg[] = "STSUM_INFO(): COLLAT STSUM #var expected - %s";
constexpr char kAggInfoMsg[] =
    "AGGINFO() can only be used for MAKECDU /AGG, please use IFDEF #_MCDUAGG";
constexpr char kNoCheck[] = "NO_CHECK";
// The variable that MAKECDU /AGG defines.
constexpr char kMcduAggVar[] = "#_MCDUAGG";

// Evaluation modes of the formula being parsed (expr_eval_mode) and the evaluation kinds of
// variables that only one of them may read.
constexpr uint8_t kPmt2PmtMode = 1, kTimeseriesMode = 2;
constexpr uint8_t kPmt2PmtOnly = 2, kTimeseriesOnly = 3;

// Operators of FIND_COLLAT_STSUM; the code is the position.
const char *const cmo_find_collat_stsum_list[] = {"MAX",  "MIN",  "SMAX", "SMIN",
                                                  "UMAX", "UMIN", nullptr};
// Items of STSUM_INFO.
const char *const cmo_stsum_info_list[] = {"N_ELEMENTS", nullptr};
// Items of AGGINFO.
const char *const cmo_agginfo_names[] = {"LGST_NONCA_BAL", "LGST_NONCA_ZIPBAL", "LGST_CA_ZIPBAL",
                                         "LGST_CA_BAL",    "SUM_CA_BAL",        "WLTV",
                                         "LOAN_COUNT",     "SUM_PI",            "LGST5_BAL",
                                         nullptr};

const definevar *definition_of(cmop deal, int32_t slot) {
  const symvar *e = cm_symvar_entry(deal, slot);
  return e ? e->sv_definevar : nullptr;
}

// A collateral variable of the STSUM form.
bool is_stsum_collat(const definevar *dv) {
  return dv && dv->kind == CMO_DEFVAR_COLLAT && dv->subkind == CMO_COLLAT_STSUM;
}

// ---- SYMVAR and CONST_SYMVAR (32) ----

// The variable: a quoted name matched by prefix among the variable names (the closing quote may
// be left off), or a bare name.
int32_t read_symvar(cmop deal, int must) {
  if (!pars_maybe_char(deal, '"'))
    return cm_pars_varname2(deal, must, CMO_VARNAME_REFERENCE, 0, 0, 0);
  const int32_t no =
      pars_ith_name_from_list2(deal, cm_symvar_name_list(deal), 0, must, CMO_KW_PREFIX, -1);
  pars_maybe_char(deal, '"');
  return no;
}

// A variable that only PMT2PMT_EVAL or TIMESERIES_EVAL may read, named elsewhere.
void check_eval_kind(cmop deal, int32_t no) {
  const definevar *dv = definition_of(deal, no);
  if (!dv) return;
  const uint8_t mode = deal->items.expr_eval_mode;
  if (dv->eval_kind == kPmt2PmtOnly && mode != kPmt2PmtMode)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kPmt2PmtOnlyMsg, cm_show_varname(deal, no));
  if (dv->eval_kind == kTimeseriesOnly && mode != kTimeseriesMode)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, kTimeseriesOnlyMsg, cm_show_varname(deal, no));
}

// One element bound of the element form appended to `text`: a constant as its value rounded
// (halves away from zero), anything else as a reference to a new argument expression.
void append_bound(cmop deal, std::string &text) {
  exprp e = cm_arg_parse_expr(deal, 0);
  cm_pars_end_expr(deal);
  char buf[32];
  if (expr_is_constant(e)) {
    std::snprintf(buf, sizeof buf, ",%ld", std::lround(cm_eval_expr(deal, e)));
    free_expr_unlink(e);
  } else {
    std::snprintf(buf, sizeof buf, ",%d,%d", ARG_EXPR_REF, cm_add_arg_expr(deal, e));
  }
  text += buf;
}

// The element form SYMVAR(v)[a] or SYMVAR(v)[a:b]: the brackets move inside the call as further
// arguments ("0" first unless NO_CHECK was given); the cursor ends on the call's ")".
void element_form(cmop deal, bool no_check) {
  char *const close = deal->rec_cursor;
  if (!pars_maybe_char(deal, ')') || !pars_maybe_char(deal, '[')) {
    deal->rec_cursor = close;
    return;
  }
  std::string text = no_check ? "" : ",0";
  append_bound(deal, text);
  if (pars_maybe_char(deal, ':')) append_bound(deal, text);
  text += ')';
  pars_exact_char(deal, ']');
  const int32_t len = static_cast<int32_t>(text.size());
  cm_pars_replace_tknp(deal, close, deal->rec_cursor, text.data(), len);
  deal->rec_cursor = close + len - 1;
}

int32_t t_symvar(cmop deal, int32_t type, int must, char *start) {
  const int32_t no = read_symvar(deal, must);
  if (no < 0) return CMO_ARG_FAIL;
  check_eval_kind(deal, no);
  cm_replace_arg(deal, start, &deal->rec_cursor, no);
  bool no_check = false;
  if (pars_maybe_char(deal, ',')) {
    pars_skip_blanks(deal);
    char *const option = deal->rec_cursor;
    if (!pars_maybe_len(deal, kNoCheck)) return cm_arg_fail(deal, must, "%s", kNoCheckMsg);
    cm_replace_arg(deal, option, &deal->rec_cursor, 1);
    no_check = true;
  }
  element_form(deal, no_check);
  return type;
}

// ---- PHASEVAL (45), LAGVAR and LAGVAR_ACCUM (55) ----

int32_t t_phaseval(cmop deal, int32_t, int must, char *start) {
  const int32_t no = cm_pars_varname2(deal, must, CMO_VARNAME_REFERENCE, 0, 0, 0);
  if (no < 0) return CMO_ARG_FAIL;
  cm_replace_arg(deal, start, &deal->rec_cursor, no);
  return 0;
}

int32_t t_lagvar(cmop deal, int32_t, int must, char *start) {
  const int32_t no = cm_pars_varname2(deal, 0, CMO_VARNAME_REFERENCE, 0, 0, 0);
  definevar *dv = no >= 0 ? cm_symvar_entry(deal, no)->sv_definevar : nullptr;
  if (!dv || dv->kind != CMO_DEFVAR_COLLAT) return cm_arg_fail(deal, must, "%s", kLagvarMsg);
  dv->symvar_lagged = 1;
  cm_replace_arg(deal, start, &deal->rec_cursor, no);
  pars_exact_char(deal, ',');
  return cm_arg_failed(cm_pars_args(deal, 31, must)) ? CMO_ARG_FAIL : 0;
}

// ---- FIND_COLLAT_STSUM (71), STSUM_INFO (89) ----

// A collateral STSUM variable at the cursor, replaced by its number; any other is fatal with the
// message (whatever `must` is). Its definition.
const definevar *stsum_variable(cmop deal, char *start, const char *message) {
  const int32_t no = cm_pars_varname2(deal, 1, CMO_VARNAME_REFERENCE, 0, 0, 0);
  const definevar *dv = definition_of(deal, no);
  if (!is_stsum_collat(dv)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, message, cm_show_varname(deal, no));
    return nullptr;
  }
  cm_replace_arg(deal, start, &deal->rec_cursor, no);
  return dv;
}

// The key list "[k1;k2...]" after the variable: each key a simple variable (no DEFINE record);
// keys left out at the end count as -1. The brackets become ",k1,k2..." (one entry per key the
// definition declares).
void stsum_keys(cmop deal, const definevar *dv) {
  pars_skip_blanks(deal);
  char *const open = deal->rec_cursor;
  pars_exact_char(deal, '[');
  std::string text;
  bool closed = false;
  for (int32_t k = 0; k < dv->n_stsum_keys; ++k) {
    if (pars_maybe_char(deal, ']')) {
      for (; k < dv->n_stsum_keys; ++k) text += ",-1";
      closed = true;
      break;
    }
    const int32_t key = cm_pars_varname2(deal, 1, CMO_VARNAME_REFERENCE, 0, 0, 0);
    if (definition_of(deal, key))
      cm_errdief(deal, CMO_ERRCHK_FATAL, kFindStsumKeyMsg, cm_show_varname(deal, key));
    text += ',';
    text += std::to_string(key);
    if (!pars_peek_char(deal, ']')) pars_exact_char(deal, ';');
  }
  if (!closed) pars_exact_char(deal, ']');
  const int32_t len = static_cast<int32_t>(text.size());
  cm_pars_replace_tknp(deal, open, deal->rec_cursor, text.data(), len);
  deal->rec_cursor = open + len;
}

// The operator with its optional "_n" count: "code,n" (n 1 when not given), or "code," before a
// parenthesised count expression, which stays as written and is checked as a formula.
void stsum_operator(cmop deal) {
  pars_skip_blanks(deal);
  char *const op = deal->rec_cursor;
  const int32_t code =
      pars_ith_name_from_list2(deal, cmo_find_collat_stsum_list, 0, 1, CMO_KW_PREFIX, -1);
  int32_t count = 1;
  if (pars_maybe_char(deal, '_')) {
    if (pars_peek_char(deal, '(')) {
      count = -1;
    } else {
      count = pars_longint(deal);
      if (count <= 0) cm_errdief(deal, CMO_ERRCHK_FATAL, kFindStsumCountMsg, count);
    }
  }
  char buf[32];
  const int32_t len = count > 0 ? std::snprintf(buf, sizeof buf, "%d,%d", code, count)
                                : std::snprintf(buf, sizeof buf, "%d,", code);
  cm_pars_replace_tknp(deal, op, deal->rec_cursor, buf, len);
  deal->rec_cursor = op + len;
  if (count < 0) cm_pars_eval_free_expr(deal);
}

int32_t t_find_collat_stsum(cmop deal, int32_t, int must, char *start) {
  const definevar *dv = stsum_variable(deal, start, kFindStsumVarMsg);
  if (!dv) return CMO_ARG_FAIL;
  stsum_keys(deal, dv);
  pars_exact_char(deal, ',');
  stsum_operator(deal);
  pars_exact_char(deal, ',');
  return cm_arg_failed(cm_pars_args(deal, 31, must)) ? CMO_ARG_FAIL : 0;
}

int32_t t_stsum_info(cmop deal, int32_t, int, char *start) {
  if (!stsum_variable(deal, start, kStsumInfoVarMsg)) return CMO_ARG_FAIL;
  pars_exact_char(deal, ',');
  pars_skip_blanks(deal);
  char *const item = deal->rec_cursor;
  if (cm_arg_failed(cm_arg_quoted_keyword(deal, 1, item, cmo_stsum_info_list, CMO_KW_WHOLE)))
    return CMO_ARG_FAIL;
  return 0;
}

// ---- AGGINFO (39) ----

int32_t t_agginfo(cmop deal, int32_t, int must, char *start) {
  if (cm_symvar_lookup(deal, kMcduAggVar) < 0) return cm_arg_fail(deal, must, "%s", kAggInfoMsg);
  if (cm_arg_failed(cm_arg_quoted_keyword(deal, must, start, cmo_agginfo_names, CMO_KW_PREFIX)))
    return CMO_ARG_FAIL;
  return cm_arg_failed(cm_arg_optional(deal, 3, must)) ? CMO_ARG_FAIL : 0;
}

} // namespace

void cm_add_symvar_ref_block(cmop deal, int32_t blockno) {
  definevar *dv = deal->items.symvar_in_def;
  if (!dv) return;
  for (int32_t i = 0; i < dv->n_ref_blocks; ++i)
    if (dv->ref_blocks[i] == blockno) return;
  const int32_t n = dv->n_ref_blocks;
  dv->ref_blocks = static_cast<int32_t *>(
      orvexsys_realloc(dv->ref_blocks, n * 4, (n + 1) * 4, &deal->ctx, nullptr));
  dv->ref_blocks[n] = blockno;
  dv->n_ref_blocks = n + 1;
}

const cmo_arg_case cmo_arg_cases_symvars[] = {
    {32, t_symvar},              // SYMVAR, CONST_SYMVAR
    {39, t_agginfo},             // AGGINFO
    {45, t_phaseval},            // PHASEVAL
    {55, t_lagvar},              // LAGVAR, LAGVAR_ACCUM
    {71, t_find_collat_stsum},   // FIND_COLLAT_STSUM
    {89, t_stsum_info},          // STSUM_INFO
    {0, nullptr},
};
