// The error of a part of the engine that is not built yet. Every seam where a later part will
// plug in raises it instead of answering with a made-up value, so that a deal or a call that
// needs the missing part stops with a message that names it.
#pragma once

#include "deal/record/deal.h"

extern const char CMO_MSG_NOT_SUPPORTED[]; // "%s %s is not supported yet"

// Raises the fatal "<what> <name> is not supported yet" (what: the kind of thing, "Record",
// "System variable"; name: the thing itself). Returns 0 when the error comes back (taken by
// the deal's error trap).
int cm_not_supported(cmop deal, const char *what, const char *name);
