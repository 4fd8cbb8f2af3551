// The order of swap assets in a clustered list (see collateral/clustering/swap_asset_order.h).
#include "collateral/clustering/swap_asset_order.h"

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/pool_record.h"

const char CM_MSG_SWAP_REF_NOT_FOUND[] =
    "Asset referenced by asset \"%s\" is not not found in clustered pip_list";
const char CM_MSG_SWAP_REF_NOT_MARKED[] =
    "Asset \"%s\" is referenced by another asset, but not setup as so in clustered pip_list";

namespace {

// The asset the pool's servicing record references, or NULL when it references none or itself.
pool *referenced_asset(pool *p) {
  pool *r = p->pi_cmpiservp ? p->pi_cmpiservp->serv_ref_pip : nullptr;
  return r == p ? nullptr : r;
}

// The link word that points at `r` in the list, or NULL when `r` is not on it; `after` tells
// whether `r` was found behind `p`.
pool **link_of(pool **list, const pool *p, const pool *r, bool &after) {
  after = false;
  for (pool **link = list; *link; link = &(*link)->pi_next) {
    if (*link == r) return link;
    if (*link == p) after = true;
  }
  return nullptr;
}

} // namespace

void cm_cluster_rearrange_swap_asset(cmop deal, pool **list) {
  for (pool **at = list; *at; at = &(*at)->pi_next) {
    pool *p = *at;
    pool *r = referenced_asset(p);
    if (!r) continue;
    bool after = false;
    pool **r_link = link_of(list, p, r, after);
    if (!r_link) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CM_MSG_SWAP_REF_NOT_FOUND, p->pi_pnum);
      return;
    }
    if (!r->pi_cmpiservp || r->pi_cmpiservp->serv_ref_pip != r) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CM_MSG_SWAP_REF_NOT_MARKED, r->pi_pnum);
      return;
    }
    if (!after) continue;
    *r_link = r->pi_next;
    r->pi_next = p;
    *at = r;
    at = &r->pi_next; // back on p: the walk goes on after it
  }
}
