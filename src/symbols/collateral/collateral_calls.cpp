// LOAN, POOL, ASSET and COLL calls handed on from the function callback.
#include "symbols/collateral/collateral_calls.h"

#include "expr/expr_handle.h"
#include "symbols/collateral/coll_values.h"
#include "symbols/collateral/fcn_arg_checks.h"
#include "symbols/collateral/loan_symbols.h"
#include "symbols/functions/deal_callbacks.h"
#include "symbols/functions/general_family.h"

// Unpacks calls of the general function family into the form the pool and group evaluators take,
// and passes their results back unchanged. The first argument names the symbol and the rest go on
// as that symbol's own arguments. CURMONTH takes the same pool evaluator under an internal index.
double cm_loan_member(const cm_fcn_exp_call &c) {
  const double *args = c.args;
  if (c.nargs < 1) return cmo_eval_pool_symnames(c.deal, c.expr, c.fcnno, 0, 0, args, 0);
  // {9635, 12, 3} gives contributed 1, index 12 and one argument left. A marker standing alone is
  // taken as the index, so args[1] is not read.
  const int32_t contributed = args[0] == CMO_POOLSYM_CONTRIBUTED && c.nargs > 1 ? 1 : 0;
  const int32_t index = static_cast<int32_t>(args[contributed]);
  return cmo_eval_pool_symnames(c.deal, c.expr, c.fcnno, contributed, index,
                                args + contributed + 1, c.nargs - contributed - 1);
}

double cm_coll_member(const cm_fcn_exp_call &c) {
  // With no arguments the item is -1, and the count passed on stays 0 instead of going negative.
  const int32_t item = c.nargs > 0 ? static_cast<int32_t>(c.args[0]) : -1;
  const int32_t assign = (c.mode & EXPR_FLAG_ASSIGN) ? 1 : 0;
  return cmo_eval_coll_symnames(c.deal, item, c.args + 1, c.nargs > 0 ? c.nargs - 1 : 0, assign,
                                c.assign_value);
}

bool cm_collateral_symbol_value(void *cbarg, cmop deal, int32_t symno, double *out) {
  if (symno != CMO_SYM_CURMONTH || !deal->front.cur_pip) return false;
  *out = cmo_eval_pool_symnames(deal, static_cast<exprp>(cbarg), -1, 0, CMO_POOLSYM_LOAN_MONTH,
                                nullptr, 0);
  return true;
}
