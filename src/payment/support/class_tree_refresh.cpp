/*
 * Rebuilds the amounts of a class tree from the blocks at its leaves; a mask picks the groups of
 * fields to zero and sum again. The walk is depth first: a class is reset, then adds its refreshed
 * subclasses or its blocks by their share, and then takes over the support of its related PO
 * classes. Support handed over is cleared on the PO class, which keeps the common parent from
 * counting it twice. Pseudo classes follow the top classes because they read their members' sums
 * as they stand.
 */
#include "payment/support/class_tree_refresh.h"

#include "clock/intrinsic_balratio.h"
#include "clock/origbal_schedule.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/block_principal.h"
#include "deal/items/lookups.h"
#include "deal/items/support_groups.h"
#include "parser/front/expr_eval.h"
#include "payment/credit/credit_basis.h"

namespace {

const char kLeafNotProrataMsg[] = "REFRESH_TREE: writedown type not PRORATA for leaf-up class %s";
const char kRelatedPoMsg[] =
    "class %s is in class_vrelated_po of class %s, but class_po_related_senior is %s";
const char kNegativeBalanceMsg[] = "Class %s has negative balance %f";

// A supported block with this flag adds nothing to the original support amounts, though its
// current balance still counts.
constexpr uint16_t kCreatedAfterSettle = 0x0080;
constexpr int8_t kNotionalWithRules = 4;
// Only this value keeps a shortfall kind out of the support shortfall; a setting of 0 still counts
// as paid back.
constexpr uint8_t kPaybackFalse = 2;
constexpr uint8_t kEarnIntAsBalance = 4;
// The moments at which the intrinsic ratio is taken: the first for original amounts, the second
// for current balances and shortfalls.
constexpr int32_t kMomentIssue = 1;
constexpr int32_t kMomentCurrent = 16;
// A class balance down to this passes the negative-balance check.
constexpr double kNegativeBalanceTolerance = -1.0;

// With several bits joined in `bit`, one match is enough.
bool has(int32_t mask, int32_t bit) { return (mask & bit) != 0; }

bool notional_with_rules(const cmo_class *c) { return c->class_notional_kind == kNotionalWithRules; }

bool pays_principal_or_exchange(const block *b) {
  return cm_blk_pays_principal(b) || b->blk_tr_kind == CMO_TK_EXCHANGE;
}

// A block without an intrinsic ratio counts at its full balance.
double ratio(cmop deal, blkp b, int32_t moment) {
  return b->blk_intrinsic_balratio ? cm_calc_pb_intrinsic_balratio(deal, b, moment) : 1.0;
}

// The block's original amount for support: the base update's reduced original balance, 0 for a
// block created after that date, times its original intrinsic ratio.
double orig_amount(cmop deal, blkp b) {
  return cmo_get_blk_orig_bal(deal, b, 1, 0, deal->clock.base_cdu_date) *
         ratio(deal, b, kMomentIssue);
}

// Must zero the same fields that add_cur sums: a field missing here would grow with each refresh.
// The notional balance is touched only for classes of the kind that uses it.
void reset_cur(cmo_class *c) {
  c->class_begbal = c->class_curbal = 0.0;
  c->class_support_curbal = c->class_support_notional_curbal = 0.0;
  c->class_support_shortfall_curbal = c->class_nosupp_curbal = 0.0;
  if (notional_with_rules(c)) c->class_notional_bal = 0.0;
}

void reset_orig(cmo_class *c) {
  c->class_origbal = c->class_support_origbal = 0.0;
  c->class_support_notional_origbal = c->class_nosupp_origbal = 0.0;
}

void reset(cmo_class *c, int32_t mask) {
  if (has(mask, CMO_REFRESH_CUR)) reset_cur(c);
  if (has(mask, CMO_REFRESH_ORIG)) reset_orig(c);
  if (has(mask, CMO_REFRESH_WRITEDOWN)) c->class_writedown = 0.0;
  // This replaces the whole period record, class_calc_alloc included, before the members'
  // allocations are summed.
  if (has(mask, CMO_REFRESH_PERIOD)) c->class_period = {};
  // The allocation entry is left as it stands; the other kinds start again from zero.
  if (has(mask, CMO_REFRESH_SHORTFALL))
    for (int32_t k = 0; k < CMO_N_SHORTFALL_KINDS; ++k)
      if (k != CMO_SHORTFALL_ALLOCATION) c->class_shortfall[k] = 0.0;
  // Clears just these two fields, so an interest check alone leaves the rest of the period record
  // intact.
  if (has(mask, CMO_REFRESH_INTCHECK))
    c->class_period.class_bond_int = c->class_period.class_nosupp_int_bal = 0.0;
}

void add_cur(cmo_class *c, const cmo_class *s) {
  c->class_begbal += s->class_begbal;
  c->class_curbal += s->class_curbal;
  c->class_support_curbal += s->class_support_curbal;
  c->class_support_notional_curbal += s->class_support_notional_curbal;
  c->class_support_shortfall_curbal += s->class_support_shortfall_curbal;
  c->class_nosupp_curbal += s->class_nosupp_curbal;
  if (notional_with_rules(c)) c->class_notional_bal += s->class_notional_bal;
}

void add_orig(cmo_class *c, const cmo_class *s) {
  c->class_origbal += s->class_origbal;
  c->class_support_origbal += s->class_support_origbal;
  c->class_support_notional_origbal += s->class_support_notional_origbal;
  c->class_nosupp_origbal += s->class_nosupp_origbal;
}

// Called for classes with subclasses only, since a leaf's allocations are the source of the sums.
// When class_calc_alloc is set, the class keeps its own principal allocation; the interest side is
// cleared regardless.
void reset_alloc(cmo_class *c) {
  cmo_class_period &p = c->class_period;
  if (!p.class_calc_alloc) {
    p.class_coll_p_alloc = p.class_coll_p_alloc_copy = p.class_coll_p_alloc2 = 0.0;
    for (double &v : p.class_coll_p_alloc_item) v = 0.0;
  }
  p.class_inttopay = p.class_coll_i_alloc2 = 0.0;
  for (double &v : p.class_coll_i_alloc_item) v = 0.0;
}

void add_alloc(cmo_class *c, const cmo_class *s) {
  cmo_class_period &p = c->class_period;
  const cmo_class_period &q = s->class_period;
  // Must follow the same condition as reset_alloc, or members would be added on top of a principal
  // allocation that was kept.
  if (!p.class_calc_alloc) {
    p.class_coll_p_alloc += q.class_coll_p_alloc;
    p.class_coll_p_alloc_copy += q.class_coll_p_alloc_copy;
    p.class_coll_p_alloc2 += q.class_coll_p_alloc2;
    for (int32_t i = 0; i < CMO_N_CLASS_P_ALLOC_ITEMS; ++i)
      p.class_coll_p_alloc_item[i] += q.class_coll_p_alloc_item[i];
  }
  p.class_inttopay += q.class_inttopay;
  p.class_coll_i_alloc2 += q.class_coll_i_alloc2;
  for (int32_t i = 0; i < CMO_N_CLASS_I_ALLOC_ITEMS; ++i)
    p.class_coll_i_alloc_item[i] += q.class_coll_i_alloc_item[i];
}

// Subclasses are added whole; a share applies only where a block enters a leaf. The PERIOD and
// SAVE_SUPPORT bits have no sum here.
void add_subclass(cmo_class *c, const cmo_class *s, int32_t mask) {
  if (has(mask, CMO_REFRESH_CUR)) add_cur(c, s);
  if (has(mask, CMO_REFRESH_ORIG)) add_orig(c, s);
  if (has(mask, CMO_REFRESH_WRITEDOWN)) c->class_writedown += s->class_writedown;
  if (has(mask, CMO_REFRESH_ALLOC)) add_alloc(c, s);
  if (has(mask, CMO_REFRESH_SHORTFALL))
    for (int32_t k = 0; k <= CMO_SHORTFALL_NSINT; ++k) c->class_shortfall[k] += s->class_shortfall[k];
  if (has(mask, CMO_REFRESH_INTCHECK)) {
    c->class_period.class_bond_int += s->class_period.class_bond_int;
    c->class_period.class_nosupp_int_bal += s->class_period.class_nosupp_int_bal;
  }
}

// The current, original and writedown amounts of a block that is not notional.
void add_plain_block(cmop deal, cmo_class *c, blkp b, double s, int32_t mask) {
  if (has(mask, CMO_REFRESH_CUR)) {
    // For a supported block with balance 1,000,000, share 0.25 and intrinsic ratio 0.8, the class
    // balance grows by 250,000 and the support balance by 200,000.
    c->class_begbal += b->blk_begbal * s;
    c->class_curbal += b->blk_curbal * s;
    if (cm_cs_supported_block(b)) {
      c->class_support_curbal += cm_get_blk_support_curbal(deal, b) * s;
      c->class_support_shortfall_curbal += cmo_get_blk_support_shortfall_curbal(deal, b, 0) * s;
    } else if (b->blk_no_support_bal) {
      c->class_nosupp_curbal += cm_get_blk_support_curbal(deal, b) * s;
    }
  }
  if (has(mask, CMO_REFRESH_ORIG)) {
    c->class_origbal += b->blk_origbal * s;
    const bool counts = cm_cs_supported_block(b) && !(b->blk_flags & kCreatedAfterSettle);
    if (b->blk_no_support_bal) c->class_nosupp_origbal += orig_amount(deal, b) * s;
    else if (counts) c->class_support_origbal += orig_amount(deal, b) * s;
  }
  if (has(mask, CMO_REFRESH_WRITEDOWN)) c->class_writedown += b->blk_writedown * s;
}

// A notional block counts only for support (when INCLUDE_IN_CREDSUPP took its exclusion away)
// and for the notional balance of a NOTIONAL_WITH_RULES class.
void add_notional_block(cmop deal, cmo_class *c, blkp b, double s, int32_t mask) {
  const bool cur = has(mask, CMO_REFRESH_CUR);
  if (cur && notional_with_rules(c)) c->class_notional_bal += b->blk_curbal * s;
  if (!cm_cs_supported_block(b)) return;
  if (cur) {
    // Added to both fields: the notional field is the part of the support total that comes from
    // notional blocks, not an amount beside it.
    const double bal = cm_get_blk_support_curbal(deal, b) * s;
    c->class_support_curbal += bal;
    c->class_support_notional_curbal += bal;
    c->class_support_shortfall_curbal += cmo_get_blk_support_shortfall_curbal(deal, b, 0) * s;
  }
  if (has(mask, CMO_REFRESH_ORIG) && !(b->blk_flags & kCreatedAfterSettle)) {
    const double orig = orig_amount(deal, b) * s;
    c->class_support_origbal += orig;
    c->class_support_notional_origbal += orig;
  }
}

void add_block_checks(cmo_class *c, const block *b, double s, int32_t mask) {
  // Notional and plain blocks both come through here, so this test decides which of them take part
  // in the shortfall and interest checks.
  if (!pays_principal_or_exchange(b)) return;
  if (has(mask, CMO_REFRESH_SHORTFALL)) {
    // A block that is paid down drops its ordinary shortfalls from the class, while its WDBALINT
    // shortfall below still counts.
    if (!b->blk_paid_down)
      for (int32_t k = 0; k <= CMO_SHORTFALL_NSINT; ++k)
        c->class_shortfall[k] += b->blk_accum_shortfall[k] * s;
    c->class_shortfall[CMO_SHORTFALL_WDBALINT] += b->blk_accum_shortfall[CMO_SHORTFALL_WDBALINT] * s;
  }
  if (has(mask, CMO_REFRESH_INTCHECK)) {
    // The interest is taken net of the coupon cap shortage: 500 of period interest with 20 short
    // and a share of 0.5 adds 240.
    if (!b->blk_no_support_cpn && !b->blk_supplemental)
      c->class_period.class_bond_int += (b->blk_period_int - b->blk_cpncap_short) * s;
    if (b->blk_no_support_bal) c->class_period.class_nosupp_int_bal += b->blk_curbal * s;
  }
}

// Without a percentage vector the class holds its blocks whole.
double share(const cmo_class *c, int32_t i) {
  return c->class_vmember_pct ? c->class_vmember_pct[i] : 1.0;
}

void refresh_leaf(cmop deal, cmo_class *c, int32_t mask) {
  // The class has been reset by now, so if the report returns, the leaf keeps zeros in the fields
  // of the mask instead of partial sums.
  if (!(c->class_writedown_bal & CMO_WDBAL_PRORATA)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, kLeafNotProrataMsg, cm_longname(&c->class_name));
    return;
  }
  for (int16_t i = 0; i < c->class_nblocks; ++i) {
    const blkp b = c->class_vblocks[i];
    if (!b) continue;
    const double s = share(c, i);
    if (b->blk_notional) add_notional_block(deal, c, b, s, mask);
    else add_plain_block(deal, c, b, s, mask);
    add_block_checks(c, b, s, mask);
  }
}

// Declared ahead because a parent refreshes its subclasses through it, which makes the two
// functions recursive.
void refresh_class(cmop deal, cmo_class *c, int32_t mask);

void refresh_parent(cmop deal, cmo_class *c, int32_t mask) {
  if (has(mask, CMO_REFRESH_ALLOC)) reset_alloc(c);
  for (int32_t i = 0; i < c->class_nsub; ++i) {
    cmo_class *s = c->class_vsub[i];
    if (!s) continue;
    refresh_class(deal, s, mask);
    // The order matters: the PO class is refreshed, its support is set aside, and only then is it
    // added. With senior support of 80 and PO support of 20, the senior ends at 100 and the PO at
    // 0, so the parent gets 100 and not 120. The PO's own balance still reaches the parent. This
    // works whichever of the two comes first, as the senior refreshes the PO again itself.
    if (s->class_po_related_senior)
      cm_refresh_class_accum_support_promoted_po_class(deal, nullptr, s, mask);
    add_subclass(c, s, mask);
  }
}

// Gives the message's %s a string even when the class has no senior.
const char *name_or_null(const cmo_class *c) { return c ? c->class_name.text : "null"; }

void refresh_related_po(cmop deal, cmo_class *c, int32_t mask) {
  for (int16_t i = 0; i < c->class_nrelated_po; ++i) {
    cmo_class *r = c->class_vrelated_po[i];
    if (!r) continue;
    // Support moves only when both links agree. If the PO class names another senior or none, the
    // mismatch is reported and this class takes nothing from it.
    if (r->class_po_related_senior == c) {
      refresh_class(deal, r, mask);
      cm_refresh_class_accum_support_promoted_po_class(deal, c, r, mask);
    } else {
      cm_graded_errdief(deal, 1, kRelatedPoMsg, r->class_name.text, c->class_name.text,
                        name_or_null(r->class_po_related_senior));
    }
  }
}

// The class payments work on the class's own current balance (and notional balance), which
// they lower or raise as they pay; rebuilding the members' current amounts starts both afresh.
void start_pay_balances(cmo_class *c, int32_t mask) {
  // Without CUR the working balances keep the payments already made on them.
  if (!has(mask, CMO_REFRESH_CUR)) return;
  c->class_balance = c->class_curbal;
  if (notional_with_rules(c)) c->class_notional = c->class_notional_bal;
}

void refresh_class(cmop deal, cmo_class *c, int32_t mask) {
  reset(c, mask);
  if (c->class_nsub > 0) refresh_parent(deal, c, mask);
  else refresh_leaf(deal, c, mask);
  // Comes before the support is saved, so the saved amount of a senior includes what its PO
  // classes handed over. A PO class saves its own support before it is moved.
  refresh_related_po(deal, c, mask);
  start_pay_balances(c, mask);
  if (has(mask, CMO_REFRESH_SAVE_SUPPORT)) c->class_saved_support_curbal = c->class_support_curbal;
  // Small negative remainders are tolerated: -0.5 passes and -1.5 is reported. The test runs for
  // any mask, on the balance the class then holds.
  if (c->class_curbal < kNegativeBalanceTolerance)
    cm_graded_errdief(deal, 10, kNegativeBalanceMsg, cm_longname(&c->class_name), c->class_curbal);
}

// A pseudo class sums its members as they stand: subclasses are not refreshed, blocks count
// whole, and only the original and current amounts are rebuilt.
void refresh_pseudo(cmop deal, cmo_class *c, int32_t mask) {
  if (has(mask, CMO_REFRESH_PERIOD)) c->class_period = {};
  if (has(mask, CMO_REFRESH_CUR)) reset_cur(c);
  if (has(mask, CMO_REFRESH_ORIG)) reset_orig(c);
  // Evaluates the basis formula and stores it for later reads; the returned 0 is not needed.
  if (has(mask, CMO_REFRESH_SAVE_SUPPORT) && (c->class_flags & CMO_CLF_BASIS_EXPR)) {
    int32_t found = 0;
    cm_support_formula_basis(deal, c, 4, 1, 0, &found);
  }
  // Narrowed because only these groups were reset above: passing WRITEDOWN on would add the
  // blocks' writedowns to the old total.
  const int32_t amounts = mask & (CMO_REFRESH_CUR | CMO_REFRESH_ORIG);
  if (c->class_nsub > 0) {
    for (int32_t i = 0; i < c->class_nsub; ++i)
      if (c->class_vsub[i]) add_subclass(c, c->class_vsub[i], amounts);
  } else {
    for (int16_t i = 0; i < c->class_nblocks; ++i) {
      const blkp b = c->class_vblocks[i];
      if (!b) continue;
      // A notional block gives a pseudo class no support, unlike in a leaf; it counts only for the
      // notional balance.
      if (!b->blk_notional) add_plain_block(deal, c, b, 1.0, amounts);
      else if (has(amounts, CMO_REFRESH_CUR) && notional_with_rules(c))
        c->class_notional_bal += b->blk_curbal;
    }
  }
  start_pay_balances(c, amounts);
}

void set_aside_subtree(cmop deal, cmo_class *p, int32_t mask) {
  // The senior is NULL because the class above already carries its subclasses' support in its
  // totals; handing it over again at this level would count it twice.
  for (int32_t i = 0; i < p->class_nsub; ++i)
    if (p->class_vsub[i])
      cm_refresh_class_accum_support_promoted_po_class(deal, nullptr, p->class_vsub[i], mask);
}

} // namespace

double cm_get_blk_support_curbal(cmop deal, blkp b) {
  // A block outside the class tree supports nothing.
  if (!b->blk_classp) return 0.0;
  return b->blk_curbal * ratio(deal, b, kMomentCurrent);
}

double cmo_get_blk_support_shortfall_curbal(cmop deal, blkp b, int32_t skip_interest_as_balance) {
  const cmo_class *c = b->blk_classp;
  if (!c) return 0.0;
  auto back = [c](int32_t k) { return c->class_shortfalls_payback[k] != kPaybackFalse; };
  const double *sf = b->blk_accum_shortfall;
  double sum = 0.0;
  if (back(CMO_SHORTFALL_INTEREST_LOSS)) sum += sf[CMO_SHORTFALL_INTEREST_LOSS];
  // Interest shortfall drops out once the block is paid down. A caller can also leave it out when
  // the class treats it as earning interest like a balance, for instance to avoid counting it
  // beside that balance.
  if (back(CMO_SHORTFALL_INTEREST) && !b->blk_paid_down &&
      (!skip_interest_as_balance ||
       c->class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] != kEarnIntAsBalance))
    sum += sf[CMO_SHORTFALL_INTEREST];
  if (back(CMO_SHORTFALL_PRINCIPAL_LOSS)) sum += sf[CMO_SHORTFALL_PRINCIPAL_LOSS];
  if (back(CMO_SHORTFALL_COUPONCAP)) sum += sf[CMO_SHORTFALL_COUPONCAP];
  if (back(CMO_SHORTFALL_NSINT))
    sum += sf[CMO_SHORTFALL_NSINT_FULLPREPAY] + sf[CMO_SHORTFALL_NSINT_PARTPREPAY] +
           sf[CMO_SHORTFALL_NSINT_LOSS] + sf[CMO_SHORTFALL_NSINT_SSRA];
  // The written-down balance itself counts here together with the interest on it.
  if (back(CMO_SHORTFALL_WDBALINT)) sum += b->blk_wdbal + sf[CMO_SHORTFALL_WDBALINT];
  // Puts the sum on the same scale as the support balance: shortfalls of 30 and 100 at a ratio of
  // 0.5 give 65.
  return sum * ratio(deal, b, kMomentCurrent);
}

// Expects a freshly refreshed PO class. The promoted amounts are overwritten, not added to, so a
// second call without a refresh would replace them with the zeros left by the first. With a NULL
// senior the support is set aside and credited to no one.
void cm_refresh_class_accum_support_promoted_po_class(cmop deal, classp senior, classp po,
                                                      int32_t mask) {
  if (has(mask, CMO_REFRESH_CUR)) {
    if (senior) {
      senior->class_support_curbal += po->class_support_curbal;
      senior->class_support_shortfall_curbal += po->class_support_shortfall_curbal;
      senior->class_nosupp_curbal += po->class_nosupp_curbal;
    }
    po->class_promoted_support_curbal = po->class_support_curbal;
    po->class_support_curbal = po->class_support_shortfall_curbal = po->class_nosupp_curbal = 0.0;
  }
  if (has(mask, CMO_REFRESH_ORIG)) {
    if (senior) {
      senior->class_support_origbal += po->class_support_origbal;
      senior->class_support_notional_origbal += po->class_support_notional_origbal;
      senior->class_nosupp_origbal += po->class_nosupp_origbal;
    }
    po->class_promoted_support_origbal = po->class_support_origbal;
    po->class_support_origbal = po->class_support_notional_origbal = 0.0;
    po->class_nosupp_origbal = 0.0;
  }
  // Goes on to the subclasses, so that no class below the PO still shows support that has been
  // moved.
  set_aside_subtree(deal, po, mask);
}

double cm_support_formula_basis(cmop deal, classp c, int32_t mode, int32_t store,
                                int32_t no_descend, int32_t *found) {
  *found = 0;
  // The return value alone is ambiguous, as a basis can be 0 too; callers must look at `found`.
  if (!c || !(c->class_flags & CMO_CLF_BASIS_EXPR)) return 0.0;
  const classp src = cmo_get_support_formula_source_class(deal, c, no_descend);
  if (!src) return 0.0;
  *found = 1;
  // Mode 1 reads the original basis, and mode 4 without `store` reads the value kept earlier. Mode
  // 4 with `store` evaluates and keeps the value but returns 0, while other modes evaluate and
  // return without keeping it.
  if (mode == 1) return src->class_orig_support_basis;
  if (mode == 4 && !store) return src->class_support_basis_val;
  const double value = cm_eval_expr(deal, src->class_support_basis_expr);
  if (mode != 4) return value;
  src->class_support_basis_val = value;
  return 0.0;
}

void cm_refresh_class_trees(cmop deal, classp c, int32_t mask) {
  // Refreshes this class and what lies below it; the sums of its parents and of pseudo classes
  // stay as they were.
  if (c) {
    refresh_class(deal, c, mask);
    return;
  }
  const cmo_items &it = deal->items;
  for (int32_t i = 0; i < it.cmo_ntop_classes; ++i)
    if (it.cmo_vtop_classes[i]) refresh_class(deal, it.cmo_vtop_classes[i], mask);
  // Must follow the top classes, whose refresh brings the subclasses up to date. A mask of
  // SAVE_SUPPORT alone ends here, so pseudo classes then do not evaluate their basis.
  if (!has(mask, CMO_REFRESH_ORIG | CMO_REFRESH_CUR | CMO_REFRESH_PERIOD)) return;
  // The first NULL entry ends this list, whereas a NULL among the top classes is skipped.
  for (int16_t i = 0; i < it.cmo_npseudo_classes && it.cmo_vpseudo_classes[i]; ++i)
    refresh_pseudo(deal, it.cmo_vpseudo_classes[i], mask);
}
