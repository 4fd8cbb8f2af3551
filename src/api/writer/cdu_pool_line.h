// The collateral record of an update file: one pool or loan written as one physical line in the
// deal-description language (it begins with its own line break and carries no trailing one),
// which the collateral parser reads back into the same pool record.
//
// Written so far: the "M" line of mortgage pools and whole loans with its head (kind letter,
// pool number, agency and pool type, the net-coupon or gross-coupon form of coupon, factor,
// balance and fees, day count, prefunding, term-loan category, terms and balloon), the
// keywords of state and ZIP code, ownership percentages, group, actual factor, reference
// identifier, current payment, initial bond value, payment frequency, accrual lag, the loan's
// trustee fee and the plain non-performing mark, the pool's ARM chain
// (api/writer/cdu_arm_terms.h) and the AMORT keyword of the amortisation types that need no
// schedule, formula or extra record. Every other kind of line or pool feature raises its
// "... is not supported yet" error naming it, so that nothing is left out of a file unseen.
//
// The public entry ocmo_write_cdu_1pool converts the pool for the write and back
// (api/writer/cdu_pool_conversion.h); cm_write_cdu_1pool writes the pool as it stands.
#pragma once

#include <cstdint>

#include "api/ocmo_write_cdu.h"
#include "api/writer/cdu_sink.h"
#include "deal/items/pools.h"

// Message text of the seams: "Update-file collateral lines with %s are not supported yet".
extern const char CMO_MSG_WCDU_POOL_NOT_SUPPORTED[];

// What the line's caller hands over besides the pool.
struct cdu_pool_line_args {
  OCMO *handle = nullptr;
  pi_arm *arm = nullptr;
  const char *status_text = nullptr;
  int32_t no_check = 0;
  int32_t flags = 0; // bit 1 plain forms, bit 2 no line break before the line
  ocmo_cdu_hook_fcn hook = nullptr;
  int32_t update_date = 0; // yyyymmdd of the file being written
};

// The line's kind letter: ' ' (the pool of a promissory note), 'C', 'T', 'B', 'D', 'W' or 'M'.
char cm_cdu_pool_line_kind(const pool &p);

// Writes the pool's collateral record to the sink.
void cm_write_cdu_1pool(cdu_sink &out, pool &p, const cdu_pool_line_args &args);
