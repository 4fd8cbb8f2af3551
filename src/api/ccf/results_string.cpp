// ocmo_spstr: the statistics parameters and results of one tranche as a datapipe text.
#include "api/foundation/entry_shell.h"
#include "api/ocmo_ccf.h"
#include "deal/errors/not_supported.h"

extern "C" OCMO_API int ocmo_spstr(OCMO *ocmop, SPSTR_INFO *infop) {
  if (ocmo_entry(ocmop, "OCMO_SPSTR", [&] {
        if (infop->mode != 1 && infop->mode != 2) return;
        // The text needs the statistics parameter record's full contents (settlement
        // adjustments, day counts, index dates and values) and the handle's results that the
        // statistics do not keep yet.
        cm_not_supported(ocmop->ocmo_cmop, "Per-tranche results string", "ocmo_spstr");
      }) != 0)
    return 1;
  return 0;
}
