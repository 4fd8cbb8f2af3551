// The deal's name lists and the evaluator callbacks of deal expressions: the static name tables,
// the shared lists built from them, the modes of the two callbacks (dry run, assignment,
// writing), the dispatch of a function number to its family, and the folding checks.
#include "symbols/functions/deal_callbacks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "deal/items/cdo_tests.h"
#include "deal/items/definevar.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/threads/thread_access.h"
#include "expr/expr_handle.h"
#include "expr/parseval.h"
#include "expr/second_instance.h"
#include "symbols/collateral/collateral_calls.h"
#include "symbols/collateral/pool_symbol_lists.h"
#include "symbols/collateral/shiftint_fraction.h"
#include "symbols/collateral/shiftint_reduction.h"
#include "symbols/functions/block_family.h"
#include "symbols/functions/group_family.h"
#include "symbols/functions/general_family.h"
#include "util/text.h"

// Resolves the symbol and function numbers of deal expressions to names, values or errors, and
// decides which calls may be folded to constants. On first use the five function tables are joined
// into one list shared by all deals, so a function's number is its family's start plus its
// position in that family's table. Both evaluator callbacks take the deal and the mode from the
// expression handle, write the call's text when asked, and then dispatch by number. The folding
// checks answer 1 or 0 from the same numbers and from the definitions of the deal's symbol
// variables. A deal must go through cm_init_cmosymbl before symbol use can be recorded, because
// the marks get their size there.
const char CMO_MSG_BAD_FUNCTION[] = "CMOSYMBL: Expr has bad function# %d";
const char CMO_MSG_FUNCTION_NOT_SUPPORTED[] = "CMOSYMBL: function \"%s\" is not supported yet";

// A symbol's number is its position here, COLLECTION being 9 for example, and the CMO_SYM_
// constants must agree with it. Inserting or removing an entry renumbers the ones after it, so a
// dropped name has to keep its place.
const char *const lcl_symnames[CMO_N_SYSTEM_SYMBOLS + 1] = {
    "DBAL", "ORIG_DBAL", "COLL_BV", "BOND_VALUE", "ACCRUAL", "SPREAD", "PDA", "CONSTRAINED",
    "CURDATE", "COLLECTION", "COLL_NETRATE", "COLL_GROSSRATE", "COLL_NETMARGIN",
    "COLL_GROSSMARGIN", "EXCESS_INT_RATE", "EXCESS_INT_AMT", "VERY_OLD_EXPENSE",
    "SUPPORTED_DBAL", "ORIG_SUPPORTED_DBAL", "xxxDELINQ_RECOVER", "DELINQ_LOSS_ACCUM",
    "HAZARD_LIQUIDATE", "HAZARD_NET_LOSS", "HAZARD_RECOVER", "HAZARD_LOSS_ACCUM",
    "BANKRUPT_LIQUIDATE", "BANKRUPT_NET_LOSS", "BANKRUPT_RECOVER", "BANKRUPT_LOSS_ACCUM",
    "FRAUD_LIQUIDATE", "FRAUD_NET_LOSS", "FRAUD_RECOVER", "FRAUD_LOSS_ACCUM", "DBAL_PCT",
    "CURMONTH", "CREDIT_ENHANCEMENT", "CROSSOVER_DATE", "DEAL_AT_PRICING", "COLL_PREV_BV",
    "SHIFT%", "SHIFTR%", "PASS_THRU_RATE", "MASTER_SERV_RATE", "MASTER_SERV_AMT",
    "COLL_MIN_RATE", "EXCESS_SUB_AMT", "COLL_NETRATE_MTGDUE", "DEAL_PURE_IO", "DEAL_NAME",
    "SCENARIO", "SETTLE_DATE", "CLOSE_DATE", "CF_REINV_INCOME", "IS_PAYMONTH",
    "DEAL_TERMINATE_DATE", "TRIG_EFFECTIVE_NO", "TRIG_EFFECTIVE_YES",
    "TRIG_EFFECTIVE_ALWAYSPASS", "DEAL_SETTLEMENT_DATE", "DEAL_FIRST_PAYDATE",
    "DEAL_PAYRULE_PER", "CURLINE", "TRIG_EFFECTIVE_ALWAYSFAIL", "TRIGVAL_PASS", "TRIGVAL_FAIL",
    "COLLAT_DETERMINATION_DATE", "COLL_NET_LIFECAP", "COLL_END_NETRATE", "REINV_END_DATE",
    "RUNNING_PARSE_TIME_CF", "PMT2PMT_MODE", "TIMESERIES_MODE", "CF_REINV_RATE", "ORIG_EXPR",
    "COLL_REMTERM", "COLLATPER", "HAZARD_LIMIT", "BANKRUPT_LIMIT", "FRAUD_LIMIT",
    "LATEST_MATURITY_DATE", "PREV_TR_INTPMT_NAVAL", "FIRST_REDEEMABLE_DATE_UNKNOWN",
    "RESULT_DEFERCLAIM_NA", "PREV_PAYRULE_MONTH", "PREV_PAYRULE_DATE", nullptr};

// This family comes first in the joined list, so its positions are the function numbers
// themselves: SYMVAR is 0, LOAN 1 and COLL 2.
const char *const lcl_fcnnames_exp[CMO_N_FCN_EXP + 1] = {
    "SYMVAR", "LOAN", "COLL", "CONST_SYMVAR", "XRS_FRAC", "TRIGGER", "SCHED_AMOUNT",
    "CREDIT_ENHANCEMENT", "COLL_P_MISC", "COLL_I_MISC", "POOL", "ASSET", "PHASEVAL",
    "LOAN_STUDENT", "LOAN_ARREARAGE", "PREPAY_SPEED", "AVG_COLL", "PV_POOL", "SCHAM_PV_POOL",
    "PV_CLASS", "ABS_SUMMARY_INFO", "OPTREDEEM", "TREAS", "AGGINFO", "LOOKUP_TBL", "LOOKUP",
    "COLLAT_SUM", "CDOTEST", "LAGVAR_ACCUM", "LAGVAR", "SUB_SHARE", "ENTITLED_PRINCPMT",
    "SUPPORT_PCT", "ORIG_SUPPORT_PCT", "PAYRULE_CONTROL", "DAYCOUNT", "RATING_CODE", "EXPENSE",
    "IRR", "CDOTEST_WAVG_WITH_IDL", "FIND_COLLAT_STSUM", "MAKE_WHOLE_AMT_CALC",
    "MAKE_WHOLE_AMT", "INDEX", "XIRR", "OC_INFO", "OC_CALC", "HEDGE", "FEATURE", "STSUM_INFO",
    "DEAL_EVAL", "PMT2PMT_EVAL", "TIMESERIES_EVAL", "CLASS_FORECAST", "DC_DAYS_DIFF",
    "PASS_THRU_RATE", "BLOCKNO", "IS_PAYMONTH", "DEFINED", "ERRCHK", "PV_CLASS_GENERIC",
    "PV_CLASS_PENALTY", "EXCHANGE_RATE", "LOANYM", "LOAN_RMTG", "COLL_RMTG", "COLL_STUDENT",
    "PV_HEDGE", "LOAN_UNMODIFIED", "COLL_UNMODIFIED", "LOAN_MODIFIED", "COLL_MODIFIED",
    "EVAL_FLOAT_STICKY", "PREV_TR_INTPMT", "EVAL_WITH_RESET_NEAR_ZERO_TOL", "ASSET_LEASE",
    "ASSET_NEXT_LEASE", "PREV_CREDIT_ENHANCEMENT", "LOAN_ADDL_BVINFO", "COLL_ADDL_BVINFO",
    "DRSF_INFO", "LOAN_ATTR", "CONSTANT", nullptr};

// The numbers here start at CMO_N_FCN_EXP, which is also the limit below which cmo_eval_userfuncs
// sends a call to cm_eval_fcn_exp.
const char *const lcl_fcnnames_num[CMO_N_FCN_NUM + 1] = {
    "U", "UFCN", "OPTIMIZER_TEST_CURDATE", "STD_XRSFRAC_CALC", "xxMINMAX", "RATIO$",
    "GET_SYMVAR", "SET_SYMVAR", "SNAME", "TR_BLOCKNO", "PARSEVAL_ERRCHK", nullptr};

// ORIG_TBAL must stay first, since cmo_pars_dbl_optimizable_check_userfuncs recognizes it by the
// start number of this family.
const char *const lcl_fcnnames_tr[CMO_N_FCN_TR + 1] = {
    "ORIG_TBAL", "TBAL", "MATURITY_DATE", "TR_NAME", "IMPLIED_WRITEDOWN",
    "UNREALIZED_WRITEDOWN_ACCUM", "TRNO", "LEGAL_MATURITY_DATE", nullptr};

// The positions are the row numbers of the block row tables: PRINCPMT is 6 and COUPON is 15 in
// both. A name moved here without its row would be evaluated by another row's function. ORIG_BBAL
// must stay first, because the folding check knows it by the family's start.
const char *const lcl_fcnnames_blk[CMO_N_FCN_BLK + 1] = {
    "ORIG_BBAL", "BBAL", "BBAL_NOPIK", "SUPPORTED_BBAL", "ORIG_SUPPORTED_BBAL", "ACCRUAL_OF",
    "PRINCPMT", "INTPMT", "ORIG_DBAL_PCT", "DBAL_PCT", "PDA", "EXCEED_ORIG_PCT",
    "OPTIMAL_INTPMT_NON_PAYMONTH", "OPTIMAL_INTPMT", "OPTIMAL_PRINCPMT", "COUPON", "SHARE",
    "MARGIN", "INTSHORT_ACCUM", "PRINCSHORT_ACCUM", "INDEXVAL", "xxxORIG_SUPPORT_PCT",
    "ALLOC_SHORTFALL", "HAS_EXCESS_SUB", "BLOCKNO", "NDAYS_ACCRUE_INT", "CASH_ACCOUNT",
    "COUPONCAP_SHORTFALL", "COUPONCAP_ACCUM_SHORTFALL", "WDBAL_ACCUM", "WDBALINT_ACCUM",
    "WDBALINT", "xxxx_INTERNAL_USE_INTSHORT_LOSS_ACCUM", "INTSHORT_COMPOUND",
    "INTSHORT_PAYBACK", "INTSHORT_CURRENT", "CAPPED_OPTIMAL_INTPMT", "EXCESS_SUB_AMT",
    "NOTIONAL_BBAL", "NS_INTSHORT_FULL", "NS_INTSHORT_PART", "NS_INTSHORT_SSRA", "NS_INTSHORT",
    "NS_INTSHORT_ACCUM_FULL", "NS_INTSHORT_ACCUM_PART", "NS_INTSHORT_ACCUM_SSRA",
    "NS_INTSHORT_ACCUM", "TOTAL_PAYBACK_DUE", "COUPONCAP_SHORTFALL_PAYBACK",
    "PRINCSHORT_CURRENT", "WDBALINT_PAYBACK", "PREV_BBAL", "AVG_COUPON", "AVG_MARGIN",
    "PRINCSHORT_PAYBACK", "PREPAYPENALTY_PMT", "HAS_EXPLICIT_MORE_INT_PAYRULE", nullptr};

// Several names, COLLECTION and SHIFT% among them, are also system symbols; the two number spaces
// are separate, so the same spelling has one number as a symbol and another as a group function.
const char *const lcl_fcnnames_grp[CMO_N_FCN_GRP + 1] = {
    "GROUPNO", "COLL_NETRATE", "COLL_GROSSRATE", "SHIFT%", "SHIFTR%", "COLL_NETMARGIN",
    "COLL_GROSSMARGIN", "COLL_NETRATE_MTGDUE", "COLL_MIN_RATE", "GROUP_NAME",
    "MASTER_SERV_RATE", "MASTER_SERV_AMT", "EXCESS_INT_RATE", "EXCESS_INT_AMT",
    "xxxDELINQ_LIQUIDATE", "xxxDELINQ_NET_LOSS", "xxxDELINQ_RECOVER", "DELINQ_LOSS_ACCUM",
    "HAZARD_LIQUIDATE", "HAZARD_NET_LOSS", "HAZARD_RECOVER", "HAZARD_LOSS_ACCUM",
    "BANKRUPT_LIQUIDATE", "BANKRUPT_NET_LOSS", "BANKRUPT_RECOVER", "BANKRUPT_LOSS_ACCUM",
    "FRAUD_LIQUIDATE", "FRAUD_NET_LOSS", "FRAUD_RECOVER", "FRAUD_LOSS_ACCUM", "COLLECTION",
    "COLL_NET_LIFECAP", "COLL_END_NETRATE", "COLL_REMTERM", "HAZARD_LIMIT", "BANKRUPT_LIMIT",
    "FRAUD_LIMIT", "CF_REINV_INCOME", nullptr};

// Assignment is allowed by name, not by number, so the order is free, but the closing null must
// stay to end the search.
const char *const cmo_assign_symnames[] = {"CROSSOVER_DATE", "DELINQ_LOSS_ACCUM", nullptr};
// DELINQ_LOSS_ACCUM here permits assigning the group function; the entry in the symbol list above
// permits the symbol of the same name.
const char *const cmo_assign_fcnnames[] = {"COLL_P_MISC",        "XRS_FRAC",
                                           "PHASEVAL",           "COLL",
                                           "DELINQ_LOSS_ACCUM",  "COLL_I_MISC",
                                           "CREDIT_ENHANCEMENT", nullptr};
// A name missing from the function tables stops the process when the shared lists are built. Being
// listed is not enough for COLL, which must also pass the test on its arguments in
// cmo_optimizable_check_userfuncs.
const char *const lcl_fcnnames_optimizable[] = {
    "GROUPNO", "FEATURE",  "LOOKUP",    "RATING_CODE", "CONST_SYMVAR", "OPTIMIZER_TEST_CURDATE",
    "TRNO",    "BLOCKNO",  "TR_BLOCKNO", "COLL",       "CONSTANT",     nullptr};

namespace {

constexpr char kCantAssign[] = "CMOSYMBL: symbol \"%s\" can not be assigned";
constexpr char kBadSymbol[] = "CMOSYMBL: Expr has bad symbol# %d";
constexpr char kSymbolInConstExpr[] = "Symbol \"%s\" should not be used in a constant expression ";
constexpr char kNotOptimizable[] = "\"%s\" defined in lcl_fcnnames_optimizable is not in use";
// The values of most system symbols and of the function families are computed by the symbol and
// function evaluators of the run; until a value is available it is refused, never made up.
constexpr char kSymbolUnavailable[] = "CMOSYMBL: symbol \"%s\" is not supported yet";
constexpr char kUnknownName[] = "???";
constexpr char kNoCurpmtTail[] = "internal error for poolsym_expr_curpmt_err_list ";
constexpr char kNoShortTail[] = "internal error for poolsym_expr_short_err_list ";
// The first arguments of SYMVAR below this are the built-in V0 to V9.
constexpr int32_t kBuiltinSymvars = 10;
// Definition kinds that decide the folding of SYMVAR: the ACTIVE_WHEN check refuses the first,
// the constant-number check accepts only the second.
constexpr uint8_t kWhenUnfoldableKind = 1;
constexpr uint8_t kConstantKind = CMO_DEFVAR_CONSTANT;
// Hash size of the deal's symbol list: 2^9 chains.
constexpr int32_t kSymHashBits = 9;

// Exact, case-sensitive search over n entries, giving -1 when the name is absent. The first match
// wins: BLOCKNO, which stands in two function tables, resolves to its number in the first family.
int32_t position_in(const char *const *list, int32_t n, const char *name) {
  for (int32_t i = 0; i < n; ++i)
    if (std::strcmp(list[i], name) == 0) return i;
  return -1;
}

// The shared lists, built on first use. Set-up errors mean that the static tables disagree,
// which a test of the tables catches; they end the process here, since no deal is at hand.
struct shared_names {
  // The record in names keeps raw pointers into these vectors, so none of them may grow or be
  // reassigned once the constructor has finished.
  std::vector<const char *> fcn_names;
  std::vector<char> optimizable;
  std::vector<const char *> when_fcn_names;
  // Holds nothing but the closing null, so the ACTIVE_WHEN name list offers no system symbols.
  const char *when_sym_names[1] = {nullptr};
  orvexsys heap_ctx{nullptr, nullptr, nullptr};
  orvexsys_hash_table *sym_hash = nullptr;
  // It points into this object's own members; a copy of the object would still refer to the
  // vectors of the one it was copied from.
  cmo_deal_names names{};

  shared_names() {
    cmo_deal_names &n = names;
    n.sys_sym_start = 0;
    n.n_sym_names = CMO_N_SYSTEM_SYMBOLS;
    n.sym_names = lcl_symnames;
    orvexsys_make_hash_table(lcl_symnames, 0, kSymHashBits, &heap_ctx, &sym_hash);
    n.sym_hash = sym_hash;

    // The row order fixes the function numbers, and the dispatch depends on it: it compares a
    // number with the family starts and takes exp as the lowest family and grp as the highest.
    struct family {
      const char *const *table;
      int32_t size;
      int32_t *start;
      int32_t *count;
    } families[] = {
        {lcl_fcnnames_exp, CMO_N_FCN_EXP, &n.fcn_start_exp, &n.n_fcn_exp},
        {lcl_fcnnames_num, CMO_N_FCN_NUM, &n.fcn_start_num, &n.n_fcn_num},
        {lcl_fcnnames_tr, CMO_N_FCN_TR, &n.fcn_start_tr, &n.n_fcn_tr},
        {lcl_fcnnames_blk, CMO_N_FCN_BLK, &n.fcn_start_blk, &n.n_fcn_blk},
        {lcl_fcnnames_grp, CMO_N_FCN_GRP, &n.fcn_start_grp, &n.n_fcn_grp},
    };
    // The start is the list's length before the family is appended: 0 for the first, CMO_N_FCN_EXP
    // for the second. Copying only size entries leaves out each table's own null, which would
    // otherwise shift the numbers that follow.
    for (const family &f : families) {
      *f.start = static_cast<int32_t>(fcn_names.size());
      *f.count = f.size;
      fcn_names.insert(fcn_names.end(), f.table, f.table + f.size);
    }
    // The count is taken before the closing null is added, so the null is no valid function
    // number. The pointer is taken after it, because adding an entry can move the vector's
    // storage.
    n.n_fcn_names = static_cast<int32_t>(fcn_names.size());
    fcn_names.push_back(nullptr);
    n.fcn_names = fcn_names.data();

    // An absent name would give -1. SYMVAR in particular must be found, since its number is used
    // as a vector length further down.
    n.fcnno_parseval_errchk = position_in(n.fcn_names, n.n_fcn_names, "PARSEVAL_ERRCHK");
    n.fcnno_index = position_in(n.fcn_names, n.n_fcn_names, "INDEX");
    n.fcnno_symvar = position_in(n.fcn_names, n.n_fcn_names, "SYMVAR");

    // One flag per function number and two spare zeros. The elements are char because a vector of
    // bool has no plain array to point to.
    optimizable.assign(static_cast<size_t>(n.n_fcn_names) + 2, 0);
    for (const char *const *name = lcl_fcnnames_optimizable; *name; ++name) {
      const int32_t no = position_in(n.fcn_names, n.n_fcn_names, *name);
      if (no < 0) {
        std::fprintf(stderr, kNotOptimizable, *name);
        std::abort();
      }
      optimizable[static_cast<size_t>(no)] = 1;
    }
    n.fcn_optimizable = optimizable.data();

    // Unknown names fill the places before SYMVAR, so that it has the same number here as in the
    // full list, the number the ACTIVE_WHEN check compares with. As long as SYMVAR is number 0
    // there is no filling and the list holds that name alone.
    when_fcn_names.assign(static_cast<size_t>(n.fcnno_symvar), kUnknownName);
    when_fcn_names.push_back("SYMVAR");
    when_fcn_names.push_back(nullptr);
    n.stdvar_when_sym_names = when_sym_names;
    n.stdvar_when_fcn_names = when_fcn_names.data();
  }
};

// The language builds a local static once even when several threads arrive together, and the
// reference stays valid until the process ends.
const shared_names &shared() {
  static const shared_names names;
  return names;
}

// The callback argument is the expression handle, whose system pointer must have been set to the
// deal when the expression was prepared; the cast cannot check this.
cmop deal_of(void *cbarg) {
  return static_cast<cmop>(parseval_ufcn_sysp(static_cast<exprp>(cbarg)));
}

// Writing is a mode of its own and is compared with the whole value, while assignment and the
// balance-order dry run are single bits to be tested with a mask.
int16_t mode_of(void *cbarg) { return expr_header_of(static_cast<exprp>(cbarg))->flags; }

// Writes text into the writing buffer, cut to its size.
void write_host_text(void *cbarg, const char *text) {
  // The buffer may be absent, and then nothing is written. The "%s" format matters because names
  // such as SHIFT% contain a percent sign.
  char *out = expr_header_of(static_cast<exprp>(cbarg))->host_text;
  if (out) std::snprintf(out, EXPR_HOST_TEXT_SIZE, "%s", text);
}

// The function's name, "(", the arguments' texts separated by "," and ")", cut to the buffer.
void write_call_text(void *cbarg, const char *name, int32_t nargs) {
  expr_header *hdr = expr_header_of(static_cast<exprp>(cbarg));
  if (!hdr->host_text) return;
  std::string text = std::string(name) + "(";
  // A missing argument text leaves its place empty but keeps its comma, so the argument count
  // stays visible: three arguments without the second give NAME(a,,c).
  for (int32_t i = 0; i < nargs; ++i) {
    if (i > 0) text += ',';
    if (hdr->arg_texts && hdr->arg_texts[i]) text += hdr->arg_texts[i];
  }
  text += ')';
  std::snprintf(hdr->host_text, EXPR_HOST_TEXT_SIZE, "%s", text.c_str());
}

// The number must already be checked against the table, since the default case uses it as an
// index. Of the symbols handled here only CURMONTH applies the lag.
double symbol_value(cmop deal, int32_t symno, int32_t lag) {
  switch (symno) {
  case CMO_SYM_COLLECTION:
    cm_raise_payment_mark(deal);
    return cm_deal_collection(deal);
  case CMO_SYM_CURMONTH:
    cm_raise_payment_mark(deal);
    // A lag reaching before the first period gives 0, never a negative month: period 5 with lag 2
    // gives 3, period 1 with lag 3 gives 0.
    return deal->curper - lag > 0 ? deal->curper - lag : 0;
  case CMO_SYM_SHIFT_PCT: return cm_shiftint_frac(deal, 0);
  case CMO_SYM_SHIFTR_PCT: return cm_shiftint_reduce_pct_sched_val(deal, 0);
  case CMO_SYM_COLLATPER: return deal->clock.run_per;
  default: cm_errdief(deal, CMO_ERRCHK_FATAL, kSymbolUnavailable, lcl_symnames[symno]); return 0;
  }
}

// The family evaluators: every family's values are refused until its evaluator is built; in
// the writing mode and the dry run nothing is wanted of them.
double family_value(cmop deal, int16_t mode, int32_t fcnno) {
  // These modes need only the text or a walk through the expression, so a function without an
  // evaluator must not raise its fatal error in them.
  if (mode == EXPR_FLAGS_WRITING || (mode & EXPR_FLAG_BALANCE_ORDER)) return 0.0;
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_FUNCTION_NOT_SUPPORTED,
             cm_deal_names(deal).fcn_names[fcnno]);
  return 0.0;
}

// The definition of the symbol variable named by a SYMVAR call's first argument: *known is set
// when the variable exists.
const definevar *symvar_definition(cmop deal, double arg, bool *known) {
  // The argument arrives as a double and is cut to a whole number before the lookup.
  const symvar *e = cm_symvar_entry(deal, static_cast<int32_t>(arg));
  *known = e != nullptr;
  // A null result has two meanings that callers must tell apart through *known: no such variable,
  // which is not folded, or a variable without a definition, which is.
  return e ? e->sv_definevar : nullptr;
}

} // namespace

// The deal is ignored, since all deals read the same lists; nothing specific to a deal may be
// stored in them.
const cmo_deal_names &cm_deal_names(cmop) { return shared().names; }

void cm_init_cmosymbl(cmop deal, int32_t) {
  cm_add_builtin_symvars(deal);
  const cmo_deal_names &n = cm_deal_names(deal);
  // Assigning also clears marks left from an earlier initialization of the same deal.
  deal->syms.sym_used.assign(static_cast<size_t>(n.n_sym_names) + 1, 0);
  cmo_symbol_fields &s = deal->syms;
  s.poolsym_expr_curpmt_err_list = cmo_poolsym_err_tail("CURPMT");
  if (!s.poolsym_expr_curpmt_err_list) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", kNoCurpmtTail);
  s.poolsym_expr_short_err_list = cmo_poolsym_err_tail("PREPAYPENALTY");
  if (!s.poolsym_expr_short_err_list) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", kNoShortTail);
  cm_init_cdotest_names(deal);
}

void cm_mark_symbol_used(cmop deal, int32_t symno) {
  std::vector<uint8_t> &marks = deal->syms.sym_used;
  // Before cm_init_cmosymbl has run the vector is empty, so every number falls out here and the
  // call does nothing.
  if (symno < 0 || static_cast<size_t>(symno) >= marks.size()) return;
  if (cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) marks[static_cast<size_t>(symno)] = 1;
}

double cmo_eval_symnames(void *cbarg, int32_t symno, int32_t lag) {
  cmop deal = deal_of(cbarg);
  const int16_t mode = mode_of(cbarg);
  // The dry run leaves before all the checks below, so it raises no error even for an unknown or
  // unassignable symbol.
  if (mode & EXPR_FLAG_BALANCE_ORDER) return 0.0;
  const bool known = symno >= 0 && symno < CMO_N_SYSTEM_SYMBOLS;
  // The range test comes first so that an unknown number never indexes the name table; it is
  // reported with an empty name instead.
  if ((mode & EXPR_FLAG_ASSIGN) &&
      (!known || cmpclist(lcl_symnames[symno], cmo_assign_symnames) < 0))
    cm_errdief(deal, CMO_ERRCHK_FATAL, kCantAssign, known ? lcl_symnames[symno] : "");
  if (mode == EXPR_FLAGS_WRITING && known) write_host_text(cbarg, lcl_symnames[symno]);
  if (known && deal->const_expr_mode)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, kSymbolInConstExpr, lcl_symnames[symno]);
  // This comes before the return for writing, so a bad number is reported in that mode too. A
  // negative error-check level silences the error, and the value is then simply 0.
  if (!known) {
    if (cm_thread_get_cmoerrp(deal)->errchk_level >= 0)
      cm_errdief(deal, CMO_ERRCHK_FATAL, kBadSymbol, symno);
    return 0.0;
  }
  if (mode == EXPR_FLAGS_WRITING) return 0.0;
  // The collateral symbols get the first chance, and v is read only when they report a value. What
  // they decline goes to symbol_value, where a symbol without a case is a fatal error.
  if (double v; cm_collateral_symbol_value(cbarg, deal, symno, &v)) return v;
  return symbol_value(deal, symno, lag);
}

double cmo_eval_userfuncs(void *cbarg, int32_t fcnno, double *args, int32_t nargs, int32_t,
                          int32_t) {
  cmop deal = deal_of(cbarg);
  const int16_t mode = mode_of(cbarg);
  const cmo_deal_names &n = cm_deal_names(deal);
  // Everything after this test may index the name list freely, and it also serves as the upper
  // limit of the group family in the dispatch below.
  if (fcnno < 0 || fcnno >= n.n_fcn_names) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BAD_FUNCTION, fcnno);
    return 0.0;
  }
  const char *name = n.fcn_names[fcnno];
  if ((mode & EXPR_FLAG_ASSIGN) && cmpclist(name, cmo_assign_fcnnames) < 0)
    cm_errdief(deal, CMO_ERRCHK_FATAL, kCantAssign, name);
  // The text is written before the dispatch, so calls of all families are written alike, whatever
  // their evaluators do in this mode.
  if (mode == EXPR_FLAGS_WRITING) write_call_text(cbarg, name, nargs);
  // This family is dispatched ahead of the dry-run return because its evaluator takes the mode and
  // must see every one of them; the families below are not evaluated in the dry run.
  if (fcnno < n.fcn_start_num) {
    exprp expr = static_cast<exprp>(cbarg);
    return cm_eval_fcn_exp(deal, expr, fcnno, args, nargs, mode,
                           expr_header_of(expr)->assign_value);
  }
  if (mode & EXPR_FLAG_BALANCE_ORDER) return 0.0;
  // The block family ends where the group family starts, so the test excludes that start. Neither
  // evaluator is given the mode, hence writing is kept away from both.
  if (mode != EXPR_FLAGS_WRITING && fcnno >= n.fcn_start_blk && fcnno < n.fcn_start_grp)
    return cm_eval_fcn_blk(deal, fcnno, args, nargs);
  if (mode != EXPR_FLAGS_WRITING && fcnno >= n.fcn_start_grp) {
    exprp expr = static_cast<exprp>(cbarg);
    return cm_eval_fcn_grp(deal, expr, fcnno, args, nargs, (mode & EXPR_FLAG_ASSIGN) != 0,
                           expr_header_of(expr)->assign_value);
  }
  // Left over are the num and tr families, plus block and group calls in writing mode, for which
  // the result is 0.
  return family_value(deal, mode, fcnno);
}

double cmo_optimizable_check_userfuncs(void *cbarg, int32_t fcnno, double *args, int32_t nargs,
                                       int32_t, int32_t) {
  cmop deal = deal_of(cbarg);
  // All functions but COLL get 1, listed as optimizable or not, so a caller has to test the
  // fcn_optimizable flag first, as the constant-number check does.
  if (fcnno - cm_deal_names(deal).fcn_start_exp != CMO_FCN_EXP_COLL) return 1;
  // The count is tested first because args[0] may be read only when there is an argument. COLL
  // then folds for the pay-date factor alone, and only once the deal's base pay date is set.
  return nargs > 0 && static_cast<int32_t>(args[0]) == CMO_COLL_FACTOR_PAYDATE &&
                 deal->clock.coll_base_paydate > 0
             ? 1
             : 0;
}

// A SYMVAR call without its argument, or naming no variable, is never folded: there is nothing
// whose value could be fixed.
double cmo_stdvar_when_optimizable_check_userfuncs(void *cbarg, int32_t fcnno, double *args,
                                                   int32_t nargs, int32_t, int32_t) {
  cmop deal = deal_of(cbarg);
  // Only SYMVAR can be refused here; for any other function this check has no objection.
  if (fcnno != cm_deal_names(deal).fcnno_symvar) return 1;
  if (nargs < 1) return 0;
  // Argument 9 is still built in and folds at once, while 10 is the first to be looked up.
  if (static_cast<int32_t>(args[0]) < kBuiltinSymvars) return 1;
  bool known = false;
  const definevar *def = symvar_definition(deal, args[0], &known);
  if (!known) return 0;
  return !def || def->kind != kWhenUnfoldableKind ? 1 : 0;
}

// ORIG_BBAL of blocks and classes folds unless an argument is computed (9632) or a block belongs
// to a tranche declared ahead ('c'); ORIG_TBAL always folds; a SYMVAR call folds for the built-in
// V0 to V9, for a variable without a definition and for a CONSTANT one.
double cmo_pars_dbl_optimizable_check_userfuncs(void *cbarg, int32_t fcnno, double *args,
                                                int32_t nargs, int32_t, int32_t) {
  constexpr int32_t kComputedArg = 9632;
  cmop deal = deal_of(cbarg);
  const cmo_deal_names &n = cm_deal_names(deal);
  // The number indexes the flags unchecked, so it must come from the joined list. A COLL call
  // refused by its argument test matches none of the cases below and ends as 0.
  if (n.fcn_optimizable[fcnno] && cmo_optimizable_check_userfuncs(cbarg, fcnno, args, nargs, 0, 0))
    return 1;
  if (fcnno == n.fcn_start_blk) {
    for (int32_t i = 0; i < nargs; ++i) {
      const int32_t no = static_cast<int32_t>(args[i]);
      // The marker is tested before the range, because in a deal with fewer blocks it would
      // otherwise be reported as a bad block number.
      if (no == kComputedArg) return 0;
      if (no < 0) return 1;
      // Negative numbers have left the loop by now, so the lower limit catches 0. Valid blocks run
      // from 1 to cmo_nblkp_vect inclusive, as the vector is indexed by block number itself.
      if (no < 1 || no > deal->items.cmo_nblkp_vect || !deal->items.cmo_blkp_vect) {
        cm_block_errdieno(deal, no);
        return 0;
      }
      if (deal->items.cmo_blkp_vect[no]->blk_declared == 'c') return 0;
    }
    return 1;
  }
  if (fcnno == n.fcn_start_tr) return 1;
  if (fcnno != n.fcnno_symvar || nargs < 1) return 0;
  if (static_cast<int32_t>(args[0]) < kBuiltinSymvars) return 1;
  bool known = false;
  const definevar *def = symvar_definition(deal, args[0], &known);
  if (!known) return 0;
  // Stricter than the ACTIVE_WHEN check, which refuses one kind and accepts the rest: a definition
  // of some third kind folds there but not here.
  return !def || def->kind == kConstantKind ? 1 : 0;
}
