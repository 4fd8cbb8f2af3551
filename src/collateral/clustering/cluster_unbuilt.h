// The message of a clustering step that is not built yet: "<function> for deal <deal name> is
// not supported yet", raised through the deal's not-supported error so that a deal that needs
// the step stops there with the step's name.
#pragma once

#include "deal/record/deal.h"

// Returns 0 when an error trap took the error and the caller goes on.
int cm_cluster_unbuilt(cmop deal, const char *function);
