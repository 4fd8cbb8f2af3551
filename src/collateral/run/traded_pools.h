// The pools the rules bought during a run: they follow the deal's own pools in its pool list,
// after the boundary that the first purchase of the run marks. Inline: the whole run's start
// calls it on every run, where it has no pool to drop but a call of its own would move the run's
// code about.
#pragma once

#include "collateral/run/pmt_to_pmt_engines.h"
#include "deal/items/pool_record.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "deal/runstate/collat_run_fields.h"

// The pools bought during the previous run leave the list and are freed, with the engines a
// run paid period by period kept for them: every run starts from the deal's own pools.
inline void cm_drop_traded_pools(cmop deal) {
  pool *&last = cm_collat_run(deal).traded_after;
  if (!last) return;
  pool *bought = last->pi_next;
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
