// The ARM steps of an agency pool: taken over from the connector by the pool's ARM status,
// their indexes mapped onto the deal's index list, and an agency pool that reports several
// sub-pools split into one pool record per sub-pool.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "pooldata/masterlist/master_pool_list.h"

// The pool's ARM data by the connector's ARM status: 3 the connector's ARM list as the pool's
// steps, 1 one empty step, 0 none (an ARM pool type is noted in the error record's message
// text). `loop_mode` keeps the missing-margin report quiet; `yymm` names the month.
void cm_mbspool_take_arm_data(cmop deal, mpl *m, pool *pip, bool loop_mode, int32_t yymm);

// Maps every step's index onto the deal's index list (a number of 26 or more becomes MISC_1,
// named by the agency's index name) and rolls every step's reset countdown forward.
void cm_mbspool_fix_arm_info(cmop deal, pi_arm *first, mpl *m);

// Splits the steps of the first pool into sub-pools when the first step starts at age 0 and has
// a successor: each step becomes the only step of its own pool record, whose balances take the
// step's sub-pool fraction. Without sub-pools each step gives the first pool its rates.
void cm_break_piarm_list(cmop deal, mpl *m, pool *first);

// The deal's index number of the indexes table's row `row`, registered when the deal's list
// does not hold its name yet; the name is copied to `name` (at least 30 characters of room).
int32_t cm_add_new_extended_index_if_needed(cmop deal, int32_t row, char *name);
