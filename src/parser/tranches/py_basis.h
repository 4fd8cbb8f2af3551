// The price/yield basis of a tranche: the balance against which its prices and yields are
// quoted, given by PY_BASIS and ORIG_PY_BAL of a TRANCHE record (or chosen after parsing), kept
// as a kind, its source and a formula.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_PY_BASIS_DUPLICATED[]; // deal, tranche
extern const char CMO_MSG_PY_GROUP_FORMULA[];    // group name twice
extern const char CMO_MSG_PY_GROUPNO_FORMULA[];  // group number twice
extern const char CMO_MSG_PY_TRANCHE_FORMULA[];  // tranche name

// Reads PY_BASIS or ORIG_PY_BAL (whole words) at the cursor into the tranche: 1 when one was
// read, 0 otherwise with the cursor unchanged (with `err` set, no word is the syntax error).
int cm_pars_maybe_py_basis_info(cmop deal, trp tranche, int err);
// Parses the text as the tranche's price/yield formula (kind FORMULA); the cursor is kept.
void pars_internal_py_basis_formula(cmop deal, trp tranche, const char *text);
// The tranche's basis becomes the balance of the collateral group: source GROUP_BAL and the
// group's formula.
void cm_set_py_group_basis(cmop deal, trp tranche, int32_t groupno);
