// The further attributes of a tranche (see api/addlinfo/tranche_details.h).
#include "api/addlinfo/tranche_details.h"

#include "api/addlinfo/addl_info_results.h"
#include "api/addlinfo/tranche_input.h"
#include "clock/origbal_schedule.h"
#include "deal/items/blocks.h"

namespace {

enum : int32_t { kCsi = 1, kRefiLabels = 2, kReducedOrigbal = 3, kValue = 4, kFullName = 5 };

// The count of labels in retval_int; with labels, their dates in retval_vlong and the sides the
// tranche stood on in retval_vint, each buffer with room for one entry more.
int refi_labels(cmop deal, OCMO_ADDL_INFO *info, const tranche &t) {
  const auto n = static_cast<int32_t>(t.t_refi_dates.size());
  info->retval_int = n;
  if (n == 0) return 0;
  int32_t *dates = cm_addlinfo_vlong(deal, info, n + 1);
  int32_t *sides = dates ? cm_addlinfo_vint(deal, info, n + 1) : nullptr;
  if (!sides) return 1;
  for (int32_t k = 0; k < n; ++k) {
    dates[k] = t.t_refi_dates[static_cast<size_t>(k)];
    sides[k] = t.t_refi_sides[static_cast<size_t>(k)];
  }
  return 0;
}

} // namespace

int cm_addlinfo_get_tr_info(cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  const trp t = cm_addlinfo_tranche(deal, info, no);
  if (!t) return 1;
  switch (info->inpval_int) {
  case kCsi: return cm_addlinfo_identifier_list(deal, info, t->t_csis, t->t_ncsis);
  case kRefiLabels: return refi_labels(deal, info, *t);
  case kReducedOrigbal:
    info->retval_ptr2 = t->t_pbbr_kind != 0 ? cm_tr_pbbr_list(deal, t) : nullptr;
    return 0;
  case kValue: info->retval_dbl = t->t_info_value; return 0;
  case kFullName:
    if (t->t_full_name) cm_addlinfo_text(deal, info, t->t_full_name);
    return 0;
  default:
    return cm_addlinfo_fail_text(deal, info,
                                 "OCMOADDLINFO_GET_TR_INFO: Invalid inpval_int value passed  ");
  }
}
