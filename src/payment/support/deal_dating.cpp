// The deal's dating (see deal_dating.h).
#include "payment/support/deal_dating.h"

namespace {

constexpr int32_t kDateABound = 19980430;
constexpr int32_t kDateABoundLate = 20000430;

} // namespace

bool cm_deal_dated_after(cmop deal, int32_t date_b) {
  const cmo_interest_step &s = deal->intstep;
  // A nonzero intchk_sel makes date_b the only bound consulted; the comparison is strict, so a
  // date equal to the bound gives false.
  if (s.intchk_sel != 0) return s.intchk_date_b > date_b;
  return s.intchk_date_a > (s.intchk_late ? kDateABoundLate : kDateABound);
}
