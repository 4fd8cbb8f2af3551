// The standard child cash flows of a re-securitised asset (see standard_child_cf.h).
#include "api/support/standard_child_cf.h"

#include <vector>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_dates.h"
#include "api/ocmo_stats.h"
#include "api/ocmo_tranchenum.h"
#include "api/handle/pmt_to_pmt_callbacks.h"
#include "clock/child_clock.h"
#include "clock/deal_clock.h"
#include "clock/tranche_dates.h"
#include "collateral/groups/pool_terms.h"
#include "collateral/run/override_assets.h"
#include "collateral/run/override_vectors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/pools.h"
#include "deal/runstate/assumption_copies.h"
#include "deal/runstate/collat_run_fields.h"
#include "collateral/run/child_runs.h"
#include "payment/interest/tranche_record.h"
#include "util/calendar.h"

const char CMO_MSG_STD_CHILD_NOT_PARSED_NOT_ALLOWED[] =
    "For deal %.200s asset %s,%s is not parsed and override asset cashfows is not allowed. "
    "Should not be skipped by altu_override_asset_parse_fcn() ";
const char CMO_MSG_STD_CHILD_NOT_PARSED[] =
    "For deal %.200s asset %s,%s is not parsed. Cashflows run allowed only with "
    "ocmo_override_asset_cf_fcn() ";
const char CMO_MSG_STD_CHILD_VECTOR_MISSING[] =
    "Internal error (STANDARD_OVERRIDE_CHILD_CF_FCN): For deal %.200s asset %s,%s child vector "
    "%d is not allocated. Need to add to ocmotv_addl_reremic_list ";

namespace {

constexpr int32_t kNoTrancheName = -1001;
constexpr double kZeroBalance = 1e-21; // the pool-record mark of a zero balance held
constexpr double kLeastFace = 0.01;
constexpr int32_t kStatsForecast = 9;  // statistics mode of a parent's asset
constexpr int32_t kTrmonthToDate = 27; // ocmo_date_convert: pay date of a tranche month
constexpr int32_t kIgnoreAbpdCfs = 4;  // cfa_reremic_cfs_special bit

// The kinds of ocmotv_name_list the vectors are taken from.
enum : int32_t {
  K_BALANCE = 3,
  K_SCHEDPRINCIPAL = 4,
  K_WRITEDOWN = 12,
  K_OPTIMALINTEREST = 14,
  K_INTSHORTPAIDBACK = 15,
  K_INTSHORTLOST = 16,
  K_INTSHORTTOACCUM = 17,
  K_INTSHORTACCUM = 18,
  K_PREPAYPENALTY = 20,
  K_COUPONCAPSHORT = 25,
  K_PAYBACKCPCAPSHORT = 27,
  K_PIKCURBAL = 31,
  K_PIKCURPMT = 32,
  K_PIKCURAMT = 33,
  K_UNREALIZED_WRITEDOWNACCUM = 35,
  K_IMPLIED_WRITEDOWN = 36,
  K_DAYS_ACCRUED = 37,
  K_COUPON = 38,
  K_PRINCSHORTPAIDBACK = 39,
  K_COLLAT_LIQUIDATED = 50,
  K_COLLAT_RECOVERED = 51,
  K_COLLAT_OPTIMALINTEREST = 65,
};


// What one call works with.
struct child_flows {
  OCMO *h;      // the handle the function was given
  pool *pip;    // the asset
  cmop d;       // the deal that holds the asset
  OCMO *c;      // the child's handle
  cmop cd;      // the child deal
  int32_t n = 0;
  std::vector<std::vector<double>> made; // sums and zeros handed over, kept for the call
};

const char *tranche_name(const pool *pip) {
  return pip->pi_pooltype_long ? pip->pi_pooltype_long : pip->pi_pooltype;
}

// A kind the child does not keep for its parents is reported once it is needed.
const double *kind(child_flows &f, int32_t k) {
  const double *v = f.c->ocmot_vkind[k];
  if (f.cd->tranche_vect_requests[k] < 2 && f.cd->losses_flag)
    cm_graded_errdief(f.d, 1, CMO_MSG_STD_CHILD_VECTOR_MISSING, f.d->deal_name.c_str(),
                      f.pip->pi_pnum, tranche_name(f.pip), k);
  return v;
}

const double *zeros(child_flows &f) {
  f.made.emplace_back(static_cast<size_t>(f.n) + 1, 0.0);
  return f.made.back().data();
}

// A kind that is passed as zeros when the child has none; checked only when it exists.
const double *kind_or_zeros(child_flows &f, int32_t k) {
  return f.c->ocmot_vkind[k] ? kind(f, k) : zeros(f);
}

void give(child_flows &f, int32_t code, const double *v) {
  cm_ovrdset_asset_vect(f.pip, code, v, f.n);
}

double face_of(const pool *pip) {
  const double bal = pip->pi_curbal;
  if (bal == kZeroBalance) return 0.0;
  return bal > kLeastFace ? bal : kLeastFace + 1e-15;
}

// The net interest shortfall of each period: what was put to the accumulated shortfall less
// what was paid back, with the coupon-cap shortfall net of its payback and the lost shortfall.
const double *net_interest_shortfall(child_flows &f) {
  const double *to = f.c->ocmot_vkind[K_INTSHORTTOACCUM];
  const double *back = f.c->ocmot_vkind[K_INTSHORTPAIDBACK];
  if (!to || !back) return zeros(f);
  const double *cap = f.c->ocmot_vkind[K_COUPONCAPSHORT];
  const double *capback = f.c->ocmot_vkind[K_PAYBACKCPCAPSHORT];
  const double *lost = f.c->ocmot_vkind[K_INTSHORTLOST];
  std::vector<double> net(static_cast<size_t>(f.n) + 1);
  for (int32_t i = 0; i <= f.n; ++i) {
    net[i] = to[i] - back[i];
    if (cap && capback) net[i] += cap[i] - capback[i];
    if (lost) net[i] += lost[i];
  }
  f.made.push_back(std::move(net));
  return f.made.back().data();
}

// Loss principal and recoveries: a collateral tranche its collateral's liquidations and
// recoveries; another tranche its writedowns (with the paid-back principal shortfall, which is
// then its recovery).
void loss_vectors(child_flows &f, bool collateral) {
  if (collateral) {
    give(f, OCMOOVRDCF_VLOSSPRINCIPAL, kind(f, K_COLLAT_LIQUIDATED));
    give(f, OCMOOVRDCF_VRECOVPRINCIPAL, kind(f, K_COLLAT_RECOVERED));
    give(f, OCMOOVRDCF_VLOSSINTEREST, zeros(f));
    return;
  }
  if (f.c->ocmot_vkind[K_PRINCSHORTPAIDBACK]) {
    const double *back = kind(f, K_PRINCSHORTPAIDBACK);
    const double *wd = f.c->ocmot_vkind[K_WRITEDOWN];
    std::vector<double> loss(static_cast<size_t>(f.n) + 1);
    for (int32_t i = 0; i <= f.n; ++i) loss[i] = (wd ? wd[i] : 0.0) + back[i];
    f.made.push_back(std::move(loss));
    give(f, OCMOOVRDCF_VLOSSPRINCIPAL, f.made.back().data());
    give(f, OCMOOVRDCF_VRECOVPRINCIPAL, back);
  } else {
    give(f, OCMOOVRDCF_VLOSSPRINCIPAL, kind(f, K_WRITEDOWN));
    give(f, OCMOOVRDCF_VRECOVPRINCIPAL, zeros(f));
  }
  give(f, OCMOOVRDCF_VLOSSINTEREST, net_interest_shortfall(f));
}

// The child tranche's pay date of each period, from the period the call starts at.
const double *pay_dates(child_flows &f) {
  const int32_t k = std::max(cm_collat_run(f.d).ovrd.ovrd_cf_month_offset, 0);
  std::vector<double> dates(static_cast<size_t>(f.n + k) + 1);
  const char *name = tranche_name(f.pip);
  for (int32_t i = 0; i <= f.n + k; ++i)
    dates[i] = ocmo_date_convert(f.c, kTrmonthToDate, i - f.c->ocmot_fcast_offset, nullptr,
                                 const_cast<char *>(name));
  f.made.push_back(std::move(dates));
  return f.made.back().data();
}

void hand_over(child_flows &f, int32_t t) {
  const bool collateral = f.c->ocmo_tr_kind && f.c->ocmo_tr_kind[t] == CMO_TK_COLLATERAL;
  const bool pseudo = cm_is_pseudo_pool(f.pip);
  give(f, OCMOOVRDCF_VPRINCIPAL, f.c->ocmot_vprincipal);
  give(f, OCMOOVRDCF_VINTEREST, f.c->ocmot_vinterest);
  give(f, OCMOOVRDCF_VCASHFLOW, f.c->ocmot_vcashflow);
  give(f, OCMOOVRDCF_VBALANCE, f.c->ocmot_vbalance);
  give(f, OCMOOVRDCF_VOPTIMALINTEREST,
       kind(f, collateral ? K_COLLAT_OPTIMALINTEREST : K_OPTIMALINTEREST));
  if (f.d->run.cmo_need_grossint) give(f, OCMOOVRDCF_VDAYS_ACCRUED, kind(f, K_DAYS_ACCRUED));
  give(f, OCMOOVRDCF_VCOUPON, kind(f, K_COUPON));
  give(f, OCMOOVRDCF_VSCHEDPRINCIPAL, kind(f, K_SCHEDPRINCIPAL));
  if (f.d->losses_flag) {
    loss_vectors(f, collateral);
    give(f, OCMOOVRDCF_VNSINTSHORT, kind_or_zeros(f, K_INTSHORTLOST));
    give(f, OCMOOVRDCF_VPERFORMING_BAL, kind(f, K_BALANCE));
    give(f, OCMOOVRDCF_VDEFINTBAL, kind_or_zeros(f, K_INTSHORTACCUM));
    give(f, OCMOOVRDCF_VPREPAYPENALTY, kind(f, K_PREPAYPENALTY));
    if (f.d->run.pool_to_coll_shift) give(f, OCMOOVRDCF_VPAYDATES, pay_dates(f));
  }
  if ((cm_override_serv_flags(f.pip, false) & CMO_SERV_PAYS_IN_KIND) || pseudo) {
    give(f, OCMOOVRDCF_VPIKCURBAL, kind_or_zeros(f, K_PIKCURBAL));
    give(f, OCMOOVRDCF_VPIKCURPMT, kind_or_zeros(f, K_PIKCURPMT));
    give(f, OCMOOVRDCF_VPIKCURAMT, kind_or_zeros(f, K_PIKCURAMT));
  }
  if ((cm_override_serv_flags(f.pip, false) & CMO_OVRD_SERV_WRITEDOWN) || pseudo) {
    give(f, OCMOOVRDCF_VUNREALIZED_WRITEDOWNACCUM, kind_or_zeros(f, K_UNREALIZED_WRITEDOWNACCUM));
    give(f, OCMOOVRDCF_VIMPLIED_WRITEDOWN, kind_or_zeros(f, K_IMPLIED_WRITEDOWN));
  }
  if (cm_override_serv_flags(f.pip, true) & CMO_OVRD_SERV2_COUPONCAP) {
    give(f, OCMOOVRDCF_VCOUPONCAPSHORT, kind_or_zeros(f, K_COUPONCAPSHORT));
    give(f, OCMOOVRDCF_VPAYBACKCPCAPSHORT, kind_or_zeros(f, K_PAYBACKCPCAPSHORT));
  }
}

// The child's run with the top deal's assumptions, keeping the tranches `selector` names.
void run_child(child_flows &f, int32_t selector) {
  f.cd->child_1st_speed_date = cm_calc_ovrdasset_cfa_apply_1st_speed_forecast_to_date(f.cd);
  cmo_update_cfassum_ptrs(f.d, 1);
  const cfassum &a = f.h->ocmo_cfassum;
  ocmo_cashflows(f.c, 0, a.cfa_speed_type, a.cfa_n_speeds, a.cfa_vspeeds, a.cfa_prepay_fcn,
                 nullptr, selector, nullptr);
}

// The child tranche priced for the face the parent holds leaves its vectors in the child's
// handle.
void price_child_tranche(child_flows &f, int32_t t) {
  const cfassum *pa = f.d->ocmop ? &f.d->ocmop->ocmo_cfassum : nullptr;
  f.c->ocmo_stats_ignore_abpd_cfs = pa && (pa->cfa_reremic_cfs_special & kIgnoreAbpdCfs) ? 1 : 0;
  struct face_basis {
    cmop deal;
    face_basis(cmop d) : deal(d) { deal->stats.face_basis = 1; }
    ~face_basis() { deal->stats.face_basis = 0; }
  } basis{f.cd};
  ocmo_stats(f.c, t, face_of(f.pip), kStatsForecast, 0.0);
}

} // namespace

int32_t ocmo_standard_override_child_cf_fcn(OCMO *handle, void *asset) {
  pool *pip = static_cast<pool *>(asset);
  cmop d = pip->pi_owner;
  ocmo_ovrd_asset_cf_ctrl *ctrl = cm_collat_run(d).ovrd.ctrl.get();
  OCMO *c = pip->pi_ocmop_child;
  if (c && c->ocmo_cmop != pip->pi_cmop) c = nullptr; // not the child's own handle
  if (!c || !ctrl) {
    const bool refused = ctrl && ctrl->oactl_override_not_allowed;
    cm_errdief(d, 0, refused ? CMO_MSG_STD_CHILD_NOT_PARSED_NOT_ALLOWED : CMO_MSG_STD_CHILD_NOT_PARSED,
               d->deal_name.c_str(), pip->pi_pnum, pip->pi_pooltype);
    return 0;
  }
  child_flows f{handle, pip, d, c, c->ocmo_cmop, 0, {}};
  const int32_t t = ocmo_tranchenum(c, tranche_name(pip));
  const int32_t base = cmo_coupdate(f.cd, 1);
  const auto *run = static_cast<const int32_t *>(ctrl->oactl_userp);
  if (run && *run) run_child(f, t == kNoTrancheName ? OCMOCFS_MEMSTORE : t);
  if (t != kNoTrancheName) {
    price_child_tranche(f, t);
    f.n = c->ocmot_matures;
    ctrl->oactl_asset_provided_base_paydate = addmo_yyyymmdd(base, -1);
    hand_over(f, t);
  }
  ctrl->ovrdcf_ctrl_flag = OCMOOVRDCF_USE_OVERRIDE;
  return 0;
}

int32_t cm_calc_ovrdasset_cfa_apply_1st_speed_forecast_to_date(cmop child) {
  cmop top = child->matriarch ? child->matriarch : child;
  const OCMO *h = top->ocmop;
  if (!h || h->ocmo_1st_speed_forecast == 0) return 0;
  const int32_t per = cm_deal_paydate_to_curper(top, static_cast<int32_t>(h->ocmo_1st_speed_forecast));
  const int32_t offset = child->parent == top ? cmo_diff_curper_to_child(top, child)
                                               : child->store.child_per_offset;
  return cm_curper_to_deal_paydate(child, per + offset);
}

void cm_install_standard_child_cf() {
  cm_set_standard_override_child_cf(&ocmo_standard_override_child_cf_fcn);
  cm_set_conv2pmt_run_test(&cm_is_conv2pmt_run);
}
