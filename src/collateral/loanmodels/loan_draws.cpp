// The draws of a loan: its draw curve, built from the deal's DRAW_PPC curves like a prepayment
// curve, and the period's draw rate (code 3), the scenario's draw speed converted through the
// prepayment conversion under the deal's draw-rate type and the loan's draw curve.
#include "collateral/loanmodels/loan_draws.h"

#include "api/ocmo_cfassum.h"
#include "collateral/calculator/conversions.h"
#include "collateral/loanmodels/loan_steps.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/prepay_curves.h"
#include "parser/front/expr_eval.h"

namespace {

// The draw speed is a share of the open credit line, to be restated as a share of the balance.
constexpr int32_t kBasisOfLine = 1;

// The work record's prepayment state that a draw conversion borrows.
struct borrowed_prepay {
  mb_work *w;
  double smm;
  uint8_t type;
  double rate;
  mbs_ppc *curve;
  explicit borrowed_prepay(mb_work *w_)
      : w(w_), smm(w_->fx.w_smm), type(w_->fx.w_prp_type), rate(w_->fx.w_prp_rate),
        curve(w_->w_ppcp) {}
  ~borrowed_prepay() {
    w->fx.w_smm = smm;
    w->fx.w_prp_type = type;
    w->fx.w_prp_rate = rate;
    w->w_ppcp = curve;
  }
  borrowed_prepay(const borrowed_prepay &) = delete;
  borrowed_prepay &operator=(const borrowed_prepay &) = delete;
};

// The loan may not draw in the period: past its draw term, or its draw lockout holds.
bool draws_locked(loan_call &c) {
  const loanattr *la = c.pip ? c.pip->pi_loanattrp : nullptr;
  if (la && c.age > la->la_draw_term) return true;
  const cmpiserv *s = c.pip ? c.pip->pi_cmpiservp : nullptr;
  return s && s->cmpiserv_expr_draw_lockout &&
         cm_eval_pool_expr_collatper(c.deal, c.pip, c.w, s->cmpiserv_expr_draw_lockout, -1) != 0;
}

// The monthly draw rate of the period's draw speed under the deal's draw-rate type.
double converted_rate(loan_call &c, double speed) {
  mb_work *w = c.w;
  const uint8_t type = static_cast<uint8_t>(c.cfa->cfa_draw_type);
  borrowed_prepay kept(w);
  w->fx.w_prp_type = type;
  w->fx.w_prp_rate = speed;
  if (w->fx.w_draw_curve_id != type) {
    cm_setup_w_draw_ppc(c.deal, c.pip, w, type);
    w->fx.w_draw_curve_id = type;
  }
  w->w_ppcp = w->w_draw_ppcp;
  cmbs_prp_conv(w, c.per);
  return w->fx.w_smm;
}

} // namespace

void cm_setup_w_draw_ppc(cmop deal, pool *pip, mb_work *w, int32_t id) {
  if (!w->w_draw_ppcp) w->w_draw_ppcp = cmo_alloc_record<mbs_ppc>(deal);
  mbs_ppc *curve = w->w_draw_ppcp;
  if (!curve || curve->ppc_type == id) return;
  const uint8_t mode = w->fx.w_prp_type;
  mbs_ppc *in_use = w->w_ppcp;
  w->fx.w_prp_type = static_cast<uint8_t>(id | CMO_SPEED_DRAW_BIT);
  w->w_ppcp = curve;
  if (mbppc *m = cmo_ppc_to_mbppc(deal, pip, nullptr, &w->fx.w_prp_type, nullptr, nullptr)) {
    cmo_release(deal, w->w_draw_vec);
    cmbs_setup_ppc_prp_type(nullptr, m, w, 1);
    // The curve record views the block curve's values; the record takes them over.
    w->w_draw_vec = m->mbppc_ramp;
    m->mbppc_ramp = nullptr;
    curve->ppc_vec = w->w_draw_vec;
    cm_mbppc_free(deal, &m);
  }
  w->fx.w_prp_type = mode;
  w->w_ppcp = in_use;
}

int32_t cm_loan_cb_draw_rate(loan_call &c) {
  const cfassum *cfa = c.cfa;
  if (!c.w->fx.w_draw_mode || !cfa || cfa->cfa_draw_n_rates < 1 || !cfa->cfa_draw_vrates) {
    *c.io = 0;
    return 0;
  }
  const double rate = draws_locked(c)
                          ? 0.0
                          : converted_rate(c, cm_loan_cb_assum_value(c, cfa->cfa_draw_vrates,
                                                                     cfa->cfa_draw_n_rates));
  switch (cfa->cfa_draw_basis) {
  case 0: case 2: case 3: *c.io = rate; break;
  case kBasisOfLine: {
    const double line = c.w->fx.w_draw_factor * c.w->fx.w_limit_factor;
    *c.io = *c.io > 0 ? rate * line / *c.io : rate;
    break;
  }
  default: *c.io = 0; break;
  }
  return 0;
}
