// Class support percentages (see payment/credit/class_support.h).
#include "payment/credit/class_support.h"

#include <algorithm>
#include <cmath>

#include "deal/errors/errdie.h"
#include "deal/items/class_tree.h"
#include "deal/items/credit_support.h"
#include "parser/front/expr_eval.h"
#include "payment/credit/credit_basis.h"
#include "payment/credit/credsupp_state.h"
#include "payment/credit/group_overcollat.h"
#include "payment/credit/paripassu_amounts.h"
#include "payment/credit/pro_rata_by_group.h"
#include "payment/credit/scale_factors.h"
#include "payment/enhancement/credit_availability.h"
#include "payment/support/class_tree_refresh.h"

// Works out how much of the deal stands below each class to absorb losses, as an amount and as a
// percentage of its parent's credit basis. cm_calc_support_info starts a pass and sends each top
// class through cm_calc_tree_support_info, which ranks a class's children in
// cm_calc_class_support_pct before descending into them, because a child builds on the
// subordination already stored for its parent or next junior sibling. Results live in the deal's
// per-class cm_class_support records, which later steps read back, so the order of the walk
// matters. The mode's bits choose whether the original and latest-update slots are filled beside
// the current one.
const char CMO_MSG_NULL_CLASS_SUPPORT[] = "CM_CALC_CLASS_SUPPORT: null Class";

namespace {

// Amounts below this count as zero wherever they would be a divisor here, so a vanished basis or
// class balance never blows up a percentage or share.
constexpr double kMinAmount = 0.0005;
constexpr double kMinRatioBase = 1e-9;
constexpr uint8_t kEarnIntAsBalance = 4;

bool has(int32_t mode, int32_t bit) { return (mode & bit) != 0; }

// The running amounts of one parent's children: they carry over from child to child.
// The as-of mode of the current computation.
constexpr int32_t kCurrentMode = 16;

struct running {
  // `cur` and `orig` hold the whole subordination, and the `_grp` pair holds the part directed by
  // the parent's support group. One instance lives through the whole sibling loop of
  // cm_calc_class_support_pct, and store copies it into each child's record.
  double cur = 0.0, cur_grp = 0.0, orig = 0.0, orig_grp = 0.0;
};

// The parent's bases: original (stored for mode 1), current, and the inverse of the current one.
struct bases {
  double orig = 0.0, cur = 0.0, inverse = 0.0;
};

double eval(cmop deal, exprp e) { return e ? cm_eval_expr(deal, e) : 0.0; }

// True when the parent names a non-zero support group that differs from its basis group. Only then
// does cm_calc_next_junior_subord give a non-zero group-directed amount, and only then does
// from_super_support scale that amount separately.
bool group_directed_apart(const cmo_class *p) {
  return p->class_support_groupno != 0 && p->class_support_groupno != p->class_support_basis_group;
}

// The search starts at the parent, so k itself is never returned. With no such ancestor the result
// is null, and from_super_support then adds no ancestor subordination and applies no balance
// ratio.
classp subord_ancestor(classp k) {
  for (classp q = k->class_parent; q; q = q->class_parent)
    if (q->class_writedown_bal & 2) return q;
  return nullptr;
}

// The original basis is recomputed and stored only when the mode is exactly CMO_CS_MODE_ORIG. A
// mode that combines that bit with others uses the basis stored earlier, so an original-only pass
// has to come first for it to be current.
bases parent_bases(cmop deal, classp p, int32_t mode) {
  cm_class_support &ps = cm_class_cs(deal, p);
  bases b;
  if (mode == CMO_CS_MODE_ORIG)
    ps.class_support_basis_orig = cm_get_credit_basis(deal, -1, p, CMO_CS_MODE_ORIG, nullptr);
  b.orig = ps.class_support_basis_orig;
  if (mode == CMO_CS_MODE_LATEST && (p->class_flags & CMO_CLF_BASIS_EXPR)) {
    int32_t found = 0;
    cm_support_formula_basis(deal, p, CMO_CS_MODE_LATEST, 1, 0, &found);
  }
  b.cur = cm_get_credit_basis(deal, -1, p, mode, nullptr);
  if (has(mode, CMO_CS_MODE_LATEST)) p->class_support_basis_val = b.cur;
  // A basis under 0.0005 gives an inverse of 0, which turns the children's current percentages
  // into 0 instead of dividing by almost nothing. With a basis of 400 the inverse is 0.0025, so 30
  // of subordination becomes 30 * 100 * 0.0025 = 7.5 percent.
  b.inverse = b.cur >= kMinAmount ? 1.0 / b.cur : 0.0;
  return b;
}

// Source "super support balance formula".
void from_super_support(cmop deal, classp p, classp k, int32_t mode, running &r) {
  // The ancestor's subordination is already stored at this point, because the tree walk finishes a
  // class's own numbers before it descends to its children.
  const classp q = subord_ancestor(k);
  const cm_class_support *qs = q ? &cm_class_cs(deal, q) : nullptr;
  // Turns an amount stated for k into one for the ancestor q by the ratio of their balances, on
  // top of the pro-rata factor. With a factor of 1, k at 50 and q at 200, a formula value of 10
  // becomes 40, to which the caller adds q's own subordination. A k balance below 1e-9 gives 0.
  auto scale = [&](int32_t group_flag, bool orig) {
    double s = 1.0;
    cm_get_prorata_credsupp_scale_factor(deal, p, &s, nullptr, nullptr, 0.0, mode, group_flag, 0);
    if (!q) return s;
    const double kb = orig ? k->class_support_origbal : k->class_support_curbal;
    const double qb = orig ? q->class_support_origbal : q->class_support_curbal;
    return s * (kb < kMinRatioBase ? 0.0 : qb / kb);
  };
  const double g = eval(deal, k->class_super_support_bal_expr);
  r.cur_grp = g;
  r.cur = g * scale(0, false) + (qs ? qs->class_subord_cur : 0.0);
  const double go = k->class_orig_super_support_bal;
  if (has(mode, CMO_CS_MODE_ORIG)) {
    r.orig_grp = go;
    r.orig = go * scale(0, true) + (qs ? qs->class_subord_orig : 0.0);
  }
  // The unscaled formula value set above stands as the group-directed amount unless the parent's
  // support group is apart from its basis group. In that case it is scaled again with the group
  // flag set to 1.
  if (group_directed_apart(p)) {
    r.cur_grp = g * scale(1, false) + (qs ? qs->class_grp_subord_cur : 0.0);
    if (has(mode, CMO_CS_MODE_ORIG))
      r.orig_grp = go * scale(1, true) + (qs ? qs->class_grp_subord_orig : 0.0);
  }
}

// Source "more junior subclasses".
void from_juniors(cmop deal, classp p, classp k, classp j, int32_t mode, running &r) {
  cm_class_support &ks = cm_class_cs(deal, k);
  const cm_class_support &ps = cm_class_cs(deal, p);
  // With no junior sibling, only what lies below the parent protects this child, so it inherits
  // the parent's stored subordination unchanged.
  if (!j) {
    r.cur = ps.class_subord_cur;
    r.cur_grp = ps.class_grp_subord_cur;
    ks.class_prorata_junior_cur = ps.class_prorata_junior_cur;
    if (has(mode, CMO_CS_MODE_ORIG)) {
      r.orig = ps.class_subord_orig;
      r.orig_grp = ps.class_grp_subord_orig;
      ks.class_prorata_junior_orig = ps.class_prorata_junior_orig;
    }
    if (p->class_writedown_bal == CMO_WDBAL_PRORATA_BY_GROUP) {
      // The inherited amounts go into k's record before the pro-rata call, which is handed k. The
      // extra amount it returns is added to `r` only, and reaches the record when store runs
      // afterwards. The group-directed amounts do not receive it.
      ks.class_subord_cur = r.cur;
      ks.class_grp_subord_cur = r.cur_grp;
      if (has(mode, CMO_CS_MODE_ORIG)) {
        ks.class_subord_orig = r.orig;
        ks.class_grp_subord_orig = r.orig_grp;
      }
      double x = 0.0;
      cm_prorata_by_group_loss_scale_frac(deal, k, p, k, mode, 1.0, nullptr, &x, nullptr);
      r.cur += x;
      if (has(mode, CMO_CS_MODE_ORIG)) r.orig += x;
    }
    return;
  }
  // This call overwrites the running amounts with the junior's own contribution. What stands below
  // the junior comes from its record in the additions that follow, so nothing is counted twice. A
  // junior flagged CMO_CLF_NO_SUPPORT contributes 0 itself but still passes on the subordination
  // beneath it.
  cm_calc_next_junior_subord(deal, mode, p, k, j, &r.cur, &r.cur_grp, &r.orig, &r.orig_grp,
                             nullptr);
  const cm_class_support &js = cm_class_cs(deal, j);
  r.cur += js.class_subord_cur;
  r.cur_grp += js.class_grp_subord_cur;
  if (has(mode, CMO_CS_MODE_ORIG)) {
    r.orig += js.class_subord_orig;
    r.orig_grp += js.class_grp_subord_orig;
  }
}

// Source "specified support classes/credits".
void from_specified(cmop deal, classp k, int32_t mode, running &r) {
  const cm_class_support &ks = cm_class_cs(deal, k);
  if (k->class_nsupport_classes > 0) {
    calc_support_from_vsupportclasses(deal, k, mode);
    r.cur = ks.class_subord_cur;
    r.cur_grp = ks.class_grp_subord_cur;
    if (has(mode, CMO_CS_MODE_ORIG)) {
      r.orig = ks.class_subord_orig;
      r.orig_grp = ks.class_grp_subord_orig;
    }
  }
  // The listed credit enhancements add what they can pay now (and at issue for the original).
  for (int16_t i = 0; i < k->class_nsupport_credits; ++i) {
    const cmo_credit *cr = k->class_vsupport_credits ? k->class_vsupport_credits[i] : nullptr;
    if (!cr) continue;
    // The current availability is asked for whatever the mode is. It is added on top of `r`, which
    // holds the sum of the support classes or, when none are listed, what the previous child left
    // there.
    const double now = cm_credit_available_for_credsupp(deal, cr, kCurrentMode);
    r.cur += now;
    r.cur_grp += now;
    if (has(mode, CMO_CS_MODE_ORIG)) {
      const double at_issue = cm_credit_available_for_credsupp(deal, cr, CMO_CREDIT_AS_OF_ISSUE);
      r.orig += at_issue;
      r.orig_grp += at_issue;
    }
  }
}

double rounded(const cmo_class *k, double pct) {
  // A rounding unit of 0 or less means the percentage is kept unrounded.
  const double unit = k->class_credit_support_pct_rounding;
  return unit > 0.0 ? cm_round_credit_support_pct(pct, unit) : pct;
}

void store(cmop deal, classp k, int32_t mode, const running &r, const bases &b) {
  cm_class_support &ks = cm_class_cs(deal, k);
  ks.class_subord_cur = r.cur;
  ks.class_grp_subord_cur = r.cur_grp;
  ks.class_support_pct = rounded(k, r.cur * 100.0 * b.inverse);
  if (has(mode, CMO_CS_MODE_ORIG)) {
    ks.class_subord_orig = r.orig;
    ks.class_grp_subord_orig = r.orig_grp;
    // With an original basis under 0.0005 nothing is written, and the original percentage stays at
    // the 0 that child_support put there.
    if (b.orig >= kMinAmount) ks.class_orig_support_pct = rounded(k, r.orig * 100.0 / b.orig);
  }
  if (has(mode, CMO_CS_MODE_LATEST)) {
    ks.class_subord_latest = ks.class_subord_cur;
    ks.class_grp_subord_latest = ks.class_grp_subord_cur;
  }
}

// A child whose writedown limit spares interest-only or principal-only strips does not become
// the junior of its senior siblings unless its first block is an ordinary coupon block.
bool may_be_junior(const cmo_class *k) {
  if (k->class_writedown_limit != CMO_WDLIMIT_OPTIMAL &&
      k->class_writedown_limit != CMO_WDLIMIT_BALANCE)
    return true;
  // From here on the writedown limit is one of the two that look at the first block, so a class
  // without blocks cannot qualify as a junior.
  if (k->class_nblocks < 1 || !k->class_vblocks) return false;
  const block *b = k->class_vblocks[0];
  // A zero fixed coupon alone does not disqualify the block: it still counts as a coupon block if
  // it floats or if the class as a whole is not pure PO.
  const bool coupon = b->blk_origcpn != 0.0 || b->blk_float != 0 || !class_is_pure_po(k);
  const int8_t xrs = b->blk_xrs_strip;
  return coupon && xrs != -1 && xrs != -2 && (xrs != 3 || b->blk_notional == 0);
}

void child_support(cmop deal, classp p, classp k, classp j, int32_t mode, const bases &b,
                   running &r) {
  cm_class_support &ks = cm_class_cs(deal, k);
  if (has(mode, CMO_CS_MODE_LATEST)) k->class_support_basis_val = b.cur;
  ks.class_support_pct = 0.0;
  if (has(mode, CMO_CS_MODE_ORIG)) {
    ks.class_support_basis_orig = cm_get_credit_basis(deal, -1, k, mode, nullptr);
    ks.class_orig_support_pct = 0.0;
  }
  // The first source that applies wins: a support balance formula, then a super support formula,
  // then the junior siblings, then the listed classes and credits. A combine class that lists
  // support classes but no credits still takes its support from its juniors.
  if (k->class_support_bal_expr) {
    r.cur = r.cur_grp = eval(deal, k->class_support_bal_expr);
    r.orig = r.orig_grp =
        has(mode, CMO_CS_MODE_ORIG) ? k->class_orig_support_bal : ks.class_subord_orig;
  } else if (k->class_super_support_bal_expr) {
    from_super_support(deal, p, k, mode, r);
  } else if ((k->class_nsupport_classes == 0 || k->class_ncombine > 0) &&
             k->class_nsupport_credits == 0) {
    from_juniors(deal, p, k, j, mode, r);
  } else {
    from_specified(deal, k, mode, r);
  }
  // Store has to run first, because the pari passu update reads the subordination just written and
  // may rescale it. The percentage stays as store computed it.
  store(deal, k, mode, r, b);
  cm_update_class_paripassu_amt_etc(deal, mode, p, k, j, 0);
}

// A PO class takes its related senior's numbers, and a pro-rata PO class passes the same numbers
// on to its children.
void copy_support_numbers(cmop deal, const cmo_class *from, cmo_class *to, int32_t mode) {
  const cm_class_support &z = cm_class_cs(deal, from);
  cm_class_support &ks = cm_class_cs(deal, to);
  ks.class_subord_cur = z.class_subord_cur;
  ks.class_grp_subord_cur = z.class_grp_subord_cur;
  ks.class_support_pct = z.class_support_pct;
  if (has(mode, CMO_CS_MODE_ORIG)) {
    ks.class_subord_orig = z.class_subord_orig;
    ks.class_grp_subord_orig = z.class_grp_subord_orig;
    ks.class_orig_support_pct = z.class_orig_support_pct;
    ks.class_paripassu_orig = z.class_paripassu_orig;
    ks.class_grp_paripassu_orig = z.class_grp_paripassu_orig;
  }
  if (has(mode, CMO_CS_MODE_LATEST)) {
    ks.class_subord_latest = z.class_subord_latest;
    ks.class_grp_subord_latest = z.class_grp_subord_latest;
    ks.class_paripassu_latest = z.class_paripassu_latest;
    ks.class_grp_paripassu_latest = z.class_grp_paripassu_latest;
    ks.class_latest_support_pct = z.class_latest_support_pct;
    to->class_support_basis_val = from->class_support_basis_val;
  }
}

void copy_from_senior(cmop deal, classp k, int32_t mode) {
  const classp senior = k->class_po_related_senior;
  copy_support_numbers(deal, senior, k, mode);
  // Only a class with the pro-rata bit hands the numbers on, and only to its direct children. This
  // replaces what the walk had computed for them.
  if (!(k->class_writedown_bal & 1)) return;
  for (int32_t i = 0; i < k->class_nsub; ++i)
    if (k->class_vsub[i]) copy_support_numbers(deal, senior, k->class_vsub[i], mode);
}

// A combine class with a SUPPORT_BALANCE takes its numbers from it.
void combine_with_support_balance(cmop deal, classp c, int32_t mode) {
  cm_class_support &cs = cm_class_cs(deal, c);
  cs.class_subord_cur = eval(deal, c->class_support_bal_expr);
  if (c->class_support_basis_val >= kMinAmount)
    cs.class_latest_support_pct = cs.class_subord_cur * 100.0 / c->class_support_basis_val;
  if (has(mode, CMO_CS_MODE_ORIG)) {
    cs.class_subord_orig = c->class_orig_support_bal;
    if (cs.class_support_basis_orig >= kMinAmount)
      cs.class_orig_support_pct = cs.class_subord_orig * 100.0 / cs.class_support_basis_orig;
  }
}

// The A, B, C and D amounts of one slot.
struct split_fields {
  // Pointers to members let fold_split run the same code over the current, original and latest
  // slots. A is the total, B the subordinated, C the pari passu and D the senior amount.
  double cm_class_support::*a, cm_class_support::*b, cm_class_support::*c, cm_class_support::*d;
};

// Folds combined class K's split of one slot into the combine class's: the first is copied,
// later ones lower B and D to the smaller value; totals that disagree by 1e-5 of the combine
// class's total make the split inconsistent, and its total 0.
void fold_split(cm_class_support &to, const cm_class_support &k, const split_fields &f, bool first,
                bool &consistent) {
  if (first) {
    to.*f.a = k.*f.a;
    to.*f.b = k.*f.b;
    to.*f.c = k.*f.c;
    to.*f.d = k.*f.d;
    return;
  }
  // C is derived from the others so that A = B + C + D keeps holding. If the first class gave A
  // 100, B 20, C 30, D 50 and the next has A 100, B 15, D 60, the result is B 15, D 50 and C 35.
  // For that total of 100, a difference in A of 0.001 or more counts as inconsistent.
  to.*f.b = std::min(to.*f.b, k.*f.b);
  to.*f.d = std::min(to.*f.d, k.*f.d);
  to.*f.c = to.*f.a - to.*f.b - to.*f.d;
  if (std::fabs(k.*f.a - to.*f.a) >= 1e-5 * std::fabs(to.*f.a)) {
    consistent = false;
    to.*f.a = 0.0;
  }
}

// Any other combine class takes the weakest of its combined classes.
void combine_class(cmop deal, classp c, int32_t mode) {
  // The percentages of the combined classes are read as they stand, so they must have been
  // computed before this class is reached.
  if (c->class_support_bal_expr) {
    combine_with_support_balance(deal, c, mode);
    return;
  }
  using S = cm_class_support;
  const split_fields cur{&S::class_total_cur, &S::class_subord_cur, &S::class_paripassu_cur,
                         &S::class_senior_cur};
  const split_fields orig{&S::class_total_orig, &S::class_subord_orig, &S::class_paripassu_orig,
                          &S::class_senior_orig};
  const split_fields latest{&S::class_total_latest, &S::class_subord_latest,
                            &S::class_paripassu_latest, &S::class_senior_latest};
  cm_class_support &cs = cm_class_cs(deal, c);
  cs.class_support_pct = 100.0;
  cs.class_subord_cur = 0.0;
  if (has(mode, CMO_CS_MODE_ORIG)) cs.class_orig_support_pct = 100.0;
  if (has(mode, CMO_CS_MODE_LATEST)) cs.class_latest_support_pct = 100.0;
  bool consistent = !(c->class_flags & (CMO_CLF_BASIS_EXPR | CMO_CLF_BASIS_GROUP));
  bool first = true;
  for (int32_t i = 0; i < c->class_ncombine; ++i) {
    classp k = c->class_vcombine[i];
    if (!k || (k->class_flags & CMO_CLF_NO_SUPPORT)) continue;
    cm_class_support &ks = cm_class_cs(deal, k);
    // The totals of k are saved before cm_set_all_support_bals and put back after the fold, so
    // that combining leaves them as found. This matters because a positive total on a top class
    // switches on the rescaling in cm_update_class_paripassu_amt_etc.
    const double kept[3] = {ks.class_total_cur, ks.class_total_orig, ks.class_total_latest};
    if (consistent) {
      cm_set_all_support_bals(deal, k, mode);
      fold_split(cs, ks, cur, first, consistent);
      if (has(mode, CMO_CS_MODE_ORIG)) fold_split(cs, ks, orig, first, consistent);
      if (has(mode, CMO_CS_MODE_LATEST)) fold_split(cs, ks, latest, first, consistent);
    }
    ks.class_total_cur = kept[0];
    ks.class_total_orig = kept[1];
    ks.class_total_latest = kept[2];
    // The first usable class is always taken, and a later one replaces it only when lower by more
    // than 1e-12. With percentages 12, 8 and 8 the second class becomes the weakest component,
    // since a tie keeps the earlier one.
    if (first || cs.class_support_pct > ks.class_support_pct + 1e-12) {
      cs.class_support_pct = ks.class_support_pct;
      cs.class_subord_cur = ks.class_subord_cur;
      cs.class_weakest_component = k;
      if (has(mode, CMO_CS_MODE_LATEST)) {
        cs.class_latest_support_pct = ks.class_latest_support_pct;
        c->class_support_basis_val = k->class_support_basis_val;
      }
      if (has(mode, CMO_CS_MODE_ORIG)) {
        cs.class_orig_support_pct = ks.class_orig_support_pct;
        cs.class_subord_orig = ks.class_subord_orig;
      }
    }
    first = false;
  }
}

// Support named on the class or on any ancestor counts. The pari passu update then leaves the
// split alone, because subordination that was specified does not follow from the sibling order its
// rescaling relies on.
bool explicit_support(const cmo_class *k, const cmo_class *p) {
  if (k->class_nsupport_classes > 0 || k->class_nsupport_credits > 0) return true;
  for (const cmo_class *a = p; a; a = a->class_parent)
    if (a->class_nsupport_classes > 0 || a->class_nsupport_credits > 0) return true;
  return false;
}

} // namespace

// Sums just the balances of the listed classes, not what stands below them: classes of 10 and 5
// give 15. Null entries are skipped, and an empty list stores 0.
void calc_support_from_vsupportclasses(cmop deal, classp c, int32_t mode) {
  double cur = 0.0;
  double orig = 0.0;
  for (int32_t i = 0; i < c->class_nsupport_classes; ++i) {
    const cmo_class *s = c->class_vsupport_classes[i];
    if (!s) continue;
    cur += s->class_support_curbal;
    orig += s->class_support_origbal;
  }
  cm_class_support &cs = cm_class_cs(deal, c);
  cs.class_subord_cur = cur;
  if (has(mode, CMO_CS_MODE_ORIG)) cs.class_subord_orig = orig;
}

// Gives what junior j alone adds to the support of t; from_juniors adds the layers beneath j. The
// outputs are cleared first, so an early return leaves zeros, and `extra` may be null. The pari
// passu update passes the same class as t and j to get that class's own adjusted amount.
void cm_calc_next_junior_subord(cmop deal, int32_t mode, classp p, classp t, classp j, double *cur,
                                double *cur_grp, double *orig, double *orig_grp, double *extra) {
  *cur = *cur_grp = *orig = *orig_grp = 0.0;
  if (extra) *extra = 0.0;
  if (j->class_flags & CMO_CLF_NO_SUPPORT) return;
  *cur = j->class_support_curbal;
  if (has(mode, CMO_CS_MODE_ORIG)) *orig = j->class_support_origbal;
  for (int32_t i = 0; i < j->class_nblocks; ++i) {
    const block *b = j->class_vblocks ? j->class_vblocks[i] : nullptr;
    if (!b || !cm_cs_supported_block(b) || !b->blk_classp) continue;
    // Interest shortfall that is carried like balance is taken out of the current amount: a
    // balance of 15 with 0.4 of such shortfall counts as 14.6. The original amount is not reduced.
    if (b->blk_classp->class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] == kEarnIntAsBalance)
      *cur -= b->blk_accum_shortfall[CMO_SHORTFALL_INTEREST];
  }
  if (group_directed_apart(p) && p->class_support_groupno == j->class_support_groupno) {
    *cur_grp = *cur;
    if (has(mode, CMO_CS_MODE_ORIG)) *orig_grp = *orig;
  }
  const bool crossed = (deal->credit_model.cmo_credit_support_basis & CMO_CSB_CROSSED) != 0;
  // The group-directed amounts were copied before this step, so the crossed factor does not touch
  // them. A class flagged CMO_CLF_SUPPORT_BAL or listing its own support classes is left unscaled.
  if (crossed && !(t->class_flags & CMO_CLF_SUPPORT_BAL) && t->class_nsupport_classes == 0) {
    *cur *= cm_get_crossed_support_scale_factor(deal, t, mode);
    if (has(mode, CMO_CS_MODE_ORIG)) *orig *= cm_get_crossed_support_scale_factor(deal, j, mode);
  }
}

void cm_update_class_paripassu_amt_etc(cmop deal, int32_t mode, classp p, classp k, classp j,
                                       int32_t) {
  double c = 0.0, cg = 0.0, o = 0.0, og = 0.0;
  cm_calc_next_junior_subord(deal, mode, p, k, k, &c, &cg, &o, &og, nullptr);
  const bool disabled = explicit_support(k, p);
  classp top = p;
  while (top->class_parent) top = top->class_parent;
  cm_class_support &ks = cm_class_cs(deal, k);
  const cm_class_support &ts = cm_class_cs(deal, top);
  // The reference is the class whose subordination k builds on: its next junior or, without one,
  // the parent.
  const cm_class_support &rs = cm_class_cs(deal, j ? j : p);
  // One slot: the member pointers of its A, B, C, D and group-directed pari passu amounts.
  struct slot_fields {
    double cm_class_support::*a, cm_class_support::*b, cm_class_support::*cc, cm_class_support::*d,
        cm_class_support::*cgrp;
  };
  auto apply = [&](const slot_fields &f, double own, double own_grp, double top_bal, bool usable) {
    ks.*f.cc = own;
    ks.*f.cgrp = own_grp;
    // Without a positive total on the top class there is no split to follow, so only the class's
    // own pari passu amounts are stored.
    if (disabled || !(ts.*f.a > 0.0) || !usable) return;
    ks.*f.a = ts.*f.a;
    // Only the step between the reference and k is scaled by r. Take a top class with total 1000,
    // pari passu 500 and balance 400, so r is 1.25. With k's subordination 60, the reference's 20
    // and k's own amount 100, B becomes 60 + 40 * 0.25 = 70, C becomes 125 and D becomes 1000 -
    // 125 - 70 = 805.
    const double r = ts.*f.cc / top_bal;
    ks.*f.b = ks.*f.b + (ks.*f.b - rs.*f.b) * (r - 1.0);
    ks.*f.cc = ks.*f.cc * r;
    ks.*f.d = ks.*f.a - ks.*f.cc - ks.*f.b;
  };
  using S = cm_class_support;
  if (has(mode, CMO_CS_MODE_LATEST))
    apply({&S::class_total_latest, &S::class_subord_latest, &S::class_paripassu_latest,
           &S::class_senior_latest, &S::class_grp_paripassu_latest},
          c, cg, top->class_support_curbal, top->class_support_curbal > 0.0);
  if (has(mode, CMO_CS_MODE_ORIG)) {
    ks.class_prorata_extra_orig = ks.class_prorata_extra_cur;
    apply({&S::class_total_orig, &S::class_subord_orig, &S::class_paripassu_orig,
           &S::class_senior_orig, &S::class_grp_paripassu_orig},
          o, og, top->class_support_origbal, top->class_support_origbal != 0.0);
  }
  apply({&S::class_total_cur, &S::class_subord_cur, &S::class_paripassu_cur, &S::class_senior_cur,
         &S::class_grp_paripassu_cur},
        c, cg, top->class_support_curbal, top->class_support_curbal > 0.0);
}

// Works from the last child, the most junior, up to the first. For plain children of 80, 15 and 5
// with a basis of 100 and nothing below the parent, the last gets 0, the middle 5 and the first 15
// + 5 = 20 percent. Returns 1 when some child has a related senior, which tells the caller to copy
// numbers afterwards.
int32_t cm_calc_class_support_pct(cmop deal, classp p, int32_t mode) {
  if (p->class_nsub < 1) return 0;
  const bases b = parent_bases(deal, p, mode);
  running r;
  classp prev_junior = nullptr;
  int32_t alias_seen = 0;
  for (int32_t i = p->class_nsub - 1; i >= 0; --i) {
    classp k = p->class_vsub[i];
    if (!k) continue;
    child_support(deal, p, k, prev_junior, mode, b, r);
    // Such a child never becomes the junior of its siblings, and the numbers just computed for it
    // are provisional until copy_from_senior replaces them.
    if (k->class_po_related_senior) {
      alias_seen = 1;
      continue;
    }
    // Under a parent with the pro-rata bit no child becomes a junior, so siblings that take the
    // junior route share the parent's subordination instead of stacking on each other.
    if (!(p->class_writedown_bal & 1) && may_be_junior(k)) prev_junior = k;
  }
  return alias_seen;
}

void cm_calc_tree_support_info(cmop deal, classp c, int32_t mode) {
  if (!c) return;
  if (c->class_ncombine > 0) combine_class(deal, c, mode);
  const bool share = deal->credit_model.cmo_credit_support_basis == CMO_CSB_SHARE_COLLBAL;
  int32_t alias_seen = 0;
  // The children of such a root are not ranked against each other, so this level computes no
  // percentages and copies none from related seniors. The walk still descends into each child.
  if (!(c == deal->items.cmo_root_classp && (cm_is_rootlist_root(deal, c) || share)))
    alias_seen = cm_calc_class_support_pct(deal, c, mode);
  for (int32_t i = 0; i < c->class_nsub; ++i) {
    classp k = c->class_vsub[i];
    cm_calc_tree_support_info(deal, k, mode);
    if (k && has(mode, CMO_CS_MODE_LATEST)) {
      cm_class_support &ks = cm_class_cs(deal, k);
      ks.class_latest_support_pct = ks.class_support_pct;
    }
  }
  // Copying waits until the whole level has been walked, so that a related senior found here or
  // further down already has its final numbers.
  if (alias_seen)
    for (int32_t i = 0; i < c->class_nsub; ++i) {
      classp k = c->class_vsub[i];
      if (!k || !k->class_po_related_senior) continue;
      copy_from_senior(deal, k, mode);
    }
  if (has(mode, CMO_CS_MODE_TREE)) cm_calc_sub_share(deal, c);
}

void cm_calc_sub_share(cmop deal, classp c) {
  if (!c) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_NULL_CLASS_SUPPORT, nullptr, nullptr);
    return;
  }
  for (int32_t i = 0; i < c->class_nsub; ++i) {
    cm_class_support &ks = cm_class_cs(deal, c->class_vsub[i]);
    ks.class_sub_share = ks.class_sub_share_seq = 0.0;
  }
  for (int32_t i = 0; i < c->class_nsub; ++i) {
    const cmo_class *k = c->class_vsub[i];
    cm_class_support &ks = cm_class_cs(deal, k);
    // When the parent's balance is gone, the first child gets the full share so that the shares
    // still add up to 1. Otherwise a child of 30 under a parent of 120 gets 0.25.
    if (c->class_curbal < kMinAmount) {
      ks.class_sub_share = i == 0 ? 1.0 : 0.0;
    } else {
      ks.class_sub_share = k->class_curbal / c->class_curbal;
    }
  }
}

void cm_calc_support_info(cmop deal) {
  const classp root = deal->items.cmo_root_classp;
  if (deal->credit_model.cmo_class_relations.n == 0 || !root) return;
  cm_credsupp_state &s = cm_credsupp(deal);
  // Clearing the current totals keeps one pass from rescaling with the split of an earlier one,
  // since a total of 0 on the top class switches that step off. The original and latest totals are
  // kept.
  for (cm_class_support &c : s.classes) c.class_total_cur = 0.0;
  cm_calc_group_overcollat(deal, CMO_CS_MODE_CURRENT);
  for (int32_t i = 0; i < deal->items.cmo_ntop_classes; ++i)
    cm_calc_tree_support_info(deal, deal->items.cmo_vtop_classes[i], CMO_CS_MODE_TREE);
  for (int32_t i = 0; i < deal->items.cmo_npseudo_classes; ++i) {
    classp p = deal->items.cmo_vpseudo_classes[i];
    // The first null entry ends the list. Pseudo classes get balance shares only, and only when
    // their first child is itself a pseudo class.
    if (!p) break;
    if (p->class_nsub > 0 && p->class_vsub[0] &&
        (p->class_vsub[0]->class_role_bits & CMO_CLASS_PSEUDO))
      cm_calc_sub_share(deal, p);
  }
}
