// The WHEN part of a payment rule: each clause's test (block balances, the current date and
// month, deal schedules through JUMP, rate indexes, expressions), read from left to right with
// its AND, OR and NOT until a clause decides. JUMP and INDEX tests may be STICKY (true for good
// once they held) or SLIPPERY (evaluated afresh each period).
#pragma once

#include <cstdint>

#include "deal/items/payrules.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_ILLEGAL_WHEN[];      // "Illegal CMO_WHEN"
extern const char CMO_MSG_BAD_DATE_BOOLEAN[];  // "Bad DATE boolean"
extern const char CMO_MSG_BAD_JUMP_SCHED[];    // "Bad JUMP sched type"
extern const char CMO_MSG_BAD_JUMP_COMPARE[];  // "Bad JUMP comparator"
extern const char CMO_MSG_BAD_INDEX_COMPARE[]; // "Bad INDEX comparator"

// 1 when the rule whose WHEN list starts at `first` is to run (always without clauses), else 0.
int32_t cmo_when(cmop deal, const prp *first);

// The tests of single clauses, each 1 or 0.
int32_t cmo_is_there(cmop deal, const prp *clause);
int32_t cmo_is_month(cmop deal, const prp *clause);
int32_t cmo_date(cmop deal, const prp *clause);
// (`cmo_jump` is the error routines' jump object, so the JUMP test has its own name.)
int32_t cmo_when_jump(cmop deal, const prp *clause);
int32_t cmo_jump_triggered(cmop deal, const prp *clause);
int32_t cmo_index(cmop deal, const prp *clause);

// Comparators of JUMP and INDEX tests: less than, less or equal, greater than, greater or equal.
enum : int32_t { CMO_CMP_LT = 0, CMO_CMP_LE = 1, CMO_CMP_GT = 2, CMO_CMP_GE = 3 };
// The comparison of a JUMP or INDEX test with its relative tolerance of 1e-6: -1 for a
// comparator outside 0..3, else 1 or 0.
int32_t cm_jump_compare(int32_t comparator, double actual, double scheduled);

// Before a default rule section: when a SLIPPERY JUMP held since the last one, every schedule
// triggered by a SLIPPERY test is cleared (STICKY triggers stay) and the mark is cleared.
void cm_reset_slippery_jumps(cmop deal);
