// The COLLAT SUM shortcut (see parser/define/collat_sum_shortcut.h).
#include "parser/define/collat_sum_shortcut.h"

#include <cstring>

#include "expr/expr_handle.h"
#include "expr/parseval.h"
#include "symbols/functions/deal_callbacks.h"

namespace {

// LOAN, POOL and ASSET name the same loan items; the function is known by its name in the
// deal's list of the general family.
bool is_loan_item_call(cmop deal, int32_t fcnno) {
  const cmo_deal_names &n = cm_deal_names(deal);
  if (fcnno < n.fcn_start_exp || fcnno >= n.fcn_start_exp + n.n_fcn_exp) return false;
  const char *name = n.fcn_names[fcnno];
  return !std::strcmp(name, "LOAN") || !std::strcmp(name, "POOL") || !std::strcmp(name, "ASSET");
}

} // namespace

void cm_possible_setup_collat_sum_simple_loanfcn_sym(cmop deal, definevar *dv) {
  exprp f = dv->formula;
  if (!f) return;
  if (expr_is_constant(f)) {
    if (expr_header_of(f)->root->value == 1.0) dv->dv_simple_code = CMO_SIMPLE_LOAN_ITEM_END;
    return;
  }
  int32_t fcnno = 0, nargs = 0;
  tkn **args = nullptr;
  if (!expr_is_userfunc(f, &fcnno, &nargs, &args) || nargs != 1 || args[0]->tkn_id != 'N') return;
  if (!is_loan_item_call(deal, fcnno)) return;
  const auto c = static_cast<int32_t>(args[0]->value);
  if (c <= CMO_SIMPLE_LOAN_ITEM_END) dv->dv_simple_code = c;
}
