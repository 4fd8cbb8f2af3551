// The balance-order check entry points, all empty.
#include "parser/front/balance_order_check.h"

void cm_add_asset_expr_BO_check(cmop, pool *, exprp, const char *, int32_t, int32_t) {}

void cm_asset_expr_BO_check(cmop, int32_t, int32_t, int32_t) {}

double EVAL_BO_cm_eval_expr(cmop, exprp) { return 0.0; }

void EVAL_BO_cm_eval_expr_errdie_fcn() {}
