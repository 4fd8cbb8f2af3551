// ADDON and UP_FRONT_FEE coupons (see parser/features/coupon_fee_kinds.h).
#include "parser/features/coupon_fee_kinds.h"

#include "deal/items/pool_side_records.h"
#include "deal/errors/not_supported.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/engine_services.h"
#include "parser/collateral/pool_completion.h"
#include "parser/features/forbearance.h"

namespace {

constexpr int32_t kRepayInstallmentIncSacterm = 1;
constexpr int32_t kCompoundFalse = 0;

// The stated rate: the coupon, or its formula's value now, else 0; kept on the loan attributes
// with the fee kind.
double keep_stated_rate(cmop deal, pool *pip, uint8_t kind) {
  const double rate =
      cm_rate_or_formula(deal, pip, &pool::pi_wac, &cmpiserv::cmpiserv_expr_grossrate);
  if (loanattr *la = cm_pars_make_loanattrp(deal, pip)) {
    la->la_fee_kind = kind;
    la->la_fee_rate = rate;
  }
  return rate;
}

} // namespace

void cm_setup_addon_wac(cmop deal, pool *pip) {
  const double rate = keep_stated_rate(deal, pip, CMO_LA_FEE_ADDON);
  const int32_t n = pip->pi_origterm == CMO_PI_UNSET_INT ? 0 : pip->pi_origterm;
  // A term below 1 has no add-on payment; the solver reports the term before it looks at one.
  const double payment = n >= 1 ? CMO_ADDON_NOTIONAL * (1.0 / n + rate / 1200.0) : 0.0;
  auto solve = cm_engine_services_table().solve_pool_rate;
  if (!solve) {
    cm_not_supported(deal, "ADDON coupon of loan", pip->pi_pnum);
    return;
  }
  double monthly = 0.0;
  if (solve(deal, CMO_ADDON_NOTIONAL, n, payment, &monthly)) pip->pi_wac = monthly * 1200.0;
}

void cm_setup_up_front_fee(cmop deal, pool *pip) {
  keep_stated_rate(deal, pip, CMO_LA_FEE_UP_FRONT);
  pip->pi_wac = 0.0;
  cmpiserv *s = cm_get_piserv(deal, pip);
  if (!s || s->cmpiserv_deferintp) return;
  s->cmpiserv_deferintp = cmo_alloc_record<cmpiserv_deferint>(deal);
  if (cmpiserv_deferint *di = s->cmpiserv_deferintp) {
    di->di_kind = CMO_DEFERINT_KIND;
    di->di_repay = kRepayInstallmentIncSacterm;
    di->di_compound = kCompoundFalse;
    di->di_curamt = CMO_DEFERINT_ROLL_FROM_ISSUE;
  }
}
