// Whether a coupon formula has the shape a × X + b, X being the collateral net rate (a system
// symbol, or the same quantity asked of one group through a group function): the public block
// information reports such a floating coupon as a multiplier and a margin over that rate instead
// of as a formula.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "expr/parseval.h"

// "AXB: symbol PASS_THRU_RATE not yet defined": the rate an a × X + PASS_THRU_RATE formula adds
// is not declared.
extern const char CMO_MSG_AXB_PASS_THRU_UNDEFINED[];

// System symbols and group-family positions of the two collateral net rates.
enum : int32_t {
  CMO_SYM_COLL_NETRATE = 10,
  CMO_SYM_COLL_NETRATE_MTGDUE = 46,
  CMO_SYM_PASS_THRU_RATE = 41,
  CMO_FCN_GRP_COLL_NETRATE = 1,
  CMO_FCN_GRP_COLL_NETRATE_MTGDUE = 7,
};

// 1 when the formula is a × V + b with V the system symbol `x_symno` or a call of the deal
// function `fcnno` (its absolute number): a constant, or PASS_THRU_RATE of group 0 (with its sign)
// may stand for b; a lone ±V gives a = ±1, b = 0. `group` is the group argument of the call (-1
// for the symbol). Any other shape, or a NULL formula, is 0 with the outputs untouched.
int32_t cm_is_linear_axb_expr(cmop deal, exprp expr, int32_t x_symno, int32_t fcnno,
                              int32_t *group, double *a, double *b);

// cm_is_linear_axb_expr for COLL_NETRATE (symbol or group function), failing that for
// COLL_NETRATE_MTGDUE.
int32_t cm_is_linear_coll_netrate_expr(cmop deal, exprp expr, int32_t *group, double *a,
                                       double *b);
