// Loan coupon rates, optimal interest and the scheduled-amortisation codes.
#include "symbols/collateral/loan_rate.h"

#include "deal/errors/not_supported.h"
#include "parser/front/expr_eval.h"

namespace {

// Works out loan rates by two routes: from the pool record, filling unset fields as they are first
// read, or from the period's work record when one is given. Optimal interest is read from a stored
// vector where there is one and otherwise rebuilt from the period's cash flows.
constexpr double kUnset = CMO_PI_UNSET_DBL;
constexpr int32_t kArmPremodGross = 176;
constexpr int32_t kArmPremodNet = 177;
// Bit value of the formula-payment flags that carries the second formula payment.
constexpr uint8_t kSecondFormulaPayment = 4;

// Fills an unset rate field from its formula, or with 0.
double lazy_rate(cmop deal, pool *pip, double &field, exprp formula) {
  // Any value but the unset mark is returned as it stands, so the formula runs at most once per
  // field.
  if (field != kUnset) return field;
  field = 0.0;
  if (formula) field = cm_eval_pool_expr_collatper(deal, pip, nullptr, formula, -1);
  return field;
}

double at(const double *v, int32_t per) { return v ? v[per] : 0.0; }

// The rate without a work record: the pool's net coupon, or the pre-modification gross coupon
// less the loan's servicing rate.
double static_rate(cmop deal, pool *pip, int32_t gross, int32_t premod) {
  double r = cm_pool_net_coupon(deal, pip);
  const double s = cm_pool_serv_rate(deal, pip);
  const cmpiserv *serv = pip->pi_cmpiservp;
  const pool *um = serv ? serv->serv_unmodified_pip : nullptr;
  // Current servicing comes off here and goes back on for the gross rate. An unmodified net 6.0
  // with servicing 0.5, against current servicing 0.25, gives 6.25 net and 6.5 gross. An unset
  // unmodified coupon leaves the current rate.
  if (premod && um && um->pi_wac != kUnset) {
    r = um->pi_wac + (um->pi_servfee != kUnset ? um->pi_servfee : 0.0);
    r -= s;
  }
  return gross ? r + s : r;
}

} // namespace

double cm_pool_net_coupon(cmop deal, pool *pip) {
  const cmpiserv *s = pip->pi_cmpiservp;
  return lazy_rate(deal, pip, pip->pi_wac, s ? s->cmpiserv_expr_grossrate : nullptr);
}

double cm_pool_serv_rate(cmop deal, pool *pip) {
  const cmpiserv *s = pip->pi_cmpiservp;
  return lazy_rate(deal, pip, pip->pi_servfee, s ? s->cmpiserv_expr_servfee : nullptr);
}

double cm_eval_pool_rate(cmop deal, pool *pip, mb *block, mb_work *workp, int32_t gross,
                         int32_t premod) {
  if (!workp) return static_rate(deal, pip, gross, premod);
  const int32_t per = workp->fx.w_per;
  // For such a pool the block's coupon is returned whatever the gross and pre-modification flags
  // say.
  if (pip->pi_cmop) return block ? at(block->mb_vcoupon, per) : 0.0;
  if (pip->pi_cmop_override) {
    cm_not_supported(deal, "Override-asset cash flows of pool", pip->pi_pnum);
    return 0.0;
  }
  const mb_work_fixed &w = workp->fx;
  const wad *d = workp->w_wadp;
  double g = w.w_gross_rate;
  // The stored pre-modification rate comes first; when it is unset, the modification's reduction
  // is added back to the current rate.
  if (premod)
    g = w.w_premod_gross_rate != kUnset ? w.w_premod_gross_rate
                                        : w.w_gross_rate + (d ? d->wad_ratemod_red : 0.0);
  if (d) g -= d->wad_int_red;
  // The floor comes before servicing is taken off: a gross of -0.1 becomes 0, and servicing of
  // 0.25 then gives a net of -0.25.
  if (g < 0) g = 0;
  return gross ? g : g - w.w_serv_rate;
}

double cm_xrs_io_pool_rate(cmop deal, pool *pip) {
  return cm_eval_pool_rate(deal, pip, nullptr, nullptr, 0,
                           deal->pseudo.cmo_use_unmodified_netrate_for_xrs_wac_io);
}

double cmsymbl_loan_optint(cmop deal, mb *block, mb_work *workp, int32_t per, int32_t premod) {
  // Without its own vector, a pre-modification request falls through to the ordinary optimal
  // interest.
  if (premod && block->mb_voptimalinterest_premod) return block->mb_voptimalinterest_premod[per];
  if (block->mb_voptimalinterest) return block->mb_voptimalinterest[per];
  double v = at(block->mb_vinterest, per) - at(block->mb_vprepaypenalty, per);
  // Interest lost is added back, less the part deferred; a null deferral vector counts as 0.
  if (deal->losses_flag && block->mb_vlossinterest)
    v += block->mb_vlossinterest[per] - at(block->mb_vdeferint, per);
  const mb_work_fixed &w = workp->fx;
  const wad *d = workp->w_wadp;
  if (w.w_fpmt_flags != 0 && d) {
    v -= d->wad_addl_pmt;
    if (w.w_fpmt_flags & kSecondFormulaPayment) v -= d->wad_fpmt2;
  }
  // Only a positive adjustment is taken off; a negative one leaves the interest unchanged.
  if (w.w_int_adj > 0) v -= w.w_int_adj;
  return v;
}

int32_t cm_eval_loan_arm_premod(cmop, pool *, mb_work *workp, int32_t code, double *out) {
  const wad *d = workp ? workp->w_wadp : nullptr;
  // On a 0 return `out` is left untouched.
  if (!d || !d->wad_arm_premod) return 0;
  if (code == kArmPremodGross) {
    *out = d->wad_premod_gross;
    return 1;
  }
  if (code == kArmPremodNet) {
    *out = d->wad_premod_gross - d->wad_premod_serv;
    return 1;
  }
  return 0;
}

int32_t cm_loansym_scham_type(int32_t code) {
  switch (code) {
  case 7: case 8: case 9: case 14: case 21: case 79: case 80: case 141: case 142: return 1;
  default: return 0;
  }
}
