/*
 * Checks a deal's class trees once parsing has built them, and fills in what depends on their
 * shape. The main pass first settles the SENIOR class number, stops if there is no root class,
 * then goes through the blocks and the classes before it orders and numbers the tree. Last it
 * walks down recursively from each top class, passing dummy status and the root-tree mark to the
 * subclasses. Broken structure is reported as fatal, conflicting settings at a moderate level.
 * Along the way it sets deal-wide flags for PIK and coupon-cap shortfalls. The balances of
 * combined classes are compared by a separate entry point.
 */
#include "parser/validation/class_tree_checks.h"

#include <cmath>
#include <cstring>

#include "deal/errors/graded_errors.h"
#include "deal/items/block_principal.h"
#include "deal/items/block_records.h"
#include "deal/items/class_tree.h"
#include "deal/items/lookups.h"
#include "deal/items/record_vectors.h"
#include "deal/items/tolerances.h"
#include "parser/front/front_state.h"
#include "parser/front/tolerance_values.h"
#include "parser/validation/class_tree_positions.h"
#include "parser/validation/class_tree_support.h"

const char CMO_MSG_TBAL_SENIOR_BEFORE[] = "The function TBAL(\"SENIOR\") lies before  ! CROSSOVER %s";
const char CMO_MSG_SENIOR_NOT_CLASS1[] = "SENIOR class is not class#1";
const char CMO_MSG_NO_SENIOR_CLASS[] = "but no SENIOR class is in deal";
const char CMO_MSG_BLOCK_NOT_IN_TREE[] = "Block not attached to a node in class tree: %s";
const char CMO_MSG_NONPAY_BALRED_CLASS[] =
    "Block (%s) with PAY_INT_ON_BALANCE_REDUCTION must belong to class with WRITEDOWN_BAL RULES";
const char CMO_MSG_ROOT_COMBINES[] = "Class %s has COMBINE_CLASSES, but also is the ROOT class";
const char CMO_MSG_CLASS_LEFT_OUT[] = "Class %s is left out of the class tree";
const char CMO_MSG_CHILD_COMBINES[] = "Class %s has COMBINE_CLASSES, but also has a parent class %s";
const char CMO_MSG_PIK_SUBCLASS_NOT_PIK[] = "Class %s is pik class but its subclass %s is not";
const char CMO_MSG_PIK_SUBCLASSES_ALL_PIK[] =
    "Class %s is not pik class but all its subclasses are pik";
const char CMO_MSG_CALC_WDBALINT_EARN[] =
    "Class %s has CALC_WDBALINT and SHORTFALL_EARN_INT PRINCIPAL_LOSS TRUE";
const char CMO_MSG_ALL_SUBCLASSES_DUMMY[] = "All subclasses must be dummy, if one is";
const char CMO_MSG_NEED_INTSHORT_BASE_EXP[] = "Class need PRORATA_INTSHORT_BASE_EXP %s";
const char CMO_MSG_NO_INTSHORT_BASE_EXP[] = "Class can't have PRORATA_INTSHORT_BASE_EXP %s";
const char CMO_MSG_ROOT_AND_GROUND[] = "Class can't be ROOT and GROUND at the same time %s";
const char CMO_MSG_COMBINED_BALANCE[] =
    "Combined class %s %s %.2f not match its combining classes %.2f (ratio=%f)";

namespace {

constexpr int32_t kLevelModerate = 10;
constexpr double kOwnsBalance = 0.0005;
constexpr int8_t kPayIntOnNonpayBalred = 2;
constexpr uint8_t kIntshortBaseExplicit = 3;
constexpr uint8_t kEarnTrue = 1;
constexpr uint8_t kFalse = 2;
constexpr uint8_t kEarnNoAccum = 3;
constexpr uint8_t kEarnAsBalance = 4;

const char *name(const cmo_class *c) { return cm_longname(&c->class_name); }

bool pseudo(const cmo_class *c) {
  return (c->class_role_bits & CMO_CLASS_PSEUDO) != 0 || c->class_pseudo_kind != 0;
}

bool dummy(const cmo_class *c) { return (c->class_role_bits & CMO_CLASS_DUMMY) != 0; }

bool by_rules(const cmo_class *c) {
  return c->class_writedown_bal == CMO_WDBAL_RULES ||
         c->class_writedown_bal == CMO_WDBAL_PRORATA_BY_RULES;
}

// The search starts with the class itself and climbs to the top, so a rule on any ancestor is
// enough. A null class gives false, which makes a block without a class fail the test in
// check_blocks.
bool under_rules_class(const cmo_class *c) {
  for (; c; c = c->class_parent)
    if (by_rules(c)) return true;
  return false;
}

// There is no separate PIK marker: a class is PIK when its interest shortfalls earn interest as
// balance.
bool pik(const cmo_class *c) {
  return c->class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] == kEarnAsBalance;
}

// A class that neither pays back nor accrues its coupon-cap shortfalls.
bool drops_couponcap_shortfalls(const cmo_class *c) {
  return c && (c->class_shortfalls_payback[CMO_SHORTFALL_COUPONCAP] == kFalse ||
               c->class_shortfalls_earn_int[CMO_SHORTFALL_COUPONCAP] == kEarnNoAccum);
}

void check_blocks(cmop deal) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    // A NaN balance fails every comparison, so it is tested by itself; without that, a detached
    // block with a NaN balance would pass unnoticed.
    if (cm_blk_pays_principal(b) && !b->blk_classp &&
        (b->blk_origbal >= kOwnsBalance || std::isnan(b->blk_origbal)))
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_BLOCK_NOT_IN_TREE,
                 dbgname_from_blockno(deal, b->blk_no).c_str());
    // The flag is only ever raised here, so one such block marks the whole deal. A block without a
    // class is accepted and leaves the flag alone.
    if (drops_couponcap_shortfalls(b->blk_classp)) deal->items.cmo_couponcap_flag = 1;
    // Child deals, those with a parent deal, are exempt from this check.
    if (!deal->parent && b->blk_nonpay_balred == kPayIntOnNonpayBalred &&
        !under_rules_class(b->blk_classp))
      cm_graded_errdief(deal, kLevelModerate, CMO_MSG_NONPAY_BALRED_CLASS,
                        dbgname_from_blockno(deal, b->blk_no).c_str());
  }
}

void check_pik(cmop deal, const cmo_class *c) {
  if (pik(c)) deal->items.cmo_pik_flag = 1;
  if (c->class_nsub <= 0) return;
  bool all_pik = true;
  for (int32_t i = 0; i < c->class_nsub; ++i) {
    const cmo_class *s = c->class_vsub[i];
    if (!s) continue;
    // Only direct subclasses are compared; deeper levels are covered when check_class reaches the
    // subclass itself. With one PIK and one other subclass, a PIK class gets one message and a
    // class that is not PIK gets none.
    if (pik(c) && !pik(s))
      cm_graded_errdief(deal, kLevelModerate, CMO_MSG_PIK_SUBCLASS_NOT_PIK, name(c), name(s));
    all_pik = all_pik && pik(s);
  }
  if (!pik(c) && all_pik)
    cm_graded_errdief(deal, kLevelModerate, CMO_MSG_PIK_SUBCLASSES_ALL_PIK, name(c));
}

void check_class(cmop deal, const cmo_class *c) {
  const classp root = deal->items.cmo_root_classp;
  // A class without a parent is either the root, which must not combine classes, or a combined
  // class. Anything else without a parent is left out of the tree. A class with a parent must not
  // combine classes, so combined classes stand outside the trees as tops of their own.
  if (!c->class_parent) {
    if (c == root && c->class_ncombine > 0)
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_ROOT_COMBINES, name(c));
    else if (c != root && c->class_ncombine == 0)
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CLASS_LEFT_OUT, name(c));
  } else if (c->class_ncombine > 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CHILD_COMBINES, name(c), name(c->class_parent));
  }
  cm_check_sibling_support_classes(deal, c);
  check_pik(deal, c);
  if (c->class_calc_wdbalint &&
      c->class_shortfalls_earn_int[CMO_SHORTFALL_PRINCIPAL_LOSS] == kEarnTrue)
    cm_graded_errdief(deal, kLevelModerate, CMO_MSG_CALC_WDBALINT_EARN, name(c));
}

void check_subclass(cmop deal, const cmo_class *c, cmo_class *s, bool *dummy_seen) {
  // The mark is passed down before it is tested, so subclasses of a dummy class cannot fail the
  // sibling test below. As cm_validate_payclass_tree descends right after this call, the mark
  // reaches every level beneath.
  if (dummy(c)) s->class_role_bits |= CMO_CLASS_DUMMY;
  // The caller keeps dummy_seen across the siblings, in subclass order, so a plain subclass that
  // follows a dummy one is fatal.
  if (dummy(s)) *dummy_seen = true;
  else if (*dummy_seen) cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_ALL_SUBCLASSES_DUMMY);
  // The setting and the expressions must match both ways: an explicit base needs an expression on
  // each subclass, and any other base allows none.
  const bool explicit_base = c->class_ns_intshort_base == kIntshortBaseExplicit;
  if (explicit_base && !s->class_intshort_base_expr)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_NEED_INTSHORT_BASE_EXP, name(s));
  else if (!explicit_base && s->class_intshort_base_expr)
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_NO_INTSHORT_BASE_EXP, name(s));
}

void check_combined(cmop deal, const cmo_class *c, const char *what, double own, double sum,
                    double tolerance) {
  // The ratio scales the sum, not the class's own balance. With a ratio of 0.5, a sum of 200 and
  // an own balance of 100.40, the difference is 0.40 and passes a tolerance of 0.5; 100.60 would
  // not. The message prints the unscaled sum next to the ratio.
  if (std::fabs(sum * c->class_balance_ratio - own) > tolerance)
    cm_graded_errdief(deal, kLevelModerate, CMO_MSG_COMBINED_BALANCE, name(c), what, own, sum,
                      c->class_balance_ratio);
}

} // namespace

void cm_validate_payclass_tree(cmop deal, classp c, int32_t in_root_tree) {
  c->class_in_root_tree = static_cast<int8_t>(in_root_tree);
  // A class with subclasses ends here; only ground classes go on to the ROOT and GROUND test. The
  // dummy state is local to one set of siblings, so separate branches do not affect each other.
  if (c->class_nsub > 0) {
    bool dummy_seen = false;
    for (int32_t i = 0; i < c->class_nsub; ++i) {
      cmo_class *s = c->class_vsub[i];
      if (!s) continue;
      check_subclass(deal, c, s, &dummy_seen);
      cm_validate_payclass_tree(deal, s, in_root_tree);
    }
    return;
  }
  const classp root = deal->items.cmo_root_classp;
  // A root without subclasses would be its own ground class, and a child of a ROOTLIST root must
  // likewise have subclasses.
  if (c == root || (c->class_parent && cm_is_rootlist_root(deal, c->class_parent)))
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_ROOT_AND_GROUND, name(c));
}

void cm_validate_combine_class_bal(cmop deal, int32_t check_orig) {
  // Leaves early when the deal's checking does not cover this level, before any sums are formed.
  if (!cm_errchk_applies(deal, kLevelModerate)) return;
  const double tolerance = cm_deal_tolerance(deal, CMO_TOL_COMBINE_CLASS_BALANCE);
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next) {
    // Written as a negated comparison so that a NaN ratio is skipped along with zero and negative
    // ones.
    if (pseudo(c) || c->class_ncombine <= 0 || !(c->class_balance_ratio > 0.0)) continue;
    double orig = 0.0, cur = 0.0;
    for (int16_t i = 0; i < c->class_ncombine; ++i) {
      if (!c->class_vcombine[i]) continue;
      orig += c->class_vcombine[i]->class_origbal;
      cur += c->class_vcombine[i]->class_curbal;
    }
    if (check_orig) check_combined(deal, c, "origbal", c->class_origbal, orig, tolerance);
    check_combined(deal, c, "curbal", c->class_curbal, cur, tolerance);
  }
}

void cm_validate_parser_did_senior_classno(cmop deal) {
  // Without an early TBAL("SENIOR") no class number was assumed, so there is nothing to verify.
  if (!cm_front_state(deal).tbal_senior_converted) return;
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next) {
    // The name must match exactly, and the first class that bears it decides the result.
    if (std::strcmp(c->class_name.text, "SENIOR") != 0) continue;
    if (c->class_no != kParserSeniorClassno)
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TBAL_SENIOR_BEFORE, CMO_MSG_SENIOR_NOT_CLASS1);
    return;
  }
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TBAL_SENIOR_BEFORE, CMO_MSG_NO_SENIOR_CLASS);
}

void cm_validate_class_tree(cmop deal) {
  // Runs ahead of the root test, so a deal without a class tree still has its SENIOR number
  // verified.
  cm_validate_parser_did_senior_classno(deal);
  cmo_items &it = deal->items;
  if (!it.cmo_root_classp) return;
  // The class vector and, further down, the top-class vector are built only when absent; existing
  // ones are kept.
  if (!it.cmo_vclasses) make_vclasses(deal, 0);
  check_blocks(deal);
  for (classp c = it.cmo_classp_list; c; c = c->class_next)
    if (!pseudo(c)) check_class(deal, c);
  // The top-class vector must exist before the combined-class settings check and the final loop,
  // since both walk it.
  if (!it.cmo_vtop_classes) cm_make_vtop_classes(deal);
  create_node_numbering(deal);
  cm_set_loss_positions(deal);
  cm_check_rootlist_groups(deal);
  for (classp c = it.cmo_classp_list; c; c = c->class_next)
    if (!pseudo(c)) cm_check_subclass_support(deal, c);
  cm_check_combined_class_shortfall_settings(deal);
  // The list ends at its count or at the first null entry, whichever comes first.
  for (int32_t i = 0; i < it.cmo_ntop_classes && it.cmo_vtop_classes[i]; ++i) {
    const classp top = it.cmo_vtop_classes[i];
    // Only the tree under the root class is marked as the root tree; combined classes and other
    // tops get 0.
    cm_validate_payclass_tree(deal, top, top == it.cmo_root_classp ? 1 : 0);
  }
}
