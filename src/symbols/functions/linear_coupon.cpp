// The linear collateral-rate shape of coupon formulas (see linear_coupon.h). The expression
// language splits the formula into a variable term, a second term and a constant; this file
// decides whether the variable is the collateral net rate and what the second term adds.
#include "symbols/functions/linear_coupon.h"

#include "deal/items/group_rates.h"
#include "symbols/functions/deal_callbacks.h"

const char CMO_MSG_AXB_PASS_THRU_UNDEFINED[] = "AXB: symbol PASS_THRU_RATE not yet defined";

namespace {

// The split the expression language gives: a × (x term) + b × (second term), the second term
// being a symbol, a call, or nothing (then b is the constant).
struct linear_split {
  int32_t group = -1;
  double a = 0.0;
  int32_t x_symno = -1, x_is_call = 0, x_fcnno = -1;
  int32_t y_symno = -1, y_is_call = 0, y_fcnno = -1;
  double b = 1.0;
};

// Whether a term (symbol or call, as the expression stores it: host calls are complemented) is
// the symbol or the deal function asked for.
bool is_wanted(cmop deal, int32_t symno, int32_t is_call, int32_t stored_fcnno, int32_t x_symno,
               int32_t fcnno) {
  if (is_call) return stored_fcnno < 0 && ~stored_fcnno == fcnno;
  return symno >= 0 && symno == cm_deal_names(deal).sys_sym_start + x_symno;
}

} // namespace

int32_t cm_is_linear_axb_expr(cmop deal, exprp expr, int32_t x_symno, int32_t fcnno,
                              int32_t *group, double *a, double *b) {
  if (!expr) return 0;
  linear_split s;
  if (!is_linear_axb_expr(expr, &s.group, &s.a, &s.x_symno, &s.x_is_call, &s.x_fcnno, &s.y_symno,
                          &s.y_is_call, &s.y_fcnno, &s.b))
    return 0;
  const bool has_x = s.x_symno >= 0 || s.x_is_call;
  const bool has_y = s.y_symno >= 0 || s.y_is_call;
  if (!has_x || !is_wanted(deal, s.x_symno, s.x_is_call, s.x_fcnno, x_symno, fcnno)) {
    // Only a lone ±V: a variable term of another quantity beside V would be lost from the
    // answer, so such a formula is not of the shape.
    if (has_x || !has_y || !is_wanted(deal, s.y_symno, s.y_is_call, s.y_fcnno, x_symno, fcnno))
      return 0;
    *group = s.group;
    *a = s.b;
    *b = 0.0;
    return 1;
  }
  if (s.y_is_call) return 0;
  if (s.y_symno >= 0) {
    if (s.y_symno != cm_deal_names(deal).sys_sym_start + CMO_SYM_PASS_THRU_RATE) return 0;
    s.b *= cm_pass_thru_rate(deal, 0, 0, CMO_MSG_AXB_PASS_THRU_UNDEFINED);
  }
  *group = s.group;
  *a = s.a;
  *b = s.b;
  return 1;
}

int32_t cm_is_linear_coll_netrate_expr(cmop deal, exprp expr, int32_t *group, double *a,
                                       double *b) {
  const int32_t grp = cm_deal_names(deal).fcn_start_grp;
  return cm_is_linear_axb_expr(deal, expr, CMO_SYM_COLL_NETRATE, grp + CMO_FCN_GRP_COLL_NETRATE,
                               group, a, b) ||
         cm_is_linear_axb_expr(deal, expr, CMO_SYM_COLL_NETRATE_MTGDUE,
                               grp + CMO_FCN_GRP_COLL_NETRATE_MTGDUE, group, a, b);
}
