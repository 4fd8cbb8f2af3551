// ARM index declarations and the release of ARM coupon vectors.
#include "collateral/prepaymodels/arm_indexes.h"

#include "collateral/prepaymodels/model_checks.h"
#include "collateral/prepaymodels/model_setup.h"
#include "collateral/prepaymodels/pool_walk.h"
#include "collateral/prepaymodels/rate_vectors.h"
#include "deal/record/index_registry.h"

void ppmdl_arm_index_setup(OCMO *h, const char *, pool *p, int32_t, int32_t, int32_t) {
  ppi_pmdl *r = ppmdl_checked_record(h, "PPMDL_ARM_INDEX_SETUP");
  if (!r) return;
  cmop deal = h->ocmo_cmop;
  const uint8_t state = deal->run.prepay_def_setup;
  for (const pi_arm *a = p->pi_armp; a; a = a->piarm_next) {
    const int32_t i = a->piarm_index_code;
    // A number out of range has the deal's extended index information filled, then is tested
    // again. The deal's count is itself a valid number, while index_table_len already lies outside
    // `declared`.
    if (i < 0 || i > deal->cmo_nindex_info) cm_fill_deal_extended_index_info(deal);
    if (i < 0 || i > deal->cmo_nindex_info || i >= r->index_table_len) continue;
    if (r->declared[static_cast<size_t>(i)]) continue;
    // The declaring state holds for this one call; the deal's own state is back before the next
    // step.
    deal->run.prepay_def_setup = CMO_PPDEF_DECLARING;
    ppmdl_declare_index(deal, *r, i);
    deal->run.prepay_def_setup = state;
  }
}

void free_ppmdl_arm_coup_vect(OCMO *h, const char *, pool *p, int32_t, int32_t, int32_t) {
  // Tested ahead of the record check, so a pool without ARM steps never gets as far as that check.
  if (!p->pi_armp || !ppmdl_is_ever_true_arm(p)) return;
  ppi_pmdl *r = ppmdl_checked_record(h, "FREE_PPMDL_ARM_COUP_VECT");
  if (!r) return;
  if (ppmdl_loan *loan = ppmdl_loan_of(*r, p)) loan->arm_coup_vect.reset();
}
