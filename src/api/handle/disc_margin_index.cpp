// ocmo_disc_margin_over_which_index: the index a tranche's discount margin is measured over.
#include "api/foundation/entry_shell.h"
#include "api/ocmo_disc_margin.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"

namespace {

const char kAboveLastIndex[] = "ocmop->ocmo_calc_disc_margin(%d) > "
                               "OCMO_DISC_MARGIN_OVER(0)+ocmo_max_n_index_info(%d) ";

// A setting of OCMO_DISC_MARGIN_OVER + k names index k; below it the index comes from the
// tranche, through the index look-ups of the tranche's coupon and their proxies, which are not
// built yet.
int32_t dm_index(OCMO *h, int32_t) {
  cmop deal = h->ocmo_cmop;
  const int32_t calc = h->ocmo_calc_disc_margin;
  if (calc < OCMO_DISC_MARGIN_OVER) {
    cm_not_supported(deal, "Discount-margin index of a tranche", "cmoi_best_indexdep");
    return 0;
  }
  const int32_t index = calc - OCMO_DISC_MARGIN_OVER;
  if (index > deal->cmo_nindex_info) {
    cm_errdief(deal, 0, kAboveLastIndex, calc, deal->cmo_nindex_info + OCMO_DISC_MARGIN_OVER);
    return 0;
  }
  return index;
}

} // namespace

extern "C" OCMO_API int32_t ocmo_disc_margin_over_which_index(OCMO *ocmop, int32_t trancheno) {
  int32_t result = 0;
  const ocmo_entry_spec spec{"OCMO_DISC_MARGIN_OVER_WHICH_INDEX",
                             "ocmo_disc_margin_over_which_index", ocmo_outsrc_rule::refused};
  const int rc = ocmo_entry(
      ocmop, spec, [&] { result = dm_index(ocmop, trancheno); }, [](ocmo_callback_fcn) {});
  return rc == 0 ? result : 0;
}
