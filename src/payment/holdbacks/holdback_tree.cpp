// The holdbacks of a deal's group tree (see payment/holdbacks/holdback_tree.h).
#include "payment/holdbacks/holdback_tree.h"

#include "deal/items/lookups.h"
#include "deal/runstate/forex.h"

namespace {

// Below this the subgroups' accounts count as summing to nothing.
constexpr double kTinyTotal = 0.00005;

// The collateral period the conversion factors are taken in.
int32_t collatper(cmop deal) { return deal->clock.collatper; }

// The release the deal frees its table with.
void release_slots(cm_holdback_slots *slots) { std::unique_ptr<cm_holdback_slots> owned(slots); }

} // namespace

cm_holdback_slots &cm_holdback_slots_of(cmop deal) {
  cm_holdback_slots_owner &owner = deal->cmo_holdback_slots;
  // The table is made by make_unique but handed over as a bare pointer, since the owner holds its
  // own deleter, release_slots, which wraps the pointer again to free it.
  if (!owner)
    owner = cm_holdback_slots_owner(std::make_unique<cm_holdback_slots>().release(),
                                    {&release_slots});
  return *owner;
}

group *cm_holdback_root_group(cmop deal) {
  return deal->grp.cmo_root_group ? deal->grp.cmo_root_group : cm_group_at(deal, 0);
}

// Growing the table moves its rows, so a reference returned here holds only until a call with a
// higher group number. The records sit behind unique_ptr and stay where they are, so an ahbp
// pointer survives the growth. The group number must not be negative.
std::unique_ptr<ahbp> &cm_holdback_slots::slot(int32_t groupno, int32_t kind) {
  if (groupno >= static_cast<int32_t>(by_group.size())) by_group.resize(groupno + 1);
  return by_group[groupno][kind];
}

ahbp *cm_holdback_slots::at(int32_t groupno, int32_t kind) const {
  if (groupno < 0 || groupno >= static_cast<int32_t>(by_group.size())) return nullptr;
  return by_group[groupno][kind].get();
}

int cm_group_in_group_tree(cmop deal, int32_t top, int32_t g) {
  // Tested before the subset check, so a subset group is found in its own tree or as a direct
  // subgroup, while its members are not found through it.
  if (top == g) return 1;
  const group *t = cm_group_at(deal, top);
  if (!t || cm_holdback_is_subset(t)) return 0;
  for (int16_t i = 0; i < t->gp_nsubgroups; ++i)
    if (cm_group_in_group_tree(deal, t->gp_vsubgroups[i], g)) return 1;
  return 0;
}

void cm_setup_account_holdback_subgroup_tree(cmop deal, cm_holdback_slots &slots, const group *g,
                                             int32_t kind) {
  if (cm_holdback_is_subset(g)) return;
  const ahbp *parent = slots.at(g->gp_no, kind);
  if (!parent) return;
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i) {
    const group *sub = cm_group_at(deal, g->gp_vsubgroups[i]);
    if (!sub) continue;
    auto r = std::make_unique<ahbp>();
    cm_ahb_copy_schedule(*r, *parent);
    // The parent pointer stays valid even if this call grows the table. The record must be in
    // place before the recursion, which reads it as the parent of the next level.
    slots.slot(sub->gp_no, kind) = std::move(r);
    cm_setup_account_holdback_subgroup_tree(deal, slots, sub, kind);
  }
}

void cm_setup_account_holdback_subset_group(cmop, cm_holdback_slots &slots, const group *g,
                                            int32_t kind) {
  std::unique_ptr<ahbp> &own = slots.slot(g->gp_no, kind);
  if (!own) own = std::make_unique<ahbp>();
  if (!cm_holdback_is_subset(g) || g->gp_nsubgroups == 0) return;
  const ahbp *first = nullptr;
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i) {
    const ahbp *m = slots.at(g->gp_vsubgroups[i], kind);
    // One member without a schedule, or with a different release vector, ends the sharing. The
    // test compares the vectors' identity, not their contents, so two equal schedules set up
    // separately do not count as shared.
    if (!m || !m->ahb_v_release) return;
    if (first && m->ahb_v_release != first->ahb_v_release) return;
    if (!first) first = m;
  }
  cm_ahb_copy_schedule(*own, *first);
}

void cm_allocate_new_holdback_to_subgroups(cmop deal, cm_holdback_slots &slots, const group *g,
                                           int32_t kind, cm_acct_reader account) {
  if (g->gp_nsubgroups == 0) return;
  const ahbp *own = slots.at(g->gp_no, kind);
  const double H = own ? own->ahb_new : 0.0;
  std::vector<double> factor(g->gp_nsubgroups);
  double total = 0.0;
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i) {
    const group *sub = cm_group_at(deal, g->gp_vsubgroups[i]);
    factor[i] = cm_group_currency_convert_frac_collatper(deal, g->gp_vsubgroups[i], g->gp_no,
                                                         collatper(deal));
    if (sub) total += factor[i] * account(deal, sub, kind);
  }
  // Guards the division by total. With H 30 and accounts of 100 and 200 at factors 1 and 2, total
  // is 500 and share 0.06, giving 6 and 12, which convert back to 6 + 24 = 30.
  const bool empty = total > -kTinyTotal && total < kTinyTotal;
  const double share = empty ? 0.0 : H / total;
  const double leftover = empty ? H : 0.0;
  if (cm_holdback_is_subset(g)) return;
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i) {
    const group *sub = cm_group_at(deal, g->gp_vsubgroups[i]);
    ahbp *r = sub ? slots.at(sub->gp_no, kind) : nullptr;
    if (!r) continue;
    r->ahb_new = share * account(deal, sub, kind);
    // The ratio is kept because subset groups average it over their members and the pass-thru
    // bands apply their leaf group's to their own principal.
    r->ahb_ratio = share;
    // The leftover is in g's currency, so dividing by the factor turns it into the subgroup's.
    if (i == 0 && factor[0] != 0.0) r->ahb_new += leftover / factor[0];
    // Runs last because the recursion spreads the ahb_new just set, leftover included.
    cm_allocate_new_holdback_to_subgroups(deal, slots, sub, kind, account);
  }
}
