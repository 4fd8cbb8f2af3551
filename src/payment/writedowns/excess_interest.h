// The excess interest of every collateral group in the period: the group's interest less the
// interest of the bond blocks it carries (and of those of the groups below it).
#pragma once

#include "deal/record/deal.h"

// Sets every group's excess interest of the period (cm_group_excess_int): its interest summed
// over the distribution period, less the period interest of every bond block of the group or of a group below it that is neither
// paid down nor left out of the credit support; an excess below 5e-05 in size is 0.
void cm_calc_excess_interest(cmop deal);
