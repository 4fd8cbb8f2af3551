// The class-tree checks of support declarations (see parser/validation/class_tree_support.h).
#include "parser/validation/class_tree_support.h"

#include "deal/errors/graded_errors.h"
#include "deal/items/block_records.h"
#include "deal/items/blocks.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "parser/validation/group_associations.h"

// Reports class-tree support declarations and group placements that contradict each other,
// changing nothing in the deal. One check looks from a class up to its parent and across its
// siblings, one looks down at its subclasses, and one starts at the root class and goes through
// the blocks of its children. The first two lean on the exported predicates, which classify a
// class by its writedown settings and its first block. The root check reads the groups'
// association maps, so it has to run after they are built; a group without a map is passed over in
// silence.
const char CMO_MSG_IDENTICAL_SUPPORT_CLASSES[] =
    "Class %s and its siblings have identical SUPPORT_CLASSES.  Move SUPPORT_CLASSES to parent "
    "class.";
const char CMO_MSG_MULTIPLE_SUPER_SUPPORT[] =
    "Class %s has multiple subclasses with SUPER_SUPPORT_BALANCE and must be WRITEDOWN_BAL "
    "PRORATA";
const char CMO_MSG_XRS_PO_SUBCLASS[] =
    "XRS_PO class %s has subclass %s which does not qualify as XRS_PO %s";
const char CMO_MSG_PRORATA_BY_GROUP_BLOCK[] =
    "Class %s is PRORATA_BY_GROUP, but subclass %s has the same group (group %d) as the parent.  "
    "Due to missing or incorrect group declaration on block %s.";
const char CMO_MSG_PRORATA_BY_GROUP_CLASS[] =
    "Class %s is PRORATA_BY_GROUP, but subclass %s has the same group (group %d) as the parent.  "
    "Probably due to a missing or incorrect group declaration on some block in class %s. ";

const char CMO_MSG_ROOTLIST_TRANCHE_UNRELATED[] =
    "Block \"%s\" (group %d) is attached to ROOTLIST tree under \"%s\" (group %d). These "
    "groups are unrelated.";
const char CMO_MSG_ROOTLIST_COMPONENT_UNRELATED[] =
    "Block \"%s#%d\" (group %d) is attached to ROOTLIST tree under \"%s\" (group %d). These "
    "groups are unrelated.";
const char CMO_MSG_ROOTLIST_BLOCK_UNRELATED[] =
    "Block %d (group %d) is attached to ROOTLIST tree under \"%s\" (group %d). These groups are "
    "unrelated.";

namespace {

constexpr int32_t kExtended = 12;
// Merely sharing a parent sets none of these bits, so a block in a sibling group counts as
// unrelated.
constexpr uint8_t kRelated = CMO_ASSOC_SELF | CMO_ASSOC_BELOW | CMO_ASSOC_ABOVE;
constexpr int8_t kPoStrip = -1;
constexpr int8_t kIoStrip = -2;
constexpr int8_t kNotionalBand = 3;
constexpr uint16_t kExcludedFirst = 0x1;  // blk_flags: excluded from credit support
constexpr uint16_t kExcludedBoth = 0x3;   // both exclusion flags
constexpr char kMissingLimit[] = " because of missing WRITEDOWN_LIMIT declaration";

const char *name(const cmo_class *c) { return cm_longname(&c->class_name); }

bool applies(cmop deal) { return !deal->parent && cm_errchk_applies(deal, kExtended); }

bool limited_writedown(const cmo_class *c) {
  return c->class_writedown_limit == CMO_WDLIMIT_OPTIMAL ||
         c->class_writedown_limit == CMO_WDLIMIT_BALANCE;
}

// Null for a class without blocks. The entry itself may also be null, so callers test the result
// either way.
const block *first_block(const cmo_class *c) {
  return c->class_nblocks > 0 && c->class_vblocks ? c->class_vblocks[0] : nullptr;
}

// Compares the counts and the first and last entries. The n > 0 test keeps [n - 1] in bounds and
// makes two empty lists unequal, so a sibling that declares nothing counts as different.
bool same_support_classes(const cmo_class *a, const cmo_class *b) {
  const int16_t n = a->class_nsupport_classes;
  return n == b->class_nsupport_classes && n > 0 &&
         a->class_vsupport_classes[0] == b->class_vsupport_classes[0] &&
         a->class_vsupport_classes[n - 1] == b->class_vsupport_classes[n - 1];
}

// The blocks of subclass s in the PRORATA_BY_GROUP class c's own group g (or in no group), other
// than the blocks excluded from credit support.
void report_same_group_blocks(cmop deal, const cmo_class *c, const cmo_class *s, int16_t g) {
  for (int16_t i = 0; i < s->class_nblocks; ++i) {
    const block *b = s->class_vblocks[i];
    // A block in group 0 has no group of its own and is reported along with those in g.
    if (!b || (b->blk_groupno != g && b->blk_groupno != 0)) continue;
    // One exclusion flag alone does not exempt a block here; both bits must be set.
    if ((b->blk_flags & kExcludedBoth) == kExcludedBoth) continue;
    // An ungrouped notional block gets by with the first flag alone, provided the parent class
    // holds at least two blocks.
    if (b->blk_notional && b->blk_groupno == 0 && (b->blk_flags & kExcludedFirst) &&
        c->class_nblocks >= 2)
      continue;
    // The temporary string lives until the call returns, so its c_str() must not be stored for
    // later use.
    cm_graded_errdief(deal, kExtended, CMO_MSG_PRORATA_BY_GROUP_BLOCK, name(c), name(s), g,
                      dbgname_from_blockno(deal, b->blk_no).c_str());
  }
  // Comes after the block reports whether or not any block was named, so a subclass whose blocks
  // were all skipped is still reported.
  cm_graded_errdief(deal, kExtended, CMO_MSG_PRORATA_BY_GROUP_CLASS, name(c), name(s), g, name(s));
}

// The group that ROOTLIST child i stands for; -1 when the root group lists no such group.
int32_t rootlist_child_group(cmop deal, int32_t i) {
  // Without a declared ROOT_LIST, child 0 is group 1, child 1 is group 2. With one whose subgroups
  // are {4, 7}, child 1 is group 7 and child 2 gives -1.
  if (deal->grp.cmo_root_kind != CMO_ROOT_KIND_ROOT_LIST) return i + 1;
  const group *g0 = cm_group_at(deal, 0);
  return g0 && i < g0->gp_nsubgroups ? g0->gp_vsubgroups[i] : -1;
}

// A block with a tranche gets two reports, one by tranche name and one by block number. A tranche
// of several blocks is written as name#position to tell its components apart. A block without a
// tranche gets the numbered report alone.
void report_unrelated_block(cmop deal, const cmo_class *child, int32_t groupno, const block *b) {
  const tranche *t = b->blk_trp;
  const char *tname = t ? cm_longname(&t->t_name) : "";
  if (t && t->t_nblocks == 1)
    cm_graded_errdief(deal, kExtended, CMO_MSG_ROOTLIST_TRANCHE_UNRELATED, tname, b->blk_groupno,
                      name(child), groupno);
  else if (t)
    cm_graded_errdief(deal, kExtended, CMO_MSG_ROOTLIST_COMPONENT_UNRELATED, tname, b->blk_tr_pos,
                      b->blk_groupno, name(child), groupno);
  cm_graded_errdief(deal, kExtended, CMO_MSG_ROOTLIST_BLOCK_UNRELATED, b->blk_no, b->blk_groupno,
                    name(deal->items.cmo_root_classp), groupno);
}

} // namespace

bool cm_class_writedown_subord_or_rules(const cmo_class *c) {
  return c->class_writedown_bal == CMO_WDBAL_SUBORD || c->class_writedown_bal == CMO_WDBAL_RULES;
}

bool cm_class_is_xrs_po(const cmo_class *c) {
  // Tested before the block, so a principal-only class without a limit does not qualify; the
  // subclass check explains that case with kMissingLimit.
  if (!limited_writedown(c)) return false;
  const block *b = first_block(c);
  if (!b) return false;
  return b->blk_xrs_strip == kPoStrip ||
         (b->blk_origcpn == 0.0 && !b->blk_float && class_is_pure_po(c));
}

bool cm_class_passed_over_for_support(const cmo_class *c) {
  if (cm_class_is_xrs_po(c) || class_is_pure_notional(c)) return true;
  const block *b = first_block(c);
  // These two cases depend on the writedown limit, while a purely notional class has already
  // passed whatever its limit.
  return limited_writedown(c) && b &&
         (b->blk_xrs_strip == kIoStrip || (b->blk_xrs_strip == kNotionalBand && b->blk_notional));
}

void cm_check_sibling_support_classes(cmop deal, const cmo_class *c) {
  const cmo_class *p = c->class_parent;
  if (c->class_nsupport_classes <= 0 || !p || cm_class_writedown_subord_or_rules(p) ||
      !applies(deal))
    return;
  // The first sibling that counts and differs ends the check without a report. The loop also meets
  // c itself, which matches its own list, so an only child with SUPPORT_CLASSES is reported. With
  // siblings {X, Y}, {X, Y} and an IO strip that declares none under a writedown limit, the strip
  // is passed over and c is reported.
  for (int32_t i = 0; i < p->class_nsub; ++i) {
    const cmo_class *s = p->class_vsub[i];
    if (s && !cm_class_passed_over_for_support(s) && !same_support_classes(s, c)) return;
  }
  cm_graded_errdief(deal, kExtended, CMO_MSG_IDENTICAL_SUPPORT_CLASSES, name(c));
}

void cm_check_subclass_support(cmop deal, const cmo_class *c) {
  if (!applies(deal)) return;
  int32_t super_support = 0;
  for (int32_t i = 0; i < c->class_nsub; ++i) {
    const cmo_class *s = c->class_vsub[i];
    // A NO_SUPPORT subclass is left out of all three checks below, including the
    // SUPER_SUPPORT_BALANCE count.
    if (!s || (s->class_flags & CMO_CLF_NO_SUPPORT)) continue;
    // The increment stands last so that it runs just for flagged subclasses of a subordinated
    // parent. Comparing with 2 gives one report per parent: three flagged subclasses still produce
    // a single message.
    if (cm_class_writedown_subord_or_rules(c) && (s->class_flags & CMO_CLF_SUPER_SUPPORT_BAL) &&
        ++super_support == 2)
      cm_graded_errdief(deal, kExtended, CMO_MSG_MULTIPLE_SUPER_SUPPORT, name(c));
    // The last argument completes the sentence: it names the missing limit when that is the cause
    // and is empty when the subclass has a limit but fails on its first block.
    if (cm_class_is_xrs_po(c) && !cm_class_is_xrs_po(s))
      cm_graded_errdief(deal, kExtended, CMO_MSG_XRS_PO_SUBCLASS, name(c), name(s),
                        limited_writedown(s) ? "" : kMissingLimit);
    if (c->class_writedown_bal == CMO_WDBAL_PRORATA_BY_GROUP &&
        s->class_groupno == c->class_groupno)
      report_same_group_blocks(deal, c, s, c->class_groupno);
  }
}

void cm_check_rootlist_groups(cmop deal) {
  const cmo_class *root = deal->items.cmo_root_classp;
  if (!root || root->class_distrib_class != CMO_DISTRIB_ROOTLIST || !applies(deal)) return;
  for (int32_t i = 0; i < root->class_nsub; ++i) {
    const cmo_class *child = root->class_vsub[i];
    const int32_t groupno = rootlist_child_group(deal, i);
    const group *g = groupno >= 0 ? cm_group_at(deal, groupno) : nullptr;
    // An unresolved group is reported and the walk goes on to the next child. This comes before
    // the null test on the child, so a missing group is reported even for an empty child slot.
    if (!g) {
      cm_group_errdieno(deal, groupno);
      continue;
    }
    if (!child || !g->g_assoc) continue;
    for (int16_t k = 0; k < child->class_nblocks; ++k) {
      const block *b = child->class_vblocks[k];
      // The range test must come before the map is indexed, because the block's group number is
      // used directly as the subscript.
      if (b && b->blk_groupno >= 0 && b->blk_groupno <= deal->top_groupno &&
          !(g->g_assoc[b->blk_groupno] & kRelated))
        report_unrelated_block(deal, child, groupno, b);
    }
  }
}
