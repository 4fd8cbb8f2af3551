// Seams of the store's set-up (see store_seams.h).
#include "payment/interest/store_seams.h"

#include "deal/errors/not_supported.h"

int cmo_set_pay_tranches_for_child(cmop deal, int32_t) {
  return cm_not_supported(deal, "Child-deal tranche choice", "cmo_set_pay_tranches_for_child");
}

int cmo_set_force_daycount_businessday_seam(cmop deal) {
  return cm_not_supported(deal, "Scenario restore of forced conventions",
                          "cmo_set_force_daycount_businessday");
}
