// Field access for readers that know the type a field must have: a value of another type is
// reported through the handle's message function ("data type mismatch") instead of converted.
#pragma once

#include <cstdint>

#include "datapipe/datapipe.h"

extern const char *const DP_MSG_GET_MISMATCH;
extern const char *const DP_MSG_SET_MISMATCH;

// The current record's double in field `fldno`; DP_NA_DBL, reported, when the field holds
// another type.
double dp_double_field(dpp dp, int32_t fldno);
// Sets field `fldno` to `value` when it holds doubles; reported, and left alone, otherwise.
void dp_set_double_field(dpp dp, int32_t fldno, double value);
// Rewinds the table and seeks the first record whose text field `fldno` holds `key` (seek mode
// 4, an exact key); true when found. The key text stays the caller's: the field gives it back.
// A field that holds no text is reported and sought as it stands.
bool dp_seek_text_key(dpp dp, int32_t fldno, const char *key);
