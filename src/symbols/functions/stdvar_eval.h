// Evaluating a deal's standardized variables for a given pool record and period, as the
// collateral and payment models do when they read a standard quantity (a redemption price, a
// student-loan lag or permission), and the two student-loan permissions read from them.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct pool;

// Standardized types of the student-loan permissions (ocmo_standardvar_type_namelist).
enum : int32_t {
  CMO_STD_STL_PREP_ALL_STATUS = 31,
  CMO_STD_STL_DEF_ALL_STATUS = 44,
};

// The value of the variable in symbol-variable entry `slot` for the pool record (NULL: none) and
// `period` (the period whose override applies). The deal's current pool record is the given one
// during the evaluation and is put back afterwards, also when an error passes through.
double cm_eval_stdvar(cmop deal, int32_t slot, int32_t period, pool *pip);

// The student-loan prepayment (STL_PREP_ALL_STATUS) and default (STL_DEF_ALL_STATUS)
// permissions of the pool record at `period`: 0 when the deal defines no such variable, else its
// value truncated toward zero, 0..3 as they are and any other integer 1.
int cm_stdvar_stl_prep_ok_all(cmop deal, pool *pip, int32_t period);
int cm_stdvar_stl_def_ok_all(cmop deal, pool *pip, int32_t period);
