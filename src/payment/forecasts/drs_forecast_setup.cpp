// The set-up and removal of reset forecasts (see payment/forecasts/drs_forecast_setup.h).
#include "payment/forecasts/drs_forecast_setup.h"

#include <optional>
#include <vector>

#include "clock/clock_setup.h"
#include "clock/deal_clock.h"
#include "deal/input/record_reader.h"
#include "deal/items/added_entities.h"
#include "deal/items/block_records.h"
#include "deal/items/blocks.h"
#include "deal/items/definevar.h"
#include "deal/items/lookups.h"
#include "deal/items/payrules.h"
#include "deal/items/pools.h"
#include "deal/items/expenses.h"
#include "deal/items/standardized_vars.h"
#include "deal/items/triggers.h"
#include "deal/items/symvar_table.h"
#include "deal/items/record_vectors.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/index_registry.h"
#include "deal/record/teardown.h"
#include "parser/rules/rule_sections.h"
#include "parser/tranches/block_hist_stages.h"
#include "parser/tranches/block_stages.h"
#include "payment/forecasts/drs_forecast_info.h"
#include "payment/forecasts/drs_forecast_list.h"
#include "payment/forecasts/drs_forecast_text.h"
#include "payment/forecasts/drs_forecast_validation.h"
#include "payment/forecasts/internal_text.h"
#include "symbols/functions/stdvar_eval.h"

namespace {

// Applies a caller's reset forecast to the deal and takes all forecasts back again.
// cm_setup_drs_fcast checks the record, finds or makes the entry of its period, copies the
// modifications into it and applies each copy by type. Deal dates change at once, while tranche
// and collateral modifications become generated deal-language text that is parsed into block
// stages and pay rules. The first set-up saves the deal's dates in the list's head entry, and
// cm_remove_drs_fcast reads them from the head before it frees the list.
int32_t reinvest_end_slot(cmop deal) {
  return deal->stdvar_slots ? deal->stdvar_slots[CM_STD_REINVEST_END] : 0;
}

// Parses the generated NEXTSTAGE line into a forecast stage of the block, inserted by date.
void parse_forecast_stage(cmop deal, blkp b, trp t, const std::string &line) {
  const cm_internal_text input(deal, line);
  // If the line cannot be read as a record, the block keeps its stages as they are.
  if (cm_rdrec_v3(deal, 1, 0, nullptr) != 0) return;
  stagep head = &b->blk_base_stage;
  cmo_pars_blk_stages(deal, b, t, &head, STAGES_FORECAST);
}

// Takes the generated forecast stages out of the block's stage list.
void drop_forecast_stages(cmop deal, blkp b) {
  // The base stage is part of the block and is not a candidate for removal. After a removal `prev`
  // stays put, because its next stage is now one that has not been looked at.
  for (stagep prev = &b->blk_base_stage; prev->stage_next;) {
    stagep s = prev->stage_next;
    if (!s->stage_inserted) {
      prev = s;
      continue;
    }
    prev->stage_next = s->stage_next;
    // The stage is already unlinked but not yet freed, so the current stage is chosen again from
    // the remaining list before the old pointer goes stale.
    if (b->blk_cur_stage == s) cm_init_current_stagep(deal, b);
    cm_free_stage(deal, &s);
  }
}

// A group that reinvests toward a collateral balance: it has a REINVEST_PCT variable and one of
// the deal's reinvestment templates belongs to it in the current collateral period (the first
// such template is bought).
std::optional<cm_drsf_reinv_group> reinvesting_group(cmop deal, int32_t g) {
  const definevar *pct = cm_find_stdvar(deal, CM_STD_REINVEST_PCT, g);
  if (!pct) return std::nullopt;
  for (pool *p : deal->coll.v_reinv) {
    if (!p || !cm_pool_is_in_group_collatper(deal, p, g, deal->clock.collatper)) continue;
    const definevar *price = cm_find_stdvar(deal, CM_STD_REINVEST_PRICE, g);
    // The variables' names are passed on, not their values, so the generated rules evaluate them
    // when they run. Without a price variable the text "1" makes the later division leave the
    // percentage unchanged.
    return cm_drsf_reinv_group{g, pct->std_name, price ? price->std_name : "1", p->pi_pnum};
  }
  return std::nullopt;
}

// The deal dates the first set-up changes, kept in the list's head entry.
void save_deal_dates(cmop deal, cmodrfp &head, const cmodrfp *former_head) {
  // With a former head the deal's live dates may already be moved by a forecast, so the saved ones
  // are carried over instead of being read again.
  if (former_head) {
    head.drf_saved_terminate_date = former_head->drf_saved_terminate_date;
    head.drf_saved_reinv_end = former_head->drf_saved_reinv_end;
    head.drf_saved_deal_reinv_end = former_head->drf_saved_deal_reinv_end;
    return;
  }
  head.drf_saved_terminate_date = deal->clock.terminate_date;
  const int32_t slot = reinvest_end_slot(deal);
  head.drf_saved_reinv_end =
      slot > 0 ? static_cast<int32_t>(cm_eval_stdvar(deal, slot, deal->curper, nullptr)) : 0;
  head.drf_saved_deal_reinv_end = deal->clock.reinv_end_date;
}

// A deal modification acts at once, not from the reset month.
void apply_deal(cmop deal, const ocmodrf_mod_deal &m) {
  // Each date is optional: -999 leaves that date alone.
  if (m.ocmodrfm_deal_terminate_date != CM_DRF_INT_NA)
    cm_set_deal_terminate_date(deal, m.ocmodrfm_deal_terminate_date, 0);
  if (m.ocmodrfm_deal_reinv_end_date != CM_DRF_INT_NA)
    cm_set_drs_reinv_end_date(deal, m.ocmodrfm_deal_reinv_end_date);
}

} // namespace

void cm_setup_drs_fcast_tr(cmop deal, cmodrfp &entry, const ocmodrf_mod_tranche &m) {
  tranche *t = cm_drsf_find_tranche(deal, m.ocmodrfm_tr_trno);
  blkp b = t && t->t_blocks ? cmo_link_blockp(deal, t->t_blocks) : nullptr;
  if (!b) return;
  const int32_t ix = m.ocmodrfm_tr_float_indexno;
  const char *index = ix != CM_DRF_INT_NA ? cm_env_index_name(deal, ix) : nullptr;
  const std::string line =
      cm_drsf_tranche_line(m, entry.drf_reset_date, cm_drsf_coupon_floats(&m, b), index);
  deal->blocks.cmo_has_nextstage = 1;
  parse_forecast_stage(deal, b, t, line);
  // History stages are set up only when the block has none yet.
  if (!b->blk_hist_stages) cm_init_block_hist_stages(deal, b);
  // An added tranche keeps these pointers after the call, so `m` has to be the entry's own copy
  // and not the caller's record. Removal clears them before the entries are freed.
  if (cmo_addlx *x = cm_find_cmo_addlx(deal, t)) {
    x->addlx_drfp = &entry;
    x->addlx_mod = &m;
  }
}

void cm_setup_drs_fcast_collat(cmop deal, cmodrfp &entry, const ocmodrf_mod_collat &m) {
  const double B = m.ocmodrfm_collat_balance;
  // Only the marker means that no balance was given; 0 is a real target.
  if (B == CM_DRF_DBL_NA) return;
  std::vector<cm_drsf_reinv_group> groups;
  // Group numbers may have gaps, and the top number itself is included.
  for (int32_t g = 0; g <= deal->top_groupno; ++g)
    if (cm_group_at(deal, g))
      if (std::optional<cm_drsf_reinv_group> x = reinvesting_group(deal, g)) groups.push_back(*x);
  // The holder is stored before parsing, so the entry owns the section from the moment it is
  // allocated. Assigning it releases any rules the entry held before.
  entry.drf_collat_rules = std::make_unique<cm_drf_collat_rules>(deal);
  paysect *&section = entry.drf_collat_rules->section;
  section = cmo_alloc_record<paysect>(deal);
  if (!section) return;
  const std::string text = cm_drsf_collat_rules_text(B, groups);
  const cm_internal_text input(deal, text);
  cm_pars_rules(deal, section, 0, nullptr);
}

void cm_set_drs_reinv_end_date(cmop deal, int32_t date) {
  const int32_t slot = reinvest_end_slot(deal);
  // Without a REINVEST_END variable nothing changes, the deal's own reinvestment end date
  // included.
  if (slot <= 0) return;
  definevar *std = nullptr;
  cm_definevarp_from_bucketno(deal, slot, nullptr, &std);
  if (std) std->std_value = date;
  // The current value, and the value each run starts from, so that runs see the new date.
  if (symvar *v = cm_symvar_entry(deal, slot)) v->sv_value = v->sv_init_value = date;
  // The deal's own date only moves later here. If it is 20300115 and the new date is 20280115, the
  // variable takes 20280115 and the deal's date stays.
  if (date > deal->clock.reinv_end_date) cm_set_deal_reinv_end_date(deal, date);
}

int cm_setup_drs_fcast(cmop deal, const ocmodrf *rec, std::string &message) {
  // A nonzero result is a refusal. The check comes before the list is touched, so a refused record
  // adds no entry.
  if (cm_validate_user_ocmodrfp(deal, deal->cmo_drf_list.get(), rec, message, 0)) return 0;
  // Must be read before the next lookup, which can insert the first entry.
  const bool was_empty = !deal->cmo_drf_list;
  const int32_t per = cm_deal_paydate_to_curper(deal, rec->ocmodrf_reset_date);
  cmodrfp &entry = *cm_find_cmodrfp(deal->cmo_drf_list, per, 1);
  if (was_empty)
    save_deal_dates(deal, entry, nullptr);
  else if (&entry == deal->cmo_drf_list.get())
    save_deal_dates(deal, entry, entry.drf_next.get());
  cm_copy_ocmodrf_into(entry, *rec);
  // Walks the entry's copies, not the caller's record, because some of the steps keep pointers to
  // what they are given.
  for (ocmodrf_mod *m : entry.drf_v_mod) {
    if (m->ocmodrf_mod_type == OCMODRF_MOD_TYPE_DEAL) apply_deal(deal, m->u.ocmodrf_mod_deal);
    if (m->ocmodrf_mod_type == OCMODRF_MOD_TYPE_TRANCHE)
      cm_setup_drs_fcast_tr(deal, entry, m->u.ocmodrf_mod_tranche);
    if (m->ocmodrf_mod_type == OCMODRF_MOD_TYPE_COLLAT)
      cm_setup_drs_fcast_collat(deal, entry, m->u.ocmodrf_mod_collat);
    if (m->ocmodrf_mod_type == OCMODRF_MOD_TYPE_TRIGGER)
      cm_setup_drs_fcast_trigger(deal, entry, m->u.ocmodrf_mod_trigger);
    if (m->ocmodrf_mod_type == OCMODRF_MOD_TYPE_EXPENSE)
      cm_setup_drs_fcast_expense(deal, entry, m->u.ocmodrf_mod_expense);
    if (m->ocmodrf_mod_type == OCMODRF_MOD_TYPE_OPTREDEEM)
      cm_setup_drs_fcast_optredeem(deal, entry, m->u.ocmodrf_mod_optredeem);
  }
  return 1;
}

void cm_remove_drs_fcast(cmop deal) {
  const cmodrfp *head = deal->cmo_drf_list.get();
  // Without an entry there are no saved dates, so the deal's dates must not be written.
  if (!head) return;
  // Everything a deal modification moved goes back, a terminate date the deal did not have
  // included.
  cm_set_deal_terminate_date(deal, head->drf_saved_terminate_date, 0);
  if (reinvest_end_slot(deal) > 0) cm_set_drs_reinv_end_date(deal, head->drf_saved_reinv_end);
  // Has to follow the line above, which can push the deal's date out to the variable's date; this
  // puts back the saved one whatever happened there.
  cm_set_deal_reinv_end_date(deal, head->drf_saved_deal_reinv_end);
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) drop_forecast_stages(deal, b);
  for (cmo_trigger *t = deal->items.triggers; t; t = t->trig_next)
    cm_drsf_restore_expr(deal, &t->trig_targetval_expr);
  for (expp e = deal->items.cmo_expenses; e; e = e->exp_next) {
    cm_drsf_restore_expr(deal, &e->exp_formula);
    for (cmo_exp_miscval *mv = e->exp_miscvals; mv; mv = mv->emv_next)
      cm_drsf_restore_expr(deal, &mv->emv_formula);
  }
  // The added items forget the entries that modified them.
  for (cmo_addlx *x = deal->items.cmo_addlx_list; x; x = x->addlx_next) {
    x->addlx_drfp = nullptr;
    x->addlx_mod = nullptr;
  }
  // Comes last: the saved dates are read from the head, and the added items point into the entries
  // until the loop above clears them.
  cm_free_cmodrf_list(deal->cmo_drf_list);
}

int32_t cm_drs_fcast_in_progress(cmop deal) {
  // Looks up without creating, so asking does not add an entry; a period with no entry answers 0.
  const cmodrfp *e = cm_find_cmodrfp(deal->cmo_drf_list, deal->curper, 0);
  return e && e->drf_in_progress ? 1 : 0;
}
