// Skipped collateral: one placeholder pool per group in place of the pool lines.
#include <string>
#include <vector>

#include "deal/items/group_balances.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/pool_record.h"
#include "parser/collateral/collat_sections.h"
#include "parser/lexer/item_names.h"

namespace {

constexpr double kPlaceholderWac = 15.0;
constexpr double kSkipValue = 1e20;

// The group is named in the deal's obsolete-groups list.
bool is_obsolete(cmop deal, int32_t g) {
  for (const std::string &name : deal->grp.cmo_obsolete_group_names)
    if (get_group_int_choice(deal, name.c_str()) == g) return true;
  return false;
}

// The first pool of the group in the list: with the flag clear it is unlinked and freed.
// Returns whether the group still has it.
bool first_pool_of_group(cmop deal, int32_t g, bool keep) {
  pool *prev = nullptr;
  for (pool *pip = deal->run.pools; pip; prev = pip, pip = pip->pi_next) {
    if (pip->pi_groupno != g) continue;
    if (keep) return true;
    if (prev) prev->pi_next = pip->pi_next;
    else deal->run.pools = pip->pi_next;
    cm_free_pip(deal, pip);
    return false;
  }
  return false;
}

void make_placeholder(cmop deal, int32_t g) {
  pool *pip = cm_new_pip(deal);
  if (!pip) return;
  ++deal->run.n_pools;
  ++deal->coll.n_live_skipped;
  pip->pi_next = deal->run.pools;
  deal->run.pools = pip;
  pip->pi_factor = 1.0;
  pip->pi_wac = kPlaceholderWac;
  pip->pi_remterm = 1;
  pip->pi_bv_remterm = 1;
  pip->pi_groupno = g;
  pip->pi_pct = 100.0;
  pip->pi_int_pct = 100.0;
  pip->pi_origbal = cm_coll_orig_bal(deal, g);
}

} // namespace

void cm_pars_skip_collat(cmop deal) {
  cmo_collat_fields &c = deal->coll;
  std::vector<uint8_t> &flags = c.placeholder_flags;
  for (int32_t g = deal->max_groupno; g >= 0; --g) {
    group *grp = deal->v_groups && g <= deal->top_groupno ? deal->v_groups[g] : nullptr;
    if (!grp) grp = cm_setup_group(deal, g);
    if (!grp || is_obsolete(deal, g)) continue;
    if (flags.size() <= static_cast<size_t>(g)) flags.resize(static_cast<size_t>(g) + 1);
    uint8_t &flag = flags[static_cast<size_t>(g)];
    if (flag == 1) flag = 0;
    if (flag == 0) {
      if (g == 0) flag = c.placeholder_made ? 0 : 1;
      else flag = grp->gp_nsubgroups == 0 && grp->gp_nsubsetgroups == 0;
    }
    const bool found = first_pool_of_group(deal, g, flag != 0);
    if (!flag) continue;
    c.placeholder_made = 1;
    if (!found) make_placeholder(deal, g);
  }
  c.collat_skipped = 1;
  c.max_remterm = 1;
  c.max_mos_to_balloon = 1;
  c.skip_double = 0.0;
  for (double &v : c.skip_values) v = kSkipValue;
}
