// Opening a deal into a public handle (ocmo_deal, ocmo_parse) and the handle fill that serves an
// open and a child deal's reduced handle.
#pragma once

#include "api/ocmo.h"
#include "deal/record/deal.h"

struct cm_drive_slots;

// Fills the handle from the parsed deal: name, cash-flow periods, tranche information, index
// information, the optional-redemption summary, the deal month, rating agencies (once), then the
// handle defaults.
void ocmo_deal_fill_ocmop(OCMO *handle, cmop deal);

// Test support: the parse driver's handler table that deals opened from now on parse with
// (NULL: the built-in table).
void ocmo_set_open_drive_slots(const cm_drive_slots *slots);
