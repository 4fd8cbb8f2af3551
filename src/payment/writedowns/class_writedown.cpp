/*
 * Passes writedowns down the class tree to the blocks, first those the payment rules booked on
 * classes and then those that bring a class's balance down to its target. cm_writedown_losses
 * drives a period: a by-rule pass over the top classes, then the root's loss, then the combine
 * classes, and last a refresh of the class balances. cm_writedown_class is the recursive step: it
 * settles a class's amount, splits it over blocks or subclasses by the class's method and lowers
 * the class's balance. The amount travels by pointer and comes back as what was left untaken.
 * Given a measure pointer, the same walk just adds up unrealized or implied writedowns and leaves
 * balances alone.
 */
#include "payment/writedowns/class_writedown.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "collateral/groups/coll_balances.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/error_checking.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/class_refresh_masks.h"
#include "deal/items/class_tree.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/rule_args.h"
#include "deal/items/tolerances.h"
#include "deal/runstate/groups.h"
#include "parser/front/expr_eval.h"
#include "parser/front/tolerance_values.h"
#include "payment/actions/prorata_pay.h"
#include "payment/classes/class_actions.h"
#include "payment/period/bond_value.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"
#include "payment/support/class_tree_refresh.h"
#include "payment/writedowns/block_writedown.h"
#include "payment/writedowns/writedown_state.h"

const char CMO_MSG_LOSSES_NO_TREE[] = "CM_LOSSES: writedown but no subordination tree";
const char CMO_MSG_BAD_WRITEDOWN_BAL_TYPE[] = "CM_WRITEDOWN bad writedown_bal_type";
const char CMO_MSG_ROOTLIST_WRITEDOWN_SUM[] =
    "CM_WRITEDOWN: total writedown != sum from collat groups";

namespace {

constexpr double kFlow = 5e-05;
constexpr double kBalance = 0.0005;
constexpr int32_t kRefreshBalances = CMO_REFRESH_CUR;
constexpr int32_t kRefreshAfterWritedowns = CMO_REFRESH_CUR | CMO_REFRESH_WRITEDOWN;

enum : int32_t { kWrite = 0, kMeasureUnrealized = 1, kMeasureImplied = 2 };

// One call's state: the mode the measure pointer selects, the by-rule switch in force (off in
// the measuring modes) and the switch as given, which selects the measuring mode of the
// subclasses.
struct walk {
  // In a measuring walk by_rule is 0 although given_by_rule may be 1, so the two must not be
  // swapped: by_rule steers the steps of this class, given_by_rule is what goes down to the
  // subclasses.
  int32_t mode;
  int32_t by_rule;
  int32_t given_by_rule;
  double *measure;
};

// The share of block i that belongs to the class. Block amounts times this factor are class
// amounts, and class amounts divided by it are block amounts.
double block_factor(const cmo_class *c, int32_t i) {
  return c->class_vmember_pct ? c->class_vmember_pct[i] : 1.0;
}

blkp class_block(const cmo_class *c, int32_t i) {
  return c->class_vblocks ? c->class_vblocks[i] : nullptr;
}

// A class with a subclass count but no subclass array is treated as a leaf, so the later loops may
// index class_vsub without a check of the array.
bool is_leaf(const cmo_class *c) { return c->class_nsub <= 0 || !c->class_vsub; }

// The class's balance as the payment rules leave it: a class WRITEDOWN of the rules books the
// class's principal loss of the period, which the by-rule pass takes off its blocks.
double rule_balance(const cmo_class *c) { return c->class_curbal - c->class_princ_loss; }

// The fallback is an argument, so it is computed even when the class has its own target
// expression.
double target_or(cmop deal, const cmo_class *c, double otherwise) {
  return c->class_writedown_target_bal_expr ? cm_eval_expr(deal, c->class_writedown_target_bal_expr)
                                            : otherwise;
}

void trace_class(cmop deal, const cmo_class *c, double r, double w, double bal) {
  if (!cm_dbg_window_open(deal)) return;
  cm_rule_trace(deal,
                  "w-w-  Class %s Writedown: by rule= $%.2f, from parent class= $%.2f\n      Bal now "
                  "%11.2f\n",
                cm_longname(&c->class_name), r, w - r, bal - w);
}

// The amount the class takes of A: capped by its WRITEDOWN_LIMIT outside the measuring modes.
double amount_to_take(cmop deal, const cmo_class *c, double a, const walk &k) {
  // Measuring ignores the limit and takes the whole amount.
  if (k.mode != kWrite) return a;
  switch (c->class_writedown_limit) {
  case CMO_WDLIMIT_OPTIMAL:
    // Nothing keeps a class's optimal balance yet.
    cm_not_supported(deal, "Optimal-balance writedown limit of a class", "cm_writedown_class");
    return 0.0;
  case CMO_WDLIMIT_BALANCE: {
    const double limit = c->class_writedown_limit_expr
                             ? cm_eval_expr(deal, c->class_writedown_limit_expr)
                             : 0.0;
    // With a balance of 100 and a limit of 30, an amount of 90 is cut to 70. A negative amount, or
    // a balance already below the limit, gives 0, so a class with this limit takes no write-up
    // from above.
    return std::max(0.0, std::min(c->class_curbal - limit, a));
  }
  default: return a;
  }
}

// A leaf class splits w over its blocks pro rata by its writedown basis.
void writedown_blocks(cmop deal, cmo_class *c, double *a, double w, const walk &k,
                      cm_class_writedown &cw) {
  const int32_t n = c->class_nblocks;
  // Both vectors start at zero, so a null or already finished block keeps a zero share in the
  // split.
  std::vector<double> shares(static_cast<size_t>(n)), caps(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    blkp b = class_block(c, i);
    // State 2 means that an earlier class of the same MACR pass has dealt with the block. Skipping
    // it keeps a block shared by several such classes from being written down twice.
    if (!b || cm_block_wd(deal, b).wd_pass_state == 2) continue;
    cm_accum_block_prorata_writedown_ratios(deal, c, b, i, shares.data(), caps.data());
    // The ratios are in block terms; the factor brings them to class terms, in which w is given.
    shares[static_cast<size_t>(i)] *= block_factor(c, i);
    caps[static_cast<size_t>(i)] *= block_factor(c, i);
  }
  cm_alloc_prorata_basis(deal, w, n, shares.data(), caps.data(), 1);
  for (int32_t i = 0; i < n; ++i) {
    blkp b = class_block(c, i);
    if (!b) continue;
    cm_block_writedown &bw = cm_block_wd(deal, b);
    if (bw.wd_pass_state == 2) continue;
    const double f = block_factor(c, i);
    const double share = shares[static_cast<size_t>(i)];
    *a -= share;
    // Back to block terms for the write. With a share of 40 and a factor of 0.4, x is 100; if the
    // block takes 80, the 20 left return to the class amount as 8, a net reduction of 32. A zero
    // factor gives 0 and avoids the division.
    double x = f != 0.0 ? share / f : 0.0;
    cm_writedown_block(deal, b, &x, k.mode);
    *a += x * f;
    // What is added is the block's recorded figure, not the share just passed. For wd_period this
    // is the block's total for the period, which suits a second write in the same period because
    // cm_writedown_class sets the class's figure to 0 first.
    if (k.mode == kMeasureUnrealized) *k.measure += bw.unreal_wd * f;
    else if (k.mode == kMeasureImplied) *k.measure += bw.implied_wd * f;
    else cw.wd_period += b->blk_wd_period * f;
    // Closes the block for the rest of the pass, even if it took nothing. In state 0, outside the
    // MACR pass, nothing changes and later writes still reach it.
    if (bw.wd_pass_state == 1) bw.wd_pass_state = 2;
  }
}

// A subclass's share of a pro-rata writedown by its WRITEDOWN_PRORATA_BASIS, on the balances
// the class-tree refresh sums from its blocks (1 CURBAL, 2 BEGBAL, 3 and 4 the smaller of
// those and the original balance).
double writedown_basis(cmop deal, const cmo_class *s) {
  switch (s->class_writedown_prorata_basis) {
  case 1: return s->class_curbal;
  case 2: return s->class_begbal;
  case 3: return std::min(s->class_curbal, s->class_origbal);
  case 4: return std::min(s->class_begbal, s->class_origbal);
  default: cm_errdie(deal, 0, nullptr, CMO_MSG_BAD_CLASS_PRBASIS, "", ""); return 0.0;
  }
}

void writedown_sub(cmop deal, cmo_class *s, double *x, const walk &k, cm_class_writedown &cw) {
  // The subclass call zeroes the measure it is given, so it gets a local one; handing it the
  // parent's pointer would wipe the sum of the earlier siblings.
  double sub_measure = 0.0;
  // Passes the switch as given. With the suppressed by_rule, a walk measuring implied writedowns
  // would turn into one measuring unrealized ones below the first level.
  cm_writedown_class(deal, s, x, k.given_by_rule, k.measure ? &sub_measure : nullptr);
  if (k.measure) *k.measure += sub_measure;
  else cw.wd_period += cm_class_wd(deal, s).wd_period;
}

void writedown_prorata(cmop deal, cmo_class *c, double *a, double w, const walk &k,
                       cm_class_writedown &cw) {
  const int32_t n = c->class_nsub;
  std::vector<double> shares(static_cast<size_t>(n)), caps(static_cast<size_t>(n));
  // With too small an amount the subclasses are still visited with 0, because in a by-rule pass
  // they may have writedowns of their own, and a measuring walk must still collect their figures.
  const bool split = std::fabs(w) >= kFlow;
  if (split) {
    for (int32_t j = 0; j < n; ++j)
      if (const cmo_class *s = c->class_vsub[j]) {
        shares[static_cast<size_t>(j)] = writedown_basis(deal, s);
        caps[static_cast<size_t>(j)] = s->class_curbal;
      }
    cm_alloc_prorata_basis(deal, w, n, shares.data(), caps.data(), 1);
  }
  for (int32_t j = 0; j < n; ++j) {
    if (!c->class_vsub[j]) continue;
    // The share leaves the class amount before the call and what the subclass did not take is
    // added back after it.
    double x = split ? shares[static_cast<size_t>(j)] : 0.0;
    *a -= x;
    writedown_sub(deal, c->class_vsub[j], &x, k, cw);
    *a += x;
  }
}

// Most junior first; x carries what one subclass left to the next.
void writedown_subord(cmop deal, cmo_class *c, double *a, double w, const walk &k,
                      cm_class_writedown &cw) {
  // Say w and the amount are both 100. If the last subclass can take 30, x comes back as 70 and so
  // does the amount; the next one up then gets 70, and once it takes all of that the loop ends.
  double x = w;
  for (int32_t j = c->class_nsub - 1; j >= 0; --j) {
    if (!c->class_vsub[j]) continue;
    *a -= x;
    writedown_sub(deal, c->class_vsub[j], &x, k, cw);
    *a += x;
    // A by-rule pass goes on to the first subclass even when nothing is left, since subclasses
    // further up may carry rule writedowns of their own.
    if (!k.by_rule && std::fabs(*a) < kFlow) break;
  }
}

// Subclass j of a ROOTLIST class takes its group's loss: its balance over its target (the
// group's collateral balance unless it has its own).
void writedown_rootlist(cmop deal, cmo_class *c, double *a, const walk &k, cm_class_writedown &cw) {
  for (int32_t j = 0; j < c->class_nsub; ++j) {
    cmo_class *s = c->class_vsub[j];
    if (!s) continue;
    // The group follows from the position of the subclass in the list, so reordering the
    // subclasses would pair them with other groups' losses.
    const int32_t g = cm_rootlist_child_group(deal, j);
    const group *gp = g >= 0 ? cm_group_at(deal, g) : nullptr;
    // The walk stops at the first missing group; subclasses before it have already been written
    // down.
    if (!gp) {
      cm_group_errdieno(deal, g);
      return;
    }
    // Outside the by-rule pass this start value is replaced by the group's own loss: a subclass of
    // 500 against collateral of 480 gets 20. An XRS_WACIO group gives 0, but its subclass is still
    // visited.
    double x = *a;
    if (!k.by_rule)
      x = gp->gp_kind == CMO_GROUP_XRS_WACIO
              ? 0.0
              : s->class_curbal - target_or(deal, s, cm_coll_bal_lagmon(deal, g, 0));
    *a -= x;
    // Unlike in the other methods, what the subclass leaves in x is not added back, so the class
    // amount ends as the total less the sum of the groups' losses. The check after the loop
    // depends on that: a total of 30 with groups of 20 and 10 ends at 0.
    writedown_sub(deal, s, &x, k, cw);
  }
  const double tolerance = cm_deal_tolerance(deal, CMO_TOL_WRITEDOWN_0LOSS);
  if (cm_errchk_applies(deal, CMO_ERRCHK_MODERATE) && std::fabs(*a) > tolerance) {
    cmo_error_checking_scope nested(deal);
    test_whole_loan_if_xxxx(deal, CMO_MSG_ROOTLIST_WRITEDOWN_SUM, 1, 1);
  }
}

// The method by which the class passes w to its subclasses; in the measuring modes
// ROOTLIST and PRORATA_BY_RULES act as PRORATA and RULES as SUBORD.
void writedown_subclasses(cmop deal, cmo_class *c, double *a, double w, const walk &k,
                          cm_class_writedown &cw) {
  // Works on a copy, so the substitution for measuring does not touch the class's own setting.
  int32_t method = c->class_writedown_bal;
  if (k.mode != kWrite) {
    if (method == CMO_WDBAL_ROOTLIST || method == CMO_WDBAL_PRORATA_BY_RULES)
      method = CMO_WDBAL_PRORATA;
    else if (method == CMO_WDBAL_RULES)
      method = CMO_WDBAL_SUBORD;
  }
  switch (method) {
  case CMO_WDBAL_PRORATA:
  case CMO_WDBAL_PRORATA_BY_GROUP: return writedown_prorata(deal, c, a, w, k, cw);
  case CMO_WDBAL_SUBORD: return writedown_subord(deal, c, a, w, k, cw);
  case CMO_WDBAL_ROOTLIST: return writedown_rootlist(deal, c, a, k, cw);
  // In a real write the walk ends here for these two methods; the subclasses get nothing from this
  // class.
  case CMO_WDBAL_RULES:
  case CMO_WDBAL_PRORATA_BY_RULES: return;
  default: cm_errdieno(deal, CMO_MSG_BAD_WRITEDOWN_BAL_TYPE, method);
  }
}

// The combine classes: the class-tree roots after the first whose method passes writedowns on.
template <typename F> void each_combine_class(cmop deal, F f) {
  // Starts at 1 because entry 0 is the root. The loop does not look at the method itself: the loss
  // pass skips the rule methods in its callback, while cm_has_non_macr_combclass counts such
  // classes too.
  const cmo_items &it = deal->items;
  for (int32_t i = 1; i < it.cmo_ntop_classes; ++i)
    if (cmo_class *c = it.cmo_vtop_classes[i]) f(c);
}

bool lists_member(const cmo_class *c, const cmo_class *m) {
  for (int32_t k = 0; k < c->class_ncombine; ++k)
    if (c->class_vcombine && c->class_vcombine[k] == m) return true;
  return false;
}

// The combine class's target: its WRITEDOWN_TARGET_BALANCE, else its members' balances by
// their weights, times its multiplier when above 0.
double combine_target(cmop deal, const cmo_class *c) {
  // An explicit target is used as it stands, without weights or multiplier. Otherwise members of
  // 100 at 0.5 and 40 at 1 sum to 90, and a multiplier of 0.9 makes that 81.
  if (c->class_writedown_target_bal_expr) return cm_eval_expr(deal, c->class_writedown_target_bal_expr);
  double sum = 0.0;
  for (int32_t k = 0; k < c->class_ncombine; ++k) {
    const cmo_class *m = c->class_vcombine ? c->class_vcombine[k] : nullptr;
    // A null member adds nothing, and without a weight array a member counts in full.
    if (m) sum += m->class_curbal * (c->class_vcombine_pct ? c->class_vcombine_pct[k] : 1.0);
  }
  return c->class_balance_ratio > 0.0 ? sum * c->class_balance_ratio : sum;
}

// Covers the deal's whole block list, not just the blocks of combine classes.
void set_pass_state(cmop deal, uint8_t state) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) cm_block_wd(deal, b).wd_pass_state = state;
}

// The root's writedown for the period's losses, to its target: its WRITEDOWN_TARGET_BALANCE,
// else group 0's bond value.
void writedown_root(cmop deal, cmo_class *root) {
  // The by-rule pass may just have changed block balances, and the amount below is computed from
  // the root's refreshed balance.
  cm_refresh_class_trees(deal, nullptr, kRefreshBalances);
  double target = 0.0;
  if (root->class_writedown_target_bal_expr) {
    target = cm_eval_expr(deal, root->class_writedown_target_bal_expr);
  } else {
    const group *g0 = cm_group_at(deal, 0);
    if (!g0) {
      cm_group_errdieno(deal, 0);
      return;
    }
    const int32_t p = deal->clock.collatper;
    const double *bv = g0->run.GP_vbondvals;
    target = bv && p >= 0 && p < deal->vect_len ? bv[p] : 0.0;
  }
  double amount = root->class_curbal - target;
  switch (root->class_writedown_bal) {
  // ROOTLIST runs even when the total is near zero, because the groups' differences can cancel:
  // one group 20 over its collateral and another 20 under still need their own writes.
  case CMO_WDBAL_ROOTLIST: cm_writedown_class(deal, root, &amount, 0, nullptr); break;
  case CMO_WDBAL_RULES:
  case CMO_WDBAL_PRORATA_BY_RULES: break;
  default:
    if (std::fabs(amount) >= kFlow) cm_writedown_class(deal, root, &amount, 0, nullptr);
  }
  // Runs whatever the root's method was. Plain combine classes go before the MACR ones, which need
  // the pass states to share blocks.
  if (deal->items.cmo_ntop_classes > 1) {
    cm_writedown_losses_combine_classes(deal, 0);
    cm_writedown_losses_combine_classes(deal, 1);
  }
}

} // namespace

// Amount and measure must not be null together: amount is always read, and measure, when given,
// switches the call to measuring, with by_rule choosing implied over unrealized.
void cm_writedown_class(cmop deal, classp c, double *amount, int32_t by_rule, double *measure) {
  if (!c) return;
  const walk k{measure ? (by_rule ? kMeasureImplied : kMeasureUnrealized) : kWrite,
               measure ? 0 : by_rule, by_rule, measure};
  if (measure) *measure = 0.0;
  cm_class_writedown &cw = cm_class_wd(deal, c);
  // Restarts the class's period figure on every write, also on calls that return early below.
  if (k.mode == kWrite) cw.wd_period = 0.0;
  double &a = *amount;
  if (!k.by_rule) {
    if (c->class_curbal < kBalance) return;
    // A negative amount is a write-up and is dropped when the class does not allow one. ROOTLIST
    // is exempt, because a negative total can still hide a loss in one of its groups.
    if (a < 0.0 && c->class_writeup_bal == CMO_FALSE_CODE && c->class_writedown_bal != CMO_WDBAL_ROOTLIST)
      return;
  }
  double w = amount_to_take(deal, c, a, k);
  double bal = c->class_curbal;
  if (k.by_rule) {
    // Must come before princ_loss is lowered and before the subclasses are visited, since the
    // result depends on both balances. Example with blocks of 100, a class balance of 100 and a
    // princ_loss of 15: r is 15, bal goes 85 to 100, princ_loss becomes 0, and the class ends at
    // 100 - 15 = 85.
    const double r = cm_calc_rule_writedown_amt(deal, c);
    bal = rule_balance(c) + r;
    c->class_princ_loss -= r; // now taken off the blocks
    w += r;
    // The class's own rule amount joins what the parent passed, so the blocks or subclasses can
    // draw it from the same running amount.
    a += r;
    trace_class(deal, c, r, w, bal);
  } else if (k.mode == kWrite && std::fabs(w) >= kFlow && cm_dbg_window_open(deal)) {
    cm_rule_trace(deal, "w-w-  Class %s Writedown= $%.2f, Bal now %11.2f\n",
                  cm_longname(&c->class_name), w, bal - w);
  }
  if (is_leaf(c)) {
    // Here amount and a are the same variable, so what the blocks take shows in the caller's
    // amount.
    if (std::fabs(bal) >= kFlow && std::fabs(w) >= kFlow) writedown_blocks(deal, c, amount, w, k, cw);
  } else {
    writedown_subclasses(deal, c, amount, w, k, cw);
  }
  // Measuring ends here, which leaves the class's balance as it was.
  if (k.mode != kWrite) return;
  bal -= w;
  cw.wd_applied = bal < 0.0 ? bal : w;
  c->class_curbal = bal < 0.0 ? 0.0 : bal;
}

// Compares what lies below the class with the balance the rules left it. Blocks of 60 and 40 under
// a class with a balance of 100 and a princ_loss of 15 give 100 - 85 = 15. If less lies below than
// the rules left, the result is 0 and not a write-up.
double cm_calc_rule_writedown_amt(cmop, const cmo_class *c) {
  double sum = 0.0;
  if (is_leaf(c)) {
    for (int32_t i = 0; i < c->class_nblocks; ++i) {
      const block *b = class_block(c, i);
      // Blocks that take no writedowns are left out, since cm_writedown_block would refuse them
      // anyway.
      if (b && cm_block_takes_writedowns(b)) sum += b->blk_curbal * block_factor(c, i);
    }
  } else {
    for (int32_t j = 0; j < c->class_nsub; ++j)
      if (c->class_vsub[j]) sum += c->class_vsub[j]->class_curbal;
  }
  return std::max(0.0, sum - rule_balance(c));
}

void cm_writedown_losses_combine_classes(cmop deal, int32_t macr_pass) {
  // State 1 marks all blocks as still open for this pass; writedown_blocks moves those it handles
  // to 2.
  if (macr_pass) set_pass_state(deal, 1);
  each_combine_class(deal, [&](cmo_class *c) {
    if (c->class_writedown_bal == CMO_WDBAL_RULES || c->class_writedown_bal == CMO_WDBAL_PRORATA_BY_RULES)
      return;
    if ((c->class_is_macr != 0) != (macr_pass != 0)) return;
    // Refreshed class by class, because a write to an earlier combine class may have changed
    // blocks that this one also holds.
    cm_refresh_class_trees(deal, c, kRefreshAfterWritedowns);
    double amount = c->class_curbal - combine_target(deal, c);
    cm_writedown_class(deal, c, &amount, 0, nullptr);
  });
  // Back to 0, otherwise blocks left in state 2 would be skipped by later writedowns.
  if (macr_pass) set_pass_state(deal, 0);
}

// Looks at direct members only; a class further down the tree of a member is not found.
int cm_has_non_macr_combclass(cmop deal, const cmo_class *c) {
  int found = 0;
  each_combine_class(deal, [&](const cmo_class *k) {
    if (!k->class_is_macr && lists_member(k, c)) found = 1;
  });
  return found;
}

void cm_writedown_losses(cmop deal, int32_t losses) {
  cmo_class *root = deal->items.cmo_root_classp;
  if (!root) {
    cm_prap_errdie(deal, nullptr, CMO_MSG_LOSSES_NO_TREE);
    return;
  }
  // Rule writedowns go first, so the loss pass finds balances already reduced by them: a root of
  // 100 with 15 by rule stands at 85, and a target of 80 then leaves just 5 to write down.
  if (deal->items.rules.classes.writedowns_paid) {
    const cmo_items &it = deal->items;
    for (int32_t i = 0; i < it.cmo_ntop_classes; ++i) {
      // A fresh zero for each top class, as there is no parent to pass an amount down and a
      // remainder must not spill into the next tree.
      double none = 0.0;
      cm_writedown_class(deal, it.cmo_vtop_classes[i], &none, 1, nullptr);
    }
  }
  if (losses) writedown_root(deal, root);
  // Done even without losses, so that class balances and writedown figures agree with the blocks
  // after the by-rule pass.
  cm_refresh_class_trees(deal, nullptr, kRefreshAfterWritedowns);
}
