// The set-up of a reset forecast from the caller's record (request 230): the checks, the entry of
// the reset month in the deal's list with its own copies of the modifications, and each
// modification applied: a deal modification moves the terminate and reinvestment end dates at
// once, a tranche modification gives its block a coupon stage from the month after the reset
// month, an optional-redemption modification gives the redemption a new exercise date from the
// reset month on. Removal takes everything back in one call.
#pragma once

#include <cstdint>
#include <string>

#include "api/ocmo_forecast.h"
#include "deal/record/deal.h"

// 1 applied; 0 refused with the validation's `message` (nothing changed then).
int cm_setup_drs_fcast(cmop deal, const ocmodrf *rec, std::string &message);

struct cmodrfp;

// A tranche modification's coupon: a NEXTSTAGE line of the block, from the first day of the month
// after the reset month, parsed into a forecast stage inserted by date.
void cm_setup_drs_fcast_tr(cmop deal, cmodrfp &entry, const ocmodrf_mod_tranche &m);

// A collateral modification to balance B: the pay rules that bring the collateral balance to B in
// the reset month, parsed into the entry's rule section; the period step's deal reset runs them.
void cm_setup_drs_fcast_collat(cmop deal, cmodrfp &entry, const ocmodrf_mod_collat &m);

// Takes back every reset forecast: the deal dates saved before the first one, and the list.
void cm_remove_drs_fcast(cmop deal);

// Gives the deal's REINVEST_END variable (when it has one) the date as its value, and moves the
// deal's reinvestment end date to it when the date is later.
void cm_set_drs_reinv_end_date(cmop deal, int32_t date);

// Request 231: 1 when the current period's entry is being applied by the period step.
int32_t cm_drs_fcast_in_progress(cmop deal);
