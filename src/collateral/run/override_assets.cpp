// Override assets (see collateral/run/override_assets.h).
#include "collateral/run/override_assets.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "api/ocmo.h"
#include "clock/deal_clock.h"
#include "collateral/groups/period_cleanup.h"
#include "collateral/groups/pool_terms.h"
#include "collateral/run/child_runs.h"
#include "collateral/run/deal_curbal.h"
#include "collateral/run/override_vectors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/user_callback.h"
#include "deal/items/credit_support.h"
#include "deal/items/deal_settings.h"
#include "deal/items/dealrefs.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/engine_services.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"

const char CMO_MSG_OVRD_RETURN[] = "For ocmo_override_asset_fcn() only return value 0 is allowed ";
const char CMO_MSG_OVRD_NOT_ALLOWED[] =
    "For deal %.200s asset %s,%s override asset cashfows is not allowed. Need to use "
    "ocmo_override_asset_cf_fcn() setting ovrdcf_ctrl_flag=OCMOOVRDCF_USE_STD_CALC ";
const char CMO_MSG_OVRD_UNPARSED_NOT_ALLOWED[] =
    "For deal %.200s asset %s,%s is not parsed and override asset cashfows is not allowed. Should "
    "not be skipped by altu_override_asset_parse_fcn() ";
const char CMO_MSG_OVRD_UNPARSED[] =
    "For deal %.200s asset %s,%s is not parsed. Need to use ocmo_override_asset_cf_fcn() setting "
    "ovrdcf_ctrl_flag=OCMOOVRDCF_USE_OVERRIDE ";
const char CMO_MSG_OVRD_INCOMPLETE_ATTRIBS[] =
    "For deal %.200s asset %s,%s is not parsed. But not all req_asset_attribs provided by "
    "altu_override_asset_parse_fcn() ";
const char CMO_MSG_OVRD_FLAG[] =
    "For ocmo_override_asset_cf_fcn() ovrdcf_ctrl_flag value %d is not supported";

namespace {

constexpr int32_t kUnalignedOffset = -999; // not yet aligned to the host's base pay date
constexpr int32_t kKindsTakenElsewhere = 4 | 8 | 64; // IMPORT, pay rules, tranche lines

// The child's values reach the deal by another road than the pool (imported, paid by SAMEAS,
// named by a tranche line): the pool's flows must then be the child's own.
bool child_used_elsewhere(const cmo *deal, const pool *pip) {
  for (const auto &r : deal->coll.dealrefs)
    if (!r->dr_inactive && (r->dr_kinds & kKindsTakenElsewhere) && r->dr_name == pip->pi_pnum)
      return true;
  return false;
}

// A text merged into the child's deal file leaves the child's flows to the engine, unless it is
// the CDO collateral plug.
bool child_text_merged(const cmo *deal, const pool *pip) {
  for (const cmo_child_merge_text &m : deal->child_merge_texts)
    if (m.dealname == pip->pi_pnum || m.dealname == "*")
      return m.text.find("#CDOCOLLAT_PLUG") == std::string::npos;
  return false;
}

bool group_takes_child_data(cmop deal, const pool *pip) {
  if (!deal->define.deal_data_from_child_mode) return false;
  for (int32_t g = 0; g <= deal->top_groupno; ++g) {
    const group *gp = deal->v_groups ? deal->v_groups[g] : nullptr;
    if (gp && gp->gp_child_dealname && std::strcmp(gp->gp_child_dealname, pip->pi_pnum) == 0)
      return true;
  }
  return false;
}

} // namespace

// Only a pool that names a child deal (parsed, or taken over by the parse-time override) may
// take the host's flows, and only where nothing else of the deal needs the child's own flows:
// another road to the child, a merged text, credit support worked out from pools or child deals,
// the deal's NO_OVERRIDE_ASSET setting, a whole-tranche holding, formulas that read the pool's
// index name or net margin (the host's flows carry neither), or groups that take their data
// from the child.
int32_t cm_is_override_asset_cf_allowed(cmop deal, const pool *pip) {
  if (!pip->pi_cmop && !pip->pi_cmop_override) return 0;
  if (child_used_elsewhere(deal, pip) || child_text_merged(deal, pip)) return 0;
  if ((deal->credit_model.cmo_credit_support_basis & CMO_CSB_POOL_REMIC) ||
      deal->settings.no_override_asset || deal->blocks.cmo_has_cs_from_child ||
      pip->pi_origbal < 0.0)
    return 0;
  if (!cm_resolve_groupno(deal, pip->pi_groupno)) return 0;
  if (deal->items.uses_loan_index) return 0;
  return group_takes_child_data(deal, pip) ? 0 : 1;
}

namespace {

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
    if (pseudo || (cm_override_serv_flags(pip, false) & CMO_SERV_PAYS_IN_KIND))
      require(c, {OCMOOVRDCF_VPIKCURBAL, OCMOOVRDCF_VPIKCURPMT, OCMOOVRDCF_VPIKCURAMT});
    if (pseudo || (cm_override_serv_flags(pip, false) & CMO_OVRD_SERV_WRITEDOWN))
      require(c, {OCMOOVRDCF_VUNREALIZED_WRITEDOWNACCUM, OCMOOVRDCF_VIMPLIED_WRITEDOWN});
  }
  if (cm_override_serv_flags(pip, true) & CMO_OVRD_SERV2_COUPONCAP)
    require(c, {OCMOOVRDCF_VCOUPONCAPSHORT, OCMOOVRDCF_VPAYBACKCPCAPSHORT});
  if (cm_collat_run(deal).ovrd.nsint_carried) require(c, {OCMOOVRDCF_VNSINTSHORT});
}

void scale(double *v, double f, int32_t from, int32_t to) {
  if (!v) return;
  for (int32_t p = from; p <= to; ++p) v[p] *= f;
}

constexpr double kMinBaseFactor = 0.01;
constexpr double kZeroFactor = 1e-21;               // the pool-record mark of a zero factor
constexpr double kLeastTarget = 0.010000000000001;  // a factor at or below 0.01 scales to this

// The three operands of the asset messages: the deal, and the pool's child deal and tranche
// names (a child-backed line keeps them in its pool-number and pool-type fields).
int raise_asset(cmop deal, const char *fmt, const pool *pip) {
  return cm_errdief(deal, 0, fmt, deal->deal_name.c_str(), pip->pi_pnum, pip->pi_pooltype);
}

// Rescales the host's amounts to the pool's factor when the host's base factor differs (a NaN
// or a base of a hundredth or less leaves them as given).
void rescale(cmop deal, pool *pip, const ocmo_ovrd_asset_cf_ctrl &c, int32_t n) {
  const double base = c.oactl_asset_provided_base_factor;
  if (!(base > kMinBaseFactor) || base == pip->pi_factor) return;
  const double target = cm_child_factor_share(pip->pi_factor);
  cm_scale_override_asset_vectors(deal, cm_get_override_asset_mbp(deal, pip), target / base, 0, n);
}

// Every required vector the host left out is set to zeros through the vector setter, over the
// length the host's vectors have. The setter counts the host's entries from its base pay date,
// so the zeros are given the months by which that date lies before the periods run as well;
// the length stays as the host set it.
void zero_fill_missing(cmop deal, pool *pip, const ocmo_ovrd_asset_cf_ctrl &c) {
  cmo_override_asset_state &st = cm_collat_run(deal).ovrd;
  const int32_t n_vals = st.ovrd_cf_n_vals;
  const int32_t offset = st.ovrd_cf_month_offset == kUnalignedOffset ? 0 : st.ovrd_cf_month_offset;
  const int32_t n = std::max(n_vals + offset, 0);
  std::vector<double> zeros;
  for (int32_t k = 0; k < c.oactl_n_req_vects; ++k) {
    const int32_t code = c.oactl_req_vects[k];
    if (st.ovrd_cf_vect_set[code]) continue;
    if (zeros.empty()) zeros.assign(static_cast<size_t>(n) + 1, 0.0);
    if (!pip->pi_owner) pip->pi_owner = deal;
    cm_ovrdset_asset_vect(pip, code, zeros.data(), n);
    st.ovrd_cf_n_vals = n_vals;
  }
}

// The host chose to supply the vectors: allowed only where the pool may take them; a required
// vector the host left out is zero-filled.
int32_t use_override(cmop deal, pool *pip, const ocmo_ovrd_asset_cf_ctrl &c, bool parsed) {
  if (parsed) cm_collat_run(pip->pi_cmop).known_cf_per = 0; // the child does not run for it
  if (c.oactl_override_not_allowed == 1) {
    raise_asset(deal, CMO_MSG_OVRD_NOT_ALLOWED, pip);
    return 0;
  }
  zero_fill_missing(deal, pip, c);
  rescale(deal, pip, c, cm_collat_run(deal).ovrd.ovrd_cf_n_vals);
  return 0;
}

// An asset the parse callback took over without every attribute the deal asked of it.
bool taken_over_incomplete(const pool *pip) {
  const pi_asset_info *ai =
      cm_pi_internal_is_private(pip) ? pip->pi_internalp->pint_asset_info : nullptr;
  return ai && ai->attribs_complete == 1;
}

int32_t use_std_calc(cmop deal, pool *pip, const ocmo_ovrd_asset_cf_ctrl &c, bool parsed) {
  if (parsed) return 1;
  raise_asset(deal, c.oactl_override_not_allowed == 1 ? CMO_MSG_OVRD_UNPARSED_NOT_ALLOWED
                                                      : CMO_MSG_OVRD_UNPARSED,
              pip);
  return 0;
}

void reset_state(cmop deal, cmo_override_asset_state &st) {
  st.ovrd_cf_base_date = deal->clock.coll_base_paydate;
  st.ovrd_cf_month_offset = kUnalignedOffset;
  st.ovrd_cf_n_vals = 0;
  st.ovrd_cf_vect_set.fill(0);
}

} // namespace

double cm_child_factor_share(double factor) {
  return factor == kZeroFactor ? 0.0 : factor > kMinBaseFactor ? factor : kLeastTarget;
}

double cm_child_held_face(const pool *pip) {
  const double f = pip->pi_factor;
  if (f == kZeroFactor) return cm_child_factor_share(f);
  // A factor of 0 stands for the whole face, as the pool's first balance takes it: a smaller
  // holding would lose the face between the first balance and the child's first period.
  const bool whole = f == 0.0 && pip->pi_category != CMO_POOL_CAT_CASH;
  return cm_child_factor_share(whole ? pip->pi_origbal : pip->pi_origbal * f);
}

double cm_pool_first_balance(const pool *pip) {
  if (pip->pi_factor == 0.0 && pip->pi_category != CMO_POOL_CAT_CASH) return pip->pi_origbal;
  const double f = pip->pi_cmop ? cm_child_factor_share(pip->pi_factor) : pip->pi_factor;
  return pip->pi_origbal * f;
}

int32_t cm_callbk_ocmo_override_asset_cf_fcn(OCMO *handle, void *asset) {
  const auto host = reinterpret_cast<cmo_override_asset_fcn>(handle->ocmo_override_asset_cf_fcn);
  int32_t answer = 0;
  cm_call_user_callback(handle->ocmo_cmop, [&] { answer = host(handle, asset); });
  return answer;
}

uint32_t cm_override_serv_flags(const pool *pip, bool second) {
  const cmpiserv *s = pip->pi_cmpiservp;
  if (!s) return 0;
  return second ? s->cmpiserv_flags2 : s->cmpiserv_flags;
}

mb *cm_get_override_asset_mbp(cmop deal, pool *) {
  return cm_thread_threads_active(deal) ? cm_thread_get_pool_mbp(deal) : deal->pool_mbp;
}

int32_t cm_call_override_asset_cf_fcn(cmop deal, pool *pip, cmo_override_asset_fcn fcn,
                                      void *userp, int32_t raw) {
  OCMO *handle = cm_thread_get_matriarch_cmop(deal)->ocmop;
  cmo_override_asset_state &st = cm_collat_run(deal).ovrd;
  ocmo_ovrd_asset_cf_ctrl *c = cm_set_ocmo_ovrd_asset_cf_ctrlp(deal, pip, st.ctrl);
  c->oactl_userp = userp;
  const bool parsed = pip->pi_cmop != nullptr;
  c->ovrdcf_ctrl_flag = parsed ? OCMOOVRDCF_USE_STD_CALC : OCMOOVRDCF_USE_OVERRIDE;
  if (!parsed && taken_over_incomplete(pip)) raise_asset(deal, CMO_MSG_OVRD_INCOMPLETE_ATTRIBS, pip);
  reset_state(deal, st);
  if (fcn(handle, pip) != 0) {
    cm_errdief(deal, 0, "%s", CMO_MSG_OVRD_RETURN);
    return 0;
  }
  if (raw) return 0;
  switch (c->ovrdcf_ctrl_flag) {
  case OCMOOVRDCF_USE_OVERRIDE: return use_override(deal, pip, *c, parsed);
  case OCMOOVRDCF_USE_STD_CALC: return use_std_calc(deal, pip, *c, parsed);
  default: cm_errdief(deal, 0, CMO_MSG_OVRD_FLAG, c->ovrdcf_ctrl_flag); return 0;
  }
}

ocmo_ovrd_asset_cf_ctrl *cm_set_ocmo_ovrd_asset_cf_ctrlp(
    cmop deal, pool *pip, std::unique_ptr<ocmo_ovrd_asset_cf_ctrl> &ctrlp) {
  if (!ctrlp) ctrlp = std::make_unique<ocmo_ovrd_asset_cf_ctrl>();
  ocmo_ovrd_asset_cf_ctrl &c = *ctrlp;
  c.oactl_determ_date = cm_coll_paydate_to_determdate_collatper(deal, deal->clock.coll_per1_paydate, 0);
  c.oactl_asset_provided_base_paydate = 0;
  c.oactl_asset_provided_base_factor = 0.0;
  c.oactl_override_not_allowed = cm_is_override_asset_cf_allowed(deal, pip) ? 0 : 1;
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

int32_t cm_override_asset_nextpay_shift(cmop deal, pool *pip, const mb *mbp) {
  // The block is shared by the deal's pools: dates not supplied for this pool are none.
  const int32_t *dates = mbp->mb_vpaydates;
  if (!dates || !cm_collat_run(deal).ovrd.ovrd_cf_vect_set[OCMOOVRDCF_VPAYDATES]) return 0;
  const int32_t cutoff = deal->hdr.cutoff_date;
  int32_t count = 0;
  while (count <= mbp->hd.mb_last_cf_per && dates[count] != 0 && dates[count] <= cutoff) ++count;
  if (count <= 0) return 0;
  if (!pip->pi_cmpiservp) cm_malloc_piservp(deal, pip);
  cmpiserv *sv = pip->pi_cmpiservp;
  sv->cmpiserv_flags2 &= ~CMO_SERV_MADE_BY_SEASONED;
  sv->cmpiserv_flags |= CMO_SERV_INFO;
  sv->cmpiserv_pays_before_cutoff = count;
  return count;
}

void cm_drop_paid_before_cutoff(cmop deal, const pool *pip, mb *mbp, int32_t n) {
  const cmpiserv *sv = pip->pi_cmpiservp;
  if (n > 0 && sv && sv->cmpiserv_pays_before_cutoff > 1)
    cm_ignore_reremic_mb_1per(deal, mbp, sv->cmpiserv_pays_before_cutoff - 1, 1);
}

namespace {

// Child-run set-up of the override flows: the child runs for its parent, and its
// current-balance vector starts from zero when it is to be run again.
void start_child(cmop child, int32_t zero) {
  cm_collat_run(child).running_for_parent = 1;
  if (zero) cm_zero_deal_vcurbal(child);
  cm_setup_for_run_child_deal_cf(child);
}

// The flows from the host or the standard child calculation, the child (when any) marked as an
// internal run for their length.
void supply_flows(cmop deal, pool *pip, cmop child, int32_t zero) {
  std::optional<cm_internal_child_run> mark;
  if (child) mark.emplace(child);
  const OCMO *h = cm_thread_get_matriarch_cmop(deal)->ocmop;
  int32_t standard = 1;
  if (!cm_is_pseudo_pool(pip) && h && h->ocmo_override_asset_cf_fcn)
    standard = cm_call_override_asset_cf_fcn(deal, pip, cm_callbk_ocmo_override_asset_cf_fcn,
                                             h->ocmo_override_asset_cf_userp, 0);
  if (standard) cmoi_standard_override_child_cf(deal, pip, zero);
}

} // namespace

cm_override_flows cm_fill_override_flows(cmop deal, pool *pip, mb *mbp, cmop child, int32_t zero) {
  if (child) start_child(child, zero);
  else if (!pip->pi_owner) pip->pi_owner = deal;
  if (!mbp->mb_vpaydates && (!child || deal->run.pool_to_coll_shift))
    mbp->mb_vpaydates = cmo_alloc_vector<int32_t>(
        deal, cm_thread_get_matriarch_cmop(deal)->vect_len + CMO_VECT_TAIL);
  supply_flows(deal, pip, child, zero);
  cm_override_flows got;
  got.n = cm_collat_run(deal).ovrd.ovrd_cf_n_vals;
  mbp->hd.mb_last_cf_per = static_cast<int16_t>(got.n);
  if (child) cm_collat_run(child).running_for_parent = 0;
  else got.paid_before_cutoff = cm_override_asset_nextpay_shift(deal, pip, mbp);
  return got;
}

namespace {

void prepare_override_asset_cf(cmop deal, pool *pip) {
  cm_set_ocmo_ovrd_asset_cf_ctrlp(deal, pip, cm_collat_run(deal).ovrd.ctrl);
}

} // namespace

void cm_install_override_asset_services() {
  cm_engine_services &s = cm_engine_services_table();
  s.override_asset_cf_allowed = cm_is_override_asset_cf_allowed;
  s.prepare_override_asset_cf = prepare_override_asset_cf;
}
