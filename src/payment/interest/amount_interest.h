// Interest of an amount for an accrual period: the amount times the rate (in percent) times the
// days over the year denominator of the period's day-count convention.
//
// Conventions by code (util/deal_daycount.h): 30360 and ACTUAL360 count a 360-day year
// (30/360 "bond basis" and Actual/360 "money market"), ACTUAL365 and 30365 a 365-day year
// (Actual/365 Fixed), ACTUALACTUAL a year built from the calendar years the period spans.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "util/deal_daycount.h"

// amount x rate x 0.01 x days / the year denominator of `dc` (NULL: 30360) for the period
// ending at `end`; with `use_forced` the caller's forced day count of the run, when set, takes
// the place of `dc`.
double cmo_calc_interest(cmop deal, double rate, const daycount *dc, int32_t use_forced,
                         double amount, int32_t days, int32_t end, int32_t period);
