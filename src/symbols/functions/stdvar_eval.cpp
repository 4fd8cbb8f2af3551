// Standardized variables evaluated for a pool record and period.
#include "symbols/functions/stdvar_eval.h"

#include <cmath>

#include "deal/items/symvar_table.h"
#include "deal/record/deal_alloc.h"
#include "parser/front/front_state.h"
#include "symbols/functions/definevar_eval.h"
#include "util/restore_on_exit.h"

namespace {

// A permission read from the deal's standardized variable of that type. Values outside 0..3
// (a NaN included) answer 1, the models' reading of an unknown permission.
int stl_permission(cmop deal, int32_t type, pool *pip, int32_t period) {
  const int32_t slot = deal->stdvar_slots && type < CMO_N_STDVAR_SLOTS ? deal->stdvar_slots[type] : 0;
  if (slot <= 0) return 0;
  const double v = std::trunc(cm_eval_stdvar(deal, slot, period, pip));
  return v >= 0.0 && v <= 3.0 ? static_cast<int>(v) : 1;
}

} // namespace

double cm_eval_stdvar(cmop deal, int32_t slot, int32_t period, pool *pip) {
  {
    // The deal's current pool record is the caller's again on every way out of the evaluation.
    const cm_restore_on_exit<pool *> bracket(cm_front_state(deal).cur_pip, pip);
    cm_eval_dynamic_definevar_full(deal, slot, nullptr, period, 0, 0);
  }
  const symvar *entry = cm_symvar_entry(deal, slot);
  return entry ? entry->sv_value : 0.0;
}

int cm_stdvar_stl_prep_ok_all(cmop deal, pool *pip, int32_t period) {
  return stl_permission(deal, CMO_STD_STL_PREP_ALL_STATUS, pip, period);
}

int cm_stdvar_stl_def_ok_all(cmop deal, pool *pip, int32_t period) {
  return stl_permission(deal, CMO_STD_STL_DEF_ALL_STATUS, pip, period);
}
