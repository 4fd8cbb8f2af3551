// The deal's name lists for the expression language and the two callbacks through which every
// deal expression asks for its values: the system symbols and the deal functions with their five
// families (general, numeric, tranche, block, group), the symbols and functions that may be
// assigned, the functions whose calls may be folded while the deal is parsed, and the checks that
// tell the optimiser which calls it may fold.
//
// The name tables are static and the numbering is fixed (a system symbol's number is its position
// in lcl_symnames; the function families follow one another from number 0), so the lists that the
// parser is handed are built once for the process and shared read-only by every deal and thread.
// What each deal owns (the used-symbol marks, the tails of the pool-symbol exclusion list, the
// built-in symbol variables) is set up per deal by cm_init_cmosymbl, in the deal's `syms` record.
//
// Every callback receives the expression handle (evaluations are started with the pass-handle
// option); the deal is the handle's host context. The header's flags word gives the mode: bit
// value 1 assignment, bit value 2 dry run (no deal value is wanted), exactly 64 writing.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "expr/parseval.h"
#include "util/hash_table.h"

constexpr int32_t CMO_N_SYSTEM_SYMBOLS = 85;
constexpr int32_t CMO_N_FCN_EXP = 83;
constexpr int32_t CMO_N_FCN_NUM = 11;
constexpr int32_t CMO_N_FCN_TR = 8;
constexpr int32_t CMO_N_FCN_BLK = 57;
constexpr int32_t CMO_N_FCN_GRP = 38;

// The static name tables, NULL-terminated; a name's position is its number within its table.
extern const char *const lcl_symnames[CMO_N_SYSTEM_SYMBOLS + 1];
extern const char *const lcl_fcnnames_exp[CMO_N_FCN_EXP + 1];
extern const char *const lcl_fcnnames_num[CMO_N_FCN_NUM + 1];
extern const char *const lcl_fcnnames_tr[CMO_N_FCN_TR + 1];
extern const char *const lcl_fcnnames_blk[CMO_N_FCN_BLK + 1];
extern const char *const lcl_fcnnames_grp[CMO_N_FCN_GRP + 1];
extern const char *const cmo_assign_symnames[];
extern const char *const cmo_assign_fcnnames[];
extern const char *const lcl_fcnnames_optimizable[];

// "CMOSYMBL: Expr has bad function# %d"; "CMOSYMBL: function \"%s\" is not supported yet" (a
// function whose value is not computed yet).
extern const char CMO_MSG_BAD_FUNCTION[];
extern const char CMO_MSG_FUNCTION_NOT_SUPPORTED[];

// Symbol numbers the callbacks treat themselves.
enum : int32_t {
  CMO_SYM_COLLECTION = 9,
  CMO_SYM_CURMONTH = 34,
  CMO_SYM_SHIFT_PCT = 39,
  CMO_SYM_SHIFTR_PCT = 40,
  CMO_SYM_COLLATPER = 75,
};
// Raises the deal's payment mark to at least 1: the formula being evaluated reads a value of the
// period's payments, which a coupon formula's dependence tracking asks afterwards (a 2 left by
// the coupon evaluator stays).
inline void cm_raise_payment_mark(cmop deal) {
  if (deal->items.dyn_value_flag < 1) deal->items.dyn_value_flag = 1;
}

// Position of COLL in the general family, and the COLL item whose folding is allowed.
constexpr int32_t CMO_FCN_EXP_COLL = 2;
constexpr int32_t CMO_COLL_FACTOR_PAYDATE = 30;

// The deal's name lists as the parser and the callbacks read them.
struct cmo_deal_names {
  const char *const *sym_names;       // n_sym_names entries and NULL
  int32_t n_sym_names;
  int32_t sys_sym_start;              // number of the first system symbol
  const orvexsys_hash_table *sym_hash; // value of an entry = its symbol number
  const char *const *fcn_names;       // n_fcn_names entries and NULL: the five families
  int32_t n_fcn_names;
  int32_t fcn_start_exp, fcn_start_num, fcn_start_tr, fcn_start_blk, fcn_start_grp;
  int32_t n_fcn_exp, n_fcn_num, n_fcn_tr, n_fcn_blk, n_fcn_grp;
  const char *fcn_optimizable;        // n_fcn_names + 2 bytes; 1 for a foldable function
  int32_t fcnno_parseval_errchk, fcnno_index, fcnno_symvar; // -1 when absent
  // ACTIVE_WHEN lists: no symbols; "???" below SYMVAR's number and SYMVAR at it.
  const char *const *stdvar_when_sym_names;
  const char *const *stdvar_when_fcn_names;
};

// The name lists of the deal (the same lists for every deal).
const cmo_deal_names &cm_deal_names(cmop deal);

// The deal's set-up of its names, made once per deal before its text is parsed (the second
// argument is ignored): the built-in symbol variables V0 to V9, the zeroed used-symbol marks and
// the two tails of the pool-symbol exclusion list ("CURPMT" on, "PREPAYPENALTY" on), and the
// built-in CDO test names. A tail that cannot be found is fatal: the static tables disagree.
void cm_init_cmosymbl(cmop deal, int32_t ignored);
// Marks a system symbol that a formula names as used (the name classification calls it for names
// found in the deal's own symbol list), when the deal's error-check level is at least 12 and its
// marks are set up; numbers outside the marks are ignored.
void cm_mark_symbol_used(cmop deal, int32_t symno);

// Symbol callback: (expression handle, symbol number, periods back).
double cmo_eval_symnames(void *cbarg, int32_t symno, int32_t lag);
// Function callback: (expression handle, function number, argument values, argument count, 0, 0).
double cmo_eval_userfuncs(void *cbarg, int32_t fcnno, double *args, int32_t nargs, int32_t zero1,
                          int32_t zero2);

// Folding checks of the optimiser (same arguments as the function callback); non-zero when the
// call may be evaluated now and replaced by its value.
double cmo_optimizable_check_userfuncs(void *cbarg, int32_t fcnno, double *args, int32_t nargs,
                                       int32_t zero1, int32_t zero2);
// For the ACTIVE_WHEN expressions of standard variables: every call but SYMVAR folds; SYMVAR
// folds for V0 to V9, for a variable without a definition, and for one whose definition's kind
// is not 1.
double cmo_stdvar_when_optimizable_check_userfuncs(void *cbarg, int32_t fcnno, double *args,
                                                   int32_t nargs, int32_t zero1, int32_t zero2);
// For expressions written where a number is expected.
double cmo_pars_dbl_optimizable_check_userfuncs(void *cbarg, int32_t fcnno, double *args,
                                                int32_t nargs, int32_t zero1, int32_t zero2);

// ---- Checks of parsed formulas (symbols/functions/expr_checks.cpp) ----
// The parsers ask them through this protocol header, like the callbacks above.

// Check classes of cm_symbl_check_in_expr.
enum : int32_t {
  CMO_CHECK_USES_INDEX = 1,     // INDEX used, directly or through dynamic variables
  CMO_CHECK_RECORD_INDEXES = 2, // finds nothing; records what the formula's variables name
  // a barred pool attribute (LOAN, POOL, ASSET of `syms.check_pool_symnames`) or a collateral
  // define-variable, directly or through dynamic variables; warns of variables that payment
  // rules set
  CMO_CHECK_LOAN_FORMULA_REFS = 3,
  CMO_CHECK_POOL_SYMBOLS = 4, // a LOAN, POOL or ASSET call of any pool attribute
  CMO_CHECK_SCENARIO_DEPENDENT = 5, // a symbol, function or variable that depends on the run
};
// Message text of a class not built yet: "CM_SYMBL_CHECK_IN_EXPR: check class %d is not
// supported yet" (the classes of pool symbols and loan-level values).
extern const char CMO_MSG_CHECK_CLASS_NOT_SUPPORTED[];
// "Scenario-dependent symbol/function \"%s\" cannot be referenced in %s".
extern const char CMO_MSG_SCENARIO_DEPENDENT[];
// The names whose values do not depend on a scenario's cash flows, NULL-terminated.
extern const char *const cmo_qa_cf_independent_symnames[];
extern const char *const cmo_qa_cf_independent_fcnnames[];
// The pool attributes a loan formula may be barred from reading: the whole exclusion list, or
// its tail from "CURPMT" or from "PREPAYPENALTY" on (the deal's own tails once its names are set
// up), NULL-terminated.
enum : int32_t {
  CMO_BARRED_ALL = 0,
  CMO_BARRED_FROM_CURPMT = 1,
  CMO_BARRED_FROM_PREPAYPENALTY = 2,
};
const char *const *cm_poolsym_barred_names(cmop deal, int32_t which);
// "Variable \"%s\" may not be both referenced in the payment rules and used in a
// collateral-context expressions when the deal run in timeseries mode. " (SERIOUS, class 3).
extern const char CMO_MSG_PAYRULE_VAR_IN_COLLAT_EXPR[];
// Walks the formula for what its class looks for and returns 1 when found, else 0 (always 0
// for a NULL formula and for class 2). Classes 3, 4 and 5 leave the name they found in
// `syms.check_found_name`. A SYMVAR of a dynamic variable walks the variable's
// formula too (each definition once; one that reaches itself is no find); while a block's
// coupon formula is parsed, the blocks a named variable's formula refers to are added to the
// block's coupon block list.
int32_t cm_symbl_check_in_expr(cmop deal, int32_t check_class, exprp expr);
// At MODERATE and above: a formula used where `where` says that names a scenario-dependent
// symbol, function or variable raises CMO_MSG_SCENARIO_DEPENDENT at MODERATE.
void cm_symbl_check_run_cf_in_expr(cmop deal, exprp expr, const char *where);
