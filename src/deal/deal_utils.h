// Deal utilities of the input layer: resolving a file name through the deal's alternate paths,
// and the pool of temporary text buffers. So far the deal keeps neither a file-name cache nor
// temporary buffers, so both are trivial.
#pragma once

#include "deal/deal.h"

// The path under which the named file is found, or NULL when it cannot be resolved. The error
// routine uses it only to name the file in a message. The last two arguments are reserved (0,
// NULL).
const char *cmo_maybe_altfile(cmop deal, const char *filename, int reserved, void *reserved_p);

// Returns to the environment's pool every temporary text buffer still taken.
void cm_free_active_tmpbuffs(cmop deal);
