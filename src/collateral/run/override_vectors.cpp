// The override vectors of a re-securitised asset (see override_vectors.h).
#include "collateral/run/override_vectors.h"

#include <algorithm>

#include "clock/child_clock.h"
#include "clock/deal_clock.h"
#include "collateral/groups/period_cleanup.h"
#include "collateral/groups/pool_terms.h"
#include "collateral/run/override_assets.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "util/calendar.h"

const char CMO_MSG_OVRDSET_NOT_REREMIC[] =
    "OCMO_SET_ASSET_VECT should not be called for deal %.200s non re-remic asset %s. Currently "
    "only re-remic assets override is supported. ";
const char CMO_MSG_OVRDSET_NO_BASE_DATE[] =
    "OCMO_OVRDSET_ASSET_VECT: oactl_asset_provided_base_paydate should be filled before first "
    "call within ocmo_override_asset_cf_fcn() for deal %.200s asset %s,%s";
const char CMO_MSG_OVRDSET_TOO_LONG_CHILD[] =
    "OCMO_OVRDSET_ASSET_VECT: For deal %.200s asset %s,%s. Attempt to override with cashflows "
    "length (%d) longer than max (%d) set by child deal and adjusted by allowed extension ";
const char CMO_MSG_OVRDSET_TOO_LONG_PARSE_FCN[] =
    "OCMO_OVRDSET_ASSET_VECT: For deal %.200s asset %s,%s. Attempt to override with cashflows "
    "length (%d) longer than max (%d) set by altu_override_asset_parse_fcn() and adjusted by "
    "allowed extension ";
const char CMO_MSG_OVRDSET_LENGTH_CHANGED[] =
    "OCMO_OVRDSET_ASSET_VECT: For deal %.200s asset %s,%s. Length of vector to override "
    "n_vals=%d is different from the previous call for this asset";

namespace {

constexpr int32_t kUnaligned = -999;

// Balances carry into the periods before the supplier's first entry; flows there are 0.
bool carried(int32_t code) {
  return code == OCMOOVRDCF_VBALANCE || code == OCMOOVRDCF_VPERFORMING_BAL ||
         code == OCMOOVRDCF_VDEFINTBAL || code == OCMOOVRDCF_VPIKCURBAL ||
         code == OCMOOVRDCF_VUNREALIZED_WRITEDOWNACCUM;
}

// The block vector of each amount code (VBALANCE and VPAYDATES are placed by their callers).
double *target(mb *m, int32_t code) {
  switch (code) {
  case OCMOOVRDCF_VPRINCIPAL: return m->mb_vprincipal;
  case OCMOOVRDCF_VINTEREST: return m->mb_vinterest;
  case OCMOOVRDCF_VCASHFLOW: return m->mb_vcashflow;
  case OCMOOVRDCF_VSCHEDPRINCIPAL: return m->mb_vschedprincipal;
  case OCMOOVRDCF_VOPTIMALINTEREST: return m->mb_voptimalinterest;
  case OCMOOVRDCF_VLOSSPRINCIPAL: return m->mb_vlossprincipal;
  case OCMOOVRDCF_VRECOVPRINCIPAL: return m->mb_vrecovprincipal;
  case OCMOOVRDCF_VLOSSINTEREST: return m->mb_vlossinterest;
  case OCMOOVRDCF_VPERFORMING_BAL: return m->mb_vperforming_bal;
  case OCMOOVRDCF_VPREPAYPENALTY: return m->mb_vprepaypenalty;
  case OCMOOVRDCF_VDEFINTBAL: return m->mb_vdefintbal;
  case OCMOOVRDCF_VPIKCURBAL: return m->mb_vpikcurbal;
  case OCMOOVRDCF_VPIKCURPMT: return m->mb_vpikcurpmt;
  case OCMOOVRDCF_VPIKCURAMT: return m->mb_vpikcuramt;
  case OCMOOVRDCF_VDAYS_ACCRUED: return m->mb_vdays_accrued;
  case OCMOOVRDCF_VCOUPON: return m->mb_vcoupon;
  case OCMOOVRDCF_VUNREALIZED_WRITEDOWNACCUM: return m->mb_vunrealized_writedownaccum;
  case OCMOOVRDCF_VIMPLIED_WRITEDOWN: return m->mb_vimplied_writedown;
  case OCMOOVRDCF_VCOUPONCAPSHORT: return m->mb_vcouponcapshort;
  case OCMOOVRDCF_VPAYBACKCPCAPSHORT: return m->mb_vpaybackcpcapshort;
  case OCMOOVRDCF_VNSINTSHORT: return m->mb_vnsintshort;
  default: return nullptr;
  }
}

// The vector's companion that takes a whole copy of it.
double *companion(mb *m, int32_t code) {
  if (code == OCMOOVRDCF_VLOSSPRINCIPAL) return m->mb_vdefaultamt;
  if (code == OCMOOVRDCF_VOPTIMALINTEREST) return m->mb_voptimalinterest_premod;
  return nullptr;
}

// A pool that names a child deal counts, parsed or taken over by the parse-time override (no
// pool keeps saved child schedules, which would make the latter a loan again).
bool is_reremic(const pool *pip) {
  return pip->pi_cmop || pip->pi_cmop_override || cm_is_pseudo_pool(pip);
}

int raise_asset(cmop d, const char *fmt, const pool *pip) {
  return cm_errdief(d, 0, fmt, d->deal_name.c_str(), pip->pi_pnum, pip->pi_pooltype);
}

// The months from the supplier's base pay date to the child-side pay date of the period run;
// kUnaligned when a check failed and came back.
int32_t base_offset(cmop d, pool *pip, int32_t base_paydate) {
  if (!is_reremic(pip)) {
    cm_errdief(d, 0, CMO_MSG_OVRDSET_NOT_REREMIC, d->deal_name.c_str(), pip->pi_pnum);
    return kUnaligned;
  }
  const int32_t day = base_paydate % 100;
  if (day <= 0) {
    raise_asset(d, CMO_MSG_OVRDSET_NO_BASE_DATE, pip);
    return kUnaligned;
  }
  const int32_t coll = cm_collat_run(d).ovrd.ovrd_cf_base_date;
  const int32_t paydate = cm_cdu_date_to_deal_paydate(d, cm_coll_paydate_to_cdu_date(d, coll));
  int32_t child = cm_deal_paydate_to_child_paydate(d, paydate, pip->pi_pnum, day);
  // An asset whose child deal was not parsed pays in the deal's own months.
  if (child == 0) child = paydate / 100 * 100 + day;
  return modiff_yyyymmdd(child, base_paydate);
}

// The most periods the asset may be given: the deal's cash-flow length and allowed extension,
// counted from its start period.
int32_t max_length(cmop d) {
  return d->store.cf_vectsize + std::max(d->clock.allowed_extension, 0) -
         (d->clock.startper - 1);
}

struct placement {
  int32_t skip = 0;   // supplier entries before the period run
  int32_t pad = 0;    // block periods before the supplier's entry 0
  int32_t length = 0; // last block period filled
};

// Steps of the first call and the length checks; false when nothing is to be stored.
bool place(cmop d, pool *pip, int32_t code, int32_t n, placement &at) {
  cmo_override_asset_state &st = cm_collat_run(d).ovrd;
  const bool first = st.ovrd_cf_month_offset == kUnaligned;
  if (first) {
    const int32_t base = st.ctrl ? st.ctrl->oactl_asset_provided_base_paydate : 0;
    const int32_t off = base_offset(d, pip, base);
    if (off == kUnaligned) return false;
    st.ovrd_cf_month_offset = off;
  }
  const int32_t b = st.ovrd_cf_month_offset;
  at.skip = b >= 0 ? b : 0;
  at.pad = b >= 0 ? 0 : -b;
  const int32_t cap = d->vect_len + CMO_VECT_TAIL - 1;
  n = std::min(n, cap);
  const int32_t wanted = n - at.skip + at.pad;
  at.length = std::min(wanted, cap);
  if (at.length < 1) {
    at.length = 0;
    if (code != OCMOOVRDCF_VPAYDATES) {
      st.ovrd_cf_n_vals = 0;
      return false;
    }
  }
  const int32_t most = max_length(d);
  // The pad periods alone may pass the vectors' end, when the supplier's base pay date lies
  // that far after the period run: the asset is then as long as it asked to be.
  if (at.length > most || at.pad > cap) {
    cm_errdief(d, 0, pip->pi_ocmop_child ? CMO_MSG_OVRDSET_TOO_LONG_CHILD
                                         : CMO_MSG_OVRDSET_TOO_LONG_PARSE_FCN,
               d->deal_name.c_str(), pip->pi_pnum, pip->pi_pooltype,
               at.pad > cap ? wanted : at.length, most);
    return false;
  }
  mb *m = cm_get_override_asset_mbp(d, pip);
  if (first) {
    st.ovrd_cf_n_vals = at.length;
    for (int32_t p = 0; p <= at.length; ++p) cm_cleanup_mb_1per(d, m, p);
  } else if (at.length != st.ovrd_cf_n_vals) {
    cm_errdief(d, 0, CMO_MSG_OVRDSET_LENGTH_CHANGED, d->deal_name.c_str(), pip->pi_pnum,
               pip->pi_pooltype, n);
    return false;
  }
  return true;
}

// Supplier entries skip .. skip + length - pad land in block periods pad .. length; the pad
// periods take the first of them for a carried vector, else 0.
void copy_into(double *to, const double *values, const placement &at, bool carry) {
  for (int32_t p = at.pad; p <= at.length; ++p) to[p] = values[at.skip + p - at.pad];
  for (int32_t p = 0; p < at.pad; ++p) to[p] = carry ? to[at.pad] : 0.0;
}

// Pay dates are whole yyyymmdd numbers; a pad period takes the first date moved back to it.
void copy_dates(int32_t *to, const double *values, const placement &at) {
  for (int32_t p = at.pad; p <= at.length; ++p)
    to[p] = static_cast<int32_t>(values[at.skip + p - at.pad]);
  for (int32_t p = 0; p < at.pad; ++p) to[p] = addmo_yyyymmdd(to[at.pad], p - at.pad);
}

// The balance of an asset held for its principal, else its notional balance (the ordinary
// balance then stays 0).
double *balance_target(cmop d, const pool *pip, mb *m, const placement &at) {
  if (pip->pi_pct > 0.0) {
    cmo_release(d, m->mb_vnotional);
    return m->mb_vbalance;
  }
  if (!m->mb_vnotional) m->mb_vnotional = cmo_alloc_vector<double>(d, m->hd.mb_vectsize + CMO_VECT_TAIL);
  if (m->mb_vbalance) std::fill(m->mb_vbalance, m->mb_vbalance + at.length + 1, 0.0);
  return m->mb_vnotional;
}

} // namespace

void cm_ovrdset_asset_vect(pool *pip, int32_t code, const double *values, int32_t n) {
  cmop d = pip->pi_owner;
  placement at;
  if (!place(d, pip, code, n, at) || !values) return;
  cmo_override_asset_state &st = cm_collat_run(d).ovrd;
  st.ovrd_cf_vect_set[code] = 1;
  mb *m = cm_get_override_asset_mbp(d, pip);
  if (code == OCMOOVRDCF_VPAYDATES) {
    if (m->mb_vpaydates) copy_dates(m->mb_vpaydates, values, at);
    return;
  }
  double *to = code == OCMOOVRDCF_VBALANCE ? balance_target(d, pip, m, at) : target(m, code);
  if (to) copy_into(to, values, at, carried(code));
  if (double *copy = companion(m, code)) {
    for (int32_t p = 0; p <= at.length; ++p) copy[p] = to ? to[p] : 0.0;
  }
}
