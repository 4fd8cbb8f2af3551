// The save and restore of the maximum pool terms (see parser/derivation/max_pool_terms.h).
#include "parser/derivation/max_pool_terms.h"

void cm_save_init_max_pools_terms(cmop deal, int restore) {
  cmo_collat_fields &c = deal->coll;
  if (restore) {
    c.max_origterm = c.saved_max_origterm;
    c.max_remterm = c.saved_max_remterm;
    c.max_balloon = c.saved_max_balloon;
    return;
  }
  c.saved_max_origterm = c.max_origterm;
  c.saved_max_remterm = c.max_remterm;
  c.saved_max_balloon = c.max_balloon;
}
