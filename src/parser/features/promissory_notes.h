// PNOTE records: a promissory note into which a commercial loan is split, written after the
// loan's collateral line:
//   PNOTE "tag" [SCHEDULE] [ASSOC_TR <tranche>] <the rest of a collateral line>
// The note becomes a pool record of its own, kept under the loan; the rest of the record is
// parsed into that pool as a collateral line.
#pragma once

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_PNOTE_BEFORE_LOAN[];     // "PNOTE record not allowed before main ..."
extern const char CMO_MSG_PNOTE_DUPLICATED_TAG[];  // "duplicated PNOTE tag"
extern const char CMO_MSG_PNOTE_TAG_NOT_FOUND[];   // "PNOTE tag \"%s\" not found in CDI"
extern const char CMO_MSG_PNOTE_BAD_TRANCHE[];     // "\"%s\" is not a valid tranche name"
extern const char CMO_MSG_PNOTE_ASSOC_TWICE[];     // "Duplicated ASSOC_TR definition for a PNOTE"
extern const char CMO_MSG_PNOTE_TRANCHE_TAKEN[];   // "Tranche \"%s\" is already associated ..."

// The rest of a PNOTE record (the keyword consumed) for the loan. With `is_new` (the section
// flag: the deal file) a tag makes a new note and ASSOC_TR may tie it to a tranche; without it
// (an update file), or after SCHEDULE, the tag names an existing note, whose counters are
// rolled down first.
void pars_pnote_info(cmop deal, pool *loan, int is_new);
