// The deal's make-whole definitions: look-ups by name, number and block, creation, release.
#include "deal/items/make_whole.h"

#include <cstring>

#include "deal/record/deal_alloc.h"
#include "deal/items/item_records.h"
#include "deal/items/lookups.h"
#include "expr/parseval.h"

// Keeps the deal's make-whole definitions in one singly linked list, searched from its head so
// that the earliest match wins. The name look-up also creates: its walk ends at the last link,
// where a new record is hung. The number and block look-ups read the same list, and the release
// empties it.
mwap cm_name_mwap(cmop deal, const char *name, int create, int *created) {
  if (created) *created = 0;
  mwap *tail = &deal->items.records.mwas;
  int32_t last_no = 0;
  for (; *tail; tail = &(*tail)->mwa_next) {
    if (std::strcmp(cm_longname(&(*tail)->mwa_name), name) == 0) return *tail;
    last_no = (*tail)->mwa_no;
  }
  if (!create) return nullptr;
  mwap m = cmo_alloc_record<cmo_mwa>(deal);
  if (!m) return nullptr;
  cm_set_record_name(deal, &m->mwa_name, name);
  // Numbering continues from the last record: after 1 and 2 comes 3, and an empty list starts at
  // 1.
  m->mwa_no = last_no + 1;
  *tail = m;
  if (created) *created = 1;
  return m;
}

mwap cm_mwano_p(cmop deal, int32_t number) {
  for (mwap m = deal->items.records.mwas; m; m = m->mwa_next)
    if (m->mwa_no == number) return m;
  return nullptr;
}

mwap cm_blockno_mwap(cmop deal, int32_t blockno) {
  for (mwap m = deal->items.records.mwas; m; m = m->mwa_next)
    if (m->mwa_blockno == blockno) return m;
  return nullptr;
}

void cm_free_mwas(cmop deal) {
  cmo_item_records &r = deal->items.records;
  while (mwap m = r.mwas) {
    // The head moves on before the record is freed, because its link cannot be read afterwards.
    r.mwas = m->mwa_next;
    for (char *e : {m->mwa_expr, m->mwa_disc_rate.expr, m->mwa_margin.expr})
      if (e) free_expr_unlink(e);
    cmo_free_embed_longname(deal, &m->mwa_name);
    cmo_free_record(deal, m);
  }
}
