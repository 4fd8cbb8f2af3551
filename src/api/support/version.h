// The library's own version text, which the version checks compare with the public header's.
#pragma once

// "3.4e_p2": the version of this library, the same text as OCMO_VERSION of the public header.
const char *cmoi_version();
