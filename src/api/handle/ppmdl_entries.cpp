// The public entry points of the prepayment models: each runs the model's own bad-handle check
// first (its fatal message names the step as the models always have), then its work inside the
// standard entry shell, so that an error of the model lands at the caller like that of any other
// entry point and no exception leaves through the C interface.
#include "api/foundation/entry_shell.h"
#include "api/ocmo_ppmdl.h"
#include "collateral/prepaymodels/model_checks.h"
#include "collateral/prepaymodels/model_setup.h"
#include "collateral/prepaymodels/model_teardown.h"
#include "collateral/prepaymodels/rate_vectors.h"
#include "collateral/prepaymodels/run_hooks.h"

namespace {

// The fatal check of the step's own tag, then the work in the entry shell of `name`. Returns 0
// or the jump value of an error that ended the work.
template <class F> int ppmdl_entry(OCMO *h, const char *tag, const char *name, F &&work) {
  ppmdl_check_handle(h, tag);
  return ocmo_entry(h, name, std::forward<F>(work));
}

} // namespace

extern "C" OCMO_API int ocmo_ppmdl_init(OCMO *h, int32_t type) {
  return ppmdl_entry(h, "OCMO_PPMDL_INIT", "OCMO_PPMDL_INIT", [&] { ppmdl_init(h, type); });
}

extern "C" OCMO_API void ocmo_ppmdl_free(OCMO *h) {
  ppmdl_entry(h, "", "OCMO_PPMDL_FREE", [&] { ppmdl_free(h); });
}

extern "C" OCMO_API void ocmo_ppmdl_3rd_party_insert(OCMO *h, int32_t *speed_type,
                                                     int32_t *n_speeds, double **vspeeds,
                                                     ocmo_prepay_fcn_t *prepay_fcn) {
  ppmdl_entry(h, "OCMO_PPMDL_3RD_PRTY_INSERT", "OCMO_PPMDL_3RD_PARTY_INSERT",
              [&] { ppmdl_3rd_party_insert(h, speed_type, n_speeds, vspeeds, prepay_fcn); });
}

extern "C" OCMO_API void ocmo_ppmdl_3rd_party_base_case(OCMO *h) {
  ppmdl_entry(h, "OCMO_PPMDL_3RD_PARTY_BASE_CASE", "OCMO_PPMDL_3RD_PARTY_BASE_CASE",
              [&] { ppmdl_3rd_party_base_case(h); });
}

extern "C" OCMO_API void ocmo_ppmdl_restore_cfassum(OCMO *h) {
  // The restore step has always reported a bad handle under the insert step's name.
  ppmdl_entry(h, "OCMO_PPMDL_3RD_PARTY_INSERT", "OCMO_PPMDL_RESTORE_CFASSUM",
              [&] { ppmdl_restore_cfassum(h); });
}

extern "C" OCMO_API void ocmo_ppmdl_get_required_index_vect_vals(OCMO *h) {
  ppmdl_entry(h, "", "OCMO_PPMDL_GET_REQUIRED_INDEX_VECT_VALS",
              [&] { ppmdl_get_required_index_vect_vals(h); });
}
