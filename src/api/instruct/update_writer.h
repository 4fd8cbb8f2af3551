// The update file of a month for a deal whose tranche updates come from the INSTRUCT
// tranche-update callback: the caller's records are written as a factors update file in a
// memory body that the record reader reads in place of the month's update file.
#pragma once

#include <string>

#include "api/ocmo_instruct.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_INSTRUCT_TRBLKU_NULL[];  // "Parsing CDU tranches in memory  for deal %.200s. INSTRUCT_TRBLKU_INFO = NULL"
extern const char CMO_MSG_INSTRUCT_BAD_UPDT_NAME[]; // "... Incorrect updt tranche name in INSTRUCT_TRBLKU_INFO %s"
extern const char CMO_MSG_INSTRUCT_BAD_COLLAT_KIND[];  // "... INSTRUCT COLLAT tranche has incorrect itru_pseudo_type."
extern const char CMO_MSG_INSTRUCT_UPDT_NO_BLOCK[];    // "... INSTRUCT tranche need at least one block."
extern const char CMO_MSG_INSTRUCT_UPDT_BLOCK_COUNT[]; // "... Incorrect number of blocks in INSTRUCT_TRBLKU_INFO ..."
extern const char CMO_MSG_INSTRUCT_BAD_MISC[];         // a misc count outside its array
extern const char CMO_MSG_INSTRUCT_LONG_MISC_NAME[];   // a misc name that fills its field
extern const char CMO_MSG_INSTRUCT_UPDT_LONG[];        // an update text longer than a memory body
extern const char CMO_MSG_INSTRUCT_BAD_CREDIT_KIND[];  // "... INSTRUCT CREDIT tranche has incorrect itru_pseudo_type. "

// Appends the heading of the update text of the deal for the update date (YYYYMMDD).
void cm_write_cdu_heading(const char *deal_name, int32_t cdu_date, std::string &out);

// Asks the callback for the month being parsed (`clock.cdu_date`), checks every record (the
// tranche of its name, the row kind of collateral and credit tranches, one block update per
// block, the first record's misc counts and names within their arrays) and writes the update
// text into the deal's memory body: the heading, the tranche and collateral distribution rows,
// the block records, the credit-enhancement records, the first record's miscellaneous variables
// (the MISCVARS section) and the collateral factor date.
void cm_wrmem_cdu_body(cmop deal);
