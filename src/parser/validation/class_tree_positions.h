// The credit-deal loss positions of the class tree's blocks and tranches, and the checks that a
// combined class's shortfall settings agree with the classes it combines.
#pragma once

#include <cstdint>

#include "deal/items/classes.h"
#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_COMBINED_EARN_INT_DIFFERS[]; // "Class %s SHORTFALL_EARN_INT %s ..."
extern const char CMO_MSG_COMBINED_PAYBACK_DIFFERS[];  // "Class %s SHORTFALL_PAYBACK %s ..."

// Stamps the blocks of the ground classes under c with loss positions, from the most junior
// ground class (the last subclass first): every block gets `*position`, every block not paid off
// also `*outstanding`. A ground class advances both counters when one of its blocks got the
// outstanding position (and returns 1), else only the position (and returns 0); a parent class
// returns its first subclass's result. A class without parent starts both counters at 1.
int32_t cm_calc_loss_position(cmop deal, classp c, int16_t *outstanding, int16_t *position);

// The loss positions of a credit deal: the blocks from the root class, then each regular and
// exchange tranche the most junior of its blocks' positions; each of those blocks of a
// super-senior tranche is checked for senior support.
void cm_set_loss_positions(cmop deal);

// At LIGHT 20, for a deal that is not a child deal: each top class with COMBINE_CLASSES whose
// combining classes all agree on a shortfall kind's SHORTFALL_EARN_INT or SHORTFALL_PAYBACK
// value, different from the class's own (COUPONCAP exempt for an UNCAPPING class).
void cm_check_combined_class_shortfall_settings(cmop deal);
