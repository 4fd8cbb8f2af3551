// The player's vector parser and vector variables: a recorded vector text split at "|" into
// values, and the variables that SET records with a vector reference define.
#pragma once

#include <cstdint>
#include <vector>

#include "api/recorder/call_matcher.h"

// A played vector keeps at most this many values.
constexpr int ISR_MAX_PLAYED_VALUES = 1200;

// The values of a vector text: no values for an absent, empty or "NULL" text; otherwise the
// pieces between "|" (at most ISR_MAX_PLAYED_VALUES, each trimmed), converted by the usual
// text-to-number rules (no digits give 0). `count` receives the number of values.
std::vector<double> isr_conv_string_to_vector(isr_play_ctx *ctx, const char *text, int32_t *count);
std::vector<int32_t> isr_conv_string_to_int_vector(isr_play_ctx *ctx, const char *text,
                                                   int32_t *count);
std::vector<long> isr_conv_string_to_longint_vector(isr_play_ctx *ctx, const char *text,
                                                    int32_t *count);

// Defines or redefines the vector variable of the name from the text: its doubles, and when
// there are any, count + 1 ints (each double truncated toward zero, the last one 0).
void isr_set_definevar(isr_play_ctx *ctx, const char *name, const char *text);
