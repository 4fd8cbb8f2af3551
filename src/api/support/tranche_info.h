// The analysed tranche's results shown in the public handle before its statistics: the handle's
// tranche vectors are pointed at the tranche's period vectors (the utility block's four basic
// vectors and the scenario's per-field vectors of the store), vectors without meaning for the
// tranche or the deal are blanked (pointed at the shared zero vector), and the values the
// statistics start from are handed back. Nothing is copied: every vector stays the deal's.
#pragma once

#include <cstdint>

#include "api/ocmo.h"
#include "deal/record/deal.h"

// Exposes tranche `trno` (0 to the deal's tranche count; another number raises "Bad tranche#
// %d" and hands back nothing) for a position of `face_given` (0 or less: the tranche's own) with
// `factor` (the statistics percentage times the exchange rate) applied to a CAB basis and a
// computed basis. A kind is shown only when the deal stores and returns it (vector level 2 or
// more). Hands back the price/yield basis, the face the statistics use, the days accrued and
// till the next payment, the actual and net-money factors, the surplus vector (the deal's, or
// the shared zero vector) and 1 in `explicit_basis` when the basis is the CAB basis.
void cm_itranche_info(OCMO *handle, int32_t trno, double face_given, double factor,
                      double *py_basis, double *face, int32_t *days_accrued,
                      int32_t *days_till_nxtpay, double *actual_factor, double *netmoney_factor,
                      const double **surplus, int32_t *explicit_basis);

// The tranche's actual factor, kept in t_factor and returned: its balance now (a tranche of
// blocks stands at its blocks' balances, which the update files set) over its original balance,
// or over its price/yield original balance when the original is below 0.0005; else 0.
double cm_tranche_actual_factor(cmop deal, trp t);
