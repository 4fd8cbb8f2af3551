// The run set-up of an agency pool deal.
#include "api/support/poolmbs_deal.h"

#include <cmath>
#include <string>

#include "api/support/handle_index_info.h"
#include "clock/clock_setup.h"
#include "clock/origbal_schedule.h"
#include "collateral/agencypools/agency_pool_record.h"
#include "collateral/agencypools/mbspool_connection.h"
#include "collateral/clustering/cluster_collat.h"
#include "collateral/prepaymodels/model_record.h"
#include "deal/errors/errdie.h"
#include "deal/items/blocks.h"
#include "deal/items/pool_record.h"
#include "deal/items/pools.h"
#include "deal/items/tranche_index_deps.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/index_reset.h"
#include "deal/runstate/index_subnames.h"
#include "deal/runstate/treasury_rates.h"
#include "util/calendar.h"

const char CMO_MSG_POOLMBS_MONTH[] =
    "SETUP_POOL_MBS: OCMO field ocmo_latest_mb_yymm is not set or not valid format (YYMM)";
const char CMO_MSG_POOLMBS_SETTLE[] =
    "SETUP_POOL_MBS: Settle date can't be earlier than MBS pool information date";
const char CMO_MSG_POOLMBS_SETTLE_FHLN[] =
    "SETUP_POOL_MBS: Settle date can't be earlier than MBS pool              information date. "
    "For FHL non-gold pools, this is the 15th              of the month of ocmo_latest_mb_yymm";

namespace {

constexpr double kPctTolerance = 0.00001;
// Use marks of an index that only the prepayment model uses (its own or a child's).
constexpr uint8_t kPrepayOnlyMarks[] = {CMI_USE_PREPAY, CMI_USE_CHILD_PREPAY,
                                        CMI_USE_PREPAY | CMI_USE_CHILD_PREPAY};
// Bits of the deal's prepayment-penalty setting that charge yield maintenance.
constexpr int32_t kYieldMaintenanceBits = 0x008 | 0x100;

// The first day of the pool information month, checked against the settlement.
int32_t poolinfo_date(OCMO *h, cmop deal, cmo_mbspool &s) {
  if (!deal->hdr.instruct_body) {
    const long date = h->ocmo_latest_mb_date;
    s.poolinfo_yymm = date != 0 ? conv_yyyymmdd_to_yymm(static_cast<int32_t>(date))
                                : static_cast<int32_t>(h->ocmo_latest_mb_yymm);
    s.poolinfo_date = conv_yymm_to_yyyymmdd(s.poolinfo_yymm);
  }
  const int32_t d = s.poolinfo_date;
  if (s.poolinfo_yymm == 0 || !valid_yyyymmdd(d)) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_POOLMBS_MONTH, "", "");
    return 0;
  }
  if (d > deal->settle_date) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_POOLMBS_SETTLE, "", "");
    return 0;
  }
  // FHLMC non-gold pools report their month on its 15th.
  if (deal->deal_name.find("MBS_FHLN") != std::string::npos && d + 14 > deal->settle_date) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_POOLMBS_SETTLE_FHLN, "", "");
    return 0;
  }
  return d;
}

bool prepay_only(const cmo_vindex_info *rec) {
  for (uint8_t marks : kPrepayOnlyMarks)
    if (rec->use.cmi_referenced_by_flag == marks) return true;
  return false;
}

// Every index record is emptied for the run, except, when the prepayment model supplies
// index values, the indexes only the model uses.
void reset_indexes(OCMO *h, cmop deal) {
  const ppmdl_info *info = ppmdl_info_of(h);
  const bool model_values = info && info->ppi_pmdlp;
  cm_fill_deal_extended_index_info(deal);
  for (int32_t k = 0; k <= deal->cmo_nindex_info; ++k) {
    cmo_vindex_info *rec = deal->vindex_info ? deal->vindex_info[k] : nullptr;
    if (!rec || (model_values && prepay_only(rec))) continue;
    cmo_index_reset(deal, rec);
  }
}

// An interest-only share (no principal, all the interest) among the pools.
bool has_io_share(cmop deal) {
  for (const pool *p = deal->run.pools; p; p = p->pi_next)
    if (std::fabs(p->pi_pct) < kPctTolerance && std::fabs(p->pi_int_pct - 100) < kPctTolerance)
      return true;
  return false;
}

// The pool's face: its factor times its original balance, or the factor alone for a pool other
// than cash without an original balance.
double pool_face(const pool *p, bool io_share) {
  double amount = cm_pool_balance(p);
  if (!io_share && p->pi_pct != 100) amount *= p->pi_pct / 100;
  return amount;
}

// Yield-maintenance terms refer to the Treasury curve when some period charges yield
// maintenance, whose penalty is priced from Treasury rates: the codes YM, NRM, MAX_YM_OR_ and
// MIN_YM_OR_ are the ones that carry the YM bit; a formula of their own may read them too.
bool priced_from_treasuries(const ymp *y) {
  if (y && y->ym_formula) return true;
  if (!y || !y->ym_flags) return false;
  for (int32_t i = 0; i <= y->ym_n; ++i)
    if (y->ym_flags[i] & CMO_YM_YM) return true;
  return false;
}

// The total, the working remaining terms, the adjustable-rate indexes, the yield maintenance
// and the cash-flow types.
double prepare_pools(cmop deal) {
  const bool io_share = has_io_share(deal);
  double total = 0.0;
  for (pool *p = deal->run.pools; p; p = p->pi_next) {
    total += pool_face(p, io_share);
    p->pi_remterm2 = p->pi_remterm;
    if (p->pi_armp && p->pi_armp->piarm_index_code >= 0 &&
        p->pi_armp->piarm_index_code <= deal->cmo_nindex_info)
      cm_set_index_used2(deal, p->pi_armp->piarm_index_code, nullptr, nullptr, CMI_USE_DEAL,
                         nullptr);
    if (priced_from_treasuries(p->pi_ymp) && (deal->include_prepaypenalty & kYieldMaintenanceBits))
      cmo_set_treas_refs(deal);
    cm_mbspool_fill_cftype(deal, p, 0);
  }
  return total;
}

double tranche_coupon(int8_t kind, const pool *avg) {
  switch (kind) {
  case CMO_TK_COLLAT_GROSS: return avg->pi_wac + avg->pi_servfee;
  case CMO_TK_COLLAT_SERV: return avg->pi_servfee;
  case CMO_TK_COLLAT_PO: return 0.0;
  default: return avg->pi_wac;
  }
}

// Every tranche takes the collateral total and the averaged pool's coupon; with index
// information on the handle, every index the run uses becomes a dependency of the tranche. The
// tranche record has no fields for the averaged pool's face multiplier and current balance, nor
// a reference period with a period balance: nothing reads those values here.
void fill_tranches(OCMO *h, cmop deal, double total) {
  const pool *avg = deal->clus.cmo_wavg_pip;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    t->t_bal = total;
    t->t_bal_cdu = total;
    if (avg) t->t_coupon = tranche_coupon(t->t_kind, avg);
    if (!h->ocmo_vindex_recp) continue;
    for (int32_t k = 0; k <= deal->cmo_nindex_info; ++k) {
      const cmo_vindex_info *rec = deal->vindex_info[k];
      if (rec && rec->use.cmi_used) cmo_push_index_dependency(deal, t, k, "NONAME");
    }
  }
}

} // namespace

void cmoi_setup_poolmbs_deal(OCMO *h, cmop deal) {
  cmo_mbspool &s = cm_deal_mbspool(deal);
  const int32_t d = poolinfo_date(h, deal, s);
  if (!d) return;
  deal->clock.cur_cdu_date = d;
  deal->clock.base_cdu_date = d;
  cm_apply_block_origbal_reduced_to(deal, d, CMO_PBBR_SET_CDU);
  reset_indexes(h, deal);
  const double total = prepare_pools(deal);
  cmo_fill_ocmo_vindex_info(h);
  cm_cluster_collat(deal, -1, 1);
  fill_tranches(h, deal, total);
  if (!deal->hdr.instruct_body) cm_reset_settle_info(deal);
  s.collat_total = total;
}
