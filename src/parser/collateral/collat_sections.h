// The collateral sections of deal and update files: the master-collateral record that opens a
// deal file's collateral, the master record of an update file's COLLATERAL record, the section
// itself (pool lines, keyword records, agency headings, property records), the REAL_COLLAT merge
// of update lines onto the deal file's pools, the reinvestment-collateral section and the
// placeholder pools of skipped collateral; and the dispatcher's handlers of the COLLATERAL and
// REINV_COLLATERAL records.
#pragma once

#include <cstdint>

#include "deal/items/pools.h"
#include "deal/record/deal.h"

// Message texts.
extern const char CMO_MSG_COLLAT_EOF[];          // "Unexpected end-of-file"
extern const char CMO_MSG_BAD_GNMA_TAPE[];       // "CDU has bad GNMA_TAPE id"
extern const char CMO_MSG_CONTEXSEN_KEY[];       // "Must have context sensitive keyword after ..."
extern const char CMO_MSG_PROPERTY_OR_PNOTE[];   // "PROPERTY or PNOTE expected"
extern const char CMO_MSG_LOANRULE_BROKEN[];     // "LOANRULE is broken since 3.0d"
extern const char CMO_MSG_BAD_COLLAT_RECORD[];   // "Bad collateral record"
extern const char CMO_MSG_REAL_COLLAT_MORE[];    // "REAL_COLLAT: CDU loan count > CDI loan count"
extern const char CMO_MSG_REAL_COLLAT_NONE[];    // "REAL_COLLAT: No loans found in CDU"
extern const char CMO_MSG_REAL_COLLAT_FEWER[];   // "REAL_COLLAT: CDI loan count > CDU loan count"
extern const char CMO_MSG_DUP_REINV[];           // "Duplicated REINV_COLLAT in deal %.200s"
extern const char CMO_MSG_REINV_NOT_FOLLOWED[];  // "REINVESTMENT_COLLATERAL section should be ..."

// The master-collateral record of a deal file: the first record after the COLLATERAL record that
// does not begin with "!": agency, date (not kept), integer, integer (not kept), then optionally
// TRUE or FALSE (TRUE directly followed by FALSE gives 2).
void cm_pars_master_collat(cmop deal);
// The rest of an update file's COLLATERAL record: [FACTOR DATE [:] date] [GNMA_TAPE A|B|C].
void cm_pars_upd_master_collat(cmop deal);

// One collateral section from the record after the current one. new_pool 1: the section's pool
// lines make the deal's new pool list (the pools of an earlier section are freed first); 0:
// every pool line updates the next pool of the deal's list in order (REAL_COLLAT merge). A
// record that ends the section goes to the dispatcher's collateral-end mode with the rest of the
// input. With collateral parsing switched off the section's records are passed over and every
// group gets its placeholder pool instead.
void cm_pars_collat(cmop deal, int new_pool);

// One reinvestment-collateral section from the record after the current one; rebuilds the
// deal's reinvestment-pool vector. Stops on the record that ends it (not consumed).
void cm_pars_reinv_collat(cmop deal);

// Replaces the collateral by one placeholder pool per group that needs one (collateral
// parsing switched off).
void cm_pars_skip_collat(cmop deal);

// A "! COLLAT_CONTEXSEN key ..." record of a section, cursor at its start: the key is read (none:
// "Must have context sensitive keyword after COLLAT_CONTEXSEN"), and the section of a key that
// does not apply is skipped.
enum : int {
  CMO_CONTEXSEN_REFUSED = -1,     // no key (the error came back)
  CMO_CONTEXSEN_APPLIES = 0,      // the key applies: the cursor is past it
  CMO_CONTEXSEN_NEXT_CURRENT = 1, // skipped up to the record now current
  CMO_CONTEXSEN_AT_END = 2,       // skipped to the end of the input
};
int cm_pars_collat_contexsen(cmop deal);

// The dispatcher's COLLATERAL handler (deal file: master record, then new pools; update file:
// master record, then a merge for a REAL_COLLAT deal) and REINV_COLLATERAL handler. Both return
// 1: the record after the section is already current (or the rest of the input was
// dispatched).
int cm_drive_collateral(cmop deal, int32_t rectype);
int cm_drive_reinv_collateral(cmop deal, int32_t rectype);

// A caller's collateral lines read as a new-pool section of the deal (the parser access's
// POOL_LIST): the pools become the deal's pool list, as cm_pars_collat(deal, 1) makes it, but a
// record that ends the section stays current instead of going to the dispatcher, which would
// read the rest of the caller's input into the deal.
void cm_pars_collat_lines(cmop deal);
