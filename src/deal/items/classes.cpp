// The class record's services: the size of class vectors, a new class at the end of the deal's
// list, the teardown of the class list, the principal-only and notional predicates and the
// dummy mark of a subtree.
#include "deal/items/classes.h"

#include "deal/items/deal_items.h"
#include "deal/items/exchanges.h"
#include "deal/items/lookups.h"
#include "deal/record/deal.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/treasury_rates.h"
#include "expr/parseval.h"

namespace {

// The class limit used when the deal file does not set one before it is first needed.
constexpr int32_t kDefaultClassLimit = 200;

// What one class owns, in the order the record lists it.
void free_class_parts(cmop deal, classp c) {
  cmo_release(deal, c->class_vsub);
  cmo_release(deal, c->class_vblocks);
  cmo_release(deal, c->class_vrelated_po);
  cmo_release(deal, c->class_vcombine);
  cmo_release(deal, c->class_vcombine_pct);
  cmo_release(deal, c->class_vmember_pct);
  cmo_release(deal, c->class_vsupport_classes);
  cmo_release(deal, c->class_vsupport_credits);
  cmo_release(deal, c->class_credit_enhanced);
  cmo_release(deal, c->class_vsub_negated);
  cmo_release(deal, c->class_vblk_negated);
  free_expr_slot(c->class_support_bal_expr);
  free_expr_slot(c->class_super_support_bal_expr);
  free_expr_slot(c->class_support_basis_expr);
  free_expr_slot(c->class_writedown_limit_expr);
  free_expr_slot(c->class_writedown_target_bal_expr);
  free_expr_slot(c->class_intshort_base_expr);
  free_expr_slot(c->pv_calc_when);
  cm_free_class_pvcfs(deal, c);
  cmo_free_record(deal, c->class_exchange);
  cmo_free_embed_longname(deal, &c->class_name);
}

template <class P> int every_block(const cmo_class *c, P pred) {
  for (int16_t i = 0; i < c->class_nblocks; ++i)
    if (c->class_vblocks[i] && !pred(c->class_vblocks[i])) return 0;
  return 1;
}

} // namespace

// The limit is fixed on first use so that a later MAX_CLASS_VECTSIZE cannot change the size of
// vectors already allocated.
int32_t cm_get_max_class_vectsize(cmop deal) {
  cmo_items &it = deal->items;
  if (it.cmo_class_limit == 0) it.cmo_class_limit = kDefaultClassLimit;
  return it.cmo_class_limit + it.cmo_ntranches;
}

classp cm_append_class(cmop deal) {
  classp *tail = &deal->items.cmo_classp_list;
  while (*tail) tail = &(*tail)->class_next;
  classp c = cmo_alloc_record<cmo_class>(deal);
  if (!c) return nullptr;
  *tail = c;
  c->class_no = ++deal->items.cmo_nclasses;
  return c;
}

void cm_free_classes(cmop deal, classp *head) {
  classp c = *head;
  while (c) {
    classp next = c->class_next;
    free_class_parts(deal, c);
    cmo_free_record(deal, c);
    c = next;
  }
  *head = nullptr;
}

void cm_free_class_vectors(cmop deal) {
  cmo_items &it = deal->items;
  cmo_release(deal, it.cmo_vclasses);
  it.cmo_nvclasses = 0;
  cmo_release(deal, it.cmo_vpseudo_classes);
  it.cmo_npseudo_classes = 0;
  cmo_release(deal, it.cmo_support_basis_groups);
  it.cmo_nsupport_basis_groups = 0;
  cmo_release(deal, it.cmo_vtop_classes);
  it.cmo_ntop_classes = 0;
}

int class_is_pure_po(const cmo_class *c) {
  return every_block(c, [](const block *b) { return b->blk_origcpn == 0.0 && !b->blk_float; });
}

int class_is_pure_notional(const cmo_class *c) {
  return every_block(c, [](const block *b) { return b->blk_notional != 0; });
}

void cm_set_class_is_dummy(cmop deal, classp c) {
  if (c->class_role_bits & CMO_CLASS_DUMMY) return;
  c->class_role_bits |= CMO_CLASS_DUMMY;
  for (int32_t i = 0; i < c->class_nsub; ++i) cm_set_class_is_dummy(deal, c->class_vsub[i]);
}

void cm_do_dummy_subclasses(cmop deal, classp c) {
  if (c->class_nsub == 0 || !(c->class_vsub[0]->class_role_bits & CMO_CLASS_DUMMY)) return;
  c->class_distrib_class = CMO_CS_RULES;
  for (int32_t i = 0; i < c->class_nsub; ++i) {
    classp sub = c->class_vsub[i];
    // By balance; a class without balance gives everything to its first subclass.
    double fraction = i == 0 ? 1.0 : 0.0;
    if (c->class_balance >= 0.0005) fraction = sub->class_balance / c->class_balance;
    const double alloc = c->class_alloc_princ * fraction;
    sub->class_alloc_princ = alloc;
    sub->class_pay.class_alloc_princ_sum = alloc;
    sub->class_pay.class_alloc_princ_saved = alloc;
    sub->class_pay.class_shiftint_opt = c->class_pay.class_shiftint_opt;
    cm_do_dummy_subclasses(deal, sub);
  }
}
