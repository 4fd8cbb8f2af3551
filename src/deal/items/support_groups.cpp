// The collateral groups of credit support and the class look-ups shared with the run-time
// support (see deal/items/support_groups.h).
#include "deal/items/support_groups.h"

#include <algorithm>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/class_tree.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"

// Works out which collateral group measures the credit support of a class or block, and holds the
// class searches for pro rata by group writedowns and support formulas. A class goes from
// cm_get_source_groupno to class_source_group, which compares its group with the deal's support
// basis groups and maps a non-zero result through cm_get_support_groupno. Group nesting is decided
// by in_group, while the class searches climb the parent links.
const char CMO_MSG_NO_SUPPORT_GROUP[] =
    "Could not find support group for class %s.  Use SUPPORT_BASIS, or specify support groups "
    "explicitly with \"CREDIT_SUPPORT_BASIS GROUP_DEAL\" or \"GROUP 0 ROOT\", or implicitly with "
    "ROOT_LIST. Support groups are %s";

namespace {

// At most this many groups count in a supergroup search.
constexpr int32_t kMaxSupergroupList = 256;
// At most this many support groups are named in the message.
constexpr int32_t kNamedGroups = 10;

const cmo_items &items(cmop deal) { return deal->items; }

int32_t n_support_groups(cmop deal) { return items(deal).cmo_nsupport_basis_groups; }
int32_t support_group(cmop deal, int32_t i) { return items(deal).cmo_support_basis_groups[i]; }

// True when a lies within b. The order matters: strictly_contains takes the outer group first and
// swaps the two for this call.
bool in_group(cmop deal, int32_t a, int32_t b) { return cm_group_is_in_groupX(deal, a, b, 0) != 0; }

// The support groups as the message lists them: "%d," each, '.' after the last, at most ten,
// then "...,%d" with the last.
std::string listed_groups(cmop deal) {
  const int32_t n = n_support_groups(deal);
  std::string s;
  // Groups 1 and 2 give "1,2."; groups 1 to 12 give the first ten, each with a comma, then
  // "...,12" without a full stop.
  for (int32_t i = 0; i < n && i < kNamedGroups; ++i)
    s += std::to_string(support_group(deal, i)) + (i == n - 1 ? '.' : ',');
  if (n > kNamedGroups) s += "...," + std::to_string(support_group(deal, n - 1));
  return s;
}

// Under a CROSSED basis: the group reached along the next-junior chain, starting from the
// class, while each group lies within the next one's.
int32_t crossed_chain_group(cmop deal, classp c, bool *found) {
  int32_t g = -1;
  int32_t steps = 0;
  // The step count bounds the walk, so a chain that loops back on itself still ends. Visiting one
  // class is enough to set found.
  for (classp k = c; k && steps <= items(deal).cmo_nclasses; k = k->class_next_junior, ++steps) {
    *found = true;
    if (k->class_groupno == g) continue;
    // The walk stops at the first group that does not enclose the one reached. If 5 contains 3 but
    // 4 does not contain 5, the chain 3, 5, 4 gives 5.
    if (g >= 0 && !in_group(deal, g, k->class_groupno)) break;
    g = k->class_groupno;
  }
  return g;
}

// Recursive for classes with a support balance expression. A raw request returns before the
// support basis is looked at; otherwise a basis group set on the class itself wins over the
// search.
int32_t class_source_group(cmop deal, classp c, int32_t raw) {
  const cmo_credit_model &m = deal->credit_model;
  if (!raw && n_support_groups(deal) > 0) {
    if (c->class_flags & CMO_CLF_BASIS_GROUP) return c->class_support_basis_group;
  } else if (raw && c->class_single_group) {
    return c->class_groupno;
  } else {
    const int32_t g = cm_class_branch_under_root(deal, c)->class_groupno;
    if (raw) return g;
  }
  if (n_support_groups(deal) == 0 || !(m.cmo_credit_support_basis & CMO_CSB_GROUP)) return 0;
  classp k = c;
  // A combined class is judged by its first component. Under a CROSSED basis this holds for the
  // MACR type only; other combinations keep their own group and junior chain.
  if (k->class_ncombine > 0 && (!(m.cmo_credit_support_basis & CMO_CSB_CROSSED) ||
                                k->class_combine_type == CMO_COMBINE_MACR))
    k = k->class_vcombine[0];
  bool found = false;
  int32_t g = 0;
  for (int32_t i = 0; i < n_support_groups(deal); ++i)
    if (in_group(deal, k->class_groupno, support_group(deal, i))) {
      g = support_group(deal, i);
      found = true;
      break;
    }
  if (m.cmo_credit_support_basis & CMO_CSB_CROSSED) {
    if (k->class_support_bal_expr) {
      found = true;
      // The parent's answer, already mapped, replaces the listed group found above; without a
      // parent that group, or 0, stands.
      if (k->class_parent) g = class_source_group(deal, k->class_parent, 0);
    } else {
      g = crossed_chain_group(deal, k, &found);
    }
  }
  // Both CROSSED branches set found, so the message can arise only without that bit. Classes with
  // their own basis formula, pure notionals and pseudo classes are exempt.
  if (!found && !m.cmo_credit_support_reporting_limited && !k->class_support_basis_expr &&
      !class_is_pure_notional(k) && !(k->class_role_bits & CMO_CLASS_PSEUDO))
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_NO_SUPPORT_GROUP,
                      cm_longname(&k->class_name), listed_groups(deal).c_str());
  // A group from the junior chain need not be a listed one, hence the mapping; a group taken from
  // the list maps to itself.
  return g != 0 ? cm_get_support_groupno(deal, g) : g;
}

// 1 when group `outer` contains group `inner` and differs from it.
bool strictly_contains(cmop deal, int32_t outer, int32_t inner) {
  return outer != inner && in_group(deal, inner, outer);
}

} // namespace

int32_t cm_get_support_groupno(cmop deal, int32_t g) {
  int32_t first = -1;
  for (int32_t i = 0; i < n_support_groups(deal); ++i) {
    const int32_t s = support_group(deal, i);
    if (s == g) return g;
    // The first container is only remembered, because an exact match later in the list takes
    // precedence. With 7 containing 3 and the list 7, 3, group 3 gives 3, not 7.
    if (first < 0 && in_group(deal, g, s)) first = s;
  }
  return first >= 0 ? first : g;
}

int32_t cm_get_source_groupno(cmop deal, const void *entity, int32_t kind, int32_t raw) {
  if (kind == CMO_SOURCE_BLOCK) {
    const int32_t g = static_cast<const block *>(entity)->blk_groupno;
    return raw ? g : 0;
  }
  // Any kind other than CMO_SOURCE_BLOCK is read as a class, so the entity must then be a
  // cmo_class.
  return class_source_group(deal, const_cast<classp>(static_cast<const cmo_class *>(entity)), raw);
}

std::vector<int32_t> cmo_get_support_basis_groups(cmop deal, int with_basis) {
  const int32_t count = n_support_groups(deal);
  std::vector<int32_t> out;
  if (!(deal->credit_model.cmo_credit_support_basis & CMO_CSB_GROUP)) {
    out.push_back(0);
    if (with_basis)
      for (int32_t i = 0; i < count; ++i)
        if (support_group(deal, i) != 0) out.push_back(support_group(deal, i));
    return out;
  }
  bool had_zero = false;
  for (int32_t i = 0; i < count; ++i) {
    if (support_group(deal, i) == 0)
      had_zero = true;
    else
      out.push_back(support_group(deal, i));
  }
  for (size_t k = 1; k < out.size(); ++k) {
    const int32_t g = out[out.size() - k];
    for (size_t j = 0; j < out.size();) {
      if (strictly_contains(deal, g, out[j]))
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(j));
      else
        ++j;
    }
  }
  // A size of count - 1 means that nothing but the 0 was dropped, and 0 then stands for the whole
  // list: 0, 1, 2 without nesting gives just 0.
  if (had_zero && static_cast<int32_t>(out.size()) == count - 1) return {0};
  return out;
}

int32_t cm_find_smallest_supergroup(cmop deal, const int32_t *groups, int32_t n, int32_t within) {
  if (n <= 0) return 0;
  n = std::min(n, kMaxSupergroupList);
  const auto contains_all = [&](int32_t g) {
    for (int32_t i = 0; i < n; ++i)
      if (!in_group(deal, groups[i], g)) return false;
    return true;
  };
  // When one listed group lies outside the limit, no group inside it can be the answer, so the
  // search is skipped.
  if (within != 0 && !contains_all(within)) return within;
  std::vector<int32_t> cands;
  // Group 0 is not tried as a candidate; it can come back only through a zero limit.
  for (int32_t g = 1; g <= deal->max_groupno; ++g)
    if (cm_group_at(deal, g) && (within == 0 || in_group(deal, g, within)) && contains_all(g))
      cands.push_back(g);
  if (cands.empty()) return within;
  if (cands.size() == 1) return cands[0];
  // Keeps the candidates that contain no other candidate. Two different groups that contain each
  // other rule each other out, so the result can be empty.
  std::vector<int32_t> minimal;
  for (int32_t c : cands)
    if (std::none_of(cands.begin(), cands.end(),
                     [&](int32_t o) { return strictly_contains(deal, c, o); }))
      minimal.push_back(c);
  if (minimal.size() == 1) return minimal[0];
  const auto listed = [&](int32_t g) { return std::find(groups, groups + n, g) != groups + n; };
  for (int32_t c : minimal) {
    bool other = false;
    for (int32_t g = 0; g <= deal->max_groupno && !other; ++g)
      other = cm_group_at(deal, g) && !listed(g) && in_group(deal, g, c);
    if (!other) return c;
  }
  return minimal.empty() ? within : minimal[0];
}

// Climbs with k one step below p, so the result is the child of the PRORATA_BY_GROUP class, not
// that class. The writedown test comes before the root test, so a root with that writedown still
// counts.
classp cm_class_find_prorata_by_group_class(cmop deal, classp c) {
  classp k = c->class_po_related_senior ? c->class_po_related_senior : c;
  for (;;) {
    classp p = k->class_parent;
    if (!p) return nullptr;
    if (p->class_writedown_bal == CMO_WDBAL_PRORATA_BY_GROUP) return k;
    if (p == items(deal).cmo_root_classp || cm_is_rootlist_root(deal, p->class_parent)) return nullptr;
    k = p;
  }
}

int cm_class_belongs_prorata_by_group(cmop deal, classp c) {
  classp k = c->class_po_related_senior ? c->class_po_related_senior : c;
  classp pbg = nullptr;
  // The class itself is tested first because the search below looks only at ancestors.
  if (k->class_writedown_bal == CMO_WDBAL_PRORATA_BY_GROUP) {
    pbg = k;
  } else if (classp under = cm_class_find_prorata_by_group_class(deal, k)) {
    // The search returns the class below the one wanted, and its parent was non-null there.
    pbg = under->class_parent;
  }
  return pbg && !(pbg->class_flags & CMO_CLF_GROUP_EXCEPT) ? 1 : 0;
}

// The class and its ancestors come first, nearest first, so an inherited formula wins over one
// found below.
classp cmo_get_support_formula_source_class(cmop deal, classp c, int no_descend) {
  for (classp k = c; k; k = k->class_parent)
    if (k->class_support_basis_expr) return k;
  if (no_descend) return nullptr;
  if (c->class_nsub > 0 && c->class_vsub[0]->class_support_basis_expr) return c->class_vsub[0];
  if (c->class_ncombine > 0)
    return cmo_get_support_formula_source_class(deal, c->class_vcombine[0], 0);
  return nullptr;
}
