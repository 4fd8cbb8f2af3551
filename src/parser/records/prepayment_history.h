// The value lists of the prepayment-history records and of the history items of collateral
// lines: six values (HISTORICAL_PREPAYMENT) or twelve monthly ones (HISTORICAL_1MO_PREPAYMENT),
// each a number or NA.
#pragma once

#include "deal/record/deal.h"

// The value stored for NA.
constexpr float CMO_PREPHIST_NA = 99999.0f;
// Values of the two lists.
constexpr int CMO_PREPHIST_N = 6;
constexpr int CMO_1MO_PREPHIST_N = 12;

// Fill dest in order: NA gives CMO_PREPHIST_NA, anything else is a decimal number (decimals set)
// or an integer (clear, as the PSA history of a collateral section is written), kept as a float.
// A list that ends early is the number reader's error.
void pars_prephist(cmop deal, float dest[CMO_PREPHIST_N], int decimals);
void pars_1moprephist(cmop deal, float dest[CMO_1MO_PREPHIST_N], int decimals);
