// The services of one period's steps that other parts of the engine provide: the blocks'
// per-period flags, the interest to blocks, the end-of-period posting of every tranche, the
// period's debug report and the rule-section run. The period step reaches them through a table,
// so that a deal can be run with stand-ins; the engine's own table holds the engine's functions.
#pragma once

#include <cstdint>

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

struct cm_period_services {
  void (*init_block_flags)(cmop deal);
  void (*pay_blocks_int)(cmop deal, int32_t repeat);
  int32_t (*pay_tranches)(cmop deal);  // non-zero: a stop condition of the posting
  void (*get_pda)(cmop deal);
  void (*pay_block_princ)(cmop deal, int init, const char *section, payrule *rules);
};

// The engine's own services.
const cm_period_services &cm_engine_period_services();

// The deal's table: its period-run record's, else the engine's.
const cm_period_services &cm_deal_period_services(cmop deal);
