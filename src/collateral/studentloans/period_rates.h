// The rates of a student loan's period: the benefit-program reductions it has earned (points
// off its rate, a share of its balance), its gross rate with the index resets, the step-ups
// and the reductions, the periodic rate the loan's day count gives that gross rate, and the
// special allowance (SAP) the loan earns in the period.
#pragma once

#include <cstdint>

#include "collateral/studentloans/stl_work_state.h"

struct mb;
struct mb_work;
struct pool;

// The student-loan record of a pool (the caller knows it has one).
pistl &cm_stl_of(pool *pip);

// The remaining term of the engine: the fractional remaining term rounded up when it is set
// (the count the calculator's payments use), else the whole remaining term.
int32_t cm_stl_remterm_n(const mb_work *workp);

// The longest remaining term a student-loan model may give a loan: the periods the deal's
// per-period vectors hold.
int32_t cm_stl_max_term(cmop deal);

// The fraction of the annual rate `annual` that the period earns by the loan's day count and
// business days at the deal date and `age` (the first-period fraction applied in a scaled
// first period); the accrual and base days go to the work record.
double cm_stl_rate_fraction(cmop deal, pool *pip, mb_work *workp, int32_t age, double annual);

// The periodic rates of the period from the annual gross rate, by the loan's day count and
// business days at the deal date and `age`; the accrual and base days go to the work record.
// With the companion rate on and a gross rate that is not positive, the companion's periodic
// spread is derived the same way.
void cm_stl_derive_perrate(cmop deal, pool *pip, mb_work *workp, int32_t age);

// The index `index` (-1: none, 0) read with `lookback` months at the deal's index date for the
// deal date.
double cm_stl_read_index(cmop deal, int32_t index, int32_t lookback);

// The change of the rate reduction the loan's benefit programs have earned since the last
// period (percentage points; 0 when it moved by at most 1e-8), with the balance share earned
// now in `balred` and the recast flags and balance mode of the programs that apply. Nothing is
// earned while the loan is not paying.
double cm_stl_calc_ratered_balred_amt(cmop deal, pool *pip, pistl &stl, int32_t paying,
                                      int32_t npaid, int32_t *recast_on_rate,
                                      int32_t *recast_on_bal, int32_t *balred_mode,
                                      double *balred);

// Sets the period's gross rate: the reduction change, the shift periods (net rate 0), the index
// reset, the repayment step-up, and the reduction applied anew. 1 when the rate was set anew.
int32_t cm_stl_set_gross_rate(cmop deal, pool *pip, mb_work *workp, pistl &stl, int32_t status,
                              int32_t age, int32_t paying, int32_t npaid, double ratered_change);

// The special allowance the loan earns at loan period `period` in `status`.
double cm_stl_calc_sap(cmop deal, pool *pip, mb *mbp, mb_work *workp, pistl &stl, int32_t status,
                       int32_t period);
