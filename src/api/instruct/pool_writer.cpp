#include "api/instruct/pool_writer.h"

#include <cstdio>

#include "api/instruct/callback_context.h"
#include "api/instruct/instruct_state.h"
#include "deal/errors/errdie.h"
#include "deal/errors/not_supported.h"
#include "parser/driver/deal_header_fields.h"

const char CMO_MSG_INSTRUCT_POOLS_NULL[] =
    "Parsing collateral in memory for deal %.200s. INSTRUCT_POOL_INFO = NULL ";

namespace {

// The collateral-source code the callback receives; the settings record carries none yet.
constexpr int32_t kCollatSource = 0;

INSTRUCT_POOL_INFO *first_chain(cmop deal, cm_instruct_state &state) {
  cm_instruct_swap swap(deal);
  state.instruct_kind = INSTRUCT_POOLS;
  INSTRUCT_POOL_INFO *chain = nullptr;
  auto fcn = reinterpret_cast<ocmo_instruct_collat_fcn>(deal->instruct_fcns[CMO_INSTRUCT_COLLAT_FCN]);
  const int32_t yymm = (deal->clock.latest_cdu_date / 100) % 10000;
  fcn(swap.handle(), &chain, yymm, kCollatSource, 0, 0);
  swap.undo();
  state.instruct_pending = chain;
  if (!chain) {
    cm_instruct_release_state(deal);
    char msg[300];
    std::snprintf(msg, sizeof msg, CMO_MSG_INSTRUCT_POOLS_NULL, deal->deal_name.c_str());
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, msg, "", "");
  }
  return chain;
}

} // namespace

int cm_wrmem_one_pool(cmop deal, std::string &merge) {
  cm_instruct_state &state = cm_instruct_state_of(deal);
  auto *pool = static_cast<INSTRUCT_POOL_INFO *>(state.instruct_cursor);
  if (!state.instruct_pending) pool = first_chain(deal, state);
  if (!pool) {
    cm_instruct_release_state(deal);
    return 1;
  }
  merge.clear();
  // The chain is released before the error leaves: nothing else would release it.
  cm_instruct_release_state(deal);
  cm_not_supported(deal, "INSTRUCT pools: the update-file pool writer", "ocmo_write_cdu_1pool");
  return 1;
}
