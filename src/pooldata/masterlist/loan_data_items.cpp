// The loan-data items of a pool request.
#include "pooldata/masterlist/loan_data_items.h"

#include <cstring>
#include <string>

#include "api/ocmo_loandata.h"
#include "deal/items/loan_data.h"
#include "deal/record/deal_alloc.h"

namespace {

// Items without a name never match. Comparing the first characters merely spares most strcmp
// calls; two empty names still count as equal.
bool same_name(const cmo_loandata_item *e, const char *name) {
  return e->ld_name && e->ld_name[0] == name[0] && std::strcmp(e->ld_name, name) == 0;
}

} // namespace

// A null result makes the items come from the C heap, so creation and release must see the same
// handle.
cmop mpl_ldp_deal(const mpl *m) {
  const auto *h = static_cast<const OCMO *>(m->mpl_ocmop);
  return h ? h->ocmo_cmop : nullptr;
}

cmo_loandata_item *pool_name_to_ldp(cmop deal, cmo_loandata_item **head, const char *name,
                                    int32_t create) {
  // `end` addresses the link rather than the item, so after a full walk it is the place to append,
  // even in an empty list.
  cmo_loandata_item **end = head;
  for (; *end; end = &(*end)->next)
    if (same_name(*end, name)) return *end;
  if (!create) return nullptr;
  cmo_loandata_item *e = cmo_alloc_record<cmo_loandata_item>(deal);
  if (!e) return nullptr;
  e->ld_name_owned = cmo_copy_text(deal, name);
  // If the copy fails, the item is still appended, with an empty name instead of null.
  e->ld_name = e->ld_name_owned ? e->ld_name_owned : "";
  *end = e;
  return e;
}

int32_t pool_name_remove_ldp(cmop deal, cmo_loandata_item **head, const char *name) {
  for (cmo_loandata_item **at = head; *at; at = &(*at)->next)
    if (same_name(*at, name)) {
      // The item is unlinked before it is freed, so the list never points to released memory.
      cmo_loandata_item *e = *at;
      *at = e->next;
      cm_free_loandata(deal, e);
      return 0;
    }
  return 1;
}

void pool_free_ldp_item(cmop deal, cmo_loandata_item **ref) {
  if (!ref || !*ref) return;
  // The text belongs to the deal's string table.
  (*ref)->ld.ld_strval = nullptr;
  cm_free_loandata(deal, *ref);
}

void pool_free_ldp_list(cmop deal, cmo_loandata_item **head) {
  if (head) cm_free_loandata_list(deal, *head);
}

void pool_ldp_set_strval(OCMO *handle, cmo_loandata_item **ref, const char *text) {
  if (!handle || !ref || !*ref) return;
  // The interface takes writable text, hence the local copy, which lives until the call returns.
  // Null text is stored as empty.
  std::string copy(text ? text : "");
  char *texts[] = {copy.data()};
  ocmo_set_loandata_forecast(handle, *ref, OCMO_LOANDATA_SINGLE_VALUE, nullptr, texts);
}
