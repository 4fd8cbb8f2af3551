// The yields (with durations, convexities, average lives and the interest paid) to each call
// and put date of a bond-data deal's bond, which the statistics compute after the risk
// measures into the bond-information block's option-yield record.
#pragma once

#include "deal/record/deal.h"

struct pibond;

// Does nothing unless the deal is of the bond-data kind, the block is given, its no-option
// flag is not 1 and it has a call or a put. Otherwise, on the deal's bond calculator record as
// the last collateral run left it (nothing before any run), each option date in turn becomes
// the maturity at the option price (percent of `amount`, or of the record's original face when
// `amount` is within 0.01 of it or not above 0.01) and the yield at `price` to it is stored
// with its risk measures; at most PIBOND_OPT_CAPACITY dates a side are kept. The record's
// accrued amount, clean switch and recalculation switch are as before.
void cmo__bond_yield_to_opt(cmop deal, pibond *block, double price, double amount);
