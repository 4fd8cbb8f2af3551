// A temporary calculator block owned for the length of one computation and given back however it
// ends.
#pragma once

#include "deal/record/deal.h"
#include "deal/runstate/memory_blocks.h"

struct temp_block {
  cmop deal;
  mb *block;
  explicit temp_block(cmop d) : deal(d), block(cmo_temp_mb_alloc(d)) {}
  ~temp_block() { cmo_mb_free_record(deal, &block); }
  temp_block(const temp_block &) = delete;
  temp_block &operator=(const temp_block &) = delete;
};
