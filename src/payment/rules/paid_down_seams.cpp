// Seam of the groups' paid-down test (see paid_down_seams.h).
#include "payment/rules/paid_down_seams.h"

#include "deal/errors/not_supported.h"

int cm_all_assoc_groups_paid_down(cmop deal, const group *, int32_t, int32_t, int32_t) {
  return cm_not_supported(deal, "Group paid-down test", "cm_all_assoc_groups_paid_down");
}
