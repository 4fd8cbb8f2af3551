// The yields (with durations, convexities and lives) to each call and put date of a bond-data
// deal's bond, which the statistics compute after the risk measures.
#pragma once

#include "deal/record/deal.h"

struct pi_bond;

// Does nothing for a deal that is not of the bond-data kind (cm_is_bond_data_deal). For a
// bond-data deal the yields to the option dates need the bond block's put schedule, option
// switch and option-yield record, which the block does not have yet: raises "Yields to the
// option dates of a bond-data deal cmo__bond_yield_to_opt is not supported yet".
void cmo__bond_yield_to_opt(cmop deal, pi_bond *block, double price, double amount);
