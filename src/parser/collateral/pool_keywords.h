// The pool keyword dispatcher: the keyword items of a collateral line into its pool record.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Modes: to the first word that is not a keyword (no completion); to the end of the record with
// loan-attribute names, XRS_ and FULL_, then the completion; to the end of the record without
// either.
enum : int32_t {
  CMO_PK_MODE_UNTIL_WORD = 0,
  CMO_PK_MODE_FULL = 1,
  CMO_PK_MODE_PLAIN = 2,
};

// The late-or-twice level of a collateral line's once-only checks: SERIOUS while the deal file or
// a generic instrument's input string is read, LIGHT otherwise.
int32_t cm_pool_line_late_level(cmop deal);

// The code in pi_addl_list of the whole word at the cursor (consumed), or -1 with the cursor
// left.
int32_t cm_pool_keyword_code(cmop deal);

// Reads keyword items into the pool record in *pipp. `allowed`: the permitted keyword codes
// ended by -1, or NULL for every keyword; `prev_pip`: the record as it stood before an update
// line, or NULL; `prefund_kind`: 2 until PREFUND (0) or XPREFUND (1) is seen.
void cm_pars_pool_keywords(cmop deal, pool **pipp, int with_phase, int is_new, pool *prev_pip,
                           int line_kind, const int32_t *allowed, pool **tailpp, pool **phasepp,
                           int32_t *prefund_kind, int32_t mode);
