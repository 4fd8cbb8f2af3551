// The vaultscan program: checks a local deal database against the data provider's QA list.
// Everything but the version line's build stamp and the host's fatal-error function lives in the
// library (tool/vaultscan_cmdline.h).
#include "api/ocmo_vscan.h"
#include "tool/vaultscan_cmdline.h"

// The host's fatal-error function of the status check (out of memory): message, exit code 1.
extern "C" void ocmo_errdie(const char *message) { vaultscan_errdie_exit(message); }

int main(int argc, char **argv) {
  vaultscan_set_version(__DATE__, __TIME__);
  main_func(argc, argv);
}
