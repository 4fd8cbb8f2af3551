// The general family of deal functions (SYMVAR, LOAN, COLL, ... CONSTANT): its evaluator, the
// member table with each member's argument range, dry-run answer, collateral-context check and
// parent-deal borrowing, and the slot record through which the members whose values other parts
// of the engine compute are handed on.
//
// Members computed here: SYMVAR and CONST_SYMVAR (a variable, an element or a span), FEATURE and
// BLOCKNO (their argument), CONSTANT and EVAL_FLOAT_STICKY (their expression), PASS_THRU_RATE
// (the group's pass-through rate), DEFINED (a macro's existence), ERRCHK (the author's check),
// OPTREDEEM (symbols/functions/optredeem_symbols.h). Every other member is a slot; an empty
// slot raises "CMOSYMBL: function \"<name>\" is not supported yet". The collateral-context check
// and the balance-order answer of LOAN, POOL and ASSET are slots too.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "expr/parseval.h"
#include "symbols/functions/deal_callbacks.h"

// Positions in lcl_fcnnames_exp of the members this layer names.
constexpr int32_t CMO_FEXP_SYMVAR = 0;
constexpr int32_t CMO_FEXP_LOAN = 1;
constexpr int32_t CMO_FEXP_COLL = 2;
constexpr int32_t CMO_FEXP_CONST_SYMVAR = 3;
constexpr int32_t CMO_FEXP_XRS_FRAC = 4;
constexpr int32_t CMO_FEXP_TRIGGER = 5;
constexpr int32_t CMO_FEXP_COLL_P_MISC = 8;
constexpr int32_t CMO_FEXP_COLL_I_MISC = 9;
constexpr int32_t CMO_FEXP_POOL = 10;
constexpr int32_t CMO_FEXP_ASSET = 11;
constexpr int32_t CMO_FEXP_PHASEVAL = 12;
constexpr int32_t CMO_FEXP_LOAN_STUDENT = 13;
constexpr int32_t CMO_FEXP_LOAN_ARREARAGE = 14;
constexpr int32_t CMO_FEXP_CDOTEST = 27;
constexpr int32_t CMO_FEXP_LAGVAR_ACCUM = 28;
constexpr int32_t CMO_FEXP_LAGVAR = 29;
constexpr int32_t CMO_FEXP_CDOTEST_WAVG_WITH_IDL = 39;
constexpr int32_t CMO_FEXP_FEATURE = 48;
constexpr int32_t CMO_FEXP_DEAL_EVAL = 50;
constexpr int32_t CMO_FEXP_PMT2PMT_EVAL = 51;
constexpr int32_t CMO_FEXP_TIMESERIES_EVAL = 52;
constexpr int32_t CMO_FEXP_PASS_THRU_RATE = 55;
constexpr int32_t CMO_FEXP_BLOCKNO = 56;
constexpr int32_t CMO_FEXP_LOAN_RMTG = 64;
constexpr int32_t CMO_FEXP_LOAN_UNMODIFIED = 68;
constexpr int32_t CMO_FEXP_LOAN_MODIFIED = 70;
constexpr int32_t CMO_FEXP_EVAL_FLOAT_STICKY = 72;
constexpr int32_t CMO_FEXP_LOAN_ADDL_BVINFO = 78;
constexpr int32_t CMO_FEXP_CONSTANT = 82;

// Argument markers: a computed integer (followed by its argument-expression index) and the
// COLL item whose collateral-context check is skipped while the deal has factor pay dates.
constexpr int32_t CMO_ARG_COMPUTED = 9632;

// Flags of a member.
enum : uint8_t {
  CMO_FEXP_BORROW = 1,     // looked up in the parent deal from a worker copy
  CMO_FEXP_CHECK = 2,      // collateral-context check, strict
  CMO_FEXP_CHECK_LAX = 4,  // collateral-context check, not strict (COLL, TREAS)
  CMO_FEXP_STRING = 8,     // a string result is handed over in the caller's string table
};
// Dry-run answers.
enum : uint8_t {
  CMO_DRY_ZERO = 0,
  CMO_DRY_ONE = 1,
  CMO_DRY_OWN = 2,      // SYMVAR, LAGVAR_ACCUM, LAGVAR: the member handles its dry run
  CMO_DRY_POOL = 3,     // LOAN, POOL, ASSET: the balance-order slot
  CMO_DRY_STUDENT = 4,  // LOAN_STUDENT: by item
  CMO_DRY_RMTG = 5,     // LOAN_RMTG: by item
  CMO_DRY_OPTINT = 6,   // LOAN_UNMODIFIED, LOAN_MODIFIED: OPTINT
  CMO_DRY_BVINFO = 7,   // LOAN_ADDL_BVINFO: BV and PREV_BV
};

struct cm_fcn_exp_member {
  int16_t min_args; // -1: no count check
  int16_t max_args;
  uint8_t flags;
  uint8_t dry;
};
// The member table, by position.
extern const cm_fcn_exp_member cm_fcn_exp_members[CMO_N_FCN_EXP];

// One call as a member's routine receives it.
struct cm_fcn_exp_call {
  cmop deal;        // the deal the value is looked up in (the parent deal when borrowed)
  cmop caller;      // the deal whose expression is evaluated
  exprp expr;       // the calling expression
  int32_t fcnno;    // absolute function number
  int32_t pos;      // position in the family
  const double *args;
  int32_t nargs;
  int16_t mode;     // the expression header's mode (1 assignment, 2 dry run, 64 writing)
  double assign_value;
  int32_t group;    // COLL_P_MISC, COLL_I_MISC: the group argument, decoded and checked; else -1
};
using cm_fcn_exp_routine = double (*)(const cm_fcn_exp_call &call);

struct cm_fcn_exp_slots {
  cm_fcn_exp_routine member[CMO_N_FCN_EXP] = {};
  // The balance-order answer of LOAN, POOL and ASSET (EVAL_BO_cmo_eval_pool_symnames).
  cm_fcn_exp_routine dry_pool = nullptr;
  // cmsymbl_collat_check: (deal, negated function number, strict) 1 when the collateral is not
  // there yet (the member then gives 0), else 0.
  int (*collat_check)(cmop deal, int32_t code, int32_t strict) = nullptr;
};

// The process's table: the members computed here, every other slot empty. Never changed.
const cm_fcn_exp_slots &cm_fcn_exp_builtin_slots();
// The table a deal evaluates with: its own `fcn_exp_slots`, else its top deal's, else the
// built-in one. A deal that is given a table of its own (a copy of the built-in one with slots
// filled) keeps it unchanged while its expressions are evaluated.
const cm_fcn_exp_slots &cm_fcn_exp_handlers(cmop deal);

// "bad index to an array #var: \"%s[%d]\"" (MODERATE), "unknown args in %s()" (fatal).
extern const char CMO_MSG_SYMVAR_BAD_INDEX[];
extern const char CMO_MSG_UNKNOWN_ARGS[];
// "CMOSYMBL: %s() names argument expression %d, which does not exist" (fatal).
extern const char CMO_MSG_NO_ARG_EXPR[];
extern const char CMO_MSG_CDOTEST_WAVG_STRINGS[]; // "All args to CDOTEST_WAVG_WITH_IDL() must be string"

// The evaluator: (deal, expression, absolute number, argument values, their count, mode,
// assignment value).
double cm_eval_fcn_exp(cmop deal, exprp expr, int32_t fcnno, const double *args, int32_t nargs,
                       int16_t mode, double assign_value);

// A computed integer: the value of argument expression `index` rounded to the nearest integer,
// halves away from zero.
int32_t cm_fcn_exp_computed(cmop deal, int32_t fcnno, double index);
