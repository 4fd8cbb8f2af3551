// The removal of everything added after parsing (see payment/forecasts/added_items.h).
#include "payment/forecasts/added_items.h"

#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "deal/items/expenses.h"
#include "deal/record/teardown.h"

namespace {

// Frees the tranches numbered above the parsed count.
void free_added_tranches(cmop deal, int32_t parsed) {
  for (trp *link = &deal->items.cmo_trp_list; *link;) {
    trp t = *link;
    if (t->t_trno <= parsed) {
      link = &t->t_next;
      continue;
    }
    *link = t->t_next;
    cmo_free_tranche(deal, &t);
  }
  deal->items.cmo_ntranches = parsed;
}

void free_added_blocks(cmop deal, int32_t parsed) {
  for (blkp *link = &deal->items.cmo_blkp_list; *link;) {
    blkp b = *link;
    if (b->blk_no <= parsed) {
      link = &b->blk_next;
      continue;
    }
    *link = b->blk_next;
    cmo_free_blkp(deal, &b);
  }
  deal->items.cmo_nblocks = parsed;
}

// Expenses are listed in creation order: the added ones are the tail.
void free_added_expenses(cmop deal, int32_t parsed) {
  expp *tail = &deal->items.cmo_expenses;
  while (*tail && (*tail)->exp_no <= parsed) tail = &(*tail)->exp_next;
  cm_free_expenses(deal, tail);
  deal->items.cmo_max_expno = parsed;
}

// The PSEUDO classes above the count leave the vector of pseudo classes before they are freed.
void drop_added_pseudo_classes(cmop deal, int16_t kept) {
  cmo_items &it = deal->items;
  int16_t n = 0;
  for (int16_t i = 0; i < it.cmo_npseudo_classes; ++i)
    if (it.cmo_vpseudo_classes[i] && it.cmo_vpseudo_classes[i]->class_no <= kept)
      it.cmo_vpseudo_classes[n++] = it.cmo_vpseudo_classes[i];
  it.cmo_npseudo_classes = n;
}

// Classes are listed in declaration order: the added ones are the tail.
void free_added_classes(cmop deal, int16_t kept) {
  drop_added_pseudo_classes(deal, kept);
  classp *tail = &deal->items.cmo_classp_list;
  while (*tail && (*tail)->class_no <= kept) tail = &(*tail)->class_next;
  cm_free_classes(deal, tail);
  deal->items.cmo_nclasses = kept;
}

void remove_in_deal(cmop deal) {
  cmo_items &it = deal->items;
  if (!it.cmo_parsed_counts_kept) return;
  cm_free_items_above(deal, {it.cmo_parsed_ntranches, it.cmo_parsed_nblocks,
                             it.cmo_parsed_max_expno, it.cmo_parsed_nclasses});
  // The parsed classes get their subclass and block counts back.
  for (classp c = it.cmo_classp_list; c; c = c->class_next) {
    c->class_nsub = c->class_nsub_parsed;
    c->class_nblocks = c->class_nblocks_parsed;
  }
  cm_remove_payrules_CMOPRA_DRF_ADDLX(deal);
  cm_free_cmo_addlx_list(deal);
  cm_update_cmo_ocmo_after_addl_item_change(deal);
  it.cmo_n_addl_groups = it.cmo_n_addl_tranches = it.cmo_n_addl_expenses = 0;
}

} // namespace

void cm_free_items_above(cmop deal, const cmo_item_counts &kept) {
  free_added_tranches(deal, kept.ntranches);
  free_added_blocks(deal, kept.nblocks);
  free_added_expenses(deal, kept.max_expno);
  free_added_classes(deal, kept.nclasses);
}

void cm_remove_all_addl_entity(cmop deal) {
  remove_in_deal(deal);
  for (cmop child : deal->children) cm_remove_all_addl_entity(child);
}
