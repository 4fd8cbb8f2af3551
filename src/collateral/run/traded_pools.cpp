// The pools the rules bought during a run (see collateral/run/traded_pools.h).
#include "collateral/run/traded_pools.h"

#include "collateral/run/pmt_to_pmt_engines.h"
#include "deal/items/pool_record.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"

void cm_drop_traded_pools(cmop deal) {
  // Held by reference, so that setting it to null below clears the run's own field.
  pool *&last = cm_collat_run(deal).traded_after;
  if (!last) return;
  pool *bought = last->pi_next;
  // The list is cut before anything is freed, and a second call finds no boundary and returns.
  last->pi_next = nullptr;
  last = nullptr;
  while (bought) {
    pool *next = bought->pi_next;
    bought->pi_next = nullptr;
    cm_release_pmt2pmt_engine(deal, bought);
    cm_free_pip(deal, bought);
    bought = next;
  }
}
