// What the collateral groups inherit from each other (see parser/validation/group_associations.h).
#include "parser/validation/group_associations.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/entity_names.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/prepay_curves.h"
#include "parser/records/deal_facts.h"
#include "parser/validation/group_tree.h"

// Spreads what collateral groups share along the group tree: association bits, assets,
// servicer-advance flags and pricing. Most passes start from a snapshot of the existing groups and
// treat subset groups, those with a formula, apart from the ordinary tree. Advance flags and
// pricing go down from parent to subgroup before the parent is settled from its subgroups, so that
// order matters. The association maps are built by a recursive walk from the parentless groups and
// rebuilt when group slots are added.
const char CMO_MSG_SERVICER_ADVANCE_MISMATCH[] =
    "SERVICER_ADVANCE flag of %s mismatch with parent group";
const char CMO_MSG_PRICING_UNIT_DIFFERS[] = "Pricing unit of group %s different from its subgroups";

namespace {

constexpr int8_t kMixed = -1;

bool is_subset(const group *g) { return g->gp_formula != nullptr; }

std::vector<group *> groups_of(cmop deal) {
  std::vector<group *> out;
  for (int32_t no = 0; no <= deal->top_groupno; ++no)
    if (group *g = cm_group_at(deal, no)) out.push_back(g);
  return out;
}

// Group numbers index the map directly, so it must reach max_groupno, not just top_groupno.
int32_t map_size(const cmo *deal) { return deal->max_groupno + 2; }

void release_maps(cmop deal) {
  for (group *g : groups_of(deal)) cmo_release(deal, g->g_assoc);
}

// Creates the map on first use, since a group can be marked by a relative before the walk reaches
// it. Callers OR bits into it, so a new vector has to start zeroed.
uint8_t *map_of(cmop deal, group *g) {
  if (!g->g_assoc) g->g_assoc = cmo_alloc_vector<uint8_t>(deal, map_size(deal));
  return g->g_assoc;
}

// A pseudo group stands where its subgroups all stand: for every group k the bits each of its
// subgroups (other than k) has for k, without the self bit.
void shared_relations(cmop deal, group *g) {
  uint8_t *m = map_of(deal, g);
  for (int32_t k = 0; k <= deal->max_groupno; ++k) {
    uint8_t value = 0;
    bool first = true;
    for (int16_t i = 0; i < g->gp_nsubgroups; ++i) {
      const group *sub = cm_group_at(deal, g->gp_vsubgroups[i]);
      if (!sub || sub->gp_no == k || !sub->g_assoc) continue;
      // The first contributing subgroup sets the value and the others narrow it with AND. If one
      // subgroup has ABOVE for k and the next has no bit, the result is 0. A subgroup that is k
      // itself is skipped, so the remaining ones decide.
      value = first ? static_cast<uint8_t>(sub->g_assoc[k] & ~CMO_ASSOC_SELF) : value & sub->g_assoc[k];
      first = false;
    }
    m[k] |= value;
  }
  // Mirrors the result into the other groups' maps: entry k says where k stands as seen from g, so
  // ABOVE here becomes BELOW there. When both bits are set, ABOVE takes precedence.
  for (int32_t k = 0; k <= deal->max_groupno; ++k) {
    group *other = cm_group_at(deal, k);
    if (!other || other == g) continue;
    if (m[k] & CMO_ASSOC_ABOVE)
      map_of(deal, other)[g->gp_no] |= CMO_ASSOC_BELOW;
    else if (m[k] & CMO_ASSOC_BELOW)
      map_of(deal, other)[g->gp_no] |= CMO_ASSOC_ABOVE;
  }
}

} // namespace

void cm_finalize_intshort(cmop deal) {
  // Parts are numbered from 0, so using the SSRA part as the bound leaves it out for deals that do
  // not use it.
  const int32_t parts = deal->sect.cmo_uses_ssra ? CMO_N_INTSHORT_PARTS : CMO_INTSHORT_SSRA;
  for (group *g : groups_of(deal)) {
    // Subset groups get no rule records unless they are of one of the two XRS kinds.
    if (is_subset(g) && g->gp_kind != CMO_GROUP_XRS && g->gp_kind != CMO_GROUP_XRS_WACIO) continue;
    if (cm_group_has_intshort_rules(g)) continue;
    for (int32_t part = 0; part < parts; ++part) {
      // A reference to the slot itself, so the new record is stored in the group.
      cmo_intshort_rule *&slot = g->sect.grp_intshort_rules[part];
      if (slot) continue;
      slot = cmo_alloc_record<cmo_intshort_rule>(deal);
      if (slot) slot->part = part;
    }
  }
}

void cm_resetg_group_has_assets(cmop, group *) {}

// OR makes the order of the children irrelevant and keeps the parent's own assets when a child has
// none.
void cm_collectg_group_has_assets(cmop, group *parent, group *child) {
  parent->gp_has_assets |= child->gp_has_assets;
}

void cm_collect_subset_group_assets(cmop deal) {
  for (group *g : groups_of(deal)) {
    if (!is_subset(g)) continue;
    for (int16_t i = 0; i < g->gp_nsubgroups; ++i)
      if (const group *sub = cm_group_at(deal, g->gp_vsubgroups[i])) g->gp_has_assets |= sub->gp_has_assets;
  }
}

void cm_build_group_association_map(cmop deal) {
  const group *root = deal->grp.cmo_root_group;
  // A map on the root group is the sign of an earlier build. The old maps go first because the
  // walk just adds bits, and relations that no longer hold would otherwise survive.
  if (root && root->g_assoc) release_maps(deal);
  std::vector<int32_t> path(static_cast<size_t>(deal->max_groupno) + 2, -1);
  for (group *g : groups_of(deal)) {
    // Subset groups are not starting points; the walk reaches them through the groups that list
    // them.
    if (g->gp_nparents > 0 || is_subset(g)) continue;
    path[0] = g->gp_no;
    cm_walk_group_association_tree(deal, path, 0);
  }
}

// path[0] to path[depth] hold the chain from a starting group down to the current one. A group
// with several parents is visited once per chain, and its bits accumulate.
void cm_walk_group_association_tree(cmop deal, std::vector<int32_t> &path, int32_t depth) {
  group *g = cm_group_at(deal, path[static_cast<size_t>(depth)]);
  if (!g) return;
  uint8_t *m = map_of(deal, g);
  m[g->gp_no] |= CMO_ASSOC_SELF;
  group *root = deal->grp.cmo_root_group;
  // Ordinary groups count as below the root group even when the chain being walked did not start
  // there.
  if (root && g != root && g->gp_kind == CMO_GROUP_ORDINARY) {
    m[root->gp_no] |= CMO_ASSOC_ABOVE;
    map_of(deal, root)[g->gp_no] |= CMO_ASSOC_BELOW;
  }
  // On the chain 1, 3, 5 the visit to 5 sets BELOW for 5 in the maps of 1 and 3, and ABOVE for 1
  // and 3 in the map of 5.
  for (int32_t i = 0; i < depth; ++i) {
    group *a = cm_group_at(deal, path[static_cast<size_t>(i)]);
    if (!a) continue;
    map_of(deal, a)[g->gp_no] |= CMO_ASSOC_BELOW;
    m[a->gp_no] |= CMO_ASSOC_ABOVE;
  }
  // A path as long as the slots has met a group made of itself; the tree check reports it.
  const bool room = depth + 1 < static_cast<int32_t>(path.size());
  // A subset group's own subgroups are not descended into.
  if (!is_subset(g) && room) {
    for (int16_t i = 0; i < g->gp_nsubgroups; ++i) {
      path[static_cast<size_t>(depth) + 1] = g->gp_vsubgroups[i];
      cm_walk_group_association_tree(deal, path, depth + 1);
    }
    // Must follow the loop, because it combines the subgroups' maps that the recursion has just
    // filled.
    if (g->gp_kind != CMO_GROUP_ORDINARY) shared_relations(deal, g);
  }
  for (int16_t i = 0; room && i < g->gp_nsubsetgroups; ++i) {
    group *s = cm_group_at(deal, g->gp_vsubsetgroups[i]);
    if (!s) continue;
    // The subset is walked one level deeper, so it also gets the ABOVE and BELOW bits of the
    // chain; the two subset bits are added on top.
    path[static_cast<size_t>(depth) + 1] = s->gp_no;
    cm_walk_group_association_tree(deal, path, depth + 1);
    m[s->gp_no] |= CMO_ASSOC_SUBSET_USER;
    map_of(deal, s)[g->gp_no] |= CMO_ASSOC_SUBSET_SOURCE;
  }
}

void cm_refresh_group_sevicer_advance(cmop deal) {
  std::vector<int8_t> &adv = deal->hdr.servicer_advance;
  if (adv.empty()) return; // no SERVICER_ADVANCE record: nothing to propagate
  adv.resize(static_cast<size_t>(deal->top_groupno) + 1, CMO_SERVICER_ADVANCE_UNKNOWN);
  const std::vector<group *> all = groups_of(deal);
  auto at = [&](const group *g) -> int8_t & { return adv[static_cast<size_t>(g->gp_no)]; };
  // Group numbers need not follow the tree, so one pass may miss a value set later in it. Passes
  // repeat until none changes anything, which carries a value through any depth.
  auto sweep = [&](auto &&step) {
    for (bool changed = true; changed;) {
      changed = false;
      for (group *g : all)
        if (!is_subset(g)) changed |= step(g);
    }
  };
  // Downward: a positive flag fills unknown subgroups, and a subgroup with a different flag of its
  // own is a fatal mismatch.
  sweep([&](group *g) {
    bool changed = false;
    if (at(g) <= 0) return false;
    for (int16_t i = 0; i < g->gp_nsubgroups; ++i) {
      const group *sub = cm_group_at(deal, g->gp_vsubgroups[i]);
      if (!sub) continue;
      if (at(sub) == CMO_SERVICER_ADVANCE_UNKNOWN) {
        at(sub) = at(g);
        changed = true;
      } else if (at(sub) != at(g)) {
        const std::string name = cm_entity_name(deal, CMO_ENTITY_GROUP, sub->gp_no);
        cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_SERVICER_ADVANCE_MISMATCH, name.c_str());
        return false;
      }
    }
    return changed;
  });
  // Upward: a group still unknown takes the first nonzero flag among its subgroups, leaving
  // disagreement to the last sweep.
  sweep([&](group *g) {
    if (at(g) != CMO_SERVICER_ADVANCE_UNKNOWN) return false;
    for (int16_t i = 0; i < g->gp_nsubgroups; ++i)
      if (const group *sub = cm_group_at(deal, g->gp_vsubgroups[i]); sub && at(sub) != 0) {
        at(g) = at(sub);
        return true;
      }
    return false;
  });
  // Runs last because it compares settled flags. With subgroups at 1 and 2, an unknown group first
  // became 1 and now turns to -1, which then differs from its parent's flag and climbs further. A
  // mixed group is skipped, so it changes just once.
  sweep([&](group *g) {
    if (at(g) == kMixed) return false;
    for (int16_t i = 0; i < g->gp_nsubgroups; ++i)
      if (const group *sub = cm_group_at(deal, g->gp_vsubgroups[i]); sub && at(sub) != at(g)) {
        at(g) = kMixed;
        return true;
      }
    return false;
  });
}

namespace {

constexpr int32_t kLight = 20;

// Indexes by group number, so the pricing vectors must already cover top_groupno;
// cm_refresh_pricing_units sees to that before its walk.
cmo_pricing_vector &speed_of(cmop deal, const group *g) {
  return deal->hdr.pricing_speeds[static_cast<size_t>(g->gp_no)];
}
cmo_pricing_vector &draw_of(cmop deal, const group *g) {
  return deal->hdr.pricing_draw_rates[static_cast<size_t>(g->gp_no)];
}
bool has_vector(const cmo_pricing_vector &v) { return v.n > 0 && !v.values.empty(); }

// The subgroup takes what it lacks of the group's pricing; true when that changed it.
bool inherit(cmop deal, const group *g, group *s) {
  cmo_pricing_vector &gs = speed_of(deal, g), &ss = speed_of(deal, s);
  cmo_pricing_vector &gd = draw_of(deal, g), &sd = draw_of(deal, s);
  bool changed = false;
  if (ss.unit < 1 && gs.unit >= 1) {
    ss.unit = gs.unit;
    // Values the subgroup already has are kept even though its unit is taken from the group.
    if (!has_vector(ss) && has_vector(gs)) ss.n = gs.n, ss.values = gs.values;
    changed = true;
  }
  if (gd.unit > 0 && sd.unit < 1) {
    sd.unit = gd.unit;
    if (!has_vector(sd)) sd.n = gd.n, sd.values = gd.values;
    changed = true;
  }
  // Handles the prepayment and draw curves alike through member pointers. The subgroup gets its
  // own copy, so the two groups do not share a curve record.
  for (ppc *group_run::*curve : {&group_run::gp_ppcp, &group_run::gp_draw_ppcp}) {
    if (!(g->run.*curve) || s->run.*curve) continue;
    s->run.*curve = cm_cpymalloc_ppcp(deal, g->run.*curve);
    changed = true;
  }
  return changed;
}

bool same_values(const cmo_pricing_vector &a, const cmo_pricing_vector &b) {
  if (a.n != b.n) return false;
  // Values are held at 1 to n, so the vector needs n + 1 entries; at() throws if it is shorter.
  for (int32_t i = 1; i <= a.n; ++i)
    if (a.values.at(static_cast<size_t>(i)) != b.values.at(static_cast<size_t>(i))) return false;
  return true;
}

// Some group has a PREPAY PPC or DRAW_PPC curve for its subgroups to inherit.
bool some_group_has_curve(cmop deal) {
  for (const group *g : groups_of(deal))
    if (g->run.gp_ppcp || g->run.gp_draw_ppcp) return true;
  return false;
}

} // namespace

ppc *cm_cpymalloc_ppcp(cmop deal, const ppc *curve) {
  ppc *copy = cmo_alloc_record<ppc>(deal);
  if (!copy) return nullptr;
  *copy = *curve;
  copy->ppc_name = cmo_copy_text(deal, curve->ppc_name);
  // Cleared because the record copy above left it pointing at the source's ramp; without a ramp or
  // after a failed allocation it stays null.
  copy->ppc_ramp = nullptr;
  const int32_t n = curve->ppc_rise_pers;
  if (curve->ppc_ramp && n > 0) {
    copy->ppc_ramp = cmo_alloc_vector<double>(deal, n + 2);
    if (copy->ppc_ramp)
      std::memcpy(copy->ppc_ramp, curve->ppc_ramp, sizeof(double) * static_cast<size_t>(n));
  }
  return copy;
}

void cm_refresh_pricing_units(cmop deal) {
  // Curves are tested too, since they are inherited even when no speed or draw rate was given.
  if (deal->hdr.pricing_speeds.empty() && deal->hdr.pricing_draw_rates.empty() &&
      !some_group_has_curve(deal))
    return;
  const size_t n = static_cast<size_t>(deal->top_groupno) + 1;
  if (deal->hdr.pricing_speeds.size() < n) deal->hdr.pricing_speeds.resize(n);
  if (deal->hdr.pricing_draw_rates.size() < n) deal->hdr.pricing_draw_rates.resize(n);
  for (group *g : groups_of(deal))
    if (!is_subset(g)) cm_refresh_group_pricing_units(deal, g);
}

void cm_refresh_group_pricing_units(cmop deal, group *g) {
  if (cm_group_is_ground(g) || is_subset(g) || g->gp_nsubgroups == 0) return;
  cmo_pricing_vector candidate;
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i) {
    group *s = cm_group_at(deal, g->gp_vsubgroups[i]);
    if (!s) continue;
    // A changed subgroup passes its new pricing on to its own subgroups first, so that its speed
    // is read below in its settled state.
    if (inherit(deal, g, s)) cm_refresh_group_pricing_units(deal, s);
    const cmo_pricing_vector &ss = speed_of(deal, s);
    if (i == 0) {
      candidate = ss;
    } else if (ss.unit == candidate.unit) {
      // The same unit with different values leaves a common unit but no common vector.
      if (!same_values(ss, candidate)) candidate.n = 0, candidate.values.clear();
    } else {
      // Different units leave nothing in common: subgroups with units 1, 1 and 2 end with unit 0.
      candidate = cmo_pricing_vector{};
      candidate.unit = 0;
    }
  }
  cmo_pricing_vector &gs = speed_of(deal, g);
  // A group without a unit takes what its subgroups agree on, keeping any values of its own.
  if (gs.unit < 1) {
    gs.unit = candidate.unit;
    if (!has_vector(gs)) gs.n = candidate.n, gs.values = candidate.values;
  } else if (gs.unit != candidate.unit) {
    const std::string name = cm_entity_name(deal, CMO_ENTITY_GROUP, g->gp_no);
    cm_graded_errdief(deal, kLight, CMO_MSG_PRICING_UNIT_DIFFERS, name.c_str());
    // A group with its own values keeps its unit despite the mismatch; one with a bare unit loses
    // it.
    if (!has_vector(gs)) gs.unit = 0;
  }
}

void cm_premake_addl_subset_groups(cmop deal, int32_t n) {
  const int32_t top = deal->top_groupno;
  // Keeps top + n at or below CMO_GROUP_LIMIT - 1: with two slots left, a request for 5 becomes 2.
  // A full table returns without reserving.
  n = std::min(n, CMO_GROUP_LIMIT - 1 - top);
  if (n <= 0) return;
  deal->grp.n_reserved_groups = n;
  cm_reserve_group_slots(deal, top + n);
  deal->max_n_addl_items += n;
  // The association maps hold an entry per group slot: the built ones grow with the table, so
  // that a walk over every slot never reads past a map's end.
  const group *root = deal->grp.cmo_root_group;
  if (root && root->g_assoc) cm_build_group_association_map(deal);
}
