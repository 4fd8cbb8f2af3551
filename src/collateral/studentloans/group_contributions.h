// What a student loan adds into its groups before the first projected period: the accrued
// interest it carries into the run (ACCUM_DEFERINT) and its units (N_UNITS) at period 0 of its
// group's and its subset groups' student-loan vectors.
#pragma once

#include "deal/record/deal.h"

struct mb;
struct pool;

// Adds the loan's ACCRUEDINT and UNITS to period 0 of its group's ACCUM_DEFERINT and N_UNITS
// vectors. A loan whose accrued interest the subsidy owes (ISP outside FORBEARANCE) adds
// nothing. The loan's subset groups take the same amounts times their share, a plain group
// only when the loan is in it at period 0. The per-status vectors of the loan's STATUS take its
// balance and accrued interest. Nothing for a pool without a student-loan record.
// Called by the pool set-up after clustering (the groups of the opened deal) and by the loan's
// first period of every run (the run's groups, which the run clears before it starts): each
// call adds into groups that the other's copy has not reached, so the stocks count once.
void cm_set_init_pool_info_stl(cmop deal, pool *pip, mb *mbp);
