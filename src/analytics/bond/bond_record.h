// The bond calculator record's defaults and the message of a build refused for a feature the
// calculator does not have yet.
#pragma once

#include <cstdint>

#include "api/ocmo_bond.h"

// Records "Bond calculator <what> is not supported yet" as this thread's last message and
// returns 1, the failure result of a flow builder.
int32_t bd_not_supported(const char *what);
// Clears this thread's last message (a build starts afresh).
void bd_clear_message();
// 1 when n entries fit every vector of the record.
bool bd_fits(const bd *b, int32_t n);
