// The DEFINE record dispatcher: reads the kind word after DEFINE, runs the kind (itself, or
// through the handler slot of the parse driver's table), then checks that nothing but a "!"
// comment is left on the record.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_DEFINE_TRAILING[]; // "Unexpected info after define statement - %.200s"

// Parses the rest of one DEFINE record (cursor just after DEFINE). A word that is no kind goes,
// with the cursor back at it, to the symbol-variable handler (the SYMVAR slot). A kind whose
// slot is empty raises "DEFINE <kind> is not supported yet".
void cm_pars_define(cmop deal);

// The parse driver's record handler of DEFINE records of deal, update and include files.
int cm_pars_define_record(cmop deal, int32_t rectype);
