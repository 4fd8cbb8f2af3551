// The period step's deal reset (see payment/forecasts/drs_deal_reset.h).
#include "payment/forecasts/drs_deal_reset.h"

#include "deal/errors/entity_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/irr_records.h"
#include "deal/items/payrules.h"
#include "deal/items/record_vectors.h"
#include "deal/items/symvar_table.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/forecasts/drs_forecast_list.h"
#include "payment/forecasts/drs_forecast_validation.h"
#include "payment/period/period_services.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"

namespace {

// The variable the collateral rules leave their held-back amount in.
constexpr char kHoldAmountVar[] = "#DRS___HOLD_AMT";

bool given(double v) { return v != CM_DRF_DBL_NA; }

// The entry is marked in progress while its modifications run, however they are left.
struct in_progress_mark {
  cmodrfp &entry;
  explicit in_progress_mark(cmodrfp &e) : entry(e) { entry.drf_in_progress = 1; }
  ~in_progress_mark() { entry.drf_in_progress = 0; }
  in_progress_mark(const in_progress_mark &) = delete;
  in_progress_mark &operator=(const in_progress_mark &) = delete;
};

} // namespace

void cm_handle_ocmodrfm_irr_tranche(cmop, const ocmodrf_mod_tranche &m, trp t) {
  cmo_irr &irr = *t->t_irrp;
  // The IRR's fixed rate and its block's coupon are one value (AT of the IRR record).
  if (given(m.ocmodrfm_tr_fixed_rate))
    irr.irr_rate = irr.irr_blk.blk_origcpn = m.ocmodrfm_tr_fixed_rate;
  if (given(m.ocmodrfm_tr_balance)) irr.irr_blk.blk_curbal = m.ocmodrfm_tr_balance;
}

void cm_handle_ocmodrfm_tranche(cmop deal, const ocmodrf_mod_tranche &m) {
  const int32_t trno = m.ocmodrfm_tr_trno;
  trp t = trno >= 0 && trno <= deal->items.cmo_ntranches ? cm_drsf_find_tranche(deal, trno)
                                                         : nullptr;
  if (!t) {
    cm_tranche_errdieno(deal, trno);
    return;
  }
  if (t->t_irrp) {
    cm_handle_ocmodrfm_irr_tranche(deal, m, t);
    return;
  }
  if (!given(m.ocmodrfm_tr_balance)) return;
  // A tranche without blocks has no balance of its own to set.
  if (!t->t_blocks) {
    cm_block_errdieno(deal, 0);
    return;
  }
  blkp b = cmo_link_blockp(deal, t->t_blocks);
  if (!b) return;
  const double diff = m.ocmodrfm_tr_balance - b->blk_curbal;
  b->blk_per_adj_amt -= diff;
  b->blk_curbal = m.ocmodrfm_tr_balance;
  if (diff > 0.0) cm_tranche_marks(deal, t).paiddown_per = CMO_NOT_PAID_DOWN_PER;
}

void cm_handle_ocmodrfm_collat(cmop deal, const cmodrfp &entry) {
  const paysect *rules = entry.drf_collat_rules ? entry.drf_collat_rules->section : nullptr;
  if (!rules) return;
  const bool traced = cm_dbg_window_open(deal) != 0;
  if (traced) cm_rule_trace(deal, "\nStarting DRS specific payrules ...............\n\n");
  cm_deal_period_services(deal).pay_block_princ(deal, 0, nullptr, rules->ps_blocks);
  // The rules spend the cash; what they held back stays for the posting.
  const int32_t hold = cm_symvar_lookup(deal, kHoldAmountVar);
  const symvar *v = hold >= 0 ? cm_symvar_entry(deal, hold) : nullptr;
  deal->items.rules.run.cmo_deal_cash = v ? v->sv_value : 0.0;
  if (traced) cm_rule_trace(deal, "\nFinishing DRS specific payrules ...............\n");
}

void cm_handle_possible_deal_reset(cmop deal) {
  cmodrfp *entry = cm_find_cmodrfp(deal->cmo_drf_list, deal->curper, 0);
  if (!entry) return;
  const in_progress_mark mark(*entry);
  for (const ocmodrf_mod *m : entry->drf_v_mod) {
    if (m->ocmodrf_mod_type == OCMODRF_MOD_TYPE_TRANCHE)
      cm_handle_ocmodrfm_tranche(deal, m->u.ocmodrf_mod_tranche);
    else if (m->ocmodrf_mod_type == OCMODRF_MOD_TYPE_COLLAT)
      cm_handle_ocmodrfm_collat(deal, *entry);
  }
}
