// The payout of a deal's credit enhancements: when a block or group suffers a loss or a shortfall,
// when a block's principal payment is to be rounded, or when a block must be paid off at
// maturity, the credits that cover the case pay for it one after the other in declaration order,
// within their balances and caps. Also the tests of cover and the rounding rule.
//
// Entity types: 1 GROUP, 2 BLOCK, 3 CLASS, 4 TRANCHE (a credit's ON list holds a tranche as its
// blocks). Covers: 0 LOSSES, 1 SHORTFALLS, 2 ROUNDING, 3 MATURITY_BAL; the subtype is a loss
// kind, a shortfall kind or a pay-what code, 0 for MATURITY_BAL.
#pragma once

#include <cstdint>
#include <string>

#include "deal/items/credits.h"
#include "deal/items/entity_names.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_COVERED_TYPE[];  // "CM_CREDIT_COVERED: bad covers_type"
extern const char CMO_MSG_PAYOUT_TYPE[];   // "CMO_CREDIT_PAYOUT:  bad covers_type"

enum : int32_t {
  CMO_COVER_LOSSES = 0,
  CMO_COVER_SHORTFALLS = 1,
  CMO_COVER_ROUNDING = 2,
  CMO_COVER_MATURITY_BAL = 3,
};

// The index of the credit's ON item for the entity (a block outside the cover's FOR list has
// none), or -1.
int32_t cm_credit_on_entity(cmop deal, const cmo_credit *credit, int32_t type, int32_t no,
                            int32_t covers, int32_t subtype);
// The index of the ON item through which the credit covers the case (PAYOUT_WHEN, when given,
// above 1e-5), or -1.
int32_t cm_credit_covered(cmop deal, const cmo_credit *credit, int32_t type, int32_t no,
                          int32_t covers, int32_t subtype);
// The signed adjustment that rounds the amount up to the next multiple of the unit, or down when
// `limit` cannot afford the top-up; a top-up beyond `cap` (0 or more) is cut to it.
double cm_round_pmt(double amount, double unit, double limit, double cap);
// Pays the case from the covering credits; *amount becomes the part not covered (the rounded
// payment for ROUNDING). With `update` the credits' balances, payouts and period amounts are
// booked; `use_current` 0 limits a reserve fund by its starting balance. Returns the total paid.
double cm_pay_credits(cmop deal, int32_t type, int32_t no, int32_t covers, int32_t subtype,
                      double *amount, int32_t update, int32_t use_current);
