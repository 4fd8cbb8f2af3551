// The targets of an optional redemption (see optredeem_targets.h).
#include "deal/items/optredeem_targets.h"

#include "deal/errors/entity_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"

namespace {

// A group's membership below the targets: its constituent groups all redeemed.
int32_t constituents_redeemed(cmop deal, optrp o, const group *g, int32_t *all) {
  int32_t result = 1;
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i) {
    // With constituents 5 and 7, only 7 a target and *all at 0, the miss on 5 fixes the result at
    // 0, yet the walk goes on and 7 sets *all to 1. With a null `all` it stops at 5.
    if (cm_optredeem_groupno_redeemed(deal, o, g->gp_vsubgroups[i], all)) continue;
    result = 0;
    if (!all || *all) break;
  }
  return result;
}

bool among_group_targets(const cmo_optredeem *o, int32_t groupno) {
  int32_t ends = 0;
  for (int32_t i = 0; i < OPTR_TARGET_SLOTS && ends < 2; ++i) {
    // In 3, -1, 8, 9, -1 group 9 is found behind the first -1, whereas cm_optr_ntargets counts
    // just 1 target.
    if (o->targets[i] < 0) ++ends;
    else if (o->targets[i] == groupno) return true;
  }
  return false;
}

} // namespace

int32_t cm_optr_ntargets(const cmo_optredeem *o) {
  int32_t n = 0;
  while (n < OPTR_MAX_TARGETS && o->targets[n] >= 0) ++n;
  return n;
}

int32_t cm_optredeem_groupno_redeemed(cmop deal, optrp o, int32_t groupno, int32_t *all) {
  // The type is checked before the list is searched, as a tranche redemption's entries are not
  // group numbers.
  if (o->target_type == CMO_OPTR_TARGET_DEAL ||
      (o->target_type == CMO_OPTR_TARGET_GROUP && among_group_targets(o, groupno))) {
    if (all) *all = 1;
    return 1;
  }
  const group *g = cm_group_at(deal, groupno);
  if (!g) {
    cm_group_errdieno(deal, groupno);
    return 0;
  }
  // Without this exit a ground group with no constituents would pass the walk below as redeemed.
  if (!g->gp_formula && cm_group_is_ground(g)) return 0;
  return constituents_redeemed(deal, o, g, all);
}
