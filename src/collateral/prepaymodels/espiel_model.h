// The ESPIEL prepayment model (model type 53) and the pool description it shares with the AFT
// default model (60): the library's single error path, the loan type and class of a pool, the
// per-pool base case (the library's versions tested once per record, the ARM coupon vector made)
// and the prepayment function, which describes the pool to the library's EsPModel and scales
// the monthly rates it writes by the caller's speeds.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/items/pools.h"

// Raises `message` (as it stands, not as a format; "Unknown Espiel error" when empty) through the
// standard error macro on h's deal; a bad handle is fatal with "ESPIEL_ERRDIE: bad ocmop".
void espiel_errdie(OCMO *h, const char *message);

// The pool's ESPIEL loan type (0 fixed rate, else the ARM index code of the step in effect, 100
// and above) and loan class (by agency, pool type and id, else by the deal's category and asset
// type). Collateral the library cannot model raises "Collateral type not supported by AFT
// model."
void wrap_espiel_pip_to_loan_type(OCMO *h, pool *p, int32_t *loan_type, int32_t *loan_class);

// The per-pool base case: the first call for a record tests the library's version texts; an
// adjustable-rate pool gets its ARM coupon vector.
void wrap_espiel_loan_base_case(OCMO *h, const char *deal_name, pool *p, int32_t position,
                                int32_t, int32_t);

// The prepayment function of model type 53: fills elements 1 to L (the smaller of the pool's
// remaining term and 360) of `speed` with the library's monthly rates in percent, scaled by the
// caller's speeds.
void wrap_espiel_prepay_fcn(OCMO *h, void *pool_record, int32_t, int32_t, int32_t count,
                            double *speed);
