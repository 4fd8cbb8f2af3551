// LOAN, POOL, ASSET and COLL calls handed on from the function callback.
#include "symbols/collateral/collateral_calls.h"

#include "expr/expr_handle.h"
#include "symbols/collateral/coll_values.h"
#include "symbols/collateral/fcn_arg_checks.h"
#include "symbols/collateral/loan_symbols.h"
#include "symbols/functions/deal_callbacks.h"

namespace {

// Positions in the general family.
constexpr int32_t kLoan = 1, kColl = 2, kPool = 10, kAsset = 11;
constexpr int32_t kFactorPaydate = 30;

double loan_value(void *cbarg, cmop deal, int32_t pos, const double *args, int32_t nargs) {
  const cmo_deal_names &n = cm_deal_names(deal);
  const int32_t fcnno = n.fcn_start_exp + pos;
  if (nargs < 1) return cmo_eval_pool_symnames(deal, static_cast<exprp>(cbarg), fcnno, 0, 0,
                                                args, 0);
  const int32_t contributed = args[0] == CMO_POOLSYM_CONTRIBUTED && nargs > 1 ? 1 : 0;
  const int32_t index = static_cast<int32_t>(args[contributed]);
  return cmo_eval_pool_symnames(deal, static_cast<exprp>(cbarg), fcnno, contributed, index,
                                args + contributed + 1, nargs - contributed - 1);
}

double coll_value(void *cbarg, cmop deal, const double *args, int32_t nargs) {
  const int32_t item = nargs > 0 ? static_cast<int32_t>(args[0]) : -1;
  const bool exempt = item == kFactorPaydate && deal->clock.coll_base_paydate > 0;
  const int32_t fcnno = cm_deal_names(deal).fcn_start_exp + kColl;
  if (!exempt && cmsymbl_collat_check(deal, -fcnno, 1)) return 0.0;
  const expr_header *hdr = expr_header_of(static_cast<exprp>(cbarg));
  const int32_t assign = (hdr->flags & EXPR_FLAG_ASSIGN) ? 1 : 0;
  return cmo_eval_coll_symnames(deal, item, args + 1, nargs > 0 ? nargs - 1 : 0, assign,
                                hdr->assign_value);
}

} // namespace

bool cm_collateral_fcn_value(void *cbarg, cmop deal, int32_t pos, const double *args,
                             int32_t nargs, double *out) {
  if (pos == kLoan || pos == kPool || pos == kAsset) {
    *out = loan_value(cbarg, deal, pos, args, nargs);
    return true;
  }
  if (pos == kColl) {
    *out = coll_value(cbarg, deal, args, nargs);
    return true;
  }
  return false;
}

bool cm_collateral_symbol_value(void *cbarg, cmop deal, int32_t symno, double *out) {
  if (symno != CMO_SYM_CURMONTH || !deal->front.cur_pip) return false;
  *out = cmo_eval_pool_symnames(deal, static_cast<exprp>(cbarg), -1, 0, CMO_POOLSYM_LOAN_MONTH,
                                nullptr, 0);
  return true;
}
