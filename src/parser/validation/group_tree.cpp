// The collateral group tree after parsing (see parser/validation/group_tree.h).
#include "parser/validation/group_tree.h"

#include <cctype>
#include <cstdlib>
#include <string>

#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/classes.h"
#include "deal/items/entity_names.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/group_tree_refresh.h"
#include "deal/items/lookups.h"
#include "deal/items/record_vectors.h"
#include "deal/threads/thread_access.h"
#include "parser/lexer/deal_age.h"
#include "parser/tranches/group_declarations.h"
#include "parser/tranches/xrs_groups.h"
#include "parser/validation/cash_collateral.h"
#include "parser/validation/group_associations.h"
#include "parser/validation/group_currencies.h"
#include "parser/validation/listed_group_cover.h"
#include "parser/validation/xrs_bands.h"

// Turns the parsed collateral groups into a checked tree rooted at group 0 and then spreads
// inherited settings over it. cm_finalize_groups drives the sequence: it fixes the root, validates
// every slot, and runs the tree walks and the association, servicer-advance and pricing-unit
// passes. Groups refer to each other by number through their parent and subgroup lists, so each
// step looks its neighbours up in the deal. The root has to be set first, because the path count
// climbs the parent lists until it meets cmo_root_group. Problems go out as fatal errors or as
// graded ones that depend on the deal's checking level.
const char CMO_MSG_GROUP0_NOT_ROOT[] = "Group 0 declared, but not as ROOT group";
const char CMO_MSG_ROOTLIST_NEEDS_DECL[] =
    "ROOT_LIST deal must have explicit \"GROUP 0 ROOT_LIST\" or \"GROUP 0 ROOT\" declaration.";
const char CMO_MSG_NON_ROOTLIST_DECL[] =
    "non-ROOT_LIST deal can't have explicit \"GROUP 0 ROOT_LIST\" declaration.";
const char CMO_MSG_ROOT_NOT_DEFINED[] = "ROOT group not defined";
const char CMO_MSG_UNTAGGED_COLLATERAL[] =
    "Deal uses GROUPs, so each collateral item must relate to a GROUP. At least one collateral "
    "item has no GROUP tag.";
const char CMO_MSG_GROUP_MISSING[] =
    "GROUP %d is missing in deal %.200s - should have all groups up to GROUP %d ";
const char CMO_MSG_MULTIPLE_PATHS[] = "Multiple paths to root at %s(%d)";
const char CMO_MSG_NO_PATH[] = "No path from ground group %s(%d) to root";
const char CMO_MSG_DUPLICATES_ROOT[] = "Group %s(%d) duplicates group 0 and should be removed";
const char CMO_MSG_NUMERIC_NAME[] =
    "Group number %d was given the name \"%s\" - groups with numerical names must not disagree "
    "with their assigned group numbers.";
const char CMO_MSG_NO_COLLATERAL[] = "%s used in deal %.200s, but has no collateral";
const char CMO_MSG_GROUND_SUBGROUPS[] = "(%s) GROUND group may not have subgroups";
const char CMO_MSG_TREE_TOO_DEEP[] =
    "Maximum group tree depth of %d exceeded at group %s, probably because of circular group "
    "reference";
const char CMO_MSG_CF_ADJ_ROOTLIST[] = "%s may not have %s, because its subgroups are ROOT_LIST";
const char CMO_MSG_CF_ADJ_BELOW[] = "%s may not %s, because its parent %s %s";
const char CMO_MSG_XRS_IO_RATE_WITHOUT_XRS[] =
    "XRS_IO_RATE functions cannot be used in deals without XRS";
const char CMO_MSG_INDEPENDENT_MISSING[] =
    "For deal %.200s  %s is missing from COLLAT_GROUPS INDEPENDENT list";
const char CMO_MSG_INDEPENDENT_SUBGROUP[] =
    "For deal %.200s  %s has a subgroup: %s not marked as an independent in COLLAT_GROUPS "
    "INDEPENDENT list";
const char CMO_MSG_INDEPENDENT_GROUND_MISSING[] =
    "For deal %.200s ground %s is missing from COLLAT_GROUPS INDEPENDENT list";

namespace {

constexpr int32_t kMinor = 1;
// Either symbol counts as use of XRS_IO_RATE; the mask is tested against coll_need_flags.
constexpr uint32_t kUsesXrsIoRate = CMO_COLL_SYM_XRS_IO_RATE | CMO_COLL_SYM_END_XRS_IO_RATE;
constexpr int32_t kExtended = 12;
constexpr int32_t kGroupListGrade = 10;
constexpr int32_t kRootDeclCutoff = 20020910;
constexpr int32_t kTreeCutoff = 20020906;
// The walk up to the root stops past this many parent steps; the message names the slots.
constexpr int32_t kMaxTreeDepth = 320;
constexpr int32_t kGroupSlots = 384;
constexpr uint8_t kDistribRootList = 4;
constexpr int8_t kGroupsFinal = 2;

std::string entity(cmop deal, const group *g) { return cm_entity_name(deal, CMO_ENTITY_GROUP, g->gp_no); }

bool is_subset(const group *g) { return g->gp_formula != nullptr; }

// A deal without a root class counts as not ROOT_LIST, so an explicit ROOT_LIST declaration on it
// is reported.
bool rootlist_deal(const cmo *deal) {
  const classp root = deal->items.cmo_root_classp;
  return root && root->class_distrib_class == kDistribRootList;
}

bool external_target(const group *g) { return g->gp_has_credit != 0; }

// COLLAT_GROUPS INDEPENDENT was declared and the settings do not keep every group apart anyway.
bool checks_independent_groups(const cmo *deal) {
  return deal->grp.has_independent_groups &&
         !(deal->alteropt && deal->alteropt->alto_keep_independent_groups);
}

// A linear search of the group's association list; an empty list gives false for every number.
bool in_independent_set(const group *g, int16_t no) {
  for (int16_t i = 0; i < g->gp_nassoc; ++i)
    if (g->gp_vassoc[i] == no) return true;
  return false;
}

// A parent group a tranche refers to must be in an INDEPENDENT list, and so must its subgroups.
void check_independent_parent(cmop deal, const group *g) {
  // Group 0 is exempt. The grade is tested before the tranche search below, so the tranche list is
  // not scanned for a message that would not apply.
  if (g->gp_no == 0 || !checks_independent_groups(deal) || !cm_errchk_applies(deal, kMinor))
    return;
  if (!cm_group_is_referenced_by_tranches(deal, g->gp_no)) return;
  const std::string name = entity(deal, g);
  if (g->gp_nassoc == 0)
    cm_graded_errdief(deal, kMinor, CMO_MSG_INDEPENDENT_MISSING, deal->deal_name.c_str(),
                      name.c_str());
  // Each subgroup is looked up in this parent's own list, not in the subgroup's. With an empty
  // list no subgroup can match, so the loop has a message for each of them as well.
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i) {
    if (in_independent_set(g, g->gp_vsubgroups[i])) continue;
    const std::string sub = cm_entity_name(deal, CMO_ENTITY_GROUP, g->gp_vsubgroups[i]);
    cm_graded_errdief(deal, kMinor, CMO_MSG_INDEPENDENT_SUBGROUP, deal->deal_name.c_str(),
                      name.c_str(), sub.c_str());
  }
}

// Unlike the parent check, this one does not ask whether a tranche refers to the group, and it
// also covers group 0 when that is a ground group.
void check_independent_ground(cmop deal, const group *g) {
  if (!checks_independent_groups(deal) || g->gp_nassoc != 0) return;
  const std::string name = entity(deal, g);
  cm_graded_errdief(deal, kMinor, CMO_MSG_INDEPENDENT_GROUND_MISSING, deal->deal_name.c_str(),
                    name.c_str());
}

// Some group carries a currency of its own.
bool deal_uses_currencies(cmop deal) {
  // One group with its own currency is enough to turn on both the subset check in check_slot and
  // the exchange-rate walk in cm_finalize_groups.
  for (int32_t no = 0; no <= deal->top_groupno; ++no)
    if (const group *g = cm_group_at(deal, no); g && g->run.gp_currency) return true;
  return false;
}

// Every ground group under group 0, in number order.
void adopt_ground_groups(cmop deal, group *g0) {
  if (cm_group_is_ground(g0)) return;
  // Starts at 1 so that group 0 cannot become its own subgroup. Empty slots are passed over here
  // and reported later by check_slot.
  for (int32_t no = 1; no <= deal->top_groupno; ++no)
    if (group *g = cm_group_at(deal, no); g && cm_group_is_ground(g)) cm_add_subgroup(deal, g0, g);
}

void check_root_declaration(cmop deal) {
  const uint8_t kind = deal->grp.cmo_root_kind;
  // A ROOT_LIST deal accepts either kind of explicit declaration; anything else is graded by the
  // deal's vintage. The opposite mismatch, a ROOT_LIST declaration on another deal, has a fixed
  // grade.
  if (rootlist_deal(deal) && kind != CMO_ROOT_KIND_ROOT_LIST) {
    if (kind != CMO_ROOT_KIND_ROOT)
      cm_graded_errdief(deal, cm_vintage_check_level(deal, kRootDeclCutoff), "%s",
                        CMO_MSG_ROOTLIST_NEEDS_DECL);
  } else if (!rootlist_deal(deal) && kind == CMO_ROOT_KIND_ROOT_LIST) {
    cm_graded_errdief(deal, kExtended, "%s", CMO_MSG_NON_ROOTLIST_DECL);
  }
}

// Compares position by position, so the lists 2,3 and 3,2 count as different, while two empty
// lists count as equal.
bool same_subgroups(const group *a, const group *b) {
  if (a->gp_nsubgroups != b->gp_nsubgroups) return false;
  for (int16_t i = 0; i < a->gp_nsubgroups; ++i)
    if (a->gp_vsubgroups[i] != b->gp_vsubgroups[i]) return false;
  return true;
}

void check_paths(cmop deal, const group *g) {
  const int32_t paths = count_paths_to_root(deal, g, 0);
  const std::string name = entity(deal, g);
  // One path is the good case and falls through silently. Two or more are fatal for any group, but
  // zero is fatal just for a ground group, whose collateral would not reach the root. Another
  // unconnected group is accepted unless it repeats the root's subgroup list.
  if (paths >= 2) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_MULTIPLE_PATHS, name.c_str(), g->gp_no);
  } else if (paths == 0 && cm_group_is_ground(g)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_NO_PATH, name.c_str(), g->gp_no);
  } else if (paths == 0) {
    const group *root = deal->grp.cmo_root_group ? deal->grp.cmo_root_group : cm_group_at(deal, 0);
    if (root && deal->grp.cmo_root_kind && !is_subset(g) && g->gp_npnote_names == 0 &&
        same_subgroups(g, root))
      cm_graded_errdief(deal, kExtended, CMO_MSG_DUPLICATES_ROOT, name.c_str(), g->gp_no);
  }
}

// A name of digits only must be the group's own number (or name a number past the groups).
void check_numeric_name(cmop deal, const group *g) {
  const int32_t level = cm_vintage_check_level(deal, kTreeCutoff);
  if (!cm_errchk_applies(deal, level)) return;
  const std::string name = cm_longname(&g->gp_name);
  if (name.empty()) return;
  for (char c : name)
    if (!std::isdigit(static_cast<unsigned char>(c))) return;
  // With top_groupno 10, group 3 named "5" is reported, "3" or "03" passes, and "12" passes
  // because it exceeds the highest group number. A digit string too long for a long is clamped to
  // the largest value, so it passes too.
  const long m = std::strtol(name.c_str(), nullptr, 10);
  if (m <= deal->top_groupno && m != g->gp_no)
    cm_graded_errdief(deal, level, CMO_MSG_NUMERIC_NAME, g->gp_no, name.c_str());
}

void check_middle_group(cmop deal, const group *g) {
  // A group that is neither ground nor subset gets its collateral through its subgroups, so an
  // empty list means it has none. A negative errchk_level suppresses this error.
  if (g->gp_nsubgroups == 0 && cm_thread_get_cmoerrp(deal)->errchk_level >= 0) {
    const std::string name = entity(deal, g);
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_NO_COLLATERAL, name.c_str(), deal->deal_name.c_str());
  }
  // cm_validate_xrs takes a non-const group. The cast is valid because check_slot, the caller,
  // holds the group through a non-const pointer.
  if (g->gp_kind == CMO_GROUP_ORDINARY && g->gp_nxrs != 0)
    cm_validate_xrs(deal, const_cast<group *>(g));
  if (cm_group_has_intshort_rules(g) || external_target(g)) cm_validate_cf_adjustment(deal, g);
  check_independent_parent(deal, g);
}

void check_slot(cmop deal, int32_t k) {
  group *g = cm_group_at(deal, k);
  // Group numbers must be dense from 0 to top_groupno. The other checks all read the record, so an
  // empty slot ends here.
  if (!g) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUP_MISSING, k, deal->deal_name.c_str(),
               deal->top_groupno);
    return;
  }
  // The mark has to be set in this pass, since cm_validate_prospectus_groups runs after every slot
  // has been visited.
  if (deal->define.prospectus_groups_defined && g->gp_prospectus == 0)
    g->gp_prospectus = CMO_GROUP_UNLISTED;
  check_paths(deal, g);
  check_numeric_name(deal, g);
  if (!cm_group_is_ground(g) && !is_subset(g)) {
    check_middle_group(deal, g);
  } else if (cm_group_is_ground(g)) {
    if (g->gp_nsubgroups > 0) {
      const std::string name = cm_longname(&g->gp_name);
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_GROUND_SUBGROUPS, name.c_str());
    }
    check_independent_ground(deal, g);
  }
  // Stands outside the branches above because a subset group skips the middle-group checks yet
  // still needs its currency compared.
  if (is_subset(g) && deal_uses_currencies(deal)) cm_check_subset_group_currency(deal, g);
}

// Below g (through its subgroups and the non-ground, non-subset groups under them) no group may
// carry interest-shortfall rules or be an external credit target.
void check_below(cmop deal, const group *top, const group *g, int32_t depth) {
  if (depth > kMaxTreeDepth) return; // a circular tree is reported by the path count
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i) {
    const group *sub = cm_group_at(deal, g->gp_vsubgroups[i]);
    if (!sub) {
      cm_group_errdieno(deal, g->gp_vsubgroups[i]);
      continue;
    }
    // The group that started the check is not tested itself, just those below it. When a group has
    // both properties, the message names the external credit enhancement.
    if (cm_group_has_intshort_rules(sub) || external_target(sub)) {
      const std::string name = entity(deal, sub), parent = entity(deal, top);
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CF_ADJ_BELOW, name.c_str(),
                 external_target(sub) ? "be a target of an external credit enhancement"
                                      : "have INTEREST_SHORTFALL rules",
                 parent.c_str(),
                 external_target(top) ? "is already a target of an external credit enhancement"
                                      : "has INTEREST_SHORTFALL rules");
      // Ends the scan of this subgroup list only; the callers up the recursion go on with their
      // remaining subgroups, so separate branches can each produce a message.
      return;
    }
    // Ground and subset groups are tested by the condition above but not entered.
    if (!cm_group_is_ground(sub) && !is_subset(sub)) check_below(deal, top, sub, depth + 1);
  }
}

bool deal_has_intshort_rules(cmop deal) {
  for (int32_t no = 0; no <= deal->top_groupno; ++no)
    if (const group *g = cm_group_at(deal, no); g && cm_group_has_intshort_rules(g)) return true;
  return false;
}

} // namespace

bool cm_group_has_intshort_rules(const group *g) { return g->grp_has_intshort != 0; }

std::string cm_group_full_name(cmop deal, const group *g) {
  const char *name = cm_longname(&g->gp_name);
  return name && *name ? std::string(name) : entity(deal, g);
}

void cm_make_root_group(cmop deal) {
  group *g0 = cm_setup_group(deal, 0);
  if (!g0) return;
  group *root = deal->grp.cmo_root_group;
  // Group 0 was itself declared as root, so the links stay as parsed and just the kind of
  // declaration is checked.
  if (root == g0) {
    check_root_declaration(deal);
    return;
  }
  // Another group is the declared root while group 0 already has subgroups. The error leaves
  // cmo_root_group unchanged.
  if (g0->gp_nsubgroups > 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_GROUP0_NOT_ROOT);
    return;
  }
  if (!root)
    adopt_ground_groups(deal, g0);
  else
    cm_add_subgroup(deal, g0, root);
  // Set after the links are made. If group 5 was the declared root, it is now a subgroup of 0, and
  // path counts end at 0 instead of 5.
  deal->grp.cmo_root_group = g0;
}

// Adds up the counts of all parents, stopping at the root, which counts as 1. A group with parents
// 2 and 3, each directly under the root, gives 1 + 1 = 2; a group with no parents that is not the
// root gives 0. A parent listed twice counts twice.
int32_t count_paths_to_root(cmop deal, const group *g, int32_t depth) {
  if (g == deal->grp.cmo_root_group) return 1;
  // Parent links can form a circle that misses the root, and without this limit the recursion
  // would not end. The branch given up adds 0 paths.
  if (depth > kMaxTreeDepth) {
    const std::string name = entity(deal, g);
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TREE_TOO_DEEP, kGroupSlots, name.c_str());
    return 0;
  }
  int32_t paths = 0;
  for (int16_t i = 0; i < g->gp_nparents; ++i) {
    const group *p = cm_group_at(deal, g->gp_vparents[i]);
    if (!p) {
      cm_group_errdieno(deal, g->gp_vparents[i]);
      continue;
    }
    paths += count_paths_to_root(deal, p, depth + 1);
  }
  return paths;
}

void cm_validate_group_tree(cmop deal) {
  if (!deal->grp.cmo_root_group) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_ROOT_NOT_DEFINED);
    return;
  }
  const group *g0 = cm_group_at(deal, 0);
  // A ground group 0 holds collateral directly, which is valid if it is the sole ground group. A
  // second one means that some items were tagged and others were not, and the slot checks are
  // skipped.
  if (g0 && cm_group_is_ground(g0))
    for (int32_t no = 1; no <= deal->top_groupno; ++no)
      if (const group *g = cm_group_at(deal, no); g && cm_group_is_ground(g)) {
        cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_UNTAGGED_COLLATERAL);
        return;
      }
  cm_validate_cash_collat(deal);
  for (int32_t k = 0; k <= deal->top_groupno; ++k) check_slot(deal, k);
  if (deal->define.prospectus_groups_defined && cm_errchk_applies(deal, kGroupListGrade))
    cm_validate_prospectus_groups(deal);
}

void cm_validate_cf_adjustment(cmop deal, const group *g) {
  if (g->gp_no == 0 && rootlist_deal(deal)) {
    const std::string name = entity(deal, g);
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CF_ADJ_ROOTLIST, name.c_str(),
               external_target(g) ? "EXTERNAL CREDIT" : "INTEREST_SHORTFALL Compensate RULES");
    return;
  }
  // A subset group is not checked downward, and a group without subgroups has nothing below it to
  // conflict with.
  if (is_subset(g) || g->gp_nsubgroups == 0) return;
  check_below(deal, g, g, 0);
}

int cm_group_is_referenced_by_tranches(cmop deal, int32_t groupno) {
  // Stops at the first match. Tranches of other kinds are ignored, so a parent group used by those
  // alone skips the INDEPENDENT check.
  for (trp t = deal->items.cmo_trp_list; t; t = t->t_next)
    if ((t->t_kind == CMO_TK_ORDINARY || t->t_kind == CMO_TK_EXCHANGE) &&
        cm_tranche_groupno(deal, t->t_trno) == groupno)
      return 1;
  return 0;
}

void cm_finalize_groups(cmop deal) {
  cm_make_root_group(deal);
  // The XRS_IO_RATE error is considered just when the deal has no bands; with bands the delayed
  // set-up runs instead.
  if (deal->grp.cmo_xrs_flags & CMO_XRS_HAS_BANDS)
    cm_setup_delayed_blk_vxrsp(deal);
  else if (deal->items.coll_need_flags & kUsesXrsIoRate)
    cm_graded_errdief(deal, kMinor, "%s", CMO_MSG_XRS_IO_RATE_WITHOUT_XRS);
  if (deal_has_intshort_rules(deal)) cm_finalize_intshort(deal);
  cm_validate_group_tree(deal);
  // The walk visits parent and child pairs, so it runs after the root is fixed and the tree has
  // been checked. Deals without any group currency skip it.
  if (deal_uses_currencies(deal))
    cm_refresh_group_tree(deal, 0, 0, nullptr, &cm_resetg_currency_qa, &cm_collectg_currency_qa);
  cm_refresh_group_tree(deal, 0, 0, nullptr, &cm_resetg_group_has_assets, &cm_collectg_group_has_assets);
  // Follows the walk above because the subset groups take their words from their subgroups, whose
  // words that walk collects.
  cm_collect_subset_group_assets(deal);
  cm_refresh_group_tree(deal, 0, 0, nullptr, nullptr, nullptr);
  cm_build_group_association_map(deal);
  cm_refresh_group_sevicer_advance(deal);
  cm_refresh_pricing_units(deal);
  deal->groups_final = kGroupsFinal;
  // Without the altu record no extra slots are requested. A deal that has a parent deal does not
  // reserve them either. The reservation comes last because it grows the group table and rebuilds
  // the association maps made above.
  const int32_t addl = deal->altu ? deal->altu->altu_max_n_addl_groups : 0;
  if (addl > 0 && !deal->parent) cm_premake_addl_subset_groups(deal, addl);
}
