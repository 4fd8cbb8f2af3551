// Seams of the store's set-up (see store_seams.h).
#include "payment/interest/store_seams.h"

#include "deal/errors/not_supported.h"

int cmo_set_force_daycount_businessday_seam(cmop deal) {
  return cm_not_supported(deal, "Scenario restore of forced conventions",
                          "cmo_set_force_daycount_businessday");
}
