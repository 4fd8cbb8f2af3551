// The CCP holdback (see payment/holdbacks/ccp_holdback.h).
#include "payment/holdbacks/ccp_holdback.h"

#include <algorithm>
#include <memory>

#include "deal/errors/not_supported.h"
#include "deal/record/caller_forecast_owners.h"

namespace {

constexpr int32_t kFraction = 1, kAmount = 2; // ocmoccphb_type

// The release the deal frees its record with.
void release_record(cmoccphbp *r) { std::unique_ptr<cmoccphbp> owned(r); }

// H, Rc and R of a redemption priced at `price_p` in the current period.
void size_holdback(cmop deal, cmoccphbp &r, double price_p) {
  double H = r.ocmoccphb_type == kFraction ? price_p * r.ocmoccphb_amount
             : r.ocmoccphb_type == kAmount ? r.ocmoccphb_amount
                                           : 0.0;
  H = std::clamp(H, 0.0, price_p);
  r.ccphb_holdback = H;
  r.ccphb_recovery = std::clamp(H * r.ocmoccphb_recov_frac, 0.0, H);
  const int32_t R = deal->curper + r.ocmoccphb_delay;
  r.ccphb_release_per = std::max(std::min(R, deal->clock.endper), deal->curper);
}

int arm(cmop deal, cmoccphbp &r, optrp o) {
  if (r.ccphb_optrp || !(o->price_p_paid > 0.0) || !cm_optredeem_ok_for_ccphb(deal, o)) return 0;
  size_holdback(deal, r, o->price_p_paid);
  // A recovery in a later period pays the redemption period twice; that replay is not built.
  if (r.ccphb_release_per > deal->curper) {
    cm_not_supported(deal, "The recovery of a CCP holdback in a later period",
                     "cm_ccphb_calc_recov_cfs");
    return 0;
  }
  r.ccphb_price_p = o->price_p_paid;
  r.ccphb_price_i = o->price_i_paid;
  r.ccphb_price_fee = o->price_fee_paid;
  o->price_p_paid -= r.ccphb_holdback - r.ccphb_recovery;
  return 0;
}

} // namespace

int cm_optredeem_ok_for_ccphb(cmop, const cmo_optredeem *o) {
  if (o->as_termination) return 0;
  const bool whole_deal = o->target_type == CMO_OPTR_TARGET_DEAL ||
                          (o->target_type == CMO_OPTR_TARGET_GROUP && o->targets[0] == 0);
  return whole_deal && o->distr_p != CMO_OPTR_DISTR_PAR ? 1 : 0;
}

int cm_setup_ccp_holdback(cmop deal, const ocmoccphb *rec) {
  if (!rec) {
    cm_free_cmoccphbp(deal);
    return 0;
  }
  if (!deal->cmo_ccphb)
    deal->cmo_ccphb = cmoccphbp_owner(std::make_unique<cmoccphbp>().release(), {&release_record});
  cmoccphbp &r = *deal->cmo_ccphb;
  r = cmoccphbp{};
  static_cast<ocmoccphb &>(r) = *rec;
  r.ocmoccphb_delay = std::max(r.ocmoccphb_delay, 0);
  for (const cmo_optredeem *o = deal->items.records.optredeems; o; o = o->optr_next)
    if (cm_optredeem_ok_for_ccphb(deal, o)) return 1;
  return 0;
}

void cm_free_cmoccphbp(cmop deal) { deal->cmo_ccphb.reset(); }

int cm_handle_ccp_holdback(cmop deal, int32_t phase, optrp o) {
  cmoccphbp *r = deal->cmo_ccphb.get();
  if (!r || !o || phase != CM_CCPHB_ARM) return 0;
  return arm(deal, *r, o);
}
