// Switches of the data-file utilities that reading depends on: the QA mode, under which every
// record read runs the fields' check expressions.
#include "datapipe/datapipe.h"

void dp_set_qa_mode(dpp dp, int32_t flag) { dp->qa_mode = flag; }
