// The library's own ocmo_errdie, for hosts that define none: a host that only calls the date
// functions, or a program that loads the shared library at run time, needs none of its own.
//
// It is a weak definition. A host's own ocmo_errdie wins over it: linked with the static library,
// the host's definition takes the place of this one; with the shared library, the host program's
// definition comes first in the symbol search, so the library's calls reach the host's.
#include "api/ocmo_vscan.h"
#include "tool/vaultscan_cmdline.h"

// Does what the command-line program's does: the message on standard output, exit status 1.
__attribute__((weak)) void ocmo_errdie(const char *message) { vaultscan_errdie_exit(message); }
