// The index requests of the additional-info service: the definition record of an index name
// (OCMOADDLINFO_INDEX_INFO), the proxy record of an index (OCMOADDLINFO_GET_INDEX_PROXY), and
// OCMOADDLINFO_SET_INDEX_REFERENCED, which marks an index referenced by a parsed deal, so that
// its history and forecasts are set up for the deal's runs and a child deal's top deal takes the
// index over. The family's other codes answer "OCMOADDLINFO type %d is not supported yet".
#pragma once

#include <cstdint>

#include "api/ocmo_addl_info.h"
#include "deal/record/deal.h"

extern const char CM_ADDLINFO_MSG_INDEX_REFERENCED[]; // "OCMOADDLINFO_SET_INDEX_REFERENCED ..."
extern const char CM_ADDLINFO_MSG_INDEX_IN_DEAL[];    // "inpval_int (%d) must be ith_index ..."

// The family's handler (CM_ADDLINFO_INDEXES).
int cm_addlinfo_indexes(OCMO *ocmop, cmop deal, OCMO_ADDL_INFO *info, int32_t type, int32_t no);

// Reads `text` (upper-cased) as one index reference, an optional quoted sub-series name after
// the name, and marks the index used under that sub-series by the deal; when the deal now
// references more indexes than before, its handle's index arrays are refreshed and a child
// deal's top deal inherits the new ones. The same then for every worker copy of the deal, so
// that the copies register the same indexes. 0 on success; 1 when the text names no index or
// its parse raised an error, which is taken here (the deal's error record is put back).
int cm_set_index_referenced(cmop deal, const char *text);
