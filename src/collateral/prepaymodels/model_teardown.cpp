// Teardown of the prepay-model record.
#include "collateral/prepaymodels/model_teardown.h"

#include <cstdlib>
#include <memory>

#include "collateral/prepaymodels/arm_indexes.h"
#include "collateral/prepaymodels/library_loading.h"
#include "collateral/prepaymodels/model_checks.h"
#include "collateral/prepaymodels/pool_walk.h"

namespace {

// The outside entry points the teardown calls to let a model release its own state.
// EsPModel (loan input, speed vector from element 1, message buffer) and EsPModel_ovx (loan,
// default-model and additional inputs, deal name, group, period count, speed vector, output
// records, error buffer, 0), called with nothing but zeros.
using espiel_release_fcn = void (*)(void *, double *, char *);
using espiel_ovx_release_fcn = int (*)(void *, void *, void *, const char *, int32_t, int32_t,
                                       double *, void *, char *, int32_t);
// An ADCO 5.0 error record: a 32-bit status followed by the error text.
struct adco_error {
  int32_t status;
  char text[512];
};
using destroy_system_fcn = void (*)(void *system, adco_error *err);

void release_outside_state(ppi_pmdl &r) {
  if (!r.main_lib.handle) return;
  const int32_t t = r.model_type;
  if (t == OCMOSPDT_PPMDL_ESPIEL) {
    if (void *f = ppmdl_entry_point(r, "EsPModel"))
      reinterpret_cast<espiel_release_fcn>(f)(nullptr, nullptr, nullptr);
  } else if (t == OCMOSPDT_PPMDL_AFT_DEFAULT) {
    if (void *f = ppmdl_entry_point(r, "EsPModel_ovx"))
      reinterpret_cast<espiel_ovx_release_fcn>(f)(nullptr, nullptr, nullptr, nullptr, 0, 0,
                                                  nullptr, nullptr, nullptr, 0);
  }
  if (t == OCMOSPDT_PPMDL_ADCO_50 || t == OCMOSPDT_PPMDL_ADCO_CREDIT) {
    // No base case makes the 5.0 system yet, so the handle handed over is NULL.
    adco_error err{};
    if (void *f = ppmdl_entry_point(r, "DestroySystem"))
      reinterpret_cast<destroy_system_fcn>(f)(nullptr, &err);
  }
}

} // namespace

void ppmdl_free(OCMO *h) {
  ppmdl_check_handle(h, "");
  std::unique_ptr<ppmdl_info> info(ppmdl_info_of(h));
  if (!info) return;
  if (ppi_pmdl *r = info->ppi_pmdlp.get()) {
    ppmdl_count_npools(h, free_ppmdl_arm_coup_vect);
    release_outside_state(*r);
    r->main_lib.close();
    r->abs_lib.close();
  }
  // The record's vectors, copies, tables and loan records go with it.
  info->ppi_pmdlp.reset();
  h->ocmo_ppmdl_infop = nullptr;
  // The assumption record is a zero-filled C block the caller fills; it goes with the model.
  std::free(h->ocmo_ppmdl_assump);
  h->ocmo_ppmdl_assump = nullptr;
}
