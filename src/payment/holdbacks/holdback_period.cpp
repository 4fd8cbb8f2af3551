// The account holdbacks of a period and a run (see payment/holdbacks/holdback_period.h).
#include "payment/holdbacks/holdback_period.h"

#include <cmath>

#include "clock/deal_clock.h"
#include "deal/errors/errdie.h"
#include "deal/items/group_tree_refresh.h"
#include "deal/items/lookups.h"
#include "deal/runstate/forex.h"
#include "payment/holdbacks/holdback_accounts.h"
#include "payment/holdbacks/xrs_holdback.h"

namespace {

const char kMsgAllocation[] = "problem in cm_allocate_new_holdback_to_subgroups";

// A named group's re-aggregated holdback may differ from its own figure by this much.
constexpr double kAllocationTolerance = 0.01;

bool aggregate_only(const ahbp &r) { return r.ahb_v_release == nullptr; }
int32_t collatper(cmop deal) { return deal->clock.collatper; }

ahbp *record(cmop deal, const group *g) {
  cm_holdback_slots &slots = cm_holdback_slots_of(deal);
  return slots.at(g->gp_no, slots.refresh_kind);
}

bool root_has(cmop deal, int32_t kind) {
  const group *root = cm_holdback_root_group(deal);
  return root && deal->cmo_holdback_slots && deal->cmo_holdback_slots->at(root->gp_no, kind);
}

// The group-tree refresh with the holdback steps for one kind.
void refresh_holdbacks(cmop deal, cm_holdback_slots &slots, int32_t kind) {
  slots.refresh_kind = kind;
  cm_refresh_group_tree(deal, 0, 0, nullptr, &cm_resetg_new_holdback, &cm_collectg_new_holdback);
}

// What the groups above take of a record's released and lost amounts: this period's.
double period_released(const ahbp &r) {
  return aggregate_only(r) ? r.ahb_released : r.ahb_per_released;
}
double period_lost(const ahbp &r) { return aggregate_only(r) ? r.ahb_lost : r.ahb_per_lost; }

// The named groups below g (g included) compute their holdbacks; the walk goes on below groups
// that are not named, but not into subset groups.
void cm_calc_account_holdbacks_group_tree(cmop deal, cm_holdback_slots &slots, group *g,
                                          int32_t kind) {
  const ahbp *r = slots.at(g->gp_no, kind);
  if (r && r->ahb_settings) {
    cm_calc_account_holdback_group(deal, slots, g, kind);
    return;
  }
  if (cm_holdback_is_subset(g)) return;
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i)
    if (group *sub = cm_group_at(deal, g->gp_vsubgroups[i]))
      cm_calc_account_holdbacks_group_tree(deal, slots, sub, kind);
}

// A subset group sharing its members' schedule withholds the mean of their ratios of its own
// account, after its own release.
void cm_calc_account_holdbacks_subset_group(cmop deal, cm_holdback_slots &slots, group *g,
                                            int32_t kind) {
  ahbp *r = slots.at(g->gp_no, kind);
  if (!r || aggregate_only(*r)) return;
  cm_process_release_holdback_group(deal, slots, g, kind, false);
  r->ahb_new = 0.0;
  if (g->gp_nsubgroups == 0) return;
  double ratios = 0.0;
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i)
    if (const ahbp *m = slots.at(g->gp_vsubgroups[i], kind)) ratios += m->ahb_ratio;
  r->ahb_new = ratios / g->gp_nsubgroups * cm_get_acct_amt(deal, kind, g, 1);
}

// Every named group's holdback, re-aggregated up the tree and checked; then the subset groups.
void cm_calc_account_holdbacks_all_groups(cmop deal, cm_holdback_slots &slots, int32_t kind) {
  if (group *root = cm_holdback_root_group(deal))
    cm_calc_account_holdbacks_group_tree(deal, slots, root, kind);
  refresh_holdbacks(deal, slots, kind);
  cm_each_holdback_group(deal, [&](group *g) {
    const ahbp *r = slots.at(g->gp_no, kind);
    if (r && r->ahb_settings && std::fabs(r->ahb_new - r->ahb_new_check) > kAllocationTolerance)
      cm_errdie(deal, 0, nullptr, kMsgAllocation, "", "");
    if (cm_holdback_is_subset(g)) cm_calc_account_holdbacks_subset_group(deal, slots, g, kind);
  });
  cm_calc_xrs_holdbacks(deal, slots, kind);
}

// Adds sign x (released less new holdback) to every aggregate-only group's account, with sign x
// its loss: -1 takes back what was applied earlier in the period.
void cm_process_new_holdback_dummy_groups(cmop deal, cm_holdback_slots &slots, int32_t kind,
                                          double sign) {
  cm_each_holdback_group(deal, [&](group *g) {
    const ahbp *r = slots.at(g->gp_no, kind);
    if (!r || !aggregate_only(*r)) return;
    const double amount = sign * (r->ahb_released - r->ahb_new);
    const double loss = sign * r->ahb_lost;
    if (amount != 0.0 || loss != 0.0)
      cm_addto_acct_amt(deal, kind, g, collatper(deal), amount, loss, 1);
  });
}

void cm_process_new_holdback_all_groups(cmop deal, cm_holdback_slots &slots, int32_t kind) {
  cm_each_holdback_group(
      deal, [&](group *g) { cm_process_new_holdback_one_group(deal, slots, g, kind); });
  cm_process_new_xrs_holdbacks(deal, slots, kind);
}

void cm_process_release_holdback_all_groups(cmop deal, cm_holdback_slots &slots, int32_t kind) {
  cm_each_holdback_group(
      deal, [&](group *g) { cm_process_release_holdback_group(deal, slots, g, kind, true); });
  cm_process_release_xrs_holdbacks(deal, slots, kind, true);
}

// Runs `step` on every record of the kind: the groups' and the XRS_HOLDBACK groups'.
template <typename Step> void each_record(cm_holdback_slots &slots, int32_t kind, Step step) {
  for (auto &kinds : slots.by_group)
    if (kinds[kind]) step(*kinds[kind]);
  for (auto &[band, x] : slots.xrs_groups)
    if (x.kinds[kind]) step(*x.kinds[kind]);
}

// The deal's paid-down and reinvestment state says the run has nothing more to hold for.
bool collateral_done(cmop deal) {
  bool all_paid = true;
  cm_each_holdback_group(deal, [&](const group *g) {
    // A paid-down period of 0 is not set: that group has not paid down.
    const int32_t paid = g->gp_paiddown_per;
    if (cm_group_is_ground(g) && (paid == 0 || collatper(deal) < paid)) all_paid = false;
  });
  if (!all_paid) return false;
  const int32_t reinv_end = deal->clock.reinv_end_date;
  return !reinv_end || deal->curper > cm_deal_paydate_to_curper(deal, reinv_end);
}

} // namespace

void cm_resetg_new_holdback(cmop deal, group *g) {
  ahbp *r = record(deal, g);
  if (!r) return;
  r->ahb_new = 0.0;
  if (!aggregate_only(*r)) return;
  r->ahb_released = 0.0;
  r->ahb_lost = 0.0;
}

void cm_collectg_new_holdback(cmop deal, group *parent, group *child) {
  ahbp *p = record(deal, parent);
  const ahbp *c = record(deal, child);
  if (!p || !c) return;
  const double rate =
      cm_group_currency_convert_frac_collatper(deal, child->gp_no, parent->gp_no, collatper(deal));
  p->ahb_new += rate * c->ahb_new;
  if (!aggregate_only(*p)) return;
  p->ahb_released += rate * period_released(*c);
  p->ahb_lost += rate * period_lost(*c);
}

void cm_refresh_holdback_dummy_groups(cmop deal, cm_holdback_slots &slots, int32_t kind,
                                      bool undo) {
  if (undo) cm_process_new_holdback_dummy_groups(deal, slots, kind, -1.0);
  refresh_holdbacks(deal, slots, kind);
  cm_process_new_holdback_dummy_groups(deal, slots, kind, 1.0);
}

void cm_handle_one_account_holdback(cmop deal, int32_t kind) {
  cm_holdback_slots &slots = cm_holdback_slots_of(deal);
  each_record(slots, kind, &cm_ahb_start_period);
  cm_calc_account_holdbacks_all_groups(deal, slots, kind);
  cm_process_new_holdback_all_groups(deal, slots, kind);
  if (cm_holdback_release_cleanup_per(deal))
    cm_process_release_holdback_all_groups(deal, slots, kind);
  cm_refresh_holdback_dummy_groups(deal, slots, kind, false);
}

void cm_handle_account_holdbacks(cmop deal) {
  for (int32_t kind = 0; kind < CM_HOLDBACK_KINDS; ++kind)
    if (root_has(deal, kind)) cm_handle_one_account_holdback(deal, kind);
}

bool cm_holdback_release_cleanup_per(cmop deal) {
  const cmo_clock &c = deal->clock;
  if (deal->curper >= c.endper) return true;
  if (c.optredeem_per && deal->curper >= c.optredeem_per) return true;
  return !c.terminate_date && collateral_done(deal);
}

void cm_cleanup_release_account_holdbacks(cmop deal) {
  if (!cm_holdback_release_cleanup_per(deal)) return;
  for (int32_t kind = 0; kind < CM_HOLDBACK_KINDS; ++kind) {
    if (!root_has(deal, kind)) continue;
    cm_holdback_slots &slots = cm_holdback_slots_of(deal);
    cm_process_release_holdback_all_groups(deal, slots, kind);
    cm_refresh_holdback_dummy_groups(deal, slots, kind, true);
  }
}

void cm_init_holdback_status(cmop deal) {
  if (!deal->cmo_holdback_slots) return;
  for (int32_t kind = 0; kind < CM_HOLDBACK_KINDS; ++kind)
    each_record(*deal->cmo_holdback_slots, kind, &cm_ahb_init_status);
}
