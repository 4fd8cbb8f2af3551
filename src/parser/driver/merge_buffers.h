// The deal's buffers of deal text that other parts of the engine write while the deal is set
// up or read (a child deal's settings, the typical rules of an information-only deal), merged
// into the deal file when its own records end: the dispatcher reads them as records of the
// deal file, before the steps that end the deal file run.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

extern const char CMO_MSG_MERGE_BUFFER_MERGED[]; // "Merge buffer %d was already merged into deal %.200s"
extern const char CMO_MSG_MERGE_BUFFER_INDEX[];  // "Merge buffer %d does not exist"

// Appends the text to merge buffer `index`. A buffer that was already merged takes no more
// text: fatal "Merge buffer %d was already merged into deal %.200s"; an index out of range is
// fatal "Merge buffer %d does not exist". Returns 0.
int cm_addto_cmomerge(cmop deal, int32_t index, const char *text);

// Marks buffer `index` merged and, when it holds text, puts the text in front of the rest of
// the input; true when there is text to read.
bool cm_start_cmomerge(cmop deal, int32_t index);
