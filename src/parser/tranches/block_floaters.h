// The coupon of a floating block as the deal file declares it: the coupon line (an Ax+B
// expression over an index, or a coupon formula in brackets), the cap/floor line with its PREV
// forms and dated schedules, the parse of a coupon formula into a stage, the index-dependency
// pass after an index or formula was read, and the inverse floater derived from the floater it
// is paired with.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Message texts (the printf arguments are given with each).
extern const char CMO_MSG_CHAR_EXPECTED[];        // "%c expected"
extern const char CMO_MSG_MARGIN_EXCEEDS[];       // deal, block, margin, 1e7
extern const char CMO_MSG_LAG_WITH_NEXTSTAGE[];   // deal, block
extern const char CMO_MSG_BEYOND_FLOATER[];       // "Nothing should be beyond floater formula"
extern const char CMO_MSG_CAPFLR_WITH_KEYWORDS[]; // deal, block
extern const char CMO_MSG_CAPFLR_FLOOR_LIMIT[];   // deal, block, floor
extern const char CMO_MSG_CAPFLR_RESET_VARFREQ[]; // deal, block
extern const char CMO_MSG_CAPFLR_RESET_MONTHLY[]; // deal, block
extern const char CMO_MSG_CAPFLR_PREV_VARFREQ[];  // deal, block
extern const char CMO_MSG_CAPFLR_PREV_MONTHLY[];  // deal, block
extern const char CMO_MSG_PAIR_NEXTSTAGE[];       // deal, block
extern const char CMO_MSG_PAIR_SCHEDULE[];        // deal, block
extern const char CMO_MSG_PAIR_INDEX_LIMITS[];    // deal, block
extern const char CMO_MSG_PAIR_DUMMY[];           // deal, block
extern const char CMO_MSG_PAIR_NO_CAPFLR[];       // paired block
extern const char CMO_MSG_PAIR_FORMULA[];         // paired block
extern const char CMO_MSG_PAIR_PO[];              // paired block
extern const char CMO_MSG_PAIR_PASS_THRU[];       // the context of the pass-through rate
extern const char CMO_MSG_PAIR_ZERO_BALANCE[];    // block
extern const char CMO_MSG_PAIR_COUPON[];          // coupon, multiplier, index, margin, block
extern const char CMO_MSG_PAIR_CAPFLR[];          // floor, cap, multiplier, index, margin, block

// Reads the floater lines of a floating block (nothing when blk_float is 0): the coupon line
// unless block keywords already gave an index or formula (then the block takes the deal's shared
// empty cap/floor schedule), later stages without their own terms inherit the base stage's, and
// the cap/floor line follows. `tranche` (or NULL) names the index registrations.
void pars_blk_floater(cmop deal, blkp block, trp tranche);

// Parses the formula at the cursor as the stage's coupon formula, with the four parse-context
// words set to the arguments and put back on every way out.
void cm_pars_coupon_formula(cmop deal, blkp block, stagep s, const char *trname, char *subname);

// After an index or formula was parsed into the stage while a zone of index references was
// open: the collected indexes join the block's dependencies, and the block's and the stage's
// index and reference index are set from them.
void cm_stage_index_dependency_pass(cmop deal, blkp block, stagep s);

// The PREV form of a limit after the word PREV: "+x" or "-x" is the step, then the bound word
// and the bound; with neither sign the step and bound stay 0. Returns the step.
double pars_capflr_prev(cmop deal, const char *bound_word, double *bound);

// The coupon of the inverse block implied by the coupon c of its paired floater.
double pair_expect_coupon(double c, blkp inverse, blkp paired);

// Derives the inverse floater from the floater it is paired with, so that the two coupons
// weighted by their balances pay the group's pass-through rate at every index level.
void pair_blk_floater(cmop deal, blkp inverse, blkp paired, trp tranche);
