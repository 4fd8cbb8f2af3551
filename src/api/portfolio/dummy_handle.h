// The stand-alone handle that wraps cash flows a caller computed elsewhere, so that the
// portfolio accumulates them like a deal's.
#pragma once

#include "api/ocmo.h"

// The magic number that marks such a handle (a deal's handle carries 13579).
constexpr int32_t OCMO_PORTF_DUMMY_MAGIC = 65125;

// Releases the handle's names, dates, vectors and the handle itself.
void portf_free_dummy_ocmop(OCMO *h);
