// The writedown state of the run by block, class and group (deal/runstate/writedown_fields.h):
// each look-up grows its vector to the deal's count when short.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/record/deal.h"
#include "deal/runstate/writedown_fields.h"

cm_block_writedown &cm_block_wd(cmop deal, const block *b);
cm_class_writedown &cm_class_wd(cmop deal, const cmo_class *c);
double &cm_class_prin_paid(cmop deal, const cmo_class *c);
double &cm_group_excess_int(cmop deal, int32_t groupno);

// Clears the whole writedown state (the run set-up does, before the first period).
void cm_clear_writedown_state(cmop deal);
