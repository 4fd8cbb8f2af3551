// Interest shortfalls of the collateral groups (see group_intshorts.h).
#include "payment/period/group_intshorts.h"

#include <algorithm>

#include "collateral/groups/coll_balances.h"
#include "collateral/groups/coll_fees.h"
#include "collateral/groups/period_cleanup.h"
#include "collateral/groups/subgroup_collection.h"
#include "deal/errors/entity_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/group_tree_refresh.h"
#include "deal/items/lookups.h"
#include "deal/items/section_records.h"
#include "deal/runstate/groups.h"
#include "parser/front/expr_eval.h"
#include "payment/rules/debugger_seams.h"
#include "payment/rules/rule_trace.h"

namespace {

constexpr double kTraced = 5e-5;

// Slot 0 holds the shortfall of the period, reduced in place by compensation; slot 1 holds the
// part allocated pro rata. Both helpers return references, so assigning to them changes the
// record.
double &shortfall(cmo_intshort_rec *r) { return r->is_total[0]; }
double &prorata_part(cmo_intshort_rec *r) { return r->is_total[1]; }

int32_t collatper(cmop deal) { return deal->clock.collatper; }

// The cap of the servicer's compensation of a kind, before what earlier kinds used.
double compensation_cap(cmop deal, int32_t g, const cmo_intshort_rule &rule) {
  switch (rule.compensation) {
  case CMO_INTSHORT_FROM_MASTER_SERV: return cm_coll_masttrust_fee(deal, g, 1, CMO_FEE_MASTER_SERV);
  // The percentage is an annual rate in percent, so 1200 turns it into a monthly fraction: a
  // balance of 1,200,000 at 0.5 gives a cap of 500.
  case CMO_INTSHORT_BY_PCT: return cm_coll_prev_bal(deal, g) * rule.percentage / 1200.0;
  case CMO_INTSHORT_BY_AMOUNT: return rule.amount ? cm_eval_expr(deal, rule.amount) : 0.0;
  default: return cm_coll_serv_fee(deal, g, 1, 0);
  }
}

bool in_window(cmop deal, int32_t p) {
  return deal->intshort_first_per <= p && p <= deal->intshort_last_per;
}

// The parent groups without their own handling are rebuilt from their subgroups; the others
// keep their figures.
void reset_parent(cmop deal, group *g) {
  if (!g->grp_has_intshort) cm_resetg_collat_intshort(deal, g->gp_no, 0, collatper(deal));
}
void collect_sub(cmop deal, group *parent, group *sub) {
  if (!parent->grp_has_intshort) cm_collectg_collat_intshort(deal, parent, sub, collatper(deal));
}
// Fills the refresh callback for which this step has no work to do.
void no_reset(cmop, group *) {}

} // namespace

// Works on what slot 0 holds at the time of the call, so compensation must already have been taken
// off. The two switches choose independently whether the cash flow is reduced and whether the pro
// rata part is set.
void cm_allocate_one_intshort(cmop deal, int32_t g, int32_t kind, int32_t deduct,
                              int32_t prorata) {
  group *gp = cm_resolve_groupno(deal, g);
  if (!gp) return;
  cmo_intshort_rec *rec = gp->run.gp_intshort[kind];
  const cmo_intshort_rule *rule = gp->sect.grp_intshort_rules[kind];
  if (!rec) return;
  double *cf = gp->run.gp_mb.mb_vcashflow;
  // A negative shortfall raises the cash flow here.
  if (deduct && cf) cf[collatper(deal)] -= shortfall(rec);
  if (!prorata) return;
  prorata_part(rec) = 0.0;
  if (rule && rule->allocation == CMO_INTSHORT_PRO_RATA) {
    prorata_part(rec) = shortfall(rec);
    // Adds to the running figure of the kind, which cm_handle_intshorts_group sets to zero before
    // it handles that kind.
    gp->gp_ns_intshort[kind] += shortfall(rec);
  }
}

void handle_one_intshort(cmop deal, int32_t g, int32_t kind, double &used) {
  group *gp = cm_resolve_groupno(deal, g);
  if (!gp) return;
  cmo_intshort_rec *rec = gp->run.gp_intshort[kind];
  const cmo_intshort_rule *rule = gp->sect.grp_intshort_rules[kind];
  if (!rec) return;
  const int32_t p = collatper(deal);
  double &s = shortfall(rec);
  // A missing vector or a period outside 0 to vect_len + 1 counts as no shortfall.
  s = rec->is_v && p >= 0 && p <= deal->vect_len + 1 ? rec->is_v[p] : 0.0;
  if (s == 0.0) return;
  // Without its own handling or a rule for the kind, the group bears the full shortfall: no
  // compensation is sought and no pro rata part is set.
  if (!gp->grp_has_intshort || !rule) {
    cm_allocate_one_intshort(deal, g, kind, 1, 0);
    return;
  }
  // Compensation applies to positive amounts; a negative one goes on to the allocation unchanged.
  if (s > 0.0) {
    if (rule->compensation == CMO_INTSHORT_ALL_COMPENSATE) {
      // The whole shortfall is waived without a cap, and the amount is not added to what the
      // servicer has used.
      s = 0.0;
    } else if (rule->compensation != CMO_INTSHORT_NO_COMPENSATE) {
      const double available = compensation_cap(deal, g, *rule) - used;
      // With a cap of 100, 70 already used and a shortfall of 50, 30 is taken, 20 remains and the
      // used amount becomes 100. Kinds can have different caps, so the difference may be negative;
      // raising it to 0 keeps the bounds of std::clamp in order.
      const double taken = std::clamp(s, 0.0, std::max(available, 0.0));
      s -= taken;
      used += taken;
    }
  }
  cm_allocate_one_intshort(deal, g, kind, 1, 1);
}

void cm_handle_intshorts_group(cmop deal, int32_t g) {
  group *gp = cm_resolve_groupno(deal, g);
  if (!gp) return;
  gp->gp_intshort_total = 0.0;
  // Shared by the kinds of this group: what an earlier kind takes lowers what is available to a
  // later one, so the order of the kinds affects the result.
  double used = 0.0;
  for (int32_t kind = 0; kind < CMO_GP_NINTSHORT; ++kind) {
    gp->gp_ns_intshort[kind] = 0.0;
    if (gp->run.gp_intshort[kind]) handle_one_intshort(deal, g, kind, used);
  }
  if (used >= kTraced && cm_dbg_window_open(deal))
    cm_rule_trace(deal, "\nINTS  $ %.2f Servicer Compensation for interest shortfall.\n", used);
  gp->gp_intshort_total += used;
}

void cm_handle_intshort_tree(cmop deal, int32_t g) {
  cm_handle_intshorts_group(deal, g);
  const group *gp = cm_group_at(deal, g);
  // The descent stops at a group with a formula; its subgroups are not visited from here.
  if (!gp || gp->gp_formula) return;
  for (int32_t i = 0; i < gp->gp_nsubgroups; ++i) cm_handle_intshort_tree(deal, gp->gp_vsubgroups[i]);
}

void cm_resetg_collat_intshort(cmop deal, int32_t g, int32_t all, int32_t p) {
  group *gp = cm_resolve_groupno(deal, g);
  if (!gp) return;
  // The call with -1 is made in both modes, even when the period itself is out of range.
  cm_cleanup_grp_intshort_1per(deal, gp, -1);
  const int32_t last = deal->vect_len + 1;
  if (all) {
    for (int32_t q = 0; q <= std::min(p, last); ++q) cm_cleanup_grp_intshort_1per(deal, gp, q);
  } else if (p >= 0 && p <= last) {
    cm_cleanup_grp_intshort_1per(deal, gp, p);
  }
}

void cm_handle_interest_shortfalls(cmop deal) {
  const int32_t p = collatper(deal);
  // In mode 2 this is true just in the first period after the window: with a window of 3 to 6 it
  // clears at period 7, but not at 8, because 7 is already outside.
  if (deal->intshort_mode == 2 && p > 1 && !in_window(deal, p) && in_window(deal, p - 1))
    cm_cleanup_all_grp_intshort(deal, -1);
  const group *root = deal->grp.cmo_root_group;
  cm_handle_intshort_tree(deal, root ? root->gp_no : 0);
  // Must follow the tree walk, since parents without their own handling are rebuilt here from
  // figures the walk has just settled in their subgroups.
  cm_refresh_group_tree(deal, 0, p, no_reset, reset_parent, collect_sub);
  // Groups of these two kinds are handled by number after the refresh, each on its own without
  // going down to subgroups.
  for (int32_t g = 0; g <= deal->top_groupno; ++g) {
    const group *gp = cm_group_at(deal, g);
    if (gp && (gp->gp_kind == CMO_GROUP_XRS || gp->gp_kind == CMO_GROUP_XRS_WACIO))
      cm_handle_intshorts_group(deal, g);
  }
}
