// The deal's views of its pool list (see deal/items/deal_pool_views.h).
#include "deal/items/deal_pool_views.h"

#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_record.h"

void cm_free_wavg_mpip(cmop deal) {
  pool *&w = deal->clus.cmo_wavg_pip;
  if (!w) return;
  const group *g0 = cm_group_at(deal, 0);
  // Ownership is decided by comparing addresses, so run this before the pool list or group 0 is
  // released; a missing group 0 owns nothing.
  if (w != deal->run.pools && !(g0 && g0->gp_wavg_pip == w)) cm_free_pip(deal, w);
  w = nullptr;
}

void cm_free_v_picmop(cmop deal) { deal->v_picmop.reset(); }
