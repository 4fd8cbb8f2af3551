// Pool support across parent and child deals: which re-securitised pools of the deal on a
// handle draw cash, through chains of child deals, from one ordinary pool anywhere in the tree.
//
// A pool P of deal X supports a tranche T of deal D when D is X and P lies in the collateral
// group of one of T's blocks (at any collateral period), or when D holds a re-securitised pool R
// that lies in such a group of T and P supports the child tranche that R stands for. With the
// all-pools flag every pool counts as lying in every group, so that only the chains of
// re-securitised pools decide.
//
// The answers of one query are memoised per deal and tranche number in a record of the query
// itself, so a deal reached through several paths is searched once per tranche and no memo is
// left in the shared deal records. The group test evaluates subset-group formulas in those
// records all the same, so the workers of a threaded cash-flow run ask one at a time.
//
// The result list belongs to the environment the query runs in (a worker's own copy, else the
// deal's), which frees it; the next query on that environment overwrites it.
#include <cstring>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "api/foundation/entry_shell.h"
#include "api/ocmo_queries.h"
#include "api/utility/pool_support.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/items/dealrefs.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/thread_control.h"
#include "parser/lexer/item_names.h"

namespace {

constexpr const char kNullPool[] =
    " ocmo_parent_pips_supported_by_child_pip(): incorrect POOL_INFO parameter = NULL";
constexpr const char kBadFlag[] =
    " ocmo_parent_pips_supported_by_child_pip(): incorrect third parameter - must be 0 or 1";

// Memo bytes of a tranche: not yet known, not supported, supported.
enum : uint8_t { MEMO_UNKNOWN = 0, MEMO_NO = 1, MEMO_YES = 2 };

// One query: the deal it is asked of (its errors are reported there, where the entry point
// runs), the target deal and pool, the flag, and per deal its memo by tranche number.
struct support_query {
  cmop asked;
  cmop target;
  pool *pip;
  int32_t all_pools;
  std::unordered_map<const cmo *, std::vector<uint8_t>> memo;
};

// The deal's references that the walk follows: parsed children, neither inactive worker copies
// nor the pool workers' copies of the deal itself.
bool followed(const cmo_dealref &ref) {
  return !ref.dr_inactive && !(ref.dr_kinds & CMO_DEALREF_KIND_POOLSCF);
}

// The referencing pools of a reference, up to the first empty slot.
int32_t n_pools(const cmo_dealref &ref) {
  int32_t n = 0;
  while (n < CMO_DEALREF_MAX_POOLS && ref.dr_pools[n]) ++n;
  return n;
}

// The tranche of the child deal that a re-securitised pool stands for, found by the tranche
// name the pool line carries. A name that is no tranche of the child raises "Bad tranche# %d "
// on the deal of the query.
trp child_tranche(const support_query &q, cmop child, const pool *resec) {
  char name[sizeof resec->pi_pooltype];
  std::memcpy(name, resec->pi_pooltype, sizeof name);
  name[sizeof name - 1] = '\0';
  const int32_t trno = get_tranche_int_choice(child, name);
  for (trp t = child->items.cmo_trp_list; t; t = t->t_next)
    if (t->t_trno == trno) return t;
  cm_tranche_errdieno(q.asked, trno);
  return nullptr;
}

int32_t supports(support_query &q, cmop deal, trp t);

// Whether some re-securitised pool of the deal that directly supports T stands for a child
// tranche that the query's pool supports.
bool supported_through_children(support_query &q, cmop deal, trp t) {
  for (const auto &ref : deal->coll.dealrefs) {
    if (!followed(*ref) || !ref->dr_child) continue;
    for (int32_t i = 0; i < n_pools(*ref); ++i) {
      pool *resec = ref->dr_pools[i];
      if (!cm_pip_support_tranche_direct(deal, t, resec, q.all_pools, 0, 0)) continue;
      const trp child_t = child_tranche(q, ref->dr_child, resec);
      if (child_t && supports(q, ref->dr_child, child_t)) return true;
    }
  }
  return false;
}

// The memo byte of a deal's tranche, the deal's memo made on first use.
uint8_t &memo_of(support_query &q, cmop deal, trp t) {
  std::vector<uint8_t> &bytes = q.memo[deal];
  const auto k = static_cast<size_t>(t->t_trno < 0 ? 0 : t->t_trno);
  if (bytes.size() <= k) bytes.resize(k + 1, MEMO_UNKNOWN);
  return bytes[k];
}

// 1 when the query's pool supports tranche T of the deal, else 0.
int32_t supports(support_query &q, cmop deal, trp t) {
  if (const uint8_t known = memo_of(q, deal, t); known != MEMO_UNKNOWN) return known - 1;
  // A reference chain that came back to this tranche would search it without end: while it is
  // searched it counts as not supported.
  memo_of(q, deal, t) = MEMO_NO;
  const bool yes = deal == q.target
                       ? cm_pip_support_tranche_direct(deal, t, q.pip, q.all_pools, 0, 0) != 0
                       : supported_through_children(q, deal, t);
  memo_of(q, deal, t) = yes ? MEMO_YES : MEMO_NO;
  return yes ? 1 : 0;
}

// The child-deal lock of the deal's thread control block while child deals are parsed on other
// threads (which change the tree's deal chain under it); null otherwise.
thlock *tree_lock(cmop deal) {
  return deal->thctrl && deal->thctrl->mode == CMOTH_MODE_PARSE
             ? &deal->thctrl->locks[CMOTH_LOCK_CHILD_PARSE]
             : nullptr;
}

// Whether the pool is one of the deal's own (in its pool list).
bool holds_pool(const cmo *deal, const pool *pip) {
  for (const pool *p = deal->run.pools; p; p = p->pi_next)
    if (p == pip) return true;
  return false;
}

// The result list of the environment the calling thread uses, set to the found pools and a
// terminating NULL. Assigned rather than moved, so that the array stays where it is while it
// has room.
pool **set_list(cmop deal, const std::vector<pool *> &found) {
  std::vector<pool *> &list = cm_thread_get_cmoenvp(deal)->pool_support_list;
  list.assign(found.begin(), found.end());
  list.push_back(nullptr);
  return list.data();
}

} // namespace

cmop cm_pip_deal(const pool *pip) {
  cmop named = pip->pi_ocmop ? pip->pi_ocmop->ocmo_cmop : nullptr;
  if (!named || !cm_thread_get_matriarch_cmop(named)->next_in_tree) return named;
  const cmo_thlock_hold hold(tree_lock(named));
  for (cmop d = cm_thread_get_matriarch_cmop(named); d; d = d->next_in_tree)
    if (holds_pool(d, pip)) return d;
  return named;
}

int32_t cm_pip_support_tranche_direct(cmop deal, trp t, pool *pip, int32_t all_pools, int32_t,
                                      int32_t) {
  if (all_pools) return 1;
  for (const trblk *link = t->t_blocks; link; link = link->next) {
    if (!link->blk && (link->blk_no < 1 || link->blk_no > deal->items.cmo_nblocks)) {
      cm_block_errdieno(deal, link->blk_no);
      continue;
    }
    const blkp b = link->blk ? link->blk : cmo_blockno_p(deal, link->blk_no);
    if (!b) continue;
    if (cm_pool_is_in_group_collatper(deal, pip, b->blk_groupno, -1)) return 1;
  }
  return 0;
}

int32_t cm_pip_support_tranche(cmop deal, trp t, cmop target, pool *pip, int32_t all_pools) {
  support_query q{deal, target, pip, all_pools, {}};
  return supports(q, deal, t);
}

pool **cm_parent_pips_supported_by_child_pip(cmop deal, pool *pip, int32_t all_pools) {
  const cmop target = cm_pip_deal(pip);
  if (!target) return set_list(deal, {});
  if (target == deal) return set_list(deal, {pip});
  std::vector<pool *> found;
  support_query q{deal, target, pip, all_pools, {}};
  for (const auto &ref : deal->coll.dealrefs) {
    if (!followed(*ref) || !ref->dr_child) continue;
    for (int32_t i = 0; i < n_pools(*ref); ++i) {
      pool *resec = ref->dr_pools[i];
      const trp child_t = child_tranche(q, ref->dr_child, resec);
      if (child_t && supports(q, ref->dr_child, child_t)) found.push_back(resec);
    }
  }
  return set_list(deal, found);
}

pool **cm_thread_parent_pips_supported_by_child_pip(cmop deal, pool *pip, int32_t all_pools) {
  std::mutex *m = deal->thctrl ? deal->thctrl->parent_pool_mutex : nullptr;
  cm_thread_mutex_lock(deal, m);
  pool **list = nullptr;
  try {
    list = cm_parent_pips_supported_by_child_pip(deal, pip, all_pools);
  } catch (...) {
    // The raise goes on to the entry point in progress once the mutex is free again.
    m->unlock();
    throw;
  }
  cm_thread_mutex_unlock(deal, m);
  return list;
}

pool **ocmo_parent_pips_supported_by_child_pip(OCMO *handle, pool *pip,
                                                          int32_t all_pools) {
  pool **result = nullptr;
  const int status = ocmo_entry(handle, "OCMO_PARENT_PIPS_SUPPORTED_BY_CHILD_PIP", [&] {
    cmop deal = handle->ocmo_cmop;
    if (!pip) {
      cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, kNullPool, "", "");
      return;
    }
    if (handle->ocmo_outsrc) {
      // An outsourced deal has no tree to walk: the pool stands for itself.
      if (!pip->pi_internalp) pip->pi_internalp = &CMO_PI_INTERNAL_DUMMY_NOT_SETUP;
      result = set_list(deal, {pip});
      return;
    }
    if (all_pools != 0 && all_pools != 1) {
      cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, kBadFlag, "", "");
      return;
    }
    // A worker of a threaded cash-flow run shares the deal records with the other workers.
    const bool worker = deal->thctrl && deal->thctrl->mode == CMOTH_MODE_CASHFLOW &&
                        cm_thread_bound_slot(deal);
    result = worker ? cm_thread_parent_pips_supported_by_child_pip(deal, pip, all_pools)
                    : cm_parent_pips_supported_by_child_pip(deal, pip, all_pools);
  });
  return status == 0 ? result : nullptr;
}
