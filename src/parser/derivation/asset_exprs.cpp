#include "parser/derivation/asset_exprs.h"

#include "deal/items/asset_info_table.h"
#include "parser/front/balance_order_check.h"

void cm_process_asset_expr_n_hash_info(cmop deal) {
  if (deal->loandata.n_req_loandata > 0) cm_set_req_loandata_clustering_flags(deal);
  // The balance-order check collects no formulas yet, so there are none to release after it.
  cm_asset_expr_BO_check(deal, 0, 0, 0);
}
