// The rent of a whole-business asset's LEASE incomes: each income runs along its chain of
// leases, from the first (the lease in place) through the followers that re-let the asset after
// a void period, re-evaluating the rent at each review.
#pragma once

#include "deal/items/whole_business.h"

struct mb;
struct mb_work;
struct pool;

// Set-up of the run: every LEASE income starts on its first lease, which ends at its REMTERM
// with its CURPMT as rent (unknown when CURPMT is not positive), its reviews counted back from
// the end so that one falls on it.
void cm_wb_curper_init(cmop deal, pool *pip);

// The rent that the income earns in the loan's current period (0 in a void period).
double cm_wb_income_from_lease_curper(cmop deal, pool *pip, mb *mbp, mb_work *workp,
                                      piwb_income &income);
