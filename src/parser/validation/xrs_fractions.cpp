// The default XRS fractions of the pools (see parser/validation/xrs_fractions.h).
#include "parser/validation/xrs_fractions.h"

#include "deal/errors/not_supported.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"

namespace {

constexpr double kUnset = -1e20;

} // namespace

// The band fractions of a pool belong to the collateral group aggregation, not built here yet:
// a pool of a group without bands (or of a pseudo group) has nothing to divide and gives 0, as
// the calculation gives it; any other raises "cmo_calc_pip_xrs_fracs of pool <name> is not
// supported yet".
double cmo_calc_pip_xrs_fracs(cmop deal, pool *pip, double **, double, int32_t *, group **) {
  const group *g = cm_group_at(deal, pip->pi_groupno);
  if (!g || g->gp_kind != CMO_GROUP_ORDINARY || g->gp_nxrs < 1) return 0.0;
  cm_not_supported(deal, "cmo_calc_pip_xrs_fracs of pool", pip->pi_pnum_long ? pip->pi_pnum_long : pip->pi_pnum);
  return 0.0;
}

double cm_xrs_premod_rate(cmop deal, pool *pip, double rate, bool *found) {
  const pool *before = cm_get_unmodified_pip(deal, pip, 0);
  const bool has = before && before->pi_wac != kUnset;
  if (found) *found = has;
  if (!has) return rate;
  rate = before->pi_wac;
  if (before->pi_servfee == 0.0 || before->pi_servfee == kUnset) rate -= pip->pi_servfee;
  return rate;
}

double cmo_calc_default_pip_xrs_fracs(cmop deal, pool *pip, double rate, int32_t *ngroups,
                                      group **groups) {
  if (!deal->pseudo.cmo_use_modified_netrate_for_xrs) rate = cm_xrs_premod_rate(deal, pip, rate, nullptr);
  return cmo_calc_pip_xrs_fracs(deal, pip, &pip->pi_xrs_frac, rate, ngroups, groups);
}

bool cm_deal_has_xrs_strips(const cmo *deal) {
  for (int32_t g = 0; g <= deal->top_groupno; ++g)
    if (deal->v_groups[g] && deal->v_groups[g]->gp_nxrs > 0) return true;
  return false;
}

void cm_calc_all_xrs_fracs(cmop deal) {
  for (pool *pip = deal->run.pools; pip; pip = pip->pi_next)
    if (!pip->pi_xrs_frac) cmo_calc_default_pip_xrs_fracs(deal, pip, pip->pi_wac, nullptr, nullptr);
}
