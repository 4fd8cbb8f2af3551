// The CREDIT_SUPPORT_BASIS record and the check of the support basis (see
// parser/tranches/credit_support_basis.h).
#include "parser/tranches/credit_support_basis.h"

#include <algorithm>
#include <string>
#include <vector>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/class_tree.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/record/deal_alloc.h"
#include "expr/parseval.h"
#include "parser/front/expr_prepare.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"

// Reads the deal's choice of credit support basis and turns it into a checked list of support
// basis groups. The record handler stores a code made of bit flags on the credit model, with a
// formula for the formula kinds. cm_validate_credit_support_basis then works from that code: it
// supplies a default, builds the group list for a group basis, marks the groups with their role
// and tests the result.
const char CMO_MSG_CSB_GROUPS_NOT_DECLARED[] =
    "CREDIT_SUPPORT_BASIS is CREDIT_BASIS_GROUP_xxx, but support groups are not declared.";
const char CMO_MSG_CSB_NOT_INDEPENDENT[] =
    "Support basis groups must be independent: group %s is contained in group %s";
const char CMO_MSG_CSB_MULTIPLY_CONTAINED[] =
    "Invalid support basis group list: group %d is contained in multiple groups";
const char CMO_MSG_CSB_SHARE_COLLBAL[] =
    "CREDIT_SUPPORT_BASIS SHARE_COLLBAL requires class ROOT to be WRITEDOWN_BAL PRORATA";

const char *const cmo_credit_support_basis_names[] = {
    "AMB",           "AMB_COLLBAL",       "DEAL",          "POOL_REMIC",
    "FORMULA",       "FORMULA_WITH_OC",   "GROUP_AMB",     "GROUP_DEAL",
    "GROUP_CROSSED", "GROUP_AMB_CROSSED", "SHARE_COLLBAL", nullptr};
// Runs parallel to the names, so both arrays must change together: GROUP_CROSSED is entry 8 in
// each and gives 10. Codes combine bits: FORMULA_WITH_OC is 160 = 128 + 32 and shares 32 with
// FORMULA.
const uint16_t cmo_credit_support_basis_codes[] = {5, 5, 1, 16, 32, 160, 6, 2, 10, 14, 64};

namespace {

constexpr int32_t kWholeWord = 2;

// A group as the messages write it: its name, else its number.
std::string group_label(cmop deal, int32_t no) {
  const group *g = cm_group_at(deal, no);
  if (g && g->gp_name.text[0]) return cm_longname(&g->gp_name);
  return std::to_string(no);
}

// The groups a GROUP basis measures support over, from the root class and the root group.
std::vector<int32_t> basis_groups(cmop deal) {
  const classp root = deal->items.cmo_root_classp;
  const group *rg = deal->grp.cmo_root_group;
  std::vector<int32_t> out;
  if (cm_is_rootlist_root(deal, root)) {
    const int32_t nconst = rg ? rg->gp_nsubgroups : 0;
    // The children give the groups when they are as many as the root group's subgroups, or when
    // the root kind is not ROOT. With 3 children and 2 subgroups under kind ROOT, the 2 subgroups
    // are taken instead.
    if (root->class_nsub == nconst || deal->grp.cmo_root_kind != CMO_ROOT_KIND_ROOT) {
      for (int32_t i = 0; i < root->class_nsub; ++i) {
        const int32_t g = cm_rootlist_child_group(deal, i);
        // A negative group ends the list here; the groups found before it are kept.
        if (g < 0) break;
        out.push_back(g);
      }
    } else {
      out.assign(rg->gp_vsubgroups, rg->gp_vsubgroups + nconst);
    }
    return out;
  }
  if (!deal->parent && root && root->class_nsub > 1)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", CMO_MSG_CSB_GROUPS_NOT_DECLARED);
  return {0};
}

// The list becomes the basis groups, followed by the SUPPORT_BASIS GROUP groups of classes that
// are not among them.
void build_list(cmop deal) {
  cmo_items &it = deal->items;
  // Basis groups come first and groups already stored follow without repeats: {1, 2} with {2, 5}
  // stored gives {1, 2, 5}. The stored array is read into this copy before it is released below.
  std::vector<int32_t> list = basis_groups(deal);
  for (int16_t i = 0; i < it.cmo_nsupport_basis_groups; ++i)
    if (std::find(list.begin(), list.end(), it.cmo_support_basis_groups[i]) == list.end())
      list.push_back(it.cmo_support_basis_groups[i]);
  cmo_release(deal, it.cmo_support_basis_groups);
  it.cmo_nsupport_basis_groups = 0;
  for (int32_t g : list)
    if (!cmo_append_vect(deal, it.cmo_support_basis_groups, it.cmo_nsupport_basis_groups,
                         static_cast<int16_t>(g), 4))
      return;
}

// Looks for a group that lies in a later group of the list. Without a crossed basis each such pair
// is reported, unless the contained group has note names. With a crossed basis one containing
// group besides group 0 is allowed: 4 inside 0 and 6 passes, 4 inside 6 and 7 is reported.
void independence(cmop deal, uint16_t code) {
  const cmo_items &it = deal->items;
  const int32_t n = it.cmo_nsupport_basis_groups;
  if (n < 2 || deal->parent) return;
  for (int32_t i = 0; i < n; ++i) {
    const int32_t a = it.cmo_support_basis_groups[i];
    const group *ga = cm_group_at(deal, a);
    const bool note = ga && ga->gp_npnote_names > 0;
    int32_t containing = 0;
    for (int32_t j = i + 1; j < n; ++j) {
      const int32_t b = it.cmo_support_basis_groups[j];
      if (!cm_group_is_in_groupX(deal, a, b, 0)) continue;
      if (b != 0) ++containing;
      if (!(code & CMO_CSB_CROSSED) && !note)
        cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_CSB_NOT_INDEPENDENT,
                          group_label(deal, a).c_str(), group_label(deal, b).c_str());
    }
    if ((code & CMO_CSB_CROSSED) && containing > 1)
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_CSB_MULTIPLY_CONTAINED, a);
  }
}

} // namespace

int cm_pars_credit_support_basis(cmop deal, int32_t) {
  const int32_t k =
      pars_ith_name_from_list2(deal, cmo_credit_support_basis_names, 0, 1, kWholeWord, -1);
  if (k < 0) return 0;
  cmo_credit_model &m = deal->credit_model;
  m.cmo_credit_support_basis = cmo_credit_support_basis_codes[k];
  if (!(m.cmo_credit_support_basis & CMO_CSB_FORMULA)) return 0;
  pars_maybe_char(deal, '=');
  exprp e = cm_pars_expr_full(deal, nullptr, nullptr, 1, 1, 0);
  // The old formula is freed once the new one has been read. ORIG falls back to 0.0 when absent,
  // so an earlier record's number does not carry over.
  if (m.cmo_csb_formula) free_expr_unlink(m.cmo_csb_formula);
  m.cmo_csb_formula = e;
  m.cmo_csb_orig = pars_maybe_word(deal, "ORIG") ? pars_dbl(deal) : 0.0;
  return 0;
}

void cm_validate_credit_support_basis(cmop deal) {
  cmo_credit_model &m = deal->credit_model;
  const classp root = deal->items.cmo_root_classp;
  if (m.cmo_credit_support_basis == 0) m.cmo_credit_support_basis = cm_is_rootlist_root(deal, root) ? 6 : 5;
  const uint16_t code = m.cmo_credit_support_basis;
  if (!m.support_groups_built && (code & CMO_CSB_GROUP)) {
    build_list(deal);
    m.support_groups_built = 1;
  }
  const cmo_items &it = deal->items;
  const int32_t n = it.cmo_nsupport_basis_groups;
  // With an empty list, max(n, 1) still gives one turn, in which group 0 takes the support role.
  for (int32_t i = 0; i < std::max(n, 1); ++i)
    if (group *g = cm_resolve_groupno(deal, n > 0 ? it.cmo_support_basis_groups[i] : 0))
      g->gp_support_role = 1;
  // The list and the roles are set whatever the checking level; just the tests below depend on
  // EXTENDED.
  if (!cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) return;
  independence(deal, code);
  if (code == CMO_CSB_SHARE_COLLBAL && root && !(root->class_writedown_bal & 1))
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, "%s", CMO_MSG_CSB_SHARE_COLLBAL);
}
