// Reduced handles of child deals.
#include "api/handle/rump_handles.h"

#include "api/handle/free_handle.h"
#include "api/handle/handle_defaults.h"
#include "api/handle/open_deal.h"
#include "api/handle/tranche_info.h"
#include "api/support/handle_index_info.h"
#include "deal/errors/errdie.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/threads/thread_control.h"

namespace {

constexpr const char *kBadFillMsg = "CMOI_FILL_RUMP_OCMOP: bad fill_all type";
constexpr const char *kRemoveTopMsg = "Can't remove top most ocmop";

OCMO *last_of_chain(OCMO *h) {
  while (h->ocmo_next_ocmop) h = h->ocmo_next_ocmop;
  return h;
}

// The handle that takes over as parent of a handle whose parent goes: the handle of its own
// deal's parent deal when that deal has one other than the handle that goes, else the parent of
// the handle that goes.
OCMO *new_parent(const OCMO *h, const OCMO *gone) {
  cmop deal = h->ocmo_cmop;
  if (deal && deal->parent && deal->parent->ocmop && deal->parent->ocmop != gone)
    return deal->parent->ocmop;
  return gone->ocmo_parent_ocmop;
}

bool known_kind(int32_t kind) {
  return kind == CMOI_FILL_RUMP_ALL || kind == CMOI_FILL_RUMP_POOLS ||
         kind == CMOI_FILL_RUMP_TRANCHES;
}

} // namespace

OCMO *cmoi_init_rump_ocmop(cmop child) {
  OCMO *h = cmo_alloc_record<OCMO>(child);
  if (!h) return nullptr;
  h->ocmo_magic = OCMO_HANDLE_MAGIC;
  h->ocmo_cmop = child;
  child->ocmop = h;
  h->ocmo_topmost_ocmop = child->matriarch ? child->matriarch->ocmop : nullptr;
  cm_init_cfassum_ratemodp(child, &h->ocmo_cfassum.cfa_ratemod);
  cmop parent = child->parent;
  if (!parent || !parent->ocmop || !h->ocmo_topmost_ocmop) return h;
  h->ocmo_parent_ocmop = parent->ocmop;
  h->ocmo_handle_depth = parent->ocmop->ocmo_handle_depth + 1;
  h->ocmo_ocmomiscp = parent->ocmop->ocmo_ocmomiscp;
  cmoth_resource_guard guard(child, CMOTH_MUTEX_HANDLE);
  OCMO *last = last_of_chain(h->ocmo_topmost_ocmop);
  last->ocmo_next_ocmop = h;
  h->ocmo_handle_index = last->ocmo_handle_index + 1;
  return h;
}

void cmoi_fill_rump_ocmop(cmop child, int32_t kind) {
  OCMO *h = child->ocmop;
  if (!known_kind(kind)) {
    cm_errdieno(child, kBadFillMsg, kind);
    return;
  }
  if (!h) return;
  if (kind == CMOI_FILL_RUMP_ALL) ocmo_deal_fill_ocmop(h, child);
  if (kind == CMOI_FILL_RUMP_TRANCHES) ocmo_fill_tranche_info(h, child);
  if (kind == CMOI_FILL_RUMP_POOLS) {
    h->ocmo_poolsp = child->run.pools;
    h->ocmo_wavg_poolsp = child->clus.cmo_wavg_pip;
  }
  if (kind != CMOI_FILL_RUMP_ALL && h->ocmo_vindex_recp) cmo_fill_ocmo_vindex_info(h);
}

void cmoi_remove_rump_ocmop(cmop child) {
  if (!child->parent) {
    cm_errdie(child, 0, nullptr, kRemoveTopMsg, "", "");
    return;
  }
  OCMO *h = child->ocmop;
  if (!h) return;
  {
    cmoth_resource_guard guard(child, CMOTH_MUTEX_HANDLE);
    for (OCMO *p = h->ocmo_topmost_ocmop; p; p = p->ocmo_next_ocmop) {
      if (p->ocmo_next_ocmop == h) p->ocmo_next_ocmop = h->ocmo_next_ocmop;
      if (p->ocmo_parent_ocmop == h) p->ocmo_parent_ocmop = new_parent(p, h);
    }
  }
  ocmo_release_handle_parts(h);
  child->ocmop = nullptr;
  cmo_free_record(child, h);
}

void cmoi_make_tree_rump_ocmops(cmop deal) {
  for (cmop child : deal->children) {
    // A child parsed for its parent starts on the parent's handle.
    if (child->ocmop && child->ocmop->ocmo_cmop == child) continue;
    OCMO *h = cmoi_init_rump_ocmop(child);
    if (!h) return;
    child->remove_child_handle = &cmoi_remove_rump_ocmop; // the child's teardown removes it
    // The engine runs and prices the child through this handle: it starts from the handle
    // defaults (no forced conventions, the whole of a holding's principal and interest).
    ocmo_setup_ocmo_defaults(h, child);
    cmoi_fill_rump_ocmop(child, CMOI_FILL_RUMP_TRANCHES);
    cmoi_make_tree_rump_ocmops(child);
  }
  for (pool *p = deal->run.pools; p; p = p->pi_next)
    if (p->pi_cmop && p->pi_cmop->ocmop && p->pi_cmop->ocmop->ocmo_cmop == p->pi_cmop)
      p->pi_ocmop_child = p->pi_cmop->ocmop;
}
