// Top classes, node numbers and attached groups of the class trees (see
// deal/items/class_tree.h).
#include "deal/items/class_tree.h"

#include <algorithm>
#include <vector>

#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/support_groups.h"
#include "deal/record/deal_alloc.h"

// Turns the parsed class list into an ordered vector of class trees, numbers their nodes depth
// first and gives each node a collateral group. The vector comes first, because both the numbering
// and the whole-deal attachment walk it. Attachment works bottom up: a class's group is derived
// from its blocks or from its already attached subclasses, then bounded by group numbers held
// higher in the tree. Results are written into the class records themselves, so a later step reads
// what an earlier one stored.
const char CMO_MSG_RECURSIVE_COMBINE[] = "Class %s has recursive COMBINE class relation";
const char CMO_MSG_NO_GROUP_FOR_NODE[] = "Could not attach group to class tree node %s";
const char CMO_MSG_ROOT_LIST_TOO_SHORT[] =
    "ROOT_LIST root group lists %d groups, but root class %s has %d subclasses";

namespace {

// At most this many distinct groups are collected for one class.
constexpr size_t kMaxCollected = 256;

bool is_pseudo(const cmo_class *c) { return (c->class_role_bits & CMO_CLASS_PSEUDO) != 0; }

classp topmost(classp c) {
  while (c->class_parent) c = c->class_parent;
  return c;
}

bool in_vtop(cmop deal, classp c) {
  const cmo_items &it = deal->items;
  return std::find(it.cmo_vtop_classes, it.cmo_vtop_classes + it.cmo_ntop_classes, c) !=
         it.cmo_vtop_classes + it.cmo_ntop_classes;
}

// Keeping the list distinct lets attach_one read a size of one as agreement among everything
// collected.
void collect(std::vector<int32_t> &found, int32_t g) {
  if (found.size() < kMaxCollected && std::find(found.begin(), found.end(), g) == found.end())
    found.push_back(g);
}

int32_t attach_one(cmop deal, classp c);

// The groups of a ground class's blocks, notional blocks left out when it has two or more
// (all blocks again when that leaves none).
void ground_groups(const cmo_class *c, std::vector<int32_t> &found) {
  // With blocks in groups 1 and 1 and a notional block in group 3, only group 1 is collected; a
  // lone notional block still counts.
  for (int16_t i = 0; i < c->class_nblocks; ++i)
    if (c->class_nblocks < 2 || !c->class_vblocks[i]->blk_notional)
      collect(found, c->class_vblocks[i]->blk_groupno);
  if (found.empty())
    for (int16_t i = 0; i < c->class_nblocks; ++i) collect(found, c->class_vblocks[i]->blk_groupno);
}

// The subclasses' groups, each subclass attached first; notional subclasses left out when there
// are two or more.
void parent_groups(cmop deal, classp c, std::vector<int32_t> &found) {
  for (int32_t i = 0; i < c->class_nsub; ++i) {
    const classp s = c->class_vsub[i];
    attach_one(deal, s);
    // A mixed subclass marks its parent as mixed too, even when the subclasses all end up with the
    // same group number.
    if (!s->class_single_group) c->class_single_group = 0;
  }
  // This must follow the attaching loop, since it reads the group numbers set there. If two or
  // more subclasses are all notional, nothing is collected and attach_one falls back.
  for (int32_t i = 0; i < c->class_nsub; ++i) {
    const classp s = c->class_vsub[i];
    if (c->class_nsub < 2 || s->class_notional_kind == 0) collect(found, s->class_groupno);
  }
}

int32_t attach_one(cmop deal, classp c) {
  c->class_single_group = 1;
  std::vector<int32_t> found;
  if (c->class_nsub == 0)
    ground_groups(c, found);
  else
    parent_groups(deal, c, found);
  // Subclasses are attached before their parent stores its own result, so this is the number the
  // parent held beforehand: 0 directly under a top class in a whole-deal pass.
  const int32_t within = c->class_parent ? c->class_parent->class_groupno : 0;
  int32_t result = 0;
  if (found.empty()) {
    // A class without blocks has no first block to take a group from: its parent's serves.
    result = c->class_nblocks > 0 ? c->class_vblocks[0]->blk_groupno : within;
  } else if (found.size() == 1) {
    result = found[0];
  } else {
    c->class_single_group = 0;
    result =
        cm_find_smallest_supergroup(deal, found.data(), static_cast<int32_t>(found.size()), within);
  }
  const cmo_class *root = deal->items.cmo_root_classp;
  if (root && root->class_distrib_class == CMO_DISTRIB_ROOTLIST && result >= 0) {
    const classp branch = cm_class_branch_under_root(deal, c);
    // A group outside the branch's group is replaced by it: if the branch holds group 2 and the
    // blocks give a group 5 not within 2, the class gets 2.
    if (!cm_group_is_in_groupX(deal, result, branch->class_groupno, 0))
      result = branch->class_groupno;
  }
  // On failure the class keeps the group number it already had.
  if (result < 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_NO_GROUP_FOR_NODE, cm_longname(&c->class_name));
    return result;
  }
  c->class_groupno = static_cast<int16_t>(result);
  return result;
}

void attach_rootlist(cmop deal, classp root) {
  root->class_single_group = 0;
  for (int32_t i = 0; i < root->class_nsub; ++i) {
    const int32_t g = cm_rootlist_child_group(deal, i);
    if (g < 0) continue;
    // The listed group has to be stored before attach_one runs, which reads it back as the limit
    // for the whole branch.
    root->class_vsub[i]->class_groupno = static_cast<int16_t>(g);
    attach_one(deal, root->class_vsub[i]);
  }
}

} // namespace

bool cm_is_rootlist_root(cmop deal, const cmo_class *c) {
  return c && c == deal->items.cmo_root_classp && c->class_distrib_class == CMO_DISTRIB_ROOTLIST;
}

classp cm_class_branch_under_root(cmop deal, classp c) {
  while (c->class_parent && !cm_is_rootlist_root(deal, c->class_parent)) c = c->class_parent;
  return c;
}

void cm_make_vtop_classes(cmop deal) {
  cmo_items &it = deal->items;
  cmo_release(deal, it.cmo_vtop_classes);
  it.cmo_ntop_classes = 0;
  it.cmo_vtop_classes = cmo_alloc_vector<classp>(deal, it.cmo_nclasses + 2);
  // The count is already zero here, so a failed allocation leaves later walks with nothing to
  // visit.
  if (!it.cmo_vtop_classes) return;
  for (classp c = it.cmo_classp_list; c; c = c->class_next)
    if (!is_pseudo(c) && !c->class_parent) cm_addto_vtop_classes(deal, c);
}

void cm_addto_vtop_classes(cmop deal, classp c) {
  cmo_items &it = deal->items;
  if (in_vtop(deal, c) || it.cmo_ntop_classes >= it.cmo_nclasses + 2) return;
  // The mark stays set while the combined trees are added, so meeting it again means a cycle. If A
  // combines B and B combines A, the error names A, that link is skipped, and the order becomes B,
  // A.
  c->class_top_in_progress = 1;
  for (int16_t i = 0; i < c->class_ncombine; ++i) {
    const classp top = topmost(c->class_vcombine[i]);
    if (top->class_top_in_progress) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_RECURSIVE_COMBINE, cm_longname(&top->class_name));
      continue;
    }
    cm_addto_vtop_classes(deal, top);
  }
  c->class_top_in_progress = 0;
  if (!in_vtop(deal, c)) it.cmo_vtop_classes[it.cmo_ntop_classes++] = c;
}

// A root with two leaves, started at 0, gets entry 0 and exit 5; the leaves get 1 to 2 and 3 to 4,
// and 6 is returned. A node lies in a class's subtree exactly when its entry is at least the
// class's entry and below its exit.
int32_t number_class_subtree(classp c, int32_t first, int32_t depth) {
  c->class_tree_entry = first;
  c->class_tree_depth = depth;
  int32_t next = first + 1;
  for (int32_t i = 0; i < c->class_nsub; ++i)
    next = number_class_subtree(c->class_vsub[i], next, depth + 1);
  c->class_tree_exit = next;
  return next + 1;
}

void create_node_numbering(cmop deal) {
  const cmo_items &it = deal->items;
  int32_t next = 0;
  for (int32_t i = 0; i < it.cmo_ntop_classes; ++i)
    next = number_class_subtree(it.cmo_vtop_classes[i], next, 0);
}

int32_t cm_rootlist_child_group(cmop deal, int32_t i) {
  if (deal->grp.cmo_root_kind != CMO_ROOT_KIND_ROOT_LIST) return i + 1;
  const group *g = deal->grp.cmo_root_group;
  // A missing root group also falls through to the error, reported as listing 0 groups.
  if (g && i < g->gp_nsubgroups) return g->gp_vsubgroups[i];
  // A ROOT_LIST root group shorter than the root class's subclass list names no group for the
  // later subclasses: refused rather than read past its list.
  const classp root = deal->items.cmo_root_classp;
  cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_ROOT_LIST_TOO_SHORT, g ? g->gp_nsubgroups : 0,
             root ? cm_longname(&root->class_name) : "", root ? root->class_nsub : 0);
  return -1;
}

int32_t cm_attach_groups_to_classes(cmop deal, classp c) {
  // The single-class form relies on the group numbers already stored in the parent and the branch,
  // and can return a negative result.
  if (c) return attach_one(deal, c);
  const cmo_items &it = deal->items;
  // Old numbers are cleared because attach_one would otherwise use them as the bound for the
  // subclasses of a top class.
  for (int32_t i = 0; i < it.cmo_ntop_classes; ++i) it.cmo_vtop_classes[i]->class_groupno = 0;
  for (int32_t i = 0; i < it.cmo_ntop_classes; ++i) {
    const classp top = it.cmo_vtop_classes[i];
    if (cm_is_rootlist_root(deal, top))
      attach_rootlist(deal, top);
    else
      attach_one(deal, top);
  }
  for (int16_t i = 0; i < it.cmo_npseudo_classes; ++i)
    if (it.cmo_vpseudo_classes[i]) attach_one(deal, it.cmo_vpseudo_classes[i]);
  // Failures of single classes in this pass show only through the reported errors, not in the
  // return value.
  return 0;
}
