// The price/yield basis of a tranche as the public handle sees it: which balance the statistics
// of a tranche price against (its principal balance, its notional balance or its formula) and
// the amount of that basis, at issue or now.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"

// Price/yield basis kinds (a tranche's t_py_basis_kind).
enum : int32_t {
  CMO_PY_BASIS_PRINC_BAL = 1,
  CMO_PY_BASIS_NOTIONAL_BAL = 2,
  CMO_PY_BASIS_FORMULA = 5,
};

// "Setting ocmo_py_basis_use_bal=OCMO_PY_BASIS_USE_NOTIONAL_BAL requires ...",
// "Incorrect setting for ocmo_py_basis_use_bal ", "Incorrect setting for
// ocmo_py_basis_use_original_face ", "CMO_GET_TRANCHE_PY_BASIS: bad PY_BASIS type".
extern const char CMO_MSG_PY_BASIS_NEEDS_NOTIONAL[];
extern const char CMO_MSG_PY_BASIS_USE_BAL[];
extern const char CMO_MSG_PY_BASIS_USE_ORIG_FACE[];
extern const char CMO_MSG_PY_BASIS_BAD_TYPE[];

// The basis kind of the tranche by the handle's ocmo_py_basis_use_bal: 0 the tranche's own kind,
// 1 the notional balance (with `check`, only when the caller selected the notional-balance
// vector), 2 the principal balance; any other setting raises its message and gives the
// tranche's own kind.
int32_t cmo_get_tranche_py_basis_type(OCMO *h, cmop deal, const tranche *t, int32_t check);

// The basis amount. With `orig_face` the amount at issue (the kind by
// ocmo_py_basis_use_original_face: 0 principal, 1 the tranche's own, 2 notional; a formula
// basis on a group takes the group's original balance, on a tranche that tranche's face) times
// `factor`; otherwise the current amount: the principal balance times `factor`, the first entry
// of the handle's NOTIONAL_BAL vector, or for a formula basis the first entry of its
// PY_BASIS_BAL vector (the principal balance times `factor` when that is 0 or absent). A kind
// without a rule raises "bad PY_BASIS type" and gives 0.
double cmo_get_tranche_py_basis(OCMO *h, cmop deal, const tranche *t, int32_t orig_face,
                                double factor, int32_t check);
