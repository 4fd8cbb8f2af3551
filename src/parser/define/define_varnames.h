// DEFINE VARNAMES: symbol variables declared by name before they get values, and the only way
// to declare arrays of them,
//   DEFINE VARNAMES #A, #B[12], #R[24, ROLLING]
// An array #B of length n takes n + 1 consecutive slots: #B itself (cell 0) and the cells
// #B[1] .. #B[n], each 0. Every cell of a ROLLING array carries the slot of its cell 0 as its
// rolling base, so that the value read for a period rolls through the cells; the deal's rolling
// arrays are the variables whose rolling base is their own slot.
#pragma once

#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_VARNAMES_HASH[];      // "#var name expected: %.200s"
extern const char CMO_MSG_VARNAMES_LENGTH[];    // "array length must be a positive number"
extern const char CMO_MSG_VARNAMES_SIMPLE[];    // name
extern const char CMO_MSG_VARNAMES_REST[];      // "unexpected info after #var name declaration: ..."

// The DEFINE kind (cursor after VARNAMES).
void cm_pars_define_varnames(cmop deal);
