// The adjustable-rate, step-up and sub-pool terms of a collateral line in an update file: the
// first record of the pool's ARM chain as a STEPUP, ARM or SUBPOOL word with its keywords, the
// later records of the chain as NEXTARM records, and a loan's servicing stages as NEXTSTAGE
// records at the end of the line. The collateral parser reads them back into the same chain.
#pragma once

#include "api/writer/cdu_sink.h"
#include "deal/items/pools.h"

struct OCMO;

// A rounding rule whose target or method lies outside their lists:
// "ARM rounding rule of target %d and method %d cannot be written".
extern const char CMO_MSG_WCDU_BAD_ROUNDING[];

// The first feature of the chain that this writer cannot write yet, or NULL: the EECOL form of
// CDO deals, servicing stages of a loan without ARM terms, and stage records holding a margin
// formula, a second or combined business-day rule or a BOND day count.
const char *cm_wcdu_arm_unsupported(const OCMO *handle, const pool &p, const pi_arm *arm);

// Whether a business-day rule is written with a day number after its name (ABSOLUTE, OFFSET,
// CD_OFFSET, CD_OFFSET_30360 and FOLLOWING_OFFSET).
bool cm_wcdu_bd_takes_count(int32_t conv);

// Writes the chain that begins at `arm`. `gross_line` tells that the line's rates are written
// gross: margins, caps and floors then carry the servicing fee (the sub-pool's fee for a
// sub-pool split). The next and original rates are written on the basis the deal reads
// NEXTRATE and ORIGRATE: gross in whole-loan deals, net in the others.
void cm_wcdu_write_arm_terms(cdu_sink &out, OCMO *handle, const pool &p, const pi_arm &arm,
                             bool gross_line);

// The servicing-stage records of the chain that begins at `arm`, at the end of the line: from
// the first later record that is a servicing stage on, each as " NEXTSTAGE month ARM" with its
// terms and the stage's frequency and conventions. Nothing for a sub-pool split.
void cm_wcdu_write_stage_records(cdu_sink &out, OCMO *handle, const pool &p, const pi_arm &arm,
                                 bool gross_line);
