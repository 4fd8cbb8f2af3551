// Group-side services of the collateral run (see collateral/run/group_posting_seams.h).
#include "collateral/run/group_posting_seams.h"

#include "deal/errors/not_supported.h"

int cm_cleanup_mb_1per(cmop deal, mb *, int32_t) {
  return cm_not_supported(deal, "Memory-block period clean-up", "cm_cleanup_mb_1per");
}
