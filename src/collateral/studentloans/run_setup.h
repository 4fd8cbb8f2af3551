// The set-up of a student loan's run (the loan callback's set-up code) and of its status
// transfers: the work record renewed from the loan's terms (repay and interest-only periods,
// the period shift, the reset counters, the payment lags, the accrued interest, the first
// consolidation fees, the first-period truncations), the transfer cohorts prepared when the
// scenario moves shares of the loan into other statuses, and the start of the transfers, from
// which the loan itself stays in REPAY and its balance is kept as maturity buckets.
#pragma once

#include <cstdint>

#include "collateral/studentloans/stl_work_state.h"

struct cfassum;
struct cfa_stl;
struct mb;
struct mb_work;
struct pool;

// Set-up of the loan's run (code 0).
void cm_stl_init_wp(cmop deal, pool *pip, mb *mbp, mb_work *workp);

// Prepares the transfer cohorts (state 0 to 1, when the scenario moves any share) and starts
// the transfers when the loan is in REPAY, DEFERRAL or FORBEARANCE at `period` (state 1 to 2).
// Nothing once they have started.
void cm_stl_init_tsf(cmop deal, pool *pip, mb *mbp, mb_work *workp, pistl &stl, wstl &w,
                     const cfassum *cfa, const cfa_stl *cfa_stlp, int32_t status, int32_t period);

// Creates or renews the cohort record of `slot`: its status, its longest remaining term (480,
// or the scenario's, never beyond the maximum term less 12) and empty maturity buckets.
void cm_stl_init_wstltsfp(cmop deal, mb_work *workp, wstl &w, const cfa_stl *cfa_stlp,
                          int32_t slot);
