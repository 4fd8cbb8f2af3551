// The checks of the deal's optional redemptions (see optredeem_checks.h).
#include "parser/validation/optredeem_checks.h"

#include <cstring>
#include <vector>

#include "clock/deal_clock.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/blocks.h"
#include "deal/items/entity_names.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/payrules.h"
#include "deal/items/optredeem_targets.h"
#include "util/error_record.h"

// Checks each optional redemption of a deal and completes its target list in place. A deal
// redemption gets every ground group as a target. A group redemption keeps its declared targets
// and gains, in a second run further along the same array, the ground groups below them; it is
// then tested against the subset groups. After the targets come the date adjustment and the test
// of the supported fraction against independent groups.
const char CMO_MSG_OPTR_SECTION_MISSING[] =
    "OPTREDEEM \"%s\" needs payrule section \"%s\", but not found";
const char CMO_MSG_OPTR_DEAL_TARGETS[] = "%dth deal target exceeds max allowed (%d) in OPTREDEEM \"%s\" ";
const char CMO_MSG_OPTR_SUBSET_TARGET[] = "%dth target in OPTREDEEM \"%s\" is a subset group";
const char CMO_MSG_OPTR_GROUND_USED[] =
    "%dth target in OPTREDEEM \"%s\" is a ground group that is already used";
const char CMO_MSG_OPTR_INDEPENDENT[] =
    "Deal with INDEPENDENT groups can't use SUPPORTED_DEAL_FRAC on OPTREDEEM";
const char CMO_MSG_OPTR_PARTIAL_SUBSET[] = "OPTREDEEM \"%s\" execution causes %s partially redeemed";

namespace {

const char *name_of(const cmo_optredeem *o) { return cm_longname(&o->optr_name); }

bool section_exists(cmop deal, const std::string &name) {
  // Exact match against the blocks of the main rule list; blocks without a section are passed over
  // before the comparison.
  for (const paysect *s = deal->items.rules.main; s; s = s->ps_next)
    for (const payrule *b = s->ps_blocks; b; b = b->pb_next)
      if (b->pb_section && name == b->pb_section) return true;
  return false;
}

// Writes -1 at the slot when it lies within the list's first 259 slots.
void end_list(cmo_optredeem *o, int32_t slot) {
  if (slot <= OPTR_MAX_TARGETS) o->targets[slot] = -1;
}

void fill_deal_targets(cmop deal, optrp o) {
  int32_t n = 0;
  for (int32_t g = 0; g <= deal->top_groupno; ++g) {
    const group *gp = cm_group_at(deal, g);
    if (!gp || !cm_group_is_ground(gp)) continue;
    // Tested before the store, so exactly OPTR_MAX_TARGETS ground groups fit and the next one is
    // reported by its one-based position.
    if (n >= OPTR_MAX_TARGETS) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_OPTR_DEAL_TARGETS, n + 1, OPTR_MAX_TARGETS, name_of(o));
      return;
    }
    o->targets[n++] = g;
  }
  end_list(o, n);
  // The second -1 stands where a group redemption's added ground groups would start, so that run
  // is empty here.
  end_list(o, n + 1);
}

// Marks the group and every group below it as covered.
void cover(cmop deal, int32_t g, std::vector<uint8_t> &covered) {
  const group *gp = cm_group_at(deal, g);
  // Stopping at a group already covered avoids repeated work and ends the recursion even if groups
  // refer to each other in a circle.
  if (!gp || covered[static_cast<size_t>(g)]) return;
  covered[static_cast<size_t>(g)] = 1;
  for (int16_t k = 0; k < gp->gp_nsubgroups; ++k) cover(deal, gp->gp_vsubgroups[k], covered);
}

void complete_group_targets(cmop deal, optrp o) {
  const size_t n_groups = static_cast<size_t>(deal->top_groupno) + 1;
  // `used` holds ground groups named directly as targets, `covered` everything reached through a
  // target that is not ground; both are indexed by group number.
  std::vector<uint8_t> used(n_groups, 0), covered(n_groups, 0);
  const int32_t n = cm_optr_ntargets(o);
  for (int32_t k = 0; k < n; ++k) {
    const int32_t g = o->targets[k];
    const group *gp = cm_resolve_groupno(deal, g);
    if (!gp) return;
    if (!cm_group_is_ground(gp)) {
      if (gp->gp_kind == CMO_GROUP_SUBSET) {
        cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_OPTR_SUBSET_TARGET, k + 1, name_of(o));
        return;
      }
      cover(deal, g, covered);
    } else if (used[static_cast<size_t>(g)]) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_OPTR_GROUND_USED, k + 1, name_of(o));
      return;
    } else {
      used[static_cast<size_t>(g)] = 1;
    }
  }
  // Slot n is left as it stands between the two runs. With targets 2 and 7, where 2 holds ground
  // groups 5 and 6, n is 2, so 5 and 6 go to slots 3 and 4 and the end mark to slot 5.
  int32_t slot = n + 1;
  for (size_t g = 0; g < n_groups; ++g) {
    const group *gp = cm_group_at(deal, static_cast<int32_t>(g));
    // A ground group both named and covered is already in the first run, so it is not added again.
    if (!gp || !cm_group_is_ground(gp) || !covered[g] || used[g]) continue;
    if (slot >= OPTR_MAX_TARGETS) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, "OPTR_MAX_TARGETS exceeded");
      return;
    }
    o->targets[slot++] = static_cast<int32_t>(g);
  }
  end_list(o, slot);
  // Runs last because it asks which groups this redemption redeems, and the target list is
  // complete only now.
  cm_validate_optredeem_subset_groups(deal, o);
}

// DATE moves back to the deal's pay day when that is earlier in the month and some block's NEXT
// pay date falls on DATE's day or later.
void align_date(cmop deal, optrp o) {
  const int32_t d = o->date % 100;
  const int32_t pay = cm_get_deal_paydd_date(deal, o->date);
  // Without a pay day, or with one on or after DATE's day, there is nothing to move back.
  if (pay <= 0 || pay >= d) return;
  for (const block *b = deal->items.cmo_blkp_list; b; b = b->blk_next) {
    const int32_t next = b->blk_base_stage.stage_nextpay;
    if (next > 0 && next % 100 >= d) {
      // Only the day changes: DATE 20240125 with pay day 15 and a block next paying on 20240225
      // becomes 20240125 - 25 + 15 = 20240115.
      o->date = o->date - d + pay;
      return;
    }
  }
}

} // namespace

void cm_validate_optredeem_subset_groups(cmop deal, optrp o) {
  if (!cm_errchk_applies(deal, CMO_ERRCHK_MODERATE)) return;
  for (int32_t s = 0; s <= deal->top_groupno; ++s) {
    const group *gp = cm_group_at(deal, s);
    if (!gp || gp->gp_kind != CMO_GROUP_SUBSET) continue;
    // One `met_target` is shared by the calls for all subgroups of this subset. A subset the
    // redemption does not touch is `partial` as well, so both conditions are needed before
    // reporting.
    int32_t met_target = 0;
    bool partial = false;
    for (int16_t k = 0; k < gp->gp_nsubgroups; ++k)
      if (!cm_optredeem_groupno_redeemed(deal, o, gp->gp_vsubgroups[k], &met_target)) partial = true;
    if (met_target && partial)
      cm_graded_errdief(deal, CMO_ERRCHK_MODERATE, CMO_MSG_OPTR_PARTIAL_SUBSET, name_of(o),
                        cm_entity_name(deal, CMO_ENTITY_GROUP, s).c_str());
  }
}

void cm_validate_optredeems(cmop deal) {
  for (optrp o = deal->items.records.optredeems; o; o = o->optr_next) {
    if (!o->distr_p_section.empty() && !section_exists(deal, o->distr_p_section))
      cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_OPTR_SECTION_MISSING, name_of(o),
                 o->distr_p_section.c_str());
    // Any other target type keeps its list unchanged and skips the subset test.
    if (o->target_type == CMO_OPTR_TARGET_DEAL) fill_deal_targets(deal, o);
    else if (o->target_type == CMO_OPTR_TARGET_GROUP) complete_group_targets(deal, o);
    if (o->date > 0) align_date(deal, o);
    if (o->supported_deal_frac > 0.0 && deal->grp.has_independent_groups)
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_OPTR_INDEPENDENT);
  }
}
