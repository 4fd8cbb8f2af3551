// Group collateral balances.
#include "deal/items/group_balances.h"

#include <string>

#include "deal/errors/not_supported.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"

double cm_coll_orig_bal(cmop deal, int32_t groupno) {
  const group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return 0.0;
  // The separate flag lets an override of 0 take effect instead of reading as no override.
  return g->grp_origbal_override_set ? g->grp_origbal_override : g->gp_orig_bal;
}

double cm_coll_bal_market_value(cmop deal, int32_t groupno, int32_t flags, double out[4], int32_t,
                                int32_t) {
  // Cleared before the first return, so the caller finds four zeros even when the group is
  // unknown.
  for (int i = 0; i < 4; ++i) out[i] = 0.0;
  if (!cm_resolve_groupno(deal, groupno)) return 0.0;
  int32_t method = 0;
  // With several bits set the first test wins: 768 (256 + 512) gives method 1.
  if (flags & CMO_MV_METHOD1) method = 1;
  else if (flags & CMO_MV_METHOD2) method = 2;
  else if (flags & CMO_MV_METHOD4) method = 4;
  if (method == 0) return 0.0;
  cm_not_supported(deal, "Collateral market value method", std::to_string(method).c_str());
  return 0.0;
}
