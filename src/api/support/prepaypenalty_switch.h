// The check of a run's prepayment-penalty switch against the way the deal was parsed.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char OCMO_MSG_PREPAYPENALTY_INVALID[];   // "Invalid value %d of ocmo_include_prepaypenalty "
extern const char OCMO_MSG_PREPAYPENALTY_YMP[];       // "... (YMP=NO) ... (YMP=YES)"
extern const char OCMO_MSG_PREPAYPENALTY_POINTS[];    // "... (POINTS=NO) ... (POINTS=YES)"
extern const char OCMO_MSG_PREPAYPENALTY_LOCKOUT[];   // "... (ignore prepay lockout) ... (use prepay lockout)"

// Refuses the requested cfa_include_prepaypenalty of a run, for a deal parsed with a settings
// record (whose altc_include_prepaypenalty the deal keeps), when the value is negative or holds
// a bit outside 0x3BF, or when it switches on what the parse left out: yield maintenance
// (0x008, 0x100) or points (0x004) the parse did not include, or lockouts (dropping 0x002) the
// parse ignored. A run may switch penalties off or start observing lockouts. Returns 1 when the
// value passes, 0 after a refusal that came back.
int cmoi_validate_include_prepaypenalty_switch(cmop deal, int32_t requested);
