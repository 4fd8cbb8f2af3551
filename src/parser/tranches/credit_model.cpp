// The class credit model (see parser/tranches/credit_model.h).
#include "parser/tranches/credit_model.h"

#include <algorithm>
#include <string>
#include <vector>

#include "deal/errors/graded_errors.h"
#include "deal/items/class_relations.h"
#include "deal/items/class_tree.h"
#include "deal/items/dealrefs.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/support_groups.h"
#include "deal/items/tranche_id_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/lexer/deal_age.h"
#include "parser/children/child_tranche_lookup.h"
#include "parser/lexer/item_names.h"
#include "parser/tranches/credit_marks.h"
#include "parser/tranches/credit_support_basis.h"

// Works out how the classes, blocks and tranches of a whole-loan deal stand to each other in
// credit support, and stores the result as relation matrices, block basis codes and tranche
// credit-support records. cm_build_credit_model runs the stages in a fixed order: class tree
// models, PO and XRS-IO classes tied to their seniors, blocks taking groups and codes from their
// classes, then tranches taking codes from their blocks. Later stages read what earlier ones left
// on the deal, so moving a stage changes its input. cm_drive_groups_to_classes comes before the
// build and makes the array of top classes that the build walks.
const char CMO_MSG_PO_PRECEDES_SENIOR[] =
    "PO class %s cannot precede its associated senior class %s under parent class %s";
const char CMO_MSG_PO_SENIOR_SUBORD[] =
    "Class %s which is associated with PO class %s cannot be WRITEDOWN_BAL SUBORD.  Add a new "
    "class above class %s which is WRITEDOWN_BAL PRORATA.";
const char CMO_MSG_PNOTE_NOT_SET_UP[] =
    "PNOTE group %s is not fully set up, and cannot be used as support basis group";
const char CMO_MSG_CROSSED_NO_BLOCKS[] =
    "Deal has GROUP_CROSSED or similar support basis, but no crossed blocks detected.";
const char CMO_MSG_CROSSED_NO_ROOTLIST[] = "Deal has GROUP_CROSSED %s";
const char CMO_MSG_SUPPORT_GROUP_INCONSISTENT[] =
    "Support basis group %s for tranche %s is inconsistent with the list of support basis groups, "
    "probably due to incorrect list of support groups";
const char CMO_MSG_MACR_ORDER[] = "Exchange classes must be ordered by increasing subordination on "
                                  "right hand side of MACR exchange defined by class %s.";
const char CMO_MSG_MACR_UNKNOWN[] = "Unknown relation between classes %s and %s on right hand side "
                                    "of MACR exchange defined by class %s.";
const char CMO_MSG_MACR_MIXED[] =
    "Mixed subordination types on right hand side of MACR exchange defined by class %s.  Remodel "
    "in terms of higher level classes if necessary. ";
const char CMO_MSG_CS_SOURCE_MISSING[] =
    "Improper reference to tranche in credit support calculation";

namespace {

// Block flag bits of the model.
constexpr uint16_t kBlkNotModelled = 0x1;
constexpr uint16_t kBlkBasisExpr = 0x10;
constexpr uint16_t kBlkOwnGroups = 0x20;
// Ancestor-type bits of a RULES class (its WRITEDOWN_BAL code 10).
constexpr uint8_t kRulesBits = 2 | 8;
// Support group code of a class whose support comes from a SUPPORT_BASIS expression.
constexpr int16_t kBasisFromExpr = -2;

const char *name_of(const cmo_class *c) { return cm_longname(&c->class_name); }

// The three codes are written together so that they agree; tranche_block_code later reads just the
// second to find a tranche's code.
void set_basis_codes(block *b, int16_t code) {
  b->blk_credit_basis_1 = code;
  b->blk_credit_basis_2 = code;
  b->blk_credit_basis_3 = code;
}

// Each PO or XRS-IO class rides with its senior class.
void promote_po_classes(cmop deal) {
  cmo_relation_matrix &m = deal->credit_model.cmo_class_relations;
  for (classp c = deal->items.cmo_classp_list; c; c = c->class_next) {
    if (!cm_class_is_po(c) && !cm_class_is_xrs_io(c)) continue;
    // This runs before the skips below, so even a PO class nested in another PO class, or one
    // without a senior, passes its GROUP_EXCEPT flag on to the deal's PRORATA_BY_GROUP classes.
    if (c->class_flags & CMO_CLF_GROUP_EXCEPT)
      for (classp k = deal->items.cmo_classp_list; k; k = k->class_next)
        if (k->class_writedown_bal == CMO_WDBAL_PRORATA_BY_GROUP)
          k->class_flags |= CMO_CLF_GROUP_EXCEPT;
    const classp p = c->class_parent;
    if (p && (cm_class_is_po(p) || cm_class_is_xrs_io(p))) continue;
    const classp s = cm_xrs_class_promote_to_class(deal, c, 1);
    if (!s) continue;
    // A smaller tree entry means that the PO class comes first in the tree. That is reported where
    // the parent has writedown bit 2 set; with no parent the order is free.
    if (c->class_tree_entry < s->class_tree_entry && p && (p->class_writedown_bal & 2))
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_PO_PRECEDES_SENIOR, name_of(c),
                        name_of(s), name_of(p));
    c->class_support_basis_group = s->class_support_basis_group;
    c->class_next_junior = s->class_next_junior;
    const int32_t ci = c->class_no, si = s->class_no;
    if (ci >= 0 && si >= 0 && ci < m.n && si < m.n) {
      m[ci][si] = m[si][ci] = CMO_REL_TOGETHER;
      // Row and column of the PO class become copies of the senior's, so other classes relate to
      // both alike. With PO class 5 and senior 2, m[5][k] takes m[2][k] and m[k][5] takes m[k][2].
      for (int32_t k = 0; k < m.n; ++k) {
        m[ci][k] = m[si][k];
        m[k][ci] = m[k][si];
      }
    }
    // The copy loop also passes k == si and there replaces the pair's own entries by the senior's
    // diagonal entry, so TOGETHER has to be stated again after it.
    set_class_support_matrix_relation(deal, c, s, CMO_REL_TOGETHER);
    if (!deal->parent && (s->class_writedown_bal & 2))
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_PO_SENIOR_SUBORD, name_of(s), name_of(c),
                        name_of(s));
    cm_set_class_po_related_senior_subtree(deal, c, s);
    // A failed append leaves the whole function, so PO classes later in the list stay unpromoted.
    if (!cmo_append_vect(deal, s->class_vrelated_po, s->class_nrelated_po, c, 2)) return;
    cm_addto_class_writedown_bal_ancestor_types(deal, s, 1);
  }
}

// One block's class marks, source and support groups; true when it is crossed.
bool model_block(cmop deal, block *b) {
  const classp c = b->blk_classp;
  if (!c) {
    if (b->blk_tr_kind != CMO_TK_EXCHANGE) b->blk_flags |= kBlkNotModelled;
  } else {
    // Both bits are needed: ancestor types 2 or 8 alone leave the flag unset, while 10 or 11 sets
    // it. tranche_block_code gathers these flags into the tranche.
    if ((c->class_writedown_bal_ancestor_types & kRulesBits) == kRulesBits) b->blk_cs_flags |= 2;
    if ((c->class_flags & CMO_CLF_BASIS_EXPR) && cmo_get_support_formula_source_class(deal, c, 0)) {
      set_basis_codes(b, kBasisFromExpr);
      b->blk_flags |= kBlkBasisExpr;
    }
  }
  bool crossed = false;
  group *g = nullptr;
  // A block with kBlkOwnGroups keeps the two group numbers it already has. If it also has a class,
  // g stays null, so neither a group's method nor the PNOTE check applies to it.
  if (!(b->blk_flags & kBlkOwnGroups) && c) {
    g = cm_resolve_groupno(deal, c->class_support_basis_group);
    b->blk_support_basis_group = c->class_support_basis_group;
    b->blk_support_groupno = c->class_support_groupno;
  }
  // A block is crossed when its support group is set and differs from its basis group: 3 and 1 are
  // crossed, 3 and 3 or 0 and 1 are not. tranche_block_code repeats this test, so the two must
  // stay in step.
  if (b->blk_support_groupno != 0 && b->blk_support_groupno != b->blk_support_basis_group) {
    crossed = true;
    // The group's own method goes before the deal's. A classless block goes straight to the deal's
    // method, because its group is looked up further down.
    int8_t method = c && g ? g->gp_cs_method : 0;
    if (method == 0) method = deal->credit_model.cmo_credit_support_method;
    const bool keep =
        c && (c->class_flags & CMO_CLF_SUPPORT_BAL) && !c->class_super_support_bal_expr;
    // The method replaces codes set above, kBasisFromExpr included. The codes stay when no method
    // is given, or when the class has a support balance without a super support balance
    // expression.
    if (method != 0 && !keep) set_basis_codes(b, method);
  }
  if (!c) g = cm_group_at(deal, b->blk_support_basis_group);
  if (g && g->gp_kind >= CMO_GROUP_PNOTE && g->gp_kind <= CMO_GROUP_PNOTE_TRUST &&
      g->gp_pnote_assoc_mode < 1)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_PNOTE_NOT_SET_UP,
                      cm_longname(&g->gp_name));
  cm_mark_block_credits(deal, b, g);
  return crossed;
}

// Support group code of a tranche without a credit-bearing block, and of one whose blocks differ.
constexpr int32_t kNoCreditBlock = 999;
constexpr int32_t kMixed = -1;
// Tranche flag bits: not credit-modelled; copied from the class; what a tranche takes from its
// source tranche; the first of the two tranche passes.
constexpr uint16_t kTrNotModelled = 0x3;
constexpr uint16_t kTrFromClass = 0x14;
// 0x97 holds the not-modelled bits 0x3 and the class bits 0x14 besides 0x80, so a source that is
// not modelled makes its borrower not modelled too.
constexpr uint16_t kTrFromSource = 0x97;
constexpr uint16_t kTrFirstPass = 0x100;

// Allocates the missing records of one set (ordinary 0-2 or crossed 3-5).
void alloc_cs_records(cmop deal, trp t, int32_t first) {
  for (int32_t i = first; i < first + 3; ++i)
    if (!t->t_cs_records[i]) t->t_cs_records[i] = cmo_alloc_record<cmo_cs_record>(deal);
}

void set_cs_codes(trp t, int32_t first, int32_t code) {
  for (int32_t i = first; i < first + 3; ++i)
    if (t->t_cs_records[i]) t->t_cs_records[i]->cs_groupno = code;
}

// The code of the tranche's credit-bearing blocks; sets `crossed` when one of them
// is crossed.
int32_t tranche_block_code(cmop deal, trp t, bool *crossed) {
  int32_t code = kNoCreditBlock;
  int16_t source = 0;
  bool counted = false;
  for (const trblk *l = t->t_blocks; l; l = l->next) {
    const block *b = l->blk ? l->blk : cmo_blockno_p(deal, l->blk_no);
    if (!b || !(b->blk_declared || b->blk_tr_kind == CMO_TK_EXCHANGE) ||
        (b->blk_flags & kBlkNotModelled))
      continue;
    // The flag is raised here but not cleared, so the caller has to start it at false.
    if (b->blk_support_groupno != 0 && b->blk_support_groupno != b->blk_support_basis_group)
      *crossed = true;
    t->t_cs_block_flags |= b->blk_cs_flags;
    // The first block that counts sets the code and later ones are held against it. Under code 0
    // the basis group matters as well: two blocks of code 0 with groups 1 and 2 give -1, while two
    // blocks of code 5 with those groups give 5. Once -1 is reached, no later block brings another
    // code back.
    if (!counted) {
      counted = true;
      code = b->blk_credit_basis_2;
      source = b->blk_support_basis_group;
    } else if (b->blk_credit_basis_2 != code ||
               (code == 0 && b->blk_support_basis_group != source)) {
      code = kMixed;
    }
  }
  return code;
}

// A class pseudo tranche of an OC-Y or group-loss code keeps it only for a class
// that draws on more than its own single group.
int32_t class_tranche_code(cmop deal, trp t, int32_t code) {
  // Other tranche kinds and codes pass unchanged. A class tranche of code -3 drops to 0 when its
  // class number is out of range, or when a single-group class has, say, basis group 2 and support
  // group 2.
  if (t->t_kind != CMO_TK_CLASS || (code != -3 && code != -4)) return code;
  const cmo_items &it = deal->items;
  const cmo_class *c = t->t_class_no >= 1 && t->t_class_no <= it.cmo_nclasses
                           ? cmo_classno_p(deal, t->t_class_no)
                           : nullptr;
  if (!c || (c->class_support_basis_group == c->class_support_groupno && c->class_single_group))
    return 0;
  return code;
}

// The settings a tranche takes from its source tranche.
// The tranche a tranche takes its credit-support settings from: a tranche of its own deal by
// number, or, with CREDIT_SUPPORT_FROM_CHILD_DEAL, one of the child deal, found by name the first
// time and kept by number. NULL when there is none (a child not parsed has none yet).
const tranche *support_source(cmop deal, trp t) {
  // t_cs_src_trancheno is read in two ways: without a child reference it numbers a tranche of this
  // deal, with one a tranche of the child deal. There, 0 means that the name has not been looked
  // up yet.
  if (!t->t_cs_childref)
    return t->t_cs_src_trancheno ? cmo_trancheno_p(deal, t->t_cs_src_trancheno) : nullptr;
  const cmop child = t->t_cs_childref->dr_child;
  if (!child) return nullptr;
  if (t->t_cs_src_trancheno != 0) return cmo_trancheno_p(child, t->t_cs_src_trancheno);
  const tranche *s = t->t_cs_childref_trname
                         ? cmo_child_trname_to_trp(deal, child, t->t_cs_childref_trname, 0)
                         : nullptr;
  if (!s || s->t_trno < 1) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_CS_SOURCE_MISSING);
    return nullptr;
  }
  t->t_cs_src_trancheno = s->t_trno;
  return s;
}

void take_from_source(cmop deal, trp t) {
  const tranche *s = support_source(deal, t);
  if (!s) return;
  t->t_cs_flags |= s->t_cs_flags & kTrFromSource;
  t->t_cs_block_flags |= s->t_cs_block_flags;
  // The class takes the tranche's whole flag word, borrowed bits included. Tranches of that class
  // modelled later pick up the bits 0x14 from it in model_tranche, so the result depends on the
  // order of the pass.
  if (classp c = cm_get_class_of_tranche(deal, t, 0)) c->class_flags |= t->t_cs_flags;
  // A source with a crossed record gives its borrower a crossed set even when none of the
  // borrower's own blocks is crossed.
  if (s->t_cs_records[4] && !t->t_cs_records[3]) alloc_cs_records(deal, t, 3);
}

// The credit model of one tranche.
void model_tranche(cmop deal, trp t) {
  if (!cm_credit_modelled_tranche(t)) return;
  const int8_t k = t->t_kind;
  if (!t->t_cs_records[0] && !t->t_cs_records[1]) alloc_cs_records(deal, t, 0);
  bool crossed = false;
  const int32_t code = class_tranche_code(deal, t, tranche_block_code(deal, t, &crossed));
  set_cs_codes(t, 0, code);
  // The crossed set gets the code at the moment it is made here. A set that exists already keeps
  // its codes, unlike records 0 to 2, which are rewritten on each call that gets this far.
  if (crossed && !t->t_cs_records[3]) {
    alloc_cs_records(deal, t, 3);
    set_cs_codes(t, 3, code);
  }
  take_from_source(deal, t);
  // Having no class takes a tranche out of credit modelling, except for an exchange tranche, which
  // can do without one.
  if (const classp c = cm_get_class_of_tranche(deal, t, 0))
    t->t_cs_flags |= c->class_flags & kTrFromClass;
  else if (k != CMO_TK_EXCHANGE)
    t->t_cs_flags |= kTrNotModelled;
}

// The tranche relations follow the relations of the tranches' classes.
void tranche_relations(cmop deal) {
  cmo_relation_matrix &tm = deal->credit_model.cmo_tranche_relations;
  const cmo_relation_matrix &cm = deal->credit_model.cmo_class_relations;
  // Classes are looked up once per tranche and kept by tranche number, so the pair loop needs no
  // search. Slots stay null for number 0, for other tranche kinds and for tranches whose class has
  // no place in the matrix.
  std::vector<classp> cls(static_cast<size_t>(tm.n), nullptr);
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next) {
    if (t->t_trno < 1 || t->t_trno >= tm.n) continue;
    if (t->t_kind != CMO_TK_ORDINARY && t->t_kind != CMO_TK_EXCHANGE) continue;
    classp c = cm_get_class_of_tranche(deal, t, 0);
    if (c && c->class_no >= 0 && c->class_no < cm.n) cls[static_cast<size_t>(t->t_trno)] = c;
  }
  for (int32_t i = 1; i < tm.n; ++i)
    for (int32_t j = 1; j < tm.n; ++j) {
      const classp a = cls[static_cast<size_t>(i)], b = cls[static_cast<size_t>(j)];
      // Tranche 3 in class 2 and tranche 5 in class 4 give tm[3][5] = cm[2][4]. Two tranches of
      // one class take that class's diagonal entry; a pair with a classless tranche keeps what it
      // had.
      if (i != j && a && b) tm[i][j] = cm.rows[static_cast<size_t>(a->class_no)][b->class_no];
    }
}

// crossed_seen gathers what model_block returned, so this has to follow the block loop. The first
// report is held back for a child deal or one with a paid-down date; the root class test applies
// to those too.
void crossed_checks(cmop deal, bool crossed_seen) {
  const uint16_t code = deal->credit_model.cmo_credit_support_basis;
  if (!(code & CMO_CSB_CROSSED)) return;
  if (!crossed_seen && !deal->parent && !deal->paid_down_date)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, "%s", CMO_MSG_CROSSED_NO_BLOCKS);
  const classp root = deal->items.cmo_root_classp;
  if (!root || root->class_distrib_class != CMO_DISTRIB_ROOTLIST)
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_CROSSED_NO_ROOTLIST, "NONE");
}

// Whether the block's source group has to be one of the support basis groups: a
// modelled, credit-bearing, non-notional block of a declared tranche in a class that is no PO
// class and takes its support from neither a balance nor an expression.
bool support_group_checked(const block *b) {
  const classp c = b->blk_classp;
  const tranche *t = b->blk_trp;
  if (!b->blk_declared || !c || !t) return false;
  if (b->blk_wl_marks[5] || b->blk_notional || b->blk_no_support_cpn || b->blk_outside_of_deal)
    return false;
  if (cm_class_is_po(c) || t->t_modeling != 0) return false;
  if (c->class_flags & (CMO_CLF_SUPPORT_BAL | CMO_CLF_BASIS_EXPR)) return false;
  if ((b->blk_flags & kBlkOwnGroups) || (t->t_type_marks & 2)) return false; // 2: PEN
  return b->blk_origbal > 0.0;
}

// A group as messages name it: its name, or its number when it has none.
std::string group_label(cmop deal, int32_t no) {
  const group *g = cm_group_at(deal, no);
  if (g && g->gp_name.text[0]) return cm_longname(&g->gp_name);
  return std::to_string(no);
}

// Compares the basis group that model_block stored on a block with the deal's list, so it has to
// run after the blocks are modelled. Reports are made per block, so one wrong list can give
// several messages.
void check_support_basis_groups(cmop deal) {
  if (deal->parent || deal->paid_down_date) return;
  const std::vector<int32_t> listed = cmo_get_support_basis_groups(deal, 0);
  for (const block *b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    if (!support_group_checked(b)) continue;
    if (std::find(listed.begin(), listed.end(), b->blk_support_basis_group) != listed.end())
      continue;
    cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_SUPPORT_GROUP_INCONSISTENT,
                      group_label(deal, b->blk_support_basis_group).c_str(),
                      cm_longname(&b->blk_trp->t_name));
  }
}

// One MACR class: its non-notional combined classes, in order, go from the most
// senior to the most subordinate, with one kind of relation between neighbours.
void check_macr_order(cmop deal, const cmo_class *macr) {
  const cmo_relation_matrix &r = deal->credit_model.cmo_class_relations;
  auto rel = [&](const cmo_class *x, const cmo_class *y) {
    return r.rows[static_cast<size_t>(x->class_no)][y->class_no];
  };
  // This level applies to the mixed-relation report alone; a reversed pair is reported at EXTENDED
  // and an unknown one at LIGHT whatever the age of the deal.
  const int32_t strict = cm_recent_deal(deal, 20180912) ? CMO_ERRCHK_EXTENDED : CMO_ERRCHK_LIGHT;
  const cmo_class *prev = nullptr;
  int32_t remembered = -1;
  for (int16_t i = 0; i < macr->class_ncombine; ++i) {
    const cmo_class *b = macr->class_vcombine[i];
    if (!b || b->class_notional_kind != 0) continue;
    const cmo_class *a = prev;
    // prev moves on before the number checks, so a class outside the matrix still counts as a
    // neighbour, and the pairs it is in are skipped. Notional classes do not break the chain: A, a
    // notional class, then B compares A with B.
    prev = b;
    if (!a || a->class_no < 0 || b->class_no < 0 || a->class_no >= r.n || b->class_no >= r.n)
      continue;
    // The relation is read from the later class to the earlier one, so SENIOR here means that the
    // order is reversed. Such a pair is left out of the comparison of relation kinds.
    if (rel(b, a) == CMO_REL_SENIOR) {
      cm_graded_errdief(deal, CMO_ERRCHK_EXTENDED, CMO_MSG_MACR_ORDER, name_of(macr));
      continue;
    }
    const int32_t code = rel(a, b);
    if (code == 0)
      cm_graded_errdief(deal, CMO_ERRCHK_LIGHT, CMO_MSG_MACR_UNKNOWN, name_of(a), name_of(b),
                        name_of(macr));
    // -1 means that no pair has set the kind yet. A 0 on either side is no mismatch, so an unknown
    // first pair turns the mixed report off for this MACR class.
    if (remembered < 0) {
      remembered = code;
    } else if (code != 0 && remembered != 0 && code != remembered) {
      cm_graded_errdief(deal, strict, CMO_MSG_MACR_MIXED, name_of(macr));
    }
  }
}

// The test for EXTENDED covers the whole function, so where it does not apply, the LIGHT reports
// of check_macr_order are not made either.
void final_checks(cmop deal) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED)) return;
  check_support_basis_groups(deal);
  const cmo_items &it = deal->items;
  for (int32_t i = 0; i < it.cmo_ntop_classes && it.cmo_vtop_classes[i]; ++i)
    if (it.cmo_vtop_classes[i]->class_combine_type == CMO_COMBINE_MACR)
      check_macr_order(deal, it.cmo_vtop_classes[i]);
}

} // namespace

void cm_drive_groups_to_classes(cmop deal) {
  if (!deal->items.cmo_root_classp) return;
  if (!deal->items.cmo_vtop_classes) cm_make_vtop_classes(deal);
  cm_attach_groups_to_classes(deal, nullptr);
}

void cm_credit_model_tranche_pass(cmop deal) {
  // Walks the list twice, first for tranches with bit 0x100 and then for the rest. None of the
  // masks 0x97, 0x14 and 0x3 that model_tranche adds holds 0x100, so no tranche changes walks
  // halfway. A borrower sees its source's flags as they stand at that moment.
  for (const bool first : {true, false})
    for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
      if (((t->t_cs_flags & kTrFirstPass) != 0) == first) model_tranche(deal, t);
}

void cm_build_credit_model(cmop deal) {
  cmo_items &it = deal->items;
  if (!it.cmo_whole_loan) return;
  // Comes first because it fills in a missing basis, which crossed_checks reads later.
  cm_validate_credit_support_basis(deal);
  cmo_credit_model &m = deal->credit_model;
  // The size is one more than the count because class and tranche numbers index the matrices
  // directly: with 7 classes, class 7 needs n = 8. A second run keeps the matrices it finds.
  if (m.cmo_class_relations.n == 0) {
    allocate_matrix(deal, &m.cmo_class_relations, it.cmo_nclasses + 1);
    allocate_matrix(deal, &m.cmo_tranche_relations, it.cmo_ntranches + 1);
  }
  for (int32_t i = 0; i < it.cmo_ntop_classes && it.cmo_vtop_classes[i]; ++i)
    cm_build_tree_credit_model(deal, it.cmo_vtop_classes[i]);
  for (int16_t i = 0; i < it.cmo_npseudo_classes && it.cmo_vpseudo_classes[i]; ++i)
    cm_build_tree_credit_model(deal, it.cmo_vpseudo_classes[i]);
  if (!deal->parent) check_for_loop_in_class_next_junior(deal);
  cm_mark_credit_enhancements(deal);
  // Copies the seniors' relations, so it needs the tree models above. It also changes the support
  // basis group of PO classes, which model_block reads, so it must precede the block loop.
  promote_po_classes(deal);
  bool crossed_seen = false;
  // The |= calls model_block for each block, which is needed because the call also writes the
  // block's groups and codes; a short-circuiting || would stop at the first crossed one.
  for (block *b = it.cmo_blkp_list; b; b = b->blk_next) crossed_seen |= model_block(deal, b);
  if (!deal->parent && !deal->paid_down_date && cm_errchk_applies(deal, CMO_ERRCHK_EXTENDED))
    check_for_inconsistent_mez_jun_tranche_type(deal);
  // Starts at 1, so the first top class does not go through the combine step.
  for (int32_t i = 1; i < it.cmo_ntop_classes && it.cmo_vtop_classes[i]; ++i)
    if (it.cmo_vtop_classes[i]->class_combine_type != CMO_COMBINE_PNOTE)
      set_class_support_matrix_from_combine_class(deal, it.cmo_vtop_classes[i]);
  // Class relations have to be settled by here, because they are copied and not looked up later.
  // The exchanges come afterwards, since this copy would overwrite entries they had set.
  tranche_relations(deal);
  if (cmo_exchange **v = deal->pseudo.cmo_vexchanges)
    for (; *v; ++v) set_tranche_support_matrix_from_exchange(deal, *v);
  crossed_checks(deal, crossed_seen);
  cm_credit_model_tranche_pass(deal);
  final_checks(deal);
}
