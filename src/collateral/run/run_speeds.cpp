// The run's speeds for the pools (see collateral/run/run_speeds.h).
#include "collateral/run/run_speeds.h"

#include <algorithm>
#include <vector>

#include "deal/record/deal_alloc.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/tree_traversal.h"

double *cm_load_block_vector(cmop deal, const mb &m, double *&own, int32_t n, double *v) {
  if (!m.mb_owns_assumvects) return v;
  if (!v) {
    cmo_release(deal, own);
    return nullptr;
  }
  const int32_t cells = deal->vect_len + CMO_VECT_TAIL;
  if (!own) own = cmo_alloc_vector<double>(deal, cells);
  if (own) std::copy_n(v, std::min(n + 1, cells), own);
  return own;
}

// A block that owns its vectors keeps its copy of the speeds in its own prepayment vector, as it
// keeps the default vector in mb_vdefault: its teardown frees that vector, and a copy of the
// block copies it.
void cm_load_block_speeds(cmop deal, mb &m, int32_t n, double *v) {
  m.hd.mb_prp_vlen = n;
  if (m.mb_owns_assumvects) m.hd.mb_n_vprepay = v ? n : 0;
  m.hd.mb_vprprate = cm_load_block_vector(deal, m, m.mb_vprepay, n, v);
}

void cmo_ispeeds(cmop deal, int32_t speed_type, int32_t n, double *v) {
  static const char owner = 0; // the address that tags the walks of this operation
  // The deals of a tree share their top deal's pool block: it is loaded once, sized by the
  // deal that loads it.
  std::vector<const mb *> loaded;
  cm_traverse_recursion(deal, &owner, [&](cmop d) {
    mb *block = cm_thread_get_pool_mbp(d);
    const bool first = block && std::find(loaded.begin(), loaded.end(), block) == loaded.end();
    if (first) loaded.push_back(block);
    cm_deal_run_speeds(d, first ? block : nullptr, speed_type, n, v);
  });
}

void cm_deal_run_speeds(cmop deal, mb *block, int32_t speed_type, int32_t n, double *v) {
  deal->run.run_prp_type = static_cast<uint8_t>(speed_type);
  if (block) cm_load_block_speeds(deal, *block, n, v);
}
