// The pay records that hook added items into the deal's rules, and their removal (see
// payment/forecasts/added_items.h).
#include "payment/forecasts/added_items.h"

#include <cstring>

#include "deal/items/blocks.h"
#include "deal/items/expenses.h"
#include "deal/items/lookups.h"
#include "deal/items/waterfall_records.h"
#include "deal/record/deal_alloc.h"
#include "payment/actions/dispatcher.h"
#include "payment/rules/clause_args.h"

namespace {

const char *item_name(const cmo_addlx *x) {
  if (x->addlx_kind == CMO_ADDLX_TRANCHE)
    return cm_longname(&static_cast<const tranche *>(x->addlx_entity)->t_name);
  return cm_longname(&static_cast<const cmo_expense *>(x->addlx_entity)->exp_name);
}

// An EXPENSE pay record without the CLASS modifier that names, in any section, an expense with
// that description.
bool pays_described_expense(const prp *p, const char *description) {
  if (p->pr_subtype != CMO_PAY_EXPENSE || p->pr_class) return false;
  for (int32_t s = 0; s < p->pr_nsegs; ++s)
    for (const prap *a = cm_clause_section(p, s); a; a = a->pra_next) {
      const auto *e = static_cast<const cmo_expense *>(a->pra_objp);
      if (e && e->exp_description && std::strcmp(e->exp_description, description) == 0)
        return true;
    }
  return false;
}

void hook_after_expense(cmop deal, cmo_addlx *item, const char *description) {
  for (paysect *s = deal->items.rules.main; s; s = s->ps_next)
    for (payrule *r = s->ps_blocks; r; r = r->pb_next)
      for (prp *p = r->pb_pay; p; p = p->pr_next)
        if (pays_described_expense(p, description)) {
          cm_insert_drf_addlx_payrule(deal, item, p);
          break;
        }
}

// Moves the record that cm_create_new_wtrap appended at the end of the chain to right after
// `after`.
void place_after(cmop deal, wtrap *w, wtrap *after) {
  wtrap **link = &deal->items.rules.wtr.actions;
  while (*link && *link != w) link = &(*link)->next;
  if (!*link) return;
  *link = w->next;
  w->next = after->next;
  after->next = w;
}

// The report record of an inserted pay record: from the source of the record it follows to the
// added item, sharing that record's from list.
wtrap *item_wtrap(cmop deal, const cmo_addlx *item, wtrap *source) {
  const char *label = item->addlx_kind == CMO_ADDLX_TRANCHE ? "Interest/Principal" : "";
  wtrap *w = cm_create_new_wtrap(deal, nullptr, source->from_text, item_name(item), label, nullptr);
  if (!w) return nullptr;
  w->borrowed_list = CMO_WTRAP_TAG_ADDLX;
  w->recno = source->recno;
  w->from_list = source->from_list;
  place_after(deal, w, source);
  return w;
}

// An xDRF_ADDLX record, of the item when one is given.
bool hooks(const prp *p, const cmo_addlx *item) {
  if (p->pr_subtype != CMO_PAY_XDRF_ADDLX) return false;
  if (!item) return true;
  const prap *a = p->pr_nsegs > 0 ? cm_clause_section(p, 0) : nullptr;
  return a && a->pra_objp == item;
}

// Takes the xDRF_ADDLX records (of the item, or all when none is given) out of a PAY chain and
// frees them; with an item, its report records go with them.
void drop_addlx_records(cmop deal, prp **chain, const cmo_addlx *item) {
  while (*chain) {
    prp *p = *chain;
    if (!hooks(p, item)) {
      chain = &p->pr_next;
      continue;
    }
    *chain = p->pr_next;
    if (item && p->pr_wtrap) cm_remove_wtrap(deal, p->pr_wtrap);
    cm_free_argsects(deal, p->pr_segs, p->pr_nsegs);
    cmo_free_record(deal, p);
  }
}

void drop_in_every_rule(cmop deal, const cmo_addlx *item) {
  for (paysect *s = deal->items.rules.main; s; s = s->ps_next)
    for (payrule *r = s->ps_blocks; r; r = r->pb_next) drop_addlx_records(deal, &r->pb_pay, item);
}

} // namespace

void cm_add_payrule_CMOPRA_DRF_SUPER_SEN_X(cmop deal, cmo_addlx *item) {
  hook_after_expense(deal, item, CMO_ADDLX_SEN_MGT);
}

void cm_add_payrule_CMOPRA_EXPENSE_DRF_SUB(cmop deal, cmo_addlx *item) {
  hook_after_expense(deal, item, CMO_ADDLX_SUB_MGT);
}

void cm_insert_drf_addlx_payrule(cmop deal, cmo_addlx *item, prp *after) {
  prp *p = cmo_alloc_record<prp>(deal);
  if (!p) return;
  p->pr_subtype = CMO_PAY_XDRF_ADDLX;
  p->pr_lineno = after->pr_lineno;
  if (cm_add_argsect(deal, p->pr_segs, p->pr_nsegs) < 0) {
    cmo_free_record(deal, p);
    return;
  }
  prap *a = cm_append_prap(deal, p->pr_segs[0], nullptr);
  if (a) {
    cm_init_prap(deal, a);
    a->pra_objp = item;
  }
  p->pr_next = after->pr_next;
  after->pr_next = p;
  if (after->pr_wtrap) p->pr_wtrap = item_wtrap(deal, item, after->pr_wtrap);
}

void cm_remove_payrules_CMOPRA_DRF_ADDLX(cmop deal) {
  drop_in_every_rule(deal, nullptr);
  cm_remove_addl_wtraps(deal, CMO_WTRAP_TAG_ADDLX);
}

void cm_remove_payrules_of_addlx(cmop deal, const cmo_addlx *item) {
  drop_in_every_rule(deal, item);
  // The highest record number follows the records left.
  cm_remove_addl_wtraps(deal, -1);
}
