// ocmo_disc_margin_over_which_index: the index a tranche's discount margin is measured over.
#include "api/foundation/entry_shell.h"
#include "api/ocmo_disc_margin.h"
#include "api/support/index_dependency.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/lookups.h"

namespace {

constexpr int32_t kOwnIndex = -2;

const char kAboveLastIndex[] = "ocmop->ocmo_calc_disc_margin(%d) > "
                               "OCMO_DISC_MARGIN_OVER(0)+ocmo_max_n_index_info(%d) ";

// Below OCMO_DISC_MARGIN_OVER the index comes from the tranche: its suggested index (through
// its proxy), else the index of its first floating block; a setting of OCMO_DISC_MARGIN_OVER + k
// names index k. -2 stands for the tranche's own index.
int32_t chosen_index(OCMO *h, int32_t trno) {
  cmop deal = h->ocmo_cmop;
  const int32_t calc = h->ocmo_calc_disc_margin;
  if (calc < OCMO_DISC_MARGIN_OVER) {
    if (trno < 0 || trno > deal->items.cmo_ntranches) {
      cm_tranche_errdieno(deal, trno);
      return 0;
    }
    const trp t = cmo_trancheno_p(deal, trno);
    if (t && t->t_dm_index >= 0) return cmo_maybe_change_index_to_proxy(deal, t->t_dm_index);
    return cmoi_best_indexdep(deal, trno, nullptr);
  }
  const int32_t index = calc - OCMO_DISC_MARGIN_OVER;
  if (index > deal->cmo_nindex_info) {
    cm_errdief(deal, 0, kAboveLastIndex, calc, deal->cmo_nindex_info + OCMO_DISC_MARGIN_OVER);
    return 0;
  }
  return index;
}

int32_t dm_index(OCMO *h, int32_t trno) {
  const int32_t index = chosen_index(h, trno);
  return index == kOwnIndex ? cmoi_best_indexdep(h->ocmo_cmop, trno, nullptr) : index;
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
