// The value a formula receives from CLASS_FORECAST, PV_CLASS, PV_CLASS_GENERIC and
// PV_CLASS_PENALTY: the present value of a class's forecast cash flows at a Treasury rate plus a
// spread, the forecast's weighted-average life, or the Treasury rate at that life. The forecast
// itself is the payment driver's side projection (payment/pvclass/class_pvcfs.h). Also the two
// Treasury helpers that the present-value functions share: the rounding type of a rounding
// choice and the spread (a number, or a deal schedule's value at the period's date).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct cmo_class;
struct class_pvcf;
struct mb;

// The messages (formats).
extern const char CMO_MSG_CLASS_FORECAST_UNSUPPORTED_CF[]; // "CLASS_FORECAST()/PV_CLASS() does not ..."
extern const char CMO_MSG_CLASS_FORECAST_BAD_CF[];         // "Bad cf_type CLASS_FORECAST()/..."
extern const char CMO_MSG_CLASS_PVCF_NOT_ALLOCATED[];      // "CMO_CLASS_FORECAST_CALC: class_pvcfp..."
extern const char CMO_MSG_PV_CLASS_CALC_WHEN_FALSE[];      // "CLASS_FORECAST()/PV_CLASS() used but ..."
extern const char CMO_MSG_CLASS_FORECAST_BAD_FUNC[];       // "Bad func_type CLASS_FORECAST() ..."
extern const char CMO_MSG_PV_CLASS_BAD_TREAS[];            // "Bad treas_type PV_CLASS() argument: %d"
extern const char CMO_MSG_PV_BAD_ROUND[];                  // "Bad round_type PV_POOL()/PV_CLASS()/..."

// Function types of CLASS_FORECAST (cmo_class_forecast_list).
enum : int32_t { CMO_CLASS_FORECAST_PV = 0, CMO_CLASS_FORECAST_WAL = 1, CMO_CLASS_FORECAST_TREAS_WAL = 2 };
// Treasury choices of PV_CLASS (cmo_pv_treas_list): which term the Treasury rate is read at.
enum : int32_t {
  CMO_PV_TREAS_NA = 0,
  CMO_PV_TREAS_MATUR = 1,
  CMO_PV_TREAS_WAL_INT_WOULDBE_CF = 2,
  CMO_PV_TREAS_WAL_WOULDBE_CF = 3,
  CMO_PV_TREAS_WAL_INT = 4,
  CMO_PV_TREAS_WAL = 5,
};
// The PV_CLASS modes the evaluator gives: PV_CLASS_GENERIC values every period, PV_CLASS and
// PV_CLASS_PENALTY only a period whose collateral collects a prepayment penalty.
constexpr int32_t CMO_PV_CLASS_GENERIC_MODE = 101;
constexpr int32_t CMO_PV_CLASS_PENALTY_MODE = 102;

// The Treasury rounding type (CMO_TREAS_*) of a present-value rounding choice: "NA" and
// "NEAREST" read the nearest term, "CEILING" the next longer, "INTERPOLATE" interpolates at
// whole months, "INTERPOLATE_UNROUNDED" at the exact term. Another choice is fatal (0 when the
// error comes back).
int32_t cmo_get_treas_round_type(cmop deal, int32_t round_choice);

// The discount spread of a present-value function at deal period `period`: the spread itself up
// to 30000; above it the value of deal schedule (spread - 30000 + 0.1, truncated) at the period's
// pay date. `block` is the loan's memory block in a loan's run, NULL otherwise.
double cmo_get_treas_spread(cmop deal, const mb *block, int32_t period, double spread);

// The discount rate (percent) of a class forecast: the Treasury rate at the term the Treasury
// choice gives (none for "NA") plus spread / 100.
double cmo_get_disc_rate(cmop deal, const class_pvcf *pvcf, int32_t treas_choice,
                         int32_t round_choice, double spread);

// The value of CLASS_FORECAST or a PV_CLASS function for class `cls`. `pv_class_mode` is the mode
// the evaluator gives (CMO_PV_CLASS_GENERIC_MODE, CMO_PV_CLASS_PENALTY_MODE, or 0 for
// CLASS_FORECAST). 0 while the class projection itself runs, and when the class's
// PV_CLASS_CALC_WHEN condition is false this period.
double cmo_class_forecast_calc(cmop deal, cmo_class *cls, int32_t cf_type, int32_t func_type,
                               int32_t treas_choice, int32_t round_choice, double spread,
                               int32_t pv_class_mode);
