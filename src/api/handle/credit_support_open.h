// Credit support at open and at the latest update: the history services an opened deal hands its
// latest-update values to, and the credit support of every deal of the tree once it is parsed.
#pragma once

#include "clock/update_history.h"
#include "deal/record/deal.h"

// The history services of an opened deal: the excess interest, the tranche credit support and
// the tax present values of the history entries.
extern const cm_history_services ocmo_open_history_services;

// The credit support of the original and latest slots for every deal of the tree at open.
void ocmo_open_credit_support(cmop deal);
