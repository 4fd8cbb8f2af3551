// Index references in deal text: the name of an interest-rate index, optionally with a quoted
// subname and a lag, read into an index number of the environment's index list and recorded in
// the current zone list of index references (deal/items/zone_indrefs.h). Two forms are read:
//   NAME   NAME("subname")   NAME("subname", lag)          (a lag only where the caller takes one)
//   INDEX(NAME)   INDEX(NAME, "subname")   INDEX(NAME, lag)   INDEX(NAME, "subname", lag)
// A name resolves by the environment's index list, then the alias list index2_list, then, while
// an update file older than the deal's cut-off is read, by the built-in list itself; a spare
// name MISC_1 to MISC_3 whose slot was given another name registers an extended index of its
// own. Every unknown or refused reference resolves to CMO_INDEX_UNKNOWN. Lags are at
// least -1200 months and are handed back as lag + 10000.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"
#include "deal/record/index_registry.h"

// Room of a subname buffer: the longest subname (29 characters) and its terminator.
constexpr int32_t CMO_INDEX_SUBNAME_SIZE = 30;
// The lowest lag, in months.
constexpr int32_t CMO_INDEX_MIN_LAG = -1200;

// Message texts.
extern const char CMO_MSG_INDEX_UNKNOWN[];         // "Unknown index name %s"
extern const char CMO_MSG_INDEX_MISC[];            // "MISC_n index not allowed"
extern const char CMO_MSG_INDEX_SUBNAME_QUOTES[];  // "Index subname %s should be in quotes"
extern const char CMO_MSG_INDEX_SUBNAME_TOO_LONG[]; // "Index subname too long"
extern const char CMO_MSG_INDEX_LAG_NOT_ALLOWED[]; // "Lag parameter allowed only for INDEX() ..."
extern const char CMO_MSG_INDEX_NEGATIVE_LAG[];    // "Negative index lag %d exceeds limit %d"

// Reads the index reference at the cursor and returns its index number. `subname` is the
// caller's buffer of CMO_INDEX_SUBNAME_SIZE characters for a subname (NULL: the caller takes
// none), which a subname written replaces; `lag` receives a lag code (NULL: the caller takes no
// lag). An unknown name returns -1 with the cursor back where it was, or, with `force`, raises
// "Unknown index name %s" (FATAL; LIGHT in an update file older than the cut-off) and returns 25
// without reading further. While the deal's collect switch is on, the reference is recorded in
// the current zone list.
int32_t cm_pars_index_force(cmop deal, char *subname, int force, int32_t *lag);
