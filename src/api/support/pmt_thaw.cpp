// The interface layer's thaw of a payment-by-payment snapshot (see pmt_thaw.h).
#include "api/support/pmt_thaw.h"

#include "collateral/run/pmt_to_pmt_engines.h"
#include "deal/runstate/snapshots.h"

int32_t cmoi_pmt_thaw(cmop deal, cmcpy_mod *snapshot) {
  cmcpy_thaw(deal, snapshot);
  // The pools' calculator blocks are not part of the snapshot: they go on from the restored work
  // records, which a pool that ended after the snapshot no longer matches.
  cm_pmt2pmt_engines_thawed(deal);
  return deal->pmt2pmt_month;
}
