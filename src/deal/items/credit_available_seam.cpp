// The credit-support amounts through the service table (see deal/items/credit_available_seam.h).
#include "deal/items/credit_available_seam.h"

#include "deal/errors/not_supported.h"
#include "deal/runstate/engine_services.h"

// Passes the request unchanged to the credit_available service when one is installed, and
// otherwise raises the not-supported error and gives 0.0 if that returns.
double cm_engine_credit_available(cmop deal, const cmo_credit *credit, int32_t mode) {
  if (auto available = cm_engine_services_table().credit_available)
    return available(deal, credit, mode);
  cm_not_supported(deal, "Amount of a credit enhancement", "cm_credit_available");
  return 0.0;
}
