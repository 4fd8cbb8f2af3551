// Reading a field of the current record of a reference table as text, the way every loader of
// reference tables does: a string field gives its text, a character field its one character; a
// field of another type, or a field number the table does not have, gives no value and tells the
// table's message function (the datapipe's messages, not the deal's errors).
#pragma once

#include <cstdint>
#include <string>

#include "datapipe/datapipe.h"

// "ERROR: DP_GET_DATAVAL: bad fldno - %d", "ERROR: DP_GET_DATAVAL: data type mismatch".
extern const char CMO_MSG_DATAVAL_BAD_FLDNO[];
extern const char CMO_MSG_DATAVAL_MISMATCH[];

// DP_GET_DATAVAL: true with the text in `out` when the field has a text value, else false with
// `out` empty.
bool cm_idl_field_text(dpp dp, int32_t fldno, std::string &out);
