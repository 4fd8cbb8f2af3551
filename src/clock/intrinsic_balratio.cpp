// Intrinsic balance ratios.
#include "clock/intrinsic_balratio.h"

#include <string>

#include "deal/errors/not_supported.h"
#include "deal/runstate/forex.h"

namespace {

constexpr int32_t kConstant = 1;

// Maps a moment code to its index in ibr_ratios; a combined code such as 3 matches no case and
// gives -1.
int32_t moment_slot(int32_t which) {
  switch (which) {
  case 1: return 0;
  case 2: return 1;
  case 4: return 2;
  case 16: return 3;
  default: return -1;
  }
}

} // namespace

double cm_calc_pb_intrinsic_balratio(cmop deal, blkp b, int32_t which) {
  cmo_intrinsic_balratio *r = b->blk_intrinsic_balratio;
  if (!r) return 1.0;
  const int32_t slot = moment_slot(which);
  const bool current = which == 16;
  // An unknown moment is refused for either kind, which keeps a negative slot from reaching the
  // store below; a non-constant kind passes only at 16.
  if (slot < 0 || (r->ibr_kind != kConstant && !current)) {
    cm_not_supported(deal,
                     slot < 0 ? "INTRINSIC_BALANCE_RATIO moment"
                              : "Exchange-rate INTRINSIC_BALANCE_RATIO at moment",
                     std::to_string(which).c_str());
    return 1.0;
  }
  // The rate is the conversion of an amount of 1.0 at curdate.
  const double ratio = r->ibr_kind == kConstant
                           ? r->ibr_constant
                           : cm_forex_exchange(deal, 1.0, r->ibr_from_currency,
                                               r->ibr_to_currency, deal->curdate);
  // Each successful call overwrites the slot; the early returns leave it untouched.
  r->ibr_ratios[slot] = ratio;
  return ratio;
}
