// Whether a pool still counts: the live-pool tests of the collateral sections, the line checks
// and the paid-down removal. All of them start from the pool balance rule (cm_pool_balance).
#pragma once

#include "deal/items/pools.h"

// Below this the balance of a pool is taken as paid down.
constexpr double CMO_PAIDDOWN_BALANCE = 0.0005;
// The CFMAX 0 mark of a re-securitised line whose underlying tranche is paid down.
constexpr double CMO_CFTYPE32_PAIDDOWN = -1e-10;
constexpr int32_t CMO_CFTYPE_CHILD = 32;
constexpr int8_t CMO_POOL_CAT_EQUITY = 10;

// The pool is in its draw period: a loan-attribute record whose DRAW_TERM is above the age and
// a MAX_DRAW amount or formula, without a reverse-mortgage record. No keyword gives MAX_DRAW
// yet, so no pool is in a draw period until the servicing feature keywords come.
bool cm_pool_in_draw_period(const pool *pip);

// The tail form: the pool is live unless its balance lies strictly between -0.0005 and 0.0005,
// it is not in its draw period, it is not EQUITY, and it is not a valued type-32 line.
bool cm_pool_live_tail(const pool *pip);
// The section form: a positive factor, or live by the tail form.
bool cm_pool_live_section(const pool *pip);
// The final form (deal term maxima): a positive factor is live; otherwise the pool is paid down
// only when, besides the tail form's conditions, no child deal backs it and it is not a SWAP.
bool cm_pool_live_final(const pool *pip);
