// The period's bond value: at the start of every payment-rule period `cmo_get_pda` sets the
// collateral bond value and its decline since the last payment-rule period, the principal
// distribution amount (PDA) that the rules distribute as bond value, and settles what a final
// clean-up advanced beyond the PDA in the previous period. Also the crossover signal and the
// whole-loan plausibility check that many steps report suspicious results through.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_CROSSOVER_NO_LOSSES[]; // "Crossover Date occurs with no losses. ..."

// Flags of the whole-loan check: 1 only for a plain whole-loan run, 2 unless the run explains
// the situation, 4 with flag 2: the history flags do not waive it.
enum : int32_t {
  CMO_WLCHK_PLAIN_RUN = 1,
  CMO_WLCHK_UNEXPLAINED = 2,
  CMO_WLCHK_IGNORE_HISTORY = 4,
};

// Bond value and PDA of the period; the period display of the debugger follows.
void cmo_get_pda(cmop deal);

// The amount by which the cash may fall short of the collateral bond value without a message.
constexpr double CMO_BV_CASH_TOLERANCE = 0.01;

// The payment month's bond-value cover: when the cash falls short of the collateral bond value
// to be distributed by more than a cent, the debugger is told, and with the deal's cash limit
// mode the bond value distributed becomes the cash.
void cm_check_bond_value_cover(cmop deal);

// The payment month's crossover test: before the crossover, while the deal's balance is above
// 1.0, a true CROSSOVER_WHEN formula (read under the IAC sub-name) signals the crossover.
void cm_check_crossover(cmop deal);

// Records the crossover date once (at a deal balance of 1.0 or more), with its trace and its
// whole-loan check unless CROSSOVER ... NO_CHECK was given.
void cm_signal_crossover(cmop deal);

// Reports the message as a non-fatal error of level 10 unless the flags waive it; mode 1 adds
// the groups' writedown diagnostics and the WRITEDOWN_0LOSS tolerance.
void test_whole_loan_if_xxxx(cmop deal, const char *message, int32_t flags, int32_t mode);
