// The periods a payment-rule period stands for (see payrule_periods.h).
#include "payment/enhancement/payrule_periods.h"

#include "clock/deal_clock.h"

int32_t cm_periods_since_last_payrule(cmop deal, int32_t most) {
  int32_t n = 1;
  for (int32_t p = deal->curper - 1; n < most && p >= 1; --p) {
    if (cm_is_payrule_per(deal, p, nullptr)) break;
    ++n;
  }
  return n;
}
