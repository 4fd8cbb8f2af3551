// Override assets (see collateral/run/override_assets.h).
#include "collateral/run/override_assets.h"

#include "clock/deal_clock.h"
#include "collateral/groups/pool_terms.h"
#include "deal/errors/not_supported.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"

namespace {

constexpr uint32_t kServPik = 0x1;        // first flag word: the pool pays in kind
constexpr uint32_t kServWritedown = 0x200; // first flag word: the pool carries writedowns
constexpr uint32_t kServ2CouponCap = 0x1;  // second flag word: coupon-cap shortfalls

uint32_t serv_flags(const pool *pip, bool second) {
  const cmpiserv *s = pip->pi_cmpiservp;
  if (!s) return 0;
  return second ? s->cmpiserv_flags2 : s->cmpiserv_flags;
}

// Whether the pool may take the host's cash flows: a pool that names no child deal may not;
// for one that does, the deal's settings decide, which are not read yet.
bool override_allowed(cmop deal, const pool *pip) {
  if (!pip->pi_cmop) return false;
  cm_not_supported(deal, "Override-asset permission cm_is_override_asset_cf_allowed of pool",
                   pip->pi_pnum);
  return false;
}

void require(ocmo_ovrd_asset_cf_ctrl &c, std::initializer_list<int32_t> codes) {
  for (int32_t code : codes) c.oactl_req_vects[c.oactl_n_req_vects++] = code;
}

// The codes the host must supply, in their order: the always-present ones, penalties, the loss
// set (PIK and writedown vectors for flagged and pseudo pools), coupon-cap shortfalls and
// non-standard interest shortfalls.
void required_codes(cmop deal, const pool *pip, ocmo_ovrd_asset_cf_ctrl &c) {
  c.oactl_n_req_vects = 0;
  require(c, {OCMOOVRDCF_VPAYDATES, OCMOOVRDCF_VPRINCIPAL, OCMOOVRDCF_VINTEREST,
              OCMOOVRDCF_VCASHFLOW, OCMOOVRDCF_VBALANCE, OCMOOVRDCF_VSCHEDPRINCIPAL,
              OCMOOVRDCF_VOPTIMALINTEREST, OCMOOVRDCF_VDAYS_ACCRUED, OCMOOVRDCF_VCOUPON});
  if (deal->coll.has_prepay_penalties) require(c, {OCMOOVRDCF_VPREPAYPENALTY});
  const bool pseudo = cm_is_pseudo_pool(pip);
  if (deal->losses_flag) {
    require(c, {OCMOOVRDCF_VLOSSPRINCIPAL, OCMOOVRDCF_VRECOVPRINCIPAL, OCMOOVRDCF_VLOSSINTEREST,
                OCMOOVRDCF_VPERFORMING_BAL, OCMOOVRDCF_VDEFINTBAL});
    if (pseudo || (serv_flags(pip, false) & kServPik))
      require(c, {OCMOOVRDCF_VPIKCURBAL, OCMOOVRDCF_VPIKCURPMT, OCMOOVRDCF_VPIKCURAMT});
    if (pseudo || (serv_flags(pip, false) & kServWritedown))
      require(c, {OCMOOVRDCF_VUNREALIZED_WRITEDOWNACCUM, OCMOOVRDCF_VIMPLIED_WRITEDOWN});
  }
  if (serv_flags(pip, true) & kServ2CouponCap)
    require(c, {OCMOOVRDCF_VCOUPONCAPSHORT, OCMOOVRDCF_VPAYBACKCPCAPSHORT});
  if (cm_collat_run(deal).ovrd.nsint_carried) require(c, {OCMOOVRDCF_VNSINTSHORT});
}

void scale(double *v, double f, int32_t from, int32_t to) {
  if (!v) return;
  for (int32_t p = from; p <= to; ++p) v[p] *= f;
}

} // namespace

ocmo_ovrd_asset_cf_ctrl *cm_set_ocmo_ovrd_asset_cf_ctrlp(
    cmop deal, pool *pip, std::unique_ptr<ocmo_ovrd_asset_cf_ctrl> &ctrlp) {
  if (!ctrlp) ctrlp = std::make_unique<ocmo_ovrd_asset_cf_ctrl>();
  ocmo_ovrd_asset_cf_ctrl &c = *ctrlp;
  c.oactl_determ_date = cm_coll_paydate_to_determdate_collatper(deal, deal->clock.coll_per1_paydate, 0);
  c.oactl_asset_provided_base_paydate = 0;
  c.oactl_asset_provided_base_factor = 0.0;
  c.oactl_override_not_allowed = override_allowed(deal, pip) ? 0 : 1;
  required_codes(deal, pip, c);
  return &c;
}

void cm_scale_override_asset_vectors(cmop, mb *mbp, double factor, int32_t from, int32_t to) {
  for (double *v : {mbp->mb_vbalance, mbp->mb_vprincipal, mbp->mb_vinterest, mbp->mb_vcashflow,
                    mbp->mb_vnotional, mbp->mb_voptimalinterest, mbp->mb_voptimalinterest_premod,
                    mbp->mb_vschedprincipal, mbp->mb_vperforming_bal, mbp->mb_vprepaypenalty,
                    mbp->mb_vdefintbal, mbp->mb_vpikcurbal, mbp->mb_vpikdefbal,
                    mbp->mb_vpikcurpmt, mbp->mb_vpikcuramt, mbp->mb_vunrealized_writedownaccum,
                    mbp->mb_vimplied_writedown, mbp->mb_vcouponcapshort,
                    mbp->mb_vpaybackcpcapshort, mbp->mb_vnsintshort})
    scale(v, factor, from, to);
  if (mbp->mb_vlossprincipal)
    for (double *v : {mbp->mb_vlossprincipal, mbp->mb_vrecovprincipal, mbp->mb_vlossinterest})
      scale(v, factor, from, to);
  for (double *v : mbp->mb_vaddl) scale(v, factor, from, to); // present only when allocated
}
