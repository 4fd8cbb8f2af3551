// Cash-arrival and reinvestment days of a pool's cash, the bond-value reinvestment days and
// rate of a period, and a pool's bond-value factors and per-period bond values for its group's
// bond-value records (the main one and one per additional bond-value definition).
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct pool;
struct bvinfo;

extern const char CMO_MSG_CPN_TO_CPN_BASIS[]; // "CMOCCF: coup-to-coup basis?"

// The start value of a bond-value factor still to be valued.
constexpr double CMO_BV_NOT_VALUED = 9999.0;

// The agency's day of the month on which its cash arrives, by agency code 0 to 9; 0 none.
extern const int32_t cmo_agency_cash_day[10];

// The day of the month on which the pool's cash reaches the trust: the loan's cash day, else
// the agency's (GNMA 20, FNMA 26, FHLMC 16, GNM2 30), else the loan's pay day, else 1.
int32_t cm_pool_dd_receives_cash(const pool *pip);
// The days the pool's cash arriving on `cash_day` is reinvested before the deal pays; never
// negative. With `parent_anchor` the pool's pay date comes from the deal's anchor date for the
// pool's number.
int32_t cm_pool_ndays_reinv_pool1(cmop deal, pool *pip, int32_t cash_day, int32_t parent_anchor);
// The bond-value reinvestment days of the period's cash; with `single_period` only the period
// itself, else up to the next distribution period.
int32_t ndays_reinv_this_per(cmop deal, int32_t period, const pool *pip, int32_t single_period);
// The bond-value reinvestment rate of the period, per day (the yearly rate of periods 1-12,
// 13-24 or 25 on, over 360).
double bvrate_reinv_this_per(cmop deal, int32_t period);
// Computes every bond-value factor and vector of the pool: the additional definitions' (their
// records made again) and then the main one. `start_per` is the first period a zero-prepayment
// valuation computes again (0: all).
void cmo_calc_bv_factors(cmop deal, pool *pip, int32_t start_per);
// One scenario: the main one when `n_addl` < 1, else additional definition `k` of `n_addl`.
void cm_calc_bv_factors(cmop deal, pool *pip, int32_t start_per, int32_t n_addl, int32_t k);
