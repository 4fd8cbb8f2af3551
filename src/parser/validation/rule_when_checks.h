// The checks of a rule block's WHEN and CALCULATE records and of its section name, run once per
// block by the rule validation after the item names of the arguments were resolved, and the
// small checks they share with the SUBJECT TO checks.
#pragma once

#include <cstdint>

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_BAD_SCHEDULE_NO[];        // "Bad schedule #"
extern const char CMO_MSG_NOT_COMPARISON[];         // "Argument must be a comparison operator."
extern const char CMO_MSG_JUMP_XX_NOT[];            // "NOT isn't allowed with JUMP_xx rule."
extern const char CMO_MSG_JUMP_NOT[];               // "NOT isn't allowed with JUMP rule."
extern const char CMO_MSG_JUMP_ONE_RULE[];          // "JUMP_xx schedule must be set by only ..."
extern const char CMO_MSG_JUMP_SECOND_ARG[];        // "Second argument must be specified."
extern const char CMO_MSG_JUMP_XX_THIRD_ARG[];      // "Third argument, if specified."
extern const char CMO_MSG_JUMP_THIRD_ARG[];         // "Third argument must be specified."
extern const char CMO_MSG_JUMP_FOURTH_ARG[];        // "Fourth argument, if specified."
extern const char CMO_MSG_JUMP_TRIGGERED_ARG[];     // "First argument must be a jump schedule#."
extern const char CMO_MSG_BAD_MONTH[];              // "Not a valid month. Months lie between ..."
extern const char CMO_MSG_BAD_WHEN_DATE[];          // "Not a valid date. Use YYYYMMDD format."
extern const char CMO_MSG_IS_TRUE_UNMATCHED[];      // "WHEN: IS_TRUE argument, %s, ... quote."
extern const char CMO_MSG_IS_TRUE_QUOTED[];         // "WHEN: IS_TRUE argument, %s, ... string."
extern const char CMO_MSG_WHEN_ARGS_MUST[];  // "The arguments to this rule arguments must %s"
extern const char CMO_MSG_CALC_OVERRIDABLE_STDVAR[]; // "Standardize variable %s accepts ..."
extern const char CMO_MSG_ONE_WL_ALLOCATION[];      // "Deal can only have one WL allocation ..."
extern const char CMO_MSG_SECTION_NOT_REFERENCED[];

// The argument's code when it names a schedule (1 to the schedule count); otherwise the code
// unchanged when `allow` is set, else the fatal "Bad schedule #" (the code when it comes back).
int32_t valid_sched_num(cmop deal, const prap *arg, int32_t allow);

// A comparison operator (codes 0 to 5 of LT, LE, GT, GE, EQ, NE) passes; anything else, a
// missing argument included, is the fatal "Argument must be a comparison operator." with the
// operators as the valid choices.
void valid_bool_test(cmop deal, const prap *arg);

// The WHEN records of the block: the arguments of each keyword, the jump schedules their rules
// set (one rule each; jump kind and rule context recorded on the schedule), months, the text of
// an IS_TRUE condition, comparison operators and dates; a WHEN DATE(op, PRINCPMT, block) marks
// the block's principal-payment date 99999999 when it has none. The deal's current record
// number is the argument's while it is checked, and 0 afterwards.
void validate_when_rules(cmop deal, const payrule *block);

// The CALCULATE records of the block: no standardized variable that accepts overrides on the
// left-hand side (level 10, not for a child deal), and at most one block of the deal with class
// allocation records. `wl_allocation` is the driver's flag, 1 before the first block: the first
// block with allocation records clears it, a later one is fatal.
void validate_calc_rules(cmop deal, const payrule *block, int32_t *wl_allocation);

// A named rule section must be the deal's non-paymonth or last-payrules section, or the section
// of an optional redemption; else the level-10 "Payrule section %s is not referenced in deal".
void validate_section_name(cmop deal, const payrule *block);
