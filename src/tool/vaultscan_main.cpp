// The vaultscan program: checks a local deal database against the data provider's QA list.
// Everything but the version line's build stamp lives in the library (tool/vaultscan_cmdline.h),
// the fatal-error function ocmo_errdie included: the library's own is the program's.
#include "tool/vaultscan_cmdline.h"

int main(int argc, char **argv) {
  vaultscan_set_version(__DATE__, __TIME__);
  main_func(argc, argv);
}
