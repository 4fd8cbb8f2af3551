// The run defaults of a public handle, set at the end of every fill and for the dummy deal, and
// the two small record defaults they use.
#pragma once

#include "api/ocmo.h"
#include "deal/record/deal.h"

// Sets the handle's run defaults (optional redemptions, statistics percentages, balloon
// extensions, forced methods, discount margin, due bill, prepayment penalties, run stage 1).
void ocmo_setup_ocmo_defaults(OCMO *handle, cmop deal);
// The default flags of one balloon-extension entry.
void cmo_set_default_balloonext_flags(cfa_balloonext *ext);
// Marks a rate-modification record as unset (applies to 255).
void cm_init_cfassum_ratemodp(cmop deal, cfaratemod_rec *ratemod);
