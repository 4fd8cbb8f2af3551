// Business-day conventions as deal files write them, their copies, and the register of combined
// conventions (COMBINATION) of a deal environment: each combination parsed from a deal file is
// kept in the register once, and a convention record names it by its index, so that the public
// business-day functions can use a deal's combinations by number.
//
// A convention is a word of blk_businessday_list, with its count n for ABSOLUTE, OFFSET,
// CD_OFFSET, CD_OFFSET_30360 and FOLLOWING_OFFSET, or a combination
//   [COMBINATION] SEQ|LATER_OF|EARLIER_OF ( convention, convention [, convention ...] )
// whose components are conventions again (combinations too); an optional BUSINESS_DAY may come
// first.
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

// Reads a convention at the cursor. Returns the new record, or NULL for NONE and when nothing
// matched (with `must`, nothing matching is the syntax error "Not a valid keyword"); *found (when
// given) is 1 when a convention was recognised, NONE included, else 0. A combination's
// components are never NULL (a NONE component is an explicit NONE record), and the record shares
// them with its registered copy. A half-built record is released when an error leaves.
std::unique_ptr<businessday> cmo_pars_businessday(cmop deal, int must, int *found);

// A deep copy: the record and each component with its own convention copied, in order; NULL for
// NULL. The calendar and search position are copied as they are.
std::unique_ptr<businessday> cm_cpymalloc_businessday(cmop deal, const businessday *record);
