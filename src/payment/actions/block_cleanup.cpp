// The clean-up walks over blocks marked for clean-up (see block_cleanup.h).
#include "payment/actions/block_cleanup.h"

#include <algorithm>

#include "collateral/groups/group_associations.h"
#include "deal/items/blocks.h"
#include "deal/items/classes.h"
#include "payment/interest/block_flags.h"
#include "payment/classes/class_actions.h"
#include "payment/classes/class_passdown.h"
#include "payment/rules/from_services.h"
#include "payment/rules/source_deduction.h"

namespace {

// Pays off blocks whose state is CMO_CLEANUP_NOW, either from the period's bond value or from
// their class accounts. Both walks go through the whole block list, swap the rule's sources for a
// temporary one, deduct principal, and put the sources back. They share cmo_cleanup_count, which
// has to fall by one whenever a mark is removed, because the dispatcher uses it to decide whether
// a walk is needed.
constexpr double kNoBondValue = 1e-20;
constexpr double kNothing = 5e-5;
constexpr double kZeroBalance = 0.0005;
constexpr int8_t kExchangeKind = 9;

// Marks a block waiting for its collateral as due once that collateral is paid down.
void collateral_gone(cmop deal, blkp b) {
  if (b->blk_cleanup_state == CMO_CLEANUP_AT_COLLAT && cm_blk_collat_paiddown(deal, b))
    b->blk_cleanup_state = CMO_CLEANUP_NOW;
}

void unmark_when_paid(cmop deal, blkp b) {
  // A block paid only in part keeps its mark and its place in the count, so a later walk can
  // finish it. Callers pass only marked blocks, which keeps the decrement matched to a mark.
  if (b->blk_curbal >= kZeroBalance) return;
  b->blk_cleanup_state = CMO_CLEANUP_NONE;
  --deal->items.rules.run.pay.cmo_cleanup_count;
}

// Pays `amount` of the block's principal from a bond-value-only source (NOWHERE for a block of
// an EXCHANGE tranche), the rule's own sources put back afterwards; returns what was paid.
double pay_from_bond_value(cmop deal, blkp b, double amount) {
  cmo_rule_run &run = deal->items.rules.run;
  // The sources are copied whole because the deduction works on run.src. Starting from an empty
  // set leaves the temporary source as the only one to draw on, and the rule's own figures return
  // untouched.
  const cmo_rule_sources saved = run.src;
  const double saved_from = run.cmo_from_amt;
  run.src = cmo_rule_sources{};
  if (b->blk_tr_kind == kExchangeKind) {
    run.src.src_nowhere = 1;
    run.src.src_nowhere_amt = amount;
  } else {
    run.src.src_bv = amount;
  }
  run.cmo_from_amt = amount;
  const double paid = deduct_from_source(deal, b, amount, amount, CMO_DEDUCT_PRINCIPAL, 1);
  b->blk_prin_paid += paid;
  b->blk_curbal -= paid;
  run.src = saved;
  run.cmo_from_amt = saved_from;
  return paid;
}

} // namespace

void cm_cleanup_blocks_with_bv(cmop deal, int32_t final) {
  cmo_rule_run &run = deal->items.rules.run;
  cmo_pay_state &pay = run.pay;
  const bool independent = deal->grp.has_independent_groups != 0;
  // Outside the final walk there is nothing to do without bond value, and deals with independent
  // groups wait for the final walk.
  if (pay.cleanup_off || (!final && (run.cmo_bv < kNoBondValue || independent))) return;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    if (final) collateral_gone(deal, b);
    if (b->blk_cleanup_state != CMO_CLEANUP_NOW) continue;
    // A run limited to one tranche leaves the blocks of groups independent of it alone.
    if (independent && cm_group_not_in_single_tranche_assoc_group(deal, b->blk_groupno)) {
      b->blk_cleanup_state = CMO_CLEANUP_NONE;
      --pay.cmo_cleanup_count;
      continue;
    }
    const bool exchange = b->blk_tr_kind == kExchangeKind;
    double amount = b->blk_curbal;
    // Take a balance of 120 against bond value of 100. An ordinary walk pays 100 and leaves 20
    // marked; the final walk first raises bond value, cash and the adjustment total by 20 each,
    // then pays 120.
    if (!(b->blk_curbal < run.cmo_bv || exchange)) {
      if (!final) {
        amount = run.cmo_bv;
      } else {
        const double excess = b->blk_curbal - run.cmo_bv;
        run.cmo_bv += excess;
        run.cmo_deal_cash += excess;
        pay.cmo_bv_adjust_total += excess;
      }
    }
    const double paid = pay_from_bond_value(deal, b, amount);
    // pay_from_bond_value restored the rule's figures, so the payment must be taken off them here.
    // An exchange block was paid from NOWHERE and costs the rule nothing.
    if (!exchange) {
      run.cmo_from_amt -= paid;
      run.src.src_bv -= paid;
    }
    unmark_when_paid(deal, b);
  }
}

void cm_cleanup_blocks_with_cash(cmop deal) {
  cmo_rule_run &run = deal->items.rules.run;
  if (run.pay.cleanup_off) return;
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    collateral_gone(deal, b);
    if (b->blk_cleanup_state != CMO_CLEANUP_NOW || !b->blk_classp) continue;
    classp c = b->blk_classp;
    const double amount = std::min(c->class_account, b->blk_curbal);
    if (amount < kNothing) continue;
    const cmo_rule_sources saved = run.src;
    const double saved_from = run.cmo_from_amt;
    setup_from_class_list_1(deal, c);
    run.cmo_from_amt = c->class_account;
    const double paid = deduct_from_source(deal, b, amount, amount, CMO_DEDUCT_PRINCIPAL, 1);
    b->blk_prin_paid += paid;
    b->blk_curbal -= paid;
    unmark_when_paid(deal, b);
    // The rule's sources must be back before the list test below, since setup_from_class_list_1
    // replaced them with this class alone. The rule's amount falls only if it was itself drawing
    // on the class.
    run.src = saved;
    run.cmo_from_amt = saved_from;
    if (class_in_from_class_list(deal, c)) run.cmo_from_amt -= paid;
  }
}
