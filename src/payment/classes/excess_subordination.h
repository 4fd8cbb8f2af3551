// Excess subordination of a period: the principal a class tree no longer needs because the
// collateral paid down more than the junior classes' balances require. Walking each group's
// class tree from the most junior class up, every class whose balance the target exceeds gives
// up principal allocation; the amount collected is the group's EXCESS_SUB_AMT item.
#pragma once

#include <cstdint>

#include "deal/items/classes.h"
#include "deal/record/deal.h"

// The period's pass: refreshes the class trees and their waterfalls, computes every group the
// root's tree serves (each ROOTLIST branch for its group, else group 0), then the combined
// classes; excess_sub_mode becomes 2.
void cm_calc_excess_sub_amt(cmop deal);
// Group `groupno` under class c: the group's cash beyond c's entire expectation lowers the
// target, the period's paydown of the group; the total collected is the group's amount.
void cm_calc_excess_sub_amt_1grp(cmop deal, int32_t groupno, classp c);
// The combined classes, from the targets and cash their members kept; added into group 0.
void cm_calc_excess_sub_combclass(cmop deal);
// Walks c's tree from its most junior class up: 1 to go on, 0 to stop the whole walk.
int32_t cm_calc_excsub_tree(cmop deal, classp c, double *cash, double *target);
// One class as a unit: 1 when it gave up principal, 0 to stop.
int32_t cm_calc_excsub_class(cmop deal, classp c, double *cash, double *target);
// Every class below c that has no state yet is marked as below a collecting class.
void cm_set_has_excess_sub(cmop deal, classp c);
