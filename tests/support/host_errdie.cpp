// The host's ocmo_errdie, which the library binds at link time: every test program links it, as
// every program that links the library must define it. It behaves as the program's own.
#include "api/ocmo_vscan.h"
#include "tool/vaultscan_cmdline.h"

extern "C" void ocmo_errdie(const char *message) { vaultscan_errdie_exit(message); }
