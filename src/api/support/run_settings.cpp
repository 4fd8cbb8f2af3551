// The run settings of the deal tree.
#include "api/support/run_settings.h"

#include <algorithm>

#include "api/support/forced_conventions.h"
#include "api/support/prepaypenalty_switch.h"
#include "clock/update_history.h"
#include "deal/items/collat_fields.h"

cmo_cf_settings cmo_cf_settings_of(const OCMO *h) {
  cmo_cf_settings s;
  s.force_daycount_method = h->ocmo_cashflows_force_daycount_method;
  s.force_businessday_method = h->ocmo_cashflows_force_businessday_method;
  s.balloonext_nmonths_max = h->ocmo_balloonext_nmonths_max;
  s.buy_collat_max_remterm = h->ocmo_buy_collat_max_remterm;
  s.include_prepaypenalty = h->ocmo_cfassum.cfa_include_prepaypenalty;
  return s;
}

int32_t cmo_iset_cf_stuff(cmop deal, int32_t, const cmo_cf_settings &s) {
  const OCMO *top = deal->parent ? nullptr : deal->ocmop;
  if (top && top->ocmo_run_stage > 1) cm_reset_collat_to_step_parse(deal);
  // The collateral set-up of the run raises it to the longest remaining term of the pools.
  deal->run.cmo_buy_max_remterm = s.buy_collat_max_remterm;
  int32_t &longest = deal->coll.max_balloonext_months;
  longest = std::max(longest, s.balloonext_nmonths_max);
  if (deal->ocmop) {
    const cfa_balloonext *ext = deal->ocmop->ocmo_cfassum.cfa_vballoon_extensions;
    int32_t total = 0;
    for (int32_t k = 0; k < OCMO_MAX_BALLOON_EXTENSIONS; ++k) total += ext[k].balloonext_nmonths;
    longest = std::max({longest, ext[0].balloonext_matured_nmonths, total});
  }
  // A run may not switch on penalties the parse left out (the scenario set-up stores it).
  cmoi_validate_include_prepaypenalty_switch(deal, s.include_prepaypenalty);
  // Methods an earlier run forced are put in step with the settings too (cleared by -1).
  const bool forced_before = deal->conv.forced_dc || deal->conv.forced_bd;
  if (s.force_daycount_method != -1 || s.force_businessday_method != -1 || forced_before)
    cmo_set_force_daycount_businessday(deal, 1, s.force_daycount_method,
                                       s.force_businessday_method);
  return 0;
}

int32_t cmo_iset_cf_stuff_from_handle(cmop deal, const OCMO *handle) {
  return cmo_iset_cf_stuff(deal, 1, cmo_cf_settings_of(handle));
}
