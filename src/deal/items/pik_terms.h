// The payment-in-kind terms of a collateral line (PIK): the rate at which the line's interest is
// paid as new balance (a number, or a per-loan formula evaluated each period), its day count
// and business day, and the balance it starts from. The record hangs on the line's servicing
// record (`cmpiserv_pikp`), which owns it.
#pragma once

#include <cstdint>
#include <memory>

#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "util/business_days.h"
#include "util/deal_daycount.h"

// The pays-in-kind bit of cmpiserv_flags, set by PIK: the lowest bit of the first flag word,
// the one the pool's redemption, its group posting and the override vectors test.
constexpr uint32_t CMO_SERV_PAYS_IN_KIND = 0x1;

struct cmo_pik {
  double pik_rate = 0.0;                    // the rate, or a per-loan formula's starting value
  exprp pik_rate_expr = nullptr;            // PIKRATE: the per-loan rate formula (owned), or NULL
  std::unique_ptr<daycount> pik_daycount;   // DAYCOUNT; none when not given
  std::unique_ptr<businessday> pik_busday;  // its business-day convention; none when not given
  double pik_startbal = 0.0;                // STARTBAL
};

// The line's PIK record; NULL when it has none.
cmo_pik *cm_pool_pik(const cmpiserv *s);
// The line's PIK record, made on first need; NULL when the allocation failed and came back.
cmo_pik *cm_make_pik(cmop deal, cmpiserv *s);
// Releases the servicing record's PIK record with its rate formula and clears its slot.
void cm_free_pik(cmop deal, cmpiserv *s);
