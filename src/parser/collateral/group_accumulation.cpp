// Group totals while the collateral is parsed.
#include "parser/collateral/group_accumulation.h"

#include "deal/items/lookups.h"
#include "deal/items/pool_record.h"

namespace {

// The pool's share of its group's totals, added with `sign` 1 and taken out with -1.
void add_pool(cmo_group_parse_totals &t, const pool *pip, int32_t sign) {
  const double bal = sign * cm_pool_balance(pip);
  t.n_pools += sign;
  t.balance += bal;
  t.wac_sum += pip->pi_wac * bal;
  t.wam_sum += pip->pi_remterm * bal;
}

} // namespace

void cm_group_accum_at_parsing(cmop deal, const group *g, const pool *pip) {
  if (!g || g->gp_no < 0) return;
  std::vector<cmo_group_parse_totals> &totals = deal->coll.group_totals;
  const size_t n = static_cast<size_t>(g->gp_no);
  if (totals.size() <= n) totals.resize(n + 1);
  cmo_group_parse_totals &t = totals[n];
  if (!pip) {
    t = cmo_group_parse_totals{};
    return;
  }
  add_pool(t, pip, 1);
}

void cm_group_take_out_at_parsing(cmop deal, const group *g, const pool *pip) {
  if (!g || g->gp_no < 0 || !pip) return;
  std::vector<cmo_group_parse_totals> &totals = deal->coll.group_totals;
  const size_t n = static_cast<size_t>(g->gp_no);
  if (n < totals.size() && totals[n].n_pools > 0) add_pool(totals[n], pip, -1);
}

cmo_group_parse_totals cm_group_parse_totals(const cmo *deal, int32_t groupno) {
  const std::vector<cmo_group_parse_totals> &totals = deal->coll.group_totals;
  if (groupno < 0 || static_cast<size_t>(groupno) >= totals.size()) return {};
  return totals[static_cast<size_t>(groupno)];
}

group *cmo_update_group_from_pip(cmop deal, const pool *pip) {
  group *g = cm_resolve_groupno(deal, pip->pi_groupno);
  if (!g) return g;
  // A group that takes a line while the deal is parsed holds collateral: untagged lines make
  // group 0 a ground group.
  if (!deal->groups_final) g->gp_skip |= CMO_GP_GROUND_LINES;
  cm_group_accum_at_parsing(deal, g, pip);
  return g;
}
