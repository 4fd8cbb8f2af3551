// A collateral group's fees (see coll_fees.h).
#include "collateral/groups/coll_fees.h"

#include <algorithm>

#include "collateral/groups/coll_balances.h"
#include "collateral/groups/coll_queries.h"
#include "deal/errors/errdie.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"

// Works out what a collateral group pays in fees, as a period amount or as an annual percent rate
// on the balance the fee accrues on. Servicing fees come from the run's cash vectors; master and
// trustee fees come from rates and fixed amounts in the group sections, taken from group 0 or
// gathered from subgroups when a group has none. Servicing amounts at a lag go through the shared
// cell reader, so they can cover a whole distribution period. Group data is only read here.
const char CMO_MSG_NO_SERVCASH[] = "CM_COLL_SERV_FEE: vservcash not Malloc'ed";

namespace {

constexpr double kMinBase = 0.0005;

// The factor 1200 is 12 months times 100 percent: a fee of 250 on 1,200,000 gives 0.25. A base
// under 0.0005, negative ones included, gives 0 instead of a huge or reversed rate.
double annual_rate(double fee, double base) { return base < kMinBase ? 0.0 : fee * 1200.0 / base; }

// The balance a fee accrues on: the period's start balance less the partial prepayments from
// the due date.
double fee_base(cmop deal, int32_t groupno) {
  return cm_coll_prev_bal(deal, groupno) - cm_coll_part_prepay_lagmon(deal, groupno, 0, 0);
}

// The servicing-fee cash vector, or the error when the run made none.
const group *with_servcash(cmop deal, int32_t groupno) {
  const group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return nullptr;
  if (!g->run.GP_vservcash) {
    cm_errdieno(deal, CMO_MSG_NO_SERVCASH, groupno);
    return nullptr;
  }
  return g;
}

// A cell `months` back from the current period; cell 0 before the run's first period.
double cell_back(cmop deal, const double *v, int32_t months) {
  // The clamp keeps the index from going negative: at period 3, five months back reads cell 0.
  return v[std::max(deal->clock.collatper - months, 0)];
}

const cmo_group_fee &fee_of(const group *g, int32_t kind) {
  return kind == CMO_FEE_MASTER_SERV ? g->sect.grp_master_serv : g->sect.grp_trustee;
}

bool deal_has_fee(cmop deal, int32_t kind) {
  return kind == CMO_FEE_MASTER_SERV ? deal->sect.cmo_has_master_serv_fee
                                     : deal->sect.cmo_has_trustee_fee;
}

bool is_parent(const group *g) { return !g->gp_skip && !g->gp_formula && g->gp_nsubgroups > 0; }

// A parent group without a rate of its own: its subgroups' rates weighted by their fee bases.
double subgroup_rate(cmop deal, const group *g, int32_t kind) {
  double weighted = 0.0;
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i) {
    const int32_t sub = g->gp_vsubgroups[i];
    // Going through the public function lets a subgroup that is itself a parent be weighted in
    // turn. Bases of 300 and 100 at 0.5 and 0.1 add up to 160, and a parent base of 400 then gives
    // 0.4.
    weighted += cm_coll_masttrust_fee(deal, sub, 0, kind) * fee_base(deal, sub);
  }
  const double base = fee_base(deal, g->gp_no);
  return base > 0.0 ? weighted / base : 0.0;
}

double master_rate(cmop deal, const group *g, int32_t kind) {
  if (fee_of(g, kind).has) return fee_of(g, kind).rate;
  // Group 0 holds the deal-wide default; the number test keeps it from consulting itself.
  const group *g0 = g->gp_no >= 1 ? cm_group_at(deal, 0) : nullptr;
  if (g0 && fee_of(g0, kind).has) return fee_of(g0, kind).rate;
  return is_parent(g) ? subgroup_rate(deal, g, kind) : 0.0;
}

} // namespace

double cm_coll_serv_fee(cmop deal, int32_t groupno, int32_t amount, int32_t lag) {
  const group *g = with_servcash(deal, groupno);
  if (!g) return 0.0;
  const group_run &r = g->run;
  if (amount) {
    // The fee amount vector is preferred, but with_servcash has already required the cash vector,
    // so that one must exist in either case.
    const double *v = r.gp_mb.mb_vservfeeamt ? r.gp_mb.mb_vservfeeamt : r.GP_vservcash;
    return cm_coll_vectval(deal, v, deal->clock.collatper, lag);
  }
  return annual_rate(r.GP_vservcash[deal->clock.collatper], fee_base(deal, groupno));
}

double cmo_coll_serv_fee_lagmon(cmop deal, int32_t groupno, int32_t amount, int32_t months,
                                int32_t due) {
  const group *g = with_servcash(deal, groupno);
  if (!g) return 0.0;
  const group_run &r = g->run;
  if (amount) {
    const double *v = r.gp_mb.mb_vservfeeamt ? r.gp_mb.mb_vservfeeamt : r.GP_vservcash;
    return cell_back(deal, v, months);
  }
  // The balance is read one period before the fee because the fee accrues on the opening balance.
  // If either due vector is missing, the rate falls through to the ordinary balances below.
  if (due && r.GP_vbal_due && r.GP_vservcash_due)
    return annual_rate(cell_back(deal, r.GP_vservcash_due, months),
                       cell_back(deal, r.GP_vbal_due, months + 1));
  const double base = cm_coll_bal_lagmon(deal, groupno, months + 1) -
                      cm_coll_part_prepay_lagmon(deal, groupno, 0, months);
  return annual_rate(cell_back(deal, r.GP_vservcash, months), base);
}

double cm_coll_servfee_paid(cmop deal, int32_t groupno) {
  const group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return 0.0;
  if (deal->servfee_in_cash) return g->gp_servfee_paid;
  return cm_coll_serv_fee(deal, groupno, 1, 0) +
         cm_coll_masttrust_addl_fee(deal, g, CMO_FEE_MASTER_SERV) +
         cm_coll_masttrust_addl_fee(deal, g, CMO_FEE_TRUSTEE);
}

double cm_coll_masttrust_fee(cmop deal, int32_t groupno, int32_t amount, int32_t kind) {
  // Without the deal-level flag the fixed amounts are left out along with the rate.
  if (!deal_has_fee(deal, kind)) return 0.0;
  const group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return 0.0;
  const double rate = master_rate(deal, g, kind);
  if (!amount) return rate;
  // Dividing by 1200 undoes the annual percent: 400,000 at 0.3 gives 100 for the month, before the
  // fixed amount.
  return fee_base(deal, groupno) * rate / 1200.0 + cm_coll_masttrust_addl_fee(deal, g, kind);
}

double cm_coll_masttrust_addl_fee(cmop deal, const group *g, int32_t kind) {
  const cmo_group_fee &fee = fee_of(g, kind);
  // A group's own amount ends the search even when it is negative and counts as 0; the subgroups
  // are then not looked at.
  if (fee.addl_amt) return std::max(fee.addl_amt_value, 0.0);
  if (g->gp_skip || g->gp_formula) return 0.0;
  double sum = 0.0;
  for (int16_t i = 0; i < g->gp_nsubgroups; ++i)
    if (const group *sub = cm_resolve_groupno(deal, g->gp_vsubgroups[i]))
      sum += cm_coll_masttrust_addl_fee(deal, sub, kind);
  return std::max(sum, 0.0);
}
