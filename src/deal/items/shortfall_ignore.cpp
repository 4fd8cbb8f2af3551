// Which accumulated shortfall kinds the caller's settings ignore (see
// deal/items/shortfall_ignore.h).
#include "deal/items/shortfall_ignore.h"

#include "deal/items/blocks.h"

namespace {

// The first bit of the kind's pair, 0 for a kind that is never ignored.
int32_t first_bit(int32_t kind) {
  switch (kind) {
  case CMO_SHORTFALL_INTEREST_LOSS: return 0x1;
  case CMO_SHORTFALL_INTEREST: return 0x4;
  case CMO_SHORTFALL_PRINCIPAL_LOSS: return 0x10;
  case CMO_SHORTFALL_COUPONCAP: return 0x40;
  case CMO_SHORTFALL_NSINT_FULLPREPAY:
  case CMO_SHORTFALL_NSINT_PARTPREPAY:
  case CMO_SHORTFALL_NSINT_LOSS:
  case CMO_SHORTFALL_NSINT_SSRA: return 0x100;
  default: return 0;
  }
}

} // namespace

int32_t cm_ignore_accum_shortfall(cmop deal, int32_t kind, int32_t mode) {
  if (!deal->altu) return 0;
  const int32_t bits = deal->altu->altu_ignore_block_accum_shortfalls;
  const int32_t bit = first_bit(kind) << (mode != 0 ? 1 : 0);
  return (bits & bit) != 0 ? 1 : 0;
}
