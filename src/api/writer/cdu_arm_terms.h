// The adjustable-rate, step-up and sub-pool terms of a collateral line in an update file: the
// first record of the pool's ARM chain as a STEPUP, ARM or SUBPOOL word with its keywords, and
// the later records of the chain as NEXTARM records. The collateral parser reads them back into
// the same chain.
#pragma once

#include "api/writer/cdu_sink.h"
#include "deal/items/pools.h"

struct OCMO;

// A rounding rule whose target or method lies outside their lists:
// "ARM rounding rule of target %d and method %d cannot be written".
extern const char CMO_MSG_WCDU_BAD_ROUNDING[];

// The first feature of the chain that this writer cannot write yet, or NULL: servicing stages
// (NEXTSTAGE records) and the EECOL form of CDO deals.
const char *cm_wcdu_arm_unsupported(const OCMO *handle, const pi_arm *arm);

// Writes the chain that begins at `arm`. `gross_line` tells that the line's rates are written
// gross: margins, caps and floors then carry the servicing fee (the sub-pool's fee for a
// sub-pool split). The next and original rates are written on the basis the deal reads
// NEXTRATE and ORIGRATE: gross in whole-loan deals, net in the others.
void cm_wcdu_write_arm_terms(cdu_sink &out, OCMO *handle, const pool &p, const pi_arm &arm,
                             bool gross_line);
