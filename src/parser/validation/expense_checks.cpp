// The expense check (see parser/validation/expense_checks.h).
#include "parser/validation/expense_checks.h"

#include "deal/errors/graded_errors.h"
#include "deal/items/class_tree.h"
#include "deal/items/expenses.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"

// Walks the expense list once and reports at most one fatal fault per expense, by testing
// definition first, then the level of the expense against the deal's structure. Whether the deal
// is ROOT_LIST is settled once from the root class, while the group test goes by how the root
// group was declared. The group tables and the root class must therefore be final before the check
// runs.
const char CMO_MSG_EXPENSE_NOT_DEFINED[] = "EXPENSE \"%s\" used but not fully defined";
const char CMO_MSG_ROOT_LIST_DEAL_LEVEL[] =
    "ROOT_LIST deal can't have deal level expenses (\"%s\")";
const char CMO_MSG_GROUP_EXP_NOT_ROOT_LIST_DEAL[] =
    "Group level expenses only allowed in ROOT_LIST deals (\"%s\")";
const char CMO_MSG_GROUP_EXP_NOT_ROOT_LIST_GROUP[] =
    "Group level expenses only allowed for ROOT_LIST groups (\"%s\")";

bool cm_is_root_list_group(const cmo *deal, int32_t no) {
  if (no <= 0) return false;
  const cmo_group_fields &gf = deal->grp;
  if (gf.cmo_root_kind == CMO_ROOT_KIND_ROOT_LIST) {
    const group *root = gf.cmo_root_group;
    // The upper bound is tested before v_groups is indexed; a number past the top is simply not a
    // root-list group.
    const group *g = no <= deal->top_groupno ? deal->v_groups[no] : nullptr;
    return root && g && g->gp_nparents > 0 && g->gp_vparents[0] == root->gp_no;
  }
  const classp root_class = deal->items.cmo_root_classp;
  // With 3 subclasses under the root class, groups 1 to 3 qualify and group 4 does not.
  return root_class && no <= root_class->class_nsub;
}

void cm_validate_expenses(cmop deal) {
  const bool root_list = cm_is_rootlist_root(deal, deal->items.cmo_root_classp);
  for (expp e = deal->items.cmo_expenses; e; e = e->exp_next) {
    const char *name = cm_longname(&e->exp_name);
    if (!e->exp_defined) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_EXPENSE_NOT_DEFINED, name);
    } else if (e->exp_groupno == 0) {
      if (root_list) cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_ROOT_LIST_DEAL_LEVEL, name);
    } else if (!root_list) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUP_EXP_NOT_ROOT_LIST_DEAL, name);
    } else if (!cm_is_root_list_group(deal, e->exp_groupno)) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUP_EXP_NOT_ROOT_LIST_GROUP, name);
    }
  }
}
