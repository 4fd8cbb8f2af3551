// CASHFLOW REINVESTMENT: the deal's own definition of the income that cash earns while it waits
// in the collection account (the rate or its formula, the amount formulas of the three places
// and the reinvestment setting word), and CROSSOVER with its NO_CHECK mark.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_CF_REINV_NOT_ALLOWED[]; // "CASHFLOW REINVESTMENT is not allowed ..."
extern const char CMO_MSG_CF_REINV_KEYWORD[];     // "CASHFLOW REINVESTMENT: unknown keyword \"%s\""
extern const char CMO_MSG_CROSSOVER_UNEXPECTED[]; // "CROSSOVER: unexpected \"%s\""

// "CASHFLOW REINVESTMENT keyword ...", keywords in any order, a formula ending at ";" when
// more keywords follow:
//   RATE r | RATE formula [ASSUMED]     the rate in percent per year, or its formula
//   AMOUNT COLLECTION|COLLATERAL|CALL f  the income of that place as a formula (repeatable)
//   MODE n                              the deal's reinvestment setting word
// Refused when DEFINE SETTINGS switched reinvestment off (mode 1). Returns 0.
int cm_pars_cashflow_reinvestment(cmop deal, int32_t rectype);

// "CROSSOVER [NO_CHECK]": marks NO_CHECK (cmo_crossover_nocheck) and builds the class vector
// (with the automatic tree when the deal declares no class). Returns 0.
int cm_pars_crossover(cmop deal, int32_t rectype);
