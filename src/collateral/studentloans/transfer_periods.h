// The period of a student loan under status transfers, run inside its period end after the
// calculator has produced the loan's flows as if the whole loan were repaying: the flows split
// into the cohorts by their shares, DEFERRAL and FORBEARANCE cohorts paying nothing and IN_IBR
// cohorts their payment share, the unpaid principal pushed into later maturity buckets, the
// prepayments and defaults a cohort may not have handed to the cohorts that may, and the
// cohorts summed back into the loan. Also the helpers that copy, clear and sum one period of
// a memory block's vectors between the loan and its cohorts.
#pragma once

#include <cstdint>

#include "collateral/studentloans/stl_work_state.h"

struct mb;
struct mb_work;
struct pool;

void cm_stl_handle_tsf(cmop deal, pool *pip, mb *mbp, mb_work *workp, int32_t period);

// Period i of every vector of `from` (and its balance at i - 1 when i > 1) times f into `to`;
// a vector that is optional is copied only when both blocks have it.
void cm_stl_cpy_tsf_mb(cmop deal, mb *to, const mb *from, double f, int32_t i);
// Period i of every vector (and the balance at i - 1) set to 0.
void cm_stl_reset_for_tsf_mb(cmop deal, mb *m, int32_t i);
// `to` += `from` at period i (and the balance at i - 1).
void cm_stl_sum_tsf_mb(cmop deal, const mb *from, mb *to, int32_t i);
