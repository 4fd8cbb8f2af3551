// The pseudo tranches of the deal's hedges and their legs: one tranche (kind 13) per hedge that is
// built, carrying the hedge's notional balance through the hedge's balance block, and one tranche
// (kind 12) per leg, named "<hedge>_<leg>", linked to the leg's own block. Once they are made the
// hedge's tranche link and each leg's block link hold the numbers of these tranches, which is how
// update files and payment rules find them again.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_HEDGE_STARTING_NEEDS_FORMULA[]; // deal, hedge
extern const char CMO_MSG_HEDGE_TRANCHE_ZERO_BALANCE[];   // deal, hedge
extern const char CMO_MSG_HEDGE_FORMULA_AND_TRANCHE[];    // deal, hedge
extern const char CMO_MSG_HEDGE_ORIGBAL_EVAL[];           // hedge, the evaluator's reason
extern const char CMO_MSG_HEDGE_LEG_CURRENCY[];           // deal, hedge, leg, code, tranche, code

// One pseudo tranche per hedge and per leg, in list order. A hedge marked not to be built
// (tranche link CMO_HEDGE_NO_BUILD) gets none and its link becomes 0; a hedge with a balance
// block takes its original balance from the block's notional terms (see the source).
void cm_make_hedge_pseudo_tranches(cmop deal);

// The error trap in force while a hedge's balance formula is evaluated (its argument is the
// evaluation's record in hedge_pseudo_tranches.cpp): it puts the trap it replaced back and raises
// the fatal "error in evaluating BALANCE formula ... Reason: %s" with the evaluator's message.
// Returns what that error routine returns when a trap takes the error.
int cm_hedge_origbal_eval_errdie_trap(cmop deal, void *arg, int32_t code, const char *message,
                                      int32_t reserved1, int32_t reserved2);

// A hedge's own block (its balance block or a leg's block, linked by minus its number) that gets
// no tranche stays the hedge's: the HEDGE record made it for a tranche, so with no tranche made
// it counts as referenced rather than stopping the deal as a block that no tranche takes.
void cm_keep_hedge_block(cmop deal, int32_t link);

// Sets the tranche links of every hedge and leg to 0: the deal builds no pseudo tranches. The
// hedges' own blocks are kept (cm_keep_hedge_block).
void cm_clear_hedge_tranche_links(cmop deal);
