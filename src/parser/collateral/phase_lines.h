// The PHASE lines of a collateral section: loan lines that share a loan name and each give one
// phase of the loan (deal/items/phase_loan.h),
//   M name agency pooltype PHASE "phase" {PHASEVAL(#var) := formula ;} coupon factor ...
// The first PHASE line of a name makes the loan itself (the pool of the list) and its first
// phase; each later one adds a phase. After the section the loan's own terms are recombined from
// its phases.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_PHASE_GROUPS[];     // "All PHASES of a loan must belong to same group -- %s"
extern const char CMO_MSG_PHASE_UPDATE_LINE[]; // "For deal %.200s loan %s Real_collat is not ..."
extern const char CMO_MSG_PHASE_CDX[];        // "For deal %.200s loan %s PHASE is not supported ..."

// The PHASE item of a line (cursor after the word PHASE): the line's record `pip`, the last pool
// of the deal's list, becomes a phase of the earlier loan of its name, or with no such loan
// stays on the list as the loan and hands its servicing record and ARM steps to a new phase.
// Reads the phase name and the PHASEVAL items after it and returns the phase's pool record,
// which the rest of the line fills.
pool *cm_pars_loan_phase(cmop deal, pool *pip);

// One PHASEVAL item of the phase (cursor after the keyword that starts at `keyword_at`): the
// whole "PHASEVAL(#var) := formula" assignment is kept with the phase and evaluated once now.
void cm_pars_phaseval(cmop deal, pool *phase, char *keyword_at);

// A phase in another group than its loan is fatal.
void cm_validate_phsp(cmop deal, pool *loan, pool *phase);

// After the collateral section: every phase loan's phases read the loan's attributes, are checked
// against it, and the loan's terms become the balance-weighted average of its phases (those that
// are not off balance and have a factor).
void cm_refresh_phase_loan_info(cmop deal);
