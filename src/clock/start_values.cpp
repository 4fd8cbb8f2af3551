// The start sets of a deal's records (see clock/start_values.h).
#include "clock/start_values.h"

#include <algorithm>
#include <iterator>

#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/symvar_table.h"

// Copies current values into separate start fields of the same records, one set per function. The
// current values are only read, so each call captures whatever they hold at that moment, and a
// repeated call overwrites the set kept before.
void cm_keep_deal_file_start_values(cmop deal) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    b->blk_start_cpn = b->blk_curcpn;
    b->blk_start_prev_cpn = b->blk_prev_cpn;
  }
}

void cm_keep_latest_start_values(cmop deal) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    b->blk_latest_cpn = b->blk_curcpn;
    b->blk_latest_prev_cpn = b->blk_prev_cpn;
    std::copy(std::begin(b->blk_accum_shortfall), std::end(b->blk_accum_shortfall),
              b->blk_latest_shortfall);
  }
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next) {
    // The kept array has its own order, slot 0 for ALLOCATION and slot 1 for WDBALINT, so code
    // that restores it must map the slots back.
    c->class_latest_shortfalls[0] = c->class_carried_shortfalls[CMO_SHORTFALL_ALLOCATION];
    c->class_latest_shortfalls[1] = c->class_carried_shortfalls[CMO_SHORTFALL_WDBALINT];
  }
  cmo_rule_run &run = deal->items.rules.run;
  run.latest_crossover_date = run.crossover_date;
  run.pay.cmo_latest_bondval = run.pay.cmo_last_bondval;
  for (const auto &e : deal->symtab.entries)
    if (e) e->sv_update_value = e->sv_value;
}
