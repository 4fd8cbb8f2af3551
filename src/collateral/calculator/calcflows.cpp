// The multi-period driver. It raises no callback itself: every callback code comes from the
// one-period step. The ready flag is set again on every way out, so the next run sets its work
// record up afresh.
#include "collateral/calculator/calcflows.h"

#include <algorithm>

#include "collateral/calculator/period_flow.h"
#include "collateral/calculator/work_setup.h"
#include "deal/runstate/memory_blocks.h"

namespace {

void clear_cells(double *v, int32_t from, int32_t to) {
  if (v && from <= to) std::fill(v + from, v + to + 1, 0.0);
}

// Clears cells from..to of every vector the block holds. The last cell is held to the block's
// per-period cells, so that a large `nper` never reaches its history cells.
void clear_after_payoff(mb *block, int32_t from, int32_t nper) {
  const int32_t to = std::min<int32_t>(nper, block->hd.mb_vectsize);
  for (double *v : {block->mb_vinterest, block->mb_vprincipal, block->mb_vcashflow,
                    block->mb_vbalance, block->mb_vschedprincipal, block->mb_voptimalinterest,
                    block->mb_voptimalinterest_premod, block->mb_vprepaypenalty,
                    block->mb_vprepaypenalty_points, block->mb_vdeferint, block->mb_vdeferbal,
                    block->mb_vbalance2})
    clear_cells(v, from, to);
  if (cmbs_losses_on(block)) {
    for (double *v : block->v) clear_cells(v, from, to);
    for (int32_t i = 0; i < CMO_MB_NADDLVECTS; ++i)
      if (block->mb_addlvect_mask == 1023 || (block->mb_addlvect_mask >> i & 1))
        clear_cells(block->mb_vaddl[i], from, to);
  }
  if (block->mb_vservfeeamt) {
    clear_cells(block->mb_vservfeeamt, from, to);
    clear_cells(block->mb_vdefaultamt, from, to);
  }
}

} // namespace

int32_t cmbs__calcflows_limited(mb *block, int32_t nper, int32_t limit) {
  mb_head &h = block->hd;
  if (!h.mb_ready) return CMBS_RUN_NOT_READY;
  block->mb_vbalance[0] = h.mb_balance;
  if (block->mb_vbalance2) block->mb_vbalance2[0] = h.mb_balance;
  if (block->mb_vperforming_bal) block->mb_vperforming_bal[0] = h.mb_balance;
  for (int32_t p = 1; p <= limit; ++p) {
    const int32_t r = cmbs_calcflow_one_per(block);
    if (r == 0 || r > 6) continue;
    if (r != 2) {
      h.mb_ready = 1;
      return CMBS_RUN_FAILED;
    }
    const int32_t n = p - 1;
    h.mb_last_cf_per = static_cast<int16_t>(n);
    h.mb_ready = 1;
    if (n == 0) return CMBS_RUN_PAID_AT_ONE;
    clear_after_payoff(block, p, nper);
    return n;
  }
  h.mb_ready = 1;
  return limit;
}
