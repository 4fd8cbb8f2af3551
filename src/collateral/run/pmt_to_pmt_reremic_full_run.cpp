// The whole-run form of a re-securitised pool paid period by period (see
// pmt_to_pmt_reremic_full_run.h).
#include "collateral/run/pmt_to_pmt_reremic_full_run.h"

#include <algorithm>
#include <optional>

#include "collateral/groups/pool_terms.h"
#include "collateral/run/child_runs.h"
#include "collateral/run/deal_curbal.h"
#include "collateral/run/override_assets.h"
#include "collateral/run/pmt_to_pmt_engines.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/group_setup.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "parser/features/derivative_assets.h"

namespace {


void copy_cell(const double *src, double *dst, int32_t q) {
  if (src && dst) dst[q] = src[q];
}

// The vectors copied whenever both blocks have them.
constexpr double *mb::*kAlways[] = {&mb::mb_vschedprincipal, &mb::mb_voptimalinterest,
                                    &mb::mb_vdays_accrued,   &mb::mb_vcoupon,
                                    &mb::mb_vcds_notional_bal, &mb::mb_vcds_notional_amort};

void copy_credit(cmop deal, const mb *f, mb *b, int32_t q, double d) {
  for (double *mb::*v : {&mb::mb_vlossprincipal, &mb::mb_vrecovprincipal, &mb::mb_vdefaultamt,
                         &mb::mb_vlossinterest, &mb::mb_vnsintshort, &mb::mb_vintrecov})
    copy_cell(f->*v, b->*v, q);
  if (f->mb_vdefintbal && b->mb_vdefintbal) {
    b->mb_vdefintbal[q] = f->mb_vdefintbal[q];
    if (q > 0) b->mb_vdefintbal[q - 1] = d;
  }
  for (int32_t i = 0; i < CMO_MB_NADDLVECTS; ++i)
    if (deal->tranche_vect_requests[ocmo_addlvect_ocmotv_list[i]])
      copy_cell(f->mb_vaddl[i], b->mb_vaddl[i], q);
}

void copy_flagged(cmop deal, const pool *pip, const mb *f, mb *b, int32_t q) {
  const bool pseudo = cm_is_pseudo_pool(pip);
  const uint32_t serv = cm_override_serv_flags(pip, false);
  if (pseudo || (serv & CMO_SERV_PAYS_IN_KIND))
    for (double *mb::*v : {&mb::mb_vpikcurbal, &mb::mb_vpikcurpmt, &mb::mb_vpikcuramt,
                           &mb::mb_vpikdefbal})
      copy_cell(f->*v, b->*v, q);
  if (pseudo || (serv & CMO_OVRD_SERV_WRITEDOWN))
    for (double *mb::*v : {&mb::mb_vunrealized_writedownaccum, &mb::mb_vimplied_writedown})
      copy_cell(f->*v, b->*v, q);
  if ((deal->items.coll_need_flags & CMO_COLL_SYM_COUPON_CAP_SHORT) &&
      (cm_override_serv_flags(pip, true) & CMO_OVRD_SERV2_COUPONCAP))
    for (double *mb::*v : {&mb::mb_vcouponcapshort, &mb::mb_vpaybackcpcapshort})
      copy_cell(f->*v, b->*v, q);
}

// The host's pay dates of the flows, kept with the whole-run flows when the host gave them.
void keep_pay_dates(cmop deal, const mb *from, mb *to) {
  if (!from->mb_vpaydates || !cm_collat_run(deal).ovrd.ovrd_cf_vect_set[OCMOOVRDCF_VPAYDATES]) return;
  const int32_t len = cm_thread_get_matriarch_cmop(deal)->vect_len + CMO_VECT_TAIL;
  to->mb_vpaydates = cmo_alloc_vector<int32_t>(deal, len);
  std::copy(from->mb_vpaydates, from->mb_vpaydates + len, to->mb_vpaydates);
}

// A swap asset that takes its reference pool's size: a CPS follows the pool's face and factor at
// its reference percentage; a CDS or TRS keeps its own balance.
void follow_reference(cmop deal, const pool *ref, pool *swap) {
  const int32_t type = swap->pi_agency;
  if (type == CMO_AGENCY_CDS || type == CMO_AGENCY_TRS) return;
  if (type != CMO_AGENCY_CPS) {
    cm_errdief(deal, 0, "Internal error: - unknown swap type ");
    return;
  }
  swap->pi_origbal = ref->pi_origbal;
  swap->pi_curbal = ref->pi_factor * ref->pi_origbal * swap->pi_cmpiservp->cmpiserv_ref_pct / 100.0;
  if (swap->pi_origbal > 0.0) swap->pi_factor = swap->pi_curbal / swap->pi_origbal;
}

// An override asset without a child deal stands at the flows' balance after the `shift`
// payments it made on or before the deal's cutoff, and the swap assets referencing it follow it.
void stand_at_flows(cmop deal, pool *pip, const mb *b, bool io, int32_t shift) {
  const double *bal = io && b->mb_vnotional ? b->mb_vnotional : b->mb_vbalance;
  pip->pi_curbal = bal[std::max(shift - 1, 0)];
  if (pip->pi_factor > 0.0) pip->pi_origbal = pip->pi_curbal / pip->pi_factor;
  if (!deal->coll.uses_ref_assets || cm_is_pseudo_pool(pip)) return;
  for (pool *q = deal->run.pools; q; q = q->pi_next)
    if (q->pi_category == CMO_POOL_CAT_SWAP && q->pi_cmpiservp && q->pi_cmpiservp->serv_ref_pip == pip)
      follow_reference(deal, pip, q);
}

} // namespace

bool cm_reremic_full_run(cmop deal, cmop child) {
  const cmo *top = cm_thread_get_matriarch_cmop(deal);
  return !child || !cm_runs_children_pmt_to_pmt(deal) ||
         (top->ocmop && top->ocmop->ocmo_override_asset_cf_fcn);
}

void cm_fill_reremic_full_run(cmop deal, pool *pip, cmop child, bool io) {
  // Without a child deal, or with one whose known flows have not started, the child's flows
  // start from nothing.
  const int32_t zero = !child || cm_collat_run(child).known_cf_per == 0 ? 1 : 0;
  mb *got = cm_get_override_asset_mbp(deal, pip);
  const cm_override_flows flows = cm_fill_override_flows(deal, pip, got, child, zero);
  const int32_t n = flows.n;
  if (!child) stand_at_flows(deal, pip, got, io, flows.paid_before_cutoff);
  // The payments made before the cutoff are dropped from the flows, as the whole run drops them.
  cm_drop_paid_before_cutoff(deal, pip, got, n);
  cmo_pmt2pmt_engine &e = cm_pmt2pmt_engine(deal, pip, false);
  cmo_mb_free_record(deal, &e.full_run);
  e.full_run = cm_cpymalloc_mbp(deal, nullptr, got);
  keep_pay_dates(deal, got, e.full_run);
  e.full_run_n = n;
}

void cm_copy_reremic_full_run_cell(cmop deal, const pool *pip, const mb *f, mb *b, int32_t q,
                                   int32_t p, bool notional, double d) {
  for (double *mb::*v : {&mb::mb_vprincipal, &mb::mb_vinterest, &mb::mb_vcashflow, &mb::mb_vbalance})
    (b->*v)[q] = (f->*v)[q];
  for (double *mb::*v : kAlways) copy_cell(f->*v, b->*v, q);
  if (b->mb_voptimalinterest_premod && f->mb_voptimalinterest)
    b->mb_voptimalinterest_premod[q] = f->mb_voptimalinterest[q];
  if (p == 1) copy_cell(f->mb_vperforming_bal, b->mb_vperforming_bal, 0);
  if (notional && f->mb_vnotional && b->mb_vnotional) {
    b->mb_vnotional[q] = f->mb_vnotional[q];
    if (q > 0) b->mb_vnotional[q - 1] = f->mb_vnotional[q - 1];
  }
  if (b->mb_vperforming_bal) b->mb_vperforming_bal[q] = b->mb_vbalance[q];
  if (deal->settings.deal_has_prepay_penalties) copy_cell(f->mb_vprepaypenalty, b->mb_vprepaypenalty, q);
  if (deal->losses_flag) copy_credit(deal, f, b, q, d);
  copy_flagged(deal, pip, f, b, q);
}
