// Run hooks for insert, base case and restore.
#include "collateral/prepaymodels/run_hooks.h"

#include <algorithm>
#include <cstring>

#include "api/ocmo_cashflows.h"
#include "collateral/prepaymodels/demo_model.h"
#include "collateral/prepaymodels/espiel_model.h"
#include "collateral/prepaymodels/model_checks.h"
#include "collateral/prepaymodels/orvexppf_model.h"
#include "collateral/prepaymodels/pool_walk.h"
#include "collateral/prepaymodels/rate_vectors.h"
#include "deal/errors/not_supported.h"
#include "deal/record/deal.h"

namespace {

// Swaps a run's speed settings for those of the built-in model and later puts the caller's back.
// The steps share the top handle's model record: the base case fills its rate vectors and stores
// the prepayment function, insert saves the caller's values in it and hands out its speed vector
// and function, and restore writes the saved values back. Insert passes on whatever function the
// record holds, so the base case has to come before a run that needs one. The copies_taken flag
// ties each restore to an insert that saved something.
constexpr const char *kOtherModelMsg =
    "OCMO_CASHFLOWS (PPMDL): can't select another OCMO built-in Prepay model;  call ocmo_deal() "
    "with ocmomisc_alteruse to init Prepay model and its index dependencies";
constexpr const char *kInterferesMsg =
    "OCMO_CASHFLOWS (PPMDL): your application's Prepay model interferes with built-in Prepay "
    "model";
constexpr const char *kNoInfoRestoreMsg =
    "OCMO_CASHFLOWS (OCMO_PPMDL): unable to restore user's scaling settings for CFASSUM "
    "structure.";
constexpr const char *kNoRecordRestoreMsg =
    "OCMO_CASHFLOWS (PPMDL): unable to restore user's scaling settings for CFASSUM structure.";

// The types from ORVEXPPF to AFT_DEFAULT are tested as one numeric range, so a type numbered
// between them counts as a model too.
bool is_model_speed_type(int32_t t) {
  return t == OCMOSPDT_PPMDL_DEMO || t == OCMOSPDT_PPMDL_ADCO_MBS || t == OCMOSPDT_PPMDL_ESPIEL ||
         (t >= OCMOSPDT_PPMDL_ORVEXPPF && t <= OCMOSPDT_PPMDL_AFT_DEFAULT);
}

bool is_credit_model(int32_t t) {
  return t == OCMOSPDT_PPMDL_ADCO_CREDIT || t == OCMOSPDT_PPMDL_AFT_DEFAULT;
}

// The top handle's record, or NULL after the missing-model message of the step.
ppi_pmdl *top_record(OCMO *h, const char *no_info, const char *no_record) {
  const OCMO *t = ppmdl_top_handle(h);
  const ppmdl_info *info = t ? ppmdl_info_of(t) : nullptr;
  if (info && info->ppi_pmdlp) return info->ppi_pmdlp.get();
  ppmdl_raise(h->ocmo_cmop, info ? no_record : no_info);
  return nullptr;
}

void take_copies(ppi_pmdl &r, const OCMO &t, int32_t n, const double *v) {
  // Old copies go first, so a vector that this run lacks leaves nothing from an earlier run to be
  // written back.
  r.multiplier.clear();
  r.saved_defaults.clear();
  r.saved_severity.clear();
  r.saved_delinq.clear();
  // The speeds come from the run's own arguments, the loss vectors below from the top handle's
  // assumptions.
  if (v) r.multiplier.take(n, v);
  const cfassum &a = t.ocmo_cfassum;
  if (a.cfa_loss_vdefaults) r.saved_defaults.take(a.cfa_loss_n_defaults, a.cfa_loss_vdefaults);
  if (a.cfa_loss_vseverity) r.saved_severity.take(a.cfa_loss_n_severity, a.cfa_loss_vseverity);
  if (a.cfa_vdelinq_rates) r.saved_delinq.take(a.cfa_n_delinq_rates, a.cfa_vdelinq_rates);
  r.copies_taken = true;
}

// Writes a saved copy back: the count, and count + 1 values into the target vector, no more
// than `room` values (the record's own speed vector holds 361; a caller's vector is taken to
// hold what the caller gave).
void write_back(const ppmdl_saved_vect &saved, int32_t &count, double *target, size_t room) {
  if (!saved.set) return;
  const size_t n = std::min(saved.values.size(), room);
  // A vector holds one element more than its count: 13 saved values give count 12. With room for
  // 361, a copy of 401 values is cut to 361 and the count becomes 360. The count is set even when
  // there is no target.
  count = static_cast<int32_t>(n) - 1;
  if (target) std::copy(saved.values.begin(), saved.values.begin() + static_cast<long>(n), target);
}

} // namespace

void ppmdl_3rd_party_insert(OCMO *h, int32_t *st, int32_t *n, double **v,
                                 ocmo_prepay_fcn_t *pf) {
  if (!h || h->ocmo_magic != OCMO_HANDLE_MAGIC) ppmdl_fatal("OCMO_PPMDL_3RD_PRTY_INSERT: bad ocmop");
  if (!is_model_speed_type(*st)) return;
  ppi_pmdl *r = top_record(h, CMO_MSG_PPMDL_NO_INFO, CMO_MSG_PPMDL_NO_RECORD);
  if (!r) return;
  cmop deal = h->ocmo_cmop;
  if (*st != r->model_type) ppmdl_raise(deal, kOtherModelMsg);
  // Credit models may run beside the application's own prepayment function; the other models
  // replace it, so having both is an error.
  if (*pf && !is_credit_model(r->model_type)) ppmdl_raise(deal, kInterferesMsg);
  const bool base_case = h->ocmo_ith_scenario == OCMO_CASHFLOWS_PPMDL_BASE_CASE_SCENARIO;
  // The copies must be taken before the swap below overwrites *n and *v. Base-case runs and child
  // deals are left out because they reach the same top record and would replace the values saved
  // for the top run.
  if (!base_case && !deal->parent) take_copies(*r, *ppmdl_top_handle(h), *n, *v);
  // A credit model leaves the caller's speeds in place and only supplies its function, when the
  // caller gave none and this is not the base case.
  if (!is_credit_model(*st)) {
    *st = OCMOSPDT_SMM;
    *n = r->month_count;
    *v = r->speed_vect.data();
    *pf = r->prepay_fcn;
  } else if (is_credit_model(r->model_type) && !*pf && !base_case) {
    *pf = r->prepay_fcn;
  }
  // The loan records are refreshed for each served pool first; then those of pools the walk no
  // longer reaches are dropped.
  ppmdl_count_npools(h, ppmdl_3rd_party_loan_setup);
  ppmdl_drop_unvisited_loans(h, *r);
}

void ppmdl_3rd_party_base_case(OCMO *h) {
  ppi_pmdl *r = ppmdl_checked_record(h, "OCMO_PPMDL_3RD_PARTY_BASE_CASE");
  if (!r) return;
  // The rates are filled before any model's per-pool base case runs, so that step finds current
  // values in the record.
  ppmdl_get_required_index_vect_vals(h);
  switch (r->model_type) {
  case OCMOSPDT_PPMDL_DEMO:
    ppmdl_count_npools(h, wrap_demo_loan_base_case);
    r->prepay_fcn = wrap_demo_prepay_fcn;
    return;
  case OCMOSPDT_PPMDL_ORVEXPPF:
    ppmdl_count_npools(h, wrap_orvexppf_loan_base_case);
    r->prepay_fcn = wrap_orvexppf_prepay_fcn;
    return;
  case OCMOSPDT_PPMDL_ADCO_MBS:
  case OCMOSPDT_PPMDL_ADCO_ABS:
  case OCMOSPDT_PPMDL_ADCO_MBS_ABS:
  case OCMOSPDT_PPMDL_ADCO_50:
  case OCMOSPDT_PPMDL_ADCO_CREDIT:
    cm_not_supported(h->ocmo_cmop, "ADCO base case", "wrap_adco_loan_base_case");
    return;
  case OCMOSPDT_PPMDL_ESPIEL:
    ppmdl_count_npools(h, wrap_espiel_loan_base_case);
    r->prepay_fcn = wrap_espiel_prepay_fcn;
    return;
  case OCMOSPDT_PPMDL_AFT_DEFAULT:
    ppmdl_count_npools(h, wrap_espiel_loan_base_case);
    // The pools have had the ESPIEL base case by now, but the record's prepayment function is left
    // as it was.
    cm_not_supported(h->ocmo_cmop, "AFT default model", "wrap_aft_default");
    return;
  default:
    ppmdl_raise(h->ocmo_cmop, "OCMO_PPMDL_3RD_PARTY_BASE_CASE: prepay model not yet programmed");
  }
}

void ppmdl_restore_cfassum(OCMO *h) {
  if (!h || h->ocmo_magic != OCMO_HANDLE_MAGIC)
    ppmdl_fatal("OCMO_PPMDL_3RD_PARTY_INSERT: bad ocmop");
  ppi_pmdl *r = top_record(h, kNoInfoRestoreMsg, kNoRecordRestoreMsg);
  if (!r || !r->copies_taken) return;
  // Cleared before writing, so a second restore without a new insert does nothing.
  r->copies_taken = false;
  cfassum &a = ppmdl_top_handle(h)->ocmo_cfassum;
  // When the assumptions point at the record's own speed vector, its size limits the write.
  // Otherwise the target is the caller's vector, which gets back as many values as were saved from
  // it.
  const bool own_vector = a.cfa_vspeeds == r->speed_vect.data();
  write_back(r->multiplier, a.cfa_n_speeds, a.cfa_vspeeds,
             own_vector ? r->speed_vect.size() : r->multiplier.values.size());
  write_back(r->saved_defaults, a.cfa_loss_n_defaults, a.cfa_loss_vdefaults,
             r->saved_defaults.values.size());
  write_back(r->saved_severity, a.cfa_loss_n_severity, a.cfa_loss_vseverity,
             r->saved_severity.values.size());
  write_back(r->saved_delinq, a.cfa_n_delinq_rates, a.cfa_vdelinq_rates,
             r->saved_delinq.values.size());
}
