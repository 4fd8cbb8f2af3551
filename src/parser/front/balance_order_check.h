// The balance-order check of asset formulas: where the parsers hand over the formulas of single
// assets (CURPMT, AMORT, ADDL_BALRED, ADDL_PMT) to be checked for scaling with the asset's
// balance, where the check runs after parsing, and where a formula is evaluated for its balance
// order. No check is made: nothing is collected, nothing is reported, and every formula's balance
// order is 0. The operations keep their callers' shape.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "expr/parseval.h"

struct pool;

// Does nothing; the expression stays the caller's.
void cm_add_asset_expr_BO_check(cmop deal, pool *pip, exprp expr, const char *label,
                                int32_t unused1, int32_t unused2);
// Reports nothing and changes nothing.
void cm_asset_expr_BO_check(cmop deal, int32_t unused1, int32_t unused2, int32_t unused3);
// 0.0, whatever the expression (it is not evaluated).
double EVAL_BO_cm_eval_expr(cmop deal, exprp expr);
// Does nothing.
void EVAL_BO_cm_eval_expr_errdie_fcn();
