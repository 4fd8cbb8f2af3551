// The dealref records of a parent deal.
#include "deal/items/dealrefs.h"

#include <algorithm>
#include <cstring>

#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "deal/items/mbspool_conn.h"
#include "deal/threads/thread_access.h"

const char CMO_MSG_DEALREF_N_TRANCHES[] = "DEALREF_N_TRANCHES exceeded";

cmo_collat_fields::cmo_collat_fields() = default;
cmo_collat_fields::~cmo_collat_fields() = default;

cmo_dealref *cm_find_dealref(const cmo *deal, const char *name) {
  for (const auto &r : deal->coll.dealrefs)
    if (r->dr_kinds != CMO_DEALREF_KIND_POOLSCF && r->dr_name == name) return r.get();
  return nullptr;
}

namespace {

const char kMsgDealrefNParentPips[] = "DEALREF_N_PARENT_PIPS exceeded";

// The reference kind of a collateral line naming a tranche of the child, and the mark of one to
// be linked at once when the child is parsed already.
constexpr int32_t kKindCollat = 1;
constexpr int32_t kKindLinkNow = 32;

// Adds the pool at the first empty slot unless it is there already; false when all 100 slots
// hold other pools.
bool add_pool(cmo_dealref &r, pool *pip) {
  for (pool *&slot : r.dr_pools) {
    if (slot == pip) return true;
    if (!slot) {
      slot = pip;
      return true;
    }
  }
  return false;
}

bool holds_pool(const cmo_dealref &r, const pool *pip) {
  return std::find(std::begin(r.dr_pools), std::end(r.dr_pools), pip) != std::end(r.dr_pools);
}


// A tranche named "COLLAT..." is the child's collateral tranche, which the child then has to
// build.
bool names_collat_tranche(const char *tranche) { return std::strncmp(tranche, "COLLAT", 6) == 0; }

} // namespace

cmo_dealref *cm_addto_dealref(cmop deal, const char *name, const char *tranche, pool *pip,
                              int32_t kind, int32_t) {
  cmo_dealref *r = kind == CMO_DEALREF_KIND_POOLSCF ? nullptr : cm_find_dealref(deal, name);
  if (!r) {
    deal->coll.dealrefs.push_back(std::make_unique<cmo_dealref>());
    r = deal->coll.dealrefs.back().get();
    r->dr_name = name;
  }
  // A second collateral line's pool on a child that already backs one: the tree shares a child.
  if (pip && (kind & kKindCollat) && (r->dr_kinds & kKindCollat) &&
      !holds_pool(*r, pip))
    cm_thread_get_matriarch_cmop(deal)->shared_child_seen = 1;
  if (tranche && *tranche &&
      std::find(r->dr_tranches.begin(), r->dr_tranches.end(), tranche) == r->dr_tranches.end()) {
    if (static_cast<int32_t>(r->dr_tranches.size()) >= CMO_DEALREF_N_TRANCHES) {
      cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, CMO_MSG_DEALREF_N_TRANCHES, "", "");
      return nullptr;
    }
    r->dr_tranches.emplace_back(tranche);
  }
  if (tranche && names_collat_tranche(tranche)) r->dr_make_collat_tr = 1;
  // A pool that cannot be recorded would lose its link to the child: the limit is an error.
  const bool new_pool = pip && !holds_pool(*r, pip);
  if (pip && !add_pool(*r, pip)) {
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, kMsgDealrefNParentPips, "", "");
    return nullptr;
  }
  if (new_pool && r->dr_child && (kind & kKindLinkNow))
    cm_not_supported(deal, "Linking a collateral line at once to the parsed child deal",
                     name);
  r->dr_kinds |= kind;
  return r;
}

void cm_dealrefs_drop_pool(cmop deal, const pool *pip) {
  for (const auto &r : deal->coll.dealrefs) {
    if (r->dr_excluded) continue;
    pool **end = std::remove(std::begin(r->dr_pools), std::end(r->dr_pools), pip);
    std::fill(end, std::end(r->dr_pools), nullptr);
  }
}

const cmo_dealref *cm_first_child_dealref(const cmo *deal) {
  for (const auto &r : deal->coll.dealrefs)
    if (!(r->dr_kinds & CMO_DEALREF_KIND_POOLSCF)) return r.get();
  return nullptr;
}

bool cm_has_child_dealrefs(const cmo *deal) { return cm_first_child_dealref(deal) != nullptr; }

bool cm_tree_has_child_deals(const cmo *from) {
  for (const cmo *d = from; d; d = d->next_in_tree)
    if (cm_has_child_dealrefs(d)) return true;
  return false;
}
