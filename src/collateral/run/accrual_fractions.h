// The accrual period of a pool payment (its end date and its days by day count, business-day
// convention and payment delay) and the fraction of an annual rate that one pool period earns.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct daycount;
struct businessday;

extern const char CMO_MSG_ACCRUAL_DAYS_BAD_DAYCOUNT[]; // "CMO_CALC_MB_ACCRUAL_DAYS: A bad daycount"
extern const char CMO_MSG_RATE_FRAC_A_BAD_DAYCOUNT[];  // "CM_CALC_MB_RATE_FRACPER: A bad daycount"
extern const char CMO_MSG_RATE_FRAC_B_BAD_DAYCOUNT[];  // "CM_CALC_MB_RATE_FRACPER: B bad daycount"

// The end date of the accrual: `date` (0: the collateral pay date of period 0) on `pay_day`
// (0 keeps its day; a pay day later than the collateral pay day is in the month before), moved
// `months_back` months back.
int32_t cm_calc_mb_accrual_enddate(cmop deal, int32_t date, int32_t pay_day, int32_t months_back);
// The days of the accrual ending at that end date: `accr_months` months long, starting no
// earlier than `earliest_start` (when above 0), ending on `end_day` instead (when above 0).
int32_t cm_calc_mb_accrual_days_3(cmop deal, int32_t date, int32_t code, businessday *bday,
                                  int32_t pay_day, int32_t months_back, int32_t accr_months,
                                  int32_t earliest_start, int32_t end_day);
// The fraction of `rate` x `scale` that the pool period earns (scale 1/1200: a 30-day month of
// a yearly percentage): by the days used (the override when above 0, else the accrual's), the
// year basis of the day count unless it is a BOND day count, the deal's first-collateral-accrual
// rule, and `factor` when not below 0. The days used and the base days go to the outputs given.
double cmo_calc_mb_rate_fracper(cmop deal, int32_t date, int32_t period, const daycount *dc,
                                businessday *bday, int32_t pay_day, double days_override,
                                int32_t months_back, double rate, double scale,
                                double *days_used, double *base_days, double factor);
