// ocmo_spstr: the statistics parameters and results of one tranche as a datapipe text, written
// from the deal (mode 1) or read back into it (mode 2); any other mode does nothing.
#include "api/ccf/results_string.h"
#include "api/foundation/entry_shell.h"

extern "C" OCMO_API int ocmo_spstr(OCMO *ocmop, SPSTR_INFO *infop) {
  int result = 0;
  if (ocmo_entry(ocmop, "OCMO_SPSTR", [&] {
        if (!infop) {
          result = 1;
          return;
        }
        if (infop->mode == 1) result = cm_spstr_write(ocmop, infop);
        else if (infop->mode == 2) result = cm_spstr_read(ocmop, infop);
      }) != 0)
    return 1;
  return result;
}
