// The loan a BUY_COLLAT rule buys: a pool of the collateral by its exact loan identifier, else a
// loan of the reinvestment collateral (REINV_COLLAT), whose TBA marking must agree with the
// rule's TBA or SYNTHETIC_TBA choice. Checked after parsing and used by the pay action.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct pool;
struct prap;

extern const char CMO_MSG_BUY_NEEDS_TBA_MARK[];  // "BUY_COLLAT(\"%s\" TBA or SYNTHETIC_TBA ): requires loan ..."
extern const char CMO_MSG_BUY_NEEDS_TBA_CHOICE[]; // "Need BUY_COLLAT(\"%s\" TBA or SYNTHETIC_TBA ) when ..."
extern const char CMO_MSG_BUY_TBA_PREFUND[];     // "PREFUND keyword not allowed for TBA loan %s"
extern const char CMO_MSG_BUY_TBA_GROUP[];       // "TBA pool %s needs group designation because ..."
extern const char CMO_MSG_BUY_NEEDS_SYNTHETIC[]; // "Need BUY_COLLAT(\"%s\" SYNTHETIC_TBA ) when ..."
extern const char CMO_MSG_BUY_NEEDS_PLAIN_TBA[]; // "Need BUY_COLLAT(\"%s\" TBA ) when ..."
extern const char CMO_MSG_BUY_LOAN_NOT_FOUND[];  // "Unable to find in COLLAT or REINV_COLLAT loan_ID %s ..."

// TBA choices of a BUY_COLLAT argument (its code).
enum : int32_t {
  CMO_BUY_PLAIN = 0,
  CMO_BUY_TBA = 1,
  CMO_BUY_SYNTHETIC_TBA = 2,
};

// Finds the loan of the BUY_COLLAT argument into *out; returns 1 when it is a reinvestment
// loan, 0 when it is a pool of the collateral. A loan found nowhere is fatal (*out NULL when the
// error comes back).
int find_buy_collat_loan(cmop deal, const prap *arg, pool **out);
