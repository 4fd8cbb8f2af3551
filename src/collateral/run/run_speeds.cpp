// The run's speeds for the pools (see collateral/run/run_speeds.h).
#include "collateral/run/run_speeds.h"

#include <algorithm>

#include "deal/record/deal_alloc.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/thread_access.h"

void cm_load_block_speeds(cmop deal, mb &m, int32_t n, double *v) {
  m.hd.mb_prp_vlen = n;
  if (!m.mb_owns_assumvects) {
    m.hd.mb_vprprate = v;
    return;
  }
  if (!v) {
    cmo_release(deal, m.hd.mb_vprprate);
    return;
  }
  const int32_t cells = deal->vect_len + CMO_VECT_TAIL;
  if (!m.hd.mb_vprprate) m.hd.mb_vprprate = cmo_alloc_vector<double>(deal, cells);
  if (m.hd.mb_vprprate) std::copy_n(v, std::min(n + 1, cells), m.hd.mb_vprprate);
}

void cmo_ispeeds(cmop deal, int32_t speed_type, int32_t n, double *v) {
  deal->run.run_prp_type = static_cast<uint8_t>(speed_type);
  if (mb *block = cm_thread_get_pool_mbp(deal)) cm_load_block_speeds(deal, *block, n, v);
}
