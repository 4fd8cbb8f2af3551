// The pool count of a deal tree.
#include "api/support/pool_count.h"

#include <algorithm>
#include <vector>

#include "api/addlinfo/pool_unique_id.h"

#include "deal/errors/graded_errors.h"
#include "deal/errors/user_callback.h"
#include "deal/items/collat_fields.h"
#include "deal/items/pools.h"

namespace {

const char kTopOnly[] =
    "OCMO_COUNT_NPOOLS: Not allowed for re-remic deal %.200s with ocmomisc_pars_topdeal_only=%d ";

// One count over a deal tree. The deals already visited are kept by the walk itself rather than
// by the shared traversal guard: on a threaded run that guard works the called deal only, and a
// child deal held by two pools would then be counted twice.
struct pool_walk {
  OCMO *handle;
  cmoi_pool_count_fcn fcn;
  int32_t index = 0; // running index of the pools counted, across the tree
  std::vector<const cmo *> visited;

  void report(cmop deal, pool *p) {
    cm_call_user_callback(deal, [&] { fcn(handle, deal->deal_name.c_str(), p, index, 0, 0); });
  }

  // The pools of the deal, a child deal's pools counted in place of the pool that stands for it.
  int32_t count(cmop deal) {
    if (std::find(visited.begin(), visited.end(), deal) != visited.end()) return 0;
    visited.push_back(deal);
    if (cm_deal_collat_not_parsed(deal)) {
      cm_errdief(deal, 0, kTopOnly, deal->deal_name.c_str(), deal->topdeal_only);
      return 0;
    }
    int32_t n = 0;
    for (pool *p = deal->run.pools; p; p = p->pi_next) {
      if (p->pi_cmop) {
        n += count(p->pi_cmop);
        // The verification table also knows re-securitised pools by their own identifier.
        if (fcn == cmoi_make_hash_table_pip_unique_id_fcn) report(deal, p);
        continue;
      }
      ++n;
      ++index;
      if (fcn) report(deal, p);
    }
    return n;
  }
};

} // namespace

bool cm_deal_collat_not_parsed(const cmo *deal) {
  return deal->topdeal_only != 0 && !deal->coll.dealrefs.empty();
}

int32_t cmoi_count_npools(cmop deal, OCMO *handle, cmoi_pool_count_fcn fcn) {
  pool_walk walk{handle, fcn, 0, {}};
  return walk.count(deal);
}
