// Checks made on parsed formulas without evaluating them: whether a formula uses INDEX, directly
// or through the dynamic variables it names, whether it names something whose value depends on
// the scenario's cash flows, and the recording of the blocks those variables name into the
// coupon formula's block being parsed. The walk goes over the formula tree with
// the expression language's dependency walker, whose callback sees every deal-function call with
// its constant arguments.
#include <cstring>
#include <set>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/definevar.h"
#include "deal/items/symvar_table.h"
#include "util/text.h"
#include "parser/front/arg_types.h"
#include "symbols/collateral/pool_symbol_lists.h"
#include "symbols/functions/deal_callbacks.h"

const char CMO_MSG_CHECK_CLASS_NOT_SUPPORTED[] =
    "CM_SYMBL_CHECK_IN_EXPR: check class %d is not supported yet";
const char CMO_MSG_SCENARIO_DEPENDENT[] =
    "Scenario-dependent symbol/function \"%s\" cannot be referenced in %s";
const char CMO_MSG_PAYRULE_VAR_IN_COLLAT_EXPR[] =
    "Variable \"%s\" may not be both referenced in the payment rules and used in a "
    "collateral-context expressions when the deal run in timeseries mode. ";

// The symbols and functions whose values do not depend on a scenario's cash flows.
const char *const cmo_qa_cf_independent_symnames[] = {
    "ORIG_DBAL", "CURDATE", "CURMONTH", "DEAL_PAYRULE_PER", "DEAL_TERMINATE_DATE",
    "DEAL_FIRST_PAYDATE", "DEAL_SETTLEMENT_DATE", nullptr};
const char *const cmo_qa_cf_independent_fcnnames[] = {
    "SYMVAR", "INDEX", "LOOKUP_TBL", "LOOKUP", "SCHED_AMOUNT", "DAYCOUNT", nullptr};

namespace {

// Positions in the general family of the functions that read a pool attribute, and the marker
// that puts the attribute in their second argument.
constexpr int32_t kFcnLoan = 1, kFcnPool = 10, kFcnAsset = 11;
constexpr double kSecondArgAttribute = 9635.0;

// The value a payment rule's setting leaves in a variable's payment-rule mark.
constexpr uint8_t kSetByPaymentRules = 2;

// One check: its class, and the definitions walked so far (each is walked once) or being walked
// (a definition that reaches itself is no find).
struct check_walk {
  cmop deal;
  int32_t check_class;
  std::set<const definevar *> visited;
  std::set<const definevar *> in_progress;
};

int32_t check_callback(void *arg, int32_t is_symbol, int32_t number, int32_t nargs,
                       const double *args, int32_t);

// The blocks the definition's formula names join the coupon's block list while a block's coupon
// formula is parsed (the block's own number and negative ones left out).
void add_definition_blocks(cmop deal, const definevar *def) {
  blkp blk = deal->items.cmo_pars_blkp;
  if (!blk) return;
  for (int32_t i = 0; i < def->n_ref_blocks; ++i) {
    const int32_t no = def->ref_blocks[i];
    if (no >= 0 && no != blk->blk_no) cm_add_block_ref(deal, blk, no);
  }
}

// A find of class 5: the name is kept for the caller.
int32_t found_name(check_walk &w, const char *name) {
  w.deal->syms.check_found_name = name;
  return 1;
}

// SYMVAR of variable n: a dynamic variable's formula is walked in turn. In class 5 a variable
// without a definition is a find (its value comes from the run).
int32_t check_symvar(check_walk &w, double n) {
  if (n < 0) return 0; // a computed variable number: nothing to follow
  const auto slot = static_cast<int32_t>(n);
  const symvar *entry = cm_symvar_entry(w.deal, slot);
  const definevar *def = entry ? entry->sv_definevar : nullptr;
  const bool scenario = w.check_class == CMO_CHECK_SCENARIO_DEPENDENT;
  const bool loan_refs = w.check_class == CMO_CHECK_LOAN_FORMULA_REFS;
  const bool pool_symbols = w.check_class == CMO_CHECK_POOL_SYMBOLS;
  if (!def) {
    if (loan_refs && entry && entry->sv_payrule_mark == kSetByPaymentRules)
      cm_graded_errdief(w.deal, CMO_ERRCHK_SERIOUS, CMO_MSG_PAYRULE_VAR_IN_COLLAT_EXPR,
                        cm_show_varname(w.deal, slot));
    return scenario && entry ? found_name(w, cm_show_varname(w.deal, slot)) : 0;
  }
  // A collateral define-variable is itself a reference a loan formula may not make.
  if (loan_refs && w.deal->syms.check_pool_symnames && def->kind == CMO_DEFVAR_COLLAT)
    return found_name(w, entry->sv_name.c_str());
  if (!def->formula || w.in_progress.count(def) || (!scenario && w.visited.count(def))) return 0;
  if (!scenario && !loan_refs && !pool_symbols) add_definition_blocks(w.deal, def);
  if (def->kind != CMO_DEFVAR_DYNAMIC) return 0;
  w.in_progress.insert(def);
  const int32_t found = sym_in_expr(&w, def->formula, -1, -1, check_callback);
  w.in_progress.erase(def);
  w.visited.insert(def);
  return found;
}

// A LOAN, POOL or ASSET call of class 3 whose attribute is among the caller's barred names, or
// of class 4 whatever its attribute.
int32_t barred_attribute(check_walk &w, int32_t number, int32_t nargs, const double *args) {
  const cmo_deal_names &names = cm_deal_names(w.deal);
  const int32_t pos = number - names.fcn_start_exp;
  if (pos != kFcnLoan && pos != kFcnPool && pos != kFcnAsset) return 0;
  const char *const *barred = w.deal->syms.check_pool_symnames;
  const bool any = w.check_class == CMO_CHECK_POOL_SYMBOLS;
  const int32_t at = args[0] == kSecondArgAttribute ? 1 : 0;
  if ((!barred && !any) || at >= nargs || args[at] < 0) return 0;
  const char *name = cm_pool_symname(static_cast<int32_t>(args[at]));
  if (!*name || (!any && cmpclist(name, barred) < 0)) return 0;
  return found_name(w, name);
}

// The walker's callback: a find answers 1 (classes 1, 3, 4 and 5); class 2 never finds, so that
// the walk covers the whole formula.
int32_t check_callback(void *arg, int32_t is_symbol, int32_t number, int32_t nargs,
                       const double *args, int32_t) {
  auto &w = *static_cast<check_walk *>(arg);
  const cmo_deal_names &names = cm_deal_names(w.deal);
  if (w.check_class == CMO_CHECK_SCENARIO_DEPENDENT) {
    const char *name = is_symbol ? (number >= 0 && number < names.n_sym_names
                                        ? names.sym_names[number] : "")
                                 : (number >= 0 && number < names.n_fcn_names
                                        ? names.fcn_names[number] : "");
    const char *const *independent =
        is_symbol ? cmo_qa_cf_independent_symnames : cmo_qa_cf_independent_fcnnames;
    if (cmpclist(name, independent) < 0) return found_name(w, name);
  }
  if (is_symbol) return 0;
  const int32_t find = w.check_class == CMO_CHECK_RECORD_INDEXES ? 0 : 1;
  if ((w.check_class == CMO_CHECK_LOAN_FORMULA_REFS ||
       w.check_class == CMO_CHECK_POOL_SYMBOLS) &&
      nargs >= 1 && barred_attribute(w, number, nargs, args))
    return find;
  if (number == names.fcnno_index) return w.check_class == CMO_CHECK_USES_INDEX ? 1 : 0;
  if (number == names.fcnno_symvar && nargs >= 1 && check_symvar(w, args[0])) return find;
  return 0;
}

} // namespace

const char *const *cm_poolsym_barred_names(cmop deal, int32_t which) {
  const cmo_symbol_fields &s = deal->syms;
  switch (which) {
  case CMO_BARRED_FROM_CURPMT:
    return s.poolsym_expr_curpmt_err_list ? s.poolsym_expr_curpmt_err_list
                                          : cmo_poolsym_err_tail("CURPMT");
  case CMO_BARRED_FROM_PREPAYPENALTY:
    return s.poolsym_expr_short_err_list ? s.poolsym_expr_short_err_list
                                         : cmo_poolsym_err_tail("PREPAYPENALTY");
  default: return cmo_poolsym_expr_full_err_list;
  }
}

int32_t cm_symbl_check_in_expr(cmop deal, int32_t check_class, exprp expr) {
  if (!expr) return 0;
  if (check_class != CMO_CHECK_USES_INDEX && check_class != CMO_CHECK_RECORD_INDEXES &&
      check_class != CMO_CHECK_LOAN_FORMULA_REFS && check_class != CMO_CHECK_POOL_SYMBOLS &&
      check_class != CMO_CHECK_SCENARIO_DEPENDENT) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CHECK_CLASS_NOT_SUPPORTED, check_class);
    return 0;
  }
  check_walk w{deal, check_class, {}, {}};
  const int32_t found = sym_in_expr(&w, expr, -1, -1, check_callback);
  return check_class == CMO_CHECK_RECORD_INDEXES ? 0 : found;
}

void cm_symbl_check_run_cf_in_expr(cmop deal, exprp expr, const char *where) {
  if (!expr || !cm_errchk_applies(deal, CMO_ERRCHK_MODERATE)) return;
  deal->syms.check_found_name = nullptr;
  cm_symbl_check_in_expr(deal, CMO_CHECK_SCENARIO_DEPENDENT, expr);
  const std::string found = deal->syms.check_found_name ? deal->syms.check_found_name : "";
  deal->syms.check_found_name = nullptr;
  if (!found.empty())
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_SCENARIO_DEPENDENT, found.c_str(),
                      where ? where : "");
}
