// Resets of the collateral define-variable accumulators before a period, or a whole run, is
// accumulated by the loan callback: COLLAT sums, weighted and plain averages, minima and maxima
// with their ranked entries, summary statistics, and the PERIOD_STICKY caches.
#pragma once

#include <cstdint>

#include "deal/items/definevar.h"
#include "deal/record/deal.h"

// The start values of a minimum and a maximum.
constexpr double CMO_COLLAT_MIN_START = 9e20;
constexpr double CMO_COLLAT_MAX_START = -9e20;

// Resets one COLLAT variable's accumulator at `period`.
void cm_init_one_collat_definevars_1per(cmop deal, definevar *dv, int32_t period);
// Resets every applicable define-variable of the deal at `period`, in list order.
void cm_init_collat_definevars_1per(cmop deal, int32_t period);
// The deal has COLLAT define-variables.
bool cm_has_collat_definevars(const cmo *deal);
// Resets periods 1 .. max_cf_vectsize (period 0 keeps its parse-time values) when the deal has
// COLLAT or PERIOD_STICKY variables, and the highest accumulated period.
void cm_init_definevar(cmop deal);
