// ocmo_spstr: the statistics parameters and results of one tranche as a datapipe text.
#include "api/foundation/entry_shell.h"
#include "api/ocmo_ccf.h"
#include "deal/errors/not_supported.h"

extern "C" OCMO_API int ocmo_spstr(OCMO *ocmop, SPSTR_INFO *infop) {
  int result = 0;
  if (ocmo_entry(ocmop, "OCMO_SPSTR", [&] {
        cmop deal = ocmop->ocmo_cmop;
        if (infop->mode != 1 && infop->mode != 2) return;
        // Nothing to write before a statistics run, and nothing to add a settlement date to.
        const bool no_record = !ocmop->ocmot_statsparam && !deal->stats.statsparamp;
        if (no_record && (infop->mode == 1 || (infop->flags & 4))) {
          result = 1;
          return;
        }
        // The text needs a results buffer kept with the deal's statistics parameter record and
        // tranche results that the statistics do not keep yet (days till next pay, factor date,
        // net-money factor, face at the current balance, accrued surplus and per 100, the
        // average lives of interest, principal and implied balance, principal maturity).
        cm_not_supported(deal, "Per-tranche results string", infop->mode == 1 ? "write" : "read");
      }) != 0)
    return 1;
  return result;
}
