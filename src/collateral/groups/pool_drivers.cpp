// Posting all periods of a pool, and paid-down periods (see collateral/groups/pool_drivers.h).
#include "collateral/groups/pool_drivers.h"

#include <algorithm>
#include <cmath>

#include "collateral/groups/period_cleanup.h"
#include "collateral/groups/pool_accrued_interest.h"
#include "collateral/groups/pool_post_record.h"
#include "collateral/groups/pool_posting.h"
#include "collateral/groups/pool_terms.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"
#include "deal/runstate/memory_blocks.h"

namespace {

// Posts a pool's periods into its group, either directly or through a record that is applied
// later, and keeps track of how far the group's cash flows reach. Both routes finish in
// pool_posted, which raises the last cash-flow period and then moves the paid-down period. The
// paid-down search reads the group's block, so it has to follow the postings it measures.
constexpr double kSmall = 0.0005;

// A cash flow within the tolerance of 0 (NaN never is).
bool small_flow(double v) { return v > -kSmall && v < kSmall; }
// The test is one-sided, unlike the one for flows: a negative balance counts as none.
bool small_balance(double v) { return v < kSmall; }
// Only a missing vector is caught here; the caller must keep p inside the vector.
double at(const double *v, int32_t p) { return v ? v[p] : 0.0; }

// The END rate items of a pool reaching past the run's last period start from 0 in the
// cell after it; returns whether the last period adds the next period's amounts.
int32_t end_rate_flag(cmop deal, group *g, int32_t n, int32_t end_per) {
  int32_t flag = 0;
  const uint32_t need = deal->items.coll_need_flags;
  const struct {
    uint32_t bit;
    double *v;
  } items[] = {{CMO_COLL_SYM_END_NETRATE, g->run.GP_vnetrate_amt},
               {CMO_COLL_SYM_END_XRS_IO_RATE, g->run.GP_vxrs_io_amt}};
  for (const auto &item : items) {
    if (!(need & item.bit) || n < end_per) continue;
    // With n = 10 and end_per = 8, cell 9 is zeroed before posting. With n equal to end_per the
    // flag is set but no cell is touched.
    if (n > end_per && end_per >= 0 && item.v) item.v[end_per + 1] = 0.0;
    flag = 1;
  }
  return flag;
}

// The group's last cash-flow period and paid-down period once the pool's periods 0 .. n are in
// it.
void pool_posted(cmop deal, group *g, const pool *pip, int32_t n, int32_t force_paiddown) {
  g->gp_last_cf_per = std::max(g->gp_last_cf_per, n);
  if (g->gp_paiddown_per >= n) return;
  if (force_paiddown || cm_is_pseudo_pool(pip))
    g->gp_paiddown_per = n;
  else
    cm_update_group_paid_down_collatper_for_tranches(deal, g, n, 0);
}

} // namespace

void cm_pool_to_coll(cmop deal, int32_t n, pool *pip, mb *block, mb *rate_block, int32_t cleaned,
                     int32_t force_paiddown, int32_t end_per) {
  group *g = cm_resolve_groupno(deal, pip->pi_groupno);
  if (!g) return;
  if (!cleaned) cm_cleanup_grp(deal, g, deal->vect_len + 1);
  // The group has been cleaned by now, so a pool without periods still leaves it empty for the
  // pools that follow.
  if (n < 1) return;
  if (deal->run.makecdu_mode) {
    g->gp_bal_a += pip->pi_origbal;
    g->gp_bal_flags = 1;
  }
  if (deal->blocks.cmo_roll_from_assets) {
    // The group's balance rolled from its assets carries the interest accrued at settlement.
    const double accrued = cm_get_pip_accruedint(deal, pip);
    if (accrued != CMO_PIP_ACCRUEDINT_NA) g->gp_bal_b += accrued;
  }
  const int32_t end_flag = end_rate_flag(deal, g, n, end_per);
  if (pip->pi_cmpiservp && pip->pi_cmpiservp->cmpiserv_pistlp) {
    cm_stl_pool_to_coll_nper(deal, 0, n, pip, block, rate_block, g, cleaned, end_flag);
  } else {
    for (int32_t p = 0; p <= n; ++p)
      cm_pool_to_coll_1per(deal, p, pip, block, rate_block, g, cleaned, end_flag && p == n, 0);
  }
  pool_posted(deal, g, pip, n, force_paiddown);
}

void cm_pool_to_coll_record(cmop deal, int32_t n, pool *pip, mb *block, mb *rate_block,
                            cmo_post_record &record) {
  group *g = cm_resolve_groupno(deal, pip->pi_groupno);
  if (!g) return;
  // Postings go to the record while this object lives, so it must span the whole loop.
  cmo_post_recording recording(&record);
  for (int32_t p = 0; p <= n; ++p) cm_pool_to_coll_1per(deal, p, pip, block, rate_block, g, 1, 0, 0);
}

void cm_pool_to_coll_apply_group(cmop deal, int32_t n, pool *pip, const cmo_post_record &record,
                                 group *g) {
  record.apply_group(g);
  // Other groups touched by the record take its postings only; their period marks are left alone.
  if (g == cm_group_at(deal, pip->pi_groupno)) pool_posted(deal, g, pip, n, 0);
}

void cm_update_group_paid_down_collatper_for_tranches(cmop, group *g, int32_t q, int32_t final) {
  const mb &m = g->run.gp_mb;
  if (!final) {
    if (g->gp_paiddown_per >= q) return;
    // The scan runs backwards and stops at the latest sign of life. For q = 10 with the last
    // balance in period 6, a flow in period 7 gives 7, and so does the balance at 6 without that
    // flow. If nothing is found, the earlier value stands.
    for (int32_t p = q; p >= g->gp_paiddown_per && p > 0; --p) {
      if (!small_balance(at(m.mb_vbalance, p))) {
        g->gp_paiddown_per = std::min(p + 1, q);
        return;
      }
      if (!small_flow(at(m.mb_vcashflow, p))) {
        g->gp_paiddown_per = p;
        return;
      }
    }
    return;
  }
  if (g->gp_paiddown_per <= q) {
    // Only period q is examined here. A balance at q = 10 first gives 11, which the cap below
    // brings back to 10 when the last cash-flow period is 10.
    if (!small_balance(at(m.mb_vbalance, q)) || (m.mb_vnotional && !small_balance(m.mb_vnotional[q])) ||
        g->gp_paiddown)
      g->gp_paiddown_per = q + 1;
    else if (!small_flow(at(m.mb_vcashflow, q)))
      g->gp_paiddown_per = q;
    else if (q <= 1)
      g->gp_paiddown_per = 1;
    g->gp_paiddown_per = std::min(g->gp_paiddown_per, g->gp_last_cf_per);
    if (g->gp_stl_per) g->gp_paiddown_per = std::min(g->gp_paiddown_per, g->gp_stl_per);
  }
  // The mark is cleared even when the block above was passed over, so it counts for one final
  // call.
  g->gp_paiddown = 0;
}
