// The balance order of the pool symbols.
#include "symbols/collateral/balance_order.h"

#include <cmath>
#include <cstring>

#include "deal/items/loandata_requests.h"
#include "symbols/collateral/loan_symbols.h"
#include "symbols/functions/general_family.h"
#include "util/hash_table.h"

namespace {

// Codes below it are the simple cash-flow symbols, all amounts.
constexpr int32_t kSimpleEnd = 58;
constexpr int32_t kCommercialOp = 133, kAssetInfo = 134;

// The attribute symbols that are amounts: PREPAYPENALTY_POINTS, PREPAYPENALTY_YM,
// PREPAYPENALTY, YM, NOI, DSCR, SERVAMT, DEFBAL_NOPIK, PERFBAL, PERFBAL_NOPIK, GROSSINT,
// SCHAM_GROSSINT, UNSCHAM_GROSSINT, PREV_DEFBAL, PREV_PERFBAL, ACCRUED_UNPAID_INT,
// IMPLIED_WRITEDOWN, INCOME and EXPENSE.
constexpr int32_t kAmountAttributes[] = {96,  97,  98,  99,  102, 103, 115, 131, 136, 137,
                                         141, 142, 143, 144, 145, 166, 169, 178, 179};

// The range of values in which the expression language encodes texts.
constexpr double kTextLow = 4.496e-23, kTextHigh = 4.49699999e-23;

// The loan-data item a value names: a text looked up in the deal's loan-data names, else the
// value truncated toward zero; -1 when none.
int32_t loandata_item(cmop deal, exprp expr, double v) {
  if (v >= kTextLow && v <= kTextHigh) {
    const char *name = parseval_num2qword(expr, v);
    if (!name || !deal->loandata_names) return -1;
    return orvexsys_hash_lookup(name, static_cast<int32_t>(std::strlen(name)),
                                deal->loandata_names);
  }
  if (std::isnan(v)) return -1;
  return static_cast<int32_t>(v);
}

bool amount_of_loandata(cmop deal, exprp expr, const double *args) {
  const int32_t item = args ? loandata_item(deal, expr, args[0]) : -1;
  const cmo_loandata_table &t = deal->loandata;
  return item >= 0 && item < t.n && t.entries[item].ld_bal_order == 1;
}

} // namespace

double EVAL_BO_cmo_eval_pool_symnames(cmop deal, exprp expr, int32_t, int32_t, int32_t code,
                                      const double *args) {
  if (code < kSimpleEnd) return 1.0;
  if (code == kCommercialOp || code == kAssetInfo)
    return amount_of_loandata(deal, expr, args) ? 1.0 : 0.0;
  for (const int32_t amount : kAmountAttributes)
    if (code == amount) return 1.0;
  return 0.0;
}

double cm_loan_dry_member(const cm_fcn_exp_call &c) {
  if (c.nargs < 1) return EVAL_BO_cmo_eval_pool_symnames(c.deal, c.expr, c.fcnno, 0, 0, nullptr);
  const int32_t contributed = c.args[0] == CMO_POOLSYM_CONTRIBUTED && c.nargs > 1 ? 1 : 0;
  const int32_t code = static_cast<int32_t>(c.args[contributed]);
  const bool has_arg = c.nargs > contributed + 1;
  return EVAL_BO_cmo_eval_pool_symnames(c.deal, c.expr, c.fcnno, contributed, code,
                                        has_arg ? c.args + contributed + 1 : nullptr);
}
