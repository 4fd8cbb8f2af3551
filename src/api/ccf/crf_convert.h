// The converters of the "|"-separated value texts of CRF files into vectors.
#pragma once

#include <cstdint>

struct cmo;

// The most values converted from one text; the rest are ignored.
constexpr int32_t CRF_MAX_VALUES = 1200;

// The text's values as doubles, in a new array with room for two more than the number n of
// values, allocated through the deal's context (the C heap without a deal). With repeat_first
// set and n above 0, elements 0 and 1 both hold the first value and *count is n + 1; otherwise
// element i holds value i and *count is n. A NULL text or "NULL" gives NULL and a count of 0.
double *cmo_conv_string_to_vector(cmo *deal, const char *text, int32_t repeat_first,
                                  int32_t *count);

// The text's values as integers, in a new array of n elements; *count is n. A NULL text or
// "NULL" gives NULL and a count of 0.
int32_t *cmo_conv_string_to_int_vector(cmo *deal, const char *text, int32_t *count);
