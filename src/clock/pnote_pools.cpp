// The pass-through notes of a pool (see clock/pnote_pools.h).
#include "clock/pnote_pools.h"

#include <cstring>

#include "deal/items/property_note_lists.h"

namespace {

// The first note of the pool's list tagged `name` before the pool's own note, or NULL.
const cmo_pnote *note_tagged(const cmo_pnote *first, const pool *pip, const char *name) {
  for (const cmo_pnote *n = first; n && n->pip != pip; n = n->next)
    if (n->tag && std::strcmp(n->tag, name) == 0) return n;
  return nullptr;
}

} // namespace

pool *cm_find_pnote_pip(cmop, const pool *pip, int32_t count, const char *const *names,
                        int32_t *start) {
  if (!names) return nullptr;
  const cmo_pnote *first = pip->pi_loanattrp ? pip->pi_loanattrp->la_pnote_list : nullptr;
  for (int32_t i = start ? *start : 0; first && i < count; ++i) {
    if (!names[i]) continue;
    if (const cmo_pnote *n = note_tagged(first, pip, names[i])) {
      if (start) *start = i + 1;
      return n->pip;
    }
  }
  if (start) *start = count;
  return nullptr;
}

bool cm_pnote_group_takes_pip(cmop deal, const pool *pip, const group &g) {
  return !cm_is_pnote_pool(pip) &&
         !cm_find_pnote_pip(deal, pip, g.gp_npnote_names, g.gp_pnote_names);
}
