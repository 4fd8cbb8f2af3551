// Class forecast values and the Treasury helpers of the present-value functions.
#include "symbols/collateral/class_forecast.h"

#include <cmath>

#include "clock/deal_clock.h"
#include "deal/errors/entity_errors.h"
#include "deal/errors/graded_errors.h"
#include "deal/errors/not_supported.h"
#include "deal/items/classes.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/runstate/schedule_values.h"
#include "deal/runstate/treasury_rates.h"
#include "symbols/collateral/coll_slots.h"
#include "util/calendar.h"
#include "util/restore_on_exit.h"

const char CMO_MSG_CLASS_FORECAST_UNSUPPORTED_CF[] =
    "CLASS_FORECAST()/PV_CLASS() does not support cf_type %s";
const char CMO_MSG_CLASS_FORECAST_BAD_CF[] = "Bad cf_type CLASS_FORECAST()/PV_CLASS() argument: %d";
const char CMO_MSG_CLASS_PVCF_NOT_ALLOCATED[] =
    "CMO_CLASS_FORECAST_CALC: class_pvcfp[%s] not allocated for class %s";
const char CMO_MSG_PV_CLASS_CALC_WHEN_FALSE[] =
    "CLASS_FORECAST()/PV_CLASS() used but PV_CLASS_CALC_WHEN expr evals to FALSE for class %s on "
    "%ld";
const char CMO_MSG_CLASS_FORECAST_BAD_FUNC[] = "Bad func_type CLASS_FORECAST() argument: %d";
const char CMO_MSG_PV_CLASS_BAD_TREAS[] = "Bad treas_type PV_CLASS() argument: %d";
const char CMO_MSG_PV_BAD_ROUND[] =
    "Bad round_type PV_POOL()/PV_CLASS()/CLASS_FORECAST() argument: %d";

namespace {

// A spread above this names a deal schedule: SCH_n is written as 30000 + n.
constexpr double kScheduleSpreadBase = 30000.0;
// The class-PV state while the class projection itself runs.
constexpr uint8_t kClassPvRunning = 2;
// The cash-flow types a class forecast has: "WOULDBE_CF", "REMAIN_CF", "PREP_CF"; the
// reinvestment types that follow them are PV_POOL's.
constexpr int32_t kWouldbeCf = 0;
constexpr int32_t kLastClassCfType = 2;
constexpr int32_t kLastNamedRefusal = 4; // "REINV", "WAC_OVER_REINV" are named in the refusal
// The whole collateral's "PREPAYPENALTY" interest item, and the amount below which the period
// collected none.
constexpr int32_t kPrepayPenaltyItem = 5;
constexpr double kMinPenalty = 0.0005;
// Present values past this are not representable: the not-computed value is returned.
constexpr double kPvLimit = 1e20;
constexpr double kNoValue = 9999999.0;

// The monthly-compounded equivalent of a semi-annual rate r (percent): 1200 ((1 + r/200)^(1/6)
// - 1); a base not above 0 gives -1200.
double monthly_equivalent(double r) {
  const double base = 1.0 + r / 200.0;
  return ((base > 0.0 ? std::pow(base, 1.0 / 6.0) : 0.0) - 1.0) * 1200.0;
}

// Monthly discounting of cf[1..n] at the monthly yield y: the sum of cf[k] / (1 + y/1200)^k,
// summed from the last month back; 9999999.0 on a vanishing base or past 1e20.
double monthly_pv(const double *cf, int32_t n, double y) {
  const double x = 1.0 + y / 1200.0;
  if (std::fabs(x) < 1e-9) return kNoValue;
  double acc = 0.0;
  for (int32_t k = n; k >= 1; --k) {
    acc = (acc + cf[k]) / x;
    if (std::fabs(acc) > kPvLimit) return kNoValue;
  }
  return acc;
}

// The Treasury term (months) of a Treasury choice for record `pvcf`; -1 for a bad choice.
double treasury_term(const class_pvcf *pvcf, int32_t treas_choice) {
  switch (treas_choice) {
  case CMO_PV_TREAS_NA: return 0.0;
  case CMO_PV_TREAS_MATUR: return static_cast<double>(pvcf->pv_ncfs);
  case CMO_PV_TREAS_WAL_INT_WOULDBE_CF:
  case CMO_PV_TREAS_WAL_INT: return pvcf->pv_int_avg_life * 12.0;
  case CMO_PV_TREAS_WAL_WOULDBE_CF:
  case CMO_PV_TREAS_WAL: return pvcf->pv_avg_life * 12.0;
  default: return -1.0;
  }
}

// The prepayment penalty the whole collateral collects this period.
double collateral_penalty(cmop deal) {
  const cmo_coll_slots &slots = cm_coll_slots(deal);
  group *g = cm_group_at(deal, 0);
  if (!slots.cm_coll_i_misc_mb) {
    cm_not_supported(deal, "Collateral query", "cm_coll_i_misc_mb");
    return 0.0;
  }
  return slots.cm_coll_i_misc_mb(deal, kPrepayPenaltyItem, 0, 0, g ? &g->run.gp_mb : nullptr);
}

// The present value of the forecast (function type "PV").
double forecast_pv(cmop deal, cmo_class *cls, const class_pvcf *pvcf, int32_t treas_choice,
                   int32_t round_choice, double spread, int32_t pv_class_mode) {
  if (pvcf->pv_ncfs < 1 || !pvcf->pv_cfs) return 0.0;
  if (pv_class_mode == CMO_PV_CLASS_PENALTY_MODE && collateral_penalty(deal) < kMinPenalty)
    return 0.0;
  // The two WOULDBE_CF Treasury choices read their term from the would-be forecast.
  const bool wouldbe = treas_choice == CMO_PV_TREAS_WAL_INT_WOULDBE_CF ||
                       treas_choice == CMO_PV_TREAS_WAL_WOULDBE_CF;
  const class_pvcf *term_rec = wouldbe ? cls->class_pvcfp[kWouldbeCf] : pvcf;
  if (!term_rec) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CLASS_PVCF_NOT_ALLOCATED,
               cmo_pv_cf_list[kWouldbeCf], cm_longname(&cls->class_name));
    return 0.0;
  }
  const double r = cmo_get_disc_rate(deal, term_rec, treas_choice, round_choice, spread);
  return monthly_pv(pvcf->pv_cfs, pvcf->pv_ncfs, monthly_equivalent(r));
}

} // namespace

int32_t cmo_get_treas_round_type(cmop deal, int32_t round_choice) {
  switch (round_choice) {
  case 0: // "NA"
  case 1: return CMO_TREAS_NEAREST; // "NEAREST"
  case 2: return CMO_TREAS_LONGER;  // "CEILING"
  case 3: return CMO_TREAS_INTERP_WHOLE_MONTHS; // "INTERPOLATE"
  case 4: return CMO_TREAS_INTERP;  // "INTERPOLATE_UNROUNDED"
  default:
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PV_BAD_ROUND, round_choice);
    return CMO_TREAS_NEAREST;
  }
}

double cmo_get_treas_spread(cmop deal, const mb *block, int32_t period, double spread) {
  if (block) {
    // A loan's run reads the spread at its deal period, which needs the loan work record's
    // period offset.
    cm_not_supported(deal, "Loan period offset of", "cmo_get_treas_spread");
    return 0.0;
  }
  if (spread <= kScheduleSpreadBase) return spread;
  const int32_t k = static_cast<int32_t>(spread - kScheduleSpreadBase + 0.1);
  const cmo_items &items = deal->items;
  schedp sched = nullptr;
  if (k >= 1 && k <= items.n_schedules)
    sched = items.cmo_vschedules ? items.cmo_vschedules[k] : cmo_schedno_p(deal, k);
  if (!sched) {
    cm_sched_errdieno(deal, k);
    return 0.0; // the error came back: no schedule, no spread
  }
  int32_t date = addmo_yyyymmdd(deal->clock.curper_anchor_date, period - 1);
  if (deal->clock.clock_info_kind != CMO_CLOCK_INFO_UNSET)
    date = date / 100 * 100 + cm_get_deal_paydd(deal, period);
  // The schedule is read as of `date`; the deal's current date comes back on every way out.
  const cm_restore_on_exit<int32_t> at(deal->curdate, date);
  return cm_schedule_val(deal, sched, date, 1);
}

double cmo_get_disc_rate(cmop deal, const class_pvcf *pvcf, int32_t treas_choice,
                         int32_t round_choice, double spread) {
  double term = treasury_term(pvcf, treas_choice);
  if (term < 0.0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_PV_CLASS_BAD_TREAS, treas_choice);
    term = 0.0;
  }
  const int32_t round_type = cmo_get_treas_round_type(deal, round_choice);
  const double s = cmo_get_treas_spread(deal, nullptr, deal->curper, spread);
  const double rate =
      term > 0.0 ? cmo_get_treas_rate(deal, deal->clock.collatper, term, round_type, nullptr) : 0.0;
  return rate + s / 100.0;
}

double cmo_class_forecast_calc(cmop deal, cmo_class *cls, int32_t cf_type, int32_t func_type,
                               int32_t treas_choice, int32_t round_choice, double spread,
                               int32_t pv_class_mode) {
  if (deal->run.class_pv_mode == kClassPvRunning) return 0.0;
  if (cf_type > kLastClassCfType && cf_type <= kLastNamedRefusal) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CLASS_FORECAST_UNSUPPORTED_CF, cmo_pv_cf_list[cf_type]);
    return 0.0;
  }
  if (cf_type < 0 || cf_type > kLastClassCfType) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CLASS_FORECAST_BAD_CF, cf_type);
    return 0.0;
  }
  const class_pvcf *pvcf = cls->class_pvcfp[cf_type];
  if (!pvcf) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CLASS_PVCF_NOT_ALLOCATED, cmo_pv_cf_list[cf_type],
               cm_longname(&cls->class_name));
    return 0.0;
  }
  if (cls->pv_calc_when && cls->pv_calc_when_state == 1) {
    cm_graded_errdief(deal, deal->parent ? CMO_ERRCHK_EXTENDED : CMO_ERRCHK_MODERATE,
                      CMO_MSG_PV_CLASS_CALC_WHEN_FALSE, cm_longname(&cls->class_name),
                      static_cast<long>(deal->curdate));
    return 0.0;
  }
  switch (func_type) {
  case CMO_CLASS_FORECAST_PV:
    return forecast_pv(deal, cls, pvcf, treas_choice, round_choice, spread, pv_class_mode);
  case CMO_CLASS_FORECAST_WAL: return pvcf->pv_avg_life;
  case CMO_CLASS_FORECAST_TREAS_WAL:
    return cmo_get_disc_rate(deal, pvcf, CMO_PV_TREAS_WAL, round_choice, 0.0);
  default:
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_CLASS_FORECAST_BAD_FUNC, func_type);
    return 0.0;
  }
}
