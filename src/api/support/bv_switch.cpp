// The bond-value collateral switch (see bv_switch.h).
#include "api/support/bv_switch.h"

#include "deal/errors/errdie.h"
#include "deal/items/dealrefs.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/threads/thread_access.h"

const char CMOI_MSG_BV_NOT_SWITCHABLE[] =
    "if ocmo_use_bv_coll() is called within user's prepay fcn,  user must call "
    "ocmo_use_bv_coll(ocmop,OCMO_USE_BV_SWITCHABLE_ON) before calling ocmo_cashflows() ";
const char CMOI_MSG_BV_SWITCH_MODES[] =
    " ocmo_use_bv_coll() called within user's prepay fcn  could not use "
    "OCMO_USE_BV_SWITCHABLE_ON/OFF parameter ";

namespace {

// The stage of a run's collateral phase, in which the caller's prepayment callback runs.
constexpr int32_t kCallbackStage = 3;
// Bond-value data of this kind is not passed on to the child deals.
constexpr uint8_t kDealOnlyBvData = 2;

const OCMO *top_handle(cmop deal) { return cm_thread_get_matriarch_cmop(deal)->ocmop; }

void set_on(cmop deal, bool on, bool second_count) {
  deal->bv.bv_coll_on = on ? 1 : 0;
  deal->bv.bv_second_count = second_count ? 1 : 0;
}

// Applies the mode to the deal alone; returns the mode its children receive.
int32_t apply_mode(cmop deal, int32_t mode) {
  if (mode < 0) {
    set_on(deal, false, true);
  } else if (mode == 0) {
    set_on(deal, false, false);
  } else if (mode == CMOI_BV_ON) {
    set_on(deal, true, true);
  } else if (mode == CMOI_BV_SWITCHABLE_ON || mode == CMOI_BV_SWITCHABLE_OFF) {
    cm_collat_run(deal).bv_per_pool = mode == CMOI_BV_SWITCHABLE_ON ? 1 : 0;
  } else {
    const uint8_t data = deal->bv.has_bvinfo;
    set_on(deal, data != 0, true);
    if (data == 0 || data == kDealOnlyBvData) return 0;
  }
  return mode;
}

void apply_tree(cmop deal, int32_t mode, bool top_only) {
  const int32_t child_mode = apply_mode(deal, mode);
  if (top_only) return;
  for (const auto &ref : deal->coll.dealrefs) {
    cmop child = ref->dr_child;
    if (ref->dr_inactive || !child || child->th.worker_parent) continue;
    apply_tree(child, child_mode, false);
  }
}

} // namespace

void cmoi_use_bv_coll(cmop deal, int32_t mode) {
  const OCMO *top = top_handle(deal);
  if (top && top->ocmo_run_stage == kCallbackStage) {
    if (!cm_collat_run(deal).bv_per_pool) {
      cm_errdie(deal, 0, nullptr, CMOI_MSG_BV_NOT_SWITCHABLE, "", "");
      return;
    }
    if (mode == CMOI_BV_SWITCHABLE_ON || mode == CMOI_BV_SWITCHABLE_OFF) {
      cm_errdie(deal, 0, nullptr, CMOI_MSG_BV_SWITCH_MODES, "", "");
      return;
    }
  }
  apply_tree(deal, mode, top && top->ocmo_cluster_toplevel_only);
}

bool cmoi_bv_coll_on(const cmo *deal) { return deal->bv.bv_coll_on != 0; }
