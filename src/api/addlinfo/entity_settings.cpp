// The group and entity settings requests (see api/addlinfo/entity_settings.h).
#include "api/addlinfo/entity_settings.h"

#include <string>

#include "api/addlinfo/addl_info.h"
#include "api/addlinfo/addl_info_results.h"
#include "api/handle/tranche_info.h"
#include "clock/update_history.h"
#include "deal/errors/not_supported.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/forecasts/added_items.h"

namespace {

constexpr int32_t kAllInputs = CM_INPVAL_INT | CM_INPVAL_PTR | CM_INPVAL_STR | CM_INPVAL_DATE |
                               CM_INPVAL_DBL | CM_INPVAL_PIP;

constexpr char kGroupNewPrefix[] = "OCMOADDLINFO_SET_ADDL_GROUP/SET_ADDL_GROUP_NEW: ";

int fail_with(cmop deal, OCMO_ADDL_INFO *info, const char *prefix, const char *text) {
  return cm_addlinfo_fail_text(deal, info, (std::string(prefix) + text).c_str());
}

// Refuses a structural change from inside a caller's callback of the run: the per-period
// information callback and the replacement callback of a BUY_COLLAT purchase. `prefix` heads
// the messages of request 182.
int outside_callbacks(cmop deal, OCMO_ADDL_INFO *info, const char *prefix = "") {
  const cmo_period_run &pr = cm_period_run(deal);
  if (pr.info_1period_phase != 0)
    return fail_with(deal, info, prefix, "could not be called within ocmo_info_1period_fcn");
  if (pr.replace_buy_collat_running)
    return fail_with(deal, info, prefix, "could not be called within ocmo_replace_buy_collat");
  return 0;
}

// A new subset group is named and given its pools.
int named_with_pools(cmop deal, OCMO_ADDL_INFO *info, const char *prefix) {
  if (!info->inpval_str) return fail_with(deal, info, prefix, "inpval_str can't be NULL");
  if (!info->inpval_ptr) return fail_with(deal, info, prefix, "inpval_ptr can't be NULL");
  return 0;
}

// Checks of a new subset group before it would be made: request 236/201 asks about the
// callbacks first, 182/1 after its inputs.
int entity_group_new_checks(cmop deal, OCMO_ADDL_INFO *info) {
  return outside_callbacks(deal, info) ||
         cm_addlinfo_inputs_zero(deal, info,
                                 CM_INPVAL_INT | CM_INPVAL_DATE | CM_INPVAL_DBL | CM_INPVAL_PIP) ||
         named_with_pools(deal, info, "");
}

int group_new_checks(cmop deal, OCMO_ADDL_INFO *info) {
  return cm_addlinfo_inputs_zero(deal, info, CM_INPVAL_INT) ||
         named_with_pools(deal, info, kGroupNewPrefix) ||
         outside_callbacks(deal, info, kGroupNewPrefix);
}

int subset_group_seam(cmop deal) {
  cm_not_supported(deal, "Additional subset groups", "cmo_add_addl_subset_group");
  return 1;
}

// After a structural change the next run starts from the changed deal: the collateral goes back
// to its state after parsing, and the handle shows the deal's tranches as they are now.
void stage_reset(OCMO *ocmop, cmop deal) {
  if (ocmop->ocmo_run_stage > 1) {
    cm_reset_collat_to_step_parse(deal);
    ocmop->ocmo_run_stage = 1;
  }
  ocmo_fill_tranche_info(ocmop, deal);
}

// Adding or removing items copies the deal's new tranche number into the handle: its
// per-tranche arrays, sized by the old number, are released before the change.
void remove_items(OCMO *ocmop, cmop deal) {
  ocmo_release_tranche_info(ocmop, deal);
  cm_remove_all_addl_entity(deal);
  stage_reset(ocmop, deal);
}

int remove_all(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info) {
  if (outside_callbacks(deal, info) || cm_addlinfo_inputs_zero(deal, info, kAllInputs)) return 1;
  remove_items(ocmop, deal);
  return 0;
}

// Codes 301 and 302: the number of the new item, or 0 with the reason handed back as text.
int add_item(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t kind) {
  if (outside_callbacks(deal, info) ||
      cm_addlinfo_inputs_zero(deal, info, kAllInputs & ~CM_INPVAL_STR))
    return 1;
  std::string message;
  const int32_t tranches = deal->items.cmo_ntranches;
  ocmo_release_tranche_info(ocmop, deal);
  info->retval_int = cm_add_addl_item(deal, kind, info->inpval_str, &message);
  // A failed add is taken back, but a changed tranche count must never outlive the arrays.
  const bool made = info->inpval_str && info->retval_int > 0;
  if (made || deal->items.cmo_ntranches != tranches) stage_reset(ocmop, deal);
  else ocmo_fill_tranche_info(ocmop, deal);
  if (!message.empty()) cm_addlinfo_text(deal, info, message.c_str());
  return 0;
}

int addl_entity(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  if (deal->parent) return cm_addlinfo_fail_text(deal, info, "only supported for top deal");
  switch (no) {
  case SET_ADDL_ENTITY_REMOVE: return remove_all(ocmop, deal, info);
  case SET_ADDL_ENTITY_TRANCHE_NEW: return add_item(ocmop, deal, info, CMO_ADDLX_TRANCHE);
  case SET_ADDL_ENTITY_EXPENSE_NEW: return add_item(ocmop, deal, info, CMO_ADDLX_EXPENSE);
  case SET_ADDL_ENTITY_GROUP_NEW:
    return entity_group_new_checks(deal, info) ? 1 : subset_group_seam(deal);
  case SET_ADDL_ENTITY_GROUP_ADD_ASSETS: return subset_group_seam(deal);
  default:
    return cm_addlinfo_fail_text(deal, info, "OCMOADDLINFO_SET_ADDL_ENTITY: incorrect addl_info_no");
  }
}

// Code 182: sub-operation 0 removes every added item; making subset groups is not built (its
// checks are).
int addl_group(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  if (deal->parent) return cm_addlinfo_fail_text(deal, info, "only supported for top deal");
  if (cm_addlinfo_inputs_zero(deal, info, CM_INPVAL_DBL)) return 1;
  switch (no) {
  case SET_ADDL_GROUP_REMOVE:
    if (cm_addlinfo_inputs_zero(deal, info, CM_INPVAL_INT)) return 1;
    if (info->inpval_str)
      return cm_addlinfo_fail_text(
          deal, info, "OCMOADDLINFO_SET_ADDL_GROUP/SET_ADDL_GROUP_REMOVE: inpval_str must be NULL");
    if (info->inpval_ptr)
      return cm_addlinfo_fail_text(
          deal, info, "OCMOADDLINFO_SET_ADDL_GROUP/SET_ADDL_GROUP_REMOVE: inpval_ptr must be NULL");
    remove_items(ocmop, deal);
    return 0;
  case SET_ADDL_GROUP_NEW:
    return group_new_checks(deal, info) ? 1 : subset_group_seam(deal);
  case SET_ADDL_GROUP_ADD_ASSETS: return subset_group_seam(deal);
  default:
    return cm_addlinfo_fail_text(deal, info, "OCMOADDLINFO_SET_ADDL_GROUP: incorrect addl_info_no ");
  }
}

} // namespace

int cm_addlinfo_entity_settings(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                                int32_t no) {
  if (type == OCMOADDLINFO_SET_ADDL_ENTITY) return addl_entity(ocmop, deal, info, no);
  if (type == OCMOADDLINFO_SET_ADDL_GROUP) return addl_group(ocmop, deal, info, no);
  return cm_addlinfo_fail(deal, info, "OCMOADDLINFO type %d is not supported yet", type);
}
