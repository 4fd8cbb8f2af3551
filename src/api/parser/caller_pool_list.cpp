// POOL_LIST: a collateral section read on behalf of a caller. The section start clears, and
// every pool line raises, the deal's term maxima and group totals and counts its pools; those
// belong to the deal's own collateral, so they are set aside with the deal's pool list and put
// back when the caller's pools have been taken.
#include "api/parser/caller_pool_list.h"

#include <utility>
#include <vector>

#include "deal/items/pool_lists.h"
#include "parser/collateral/collat_sections.h"

namespace {

// What a collateral section changes on the deal, held while the caller's lines are read. The
// deal gets it back on every way out; on a failed parse the pools made so far are released.
class collateral_set_aside {
public:
  explicit collateral_set_aside(cmop d)
      : deal_(d), pools_(d->run.pools), n_pools_(d->run.n_pools),
        n_live_pools_(d->coll.n_live_pools), max_origterm_(d->coll.max_origterm),
        max_remterm_(d->coll.max_remterm), max_mos_to_balloon_(d->coll.max_mos_to_balloon),
        collat_flag_(d->coll.collat_flag), group_totals_(d->coll.group_totals) {
    d->run.pools = nullptr;
  }
  ~collateral_set_aside() {
    cm_free_pool_list(deal_, deal_->run.pools);
    cmo_collat_fields &c = deal_->coll;
    deal_->run.pools = pools_;
    deal_->run.n_pools = n_pools_;
    c.n_live_pools = n_live_pools_;
    c.max_origterm = max_origterm_;
    c.max_remterm = max_remterm_;
    c.max_mos_to_balloon = max_mos_to_balloon_;
    c.collat_flag = collat_flag_;
    c.group_totals = std::move(group_totals_);
  }
  collateral_set_aside(const collateral_set_aside &) = delete;
  collateral_set_aside &operator=(const collateral_set_aside &) = delete;

  // The pools parsed since the set-aside, which are then no longer the deal's.
  pool *take_pools() {
    pool *parsed = deal_->run.pools;
    deal_->run.pools = nullptr;
    return parsed;
  }

private:
  cmop deal_;
  pool *pools_;
  int32_t n_pools_;
  int32_t n_live_pools_;
  int32_t max_origterm_;
  int32_t max_remterm_;
  int32_t max_mos_to_balloon_;
  uint8_t collat_flag_;
  std::vector<cmo_group_parse_totals> group_totals_;
};

} // namespace

pool *cm_parser_pool_list(cmop deal) {
  collateral_set_aside kept(deal);
  cm_pars_collat_lines(deal);
  return kept.take_pools();
}
