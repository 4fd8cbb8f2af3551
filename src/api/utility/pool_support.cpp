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
// itself, so a deal reached through several paths is searched once per tranche and no state is
// left in the shared deal records: a query on a worker thread needs no lock.
#include <cstring>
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

// The result list of the calling thread: NULL-terminated pool pointers, overwritten by the next
// query on the thread, which also frees it at its end.
thread_local std::vector<pool *> t_support_list;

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

// The deal of a pool: that of its handle, NULL when it has none.
cmop deal_of(const pool *pip) { return pip->pi_ocmop ? pip->pi_ocmop->ocmo_cmop : nullptr; }

// The result list holding just the pool (or nothing), terminated.
pool **list_of(pool *only) {
  t_support_list.clear();
  if (only) t_support_list.push_back(only);
  t_support_list.push_back(nullptr);
  return t_support_list.data();
}

} // namespace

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
  const cmop target = deal_of(pip);
  if (!target) return list_of(nullptr);
  if (target == deal) return list_of(pip);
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
  found.push_back(nullptr);
  // Assigned rather than moved, so that the thread's array stays where it is while it has room.
  t_support_list.assign(found.begin(), found.end());
  return t_support_list.data();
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
      result = list_of(pip);
      return;
    }
    if (all_pools != 0 && all_pools != 1) {
      cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, kBadFlag, "", "");
      return;
    }
    result = cm_parent_pips_supported_by_child_pip(deal, pip, all_pools);
  });
  return status == 0 ? result : nullptr;
}
