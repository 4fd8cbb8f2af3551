// The terms a pool period is posted with (see collateral/groups/pool_terms.h).
#include "collateral/groups/pool_terms.h"

#include "deal/items/pools.h"
#include "deal/runstate/assumptions.h"

namespace {

constexpr int8_t kOrdinary = 0;
constexpr int8_t kShort = 2;

} // namespace

double cm_pool_base_weight(const cmo *deal, const pool *pip) {
  if (!deal->coll.collat_adjust) return 1.0;
  const cmpiserv *s = pip->pi_cmpiservp;
  if (!s) return 1.0;
  const double sign = s->cmpiserv_ref_kind == kOrdinary ? 1.0 : s->cmpiserv_ref_kind == kShort ? -1.0 : 0.0;
  return s->cmpiserv_swap_currency > 0 ? sign * s->cmpiserv_swap_rate : sign;
}

bool cm_is_pseudo_pool(const pool *pip) { return pip->pi_category == CMO_POOL_CAT_PSEUDO; }

const cfassum *cm_run_cfassum(const cmo *deal) {
  return deal->run.top_cfassump ? deal->run.top_cfassump : deal->run.ocmo_cfassump;
}
