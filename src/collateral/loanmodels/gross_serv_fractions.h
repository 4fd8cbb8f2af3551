// The fractional gross and servicing rates of a loan period: the fractions of the annual
// coupon and servicing rate that the loan earns and pays in the period by its own day count,
// business days, pay day and accrual lag; and the scenario's interest reduction of a period.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct cfassum;
struct mb;
struct mb_work;
struct pool;

// With the loan's memory block (`mode` 0): writes the period's gross, second-rate and servicing
// fractions into the block's work record, for the pay date `date`, the loan age `age` (the
// period its staged conventions and day-count vectors are read at) and deal period `dealper`;
// `rate` is the period's extra servicing rate and `adays` the accrual-days override (0: from
// the loan's attribute table, else counted). Returns 0.
int32_t cm_calc_gross_serv_fracpers(cmop deal, pool *pip, mb *block, int32_t date, int32_t age,
                                    int32_t dealper, double rate, double adays, int32_t mode);

// The scenario's interest reduction of loan period `per` (cfa_int_reduce_vrate): returns the
// reduction rate, capped at the loan's net coupon, and stores into *amount (when given) the
// interest it takes away, at most the period's interest and never below 0. The block's
// optimal-interest vectors lose the amount (the pre-modification one not below 0); the caller
// takes it off the period's interest and cash flow.
double cm_calc_cfa_int_reduce_rate(cmop deal, const cfassum *cfa, pool *pip, mb *block,
                                   mb_work *w, int32_t per, double *amount);
