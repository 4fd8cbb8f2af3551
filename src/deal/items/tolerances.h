// The deal's tolerances: the amounts within which checks and cut-offs compare (a residual small
// enough to be cleaned up, a loss that counts as zero, an original balance that agrees with the
// collateral). A deal may set each kind in a TOLERANCE record, as a number or as a formula
// evaluated when the tolerance is needed; a kind it does not set takes the default the parse
// driver sets when the parse starts. The kind codes are the positions in cmo_tolerance_kinds.
//
// The deal record carries one `cmo_tolerance_slots` (`deal->tol`): one record per kind (NULL when
// the deal sets none) and one default per kind. A tranche carries its own record of kind
// TRANCHE_WRITEDOWN_0LOSS (`t_writedown_0loss_tol`). The records belong to the deal and are
// released by the deal teardown.
#pragma once

#include <cstdint>

#include "expr/parseval.h"

struct cmo;

enum : int32_t {
  CMO_TOL_CLEANUP = 0,
  CMO_TOL_WRITEDOWN_0LOSS = 1,
  CMO_TOL_XRS_BAL = 2,
  CMO_TOL_PREPAY_SPEED = 3,
  CMO_TOL_INTEREST = 4,
  CMO_TOL_NEGAM = 5,
  CMO_TOL_SUB_SHARE = 6,
  CMO_TOL_ROOT_WATERFALL_CLEANUP = 7,
  CMO_TOL_EXCHANGE = 8,
  CMO_TOL_WATERFALL_CASH_ROUNDING = 9,
  CMO_TOL_HEDGE_SWAPRATE = 10,
  CMO_TOL_COMBINE_CLASS_BALANCE = 11,
  CMO_TOL_GROUP_BALANCE_TARGET = 12,
  CMO_TOL_TRANCHE_WRITEDOWN_0LOSS = 13,
  CMO_TOL_ORIG_COLL_BAL = 14,
  CMO_TOL_ORIG_COLL_AUW = 15,
  CMO_TOL_ORIG_EXCESS_CAPACITY = 16,
  CMO_TOL_COLLAT_WAC = 17,
  CMO_N_TOLERANCE_KINDS = 18,
};

// The kind words of the TOLERANCE record, NULL-terminated; the position is the kind's code.
extern const char *const cmo_tolerance_kinds[];

// One tolerance a deal (or a tranche) sets: a number, or a formula with the number 0 as its
// lower bound.
struct cmo_tolerance {
  double tol_value = 0.0;
  exprp tol_expr = nullptr; // owned
};
using tolerancep = cmo_tolerance *;

struct cmo_tolerance_slots {
  tolerancep cmo_tolerances[CMO_N_TOLERANCE_KINDS] = {};
  double cmo_tolerance_defaults[CMO_N_TOLERANCE_KINDS] = {};
  uint8_t cmo_in_tolerance_eval = 0; // set while cm_tolerance_val evaluates a formula
};

// The defaults of every kind, as the parse of a deal starts. TRANCHE_WRITEDOWN_0LOSS has the
// default of WRITEDOWN_0LOSS, on which a tranche without a record of its own falls back.
void cm_set_tolerance_defaults(cmo *deal);
// Releases the record in the slot with its formula and nulls the slot; NULL is ignored.
void cm_free_toleracep(cmo *deal, tolerancep *slot);
// Releases the deal's records of every kind.
void cm_free_tolerances(cmo *deal);
