// The phases of a phase loan: a loan whose balance is split into phases, each an ordinary pool
// record with its own terms (rates, amortisation, ARM and yield-maintenance settings), run by the
// loan engine one after the other and summed into the loan. The list hangs on the loan's
// servicing record (`cmpiserv_phasep`) and is owned by it; each phase's servicing record links
// back to the loan (`serv_phase_loan`). The list also keeps the scratch block the phases are run
// on, made at the loan's first run set-up and kept with the list.
#pragma once

#include <cstdint>
#include <vector>

#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "expr/parseval.h"

struct mb;

// One phase: its pool record, the index of its name in the deal's phase table (DEFINE PHASE)
// and its PHASEVAL formulas in the order they were read.
struct cm_loan_phase {
  pool *pip = nullptr;         // owned; its work record is the phase's engine state
  int32_t phaseno = 0;
  std::vector<exprp> exprs;    // owned expression handles
  // The phase reads the loan's loan-attribute record (PAY_DAY and the like are the loan's):
  // the pointer is the loan's, and is let go, not freed, with the phase.
  bool borrows_loan_attr = false;
};

// The phases in parse order, and the scratch block of their runs (owned; NULL until the first
// set-up).
struct cm_phase_list {
  std::vector<cm_loan_phase> phases;
  mb *block = nullptr;
};

// The loan's phase list, or NULL when the servicing record (or NULL) has none.
cm_phase_list *cm_pool_phase_list(const cmpiserv *s);
// The entry of a phase's pool record in its loan's list, or NULL when the record is no phase.
cm_loan_phase *cm_phase_entry(pool *phase);
// True when the deal's phase of that number stands outside the loan's balance (DEFINE PHASE
// BALANCE_AS_INTEREST).
bool cm_phase_off_balance(const cmo *deal, int32_t phaseno);
// The loan's phase list, made empty on first use.
cm_phase_list &cm_make_phase_list(cmpiserv &s);
// Frees the list with its phases' pool records, formulas and scratch block, and clears the slot.
void cm_free_phase_list(cmop deal, cmpiserv &s);
