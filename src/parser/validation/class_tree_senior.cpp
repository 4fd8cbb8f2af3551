// Senior support of super-senior tranches (see parser/validation/class_tree_senior.h).
#include "parser/validation/class_tree_senior.h"

#include <algorithm>

#include "deal/errors/graded_errors.h"
#include "deal/items/block_principal.h"
#include "deal/items/blocks.h"
#include "deal/items/exchanges.h"
#include "deal/items/lookups.h"
#include "parser/lexer/deal_age.h"
#include "parser/validation/class_tree_support.h"

const char CMO_MSG_SUPER_SENIOR_UNSUPPORTED[] =
    "Tranche %s has SUPER SENIOR designation, but is not supported by any SENIOR tranches";

namespace {

constexpr int32_t kSuperSeniorCutoff = 20031101;

// Accepts a null block or one without a tranche, so callers can test the result of
// first_ground_block directly and read the block only after this succeeds.
bool senior(const block *b) { return b && b->blk_trp && b->blk_trp->t_wl_senior; }

bool super_senior(const tranche *t) { return t && t->t_wl_senior && t->t_wl_spread; }

// The first block of the first ground class under c (following first subclasses down).
const block *first_ground_block(const cmo_class *c) {
  while (c && c->class_nsub > 0) c = c->class_vsub[0];
  // Yields null for a ground class without blocks, which the callers treat as no support.
  return c && c->class_nblocks > 0 ? c->class_vblocks[0] : nullptr;
}

// The next subclass after `branch` of the first subordinated ancestor that has one.
const cmo_class *next_junior_branch(const cmo_class *c) {
  // Climbs until an ancestor with subordinated or rule-based writedowns has a subclass after the
  // branch. Under such a parent with subclasses A, B and C, starting at A gives B, while starting
  // at C moves on to the parent's own siblings. Other ancestors are passed over.
  for (const cmo_class *branch = c; branch->class_parent; branch = branch->class_parent) {
    const cmo_class *up = branch->class_parent;
    if (!cm_class_writedown_subord_or_rules(up)) continue;
    const auto end = up->class_vsub + up->class_nsub;
    const auto at = std::find(up->class_vsub, end, branch);
    if (at != end && at + 1 != end) return *(at + 1);
  }
  return nullptr;
}

// An exchange (other than a REFI) that lists t on its left with a senior tranche after it, or
// failing that with a super-senior tranche on its right.
bool supported_by_exchange(cmop deal, const tranche *t) {
  for (const cmo_exchange *x = deal->pseudo.cmo_exchange_list; x; x = x->xd_next) {
    if (x->xd_kind == CMO_EXCHANGE_REFI) continue;
    const auto &left = x->xd_vleft;
    const auto at = std::find(left.begin(), left.end(), t->t_trno);
    if (at == left.end()) continue;
    // Position matters on the left side: senior tranches listed before t do not support it.
    for (auto it = at + 1; it != left.end(); ++it)
      if (const tranche *o = cmo_trancheno_p(deal, *it); o && o->t_wl_senior) return true;
    for (int32_t no : x->xd_vright)
      if (const tranche *o = cmo_trancheno_p(deal, no); o && o->t_wl_spread) return true;
  }
  return false;
}

} // namespace

int cm_class_has_senior_support(cmop deal, const cmo_class *c) {
  // A class flagged for support balance needs no look at the tree.
  if (c->class_flags & CMO_CLF_SUPPORT_BAL) return 1;
  // A combined class at the top has no siblings to look at, so the first member that is not purely
  // notional answers for it. That answer is final; later members are not tried, and with only
  // notional members there is no support.
  if (!c->class_parent && c->class_ncombine > 0) {
    for (int16_t i = 0; i < c->class_ncombine; ++i)
      if (const cmo_class *m = c->class_vcombine[i]; m && !class_is_pure_notional(m))
        return cm_class_has_senior_support(deal, m);
    return 0;
  }
  // Support found for the first class that the parent combines also counts for its subclass; a
  // negative answer falls through to the tests below.
  if (const cmo_class *p = c->class_parent;
      p && p->class_ncombine > 0 && p->class_vcombine[0] &&
      cm_class_has_senior_support(deal, p->class_vcombine[0]))
    return 1;
  if (const cmo_class *junior = next_junior_branch(c)) {
    const block *b = first_ground_block(junior);
    // A senior block in the junior branch counts if it pays principal or belongs to an exchange
    // tranche. The support class tested next has no such exception for exchanges.
    if (senior(b) && (cm_blk_pays_principal(b) || b->blk_trp->t_kind == CMO_TK_EXCHANGE)) return 1;
  }
  if (c->class_nsupport_classes > 0) {
    const block *b = first_ground_block(c->class_vsupport_classes[0]);
    if (senior(b) && cm_blk_pays_principal(b)) return 1;
  }
  return 0;
}

void cm_check_super_senior_support(cmop deal, const tranche *t, const block *b) {
  // Child deals and deals with a paid-down date are exempt, as are tranches that lack either of
  // the two super-senior marks.
  if (deal->parent || deal->paid_down_date != 0 || !super_senior(t)) return;
  const int32_t level = cm_vintage_check_level(deal, kSuperSeniorCutoff);
  // The level depends on the deal's age, so it is worked out first and the search is skipped when
  // it does not apply.
  if (!cm_errchk_applies(deal, level)) return;
  // The negated comparison leaves out NaN balances as well as empty ones.
  if (!(b->blk_curbal > 0.0) || b->blk_notional != 0) return;
  // For an exchange tranche either route is enough: if no exchange supports it, the block's class
  // is still tried. A block without a class has only the exchange route.
  if (t->t_kind == CMO_TK_EXCHANGE && supported_by_exchange(deal, t)) return;
  if (b->blk_classp && cm_class_has_senior_support(deal, b->blk_classp)) return;
  cm_graded_errdief(deal, level, CMO_MSG_SUPER_SENIOR_UNSUPPORTED, cm_longname(&t->t_name));
}
