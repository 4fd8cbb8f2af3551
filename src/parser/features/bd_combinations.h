// Business-day rules as deal files write them, and the register of combined business-day
// conventions (COMBINATION) of a deal environment: each combination parsed from a deal file is
// kept in the register once, and a convention record names it by its index, so that the public
// business-day functions can use a deal's combinations by number.
#pragma once

#include <cstdint>
#include <memory>

#include "deal/record/deal.h"
#include "util/business_days.h"

// Message text: "businessday %s must have 2 or more components" (the combination kind's name).
extern const char CMO_MSG_BD_COMBINATION_COMPONENTS[];

// Appends the combination to the register of the environment (NULL: the calling thread's) and
// returns its index, which is also stored as the record's `count`.
int32_t cm_addto_env_v_comb_bdp(cmop deal, cmoenv *env, std::unique_ptr<businessday> record);

// The registered combination of that index in the calling thread's environment, or NULL for an
// index out of range.
businessday *cm_findin_env_v_comb_bdp(cmop deal, int32_t index);

// Reads a business-day rule at the cursor into *bd and returns 1; returns 0 with the cursor
// unmoved when none follows (the syntax error "Not a valid keyword" when required). A rule is a
// convention word of blk_businessday_list, with its count n for ABSOLUTE, OFFSET, CD_OFFSET,
// CD_OFFSET_30360 and FOLLOWING_OFFSET, or a combination:
//   [COMBINATION] SEQ|LATER_OF|EARLIER_OF ( rule, rule [, rule ...] )
// whose components are rules again (combinations too). A combination needs two or more
// components; it is registered in the environment, and *bd names it by index and shares its
// components.
int cm_pars_bd_rule(cmop deal, businessday *bd, int required);
