// The accounts of holdbacks (see payment/holdbacks/holdback_accounts.h).
#include "payment/holdbacks/holdback_accounts.h"

#include "collateral/groups/coll_queries.h"
#include "deal/items/lookups.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/memory_blocks.h"
#include "payment/holdbacks/xrs_holdback.h"

namespace {

// Skip-calculation states of a group's cash flows (gp_skip_calc_cfs).
constexpr int8_t kSkipped = 2, kPartlySkipped = 3;

int32_t collatper(cmop deal) { return deal->clock.collatper; }

void add_at(double *v, int32_t p, double x) {
  if (v) v[p] += x;
}

} // namespace

double cm_get_acct_amt(cmop deal, int32_t kind, const group *g, int honour_skip) {
  if (honour_skip && g->gp_skip_calc_cfs == kSkipped) return 0.0;
  if (honour_skip && g->gp_skip_calc_cfs == kPartlySkipped) {
    if (g->gp_kind == CMO_GROUP_SUBSET) return 0.0;
    double sum = 0.0;
    // Each subgroup answers by its own skip state, so a skipped one adds 0 and a partly skipped
    // one sums its own subgroups in turn.
    for (int16_t i = 0; i < g->gp_nsubgroups; ++i)
      if (const group *sub = cm_group_at(deal, g->gp_vsubgroups[i]))
        sum += cm_get_acct_amt(deal, kind, sub, honour_skip);
    return sum;
  }
  const mb *block = &g->run.gp_mb;
  if (kind == OCMO_ACCOUNT_INTEREST)
    return cm_coll_i_misc_mb(deal, CMO_COLL_I_TOTAL, g->gp_no, 0, block);
  if (kind == OCMO_ACCOUNT_PRINCIPAL)
    return cm_coll_p_misc_mb(deal, CMO_COLL_P_PRINC_TOT, g->gp_no, 0, block);
  return 0.0;
}

void cm_addto_acct_amt(cmop deal, int32_t kind, group *g, int32_t p, double amount, double loss,
                       int band) {
  mb &b = g->run.gp_mb;
  if (kind == OCMO_ACCOUNT_INTEREST) {
    add_at(b.mb_vinterest, p, amount);
    add_at(b.mb_vcashflow, p, amount);
  } else if (kind == OCMO_ACCOUNT_PRINCIPAL) {
    add_at(b.mb_vprincipal, p, amount);
    add_at(b.mb_vcashflow, p, amount);
    // With amount -100 and loss 30, principal and cash flow fall by 100 while these two vectors
    // rise by 30.
    add_at(b.mb_vdefaultamt, p, loss);
    add_at(b.mb_vlossprincipal, p, loss);
    // An XRS group strips one band of its real group: the band moves with it.
    if (band && g->gp_kind == CMO_GROUP_XRS && cm_holdback_is_subset(g) && g->gp_nxrs > 0) {
      // The group's first band entry gives the number of the real group and of the band there,
      // which is where the same movement is posted.
      const xrs_band &own = *g->gp_vxrs[0];
      cm_addto_xrs_band_acct(deal, own.xrs_groupno, own.xrs_bandno, p, amount, loss);
    }
  }
}

double cm_process_release_holdback_group(cmop deal, cm_holdback_slots &slots, group *g,
                                         int32_t kind, bool empty_all) {
  ahbp *r = slots.at(g->gp_no, kind);
  if (!r) return 0.0;
  // Each call moves the schedules on by one period, so a record must be released once per period;
  // a second call would pay the next period's part early.
  const cm_ahb_movement m = cm_ahb_release(*r, empty_all);
  // A write-off can fall due without a release, so either amount is enough to post.
  if (m.amount != 0.0 || m.loss != 0.0)
    cm_addto_acct_amt(deal, kind, g, collatper(deal), m.amount, m.loss, 1);
  return m.amount;
}

double cm_process_release_holdback_group_tree(cmop deal, cm_holdback_slots &slots, group *g,
                                              int32_t kind, bool empty_all) {
  const double released = cm_process_release_holdback_group(deal, slots, g, kind, empty_all);
  if (g->gp_kind == CMO_GROUP_SUBSET) return released;
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i)
    if (group *sub = cm_group_at(deal, g->gp_vsubgroups[i]))
      cm_process_release_holdback_group_tree(deal, slots, sub, kind, empty_all);
  return released;
}

namespace {

// Fixes honour_skip at 1 in the form passed to the spreading, so that subgroups are measured by
// the same reading of the account as the named group.
double account_honouring_skip(cmop deal, const group *g, int32_t kind) {
  return cm_get_acct_amt(deal, kind, g, 1);
}

} // namespace

void cm_calc_account_holdback_group(cmop deal, cm_holdback_slots &slots, group *g, int32_t kind) {
  ahbp *r = slots.at(g->gp_no, kind);
  if (!r || !r->ahb_settings) return;
  // Read before the release changes the account, since a fractional holdback is taken of this
  // amount. With 100 here, a release of 10 and a fraction of 0.2, the holdback is 20 and the
  // account can give up to 110.
  const double before = cm_get_acct_amt(deal, kind, g, 1);
  const double released = cm_process_release_holdback_group_tree(deal, slots, g, kind, false);
  const double after = released != 0.0 ? cm_get_acct_amt(deal, kind, g, 1) : before;
  // The result is not used here because the record keeps it in ahb_new; g's account gives it up
  // only when cm_process_new_holdback_one_group books it.
  cm_ahb_period_holdback(*r, collatper(deal), before, after);
  cm_allocate_new_holdback_to_subgroups(deal, slots, g, kind, &account_honouring_skip);
}

void cm_process_new_holdback_one_group(cmop deal, cm_holdback_slots &slots, group *g,
                                       int32_t kind) {
  ahbp *r = slots.at(g->gp_no, kind);
  if (!r) return;
  // Booking leaves ahb_new in place, so a second call in the same period would schedule and
  // withhold it again.
  const cm_ahb_movement m = cm_ahb_book_new(*r);
  if (m.amount != 0.0 || m.loss != 0.0)
    cm_addto_acct_amt(deal, kind, g, collatper(deal), m.amount, m.loss, 1);
}
