// The pool's subset-group list (see deal/items/pool_subset_lists.h).
#include "deal/items/pool_subset_lists.h"

#include "deal/items/pool_record.h"
#include "deal/record/deal_alloc.h"

namespace {

// Both vectors sized for `count` entries after entry 0, the first `keep` entries kept. False
// when the context refuses the memory and returns.
bool resize(cmop deal, pi_subset_list &list, int32_t count, int32_t keep) {
  // One extra place because entry 0 holds the change mark and groups start at 1: a count of 3
  // takes 4 places. Both new vectors are obtained before the old ones are touched, so a refusal
  // leaves the list as it was.
  int16_t *nos = cmo_alloc_vector<int16_t>(deal, count + 1);
  int8_t *codes = cmo_alloc_vector<int8_t>(deal, count + 1);
  if (!nos || !codes) {
    cmo_release(deal, nos);
    cmo_release(deal, codes);
    return false;
  }
  // The copy includes entry 0. A list without vectors yet has nothing to copy, which the second
  // condition catches.
  for (int32_t i = 0; i <= keep && list.sl_groupnos; ++i) {
    nos[i] = list.sl_groupnos[i];
    codes[i] = list.sl_codes[i];
  }
  cmo_release(deal, list.sl_groupnos);
  cmo_release(deal, list.sl_codes);
  list.sl_groupnos = nos;
  list.sl_codes = codes;
  return true;
}

// The pool's private block with a list of count 0 or more.
pi_subset_list *own_list(cmop deal, pool *pip) {
  pi_internal *block = cm_pi_private_internal(deal, pip);
  if (!block) return nullptr;
  block->pint_subset_state = 0;
  if (!block->pint_subset_groups) block->pint_subset_groups = cmo_alloc_record<pi_subset_list>(deal);
  pi_subset_list *list = block->pint_subset_groups;
  // A cleared list carries count -1; it must become 0 before entries are counted or appended.
  if (list && list->sl_count < 0) list->sl_count = 0;
  return list;
}

int32_t find(const pi_subset_list &list, int32_t groupno) {
  for (int32_t i = 1; i <= list.sl_count; ++i)
    if (list.sl_groupnos[i] == groupno) return i;
  // Index 0 is never a group's place, so it can stand for not found.
  return 0;
}

void free_vectors(cmop deal, pi_subset_list &list) {
  cmo_release(deal, list.sl_groupnos);
  cmo_release(deal, list.sl_codes);
}

} // namespace

pi_subset_list *cm_pip_subset_list(const pool *pip) {
  return pip->pi_internalp ? pip->pi_internalp->pint_subset_groups : nullptr;
}

bool cm_pip_subsets_need_setup(const pool *pip) {
  const pi_internal *block = pip->pi_internalp;
  if (!block) return true;
  // Once a list record exists its count decides, and the state word matters only without one.
  if (block->pint_subset_groups) return block->pint_subset_groups->sl_count < 0;
  return block->pint_subset_state == CMO_PI_SUBSETS_NOT_SETUP;
}

void cm_add_pip_to_subset_group(cmop deal, pool *pip, const group *g, int8_t code) {
  // A pool with no internal block at all, as cm_release_temporary_subset_list leaves it, is passed
  // over and the group is not recorded.
  if (!pip->pi_internalp) return;
  pi_subset_list *list = own_list(deal, pip);
  if (!list) return;
  if (const int32_t i = find(*list, g->gp_no)) {
    list->sl_codes[i] = code;
    return;
  }
  const int32_t n = list->sl_count + 1;
  if (!resize(deal, *list, n, list->sl_count)) return;
  list->sl_groupnos[n] = static_cast<int16_t>(g->gp_no);
  list->sl_codes[n] = code;
  // The count is raised only after the vectors have grown and the new entry is filled, so it never
  // covers a missing place.
  list->sl_count = static_cast<int16_t>(n);
  list->sl_groupnos[0] = CMO_SUBSET_LIST_CHANGED;
}

int cm_remove_pip_from_subset_group(cmop, pool *pip, const group *g) {
  if (!cm_pi_internal_is_private(pip)) return 0;
  pi_subset_list *list = pip->pi_internalp->pint_subset_groups;
  const int32_t i = list && list->sl_count > 0 ? find(*list, g->gp_no) : 0;
  if (!i) return 0;
  // Closes the gap and keeps the order: removing group 7 from 4, 7, 9 finds index 2, moves 9 there
  // and leaves a count of 2. The vectors keep their size.
  for (int32_t k = i; k < list->sl_count; ++k) {
    list->sl_groupnos[k] = list->sl_groupnos[k + 1];
    list->sl_codes[k] = list->sl_codes[k + 1];
  }
  --list->sl_count;
  list->sl_groupnos[0] = CMO_SUBSET_LIST_CHANGED;
  return 1;
}

void cm_clear_pip_subset_list(cmop deal, pool *pip) {
  if (!cm_pi_internal_is_private(pip)) return;
  auto *block = const_cast<pi_internal *>(pip->pi_internalp);
  if (pi_subset_list *list = block->pint_subset_groups) {
    free_vectors(deal, *list);
    // The record itself stays, and the negative count makes cm_pip_subsets_need_setup answer true.
    list->sl_count = -1;
  }
  block->pint_subset_state = CMO_PI_SUBSETS_NOT_SETUP;
}

void cm_free_pip_subset_list(cmop deal, pi_internal &block) {
  if (block.pint_subset_groups) free_vectors(deal, *block.pint_subset_groups);
  cmo_release(deal, block.pint_subset_groups);
}

void cm_release_temporary_subset_list(cmop deal, pool *pip) {
  if (!cm_pi_internal_is_private(pip)) return;
  auto *block = const_cast<pi_internal *>(pip->pi_internalp);
  // Only the subset list and the block are released here, so the block must own nothing else at
  // this point.
  cm_free_pip_subset_list(deal, *block);
  cmo_release(deal, block);
  // The pool is left without a block, not on a dummy; cm_pi_private_internal then starts from the
  // not-set-up one.
  pip->pi_internalp = nullptr;
}
