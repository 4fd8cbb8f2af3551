// The set-up of account holdbacks (see payment/holdbacks/holdback_setup.h).
#include "payment/holdbacks/holdback_setup.h"

#include "deal/errors/entity_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/runstate/groups.h"
#include "payment/holdbacks/xrs_holdback.h"

namespace {

// The flag that has the period step run the holdbacks: some root slot is set.
void refresh_active_flag(cmop deal, const cm_holdback_slots &slots, const group *root) {
  deal->cmo_holdbacks_on = 0;
  for (int32_t kind = 0; kind < CM_HOLDBACK_KINDS; ++kind)
    if (slots.at(root->gp_no, kind)) deal->cmo_holdbacks_on = 1;
}

// A subset group's record shares its members' release fractions, which belong to their named
// group's record. Once no member carries them any more, the subset group keeps no schedule (an
// aggregate-only record), so that it never reads freed fractions.
void drop_orphaned_subset_schedules(cmop deal, cm_holdback_slots &slots, int32_t kind) {
  cm_each_holdback_group(deal, [&](const group *g) {
    if (!cm_holdback_is_subset(g)) return;
    std::unique_ptr<ahbp> &r = slots.slot(g->gp_no, kind);
    if (!r || !r->ahb_v_release) return;
    for (int16_t i = 0; i < g->gp_nsubgroups; ++i) {
      const ahbp *m = slots.at(g->gp_vsubgroups[i], kind);
      if (m && m->ahb_v_release == r->ahb_v_release) return;
    }
    r = std::make_unique<ahbp>();
  });
}

} // namespace

void cm_free_all_group_ahbps(cmop, cm_holdback_slots &slots, int32_t kind) {
  for (auto &kinds : slots.by_group) kinds[kind].reset();
  for (auto &[band, x] : slots.xrs_groups) x.kinds[kind].reset();
}

void cm_free_group_ahbps_tree(cmop deal, cm_holdback_slots &slots, const group *g, int32_t kind) {
  slots.slot(g->gp_no, kind).reset();
  // The XRS_HOLDBACK groups of g's bands go with g's record.
  for (int32_t b = 1; b <= cm_group_nbands(g); ++b)
    if (auto it = slots.xrs_groups.find({g->gp_no, b}); it != slots.xrs_groups.end())
      it->second.kinds[kind].reset();
  if (cm_holdback_is_subset(g)) return;
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i)
    if (const group *sub = cm_group_at(deal, g->gp_vsubgroups[i]))
      cm_free_group_ahbps_tree(deal, slots, sub, kind);
}

void cm_setup_account_holdback_dummy_groups(cmop deal, cm_holdback_slots &slots, int32_t kind) {
  cm_each_holdback_group(deal, [&](const group *g) {
    std::unique_ptr<ahbp> &r = slots.slot(g->gp_no, kind);
    if (!r) r = std::make_unique<ahbp>();
    if (cm_holdback_is_subset(g)) cm_setup_account_holdback_subset_group(deal, slots, g, kind);
  });
  cm_setup_xrs_holdback_groups(deal, slots, kind);
}

void cm_setup_account_holdback(cmop deal, int32_t groupno, int32_t kind, const ocmoahb *settings) {
  group *g = cm_group_at(deal, groupno);
  if (!g) {
    cm_group_errdieno(deal, groupno);
    return;
  }
  group *root = cm_holdback_root_group(deal);
  if (!root || !cm_group_in_group_tree(deal, root->gp_no, groupno)) return;
  cm_holdback_slots &slots = cm_holdback_slots_of(deal);
  if (g == root) {
    if (slots.at(root->gp_no, kind)) cm_free_all_group_ahbps(deal, slots, kind);
    if (!settings) {
      refresh_active_flag(deal, slots, root);
      return;
    }
  }
  if (const ahbp *old = slots.at(groupno, kind)) {
    // A record without settings but with a schedule lies in another named group's tree.
    if (!old->ahb_settings && old->ahb_v_release) return;
    cm_free_group_ahbps_tree(deal, slots, g, kind);
    drop_orphaned_subset_schedules(deal, slots, kind);
  }
  if (!settings) return;
  std::unique_ptr<ahbp> named = cm_ahb_from_settings(deal, *settings);
  if (!named) return;
  deal->cmo_holdbacks_on = 1;
  slots.slot(groupno, kind) = std::move(named);
  cm_setup_account_holdback_subgroup_tree(deal, slots, g, kind);
  cm_setup_account_holdback_dummy_groups(deal, slots, kind);
}
