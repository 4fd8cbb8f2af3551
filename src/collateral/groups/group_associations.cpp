// The questions asked of INDEPENDENT GROUP associations (see group_associations.h).
#include "collateral/groups/group_associations.h"

#include <algorithm>

#include "deal/items/credit_support.h"
#include "deal/items/lookups.h"

namespace {

// Decides whether groups are independent, and from that whether a single-tranche run can leave a
// group out. cm_independent_groups tests association lists in both directions and recurses through
// subgroups_independent; the single-tranche query applies it to the group of each of the tranche's
// blocks. Doubtful cases answer 0, which keeps the group in the run.
bool in_association(const group *g, int32_t groupno) {
  const int16_t *end = g->gp_vassoc + g->gp_nassoc;
  const int16_t *begin = g->gp_vassoc;
  return std::find(begin, end, groupno) != end;
}

bool is_parent_group(const group *g) {
  return g->gp_nsubgroups > 0 && g->gp_kind != CMO_GROUP_SUBSET;
}

// Every subgroup of a parent group is independent of the other group.
bool subgroups_independent(cmop deal, const group *g, int32_t other) {
  if (!is_parent_group(g)) return true;
  // Each subgroup goes through the full two-way test, so one without an association of its own
  // makes the parent dependent.
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i)
    if (!cm_independent_groups(deal, g->gp_vsubgroups[i], other)) return false;
  return true;
}

bool single_tranche_run(const cmop deal) {
  return deal->store.pay_tranches_where == CMO_PAY_TRANCHES_SINGLE;
}

} // namespace

int cm_independent_groups(cmop deal, int32_t a, int32_t b) {
  if (a == b || !deal->grp.has_independent_groups) return 0;
  const group *ga = cm_resolve_groupno(deal, a);
  const group *gb = cm_resolve_groupno(deal, b);
  if (!ga || !gb || ga->gp_nassoc < 1 || gb->gp_nassoc < 1) return 0;
  if (in_association(ga, b) || !subgroups_independent(deal, ga, b)) return 0;
  if (in_association(gb, a) || !subgroups_independent(deal, gb, a)) return 0;
  return 1;
}

int tranche_contains_surplus(cmop deal, int32_t trno) {
  // A surplus block number of 0 means there is none, so it must not be matched against the links.
  const int32_t surplus = deal->blocks.cmo_surplus_blkno;
  if (!deal->blocks.cmo_surplus_trno || !surplus) return 0;
  const trp tr = cmo_trancheno_p(deal, trno);
  if (!tr) return 0;
  for (const trblk *link = tr->t_blocks; link; link = link->next)
    if (link->blk_no == surplus) return 1;
  return 0;
}

int cm_group_not_in_single_tranche_assoc_group(cmop deal, int32_t g) {
  if (g < 1 || !single_tranche_run(deal)) return 0;
  const int32_t trno = deal->store.single_trno;
  if (tranche_contains_surplus(deal, trno)) return 0;
  const trp tr = cmo_trancheno_p(deal, trno);
  if (!tr || !tr->t_blocks) return 0;
  int32_t first_group = -1;
  for (const trblk *link = tr->t_blocks; link; link = link->next) {
    const blkp block = cm_trblk_block(deal, link);
    if (!block) return 0;
    // Skips only repeats of the first block's group: for groups 2, 2, 3, 3 the test runs for 2, 3
    // and 3. Other repeats cost time but do not change the answer.
    if (first_group >= 0 && block->blk_groupno == first_group) continue;
    if (first_group < 0) first_group = block->blk_groupno;
    if (!cm_independent_groups(deal, block->blk_groupno, g)) return 0;
  }
  return 1;
}
