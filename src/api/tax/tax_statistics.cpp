#include "api/tax/tax_statistics.h"

#include "deal/errors/not_supported.h"
#include "deal/items/blocks.h"
#include "deal/items/tax_info.h"

namespace {

// The tranche's tax record when the deal is a top deal opened for taxable cash flows.
const tax_tranche *taxed_record(cmop deal, int32_t trno) {
  if (deal->parent || !deal->altu || !deal->altu->altu_run_taxable_cf) return nullptr;
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_trno == trno) return t->tr_taxinfo;
  return nullptr;
}

} // namespace

bool ocm_stats_prep_res_tr_taxcf(OCMO *handle, int32_t trno) {
  const tax_tranche *x = taxed_record(handle->ocmo_cmop, trno);
  if (!x || !x->tx_trust) return true;
  // The regular and collateral tranches' income needs their tax vectors first.
  cm_not_supported(handle->ocmo_cmop, "Taxable income of a residual tranche",
                   "ocm_stats_prep_res_tr_taxcf");
  return false;
}

bool ocm_stats_calc_tr_taxcf(OCMO *handle, int32_t trno) {
  if (!taxed_record(handle->ocmo_cmop, trno)) return true;
  // The handle has no owned slots yet for the QSI, OID and taxable-income vectors.
  cm_not_supported(handle->ocmo_cmop, "Tax vectors of the statistics", "ocm_stats_calc_tr_taxcf");
  return false;
}
