// Where the posting step writes a deal's tranche period records: the memory store for every
// tranche, and the choice a child deal's run makes for the parents that read its tranches.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

// The two store names a run can choose.
extern const char CMO_STORE_MEMSTORE[];     // "MemStore"
extern const char CMO_STORE_FAKEMEMSTORE[]; // "FakeMemStore"

// The memory store for every tranche: selector -1, name "MemStore".
void set_pay_tranches_where_to_diskio(cmop deal);

// Chooses the tranches a child deal keeps period records of before its store is set up again
// (`backing_trno` the tranche its parents hold, or -2 for all): every tranche, in the memory
// store, with the pay tranche -2.
void cmo_set_pay_tranches_for_child(cmop deal, int32_t backing_trno);
