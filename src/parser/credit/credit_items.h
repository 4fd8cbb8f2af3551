// The structured parts of a credit enhancement record: item lists (ON items and single source
// items such as a funding source), the COVERS coverage with its optional FOR block list, the
// CLAIM_BUCKET sub-records of a financial guaranty, and the marks that tell each covered block
// what covers it. The ON-item reader also serves the hedge records. Everything reads at the
// deal's parse cursor and raises failures through the error routine.
#pragma once

#include <cstdint>

#include "deal/items/credits.h"
#include "deal/record/deal.h"

extern const char CMO_MSG_CRED_TRANCHE_UNDEFINED[]; // "CREDIT component with a tranche not yet defined. %s %s "
extern const char CMO_MSG_CRED_SINGLE_ITEM[];     // "CREDIT component only works with a single item. %s %s"
extern const char CMO_MSG_ON_CLASS_UNDEFINED[];   // "class not yet defined. %s"
extern const char CMO_MSG_ON_TRANCHE_UNDEFINED[]; // "tranche not yet defined. %s"
extern const char CMO_MSG_BAD_ONLIST[];           // "PARS_ON_ITEMS: bad cmo_onlist"
extern const char CMO_MSG_CRED_PARAM_ONLY[];      // "Credit enhancement parameter only valid for"
extern const char CMO_MSG_COVERS_FOR_NEEDS_ON[];
extern const char CMO_MSG_COVERS_FOR_NOT_IN_ON[];
extern const char CMO_MSG_COVERS_FOR_UNSUPPORTED[];
extern const char CMO_MSG_BAD_COVER_TYPE[];       // "PARS_CRED_COVERS: bad cover_type"
extern const char CMO_MSG_SHORTFALL_NOT_IMPL[];
extern const char CMO_MSG_BUCKET_UNKNOWN[];       // "CLAIM_BUCKET \"%s\" for \"%s\" unknown"
extern const char CMO_MSG_BUCKET_DECLARED[];      // "CLAIM_BUCKET \"%s\" for \"%s\" already declared"
extern const char CMO_MSG_FOR_CLASS_NO_BLOCKS[];  // "class \"%s\" not declared yet"

// One source item: COLLAT, EXTERNAL, CASH or RULES as 9890 to 9893, else [TRANCHE] a tranche
// name or tranche#n as a block number. Without `count` (single form) the item is stored in
// *out; with it (list form) it is appended to the vector *out at *count, which grows, and a
// tranche of several blocks appends all of them. Returns the number of items stored.
int32_t pars_cred_fromto_blks(cmop deal, int32_t *count, int32_t **out);

// An item list: kind word of cmo_onlist (none: BLOCK) and the item, separated by block
// separators. Allocates the two vectors and returns the number of items; with
// `tranches_as_blocks` a TRANCHE item stands for its blocks.
int32_t pars_on_items(cmop deal, uint8_t **kinds, int32_t **numbers, int tranches_as_blocks);

// The enhancement's ON list (a second one is fatal); COLLAT items mark their group.
void pars_cred_on_items(cmop deal, credp credit);

// The coverage after COVERS; returns 1 when the enhancement's blocks must be marked.
int pars_cred_covers(cmop deal, credp credit);

// A claim bucket after CLAIM_BUCKET: its quoted name, then its own keywords; the first word that
// is none of them is left for the record's keyword loop.
void cm_pars_cred_claim_bucket(cmop deal, credp credit);

// The marks of the blocks the enhancement's ON items give (NSINT cover, rounding source,
// maturity coverage), and of one block.
void cm_set_blocks_has_cred(cmop deal, credp credit);
void cm_set_1block_has_cred(cmop deal, credp credit, blkp block);
