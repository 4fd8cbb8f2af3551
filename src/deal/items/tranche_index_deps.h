// The indexes a tranche's cash flows depend on, as the interface tells a caller which index
// forecasts matter for which tranche: each index once, with the sub-series of the tranche's one
// dependency while it has only one.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_PUSH_INDEX_DEPENDENCY[]; // "Internal error: For deal %.200s tranche ..."

// Sets the tranche's sub-series: NULL leaves it, "NONAME" clears it, another name replaces it.
void fill_tr_subname(trp tranche, const char *subname);

// Records that the tranche depends on the index, once; the index's proxy, when it has one,
// comes with it. A number the deal's index records do not cover even after they are brought up
// to the environment is reported (a level-1 check) and left out.
void cmo_push_index_dependency(cmop deal, trp tranche, int32_t index, const char *subname);
