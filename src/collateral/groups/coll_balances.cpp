// Collateral balances of a group.
#include "collateral/groups/coll_balances.h"

#include "collateral/groups/coll_queries.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"

namespace {

// A lag at or below -499 therefore encodes a look-ahead: months = -2 becomes -501, two periods
// ahead, while months = 3 stays a plain -3.
constexpr int32_t kLookAhead = 499; // a lag count of 499 + n looks n periods ahead

// The lag of cm_coll_vectval that reads `months` periods back (ahead when negative).
int32_t lag_of(int32_t months) { return months >= 0 ? -months : -(kLookAhead - months); }

// A balance vector read `months` periods back; exactly 0 before the first period gives cell 0.
double balance_back(cmop deal, const double *v, int32_t months) {
  if (!v) return 0.0;
  const int32_t per = deal->clock.collatper;
  const double bal = cm_coll_vectval(deal, v, per, lag_of(months));
  // A zero read in period 1 or later is a real paid-off balance and stays 0. With per = 2, months
  // = 2 lands on period 0, so a zero there falls back to v[0]; months = 1 lands on period 1 and
  // keeps it.
  return bal != 0.0 || per - months >= 1 ? bal : v[0];
}

} // namespace

double cm_coll_bal_lagmon(cmop deal, int32_t groupno, int32_t months) {
  const group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return 0.0;
  const mb &b = g->run.gp_mb;
  // A read that lands before period 0 uses the ordinary balance vector even for a pure-IO group.
  const bool notional = g->gp_pure_io && b.mb_vnotional &&
                        deal->clock.collatper - months >= 0;
  return balance_back(deal, notional ? b.mb_vnotional : b.mb_vbalance, months);
}

double cm_coll_bal_defeased(cmop deal, int32_t groupno, int32_t months) {
  const group *g = cm_resolve_groupno(deal, groupno);
  return g ? balance_back(deal, g->run.GP_vdefeasedbal, months) : 0.0;
}

double cm_coll_prev_bal(cmop deal, int32_t groupno) {
  const double start = cm_coll_bal_lagmon(deal, groupno, 1);
  if (deal->clock.collatper >= 1 || start != 0.0) return start;
  // Rolls the period backwards: an end balance of 95 with 4 of principal and 1 of net loss gives a
  // start of 100.
  return cm_coll_bal_lagmon(deal, groupno, 0) + cm_coll_p_misc(deal, CMO_COLL_P_PRINC_TOT, groupno, 0) +
         cm_coll_p_misc(deal, CMO_COLL_P_NET_LOSS, groupno, 0);
}

double cm_coll_part_prepay_lagmon(cmop deal, int32_t groupno, int32_t to_due, int32_t months) {
  const group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return 0.0;
  const double *v = to_due ? g->run.GP_vpartprepay_ovrd : g->run.GP_vratedue_ovrd;
  if (!v) return 0.0;
  const int32_t p = deal->clock.collatper - months;
  // The offset goes into the period itself, so a negative count needs no look-ahead lag: period 5
  // with months = -2 reads period 7.
  return p < 0 ? v[0] : cm_coll_vectval(deal, v, p, 0);
}

trp cm_groupno_to_collat_trp(cmop deal, int32_t groupno) {
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    const bool collateral = t->t_kind == CMO_TK_COLLATERAL || t->t_kind == CMO_TK_XRS_GROUP ||
                            t->t_kind >= CMO_TK_COLLAT_NET;
    // The block check must come before t_blocks is dereferenced below.
    if (!collateral || !t->t_blocks) continue;
    const blkp first = cmo_blockno_p(deal, t->t_blocks->blk_no);
    if (first && first->blk_groupno == groupno) return t;
  }
  return nullptr;
}
