// Records of the waterfall report (see deal/items/waterfall_records.h).
#include "deal/items/waterfall_records.h"

#include <algorithm>
#include <cstring>

#include "deal/items/credits.h"
#include "deal/items/payrules.h"
#include "deal/record/deal_alloc.h"

namespace {

// Builds, finds and releases the waterfall report's records, all reached through the deal's
// payment-rule state. The action chain owns its records, while the implicit and credit tables hold
// plain pointers into it, made on the first store. For that reason a full release frees the chain
// and then empties the tables, with no use of the pointers in between.
cmo_wtr_fields &wtr(cmo *deal) { return deal->items.rules.wtr; }

// The slot count a table of `kind` gets when it is made.
size_t table_slots(cmo *deal, int32_t kind) {
  // With 3 optional redemptions the call table gets 4 slots, indexes 0 to 3. A group table gets
  // 288 slots for a highest group number of 20 and 301 for one of 300.
  if (kind == CMO_IMPWTR_CALL)
    return static_cast<size_t>(std::max<int32_t>(deal->items.records.n_optredeems, 0)) + 1;
  // Group numbers run up to the highest the deal has asked for; the 288 slots stay the least.
  return static_cast<size_t>(std::max<int32_t>(CMO_IMPWTR_GROUP_SLOTS, deal->max_groupno + 1));
}

// NULL means no override; an empty override text does replace the argument.
const char *chosen(const char *override_text, const char *text) {
  return override_text ? override_text : text;
}

void free_wtrap(cmo *deal, wtrap *&a) {
  cmo_release(deal, a->from_text);
  cmo_release(deal, a->to_text);
  cmo_release(deal, a->what_text);
  cmo_release(deal, a->as_text);
  cmo_release(deal, a->amounts);
  cmo_release(deal, a->from_bals);
  // A borrowed list is freed with the record that owns it; freeing it here too would release it
  // twice.
  if (!a->borrowed_list) cm_free_wtrf_list(deal, &a->from_list);
  cmo_free_record(deal, a);
}

} // namespace

wtrap *cm_create_new_wtrap(cmo *deal, const prlabel *ov, const char *from_text,
                           const char *to_text, const char *what_text, const char *as_text) {
  if (ov) {
    from_text = chosen(ov->lb_from, from_text);
    to_text = chosen(ov->lb_to, to_text);
    what_text = chosen(ov->lb_what, what_text);
    as_text = chosen(ov->lb_as, as_text);
  }
  // A missing text counts as empty, so two missing ones compare equal and make no record.
  from_text = from_text ? from_text : "";
  to_text = to_text ? to_text : "";
  // NO_RECORD empties both texts; a movement onto itself is not reported either.
  if (std::strcmp(from_text, to_text) == 0) return nullptr;
  wtrap *a = cmo_alloc_record<wtrap>(deal);
  if (!a) return nullptr;
  wtrap **tail = &wtr(deal).actions;
  while (*tail) tail = &(*tail)->next;
  *tail = a;
  a->number = ++wtr(deal).n_actions;
  a->from_text = cmo_copy_text(deal, from_text);
  a->to_text = cmo_copy_text(deal, to_text);
  a->what_text = cmo_copy_text(deal, what_text ? what_text : "");
  a->as_text = cmo_copy_text(deal, as_text);
  return a;
}

wtrap *cm_access_impwtr_action(cmo *deal, int32_t kind, int32_t index, wtrap *const *value) {
  if (kind < 0 || kind >= CMO_N_IMPWTR_KINDS) return nullptr;
  std::vector<wtrap *> &table = wtr(deal).implicit[kind];
  // The extra pointer level tells a read (NULL) from a store of NULL. The size is fixed at the
  // first store and does not follow a later rise of the redemption or group count.
  if (table.empty() && value) table.assign(table_slots(deal, kind), nullptr);
  if (index < 0 || static_cast<size_t>(index) >= table.size()) return nullptr;
  if (value) table[static_cast<size_t>(index)] = *value;
  return table[static_cast<size_t>(index)];
}

wtrap *cm_access_credit_impwtr_action(cmo *, cmo_credit *credit, int32_t kind, int32_t item,
                                      wtrap *const *value) {
  if (!credit || kind < 0 || kind > 1 || item < 0) return nullptr;
  std::vector<wtrap *> &table = credit->cr_wtr_actions;
  // Two slots per ON item: 3 items give 6 slots, and kind 1 of item 2 lands in slot 1 + 2 * 2 = 5,
  // the last one.
  if (table.empty() && value) table.assign(2 * static_cast<size_t>(std::max(credit->cr_n_on, 0)), nullptr);
  const size_t slot = static_cast<size_t>(kind) + 2 * static_cast<size_t>(item);
  if (slot >= table.size()) return nullptr;
  if (value) table[slot] = *value;
  return table[slot];
}

wtrledger *cm_get_ledger_p(cmo *deal, int32_t kind, int32_t number) {
  for (const auto &l : wtr(deal).ledgers)
    if (l->kind == kind && l->number == number) return l.get();
  return nullptr;
}

void cm_append_wtrf(cmo *deal, wtrf **list, int32_t kind, int32_t number, void *record) {
  // The walk stops at the last item rather than at its empty link, because that item's kind
  // decides whether the new one is accepted.
  wtrf **tail = list;
  while (*tail && (*tail)->next) tail = &(*tail)->next;
  if (*tail && (*tail)->kind != kind) return;
  wtrf *item = cmo_alloc_record<wtrf>(deal);
  if (!item) return;
  item->kind = kind;
  item->number = number;
  item->record = record;
  (*tail ? (*tail)->next : *list) = item;
}

void cm_free_wtrf_list(cmo *deal, wtrf **head) {
  wtrf *f = *head;
  while (f) {
    wtrf *next = f->next;
    cmo_free_record(deal, f);
    f = next;
  }
  *head = nullptr;
}

// The implicit and credit tables are not touched here, so their pointers must not be followed
// afterwards until they are cleared or stored again.
void cm_free_wtrap_list(cmo *deal) {
  wtrap *a = wtr(deal).actions;
  while (a) {
    wtrap *next = a->next;
    free_wtrap(deal, a);
    a = next;
  }
  wtr(deal).actions = nullptr;
  wtr(deal).n_actions = 0;
}

void cm_remove_addl_wtraps(cmo *deal, int32_t tag) {
  int32_t highest = 0;
  for (wtrap **link = &wtr(deal).actions; *link;) {
    wtrap *a = *link;
    // A tag of 0 would match the records that own their list, so callers pass a non-zero one.
    if (a->borrowed_list != tag) {
      highest = std::max(highest, a->number);
      link = &a->next;
      continue;
    }
    *link = a->next;
    free_wtrap(deal, a);
  }
  // With records 1 to 3 kept and 4 and 5 removed the count falls to 3, and the next record gets
  // number 4 again. The records left are not renumbered.
  wtr(deal).n_actions = highest;
}

// The count stays as it is, so the number of the removed record is not given out again by this
// call.
void cm_remove_wtrap(cmo *deal, wtrap *w) {
  for (wtrap **link = &wtr(deal).actions; *link; link = &(*link)->next)
    if (*link == w) {
      *link = w->next;
      free_wtrap(deal, w);
      return;
    }
}

void cm_free_waterfall_report(cmo *deal) {
  cm_free_wtrap_list(deal);
  for (auto &table : wtr(deal).implicit) table.clear();
  for (int32_t i = 0; i < deal->items.n_credits; ++i)
    if (deal->items.credits && deal->items.credits[i]) deal->items.credits[i]->cr_wtr_actions.clear();
  wtr(deal).window.reset();
  wtr(deal).ledgers.clear();
}
