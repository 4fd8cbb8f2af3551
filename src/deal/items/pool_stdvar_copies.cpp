// A pool's copies of standard-variable override vectors (see deal/items/pool_stdvar_copies.h).
#include "deal/items/pool_stdvar_copies.h"

#include <algorithm>

#include "deal/record/deal_alloc.h"

namespace {

// Keeps a pool's override vectors in a singly linked list with one entry per pair of type and
// group. Storing looks the pair up first and refills a match, so the list gains no duplicates;
// entries are unlinked before they are released.
void release(cmop deal, pool_stdvar_copy *&entry) {
  cmo_release(deal, entry->v);
  cmo_free_record(deal, entry);
}

} // namespace

pool_stdvar_copy *cm_find_pool_stdvar_copy(pool *pip, int32_t std_type, int32_t group) {
  for (pool_stdvar_copy *e = pip->pi_stdvar_copies; e; e = e->next)
    if (e->std_type == std_type && e->group == group) return e;
  return nullptr;
}

pool_stdvar_copy *cm_put_pool_stdvar_copy(cmop deal, pool *pip, int32_t std_type, int32_t group,
                                          int32_t n, const double *v) {
  pool_stdvar_copy *e = cm_find_pool_stdvar_copy(pip, std_type, group);
  if (!e) {
    e = cmo_alloc_record<pool_stdvar_copy>(deal);
    if (!e) return nullptr;
    e->std_type = std_type;
    e->group = group;
    pool_stdvar_copy **tail = &pip->pi_stdvar_copies;
    while (*tail) tail = &(*tail)->next;
    *tail = e;
  }
  // The buffer is reused while the length stays the same. A failed allocation leaves the entry
  // listed without values, and the null test makes the next store try again.
  if (e->n != n || !e->v) {
    cmo_release(deal, e->v);
    // Values run from index 0 to n, so n = 3 needs 4 places.
    e->v = cmo_alloc_vector<double>(deal, int64_t(n) + 1);
    if (!e->v) return nullptr;
    e->n = n;
  }
  std::copy(v, v + n + 1, e->v);
  return e;
}

void cm_drop_pool_stdvar_copy(cmop deal, pool *pip, pool_stdvar_copy *entry) {
  for (pool_stdvar_copy **slot = &pip->pi_stdvar_copies; *slot; slot = &(*slot)->next)
    if (*slot == entry) {
      *slot = entry->next;
      release(deal, entry);
      return;
    }
}

void cm_free_pool_stdvar_copies(cmop deal, pool *pip) {
  while (pool_stdvar_copy *e = pip->pi_stdvar_copies) {
    pip->pi_stdvar_copies = e->next;
    release(deal, e);
  }
}
