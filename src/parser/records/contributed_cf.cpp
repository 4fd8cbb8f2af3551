// The CONTRIBUTED_CF pool cash-flow override.
#include "parser/records/contributed_cf.h"

#include "deal/errors/not_supported.h"

int cm_contribute_pool_cf(cmop deal, void *) {
  return cm_not_supported(deal, "Pool cash-flow override", "cm_contribute_pool_cf");
}
