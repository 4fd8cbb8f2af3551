// Seams of the period services not built yet (see period_service_seams.h).
#include "payment/period/period_service_seams.h"

#include "deal/errors/not_supported.h"

int32_t pay_tranches(cmop deal) {
  cm_not_supported(deal, "End-of-period posting", "pay_tranches");
  return 1;
}
