// The tranche coupon requests (see api/addlinfo/tranche_coupons.h).
#include "api/addlinfo/tranche_coupons.h"

#include "api/addlinfo/addl_info_results.h"
#include "api/addlinfo/tranche_input.h"
#include "api/ocmo_dates.h"
#include "clock/tranche_coupon.h"
#include "deal/items/tranche_notional_types.h"

namespace {

constexpr int32_t kStatisticsComputed = 5; // ocmo_run_stage once ocmo_stats has run

// The messages of OCMOADDLINFO_CALCULATED_COUPON, in the order its checks are made.
const char kOverrideNeedsVectors[] =
    "OCMOADDLINFO_CALCULATED_COUPON: If passing OCMO_TRANCHE_OVERRIDE as the tranche number, you "
    "must have non-null ocmop->ocmot_vinterest and ocmop->ocmot_vbalance ";
const char kNeedsStats[] =
    "OCMOADDLINFO_CALCULATED_COUPON: Cannot calculate coupon without calling ocmo_stats().";
const char kNegativePeriod[] = "OCMOADDLINFO_CALCULATED_COUPON: The period passed in "
                               "addl_infop->inpval_int should be > 0 ";
const char kPeriodBeyondMaturity[] = "OCMOADDLINFO_CALCULATED_COUPON: The period passed in "
                                     "addl_infop->inpval_int is greater than ocmot_matures.";
const char kOtherStatsTranche[] =
    "OCMOADDLINFO_CALCULATED_COUPON: ocmo_stats() has not been run on the same trancheno that "
    "was passed to the ocmo_addl_info().";
const char kNoDistribution[] =
    "OCMOADDLINFO_CALCULATED_COUPON: Cannot call OCMOADDLINFO_INPVAL_CALCULATED_COUPON_CDU "
    "option for a cdu without a tranchedist section.";

bool update_distribution(int32_t period) {
  return period == CM_ADDLINFO_CALC_COUPON_CDU || period == CM_ADDLINFO_CALC_COUPON_CDU_NOTIONAL;
}

// A projection period needs the statistics of this very tranche, and a period within them
// (period 0 passes).
const char *period_fault(const OCMO &h, int32_t no, int32_t period) {
  if (h.ocmo_run_stage < kStatisticsComputed) return kNeedsStats;
  if (period < 0) return kNegativePeriod;
  if (period > h.ocmot_matures) return kPeriodBeyondMaturity;
  if (no != h.ocmot_trancheno) return kOtherStatsTranche;
  return nullptr;
}

int calculated_coupon(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  const int32_t period = info->inpval_int;
  trp t = nullptr;
  if (no == OCMO_TRANCHE_OVERRIDE) {
    // The caller's own interest and balance vectors stand for the tranche.
    if (!ocmop->ocmot_vinterest || !ocmop->ocmot_vbalance)
      return cm_addlinfo_fail_text(deal, info, kOverrideNeedsVectors);
  } else if (!(t = cm_addlinfo_tranche(deal, info, no))) {
    return 1;
  }
  if (!update_distribution(period)) {
    if (const char *fault = period_fault(*ocmop, no, period))
      return cm_addlinfo_fail_text(deal, info, fault);
  } else if (t) {
    if (!cm_addlinfo_cdu_dist_mark(deal, *t)) return cm_addlinfo_fail_text(deal, info, kNoDistribution);
    if (period == CM_ADDLINFO_CALC_COUPON_CDU_NOTIONAL &&
        t->t_notional_type == CMO_TR_NOTIONAL_PART) {
      info->retval_dbl = cm_calc_tranche_coupon(deal, t, CMO_TRCPN_NOTIONAL_CDU, 0);
      return 0;
    }
  }
  // Every other coupon is the optimal coupon of the statistics, which is not built yet.
  return cm_addlinfo_not_supported(deal, info, "Service", "cmo_calc_optimal_coupon");
}

// The coupon computed now; a coupon of 0 is left unset.
int coupon_now(cmop deal, OCMO_ADDL_INFO *info, int32_t no) {
  const trp t = cm_addlinfo_tranche(deal, info, no);
  if (!t) return 1;
  const double coupon = cm_calc_tranche_coupon(deal, t, CMO_TRCPN_NOW, 2);
  if (coupon != 0.0) info->retval_dbl = coupon;
  return 0;
}

} // namespace

int cm_addlinfo_tranche_coupons(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type,
                                int32_t no) {
  switch (type) {
  case OCMOADDLINFO_CALCULATED_COUPON: return calculated_coupon(ocmop, deal, info, no);
  case OCMOADDLINFO_TR_COUPON: return coupon_now(deal, info, no);
  default:
    return cm_addlinfo_fail(deal, info, "OCMOADDLINFO type %d is not supported yet", type);
  }
}
