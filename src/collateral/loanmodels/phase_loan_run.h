// The run of a phase loan (deal/items/phase_loan.h): every period the loan engine runs each phase
// for one period on the loan's scratch block, the phases' cash flows are summed into the loan's
// block, their behavioural rates are kept consistent, and amounts move between phases by the
// deal's phase transfers (DEFINE PHASE TRANSFER). The loan itself is not run by the engine while
// it has phases; the per-period loan callback hands its set-up and period starts to this pass.
#pragma once

#include <cstdint>

#include "deal/items/phase_loan.h"
#include "deal/record/deal.h"

struct mb;
struct pool;

extern const char CMO_MSG_NO_PHASE[];          // "Loan (%.100s) has no phase (%.100s)"
extern const char CMO_MSG_PHASE_MISMATCH[];    // "CFCORE BUG: %.100s mismatch (%.4f <> %.4f)"
extern const char CMO_MSG_PHASE_ENGINE[];      // the engine's result of a phase period

// The loan's phase with that number (its first), or NULL. A missing phase with `must` is fatal
// "Loan (name) has no phase (phase name)".
cm_loan_phase *cm_phaseno_to_phsp(cmop deal, pool *loan, int32_t phaseno, int must);

// Sets each phase of the loan up for the run: the scratch block follows the deal's pool block
// (its size and prepayment speeds), and each phase is converted onto it and gets its own work
// record set up.
void cm_mb_user_phase_loan_init(cmop deal, pool *loan);

// Runs the loan's period through its phases into `block`, the loan's own block, then raises the
// loan's period end (code 13) unless the deal's collateral variables run over the phases.
// Returns 1 when the phases produced the period, 3 when the loan had nothing left.
int32_t cm_mb_user_phase_loan_cf(cmop deal, pool *loan, mb *block);

// The period end of a phase: the deal's PHASEVAL variables of the phase take their values.
// Returns true when the period end stops here (the collateral variables do not run over
// the phases).
bool cm_phase_values_curper_end(cmop deal, pool *phase, mb *block);
