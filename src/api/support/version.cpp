// The library's version text, kept in one place so that the header check and the cash-flow file
// writers report the same version.
#include "api/support/version.h"

#include "api/ocmo_vscan.h"

const char *cmoi_version() { return OCMO_VERSION; }
