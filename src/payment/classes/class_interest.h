// The classes' interest to pay in a period: at the start of the main rule section every class
// gets the interest its blocks are owed, and ground classes with CALC_WDBALINT the interest on
// their written-down balance, block by block, with the compounding of their carried WDBALINT
// shortfalls.
#pragma once

#include "deal/items/classes.h"
#include "deal/record/deal.h"

// For every class of the deal's list in order: its interest to pay is the sum of its blocks'
// interest due, then its written-down-balance interest is set up.
void cm_setup_class_inttopays(cmop deal);

// The class's interest due on the written-down balance: 0 and no carried WDBALINT shortfall for
// a class without CALC_WDBALINT or with subclasses; else the sum over its member blocks of the
// unit rate times the written-down amount, and by SHORTFALL_EARN_INT WDBALINT the members'
// carried shortfalls compound (TRUE) or are cleared with the class's (NO_ACCUM).
void cm_setup_class_wdbal_int_topay(cmop deal, classp c);
