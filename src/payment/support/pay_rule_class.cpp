/*
 * Settles which class a rule's payment comes from in two stages. The rule's first PAY record
 * yields a class, by its kind or through the blocks it lists, and the climb then moves from dummy
 * classes to their parents until one may hold the payment. cm_default_from_class chains both
 * stages and hands the same record to the climb, whose explicit-source check reports that record's
 * line.
 */
#include "payment/support/pay_rule_class.h"

#include <cmath>

#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "deal/items/rule_args.h"
#include "parser/rules/rule_records.h"

namespace {

const char kCantDeduceMsg[] =
    "Can't deduce source CLASS for pay rule.\n      Rule must be preceded by explicit source: "
    "for example, from: CLASS(\"SENIOR\")";
const char kExplicitFromMsg[] = "Payrules at CDI line %d require explicit \"from: CLASS\" rule";

// Paid-down date from which only a class named by a rule stops the climb.
constexpr int32_t kNamedByRuleFrom = 20030908;

bool adds_or_removes(const prp *pay) {
  return pay->pr_subtype == CMO_PAY_DECREMENT || pay->pr_subtype == CMO_PAY_INCREMENT;
}

const prap *first_arg(const prp *pay) {
  for (int32_t s = 0; s < pay->pr_nsegs; ++s)
    if (pay->pr_segs[s]) return pay->pr_segs[s];
  return nullptr;
}

bool has_no_source(const prp *pay) {
  return pay->pr_subtype == CMO_PAY_CREDIT_ENHANCEMENT ||
         pay->pr_subtype == CMO_PAY_SELL_COLLAT ||
         (pay->pr_subtype == CMO_PAY_RECOLLAT && pay->pr_kind == CMO_PRK_NEGATIVE);
}

// A dummy class reached by a rule record that names no source class: the rule should say
// FROM CLASS. A deal paid down by an update file is not checked.
void check_explicit_from(cmop deal, const cmo_class *c, const prp *rule) {
  if (!rule || !c->class_named_by_rule || deal->clock.paiddown_cdu_date != 0) return;
  cm_graded_errdief(deal, 1, kExplicitFromMsg, rule->pr_lineno);
}

bool stops_climb(cmop deal, const cmo_class *c) {
  const int32_t paid_down = deal->paid_down_date;
  // Dates 1 to 20030907 use the cash test, where 0.0004 lets the climb go on and 0.0005 ends it; 0
  // or 20030908 uses the rule flag.
  if (paid_down > 0 && paid_down < kNamedByRuleFrom)
    return c->class_account >= 0.0005 || std::isnan(c->class_account);
  return c->class_named_by_rule != 0;
}

} // namespace

classp deduce_class_from_rule_args(cmop deal, const prp *pay) {
  if (adds_or_removes(pay)) return nullptr;
  for (int32_t s = 0; s < pay->pr_nsegs; ++s)
    for (const prap *a = pay->pr_segs[s]; a; a = a->pra_next) {
      // Codes outside the block range are passed over before the lookup: with 5 blocks, 0 and 6
      // are skipped.
      if (a->pra_code < 1 || a->pra_code > deal->items.cmo_nblocks) continue;
      const blkp b = cmo_blockno_p(deal, a->pra_code);
      if (b && b->blk_classp) return b->blk_classp;
    }
  cm_prap_errdie(deal, first_arg(pay), kCantDeduceMsg);
  return nullptr;
}

classp cm_deduce_class_from_pay_rule(cmop deal, const payrule *rule) {
  const prp *pay = rule->pb_pay;
  if (!pay || adds_or_removes(pay)) return nullptr;
  // Tested before pr_class, so a writedown or notional rule gets the root class even when its
  // record names a class.
  if (rule->pb_writedown_pay || rule->pb_notional_pay) return deal->items.cmo_root_classp;
  if (pay->pr_class) {
    const prap *a = first_arg(pay);
    const classp c = cm_resolve_classno(deal, a ? a->pra_code : 0);
    return c ? c->class_parent : nullptr;
  }
  if (has_no_source(pay)) return nullptr;
  return deduce_class_from_rule_args(deal, pay);
}

classp cm_go_up_if_dummy(cmop deal, classp c, const prp *rule) {
  // The parent test ends the climb at the top of the tree, so a dummy class without a parent is
  // returned itself.
  while (c && (c->class_role_bits & CMO_CLASS_DUMMY) && c->class_parent) {
    // Runs before the stop test, because the flag it looks for is also what usually ends the
    // climb; after the break it would miss that class.
    check_explicit_from(deal, c, rule);
    if (stops_climb(deal, c)) break;
    c = c->class_parent;
  }
  return c;
}

classp cm_default_from_class(cmop deal, const payrule *block) {
  const classp c = cm_deduce_class_from_pay_rule(deal, block);
  return c ? cm_go_up_if_dummy(deal, c, block->pb_pay) : nullptr;
}
