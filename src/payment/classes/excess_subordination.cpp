// Excess subordination of a period (see payment/classes/excess_subordination.h).
#include "payment/classes/excess_subordination.h"

#include <algorithm>

#include "collateral/groups/coll_balances.h"
#include "collateral/groups/coll_queries.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/class_tree.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "payment/classes/class_waterfall.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/expectations.h"
#include "payment/rules/rule_trace.h"
#include "payment/support/class_tree_refresh.h"

namespace {

constexpr int32_t kRefreshForExcessSub = 48;
constexpr double kMinBalance = 0.0005; // a class below it is paid down
constexpr double kMinExcess = 0.0005;  // a target must pass the balance by this much
// Compared with the expected principal after losses are deducted; a class below it ends the walk.
constexpr double kMinPrincipal = 5e-5;

double expected(cmop deal, classp c, int32_t paywhat) {
  return get_class_expect_pmt_prp(deal, c, paywhat, nullptr);
}

// Returned by reference because the walk adds to it while its callers zero it first. It holds one
// tree's sum at a time, so it must be read before the next walk starts.
double &total(cmop deal) { return deal->items.rules.classes.excess_sub_total; }

// Clears what an earlier period's pass left on the class and its subtree.
void clear_tree(classp c) {
  // Zeroes the saved target and cash as well, so a combined class later sums zeros for members
  // this period's walk did not reach.
  c->class_excess = cmo_class_excess_sub{};
  for (int32_t i = 0; i < c->class_nsub; ++i) clear_tree(c->class_vsub[i]);
}

void clear_classes(cmop deal) {
  for (int32_t i = 0; i < deal->items.cmo_ntop_classes; ++i) clear_tree(deal->items.cmo_vtop_classes[i]);
}

// The principal allocation of the class, with the two figures the waterfall keeps beside it:
// the saved allocation takes the new value, the running sum moves by the change.
void set_allocation(classp c, double amount) {
  // The change needs the old allocation, so the sum is updated before the field is overwritten.
  // With allocation 100 and sum 250, a new amount of 70 gives sum 220.
  c->class_pay.class_alloc_princ_sum += amount - c->class_alloc_princ;
  c->class_alloc_princ = amount;
  c->class_pay.class_alloc_princ_saved = amount;
}

void trace_collected(cmop deal, classp c, double amount) {
  if (!cm_dbg_window_open(deal)) return;
  cm_rule_trace(deal,
                "\n---- EXCESS_SUB_AMT: %.2f collected from class \"%.100s\"\n"
                "                     optimal principal changed to %.2f\n",
                amount, cm_longname(&c->class_name), c->class_alloc_princ);
}

// A combined class: a top class that COMBINE_CLASSES made from others.
bool is_combined(const classp c) { return c->class_ncombine > 0 && c->class_vcombine; }

} // namespace

void cm_set_has_excess_sub(cmop deal, classp c) {
  for (int32_t i = 0; i < c->class_nsub; ++i) {
    classp sub = c->class_vsub[i];
    // A class already marked as collected keeps that state, but the recursion still goes on below
    // it.
    if (sub->class_excess.class_excess_sub_state == CMO_EXCESS_SUB_NONE)
      sub->class_excess.class_excess_sub_state = CMO_EXCESS_SUB_BELOW;
    cm_set_has_excess_sub(deal, sub);
  }
}

// Worked example: target 500 against balance 300 leaves an excess of 200. With expected principal
// 150 and losses of -15, 135 can be given up, so 135 is collected, the allocation becomes 0 and 65
// is carried on as the target.
int32_t cm_calc_excsub_class(cmop deal, classp c, double *cash, double *target) {
  cmo_class_excess_sub &x = c->class_excess;
  // A member of a combined class gives up nothing itself. It parks the running target and cash for
  // cm_calc_excess_sub_combclass and stops the walk.
  if (c->class_combined_into) {
    x.class_excess_sub_target = *target;
    x.class_excess_sub_cash = *cash;
    return 0;
  }
  const double excess = *target - c->class_balance;
  if (excess < kMinExcess) return 0;
  double principal = expected(deal, c, CMO_PW_PRINCIPAL);
  const double losses =
      *cash + expected(deal, c, CMO_PW_INTSHORT_LOSS) + expected(deal, c, CMO_PW_PRINCSHORT_LOSS);
  // Only a net shortfall lowers what the class can give up; a positive sum is ignored.
  if (losses <= 0.0) principal += losses;
  if (principal < kMinPrincipal) return 0;
  const double a = std::min(principal, excess);
  total(deal) += a;
  set_allocation(c, principal - a);
  x.class_excess_sub_mark = 1;
  x.class_excess_sub_state = CMO_EXCESS_SUB_COLLECTED;
  x.class_excess_sub_amt = a;
  cm_set_has_excess_sub(deal, c);
  *cash += expected(deal, c, CMO_PW_ENTIRETY);
  *target = excess - a;
  // Traced after set_allocation, because the message prints the new allocation.
  trace_collected(deal, c, a);
  return 1;
}

int32_t cm_calc_excsub_tree(cmop deal, classp c, double *cash, double *target) {
  // A paid-down class is passed over, so the walk continues with the next more senior one.
  if (!c || c->class_balance < kMinBalance) return 1;
  if (c->class_no_excess_sub) return 0;
  // The parent's expected principal is replaced by that of its subclasses, added one at a time
  // from the last. Target 100 with parent principal 90 leaves 10, and a junior expecting 30 is
  // tested against 40.
  if (c->class_nsub > 0 && (c->class_writedown_bal & CMO_WDBAL_SUBORD)) {
    *target -= expected(deal, c, CMO_PW_PRINCIPAL);
    for (int32_t i = c->class_nsub - 1; i >= 0; --i) {
      classp sub = c->class_vsub[i];
      *target += expected(deal, sub, CMO_PW_PRINCIPAL);
      if (!cm_calc_excsub_tree(deal, sub, cash, target)) return 0;
    }
    return 1;
  }
  // Without the SUBORD bit, even a class with subclasses is one unit: its own allocation drops and
  // the subclasses are only marked.
  return cm_calc_excsub_class(deal, c, cash, target);
}

void cm_calc_excess_sub_amt_1grp(cmop deal, int32_t groupno, classp c) {
  group *g = cm_group_at(deal, groupno);
  if (!g) {
    cm_group_errdieno(deal, groupno);
    return;
  }
  double cash = cm_grp_cash(deal, groupno, nullptr) - expected(deal, c, CMO_PW_ENTIRETY);
  double target = cm_coll_prev_bal(deal, groupno) - cm_coll_bal_lagmon(deal, groupno, 0);
  // Surplus cash reduces the target once and is then zeroed, so the walk starts with zero or a
  // shortfall. Paydown 600 with 30 surplus gives target 570.
  if (cash > 0.0) {
    target -= cash;
    cash = 0.0;
  }
  total(deal) = 0.0;
  cm_calc_excsub_tree(deal, c, &cash, &target);
  const double t = total(deal);
  if (t > 0.0) {
    c->class_excess.class_excess_sub_state = CMO_EXCESS_SUB_COLLECTED;
    c->class_excess.class_excess_sub_amt = t;
  }
  // Stored even when zero, which replaces the group's previous amount.
  g->gp_excess_sub_amt = t;
}

// Must follow the group walks, which fill in the members' targets and cash.
void cm_calc_excess_sub_combclass(cmop deal) {
  group *g0 = cm_group_at(deal, 0);
  for (int32_t i = 0; i < deal->items.cmo_ntop_classes; ++i) {
    classp r = deal->items.cmo_vtop_classes[i];
    if (!is_combined(r)) continue;
    double target = 0.0, cash = 0.0;
    for (int32_t k = 0; k < r->class_ncombine; ++k) {
      target += r->class_vcombine[k]->class_excess.class_excess_sub_target;
      cash += r->class_vcombine[k]->class_excess.class_excess_sub_cash;
    }
    total(deal) = 0.0;
    cm_calc_excsub_tree(deal, r, &cash, &target);
    const double t = total(deal);
    if (t > 0.0) {
      r->class_excess.class_excess_sub_state = CMO_EXCESS_SUB_COLLECTED;
      r->class_excess.class_excess_sub_amt = t;
    }
    if (g0) g0->gp_excess_sub_amt += t;
  }
}

void cm_calc_excess_sub_amt(cmop deal) {
  cm_refresh_class_trees(deal, nullptr, kRefreshForExcessSub);
  // Waterfalls move the same principal allocations that this pass then reduces, so they run first.
  cm_handle_waterfall_roots(deal);
  clear_classes(deal);
  classp root = deal->items.cmo_root_classp;
  group *g0 = cm_group_at(deal, 0);
  if (root && cm_is_rootlist_root(deal, root) && g0) {
    g0->gp_excess_sub_amt = 0.0;
    for (int32_t k = 0; k < root->class_nsub; ++k) {
      const int32_t groupno = cm_rootlist_child_group(deal, k);
      group *g = groupno >= 0 ? cm_group_at(deal, groupno) : nullptr;
      // Ends the whole pass: the combined classes are not run and excess_sub_mode keeps its value.
      if (!g) return;
      cm_calc_excess_sub_amt_1grp(deal, groupno, root->class_vsub[k]);
      g0->gp_excess_sub_amt += g->gp_excess_sub_amt;
    }
  } else if (root) {
    cm_calc_excess_sub_amt_1grp(deal, 0, root);
  }
  cm_calc_excess_sub_combclass(deal);
  deal->excess_sub_mode = 2;
}
