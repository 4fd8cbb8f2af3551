// The checks of DEFINE DEAL_DATA_FROM_CHILD (see parser/children/deal_data_child_checks.h).
#include "parser/children/deal_data_child_checks.h"

#include <cstring>
#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/dealrefs.h"
#include "deal/items/entity_names.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/threads/thread_access.h"
#include "parser/children/child_deal_parse.h"
#include "parser/children/child_terms.h"
#include "parser/define/define_child_data.h"

// Tests the child names given by DEFINE DEAL_DATA_FROM_CHILD against the deals that really back
// the collateral, then clears group names that cannot be used. cm_check_deal_data_from_child picks
// the path by mode: automatic naming fills in the ground groups and ends there, while the other
// two modes report mismatches first and drop names afterwards. The name kept in each group record
// is the state shared by these steps, so the references and groups must be in place before the
// call.
const char CMO_MSG_DDFC_NOT_PRESENTED[] =
    "For deal %.200s: DEFINE DEAL_DATA_FROM_CHILD \"%s\" refers to a child not presented in the "
    "collateral";
const char CMO_MSG_DDFC_MORE_THAN_ONE[] =
    "For deal %.200s: DEFINE DEAL_DATA_FROM_CHILD \"%s\" is used but collateral has more than one "
    "child deal";
const char CMO_MSG_DDFC_GROUND_ONLY[] =
    "For deal %.200s: DEFINE DEAL_DATA_FROM_CHILD %s \"%s\" could be used only for ground group ";
const char CMO_MSG_DDFC_GROUP_NOT_PRESENTED[] =
    "For deal %.200s: DEFINE DEAL_DATA_FROM_CHILD %s \"%s\" refers to a child not presented in "
    "the collateral for this group";
const char CMO_MSG_DDFC_GROUP_MORE_THAN_ONE[] =
    "For deal %.200s: DEFINE DEAL_DATA_FROM_CHILD %s \"%s\" is used but collateral has more than "
    "one child deal for this group";

namespace {

// NULL both for a deal without a group table and for an empty slot, so callers test the result
// before use.
group *group_at(cmop deal, int32_t g) { return deal->v_groups ? deal->v_groups[g] : nullptr; }

// The checks are MODERATE, and pass over a deal whose collateral was skipped, one that keeps
// duplicated re-REMICs and one parsed with the CDO bullet plug of a recursive copy.
bool checks_apply(cmop deal) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_MODERATE) || deal->coll.collat_skipped) return false;
  if (deal->alteropt && deal->alteropt->alto_keep_duplicated_reremics) return false;
  const char *vars = deal->altu ? deal->altu->altu_predefined_vars : nullptr;
  // A substring search, so the variable is found anywhere in the predefined list.
  return !(vars && std::strstr(vars, "CDOCOLLAT_BULLET_REREMIC"));
}

// A child named for the whole deal must be among the live references, unless the caller's
// override-asset parse callback took over assets of the tree: a child whose lines were all taken
// over is never referenced.
void check_deal_wide(cmop deal) {
  // The deal-wide name is kept on the record that group number 0 resolves to; with no name there
  // is nothing to check.
  group *g0 = cm_resolve_groupno(deal, 0);
  if (!g0 || g0->deal_data_child_name.empty()) return;
  const char *child = g0->deal_data_child_name.c_str();
  int32_t live = 0;
  bool named = false;
  for (const auto &r : deal->coll.dealrefs) {
    if (r->dr_inactive) continue;
    // Counts references, not distinct names, and skips inactive ones.
    ++live;
    named = named || r->dr_name == child;
  }
  if (!named && !cm_thread_get_matriarch_cmop(deal)->override_asset_applied)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_DDFC_NOT_PRESENTED,
                      deal->deal_name.c_str(), child);
  // Tested apart from the name, so both messages can arise: live children A and B with C named
  // give each of them. The override that excuses a missing name does not excuse this.
  if (live > 1)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_DDFC_MORE_THAN_ONE,
                      deal->deal_name.c_str(), child);
}

void check_group(cmop deal, group *gp) {
  const std::string name = cm_entity_name(deal, CMO_ENTITY_GROUP, gp->gp_no);
  const char *child = gp->deal_data_child_name.c_str();
  // The checks go on after this message, so a group that is not ground can also be reported for
  // its backing.
  if (!cm_group_is_ground(gp))
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_DDFC_GROUND_ONLY,
                      deal->deal_name.c_str(), name.c_str(), child);
  cmo_dealref *ref = nullptr;
  const int32_t backing = cm_group_has_child_collat(deal, gp->gp_no, &ref);
  // `ref` is read only when exactly one child backs the group; with 0 it may still be NULL, and
  // the order of the tests guards against that.
  if (backing == 0 || (backing == 1 && ref->dr_name != child))
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_DDFC_GROUP_NOT_PRESENTED,
                      deal->deal_name.c_str(), name.c_str(), child);
  else if (backing == 2)
    cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_DDFC_GROUP_MORE_THAN_ONE,
                      deal->deal_name.c_str(), name.c_str(), child);
}

// Per-group names are checked only for a deal parsed whole.
void check_per_group(cmop deal) {
  // With a single tranche named, the deal is not parsed whole and the group checks are passed
  // over.
  if (deal->single_tranche && *deal->single_tranche) return;
  for (int32_t g = 0; g <= deal->top_groupno; ++g)
    if (group *gp = group_at(deal, g); gp && !gp->deal_data_child_name.empty())
      check_group(deal, gp);
}

// Asks only whether a single child backs the group, without comparing its name. A group backed by
// none or by several loses its name.
void drop_unbacked_names(cmop deal) {
  for (int32_t g = 0; g <= deal->top_groupno; ++g) {
    group *gp = group_at(deal, g);
    if (gp && !gp->deal_data_child_name.empty() &&
        cm_group_has_child_collat(deal, g, nullptr) != 1)
      gp->deal_data_child_name.clear();
  }
}

} // namespace

void cm_check_deal_data_from_child(cmop deal) {
  const uint8_t mode = deal->define.deal_data_from_child_mode;
  if (mode == CMO_DDFC_AUTO) {
    // Group numbers run from 0 to top_groupno inclusive. Names set here come from the children
    // themselves, so this mode skips both the checks and the dropping.
    for (int32_t g = 0; g <= deal->top_groupno; ++g)
      if (group *gp = group_at(deal, g); gp && cm_group_is_ground(gp))
        cm_set_auto_group_deal_data_from_child_dealname(deal, gp);
    return;
  }
  if (mode != CMO_DDFC_DEAL && mode != CMO_DDFC_GROUPS) return;
  if (checks_apply(deal)) {
    if (mode == CMO_DDFC_DEAL)
      check_deal_wide(deal);
    else
      check_per_group(deal);
  }
  // Has to follow the checks, which read the names it clears. It also runs when the checks do not
  // apply, so an unbacked name is dropped even if nothing was reported.
  drop_unbacked_names(deal);
}
