// OCMOADDLINFO_SET_PI_INFO: changes one field of one pool or loan between runs (addl_info_no: a
// SET_PI_* field code). The frame finds the pool, hands a pool of another handle to that handle,
// refuses re-remic, component and TBA reinvestment pools and marks the top deal's collateral
// list as modified; the field families share the helpers below.
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

// The request's handler (family CM_ADDLINFO_POOL_SETTER). A field code outside the SET_PI_*
// codes changes nothing and answers 0.
int cm_addlinfo_set_pi_info(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type, int32_t no);

// One request of a field family.
struct cm_pi_setter {
  cmop deal;
  OCMO_ADDL_INFO *info;
  pool *pip;
  int32_t field; // the SET_PI_* code
};

// A field handler: 0 when the field was set, 1 with the message set by the failure helpers.
using cm_pi_setter_fcn = int (*)(const cm_pi_setter &c);

// The pool's servicing record, made when missing, with its SEASONED mark (bit 128 of the second
// flag word) cleared and, with `needs_loan_callback`, bit 4 of its flag word set. NULL only when
// it cannot be made.
cmpiserv *cm_setter_piserv(const cm_pi_setter &c, bool needs_loan_callback = true);

// The formula of `slot` replaced: dropped from the pool's servicing record; with a text in
// inpval_str parsed into the pool's record (which then carries formulas) and, parsed again each
// time, into the ARM-side record of every step that is not a STEPUP step.
void cm_setter_replace_formula(const cm_pi_setter &c, exprp cmpiserv::*slot);

// Fails with "OCMOADDLINFO_SET_PI_INFO: SET_PI_GROSSMARGIN/SET_PI_ARM_xxx could be called only
// for ARM POOL_INFO " (the answer of an ARM field on a pool without ARM steps).
int cm_setter_fail_arm_only(const cm_pi_setter &c);

// The value of ARM step `k` (counted over every step): inpval_dbl when no vector is given
// (inpval_int 0 or inpval_ptr NULL), else element k of the vector of inpval_int doubles (ints
// with `ints`), its last element past its end.
double cm_setter_step_value(const OCMO_ADDL_INFO *info, int32_t k, bool ints);

// Calls `set` with every ARM step that is not a STEPUP step and its value; false (with nothing
// changed) when the pool has no ARM step.
template <typename Set> bool cm_setter_each_arm_step(const cm_pi_setter &c, bool ints, Set set) {
  if (!c.pip->pi_armp) return false;
  int32_t k = 0;
  for (pi_arm *a = c.pip->pi_armp; a; a = a->piarm_next, ++k)
    if (a->piarm_index_code != -1) set(*a, cm_setter_step_value(c.info, k, ints));
  return true;
}
