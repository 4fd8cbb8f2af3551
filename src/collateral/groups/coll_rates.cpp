// Collateral queries of rate items (see collateral/groups/coll_rates.h).
#include "collateral/groups/coll_rates.h"

#include "collateral/groups/coll_balances.h"
#include "collateral/groups/excess_interest.h"
#include "collateral/groups/group_cells.h"
#include "collateral/groups/coll_fees.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/block_balances.h"
#include "deal/items/group_rates.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/lookups.h"
#include "deal/items/pools.h"

// Answers rate questions about a collateral group, chiefly by dividing a per-period amount by a
// balance and scaling to an annual percentage. cm_coll_rate_misc_lagmon is the general path: the
// kind picks the amount vector, override cells may replace the quotient, and servicing is added
// last. Parent life caps recurse through it into the subgroups. The due-date and excess-interest
// rates use bases of their own, and the minimum rate blends two pass-through rates. All of them
// count periods from the deal clock's collatper.
const char CMO_MSG_END_NETRATE_FLOATING[] = "COLL_END_NETRATE cannot be used for floating rate collateral";
const char CMO_MSG_END_NETRATE_FORMULA[] = "COLL_END_NETRATE cannot be used for collateral with WAC formula";
const char CMO_MSG_END_XRS_IO_PARENT[] = "COLL( \"END_XRS_IO_RATE\" ) for non-ground group %d is not supported";
const char CMO_MSG_END_UNMOD_XRS_IO_PARENT[] =
    "COLL_UNMODIFIED( \"END_XRS_IO_RATE\" ) for non-ground group %d is not supported";
const char CMO_MSG_EXCESSINT_HINT[] = "CDI needs \"! EXCESS INTEREST [method] cutoffrate";
const char CMO_MSG_EXCESSINT_HINT_GROUP[] = "%.1900s CLASS %d";
const char CMO_MSG_MIN_RATE_NO_PASS_THRU[] = "CM_COLL_MIN_RATE: PASS_THRU_RATE not yet defined";
const char CMO_MSG_MIN_RATE_NO_XRS_IO[] = "CM_COLL_MIN_RATE: XRS_IO rate not yet defined";
const char CMO_MSG_MIN_RATE_PERIOD[] = "CM_COLL_MIN_RATE: COLLATPER less than zero";
const char CMO_MSG_RATE_DUE_UNUSED[] = "CM_COLL_RATE_DUE: To calc COLL_NETRATE_MTGDUE it should be used in CDI file";

namespace {

constexpr double kSmallBalance = 0.0005;
// Marks a cell without an override; set_cell tests for exactly this value, so it must match what
// fills the vectors.
constexpr double kUnset = -1e20;
// Turns one month's amount over a balance into an annual percentage: 500 on 100,000 is 0.005,
// times 1200 is 6.0.
constexpr double kAnnual = 1200.0;
constexpr double kSmallExcessBase = 0.01;
constexpr int32_t kModerate = 10;
constexpr int32_t kSerious = 1;

double cell(cmop deal, const double *v, int32_t p) { return cm_group_cell(deal, v, p); }
// The cell before period p, cell 0 before the first period.
int32_t start_cell(int32_t p) { return p < 1 ? 0 : p - 1; }

// A pure interest-only group is measured on its notional balance, any other on its real one.
double rate_balance(cmop deal, const group *g, int32_t p) {
  const mb &b = g->run.gp_mb;
  return cell(deal, g->gp_pure_io ? b.mb_vnotional : b.mb_vbalance, start_cell(p));
}

bool is_parent(const group *g) { return !g->gp_skip && !g->gp_formula; }

// The END checks: a next-period net rate needs fixed-rate collateral without a WAC formula; a
// next-period XRS interest-only rate needs a ground group.
void end_checks(cmop deal, const group *g, int32_t kind) {
  const pool *w = g->gp_wavg_pip;
  // Without a weighted-average pool there is nothing to test for the net rate, so the query
  // passes.
  if (kind == CMO_RATE_NET && w) {
    if (w->pi_armp) cm_graded_errdief(deal, kModerate, "%s", CMO_MSG_END_NETRATE_FLOATING);
    else if (w->pi_cmpiservp && w->pi_cmpiservp->cmpiserv_expr_grossrate)
      cm_graded_errdief(deal, kModerate, "%s", CMO_MSG_END_NETRATE_FORMULA);
  }
  if ((kind == CMO_RATE_XRS_IO || kind == CMO_RATE_UNMOD_XRS_IO) && is_parent(g))
    cm_graded_errdief(deal, kSerious,
                      kind == CMO_RATE_XRS_IO ? CMO_MSG_END_XRS_IO_PARENT : CMO_MSG_END_UNMOD_XRS_IO_PARENT,
                      g->gp_no);
}

// Leaves *out untouched when it returns false, so callers can preload the computed rate and let an
// override replace it. The cell check comes first because v[p] may be read only once it passes.
bool set_cell(cmop deal, const double *v, int32_t p, double *out) {
  if (!cm_group_cell_ok(deal, v, p) || v[p] == kUnset) return false;
  *out = v[p];
  return true;
}

// The life cap of a parent whose subgroups carry overrides: their rates weighted by their
// balances at the start of the period.
double subgroup_lifecap(cmop deal, const group *g, int32_t m, double rate) {
  // Balances of 300 and 100 with caps of 10 and 12 give (3000 + 1200) / 400 = 10.5. The caps are
  // asked for net, since the outer call adds servicing once to the result.
  double sum = 0.0, weight = 0.0;
  for (int32_t i = 0; i < g->gp_nsubgroups; ++i) {
    const int32_t no = g->gp_vsubgroups[i];
    const double bal = cm_coll_bal_lagmon(deal, no, m + 1);
    sum += cm_coll_rate_misc_lagmon(deal, no, 0, CMO_RATE_NET_LIFECAP, m) * bal;
    weight += bal;
  }
  // With no subgroup balance left to weight by, the parent's own computed rate stands.
  return weight > 0.0 ? sum / weight : rate;
}

// Kinds behind a closed gate read as 0 in cm_coll_rate_misc_lagmon, before their amount vector is
// touched. Both XRS interest-only kinds share one flag.
bool gate_open(cmop deal, int32_t kind) {
  const uint32_t flags = deal->items.coll_need_flags;
  switch (kind) {
  case CMO_RATE_MARGIN: return deal->has_arm_loans != 0;
  case CMO_RATE_NET_LIFECAP: return flags & CMO_COLL_SYM_NET_LIFECAP;
  case CMO_RATE_REMTERM: return flags & CMO_COLL_SYM_REMTERM;
  case CMO_RATE_XRS_IO:
  case CMO_RATE_UNMOD_XRS_IO: return flags & CMO_COLL_SYM_XRS_IO_RATE;
  default: return true;
  }
}

const double *amount_vector(const group_run &r, int32_t kind) {
  switch (kind) {
  case CMO_RATE_NET: return r.GP_vnetrate_amt;
  case CMO_RATE_MARGIN: return r.GP_vnetrate_due_amt;
  case CMO_RATE_NET_LIFECAP: return r.GP_vnetlifecap_amt;
  case CMO_RATE_REMTERM: return r.GP_vremterm_amt;
  case CMO_RATE_UNMOD_NET: return r.GP_vunmod_netrate_amt;
  case CMO_RATE_XRS_IO: return r.GP_vxrs_io_amt;
  default: return r.GP_vunmod_xrs_io_amt;
  }
}

} // namespace

double cm_coll_rate_misc_lagmon(cmop deal, int32_t groupno, int32_t gross, int32_t kind, int32_t m) {
  const group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return 0.0;
  // A positive m looks back and -1 looks ahead: at collatper 5, m = -1 gives period 6, whose
  // starting balance is in cell 5.
  const int32_t p = deal->clock.collatper - m;
  const double bal = rate_balance(deal, g, p);
  // This return precedes the END checks, so a paid-down group raises none of their errors.
  if (bal < kSmallBalance || !gate_open(deal, kind)) return 0.0;
  const group_run &r = g->run;
  const double amount = cell(deal, amount_vector(r, kind), p);
  double rate = amount / bal * kAnnual;
  if (kind == CMO_RATE_NET && r.GP_vnetrate_ovrd) rate = cell(deal, r.GP_vnetrate_ovrd, p);
  // A remaining term is a plain weighted average, not a rate, so it is not annualised: 35,000,000
  // over 100,000 is 350.
  if (kind == CMO_RATE_REMTERM) rate = amount / bal;
  if (kind == CMO_RATE_XRS_IO || kind == CMO_RATE_UNMOD_XRS_IO) set_cell(deal, r.GP_vxrs_io_ovrd, p, &rate);
  if (kind == CMO_RATE_MARGIN) {
    // The margin has its own base where the group keeps due balances; otherwise it falls back to
    // the ordinary starting balance.
    const double due = r.GP_vbal_due ? cell(deal, r.GP_vbal_due, start_cell(p)) : bal;
    // Without due balances a zero amount means no margin, and even a gross query gets 0. With
    // them, a zero amount goes on and can still gain servicing.
    if (due < kSmallBalance || (amount == 0.0 && !r.GP_vbal_due)) return 0.0;
    rate = amount / due * kAnnual;
  }
  // The order sets the precedence: the group's own override wins, then for a parent with an
  // override somewhere below it the subgroup average, else the plain quotient. set_cell writes the
  // rate as a side effect of this test.
  if (kind == CMO_RATE_NET_LIFECAP && !set_cell(deal, r.GP_vnetlifecap_ovrd, p, &rate) && !g->gp_skip &&
      !g->gp_formula && cm_has_collnetlifecap_override(deal, g, m))
    rate = subgroup_lifecap(deal, g, m, rate);
  if (m < 0) end_checks(deal, g, kind);
  // Added after the overrides, which therefore have to be net figures.
  if (gross) rate += cmo_coll_serv_fee_lagmon(deal, groupno, 0, m, kind == CMO_RATE_MARGIN);
  return rate;
}

double cm_coll_rate_lagmon(cmop deal, int32_t groupno, int32_t gross, int32_t margin, int32_t m) {
  return cm_coll_rate_misc_lagmon(deal, groupno, gross, margin ? CMO_RATE_MARGIN : CMO_RATE_NET, m);
}

int cm_has_collnetlifecap_override(cmop deal, const group *g, int32_t m) {
  double unused = 0.0;
  if (set_cell(deal, g->run.GP_vnetlifecap_ovrd, deal->clock.collatper - m, &unused)) return 1;
  if (g->gp_skip || g->gp_formula) return 0;
  for (int32_t i = 0; i < g->gp_nsubgroups; ++i) {
    const group *sub = cm_group_at(deal, g->gp_vsubgroups[i]);
    // The test against g keeps a group that lists itself as a subgroup from recursing forever.
    if (sub && sub != g && cm_has_collnetlifecap_override(deal, sub, m)) return 1;
  }
  return 0;
}

double cm_coll_rate_due(cmop deal, int32_t groupno, int32_t gross) {
  // The same flag lets cm_coll_groupno_updates_2 build up the amounts read below, so without it
  // there would be nothing valid to divide.
  if (!deal->front.uses_coll_netrate_mtgdue) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_RATE_DUE_UNUSED, nullptr, nullptr);
    return 0.0;
  }
  const group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return 0.0;
  const int32_t p = deal->clock.collatper;
  double base = cell(deal, g->run.gp_mb.mb_vbalance, start_cell(p));
  if (base < kSmallBalance) return 0.0;
  // Prepayments from the due date may take the whole base: the rate is then 0, not a division by 0.
  if (g->run.GP_vratedue_ovrd) base -= cell(deal, g->run.GP_vratedue_ovrd, p);
  if (base < kSmallBalance) return 0.0;
  // With a starting balance of 100,000, prepayments of 20,000 and an amount of 400, this is 400 /
  // 80,000 * 1200 = 6.0.
  double rate = cell(deal, g->run.GP_vnetrate_mtgdue_amt, p) / base * kAnnual;
  if (gross) rate += cmo_coll_serv_fee_lagmon(deal, groupno, 0, 0, 0);
  return rate;
}

double cm_coll_excessint(cmop deal, int32_t groupno, int32_t rate) {
  const group *g = cm_group_at(deal, groupno);
  if (!g || g->gp_excessint_method == CMO_EXCESSINT_NONE) {
    if (groupno == 0) cm_errdie(deal, 0, nullptr, CMO_MSG_EXCESSINT_HINT, nullptr, nullptr);
    else cm_errdief(deal, 0, CMO_MSG_EXCESSINT_HINT_GROUP, CMO_MSG_EXCESSINT_HINT, groupno);
    return 0.0;
  }
  const int32_t p = deal->clock.collatper;
  // Period 0 has no earlier cell, so it uses its own balance whatever the group's weighting.
  const bool current = g->gp_excessint_wt_by_curbal || p == 0;
  const double bal = cell(deal, g->run.gp_mb.mb_vbalance, current ? p : p - 1);
  const double amount = cell(deal, g->run.GP_vexcessintcash, p);
  // The cash amount is returned whatever the balance; only the rate form needs a usable base.
  if (!rate) return amount;
  return bal >= kSmallExcessBase ? amount / bal * kAnnual : 0.0;
}

double cm_coll_min_rate(cmop deal, int32_t groupno) {
  // Both rates are fetched before the period check, so an undefined rate is reported ahead of a
  // negative period.
  const double pass = cm_pass_thru_rate(deal, groupno, 0, CMO_MSG_MIN_RATE_NO_PASS_THRU);
  const double io_rate = cm_pass_thru_rate(deal, groupno, -2, CMO_MSG_MIN_RATE_NO_XRS_IO);
  if (deal->clock.collatper < 0) {
    cm_errdie(deal, 0, nullptr, CMO_MSG_MIN_RATE_PERIOD, nullptr, nullptr);
    return 0.0;
  }
  const double bal = deal->clock.collatper == 0 ? cm_coll_bal_lagmon(deal, groupno, 0) : cm_coll_prev_bal(deal, groupno);
  if (bal < kSmallBalance) return 0.0;
  const double po = cm_get_blkbal(deal, CMO_BLKBAL_CURRENT, groupno, CMO_XRS_PO);
  const double io = cm_get_blkbal(deal, CMO_BLKBAL_CURRENT, groupno, CMO_XRS_IO);
  // With a balance of 1,000, 100 principal-only, 200 interest-only and rates of 6 and 1, this is
  // (6 * 700 + 1 * 200) / 1,000 = 4.4. The principal-only part earns nothing but stays in the
  // divisor.
  return (pass * (bal - po - io) + io_rate * io) / bal;
}
