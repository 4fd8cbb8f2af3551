// Freeing pool lists.
#include "deal/items/pool_lists.h"

#include "deal/items/pool_record.h"
#include "deal/runstate/collat_run_fields.h"

void cm_free_pool_list(cmop deal, pool *&first) {
  while (first) {
    pool *pip = first;
    first = pip->pi_next;
    cm_free_pip(deal, pip);
  }
}

void cm_free_vpips_reinv_collat(cmop deal) {
  cmo_collat_fields &c = deal->coll;
  c.v_reinv.clear();
  cm_free_pool_list(deal, c.reinv_pools);
  c.n_reinv = 0;
  // The templates' texts go with them.
  if (deal->collrun) deal->collrun->template_texts.clear();
}

void cm_free_collat_pools(cmop deal) {
  cm_free_pool_list(deal, deal->run.pools);
  // After the pool list: the note pools that stood there for these loans are released with the
  // loans' note lists, never by the pool list.
  cm_free_pool_list(deal, deal->coll.setaside_pools);
  cm_free_vpips_reinv_collat(deal);
  cm_free_pip(deal, deal->coll.common_asset_pip); // the DEFINE COMMON_ASSET_VALUES template
}
