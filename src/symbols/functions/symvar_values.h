// Reading the values of the deal's symbol variables: one variable, one element of an array
// variable or the sum over a span of its elements, each brought up to date through its
// definition first; and the mapping of a ROLLING array's element to the slot that holds it in a
// period.
#pragma once

#include <cstdint>

#include "deal/record/deal.h"

struct symvar;

// "CMOSYMBL: #var %s span %d to %d lies outside the symbol-variable table" (fatal).
extern const char CMO_MSG_SYMVAR_SPAN_OUTSIDE[];

// The value of variable n (from and to: offsets of the first and last element, negative for
// none), `entry` the variable's name entry (its array length and rolling base are used). Below
// slot 10 the value of V0 to V9 itself. Otherwise the elements n + from through n + to (one
// element when `to` is negative, the variable itself when `from` is too) are summed, each slot
// translated through the rolling ring when the variable rolls and evaluated through its
// definition first (`check` and `analysis` are handed to the definition's evaluation). A span
// that leaves the table is refused (fatal) and gives 0.
double cmsymbl_get_symvar_value(cmop deal, int32_t n, int32_t from, int32_t to,
                                const symvar *entry, int32_t check, int32_t analysis);

// The slot that holds slot i's element in the period: i itself unless i belongs to a ROLLING
// array, whose L + 1 slots form a ring moving one slot on per period.
int32_t cm_translate_rolling_array(cmop deal, int32_t i, int32_t period);
