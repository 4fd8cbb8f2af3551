// The interface layer's thaw of a payment-by-payment snapshot (see pmt_thaw.h).
#include "api/support/pmt_thaw.h"

#include "deal/runstate/snapshots.h"

int32_t cmoi_pmt_thaw(cmop deal, cmcpy_mod *snapshot) {
  cmcpy_thaw(deal, snapshot);
  return deal->pmt2pmt_month;
}
