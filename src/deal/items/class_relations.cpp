// The class relations and tree models of the class credit model (see
// deal/items/class_relations.h).
#include "deal/items/class_relations.h"

#include <algorithm>
#include <vector>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/class_tree.h"
#include "deal/items/credits.h"
#include "deal/items/entity_names.h"
#include "deal/items/exchanges.h"
#include "deal/items/group_balances.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/standardized_vars.h"
#include "deal/items/support_groups.h"
#include "deal/record/deal_alloc.h"

const char CMO_MSG_NEXT_JUNIOR_LOOP[] =
    "Circular reference in class_next_junior chain (at class %s)";
const char CMO_MSG_NO_SENIOR_FOR_PO[] = "Could not find matching senior class for PO class %s";
const char CMO_MSG_PO_ALREADY_PROMOTED[] =
    "promoting PO class %s to class %s, but it is already promoted to class %s";
const char CMO_MSG_PBG_BASIS[] =
    "PRORATA_BY_GROUP must have CREDIT_SUPPORT_BASIS DEAL|GROUP_DEAL|COLL_AMB|GROUP_AMB (%d)";
const char CMO_MSG_PBG_METHOD[] = "PRORATA_BY_GROUP without BASIS_TYPE_OC_Y/BASIS_TYPE_GROUP_LOSS";
const char CMO_MSG_PBG_EXPLICIT_SUPPORT[] =
    "class %s under PRORATA_BY_GROUP may not have explicit SUPPORT_CLASSES or SUPPORT_CREDITS";
const char CMO_MSG_PBG_NO_ORIG_COLL_BAL[] =
    "PRORATA_BY_GROUP must have STANDARDVAR_ORIG_COLL_BAL %12.2f defined for group %s";
const char CMO_MSG_PBG_BAD_TAG[] = "PRORATA_BY_GROUP subclass %s is incorrectly tagged with group %d";
const char CMO_MSG_PBG_OVERLAP_CLASSES[] =
    "PRORATA_BY_GROUP (class %s) has overlapping group tags for subclass %s (group %d) and "
    "subclass %s (group %d)";
const char CMO_MSG_PBG_OVERLAP_GROUPS[] =
    "PRORATA_BY_GROUP has overlapping group tags for (group %d) and (group %d)";
const char CMO_MSG_IMPROPER_SOURCE_TRANCHE[] =
    "Internal error: improper reference to tranche in credit support calculation";
const char CMO_MSG_MEZ_JUN_AND_SEN[] =
    "Prorata class %s has both subordinate (\"%s\")(MEZ/JUN) and senior subclass tranche types "
    "%s(SEN)";

namespace {

// Position of the SEN mark among a block's whole-loan marks.
constexpr int32_t kWlSenior = 1;

// Bits of class_flags; kNoSupport is also tested against a block's blk_flags in tagged_subclass.
constexpr uint16_t kNoSupport = CMO_CLF_NO_SUPPORT;              // 0x1
constexpr uint16_t kSupportBal = CMO_CLF_SUPPORT_BAL;            // 0x4
constexpr uint16_t kPlainSupportBal = CMO_CLF_PLAIN_SUPPORT_BAL; // 0x800
constexpr uint16_t kSupportClasses = CMO_CLF_SUPPORT_CLASSES;    // 0x200
constexpr uint16_t kGroupExcept = CMO_CLF_GROUP_EXCEPT;          // 0x1000
// Credit-support methods of a group or the deal.
constexpr int8_t kMethodOcy = -3;
constexpr int8_t kMethodGroupLoss = -4;
// Tranche flags: its own place in a class tree; what a tranche takes from its source tranche.
constexpr uint16_t kOwnTreePlace = 0x100;
constexpr uint16_t kLentTrancheFlags = 0x97;
// The room a CREDIT_OCY_GROUPS list made from the group tags starts with.
constexpr int32_t kOcyGroupsStart = 10;

cmo_relation_matrix &matrix(cmop deal) { return deal->credit_model.cmo_class_relations; }

// Guards each access to the relation matrix: a NULL class or a number outside 0 to n-1 makes put
// do nothing and get return 0, so callers need no range test of their own.
bool in_matrix(cmop deal, const cmo_class *c) {
  return c && c->class_no >= 0 && c->class_no < matrix(deal).n;
}

void put(cmop deal, const cmo_class *a, const cmo_class *b, uint8_t code) {
  if (in_matrix(deal, a) && in_matrix(deal, b)) matrix(deal)[a->class_no][b->class_no] = code;
}

uint8_t get(cmop deal, const cmo_class *a, const cmo_class *b) {
  return in_matrix(deal, a) && in_matrix(deal, b) ? matrix(deal)[a->class_no][b->class_no] : 0;
}

void together(cmop deal, const cmo_class *a, const cmo_class *b) {
  put(deal, a, b, CMO_REL_TOGETHER);
  put(deal, b, a, CMO_REL_TOGETHER);
}

// These two test single bits, so one writedown code can satisfy either or both, whereas pbg
// compares the whole code.
bool prorata(const cmo_class *c) { return (c->class_writedown_bal & 1) != 0; }
bool subordinate(const cmo_class *c) { return (c->class_writedown_bal & 2) != 0; }
bool pbg(const cmo_class *c) { return c->class_writedown_bal == CMO_WDBAL_PRORATA_BY_GROUP; }

bool limited_reporting(cmop deal) {
  return deal->credit_model.cmo_credit_support_reporting_limited;
}

bool po_or_xrs_io(const cmo_class *c) { return cm_class_is_po(c) || cm_class_is_xrs_io(c); }

const char *name_of(const cmo_class *c) { return cm_longname(&c->class_name); }

// The subtree model's next junior named by SUPPORT_CLASSES.
void support_classes_junior(classp c) {
  // The last listed class is taken if it already has a next junior of its own, otherwise the
  // first. For a list M1, M2, M3 the result is M3 when M3 has a next junior and M1 when it has
  // none.
  if (c->class_nsupport_classes < 1) return;
  classp last = c->class_vsupport_classes[c->class_nsupport_classes - 1];
  classp j = last->class_next_junior ? last : c->class_vsupport_classes[0];
  c->class_next_junior = j;
  c->class_flags |= j->class_flags & kSupportBal;
  j->class_flags |= CMO_CLF_IS_NEXT_JUNIOR;
}

// The pro rata head of subclass s of c.
void prorata_head(classp c, classp s) {
  // A subclass with a plain support balance below a class with a support balance heads itself.
  // Failing that, it shares the head of c unless c has the plain flag, in which case the head is c
  // when pro rata and the subclass otherwise.
  if ((s->class_flags & kPlainSupportBal) && (c->class_flags & kSupportBal)) {
    s->class_prorata_head = s;
  } else if (!(c->class_flags & kPlainSupportBal)) {
    s->class_prorata_head = c->class_prorata_head;
  } else {
    s->class_prorata_head = prorata(c) ? c : s;
  }
}

// Flags and next junior of subclass s of c (the i-th, with r the running sibling).
void subclass_junior(classp c, classp s, bool last, classp r) {
  if (s->class_flags & kNoSupport) return;
  // All subclasses of a pro rata class share its support flags, but in other classes only the last
  // one does, since the earlier siblings are supported by the ones after them.
  if (prorata(c) || last) s->class_flags |= c->class_flags & (kSupportBal | kSupportClasses);
  s->class_flags |= c->class_flags & (CMO_CLF_BASIS_EXPR | CMO_CLF_BASIS_GROUP);
  // Support named on the subclass itself, or a plain support balance, keeps it out of the sibling
  // chain, so its next junior is left as it stands.
  if ((s->class_flags & kPlainSupportBal) || s->class_nsupport_credits > 0 ||
      (s->class_nsupport_classes > 0 && s->class_ncombine == 0))
    return;
  // With no running sibling, nothing regular lies below s inside c, or c is pro rata; s then takes
  // over the next junior of c unless it already has one.
  if (!r) {
    if (!s->class_next_junior) s->class_next_junior = c->class_next_junior;
    if (s->class_next_junior) s->class_next_junior->class_flags |= CMO_CLF_IS_NEXT_JUNIOR;
    // The support-balance flag goes up to c first and then back down, so afterwards both have it
    // if either had it.
    c->class_flags |= s->class_flags & kSupportBal;
    s->class_flags |= c->class_flags & kSupportBal;
    return;
  }
  if (!(r->class_flags & kNoSupport)) {
    if (!s->class_next_junior) s->class_next_junior = r;
    r->class_flags |= CMO_CLF_IS_NEXT_JUNIOR;
  } else {
    s->class_next_junior = nullptr;
  }
  s->class_flags |= r->class_flags & kSupportBal;
}

// A method set on the group wins over the deal's; g may be NULL, which gives the deal's method.
// Zero means neither has one.
int8_t group_method(cmop deal, group *g) {
  if (g && g->gp_cs_method) return g->gp_cs_method;
  return deal->credit_model.cmo_credit_support_method;
}

// MODERATE: a group a PRORATA_BY_GROUP class measures must have its original collateral balance
// as a standardized variable.
void check_orig_coll_bal_var(cmop deal, int32_t groupno) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_MODERATE)) return;
  if (cm_check_exist_stdvar(deal, CMO_STD_ORIG_COLL_BAL, groupno)) return;
  const double bal = cm_coll_orig_bal(deal, groupno);
  cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_PBG_NO_ORIG_COLL_BAL, bal,
                    cm_entity_name(deal, CMO_ENTITY_GROUP, groupno).c_str());
}

// A subclass of a PRORATA_BY_GROUP class that carries a tag: it has a credit-bearing block (not
// notional, of a declared or EXCHANGE tranche, credit-modelled) and rides with no senior class.
bool tagged_subclass(cmop deal, classp s) {
  bool bearing = false;
  for (int16_t i = 0; i < s->class_nblocks && !bearing; ++i) {
    const block *b = s->class_vblocks[i];
    bearing = b && !b->blk_notional && (b->blk_declared || b->blk_tr_kind == CMO_TK_EXCHANGE) &&
              !(b->blk_flags & kNoSupport);
  }
  // Called with reporting off, since finding no senior is a normal answer here and must not raise
  // an error.
  return bearing && !cm_xrs_class_promote_to_class(deal, s, 0);
}

// The group tags of the subclasses (their support groups); the first time they become
// the group's CREDIT_OCY_GROUPS list.
void check_group_tags(cmop deal, classp c, group *g) {
  // With a list already given and the error-check level too low, neither filling nor checking
  // remains to be done.
  if (g->gp_credit_ocy_groups && !cm_errchk_applies(deal, CMO_ERRCHK_MODERATE)) return;
  check_orig_coll_bal_var(deal, g->gp_no);
  // Decided before the allocation, because afterwards the pointer is set and the new list would
  // look like one that was already given.
  const bool fill = !g->gp_credit_ocy_groups;
  if (fill && !(g->gp_credit_ocy_groups = cmo_alloc_vector<group *>(deal, kOcyGroupsStart)))
    return;
  for (int32_t i = 0; i < c->class_nsub; ++i) {
    classp s = c->class_vsub[i];
    if (!s || !tagged_subclass(deal, s)) continue;
    const int32_t tag = s->class_support_groupno;
    if (tag == 0 || tag == g->gp_no)
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_PBG_BAD_TAG, name_of(s), tag);
    // A given list is left unchanged: its tags are only checked, and t stays NULL, so nothing is
    // appended.
    if (group *t = fill ? cm_group_at(deal, tag) : nullptr)
      cmo_append_vect(deal, g->gp_credit_ocy_groups, g->gp_ncredit_ocy_groups, t, kOcyGroupsStart);
    check_orig_coll_bal_var(deal, tag);
  }
}

// The subtree model of a PRORATA_BY_GROUP class.
void prorata_by_group(cmop deal, classp c) {
  // Each class found marks its parent and c, and the search restarts from that parent, so with
  // nested by-group classes every level found on the way up is marked.
  for (classp k = c, under; (under = cm_class_find_prorata_by_group_class(deal, k));
       k = under->class_parent) {
    under->class_parent->class_flags |= kGroupExcept;
    c->class_flags |= kGroupExcept;
  }
  const uint16_t basis = deal->credit_model.cmo_credit_support_basis;
  if (basis != 1 && basis != 2 && basis != 5 && basis != 6)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_PBG_BASIS, basis);
  group *g = cm_resolve_groupno(deal, c->class_support_basis_group);
  if (!g) return;
  int8_t method = group_method(deal, g);
  if (method == 0) {
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, "%s", CMO_MSG_PBG_METHOD);
    // Without a method on the group or the deal, group loss is assumed, so that the test below
    // lets the class through and the tag list is still made.
    method = kMethodGroupLoss;
  }
  if (method != kMethodOcy && method != kMethodGroupLoss) return;
  // Stored on the group so that support_group, which runs next for the class, and later lookups
  // through group_method find this method.
  g->gp_cs_method = method;
  check_group_tags(deal, c, g);
  if (g->gp_credit_ocy_groups && cm_errchk_applies(deal, CMO_ERRCHK_MODERATE))
    cm_validate_ocy_groups_strv(deal, c, g);
}

// The support group, and the subordinate mark of a next junior in another group.
void support_group(cmop deal, classp c) {
  if (deal->credit_model.cmo_credit_support_basis & CMO_CSB_CROSSED) {
    // Under a crossed basis the support group comes from the lookup alone, and the group's method
    // and the next junior are left untouched.
    c->class_support_groupno = static_cast<int16_t>(cm_get_support_groupno(deal, c->class_groupno));
    return;
  }
  // The mark is set when a more senior class was handled with this one as its next junior, or that
  // one's subclass; the support group is then left as it stands.
  if (c->class_is_subordinate) return;
  group *g = cm_group_at(deal, c->class_support_basis_group);
  const int8_t method = group_method(deal, g);
  // Writes the resolved method back, so a group without one takes on the deal's method from here
  // on.
  if (g) g->gp_cs_method = method;
  if (method == 0) return;
  c->class_support_groupno = c->class_groupno;
  classp n = c->class_next_junior;
  // Only a class measured on another group than its own goes on to mark its junior: a class in
  // group 2 measured on group 1 does, one in group 2 measured on group 2 does not.
  if (!n || c->class_support_groupno == c->class_support_basis_group) return;
  const bool c_strip = c->class_nblocks > 0 && c->class_vblocks[0]->blk_xrs_strip != 0;
  const bool n_strip = n->class_nblocks > 0 && n->class_vblocks[0]->blk_xrs_strip != 0;
  // The junior must be measured on its own support group and be neither notional nor, by its first
  // block, a strip. Its groups are already filled if it is a later sibling, because subclasses are
  // handled from last to first.
  if (c_strip || n_strip || n->class_support_groupno != n->class_support_basis_group ||
      n->class_notional_kind != 0)
    return;
  n->class_is_subordinate = 1;
  // The mark reaches the junior's direct subclasses only; deeper levels are not visited.
  for (int32_t i = 0; i < n->class_nsub; ++i) n->class_vsub[i]->class_is_subordinate = 1;
}

// The tree model's reporting marks of a combine class.
void reporting_marks(classp t) {
  if (t->class_ncombine < 1) return;
  const uint8_t type = t->class_combine_type;
  if (type == 1 || type == 3 || type == 5 || type > 10) return;
  bool sub_special = false, combined_special = false;
  for (int32_t i = 0; i < t->class_nsub; ++i)
    sub_special |= t->class_vsub[i]->class_only_special_tranches != 0;
  for (int16_t i = 0; i < t->class_ncombine; ++i)
    combined_special |= t->class_vcombine[i]->class_only_special_tranches != 0;
  // A PNOTE class always passes. Another type passes only if some combined class holds only
  // special tranches and no subclass of its own does.
  if (type != CMO_COMBINE_PNOTE && (sub_special || !combined_special)) return;
  t->class_is_support_class = 1;
  // The mark moves to the combine class, so the classes it combines lose it; the combine class's
  // subclasses receive it later in cm_build_subtree_credit_model.
  for (int16_t i = 0; i < t->class_ncombine; ++i) t->class_vcombine[i]->class_is_support_class = 0;
  if (type != CMO_COMBINE_PNOTE) t->class_prorata_head = t->class_vcombine[0]->class_prorata_head;
}

// The tree model's source group and next junior common to the combined classes,
// handed down the combine class's own subclasses.
void combined_junior(classp t) {
  bool first = true;
  int32_t source = 0;
  classp junior = nullptr;
  uint8_t types = 0xff;
  for (int16_t i = 0; i < t->class_ncombine; ++i) {
    const classp m = t->class_vcombine[i];
    // Notional members have no say in the common source group or next junior.
    if (m->class_notional_kind != 0) continue;
    t->class_flags |= m->class_flags & CMO_CLF_BASIS_EXPR;
    if (first) {
      source = m->class_support_basis_group;
      junior = m->class_next_junior;
      first = false;
    } else if (m->class_support_basis_group == source) {
      // If the candidate is itself a member, the walk steps past it. For members A and B, where A
      // has next junior B and B has C, the candidate goes from B to C. Were A to have M and B to
      // have N, none would be left.
      if (junior == m)
        junior = m->class_next_junior;
      else if (junior != m->class_next_junior)
        junior = nullptr;
    } else {
      // A second source group rules out a common junior for good: the subtree model stores 0 for a
      // negative source, so -1 does not match the group of a member it has modelled.
      source = -1;
      junior = nullptr;
    }
    types &= m->class_writedown_bal_ancestor_types;
    t->class_writedown_bal_ancestor_types |= types;
  }
  if (t->class_nsub == 0) {
    t->class_next_junior = junior;
    return;
  }
  // Fills from the most junior subclass up. With subclasses A, B, C and common junior J, all still
  // unset, a subordinate class gives C to J, B to C and A to B; otherwise all three get J.
  classp run = junior;
  for (int32_t i = t->class_nsub - 1; i >= 0; --i) {
    const classp s = t->class_vsub[i];
    if (!s->class_next_junior && !(s->class_flags & (kPlainSupportBal | kSupportClasses)))
      s->class_next_junior = run;
    if (subordinate(t)) run = s;
    if (!s->class_prorata_head) s->class_prorata_head = t->class_prorata_head;
    s->class_writedown_bal_ancestor_types |= t->class_writedown_bal_ancestor_types;
  }
}

// A combine class of one block that combines one class of at most one block lends
// its block's tranche the credit-support settings of the combined class's tranche.
void combined_source_tranche(cmop deal, classp t) {
  if (t->class_ncombine != 1 || t->class_nsub > 1 || t->class_nblocks != 1 ||
      (t->class_role_bits & CMO_CLASS_PSEUDO))
    return;
  const classp m = t->class_vcombine[0];
  if (!m || m->class_nblocks > 1) return;
  const blkp own = t->class_vblocks[0];
  const blkp first = m->class_nblocks > 0 ? m->class_vblocks[0] : nullptr;
  trp tr = own ? own->blk_trp : nullptr;
  const tranche *src = first ? first->blk_trp : nullptr;
  // Both tranches must exist, and the source must be numbered 1 or higher, before its number is
  // recorded.
  if (!tr || !src || src->t_trno < 1) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_IMPROPER_SOURCE_TRANCHE);
    return;
  }
  // A tranche with its own place in a class tree keeps its settings, so nothing is lent to it.
  if (tr->t_cs_flags & kOwnTreePlace) return;
  tr->t_cs_src_trancheno = src->t_trno;
  // Only the bits in the mask are lent, and they are added to the tranche's own flags rather than
  // replacing them.
  tr->t_cs_flags |= src->t_cs_flags & kLentTrancheFlags;
}

// Relations among the subclasses of C.
void sibling_relations(cmop deal, classp c) {
  const int32_t r = prorata(c) ? CMO_REL_TOGETHER : CMO_REL_SENIOR;
  classp anchor = nullptr;
  for (int32_t i = 0; i < c->class_nsub; ++i) {
    const classp s = c->class_vsub[i];
    if (s->class_nsupport_classes > 0) {
      // A subclass with explicit support classes is senior to just those; the continue keeps it
      // from starting relations to its later siblings.
      for (int16_t k = 0; k < s->class_nsupport_classes; ++k)
        set_class_support_matrix_relation(deal, s, s->class_vsupport_classes[k], CMO_REL_SENIOR);
      continue;
    }
    // Subclasses ahead of the first regular one start no relations. Later, s equals anchor exactly
    // when s is regular itself.
    if (cm_class_is_regular(s)) anchor = s;
    if (!anchor) continue;
    for (int32_t j = i + 1; j < c->class_nsub; ++j) {
      const classp t = c->class_vsub[j];
      // In a class that is not pro rata, with A regular, P a PO and B regular in that order, A and
      // P are together, A is senior to B, and P is senior to B as well.
      if (!cm_class_is_po(t))
        set_class_support_matrix_relation(deal, s, t, r);
      else if (s == anchor || cm_class_is_po(s))
        set_class_support_matrix_relation(deal, s, t, CMO_REL_TOGETHER);
      else
        set_class_support_matrix_relation(deal, t, s, r);
    }
  }
}

// SUPPORT_CLASSES of C itself, and the classes with the same support list.
void support_class_relations(cmop deal, classp c) {
  if (c->class_nsupport_classes < 1) return;
  for (int16_t k = 0; k < c->class_nsupport_classes; ++k)
    set_class_support_matrix_relation(deal, c, c->class_vsupport_classes[k], CMO_REL_SENIOR);
  // Looks only at classes further along the deal's list, so each pair is tried once, and only
  // where neither direction has a relation yet.
  for (classp d = c->class_next; d; d = d->class_next)
    if (d->class_nsupport_classes == c->class_nsupport_classes &&
        d->class_vsupport_classes[0] == c->class_vsupport_classes[0] && get(deal, c, d) == 0 &&
        get(deal, d, c) == 0)
      set_class_support_matrix_relation(deal, c, d, CMO_REL_TOGETHER);
}

// Explicit support under a PRORATA_BY_GROUP class.
void explicit_support_under_pbg(cmop deal, classp c) {
  if ((c->class_nsupport_classes < 1 && c->class_nsupport_credits < 1) ||
      !cm_class_belongs_prorata_by_group(deal, c))
    return;
  if (c->class_parent && pbg(c->class_parent))
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_PBG_EXPLICIT_SUPPORT, c->class_name.text);
  if (pbg(c)) {
    // The exception mark goes on the by-group class itself, or else on the parent of the class
    // found above c; cm_build_subtree_credit_model passes the same mark upward.
    c->class_flags |= kGroupExcept;
  } else if (classp under = cm_class_find_prorata_by_group_class(deal, c)) {
    under->class_parent->class_flags |= kGroupExcept;
  }
}

// A block counts as covered for the MEZ/JUN check when an enhancement with claim buckets (buckets
// of blocks) marks it.
bool covered_by_bucket_credit(cmop deal, const block *b) {
  if (!b->blk_credit_enhanced) return false;
  const cmo_items &it = deal->items;
  // blk_credit_enhanced is indexed like the deal's credit list, and one marked enhancement with
  // claim buckets is enough.
  for (int32_t k = 0; k < it.n_credits; ++k)
    if (b->blk_credit_enhanced[k] && it.credits[k] && it.credits[k]->cr_claim_buckets) return true;
  return false;
}

// The first tagged subclass of c with that support group other than `skip`, or NULL.
classp tagged_with(cmop deal, classp c, int32_t groupno, classp skip) {
  // The `skip` argument lets cm_validate_ocy_groups_strv ask for a second class distinct from the
  // one it already found.
  for (int32_t i = 0; i < c->class_nsub; ++i) {
    classp s = c->class_vsub[i];
    if (s && s != skip && s->class_support_groupno == groupno && tagged_subclass(deal, s))
      return s;
  }
  return nullptr;
}

// Group `sg` is associated with group g (its association map has bit 1 or 2 for g); a group is
// associated with itself.
bool group_matches(cmop deal, int32_t sg, int32_t g) {
  if (sg == g) return true;
  const group *rec = cm_resolve_groupno(deal, sg);
  // The association map is indexed by group number, so g is held to 0 through max_groupno before
  // the read; a missing group or map means no match.
  return rec && rec->g_assoc && g >= 0 && g <= deal->max_groupno && (rec->g_assoc[g] & 3) != 0;
}

// A support group of 0 counts as not set, and the group the class is measured on stands in for it.
int32_t tag_of(const cmo_class *c) {
  return c->class_support_groupno ? c->class_support_groupno : c->class_support_basis_group;
}

// The promotion's candidate senior under parent p for target group g.
classp promotion_candidate(cmop deal, classp p, int32_t g) {
  classp cand = nullptr;
  for (int32_t i = 0; i < p->class_nsub; ++i) {
    const classp s = p->class_vsub[i];
    if (!cm_class_is_regular(s) || (s->class_flags & kNoSupport)) continue;
    const bool m = group_matches(deal, s->class_support_groupno, g);
    // The first regular subclass is kept as a fallback even without a match, and only a matching
    // one may replace it. For group 2 with S1 in unrelated group 1 and S2 in group 2, S1 is held
    // first and S2 is returned.
    if (cand && !m) continue;
    cand = s;
    // Target group 0 directly below the deal's root accepts the first regular subclass; any other
    // target stops at an exact group.
    if ((g == 0 && p == deal->items.cmo_root_classp) || (g != 0 && g == tag_of(s))) break;
    // A by-group candidate is opened so that its subclass for the target group is chosen; if none
    // matches, the by-group class itself stays the candidate. Either way the search ends here.
    if (pbg(s)) {
      for (int32_t k = 0; k < s->class_nsub; ++k) {
        const classp t = s->class_vsub[k];
        if (group_matches(deal, t->class_support_groupno, g) && !class_is_pure_notional(t)) {
          cand = t;
          break;
        }
      }
      break;
    }
    if (m) break;
  }
  // Below a by-group parent an unmatched fallback is not good enough, so the parent itself becomes
  // the senior.
  if (pbg(p)) return cand && group_matches(deal, cand->class_support_groupno, g) ? cand : p;
  return cand;
}

} // namespace

bool cm_class_is_po(const cmo_class *c) {
  if (c->class_writedown_limit != CMO_WDLIMIT_OPTIMAL &&
      c->class_writedown_limit != CMO_WDLIMIT_BALANCE)
    return false;
  if (c->class_nblocks < 1) return false;
  const block *b = c->class_vblocks[0];
  // The first block decides for the whole class: either a strip code of -1, or a fixed zero
  // original coupon in a class that is purely PO.
  return (b->blk_origcpn == 0.0 && !b->blk_float && class_is_pure_po(c)) || b->blk_xrs_strip == -1;
}

bool cm_class_is_xrs_io(const cmo_class *c) {
  if (c->class_writedown_limit != CMO_WDLIMIT_OPTIMAL &&
      c->class_writedown_limit != CMO_WDLIMIT_BALANCE)
    return false;
  if (c->class_nblocks < 1) return false;
  const block *b = c->class_vblocks[0];
  return b->blk_xrs_strip == -2 || (b->blk_xrs_strip == 3 && b->blk_notional != 0);
}

// Whatever the other tests do not claim is regular, so a class without blocks is regular unless it
// is purely notional.
bool cm_class_is_regular(const cmo_class *c) {
  return !cm_class_is_po(c) && !cm_class_is_xrs_io(c) && !class_is_pure_notional(c);
}

// Applies the relation to a, b and every pair drawn from their two subtrees. A refusal covers just
// the pair at hand: the recursion still goes on, so subclasses are judged by their own flags.
void set_class_support_matrix_relation(cmop deal, classp a, classp b, int32_t code) {
  const bool skip = (a->class_parent && cm_is_rootlist_root(deal, a->class_parent) &&
                     b->class_parent == a->class_parent) ||
                    (a->class_flags & kPlainSupportBal) ||
                    (!limited_reporting(deal) &&
                     ((a->class_flags & kNoSupport) || (b->class_flags & kNoSupport))) ||
                    (code == CMO_REL_TOGETHER && (b->class_flags & kPlainSupportBal)) ||
                    b->class_notional_kind != 0 || get(deal, a, b) == CMO_REL_SENIOR ||
                    get(deal, b, a) == CMO_REL_SENIOR;
  if (!skip) {
    put(deal, a, b, static_cast<uint8_t>(code));
    if (code == CMO_REL_TOGETHER) put(deal, b, a, CMO_REL_TOGETHER);
    // Seniority runs one way, so an earlier TOGETHER in the opposite direction has to be cleared.
    if (code == CMO_REL_SENIOR) put(deal, b, a, CMO_REL_NONE);
  }
  for (int32_t i = 0; i < a->class_nsub; ++i)
    set_class_support_matrix_relation(deal, a->class_vsub[i], b, code);
  // Pairs of subclasses are reached by both loops and so more than once; the repeat is refused or
  // writes the same code again.
  for (int32_t i = 0; i < b->class_nsub; ++i)
    set_class_support_matrix_relation(deal, a, b->class_vsub[i], code);
}

void cm_build_subtree_credit_model(cmop deal, classp c) {
  // A root list is no credit class: it gets no relations, head or groups, and each of its
  // subclasses is modelled as a tree of its own.
  if (cm_is_rootlist_root(deal, c)) {
    for (int32_t i = 0; i < c->class_nsub; ++i)
      cm_build_subtree_credit_model(deal, c->class_vsub[i]);
    return;
  }
  for (classp a = c->class_parent; a && a != deal->items.cmo_root_classp; a = a->class_parent)
    together(deal, c, a);
  put(deal, c, c, CMO_REL_TOGETHER);
  // Set before the subclass loop, since prorata_head hands this head to the subclasses.
  if (prorata(c) && !c->class_prorata_head) c->class_prorata_head = c;
  // Must also precede the loop, because a subclass without a junior sibling takes over the next
  // junior of c.
  support_classes_junior(c);
  if (!c->class_parent) c->class_tree_top = c;
  classp running = nullptr;
  // Goes from the last subclass to the first, so the more junior siblings and their trees are
  // finished before a senior one links to them.
  for (int32_t i = c->class_nsub - 1; i >= 0; --i) {
    const classp s = c->class_vsub[i];
    // Filled before the recursion, so the writedown types of all levels above build up on the way
    // down.
    s->class_writedown_bal_ancestor_types |=
        c->class_writedown_bal | c->class_writedown_bal_ancestor_types;
    together(deal, c, s);
    if (c->class_is_support_class) s->class_is_support_class = c->class_is_support_class;
    s->class_tree_top = c->class_tree_top;
    prorata_head(c, s);
    subclass_junior(c, s, i == c->class_nsub - 1, running);
    // With A, B, a PO and C in a class that is not pro rata and nothing preset, C takes the junior
    // of c, the PO and B both take C, and A takes B. In a pro rata class the running sibling stays
    // NULL.
    if (!prorata(c) && cm_class_is_regular(s) && !(s->class_flags & kNoSupport)) running = s;
    cm_build_subtree_credit_model(deal, s);
    c->class_flags |= s->class_flags & kGroupExcept;
  }
  const int32_t source = cm_get_source_groupno(deal, c, CMO_SOURCE_CLASS, 0);
  // A negative answer from the source lookup is stored as 0.
  c->class_support_basis_group = static_cast<int16_t>(source < 0 ? 0 : source);
  // Comes before support_group, so the method it stores on the group is already there when
  // support_group resolves one.
  if (pbg(c)) prorata_by_group(deal, c);
  support_group(deal, c);
  if (c->class_support_groupno != 0)
    if (group *g = cm_resolve_groupno(deal, c->class_support_groupno)) g->gp_support_role = 2;
}

void cm_build_tree_credit_model(cmop deal, classp top) {
  // Runs first so that the support mark it sets on the top class is handed down by the subtree
  // model.
  reporting_marks(top);
  cm_build_subtree_credit_model(deal, top);
  if (top->class_ncombine > 0) {
    // Reads the next juniors and source groups of the combined classes, so their own trees must be
    // modelled before the tree of the combine class.
    combined_junior(top);
    combined_source_tranche(deal, top);
  }
  // Covers the whole deal's class list, not just this tree, so it is repeated for each tree
  // modelled; a SENIOR found earlier survives the repeat.
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next) {
    sibling_relations(deal, c);
    support_class_relations(deal, c);
    explicit_support_under_pbg(deal, c);
  }
}

void set_class_support_matrix_from_combine_class(cmop deal, classp k) {
  put(deal, k, k, CMO_REL_TOGETHER);
  for (int16_t i = 0; i < k->class_ncombine; ++i) {
    together(deal, k, k->class_vcombine[i]);
    set_class_support_matrix_relation(deal, k, k->class_vcombine[i], CMO_REL_TOGETHER);
  }
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next) {
    // Classes in k's own tree are left out, as are strips of interest and pure notionals, which
    // have no say here as members either.
    if (cm_class_is_xrs_io(c) || class_is_pure_notional(c) || c->class_tree_top == k) continue;
    // A promoted PO is judged by the relations of its senior, while the outcome is still recorded
    // for the PO itself.
    const classp x =
        cm_class_is_po(c) && c->class_po_related_senior ? c->class_po_related_senior : c;
    bool first = true;
    uint8_t r1 = 0, r2 = 0;
    for (int16_t i = 0; i < k->class_ncombine; ++i) {
      const classp m = k->class_vcombine[i];
      if (cm_class_is_xrs_io(m) || class_is_pure_notional(m)) continue;
      // r1 gathers the relation from the members to c and r2 the one from c to the members; a
      // member that is c itself counts as TOGETHER both ways.
      const uint8_t v1 = m == c ? uint8_t{CMO_REL_TOGETHER} : get(deal, m, x);
      const uint8_t v2 = m == c ? uint8_t{CMO_REL_TOGETHER} : get(deal, x, m);
      if (first) {
        r1 = v1;
        r2 = v2;
        first = false;
        // The first member that counts sets the starting values, since merging it with the initial
        // 0 would turn a SENIOR into NONE.
        continue;
      }
      const auto merge = [](uint8_t r, uint8_t v) -> uint8_t {
        // One TOGETHER decides the result, while SENIOR needs every member: SENIOR with SENIOR
        // stays SENIOR, SENIOR with no relation gives NONE, and SENIOR with TOGETHER gives
        // TOGETHER.
        if (r == CMO_REL_TOGETHER || v == CMO_REL_TOGETHER) return CMO_REL_TOGETHER;
        return r == CMO_REL_SENIOR && v == CMO_REL_SENIOR ? CMO_REL_SENIOR : CMO_REL_NONE;
      };
      r1 = merge(r1, v1);
      r2 = merge(r2, v2);
    }
    if (r1 == 0 && r2 == 0) continue;
    // A subordinate class is put together with k only if neither direction has a relation yet, and
    // its subclasses are not touched by this.
    if (r1 == CMO_REL_TOGETHER && c->class_is_subordinate) {
      if (get(deal, k, c) == 0 && get(deal, c, k) == 0) together(deal, k, c);
      continue;
    }
    if (r1 != 0 && get(deal, k, c) != CMO_REL_SENIOR) {
      // A SENIOR, or a relation to a pro rata class, is spread over both subtrees. Otherwise only
      // this one pair is written, as the subclasses of c come up in the list with relations of
      // their own.
      if (r1 == CMO_REL_SENIOR || prorata(c))
        set_class_support_matrix_relation(deal, k, c, r1);
      else
        put(deal, k, c, r1);
    }
    if (r2 != 0 && get(deal, c, k) != CMO_REL_SENIOR) {
      if (r2 == CMO_REL_SENIOR)
        set_class_support_matrix_relation(deal, c, k, CMO_REL_SENIOR);
      else
        put(deal, c, k, r2);
    }
  }
}

void check_for_loop_in_class_next_junior(cmop deal) {
  const int32_t n = deal->items.cmo_nclasses;
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next) {
    int32_t steps = 0;
    for (classp k = c->class_next_junior; k; k = k->class_next_junior)
      if (++steps > n) {
        cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_NEXT_JUNIOR_LOOP, c->class_name.text);
        break;
      }
  }
}

void check_for_inconsistent_mez_jun_tranche_type(cmop deal) {
  // One deal, known by its name, is exempt from this check.
  if (deal->deal_name == "HMT05001") return;
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next) {
    if (!prorata(c) || c->class_is_subordinate || c->class_only_special_tranches) continue;
    classp sub = nullptr;
    bool special = false;
    for (int32_t i = 0; i < c->class_nsub; ++i) {
      if (c->class_vsub[i]->class_is_subordinate) sub = c->class_vsub[i];
      special |= c->class_vsub[i]->class_only_special_tranches != 0;
    }
    // The check needs a subordinate subclass and drops the whole class as soon as any subclass
    // holds only special tranches.
    if (!sub || special) continue;
    for (int16_t i = 0; i < c->class_nblocks; ++i) {
      const block *b = c->class_vblocks[i];
      if (!b->blk_wl_marks[kWlSenior] || covered_by_bucket_credit(deal, b)) continue;
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_MEZ_JUN_AND_SEN, name_of(c),
                        name_of(sub), dbgname_from_blockno(deal, b->blk_no).c_str());
      // One block is enough, so a class is reported once however many SEN blocks it has.
      break;
    }
  }
}

classp cm_xrs_class_promote_to_class(cmop deal, classp c, int report) {
  // A senior already assigned is returned as it is, without testing again whether the class may be
  // promoted.
  if (c->class_po_related_senior) return c->class_po_related_senior;
  const classp p = c->class_parent;
  if (!p) return nullptr;
  // Below a PO or interest strip the question passes to the parent, so the whole strip subtree
  // gets the same senior.
  if (po_or_xrs_io(p)) return cm_xrs_class_promote_to_class(deal, p, report);
  // Promotion needs a PO or interest strip without support of its own, below a parent that is not
  // pro rata. A by-group parent is allowed too, but for a PO only.
  const bool eligible = po_or_xrs_io(c) && !(c->class_flags & kPlainSupportBal) &&
                        c->class_nsupport_classes == 0 && (!prorata(p) || pbg(p)) &&
                        !(cm_class_is_xrs_io(c) && pbg(p)) && !(c->class_flags & kNoSupport);
  if (!eligible) return nullptr;
  const classp senior = promotion_candidate(deal, p, tag_of(c));
  // Only a class that could be promoted but found no senior is reported; the earlier NULL returns
  // are silent.
  if (!senior && report)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_NO_SENIOR_FOR_PO, name_of(c));
  return senior;
}

void cm_set_class_po_related_senior_subtree(cmop deal, classp po, classp senior) {
  if (po->class_po_related_senior)
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_PO_ALREADY_PROMOTED, name_of(po),
                      name_of(senior), name_of(po->class_po_related_senior));
  po->class_po_related_senior = senior;
  // The subclasses get the same senior, so cm_xrs_class_promote_to_class can answer for each of
  // them from its first test.
  for (int32_t i = 0; i < po->class_nsub; ++i)
    cm_set_class_po_related_senior_subtree(deal, po->class_vsub[i], senior);
}

void cm_addto_class_writedown_bal_ancestor_types(cmop deal, classp c, uint8_t bits) {
  if (c->class_writedown_bal_ancestor_types & bits) return;
  c->class_writedown_bal_ancestor_types |= bits;
  for (int32_t i = 0; i < c->class_nsub; ++i)
    cm_addto_class_writedown_bal_ancestor_types(deal, c->class_vsub[i], bits);
}

bool cm_credit_modelled_tranche(const tranche *t) {
  constexpr int8_t kComponent = 2;
  // A tranche without blocks is not modelled, whatever its kind.
  if (!t || !t->t_blocks) return false;
  const int8_t k = t->t_kind;
  return k == CMO_TK_ORDINARY || k == kComponent || k == CMO_TK_CLASS || k == CMO_TK_EXCHANGE;
}

void set_tranche_support_matrix_from_exchange(cmop deal, const cmo_exchange *x) {
  cmo_relation_matrix &tm = deal->credit_model.cmo_tranche_relations;
  if (!x || tm.n == 0) return;
  std::vector<int32_t> first;
  // Right-side tranches outside the matrix or not credit-modelled are ignored; if none remain, the
  // exchange sets nothing.
  for (int32_t no : x->xd_vright)
    if (no >= 0 && no < tm.n && cm_credit_modelled_tranche(cmo_trancheno_p(deal, no)))
      first.push_back(no);
  if (first.empty()) return;
  // Tranche 0 is compared only if the deal declared its residual.
  const int32_t start = deal->blocks.cmo_residual_declared ? 0 : 1;
  for (int32_t k = start; k < tm.n; ++k) {
    const uint8_t r = tm[first.front()][k];
    if (r == CMO_REL_NONE) continue;
    bool shared = true;
    // The relation to tranche k is passed on only if all right-side tranches agree: SENIOR and
    // SENIOR give SENIOR, while SENIOR and TOGETHER give nothing.
    for (int32_t a : first) shared = shared && tm[a][k] == r;
    if (!shared) continue;
    // Only empty entries are filled, so a relation the left tranche already has is kept.
    for (int32_t j : x->xd_vleft)
      if (j >= 0 && j < tm.n && tm[j][k] == CMO_REL_NONE) tm[j][k] = r;
  }
}

void cm_validate_ocy_groups_strv(cmop deal, classp c, group *g) {
  for (int32_t i = 0; i < g->gp_ncredit_ocy_groups; ++i)
    for (int32_t j = 0; j < g->gp_ncredit_ocy_groups; ++j) {
      const group *a = g->gp_credit_ocy_groups[i], *b = g->gp_credit_ocy_groups[j];
      // The number of b is checked against the map's range before the map is read, so the order of
      // these tests matters.
      if (i == j || !a || !b || a == b || !a->g_assoc || b->gp_no < 0 ||
          b->gp_no > deal->max_groupno || !(a->g_assoc[b->gp_no] & 3))
        continue;
      const classp sa = tagged_with(deal, c, a->gp_no, nullptr);
      const classp sb = sa ? tagged_with(deal, c, b->gp_no, sa) : nullptr;
      // Two different tagged subclasses are needed to name classes in the message; otherwise only
      // the two groups are named.
      if (sa && sb)
        cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_PBG_OVERLAP_CLASSES, name_of(c),
                          name_of(sa), a->gp_no, name_of(sb), b->gp_no);
      else
        cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_PBG_OVERLAP_GROUPS, a->gp_no, b->gp_no);
    }
}
