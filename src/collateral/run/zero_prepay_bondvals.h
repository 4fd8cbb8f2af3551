// Zero-prepayment bond values: a pool runs once without prepayments, defaults or delinquencies,
// and each step's bond value is the present value, at the bond-value record's rate, of the cash
// still to come (each period's cash grown by its reinvestment until the distribution), per unit
// of the pool's held balance.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct pool;
struct bvinfo;

extern const char CMO_MSG_NULL_BONDVALS[];   // "NULL Bondvals vector for 0prepay"
extern const char CMO_MSG_0PSA_NO_REMTERM[]; // "CMO_0PSA_BONDVAL: for pool %.100s unable to ..."
extern const char CMO_MSG_0PSA_NO_FREQ[];    // "CMO_0PSA_BONDVAL: for pool %.100s the ..."

// Lowers the entries of `bondvals` (CMO_BV_VECT_LEN entries) from `start_per` on to the pool's
// zero-prepayment values, or overwrites them when `start_per` is above 0. The pool's terms,
// the deal's side-run flag and the temporary engine block are as before the call on every way
// out. Returns the original term of the run.
int32_t cmo_0psa_bondval(cmop deal, pool *pip, const bvinfo *bv, double *bondvals,
                         int32_t start_per);
