// The operations on the formula front end's per-deal state (the deal record's member `front`,
// declared in parser/front/front_state_fields.h): access to it, its reset, and the sticky levels of the
// define-variables that the evaluation wrappers open and close.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "parser/front/front_state_fields.h"

// The front-end state of the deal. Reached by the thread that parses or runs the deal.
cmo_front_state &cm_front_state(cmop deal);

// Flags of the define-variables' sticky levels.
enum : int32_t {
  CMO_STICKY_OPEN = 2,
  CMO_STICKY_RECOMPUTE = 4,
  CMO_STICKY_CLOSE = 8,
};
// Opens (2), marks to be computed again (4) or closes (8) a sticky level of the define-variables
// (the flags of cmo_reset_definevar_flags); flags may be combined. Counted here: the levels of
// the define-variables themselves are kept by their own layer.
void cm_front_sticky_level(cmop deal, int32_t flags);
