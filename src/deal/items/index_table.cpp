// Release of the index table (see deal/items/index_table.h).
#include "deal/items/index_table.h"

#include "deal/record/deal_alloc.h"

// Frees each row's name and description before the two arrays that lead to them; a null table is
// accepted.
void cmo_free_indexes_idl(cmop deal, cmo_indexes_idl *&t) {
  if (!t) return;
  for (int32_t i = 0; i < t->n; ++i) {
    cmo_release(deal, t->names[i]);
    cm_free_indexidlp(deal, &t->defs[i]);
  }
  cmo_release(deal, t->names);
  cmo_release(deal, t->defs);
  cmo_free_record(deal, t);
}
