// The tranches related to a tranche (see payment/credit/related_tranches.h).
#include "payment/credit/related_tranches.h"

#include <algorithm>

#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/items/dealrefs.h"
#include "deal/items/credit_support.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "parser/children/child_tranche_lookup.h"
#include "parser/lexer/item_names.h"
#include "payment/credit/credsupp_state.h"
#include "payment/credit/pari_passu.h"
#include "payment/credit/paripassu_amounts.h"
#include "payment/credit/structural_balances.h"
#include "payment/credit/tranche_credit_support.h"
#include "payment/credit/tranche_credsupp_query.h"

const char CMO_MSG_UNKNOWN_RELATED_KIND[] = "Unknown type in cm_get_related_tranches";

namespace {

constexpr int32_t kMaxDepth = 1000;
constexpr uint16_t kExcluded = 0x0001;
constexpr uint16_t kFromChildDeal = 0x0100;
constexpr int8_t kAllNotional = 2;
constexpr double kMinAmount = 0.0005;
constexpr double kNotApplicable = 8888888.0;
constexpr int32_t kGroupDirectedFlag = 64;

bool answerable(const tranche *t, int32_t depth, int32_t group_flag) {
  if (depth > kMaxDepth || t->t_trno == 0) return false;
  if (t->t_kind != CMO_TK_ORDINARY && t->t_kind != CMO_TK_EXCHANGE) return false;
  if (t->t_notional_type == kAllNotional || t->t_outside_of_deal || (t->t_cs_flags & kExcluded))
    return false;
  return !group_flag || t->t_cs_records[3] || t->t_cs_records[5];
}

// The zero and late flags of a related-tranche slot.
struct slot_flags {
  bool zero_cur = false, zero_orig = false, late = false;
};

slot_flags flags_of(cmop deal, const tranche *t, const cmo_class *c) {
  slot_flags f;
  const cmo_class *z = c->class_po_related_senior;
  f.zero_cur = c->class_support_curbal < kMinAmount && (!z || z->class_support_curbal < kMinAmount);
  f.zero_orig =
      c->class_support_origbal < kMinAmount && (!z || z->class_support_origbal < kMinAmount);
  int32_t n = 0;
  for (const trblk *l = t->t_blocks; l; l = l->next) {
    const blkp b = cm_trblk_block(deal, l);
    if (!b || b->blk_notional) continue;
    if (++n >= 2) f.zero_orig = false;
    if (b->blk_creation_date) {
      f.zero_orig = false;
      if (b->blk_creation_date > deal->settle_date) f.late = true;
    }
  }
  return f;
}

void adjust(const slot_flags &f, double v[8]) {
  if (f.zero_cur) v[1] = v[3] = v[6] = 0.0;
  if (f.zero_orig)
    v[0] = v[2] = v[5] = 0.0;
  else if (f.late)
    v[0] = v[2] = v[5] = kNotApplicable;
}

// The member test of kinds 1 and 2 for class K against the tranche's class C.
bool member(const cmo_class *k, const cmo_class *c, int32_t group_flag) {
  if (k->class_flags & CMO_CLF_NO_SUPPORT) return false;
  if (group_flag && k->class_support_groupno != c->class_support_groupno) return false;
  if (!k->class_only_special_tranches) return true;
  if (k->class_parent != c->class_parent) return false;
  return k->class_nblocks == 0 || !k->class_vblocks ||
         k->class_vblocks[0]->blk_tr_kind != CMO_TK_EXCHANGE;
}

int32_t display_position(cmop deal, int32_t trno) {
  const int32_t *order = deal->blocks.cmo_vtranches_display_order;
  for (int32_t i = 0; order && i < deal->blocks.ntranches_display_order; ++i)
    if (order[i] == trno) return i;
  return -1;
}

// Kinds 1 and 2: the tranches the tranche relation matrix marks, by display order.
int32_t related_by_matrix(cmop deal, const tranche *t, const cmo_class *c, int32_t kind,
                          int32_t group_flag, int32_t *list) {
  cmo_relation_matrix &m = deal->credit_model.cmo_tranche_relations;
  int32_t n = 0;
  for (int32_t j = 0; j <= deal->items.cmo_ntranches && t->t_trno < m.n && j < m.n; ++j) {
    const uint8_t rel = kind == CMO_RELATED_SUPPORTING ? m[t->t_trno][j] : m[j][t->t_trno];
    if (rel != 1) continue;
    const trp u = cmo_trancheno_p(deal, j);
    if (!u) {
      cm_tranche_errdieno(deal, j);
      continue;
    }
    const cmo_class *k = cm_get_class_of_tranche(deal, u, 0);
    if (k && member(k, c, group_flag)) list[n++] = j;
  }
  std::stable_sort(list, list + n, [&](int32_t x, int32_t y) {
    return display_position(deal, x) < display_position(deal, y);
  });
  return n;
}

// Kind 1 amounts: the support fields of the classes supporting C, and the tranche's
// subordinate amounts as of issue and now.
void supporting_amounts(cmop deal, trp t, classp c, int32_t group_flag, double v[8]) {
  for (classp q = deal->items.cmo_classp_list; q; q = q->class_next) {
    if (cm_class_support_entry(deal, c, q) != 1 || !member(q, c, group_flag)) continue;
    if (q->class_parent && cm_class_support_entry(deal, c, q->class_parent) == 1) continue;
    v[2] += q->class_support_notional_origbal;
    v[3] += q->class_support_notional_curbal;
    v[4] += q->class_support_shortfall_curbal;
    v[5] += q->class_nosupp_origbal;
    v[6] += q->class_nosupp_curbal;
    v[7] += q->class_saved_support_curbal;
  }
  const int32_t flags = group_flag ? kGroupDirectedFlag : 0;
  if (const cmo_credsupp *r = cm_get_tranche_credsupp(deal, t, 1, nullptr, nullptr, flags))
    v[0] = r->cs_subord;
  if (const cmo_credsupp *r = cm_get_tranche_credsupp(deal, t, 2, nullptr, nullptr, flags))
    v[1] = r->cs_subord;
}

// The class a combine class is answered for: a MACR (or untyped) combine class by the relation
// of its first plain combined class to the next plain one, any other by its only or its weakest
// combined class.
classp combine_stand_in(cmop deal, classp c, int32_t kind) {
  const classp weakest = cm_class_cs(deal, c).class_weakest_component;
  if (c->class_combine_type > CMO_COMBINE_MACR) {
    if (c->class_ncombine == 1) return c->class_vcombine[0];
    return weakest ? weakest : c;
  }
  int32_t w = 0;
  const int32_t first = cm_find_first_nonnotional_comb_class(deal, c, &w);
  if (first >= c->class_ncombine) return c;
  const classp k1 = c->class_vcombine[first];
  for (int32_t n = first + 1; n < c->class_ncombine; ++n) {
    const classp next = c->class_vcombine[n];
    if (!next || next->class_notional_kind != 0) continue;
    switch (cm_class_support_entry(deal, k1, next)) {
    case 1: return kind == CMO_RELATED_SENIOR ? k1 : c;
    case 2: return c->class_vcombine[w];
    default: return weakest ? weakest : c;
    }
  }
  return k1;
}

// The pari passu tranches of the tranche, computed on the first question for each value of
// the group flag and kept on the tranche from then on.
int32_t cached_pari_passu(cmop deal, const tranche *t, classp c, int32_t group_flag,
                          int32_t *list) {
  cm_credsupp_state &s = cm_credsupp(deal);
  auto &cache = group_flag ? s.t_grp_paripassu_list : s.t_paripassu_list;
  const auto at = static_cast<size_t>(t->t_trno);
  if (cache.size() <= at) cache.resize(at + 1);
  std::vector<int32_t> &kept = cache[at];
  if (kept.empty()) {
    int32_t n = 0;
    get_pari_passu_tranches(deal, c, list, &n, group_flag);
    kept.assign(list, list + n);
    return n;
  }
  std::copy(kept.begin(), kept.end(), list);
  return static_cast<int32_t>(kept.size());
}

// The child deal a CREDIT_SUPPORT_FROM_CHILD_DEAL tranche takes its support from, and the
// child's tranche: the one the credit model numbered, else the one of the declared name. NULL
// when the reference has no child linked, or the child lacks the tranche.
struct child_source {
  cmop deal = nullptr;
  trp tranche = nullptr;
};
child_source child_source_of(cmop deal, const tranche *t) {
  child_source s;
  s.deal = t->t_cs_childref ? t->t_cs_childref->dr_child : nullptr;
  if (!s.deal) return s;
  if (t->t_cs_src_trancheno != 0)
    s.tranche = cmo_trancheno_p(s.deal, t->t_cs_src_trancheno);
  else if (t->t_cs_childref_trname)
    s.tranche = cmo_child_trname_to_trp(deal, s.deal, t->t_cs_childref_trname, 0);
  return s;
}

// A tranche that takes its credit support from another deal's tranche (or, without a child
// reference, from the tranche of its own deal it refers to) has that tranche's related tranches,
// in that deal, whose handle the caller receives. Current amounts are not asked of another deal.
// A list the caller did not give is made here, from the asking deal, with room for the source
// deal's tranches: the caller frees it through the deal it asked.
int32_t related_in_source(cmop deal, trp t, int32_t *count, int32_t **list, OCMO **ocmop,
                          int32_t depth, double v[8], int32_t kind, int32_t group_flag) {
  cmop from = deal;
  trp source = nullptr;
  if (t->t_cs_childref) {
    const child_source s = child_source_of(deal, t);
    if (!s.deal) return 1;
    from = s.deal;
    source = s.tranche;
  } else {
    source = cmo_trancheno_p(deal, t->t_ref_trno);
  }
  if (!source) return 1;
  if (ocmop) *ocmop = from->ocmop;
  if (from != deal && cm_credsupp(deal).cmo_credsupp_use_current) return 1;
  if (!*list && kind != CMO_RELATED_STRUCTURAL)
    *list = cmo_alloc_vector<int32_t>(deal, std::max(2 * from->items.cmo_ntranches, 1));
  return cm_get_related_tranches(from, source, count, list, ocmop, depth + 1, v, kind, group_flag);
}

} // namespace

int32_t cm_get_related_tranches(cmop deal, trp t, int32_t *count, int32_t **list, OCMO **ocmop,
                                int32_t depth, double v[8], int32_t kind, int32_t group_flag) {
  if (!answerable(t, depth, group_flag)) return 1;
  // Pari passu tranches of a CREDIT_SUPPORT_FROM_CHILD_DEAL tranche without a child reference
  // are its own deal's.
  if ((t->t_cs_flags & kFromChildDeal) && (t->t_cs_childref || kind != CMO_RELATED_PARI_PASSU))
    return related_in_source(deal, t, count, list, ocmop, depth, v, kind, group_flag);
  // A tranche that takes the support of another tranche of the deal has that tranche's related
  // tranches; the depth bounds a chain that comes back to a tranche it passed.
  if (t->t_ref_trno && !t->t_ref_child) {
    trp r = cmo_trancheno_p(deal, t->t_ref_trno);
    return r ? cm_get_related_tranches(deal, r, count, list, ocmop, depth + 1, v, kind, group_flag)
             : 1;
  }
  if (ocmop) *ocmop = deal->ocmop;
  classp c = cm_get_class_of_tranche(deal, t, kind == CMO_RELATED_SENIOR);
  if (kind == CMO_RELATED_STRUCTURAL) return get_tranche_structural_balances(deal, t, v);
  const int32_t room = 2 * deal->items.cmo_ntranches;
  if (!c) {
    if (kind == CMO_RELATED_PARI_PASSU) {
      if (!*list) *list = cmo_alloc_vector<int32_t>(deal, std::max(room, 1));
      if (*list) (*list)[0] = t->t_trno;
      *count = 1;
    } else {
      *count = 0;
    }
    return 0;
  }
  if ((c->class_flags & CMO_CLF_NO_SUPPORT) ||
      (kind == CMO_RELATED_SUPPORTING && (c->class_flags & CMO_CLF_PLAIN_SUPPORT_BAL)))
    return 1;
  const slot_flags f = flags_of(deal, t, c);
  if (c->class_ncombine > 0 && c->class_vcombine[0]) c = combine_stand_in(deal, c, kind);
  if (!*list) *list = cmo_alloc_vector<int32_t>(deal, std::max(room, 1));
  if (!*list) return 1;
  int32_t n = 0;
  switch (kind) {
  case CMO_RELATED_SUPPORTING:
  case CMO_RELATED_SUPPORTED:
    n = related_by_matrix(deal, t, c, kind, group_flag, *list);
    if (kind == CMO_RELATED_SUPPORTING) {
      supporting_amounts(deal, t, c, group_flag, v);
      adjust(f, v);
    }
    break;
  case CMO_RELATED_PARI_PASSU:
    get_pari_passu_amount(deal, t, c, v, group_flag);
    adjust(f, v);
    n = cached_pari_passu(deal, t, c, group_flag, *list);
    break;
  case CMO_RELATED_SENIOR:
    if (!c->class_only_special_tranches || c->class_nblocks > 0) {
      get_senior_amount(deal, t, c, v, *list, &n, group_flag);
      adjust(f, v);
    }
    break;
  default: cm_errdie(deal, 0, nullptr, CMO_MSG_UNKNOWN_RELATED_KIND, nullptr, nullptr); break;
  }
  *count = std::max(n, 0);
  return 0;
}

int32_t cm_get_supporting_tranches(cmop deal, trp t, int32_t group_flag, int32_t *count,
                                   int32_t **list, OCMO **ocmop, double v[8]) {
  return cm_get_related_tranches(deal, t, count, list, ocmop, 0, v, CMO_RELATED_SUPPORTING,
                                 group_flag);
}

int32_t cm_get_supported_tranches(cmop deal, trp t, int32_t group_flag, int32_t *count,
                                  int32_t **list, OCMO **ocmop) {
  double scratch[8] = {};
  return cm_get_related_tranches(deal, t, count, list, ocmop, 0, scratch, CMO_RELATED_SUPPORTED,
                                 group_flag);
}

int32_t cm_get_pari_passu_tranches(cmop deal, trp t, int32_t group_flag, int32_t *count,
                                   int32_t **list, OCMO **ocmop, double v[8]) {
  return cm_get_related_tranches(deal, t, count, list, ocmop, 0, v, CMO_RELATED_PARI_PASSU,
                                 group_flag);
}

int32_t cm_get_senior_tranches(cmop deal, trp t, int32_t group_flag, int32_t *count, int32_t **list,
                               OCMO **ocmop, double v[8]) {
  return cm_get_related_tranches(deal, t, count, list, ocmop, 0, v, CMO_RELATED_SENIOR, group_flag);
}

int32_t cm_get_tr_structural_balances(cmop deal, trp t, double v[7]) {
  int32_t count = 0;
  int32_t *list = nullptr;
  return cm_get_related_tranches(deal, t, &count, &list, nullptr, 0, v, CMO_RELATED_STRUCTURAL, 0);
}
