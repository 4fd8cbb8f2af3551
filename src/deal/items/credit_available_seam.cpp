// Seam of the credit-support amounts (see deal/items/credit_available_seam.h).
#include "deal/items/credit_available_seam.h"

#include "deal/errors/not_supported.h"

double cm_credit_available(cmop deal, cmo_credit *, int32_t) {
  cm_not_supported(deal, "Amount of a credit enhancement", "cm_credit_available");
  return 0.0;
}
