// Pass-through rates of collateral groups.
#include "deal/items/group_rates.h"

#include "deal/errors/errdie.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"

const char CMO_MSG_PASS_THRU_BAD_TYPE[] = "CM_PASS_THRU_RATE: bad XRS_type";

namespace {

constexpr int32_t kPassThru = 0;
constexpr int32_t kPrincipalOnly = -1;
constexpr int32_t kInterestOnly = -2;
constexpr int32_t kBandsAskedFor = -999; // the tranche blocks' mark of bands not made yet
// Negative, so the final rate < 0 test in cm_pass_thru_rate reports it, while a rate of 0 stays
// valid.
constexpr double kUndefined = -1.0;

// The rate the group's statements give for the type, and the band that stands for it.
double base_rate(cmo *deal, const group *g, int32_t xrs_type, int32_t &band) {
  switch (xrs_type) {
  case kPassThru: {
    band = 1;
    // The kind mark decides, not the value, so a group's own rate of 0 does not fall back to group
    // 0.
    if (g->gp_pass_thru_kind) return g->gp_pass_thru_rate;
    const group *g0 = cm_group_at(deal, 0);
    return g0 && g0->gp_pass_thru_kind ? g0->gp_pass_thru_rate : kUndefined;
  }
  case kInterestOnly: band = 2; return g->gp_xrs_io_rate > 0 ? g->gp_xrs_io_rate : kUndefined;
  case kPrincipalOnly: band = 0; return 0.0;
  // Type 3 gives band 2 and no statement rate, so only a band record can supply one.
  default: band = xrs_type - 1; return kUndefined;
  }
}

} // namespace

double cm_pass_thru_rate(cmo *deal, int32_t groupno, int32_t xrs_type, const char *message) {
  const group *g = cm_resolve_groupno(deal, groupno);
  if (!g) return 0.0;
  int32_t band = 0;
  double rate = base_rate(deal, g, xrs_type, band);
  // Other kinds of group, and groups whose bands are absent or only asked for, keep the rate from
  // base_rate.
  if (g->gp_kind == CMO_GROUP_ORDINARY && g->gp_nxrs != 0 && g->gp_nxrs != kBandsAskedFor) {
    if (band < 0 || band >= cm_group_nbands(g) || !g->gp_vxrs || !g->gp_vxrs[band]) {
      cm_errdieno(deal, CMO_MSG_PASS_THRU_BAD_TYPE, xrs_type);
      return 0.0;
    }
    // Replaces even an undefined base rate, so type 3 succeeds here when band 2 has a record with
    // a non-negative rate.
    rate = g->gp_vxrs[band]->xrs_rate;
  }
  if (rate < 0) cm_errdieno(deal, message ? message : "", groupno);
  return rate;
}
