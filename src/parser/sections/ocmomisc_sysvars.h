// The settings family of the system variables: "#_OCMOMISC_" followed by the name of a field of
// the caller's settings record ("#_OCMOMISC_ERROR_CHECKING_LEVEL"), defined when the field is
// not 0, with the field's value. Deal files use them to follow the caller's switches.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// Compares the text after the entry with the family's names in table order; the first that is a
// prefix of the text decides. Returns 1 for a known name (defined or not), 0 for an unknown one.
// A known name is defined (*define 1, *value the field) when the deal has a settings record and
// the field is not 0; USE_HIST and PARS_SKIP_COLLAT follow rules of their own.
int32_t cm_handle_ocmomisc_sysvars(cmop deal, const char *text, int32_t *define, double *value);
