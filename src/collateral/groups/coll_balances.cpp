// Collateral balances of a group.
#include "collateral/groups/coll_balances.h"

#include "collateral/groups/coll_queries.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"

namespace {

constexpr int32_t kLookAhead = 499; // a lag count of 499 + n looks n periods ahead

// The lag of cm_coll_vectval that reads `months` periods back (ahead when negative).
int32_t lag_of(int32_t months) { return months >= 0 ? -months : -(kLookAhead - months); }

} // namespace

double cm_coll_bal_lagmon(cmop deal, int32_t groupno, int32_t months) {
  const group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return 0.0;
  const int32_t per = deal->clock.collatper;
  const mb &b = g->run.gp_mb;
  const double *notional = g->gp_pure_io ? b.mb_vnotional : nullptr;
  const double *v = notional && per - months >= 0 ? notional : b.mb_vbalance;
  if (!v) return 0.0;
  const double bal = cm_coll_vectval(deal, v, per, lag_of(months));
  if (bal != 0.0 || per - months >= 1) return bal;
  return notional ? notional[0] : b.mb_vbalance[0];
}

double cm_coll_prev_bal(cmop deal, int32_t groupno) {
  const double start = cm_coll_bal_lagmon(deal, groupno, 1);
  if (deal->clock.collatper >= 1 || start != 0.0) return start;
  return cm_coll_bal_lagmon(deal, groupno, 0) + cm_coll_p_misc(deal, CMO_COLL_P_PRINC_TOT, groupno, 0) +
         cm_coll_p_misc(deal, CMO_COLL_P_NET_LOSS, groupno, 0);
}

double cm_coll_part_prepay_lagmon(cmop deal, int32_t groupno, int32_t to_due, int32_t months) {
  const group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return 0.0;
  const double *v = to_due ? g->run.GP_vpartprepay_ovrd : g->run.GP_vratedue_ovrd;
  if (!v) return 0.0;
  const int32_t p = deal->clock.collatper - months;
  return p < 0 ? v[0] : cm_coll_vectval(deal, v, p, 0);
}
