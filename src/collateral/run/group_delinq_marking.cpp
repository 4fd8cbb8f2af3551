// Delinquency-on-default marks of groups (see collateral/run/group_delinq_marking.h).
#include "collateral/run/group_delinq_marking.h"

#include "deal/errors/not_supported.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"

namespace {

constexpr uint16_t kSubsetsNotSetUp = 0xFFFF;

void mark(cmop deal, int32_t groupno) {
  if (group *g = cm_resolve_groupno(deal, groupno)) g->gp_delinq_on_default_used = 1;
}

} // namespace

void cm_set_group_delinq_on_default_used(cmop deal, pool *pip) {
  mark(deal, pip->pi_groupno);
  if (deal->grp.cmo_nsubset_groups == 0) return;
  // The pool's subset-group list, entries from 1 (none in a set-up block without a list); one not
  // evaluated yet needs the subset set-up, which does not build a temporary list yet.
  const pi_internal *in = pip->pi_internalp;
  const bool set_up = in && in->pint_subset_state != kSubsetsNotSetUp;
  const pi_subset_list *list = set_up ? in->pint_subset_groups : nullptr;
  if (set_up && !list) return;
  if (!list || list->sl_count < 0) {
    cm_not_supported(deal, "Subset groups cmo_setup_pip_subset_groups of pool", pip->pi_pnum);
    return;
  }
  for (int32_t i = 1; i <= list->sl_count; ++i) mark(deal, list->sl_groupnos[i]);
}
