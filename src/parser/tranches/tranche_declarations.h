// The TRANCHE record of deal files: a new tranche, a REPLACE of one declared before, the
// residual "R", and the old form whose name comes on the next record; the generic tranche
// keywords before and after the type; the display order of the tranches; the reset of the
// values update files report. The blocks that follow the record are read by
// parser/tranches/tranche_blocks.h.
#pragma once

#include <cstdint>

#include "deal/items/tranche_id_records.h" // CMO_NOT_REPORTED
#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_TRANCHE_TWICE[];          // "Tranche declared twice: %s"
extern const char CMO_MSG_REPLACE_UNKNOWN[];        // "Can't REPLACE unknown tranche: %s"
extern const char CMO_MSG_REPLACE_OLD_FORM[];       // REPLACE with the old unquoted form
extern const char CMO_MSG_CAB_NEEDS_BASIS[];        // "CAB bonds must have CAB_BASIS ..."
extern const char CMO_MSG_PY_AND_CAB[];             // deal, tranche
extern const char CMO_MSG_FORMULA_NEEDS_ORIG_PY[];  // deal, tranche
extern const char CMO_MSG_ANCIENT_NO_LAST[];        // "Ancient syntax, NULL last_trp: %s"
extern const char CMO_MSG_BLOCK_KW_MULTIPLE[];      // tranche
extern const char CMO_MSG_BLOCK_COUPON_STEPS[];     // tranche
extern const char CMO_MSG_PAID_DOWN_WHEN_TWICE[];   // deal, tranche

// The residual tranche, number 0 and head of the deal's tranche list, made when the list is
// still empty; the head of the list.
trp cm_make_residual_tranche(cmop deal);

// Parses the current TRANCHE record (cursor past the keyword) and the BLOCK records after it.
// Returns 1 when the record after the blocks is read and waits for the dispatcher, 0 when it
// is not (a SYMVAR tranche, which has no blocks, and the old block% list). `out`, when not
// NULL, receives the tranche.
int cm_pars_tranche(cmop deal, trp *out);

// The dispatcher's TRANCHE handler: makes the residual before the first tranche, then
// cm_pars_tranche; its result (1: the next record is pending).
int cm_pars_tranche_record(cmop deal, int32_t rectype);

// Reads tranche keywords at the cursor until the record ends or a word is no keyword (before
// the type that word is the type; with `after_type` it is a syntax error). Returns 0.
int pars_any_tranche_keywords(cmop deal, trp tranche, int replace, int after_type);

// A new zero-filled tranche at the tail of the deal's list, numbered after the others (the
// tranche count grows by one); NULL when the allocation error comes back.
trp cm_append_tranche(cmop deal);
// Appends the tranche's number to the display order; with force 0 only when it is not in it.
void cm_add_to_tranches_display_order(cmop deal, trp tranche, int force);

// The five reported values 8888888.0 and the reported payment date 0.0.
void cm_reset_t_reported(cmop deal, trp tranche);
