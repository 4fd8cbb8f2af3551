// Allocation of non-supported interest shortfalls to the classes (see nsint_allocation.h).
#include "payment/period/nsint_allocation.h"

#include <cmath>

#include "deal/errors/errdie.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/runstate/groups.h"
#include "parser/front/expr_eval.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/expectations.h"
#include "payment/rules/nsint_totals.h"
#include "payment/rules/rule_trace.h"
#include "payment/rules/shortfalls.h"
#include "payment/writedowns/block_writedown.h"

const char CMO_MSG_NSINTS_NO_CLASS[] =
    "CM_ALLOCATE_NSINTS_TREE: Attempt to distribute interest shortfall$, but class ptr is NULL.  "
    "Perhaps CLASS tree not yet set up.";
const char CMO_MSG_BAD_NS_INTSHORT_BASE[] = "Bad class_ns_intshort_base";

namespace {

// The cutoff for an allocation amount, a basis and the period's optimal bond interest; amounts and
// bases are compared by size, so a negative one passes when it is large enough.
constexpr double kNothing = 5e-5;
constexpr double kNoDealBalance = 0.0005;
// Indexed by the same kind number as gp_ns_intshort and blk_cur_nsints, so a new kind needs its
// name at the matching position.
const char *const kKindNames[] = {"FULLPREPAY", "PARTPREPAY", "LOSS", "SSRA"};

// The NSINT shortfall kind of a group shortfall kind.
int32_t shortfall_kind(int32_t kind) { return CMO_SHORTFALL_NSINT_FULLPREPAY + kind; }

double class_accrual(const cmo_class *c) {
  double sum = 0.0;
  for (int32_t i = 0; i < c->class_nblocks; ++i) sum += c->class_vblocks[i]->blk_int_due;
  return sum;
}

// The basis of the class's allocation: under EXPLICIT the sum of the subclasses' own EXPLICIT
// bases (a ground class has none), else the class's basis.
double allocation_basis(cmop deal, const cmo_class *c) {
  // Under the other bases the class itself supplies the denominator.
  if (c->class_ns_intshort_base != CMO_NSBASE_EXPLICIT)
    return cm_ns_intshort_base_amt(deal, c, nullptr, c->class_ns_intshort_base);
  double sum = 0.0;
  for (int32_t i = 0; i < c->class_nsub; ++i)
    sum += cm_ns_intshort_base_amt(deal, c->class_vsub[i], nullptr, CMO_NSBASE_EXPLICIT);
  return sum;
}

// A ground class: each block that takes writedowns its share of the amount.
void allocate_to_blocks(cmop deal, classp c, int32_t kind, double amount, double basis) {
  const int32_t k = shortfall_kind(kind);
  const double phi = cm_shortfall_portion_factor(deal, c, k);
  for (int32_t i = 0; i < c->class_nblocks; ++i) {
    blkp b = c->class_vblocks[i];
    if (!cm_block_takes_writedowns(b)) continue;
    // The basis was taken before this loop, so deductions from earlier blocks leave the
    // denominator alone. With BALANCE, a basis of 600 and an amount of 60, a block of balance 200
    // takes 200 / 600 * 60 = 20.
    const double share = cm_ns_intshort_base_amt(deal, nullptr, b, c->class_ns_intshort_base) /
                         basis * amount;
    // Marked even for a zero share, because combined_nsints reads the stored share of marked
    // blocks only.
    cm_set_pb_has_cur_nsints(b);
    b->blk_cur_nsints[kind] = share;
    if (share != 0.0) {
      b->blk_nsis_open += share;
      b->blk_int_due -= share;
      if (cm_dbg_window_open(deal))
        cm_rule_trace(deal, "Int   Block %d NSINTS (%s) $ amt %.2f deducted\n", b->blk_no,
                      kKindNames[kind], share);
    }
    // Stands outside the nonzero test, so a block with no new share still has its shortfalls
    // calculated; it must follow the deduction, which changes blk_int_due and blk_nsis_open.
    if (!b->blk_paid_down &&
        (c->class_shortfalls_payback[k] != CMO_FALSE_CODE || b->blk_nsint_keep))
      cm_calc_shortfalls_block(deal, c, b, k, phi);
  }
}

// The pool of the kind gathered by the group a ROOTLIST class's j-th subclass stands for.
double rootlist_pool(cmop deal, int32_t j, int32_t kind) {
  const group *root = deal->grp.cmo_root_group;
  // Positions past the root group's list fall back to group j + 1: with subgroups {4, 7}, j = 1
  // reads group 7 and j = 2 reads group 3.
  const int32_t g = root && j < root->gp_nsubgroups ? root->gp_vsubgroups[j] : j + 1;
  const group *gp = cm_resolve_groupno(deal, g);
  return gp ? gp->gp_ns_intshort[kind] : 0.0;
}

// Shares are weighed by this class's base code, while each subclass splits its own share by its
// own code. Under ROOTLIST the pools replace the proportional split, and amount and basis go
// unused.
void allocate_to_subclasses(cmop deal, classp c, int32_t kind, double amount, double basis) {
  for (int32_t j = 0; j < c->class_nsub; ++j) {
    classp sub = c->class_vsub[j];
    const double share =
        c->class_distrib_class == CMO_DISTRIB_ROOTLIST
            ? rootlist_pool(deal, j, kind)
            : cm_ns_intshort_base_amt(deal, sub, nullptr, c->class_ns_intshort_base) / basis * amount;
    if (share == 0.0) continue;
    if (cm_dbg_window_open(deal))
      cm_rule_trace(deal, "Int   Class %s NSINTS (%s) amt $ %.2f deducted\n",
                    cm_longname(&sub->class_name), kKindNames[kind], share);
    cm_allocate_nsints_tree(deal, sub, kind, share);
  }
}

// What a combine class's members' blocks took of the kind this period, by the members' weights.
double combined_nsints(const cmo_class *c, int32_t kind) {
  double sum = 0.0;
  for (int32_t i = 0; i < c->class_ncombine; ++i) {
    const cmo_class *m = c->class_vcombine[i];
    double member = 0.0;
    for (int32_t j = 0; j < m->class_nblocks; ++j) {
      const block *b = m->class_vblocks[j];
      if (cm_block_takes_writedowns(b) && b->blk_has_cur_nsints) member += b->blk_cur_nsints[kind];
    }
    // Members whose blocks took 10 and 5, weighted 0.5 each, give 7.5; without a weight vector
    // they give 15.
    sum += member * (c->class_vcombine_pct ? c->class_vcombine_pct[i] : 1.0);
  }
  return sum;
}

} // namespace

// A class takes precedence over the block, so b may be null only when c is given. An unknown code
// raises the error and returns 0, which as a basis ends the allocation.
double cm_ns_intshort_base_amt(cmop deal, const cmo_class *c, const block *b, int32_t code) {
  switch (code) {
  case CMO_NSBASE_BALANCE: return c ? c->class_curbal : b->blk_curbal;
  case CMO_NSBASE_ACCRUAL: return c ? class_accrual(c) : b->blk_int_due;
  case CMO_NSBASE_EXPLICIT:
    if (!c) return b->blk_int_due;
    return c->class_intshort_base_expr ? cm_eval_expr(deal, c->class_intshort_base_expr) : 0.0;
  default: cm_errdie(deal, 0, nullptr, CMO_MSG_BAD_NS_INTSHORT_BASE, "", ""); return 0.0;
  }
}

void cm_allocate_nsints_tree(cmop deal, classp c, int32_t kind, double amount) {
  if (!c) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_NSINTS_NO_CLASS, "", "");
    return;
  }
  // A ROOTLIST class goes on even with a zero amount, since its subclasses draw on their own
  // groups' pools.
  if (std::fabs(amount) < kNothing && c->class_distrib_class != CMO_DISTRIB_ROOTLIST) return;
  const double basis = allocation_basis(deal, c);
  // Guards the divisions by basis further down; a ground class under EXPLICIT sums no subclasses,
  // so it stops here and takes nothing.
  if (std::fabs(basis) < kNothing) return;
  if (c->class_nsub == 0)
    allocate_to_blocks(deal, c, kind, amount, basis);
  else
    allocate_to_subclasses(deal, c, kind, amount, basis);
}

void cm_allocate_nsints_to_classes(cmop deal) {
  if (deal->intstep.bond_int_optimal < kNothing) return;
  if (deal->items.rules.run.pay.cmo_deal_bal < kNoDealBalance) return;
  const group *g0 = cm_resolve_groupno(deal, 0);
  if (!g0) return;
  const cmo_items &it = deal->items;
  // Kinds run in sequence on the same blocks: under ACCRUAL, a later kind is weighed on
  // blk_int_due already lowered by the earlier ones.
  for (int32_t kind = 0; kind < CMO_GP_NINTSHORT; ++kind) {
    cm_allocate_nsints_tree(deal, it.cmo_root_classp, kind, g0->gp_ns_intshort[kind]);
    for (int32_t t = 1; t < it.cmo_ntop_classes; ++t) {
      classp c = it.cmo_vtop_classes[t];
      // Must come after the root tree's pass for this kind, which stores the block shares that
      // combined_nsints adds up.
      if (c && c->class_ncombine > 0) cm_allocate_nsints_tree(deal, c, kind, combined_nsints(c, kind));
    }
  }
}
