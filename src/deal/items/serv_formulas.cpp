// The formula slots of a servicing record (see deal/items/serv_formulas.h).
#include "deal/items/serv_formulas.h"

namespace {

// Pointers to members, so one table serves any servicing record. A formula field that is left out
// here is invisible both to cm_serv_has_formula and to callers that walk the span.
constexpr exprp cmpiserv::*kFormulas[] = {
    &cmpiserv::cmpiserv_expr_grossrate,    &cmpiserv::cmpiserv_expr_servfee,
    &cmpiserv::cmpiserv_expr_index_mult,   &cmpiserv::cmpiserv_expr_margin,
    &cmpiserv::cmpiserv_expr_resetper,     &cmpiserv::cmpiserv_expr_paym_resetper,
    &cmpiserv::cmpiserv_expr_caplife,      &cmpiserv::cmpiserv_expr_capresetper,
    &cmpiserv::cmpiserv_expr_flrresetper,  &cmpiserv::cmpiserv_expr_flrlife,
    &cmpiserv::cmpiserv_expr_pmtcap,       &cmpiserv::cmpiserv_expr_minpmt_pct,
    &cmpiserv::cmpiserv_expr_curpmt,       &cmpiserv::cmpiserv_expr_amort,
    &cmpiserv::cmpiserv_expr_addl_balred,  &cmpiserv::cmpiserv_expr_addl_pmt,
    &cmpiserv::cmpiserv_expr_draw,         &cmpiserv::cmpiserv_expr_intrateswap,
    &cmpiserv::cmpiserv_expr_default_lockout, &cmpiserv::cmpiserv_expr_draw_lockout,
};

} // namespace

// The span views a table with static storage, so it stays valid and needs no release.
std::span<exprp cmpiserv::*const> cm_serv_formula_slots() { return kFormulas; }

bool cm_serv_has_formula(const cmpiserv *s) {
  // Stops at the first non-null slot; `s` itself must not be null.
  for (exprp cmpiserv::*f : kFormulas)
    if (s->*f) return true;
  return false;
}
