// A tranche's taxable income per period, split by its tax method into qualified stated
// interest (QSI) and original issue discount (OID); a residual's taxable income as the
// collateral's less the regular tranches', each moved onto the residual's pay periods; and the
// cash flow after tax.
#pragma once

#include <cstdint>

// The share of the first period's interest that is stated interest: the 30/360 days from
// settlement to the first payment over the days accrued at settlement; 0 when none accrued.
double cm_first_period_qsi_share(int32_t days_to_first_pay, int32_t days_accrued);

// For t = 1..n: q[t] = interest[t] (the first period times `first_share`), then by method:
// OID_PART o[t] = cf[t] - q[t] + pv[t] - pv[t - 1]; OID_ALL q[t] = 0 and o[t] = cf[t] + pv[t] -
// pv[t - 1]; the other methods o[t] = 0. c[t] = q[t] + o[t]. Entry 0 is left.
void cm_tax_income_vectors(int32_t method, int32_t n, const double *interest, const double *cf,
                           const double *pv, double first_share, double *q, double *o, double *c);

// Adds sign x income[t] (t = 1..n) into acc, moved by d days, the tranche's days from
// settlement to its first payment less the residual's: a tranche paying earlier (d < 0) puts
// -d/30 of each period into the period before; one paying later puts d/30 into the period
// after; the first period keeps all of an earlier flow and moves d over the tranche's own days
// to its first payment of a later one. acc needs n + 2 entries.
void cm_spread_residual_income(double *acc, const double *income, int32_t n, int32_t d,
                               int32_t days_to_first_pay, double sign);

// cf[t] -= taxcf[t] x rate / 100 for t = 1..n; nothing at rate 0.
void ocm_deduct_tax(double *cf, const double *taxcf, int32_t n, double rate);
