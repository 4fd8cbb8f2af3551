// Look-up, creation and release of the groups' bond-value information records.
#include "deal/items/bond_values.h"

#include "deal/errors/entity_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"

namespace {

// The group of that number, raising the group error when there is none.
group *known_group(cmop deal, int32_t g) {
  group *gp = g < 0 || g > deal->top_groupno ? nullptr : cm_group_at(deal, g);
  if (!gp) cm_group_errdieno(deal, g);
  return gp;
}

bvinfo *own_record(group *gp, int32_t scenario) {
  for (bvinfo *b = gp->gp_bvip; b; b = b->next)
    if (b->scenario == scenario) return b;
  return nullptr;
}

bvinfo *append_record(cmop deal, group *gp, int32_t scenario) {
  bvinfo *made = cmo_alloc_record<bvinfo>(deal);
  if (!made) return nullptr;
  made->scenario = scenario;
  bvinfo **tail = &gp->gp_bvip;
  while (*tail) tail = &(*tail)->next;
  *tail = made;
  return made;
}

// The record in the group or, depth first, in its parents. The parents of a group are the
// ordinary groups that list it, so the walk ends at the groups no one lists.
bvinfo *inherited_record(cmop deal, group *gp, int32_t scenario) {
  if (bvinfo *b = own_record(gp, scenario)) return b;
  for (int16_t i = 0; i < gp->gp_nparents; ++i) {
    group *parent = known_group(deal, gp->gp_vparents[i]);
    if (!parent) continue;
    if (bvinfo *b = inherited_record(deal, parent, scenario)) return b;
  }
  return nullptr;
}

} // namespace

bvinfo *cm_get_group_bvip(cmop deal, int32_t g, int32_t scenario, int32_t create) {
  group *gp = known_group(deal, g);
  if (!gp) return nullptr;
  if (!create) return inherited_record(deal, gp, scenario);
  if (bvinfo *b = own_record(gp, scenario)) return b;
  return append_record(deal, gp, scenario);
}

void cm_free_group_bvinfos(cmop deal, group *g) {
  while (bvinfo *b = g->gp_bvip) {
    g->gp_bvip = b->next;
    cmo_free_record(deal, b);
  }
}
