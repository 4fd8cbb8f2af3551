// Pool record creation, the internal block's copy on write, the balance rule and freeing (see
// deal/items/pool_record.h).
#include "deal/items/pool_record.h"

#include "deal/items/dealrefs.h"
#include "deal/items/loan_data.h"
#include "deal/items/loanstat_buckets.h"
#include "deal/items/pool_cluster.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pool_stdvar_copies.h"
#include "deal/items/pool_subset_lists.h"
#include "deal/items/pool_userdata.h"
#include "deal/items/property_note_lists.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/loan_work.h"
#include "deal/items/pool_bond.h"

namespace {
// Builds pool records, gives them their internal block and takes them apart again. A new pool
// points at a shared constant block; the first writer swaps in a private copy through
// cm_pi_private_internal, and the release code asks cm_pi_internal_is_private before it frees that
// block. Freeing a pool walks down everything hung on it, and comes back to cm_free_pip for pools
// held by its servicing record or its cluster.
constexpr pi_internal not_setup_block() {
  pi_internal block{};
  block.pint_subset_state = CMO_PI_SUBSETS_NOT_SETUP;
  return block;
}
} // namespace

const pi_internal CMO_PI_INTERNAL_DUMMY_NOT_SETUP = not_setup_block();
const pi_internal CMO_PI_INTERNAL_DUMMY_SUBSET_GROUPS_SETUP = {};

namespace {

void release_block(cmop deal, void *&slot) {
  if (!slot) return;
  orvexsys_free(slot, 0, cmo_ctx(deal));
  slot = nullptr;
}

// A private internal block with what it owns: the asset information with its names, the stage
// chain, the pricing accrual and the subset-group list. The user-data word belongs to the caller.
void free_private_internal(cmop deal, pool *pip) {
  // The shared dummies are static constants that many pools can point at, so they must never reach
  // the release below.
  if (!cm_pi_internal_is_private(pip)) return;
  auto *block = const_cast<pi_internal *>(pip->pi_internalp);
  if (pi_asset_info *ai = block->pint_asset_info) {
    cmo_release(deal, ai->ai_saved_pnum);
    cmo_release(deal, ai->ai_saved_tranche);
    cmo_release(deal, block->pint_asset_info);
  }
  cm_free_arm_chain(deal, block->pint_stages);
  cmo_release(deal, block->pint_pricing_accrual);
  // This helper finds the block through pi_internalp, so it has to run before the block is
  // released and the pointer cleared.
  cm_free_piinternal_bvinfo(deal, pip);
  cm_free_pi_loandata(deal, pip, block);
  cm_free_pip_subset_list(deal, *block);
  cmo_release(deal, block);
  pip->pi_internalp = nullptr;
}

} // namespace

void cm_free_piinternal_bvinfo(cmop deal, pool *pip) {
  if (!cm_pi_internal_is_private(pip)) return;
  auto *block = const_cast<pi_internal *>(pip->pi_internalp);
  if (block->pint_vbvinfo) {
    // The count bounds this walk over the vector, so it is set to 0 only after the entries and the
    // vector are gone.
    for (int32_t k = 0; k < block->pint_n_bvinfo; ++k) {
      pi_bvresult *&r = block->pint_vbvinfo[k];
      if (!r) continue;
      cmo_release(deal, r->vbondvals);
      cmo_release(deal, r);
    }
    cmo_release(deal, block->pint_vbvinfo);
  }
  block->pint_n_bvinfo = 0;
}

void cmo_free_pi_armp(cmop deal, pi_arm *&arm) {
  if (!arm) return;
  while (pi_arm_rounding *r = arm->piarm_rounding) {
    arm->piarm_rounding = r->rnd_next;
    cmo_release(deal, r);
  }
  cmo_release(deal, arm->arm_step_months);
  cmo_release(deal, arm->arm_step_coupons);
  cmo_release(deal, arm->arm_step_servs);
  cm_free_cmpiserv(deal, arm->piarm_cmpiservp);
  cmo_release(deal, arm);
}

void cm_free_arm_chain(cmop deal, pi_arm *&first) {
  while (pi_arm *a = first) {
    first = a->piarm_next;
    cmo_free_pi_armp(deal, a);
  }
}

pool *cm_new_pip(cmop deal) {
  pool *pip = cmo_alloc_record<pool>(deal);
  if (pip) pip->pi_internalp = &CMO_PI_INTERNAL_DUMMY_NOT_SETUP;
  return pip;
}

bool cm_pi_internal_is_private(const pool *pip) {
  return pip->pi_internalp && pip->pi_internalp != &CMO_PI_INTERNAL_DUMMY_NOT_SETUP &&
         pip->pi_internalp != &CMO_PI_INTERNAL_DUMMY_SUBSET_GROUPS_SETUP;
}

pi_internal *cm_pi_private_internal(cmop deal, pool *pip) {
  if (cm_pi_internal_is_private(pip)) return const_cast<pi_internal *>(pip->pi_internalp);
  // Only NULL or one of the two dummies gets this far. Neither dummy holds pointers, so the plain
  // struct copy below cannot give two pools the same owned memory.
  const pi_internal &shared =
      pip->pi_internalp ? *pip->pi_internalp : CMO_PI_INTERNAL_DUMMY_NOT_SETUP;
  auto *block = cmo_alloc_record<pi_internal>(deal);
  if (!block) return nullptr;
  *block = shared;
  pip->pi_internalp = block;
  return block;
}

double cm_pool_balance(const pool *pip) {
  // Without an original balance the factor itself carries the amount: factor 250000 with balance 0
  // gives 250000, but 0 for a CASH pool. Factor 0.85 with balance 1000000 gives 850000.
  if (pip->pi_origbal == 0.0 && pip->pi_category != CMO_POOL_CAT_CASH) return pip->pi_factor;
  return pip->pi_factor * pip->pi_origbal;
}

void cm_free_pip(cmop deal, pool *&pip) {
  // For a note pool the slot keeps its pointer, so a caller must not take a null slot as the sign
  // that the call is done.
  if (!pip) return;
  // A note pool belongs to its note and is released with the loan's note list.
  if (cm_is_pnote_pool(pip)) return;
  if (pip->pi_cmop) cm_dealrefs_drop_pool(deal, pip);
  pip->pi_cmop = nullptr;
  release_block(deal, pip->pi_owned);
  cmo_release(deal, pip->pi_xrs_frac);
  cmo_release(deal, pip->pi_vbondvals);
  cm_release_pi_userdata(deal, pip);
  free_private_internal(deal, pip);
  cmombwork_free(deal, &pip->run.pi_workp);
  cm_free_pool_stdvar_copies(deal, pip);
  // Re-enters cm_free_pip for the pre-modification pool on the servicing record.
  cm_free_pool_side_records(deal, pip);
  cm_free_arm_chain(deal, pip->pi_armp);
  cm_free_pi_clusterp(deal, pip->pi_clusterp);
  release_block(deal, pip->pi_userp);
  cm_free_pi_bond(deal, pip->pi_bondp);
  cmo_release(deal, pip->pi_pnum_long);
  cmo_release(deal, pip->pi_pooltype_long);
  cmo_release(deal, pip->pi_loanstatp);
  cmo_free_record(deal, pip);
}
