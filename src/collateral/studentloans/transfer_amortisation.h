// Amortisation arithmetic of a student loan under status transfers. Once transfers have
// started, the loan (and each transfer cohort) keeps its balance as maturity buckets: bucket j
// is the balance that must be amortised by period j. The level payment of a bucket comes from
// cached growth and annuity factors at the record's monthly rate, and a balance that a cohort
// does not fully pay is decomposed into buckets that later periods amortise.
#pragma once

#include <cstdint>
#include <vector>

#include "collateral/studentloans/stl_work_state.h"

struct mb_work;

// Makes the cached factors valid up to n: G[k] = G[k-1] x (1 + r), A[k] = A[k-1] x (1 + r) + 1,
// with G[0] = 1 and A[0] = 0. Factors already cached are kept.
void cm_stl_tsf_extend_amort_n_frac(cmop deal, wstl &rec, int32_t n);

// The level payment that amortises `amount` in n periods (amount x G[n] / A[n]); with `inverse`
// 1, the balance that n level payments of `amount` amortise (amount / G[n] x A[n]). n < 1
// amortises at once: the payment is the amount itself.
double cm_stl_tsf_comp_pi(cmop deal, wstl &rec, double amount, int32_t n, int32_t inverse);

// A new monthly rate empties the cache; the same rate keeps it.
void cm_stl_tsf_reset_amort_rate(cmop deal, wstl &rec, double rate);

// Sets the engine's payment to the sum of the level payments of the buckets due at or after
// `period`, each over its own remaining periods, at `rate`.
void cm_stl_tsf_recast(cmop deal, int32_t period, mb_work *workp, wstl &rec, double rate);

// Decomposes balance B, paid by level payments P, into buckets over [lo, hi]: out[i] (i >= 1)
// is the part due i periods after lo, out[0] the part already due. Returns the number of
// buckets written; `out` is resized to hold them.
int32_t cm_stl_tsf_calc_extbals(cmop deal, wstl &rec, double balance, double payment, int32_t lo,
                                int32_t hi, std::vector<double> &out);
