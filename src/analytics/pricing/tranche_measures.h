// The measures of a tranche's statistics stream: price from yield and yield from price, modified
// duration, convexity, weighted average life, the first principal period and the money of a
// position. Each sets the deal's statistics method and evaluates the statistics value function
// once, or hands it to the root finder. 9999999.0 means not computable, as input and result.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/runstate/memory_blocks.h"

constexpr double CMO_STATS_NOT_COMPUTABLE = 9999999.0;

// A bond-data deal (master kind 6) is measured on its bond calculator record instead of the
// stream: price and yield through cmo_bd_price / cmo_bd_yield at the position `curbal`, the
// modified duration by bond__durn, the convexity by bond__convx / 100 (a failed convexity stays
// 9999999.0), and, once a collateral run has made the record, the life by bond__wal with both
// side outputs 9999999.0.

// from_yield 1: the price (full price, the stream's present value) at the yield `value`;
// 0: the yield at the price `value`, searched over five brackets in turn; a yield where the
// price does not move with the yield is 9999999.0. A stream without periods prices at 0.0 and
// yields 9999999.0. A tranche number above the deal's count raises "Bad tranche# %d". Inside a
// statistics call py_mode is the request's price/yield flag: 0 plain, 1 at a spread over the
// yield curve, 11 at the tranche's own coupon.
// `accrued` and `trbal` do not enter the result; `curbal` serves the bond calculator.
double cmo__price(cmop deal, int32_t trno, int32_t from_yield, int32_t py_mode, double value,
                  double accrued, double curbal, double trbal);

// Modified duration in years: sum(t PV) / (P b), b = 1 + y / (100 f). 0.0 for a price not
// above 0.0001, a block without periods or a base within 1e-9 of 0.
double cmo__moddurn(cmop deal, const mb *block, double price, double yield);

// Convexity: sum(t (t + 0.5) PV) / (P b^2) / 100, with the guards of the duration.
double cmo__convexity(cmop deal, const mb *block, double price, double yield);

// Weighted average life in years on the calendar pay dates; *first_out receives the larger of
// the two interest-weighted lives, *second_out the principal-vector life. `value` serves the
// bond calculator only.
double cmo__wal(OCMO *handle, const mb *block, double value, double *first_out,
                double *second_out);

// The first period from 1 to the block's last period whose principal exceeds 0.01, else the
// first whose cash flow does, else 0; the other two outputs are 0.
void cmo__lockout(const mb *block, int32_t *first, int32_t *second, int32_t *third);

// The money of a position of face F at price P (percent) in tranche trno: current face
// C = F x factor at settlement, principal C P / 100, accrued C x coupon / 100 x days accrued /
// 360, net money their sum. A number outside 0 to the tranche count raises "Bad tranche# %d"
// and, should the error come back, sets every output to 9999999.0.
void cmo__netmoney(cmop deal, int32_t trno, double face, double price, double *curface_out,
                   double *principal_out, double *accrued_out, double *net_out);
