// Paid-down tests of blocks, classes and groups (see payment/interest/paid_down.h).
#include "payment/interest/paid_down.h"

#include "deal/errors/entity_errors.h"
#include "deal/items/lookups.h"

int32_t cm_group_second_paiddown_per(const group *g) {
  return g->gp_paiddown_per2 > 0 ? g->gp_paiddown_per2 : g->gp_paiddown_per;
}

int cm_all_assoc_groups_paid_down(cmop deal, const group *g, int32_t per, int32_t allow_equal,
                                  int32_t use_second) {
  // Having no associated groups counts as not paid down, so the loop below cannot succeed by being
  // empty.
  if (!g || g->gp_nassoc < 1 || !g->gp_vassoc) return 0;
  for (int32_t k = 0; k < g->gp_nassoc; ++k) {
    const group *a = cm_resolve_groupno(deal, g->gp_vassoc[k]);
    if (!a) return 0;
    int32_t paid = use_second ? cm_group_second_paiddown_per(a) : a->gp_paiddown_per;
    // A paid-down period of 120 with a cap of 100 is tested as 100; a cap of 0 or less is ignored.
    if (a->gp_paiddown_cap > 0 && a->gp_paiddown_cap < paid) paid = a->gp_paiddown_cap;
    if (per < paid || (per == paid && !allow_equal)) return 0;
  }
  return 1;
}

// The balance is tested first, so the member blocks are looked at only once it is below the limit.
int cm_class_paid_down(cmop deal, const cmo_class *c) {
  if (c->class_balance >= CMO_PAID_DOWN_BALANCE) return 0;
  for (int32_t k = 0; k < c->class_nblocks && c->class_vblocks; ++k)
    if (cmo_addl_check_block_paid_down(deal, c->class_vblocks[k], 1, 0) != CMO_BLOCK_PAID_DOWN)
      return 0;
  return 1;
}
