// A tranche's accumulated unrealized writedown and its implied writedown, summed from its blocks
// by the links' principal shares, or taken from the tranche it references (in this deal or in a
// child deal, whose stored records are read once its run has posted them).
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/record/deal.h"

// Reasons of the writedown queries: 1 never has an unrealized writedown; 4 takes the blocks'
// reason-4 amounts (of blocks not left out of them, unless forced); the others (16 the posting's)
// the plain amounts.
enum : int32_t {
  CMO_UWD_REASON_NONE = 1,
  CMO_UWD_REASON_4 = 4,
  CMO_UWD_REASON_POSTING = 16,
};

struct cmo_class;

// A chain of writedown references that comes back to a tranche it passed (tranche name).
extern const char CMO_MSG_WRITEDOWN_REFERENCE_CYCLE[];

// 1 for a PIK class: its interest shortfalls earn as balance (AS_BALANCE); 0 for none.
int cm_class_is_pik(const cmo_class *c);

// 1 when the tranche is flagged as without writedowns and support.
int cm_tranche_no_support(const tranche *t);

// The tranche's accumulated unrealized writedown for the reason (alternative amounts with
// `alt`); 0 for reason 1 and for a tranche without support.
double cm_get_unrealized_writedownaccum(cmop deal, trp tranche, int32_t reason, int32_t alt,
                                        int32_t force);

// The tranche's implied writedown: 0 for a tranche without support and, for one without a
// reference, outside payment-rule periods.
double cmo_get_implied_writedown(cmop deal, trp tranche, int32_t reason, int32_t alt);

// The unrealized (`unrealized` nonzero) or implied writedown of the tranche the tranche
// references. In this deal: the referenced tranche's, by the share of the tranche's first block
// in its class's one member. In a child deal: computed there in collateral period 0, later read
// from the child's stored record (fields 87, 88) of the matching period. With the scaling switch
// either is scaled by the two tranches' start balances. A bad tranche number raises its entity
// error (0 then).
double cm_get_writedown_from_referenced_tranche(cmop deal, trp tranche, int32_t reason,
                                                int32_t alt, int32_t force, int32_t unrealized);

// One field of the child deal's stored record of the tranche and period. A child running with
// worker threads is read under its thread lock unless the caller holds it (`locked`).
double cm_get_child_dskiofld_amt(cmop child, int32_t trno, int32_t period, int32_t field,
                                 int32_t locked);
// The same under the child's thread lock, with an error frame of its own on the child's error
// record: an error raised in the read gives the lock back before it goes on.
double cm_thread_get_child_dskiofld_amt(cmop child, int32_t trno, int32_t period, int32_t field);
