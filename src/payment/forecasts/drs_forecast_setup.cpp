// The set-up and removal of reset forecasts (see payment/forecasts/drs_forecast_setup.h).
#include "payment/forecasts/drs_forecast_setup.h"

#include "clock/clock_setup.h"
#include "clock/deal_clock.h"
#include "deal/errors/not_supported.h"
#include "deal/items/definevar.h"
#include "deal/items/standardized_vars.h"
#include "deal/items/symvar_table.h"
#include "payment/forecasts/drs_forecast_list.h"
#include "payment/forecasts/drs_forecast_validation.h"
#include "symbols/functions/stdvar_eval.h"

namespace {


int32_t reinvest_end_slot(cmop deal) {
  return deal->stdvar_slots ? deal->stdvar_slots[CM_STD_REINVEST_END] : 0;
}

// The modifications whose application is not built: what they change reaches the deal through
// generated deal-language text or DRSF_INFO wrappers, and the period step's reset step that
// applies them in their month. Such a record is refused before anything changes.
struct unbuilt_kind {
  int32_t type;
  const char *what, *name;
};
constexpr unbuilt_kind kUnbuilt[] = {
    {OCMODRF_MOD_TYPE_TRANCHE, "Reset forecasts of tranches", "cm_setup_drs_fcast_tr"},
    {OCMODRF_MOD_TYPE_COLLAT, "Reset forecasts of the collateral balance",
     "cm_setup_drs_fcast_collat"},
    {OCMODRF_MOD_TYPE_TRIGGER, "Reset forecasts of trigger targets", "cm_setup_drs_fcast_trigger"},
    {OCMODRF_MOD_TYPE_EXPENSE, "Reset forecasts of expenses", "cm_setup_drs_fcast_expense"},
};

// True when every modification of the record can be applied; raises the seam otherwise.
bool all_built(cmop deal, const ocmodrf &rec) {
  for (int32_t i = 0; i < rec.ocmodrf_n_modp; ++i)
    for (const unbuilt_kind &k : kUnbuilt)
      if (rec.ocmodrf_v_modp[i]->ocmodrf_mod_type == k.type) {
        cm_not_supported(deal, k.what, k.name);
        return false;
      }
  return true;
}

// The deal dates the first set-up changes, kept in the list's head entry.
void save_deal_dates(cmop deal, cmodrfp &head, const cmodrfp *former_head) {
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
  if (m.ocmodrfm_deal_terminate_date != CM_DRF_INT_NA)
    cm_set_deal_terminate_date(deal, m.ocmodrfm_deal_terminate_date, 0);
  if (m.ocmodrfm_deal_reinv_end_date != CM_DRF_INT_NA)
    cm_set_drs_reinv_end_date(deal, m.ocmodrfm_deal_reinv_end_date);
}

} // namespace

void cm_set_drs_reinv_end_date(cmop deal, int32_t date) {
  const int32_t slot = reinvest_end_slot(deal);
  if (slot <= 0) return;
  definevar *std = nullptr;
  cm_definevarp_from_bucketno(deal, slot, nullptr, &std);
  if (std) std->std_value = date;
  // The current value, and the value each run starts from, so that runs see the new date.
  if (symvar *v = cm_symvar_entry(deal, slot)) v->sv_value = v->sv_init_value = date;
  if (date > deal->clock.reinv_end_date) cm_set_deal_reinv_end_date(deal, date);
}

int cm_setup_drs_fcast(cmop deal, const ocmodrf *rec, std::string &message) {
  if (cm_validate_user_ocmodrfp(deal, deal->cmo_drf_list.get(), rec, message, 0)) return 0;
  if (!all_built(deal, *rec)) return 0;
  const bool was_empty = !deal->cmo_drf_list;
  const int32_t per = cm_deal_paydate_to_curper(deal, rec->ocmodrf_reset_date);
  cmodrfp &entry = *cm_find_cmodrfp(deal->cmo_drf_list, per, 1);
  if (was_empty)
    save_deal_dates(deal, entry, nullptr);
  else if (&entry == deal->cmo_drf_list.get())
    save_deal_dates(deal, entry, entry.drf_next.get());
  cm_copy_ocmodrf_into(entry, *rec);
  for (ocmodrf_mod *m : entry.drf_v_mod) {
    if (m->ocmodrf_mod_type == OCMODRF_MOD_TYPE_DEAL) apply_deal(deal, m->u.ocmodrf_mod_deal);
    if (m->ocmodrf_mod_type == OCMODRF_MOD_TYPE_OPTREDEEM)
      cm_setup_drs_fcast_optredeem(deal, entry, m->u.ocmodrf_mod_optredeem);
  }
  return 1;
}

void cm_remove_drs_fcast(cmop deal) {
  const cmodrfp *head = deal->cmo_drf_list.get();
  if (!head) return;
  // Everything a deal modification moved goes back, a terminate date the deal did not have
  // included.
  cm_set_deal_terminate_date(deal, head->drf_saved_terminate_date, 0);
  if (reinvest_end_slot(deal) > 0) cm_set_drs_reinv_end_date(deal, head->drf_saved_reinv_end);
  cm_set_deal_reinv_end_date(deal, head->drf_saved_deal_reinv_end);
  cm_free_cmodrf_list(deal->cmo_drf_list);
}

int32_t cm_drs_fcast_in_progress(cmop deal) {
  const cmodrfp *e = cm_find_cmodrfp(deal->cmo_drf_list, deal->curper, 0);
  return e && e->drf_in_progress ? 1 : 0;
}
