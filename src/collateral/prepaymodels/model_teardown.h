// The teardown of a handle's model information: the record's saved copies and vectors, the
// pools' ARM coupon vectors and model loan records, the outside models' own state, the opened
// libraries, and the record and information themselves. `ocmo_free` calls it for every handle
// it frees; the set-up calls it before it replaces a record.
#pragma once

#include "api/ocmo.h"

// Releases everything h's model information owns and clears h's `ocmo_ppmdl_infop`; a handle
// without model information is passed silently, and a second call finds nothing to free.
void ppmdl_free(OCMO *h);
