// The pari passu and senior amounts of a class (see payment/credit/paripassu_amounts.h).
#include "payment/credit/paripassu_amounts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "deal/items/class_tree.h"
#include "deal/items/credit_support.h"
#include "deal/items/lookups.h"
#include "deal/items/support_groups.h"
#include "parser/front/expr_eval.h"
#include "parser/validation/class_tree_support.h"
#include "payment/credit/credit_basis.h"
#include "payment/credit/credsupp_state.h"
#include "payment/credit/pari_passu.h"
#include "payment/credit/scale_factors.h"

namespace {

constexpr double kMinAmount = 0.0005;
constexpr double kSameRelative = 1e-12;
constexpr double kMinScale = 1e-20;
constexpr double kMinRatioBase = 1e-9;
constexpr uint8_t kSupports = 1;
constexpr uint8_t kPariPassu = 2;
constexpr uint8_t kNeverWalked = 6;
constexpr int32_t kN = 8;

// The class's 8 support fields; with `pik` index 1 less the class's PIK balance.
void support_vector(cmop deal, const cmo_class *c, bool pik, double out[kN]) {
  out[0] = c->class_support_origbal;
  out[1] = c->class_support_curbal - (pik ? cm_class_pikbal(deal, c) : 0.0);
  out[2] = c->class_support_notional_origbal;
  out[3] = c->class_support_notional_curbal;
  out[4] = c->class_support_shortfall_curbal;
  out[5] = c->class_nosupp_origbal;
  out[6] = c->class_nosupp_curbal;
  out[7] = c->class_saved_support_curbal;
}

void add_vector(cmop deal, const cmo_class *c, bool pik, double v[kN]) {
  double x[kN];
  support_vector(deal, c, pik, x);
  for (int32_t i = 0; i < kN; ++i) v[i] += x[i];
}

bool is_root_list_root(cmop deal, const cmo_class *c) { return cm_is_rootlist_root(deal, c); }

// P is the root class, or lies just under a ROOTLIST root.
bool at_top(cmop deal, const cmo_class *p) {
  const classp root = deal->items.cmo_root_classp;
  return p == root || (p->class_parent == root && is_root_list_root(deal, root));
}

bool group_stop(const cmo_class *p, int32_t group_flag) {
  return group_flag && p->class_support_basis_group == p->class_support_groupno;
}

// The scale of a SUBORD or RULES parent's amounts over the child's.
void scale_by_parent(cmop deal, const cmo_class *k, const cmo_class *p, double s[kN]) {
  double cv[kN], pv[kN];
  support_vector(deal, k, true, cv);
  support_vector(deal, p, true, pv);
  for (int32_t j = 0; j < p->class_nrelated_po; ++j) {
    const cmo_class *q = p->class_vrelated_po[j];
    if (!q) continue;
    pv[0] -= q->class_promoted_support_origbal;
    pv[1] -= q->class_promoted_support_curbal - cm_class_pikbal(deal, q);
  }
  for (int32_t i = 0; i < kN; ++i) {
    if (std::fabs(cv[i]) < kMinAmount)
      s[i] = 0.0;
    else if (std::fabs(pv[i] - cv[i]) >= std::fabs(pv[i]) * kSameRelative)
      s[i] *= pv[i] / cv[i];
  }
}

// The amounts the support computation stored replace
// index 0 and 1 where the class has a total.
void stored_amounts(cmop deal, const cmo_class *c, double v[kN], double cm_class_support::*orig,
                    double cm_class_support::*latest, double cm_class_support::*cur) {
  const cm_class_support &cs = cm_class_cs(deal, c);
  if (cs.class_total_orig > 0.0) v[0] = cs.*orig;
  if (cm_credsupp(deal).cmo_credsupp_use_current == 1) {
    if (cs.class_total_cur > 0.0) v[1] = cs.*cur;
  } else if (cs.class_total_latest > 0.0) {
    v[1] = cs.*latest;
  }
}

// The stored amounts of the pro-rata-by-group structure serve a class that belongs to one,
// outside the group-directed computation and without a SUPER_SUPPORT_BALANCE.
bool pro_rata_by_group(cmop deal, classp c, int32_t group_flag) {
  return !group_flag && cm_class_belongs_prorata_by_group(deal, c) &&
         !c->class_super_support_bal_expr;
}

// The tranche's supported blocks lie in more than one class: no one class's stored amounts stand
// for it.
bool supported_blocks_in_several_classes(cmop deal, trp t) {
  const cmo_class *seen = nullptr;
  for (const trblk *l = t->t_blocks; l; l = l->next) {
    const block *b = cm_trblk_block(deal, l);
    if (!b || !cm_cs_supported_block(b) || !b->blk_classp) continue;
    if (seen && b->blk_classp != seen) return true;
    seen = b->blk_classp;
  }
  return false;
}

// Slot 1 of a stored amount: the current computation's while it is asked for, else the latest.
double stored_slot1(cmop deal, double latest, double cur) {
  return cm_credsupp(deal).cmo_credsupp_use_current == 1 ? cur : latest;
}

// The class whose pari passu and subordinate amounts hold what ranks with and below C's whole
// branch: C's ancestor just under a ROOTLIST root (the root itself when no ROOTLIST lies above),
// moved down to its first child that is not passed over.
const cmo_class *branch_head(cmop deal, classp c) {
  const classp root = deal->items.cmo_root_classp;
  const cmo_class *r = c;
  while (r != root && r->class_parent &&
         !(r->class_parent == root && is_root_list_root(deal, root)))
    r = r->class_parent;
  for (int32_t i = 0; i < r->class_nsub; ++i) {
    const cmo_class *x = r->class_vsub ? r->class_vsub[i] : nullptr;
    if (x && !cm_class_passed_over_for_support(x)) return x;
  }
  return r;
}

// The senior amount of a class in a pro-rata-by-group structure: what its branch head holds
// above its own pari passu and subordinate amounts.
void pro_rata_by_group_senior(cmop deal, classp c, double v[kN]) {
  const cm_class_support &r = cm_class_cs(deal, branch_head(deal, c));
  const cm_class_support &k = cm_class_cs(deal, c);
  v[0] = r.class_paripassu_orig + r.class_subord_orig -
         (k.class_paripassu_orig + k.class_subord_orig);
  v[1] = stored_slot1(deal, r.class_paripassu_latest + r.class_subord_latest,
                      r.class_paripassu_cur + r.class_subord_cur) -
         stored_slot1(deal, k.class_paripassu_latest + k.class_subord_latest,
                      k.class_paripassu_cur + k.class_subord_cur);
}

bool in_list(const int32_t *list, int32_t n, int32_t trno) {
  return std::find(list, list + n, trno) != list + n;
}

// The stored amounts that replace what the walk found: those of the pro-rata-by-group structure
// for a tranche in it (none when its supported blocks lie in two classes, which ends the
// computation with the walk's amounts), then the class's own where it has a total. Returns 0.
int32_t finish_pari_passu(cmop deal, trp t, classp c, double v[kN], int32_t group_flag) {
  if (t && pro_rata_by_group(deal, c, group_flag)) {
    if (supported_blocks_in_several_classes(deal, t)) return 0;
    const cm_class_support &cs = cm_class_cs(deal, c);
    v[0] = cs.class_paripassu_orig;
    v[1] = stored_slot1(deal, cs.class_paripassu_latest, cs.class_paripassu_cur);
  }
  if (!group_flag)
    stored_amounts(deal, c, v, &cm_class_support::class_paripassu_orig,
                   &cm_class_support::class_paripassu_latest,
                   &cm_class_support::class_paripassu_cur);
  return 0;
}

// A class with a SUPER_SUPPORT_BALANCE is measured from its nearest SUBORD or RULES
// ancestor (moved up toward the class where pro-rata scaling stops), its amounts scaled by its
// support balance over the part the expression does not cover. Without such an ancestor the walk
// starts from the class itself.
classp super_support_start(cmop deal, classp k, double s[kN]) {
  classp a = k->class_parent;
  while (a && !(a->class_writedown_bal & 2)) a = a->class_parent;
  double scale = 1.0;
  classp z = cm_get_prorata_credsupp_scale_factor(deal, k, &scale, nullptr, nullptr, 0.0,
                                                  CMO_CS_MODE_CURRENT, 1, 0);
  if (!z)
    z = cm_get_prorata_credsupp_scale_factor(deal, k, &scale, nullptr, nullptr, 0.0,
                                             CMO_CS_MODE_CURRENT, 0, 0);
  if (a && a != z)
    while (a->class_parent && !(a->class_parent->class_writedown_bal & 2) && a != z)
      a = a->class_parent;
  const double e = cm_eval_expr(deal, k->class_super_support_bal_expr);
  const double dc = k->class_support_curbal - e;
  const double d0 = k->class_support_origbal - k->class_orig_super_support_bal;
  const double rc = dc < kMinRatioBase ? 0.0 : k->class_support_curbal / dc;
  const double ro = d0 < kMinRatioBase ? 0.0 : k->class_support_origbal / d0;
  s[0] = s[2] = s[5] = ro;
  s[1] = s[3] = s[6] = rc;
  return a ? a : k;
}

} // namespace

int32_t get_pari_passu_amount(cmop deal, trp t, classp c, double v[kN], int32_t group_flag) {
  cm_maybe_refresh_set_tranche_credit_support(deal, 0);
  double s[kN];
  std::fill(s, s + kN, 1.0);
  if (c->class_po_related_senior) c = c->class_po_related_senior;
  classp k = c;
  if (c->class_ncombine > 0) {
    int32_t w = 0;
    const int32_t f = cm_find_first_nonnotional_comb_class(deal, c, &w);
    if (f < c->class_ncombine) {
      classp k1 = c->class_vcombine[f];
      if (f == c->class_ncombine - 1 || !k1->class_parent) {
        k = k1;
      } else {
        const uint8_t rel = cm_class_support_entry(deal, k1, c->class_vcombine[f + 1]);
        if (rel == kSupports) {
          for (int32_t i = f; i < c->class_ncombine; ++i) {
            double zeros[kN] = {};
            get_pari_passu_amount(deal, nullptr, c->class_vcombine[i], zeros, group_flag);
            for (int32_t j = 0; j < kN; ++j) v[j] += zeros[j];
          }
          return finish_pari_passu(deal, t, c, v, group_flag);
        }
        if (rel == kPariPassu) {
          k = c->class_vcombine[w];
        } else {
          bool later_plain = false;
          for (int32_t i = f + 1; i < c->class_ncombine; ++i)
            if (c->class_vcombine[i]->class_notional_kind == 0) later_plain = true;
          if (!later_plain) k = k1;
        }
      }
    }
  }
  if (k->class_super_support_bal_expr) k = super_support_start(deal, k, s);
  classp r = k;
  classp p = k->class_parent;
  bool skip_add = false;
  while (p) {
    if (k->class_flags & CMO_CLF_PLAIN_SUPPORT_BAL) break;
    if (at_top(deal, p)) {
      if (p->class_writedown_bal & 1) r = p;
      break;
    }
    if (group_stop(p, group_flag)) break;
    r = p;
    if ((p->class_writedown_bal & 2) && !k->class_po_related_senior) scale_by_parent(deal, k, p, s);
    if (p->class_ncombine > 0) {
      if (p->class_combine_type == kNeverWalked) break;
      if (p->class_ncombine > 1) {
        get_pari_passu_amount(deal, nullptr, p, v, group_flag);
        skip_add = true;
        break;
      }
      k = p->class_vcombine[0];
    } else {
      k = p;
    }
    p = k->class_parent;
  }
  if (!skip_add) {
    add_vector(deal, r, true, v);
    const classp root = deal->items.cmo_root_classp;
    if (p && p->class_parent == root && is_root_list_root(deal, root))
      for (int32_t i = 0; i < root->class_nsub; ++i) {
        const classp x = root->class_vsub[i];
        if (!x || x == p) continue;
        for (int32_t j = 0; j < x->class_nsub; ++j) {
          const classp y = x->class_vsub[j];
          if (y && cm_class_support_entry(deal, k, y) == kPariPassu) add_vector(deal, y, true, v);
        }
      }
  }
  for (int32_t i = 0; i < kN; ++i) v[i] = std::fabs(s[i]) > kMinScale ? v[i] / s[i] : 0.0;
  return finish_pari_passu(deal, t, c, v, group_flag);
}

int32_t get_senior_amount(cmop deal, trp t, classp c, double v[kN], int32_t *list, int32_t *count,
                          int32_t group_flag) {
  cm_maybe_refresh_set_tranche_credit_support(deal, 0);
  classp cur = c;
  for (int32_t steps = 0; steps <= deal->items.cmo_nclasses + 1; ++steps) {
    const classp p = cur->class_parent;
    if (!p || group_stop(p, group_flag)) break;
    if (p->class_writedown_bal & 2) {
      for (int32_t i = 0; i < p->class_nsub && p->class_vsub[i] != cur; ++i) {
        const classp sib = p->class_vsub[i];
        if (!sib || (sib->class_flags & CMO_CLF_PLAIN_SUPPORT_BAL) ||
            sib->class_po_related_senior || cm_class_support_entry(deal, sib, cur) != kSupports)
          continue;
        if (p->class_ncombine == 0) {
          double zeros[kN] = {};
          get_pari_passu_amount(deal, nullptr, sib, zeros, group_flag);
          for (int32_t j = 0; j < kN; ++j) v[j] += zeros[j];
          if (!(sib->class_flags & CMO_CLF_NO_SUPPORT))
            get_pari_passu_tranches(deal, sib, list, count, group_flag);
        } else {
          add_vector(deal, sib, false, v);
          if (!(sib->class_flags & CMO_CLF_NO_SUPPORT))
            cm_append_class_tranches(deal, sib, list, count);
        }
        if (sib->class_super_support_bal_expr) break;
      }
    }
    if (p->class_ncombine > 0 && p->class_combine_type != kNeverWalked) {
      classp next = nullptr;
      for (int32_t i = 0; i < p->class_ncombine && !next; ++i)
        if (p->class_vcombine[i] && p->class_vcombine[i]->class_notional_kind == 0)
          next = p->class_vcombine[i];
      // No plain combined class: the walk has nowhere to go and ends here.
      if (!next) break;
      while (next->class_ncombine > 0 && next->class_combine_type == CMO_COMBINE_MACR)
        next = next->class_vcombine[0];
      cur = next;
      continue;
    }
    if (at_top(deal, p)) break;
    cur = p;
  }
  for (classp q = deal->items.cmo_classp_list; q; q = q->class_next) {
    if (q->class_nsupport_classes == 0 || cm_class_support_entry(deal, q, c) != kSupports ||
        q->class_parent == c->class_parent)
      continue;
    if (q->class_nblocks > 0 && q->class_vblocks && q->class_vblocks[0]->blk_trp &&
        in_list(list, *count, q->class_vblocks[0]->blk_trp->t_trno))
      continue;
    add_vector(deal, q, false, v);
    cm_append_class_tranches(deal, q, list, count);
    for (int32_t i = 0; i < q->class_nrelated_po; ++i)
      if (q->class_vrelated_po[i])
        cm_append_class_tranches(deal, q->class_vrelated_po[i], list, count);
  }
  if (pro_rata_by_group(deal, c, group_flag)) {
    if (t && supported_blocks_in_several_classes(deal, t)) return 0;
    pro_rata_by_group_senior(deal, c, v);
  }
  if (!group_flag)
    stored_amounts(deal, c, v, &cm_class_support::class_senior_orig,
                   &cm_class_support::class_senior_latest, &cm_class_support::class_senior_cur);
  return 0;
}

int32_t cm_set_all_support_bals(cmop deal, classp c, int32_t mode) {
  cm_credsupp_state &st = cm_credsupp(deal);
  const bool latest = cm_cs_latest_mode(mode);
  const uint8_t saved_use = st.cmo_credsupp_use_current;
  const int32_t saved_per = st.cmo_credsupp_per;
  if (!latest) {
    st.cmo_credsupp_use_current = 1;
    st.cmo_credsupp_per = deal->curper;
  }
  double pp[kN] = {};
  double sen[kN] = {};
  std::vector<int32_t> list(static_cast<size_t>(std::max(2 * deal->items.cmo_ntranches, 1)), 0);
  int32_t n = 0;
  get_pari_passu_amount(deal, nullptr, c, pp, 0);
  get_senior_amount(deal, nullptr, c, sen, list.data(), &n, 0);
  st.cmo_credsupp_use_current = saved_use;
  st.cmo_credsupp_per = saved_per;
  cm_class_support &cs = cm_class_cs(deal, c);
  if (cs.class_total_cur == 0.0) {
    cs.class_paripassu_cur = pp[1];
    cs.class_senior_cur = sen[1];
    cs.class_total_cur = cs.class_subord_cur + pp[1] + sen[1];
  }
  if (latest && cs.class_total_latest == 0.0) {
    cs.class_paripassu_latest = pp[1];
    cs.class_senior_latest = sen[1];
    cs.class_total_latest = cs.class_subord_latest + pp[1] + sen[1];
  }
  if (cm_cs_orig_mode(mode) && cs.class_total_orig == 0.0) {
    cs.class_paripassu_orig = pp[0];
    cs.class_senior_orig = sen[0];
    cs.class_total_orig = cs.class_subord_orig + pp[0] + sen[0];
  }
  return 0;
}
