// Small container tools over caller-owned plain arrays: membership tests, fixed-capacity sets
// kept in arrays (unique elements, insertion order, the array never grows), the reordering of a
// list by where its elements stand in a reference list, and the splitting of a text into an
// allocated vector of trimmed words with its release.
//
// A counted array is a pointer to its first element and a count; an absent array or a count of
// 0 or less holds nothing.
#pragma once

#include <cstdint>

#include "util/alloc.h"

// ---- Membership: the 1-based position of the first equal element, 0 when there is none ----

int32_t int_in_list(int32_t value, int32_t count, const int32_t *array);
// The same for the engine's "long" lists, which hold 32-bit integers.
int32_t long_in_list(int32_t value, int32_t count, const int32_t *array);
int32_t short_in_list(int16_t value, int32_t count, const int16_t *array);
// Exact equality of the doubles: no tolerance.
int32_t double_in_list(double value, int32_t count, const double *array);
// Same address.
int32_t ptr_in_list(const void *value, int32_t count, void *const *array);

// ---- Fixed-capacity sets ----
// Adding gives 0 when the element is already present, -1 when the set is full (*count at or
// above capacity; nothing changes), otherwise appends it, raises *count and gives 1. The presence
// test comes first, so adding a present element to a full set gives 0.

int32_t orvexsys_add_pointer_to_vector(void **array, int32_t *count, int32_t capacity, void *ptr);
int32_t orvexsys_add_int_to_vector(int32_t *array, int32_t *count, int32_t capacity, int32_t value);
int32_t add_to_int_vect_if_new(int32_t *array, int32_t *count, int32_t capacity, int32_t value);

// Removing gives 0 when the element is not present; otherwise its first occurrence goes, the
// later elements move down one place (order kept), the slot freed at the end is set to 0,
// *count is lowered and the result is 1.

int32_t orvexsys_remove_pointer_from_vector(void **array, int32_t *count, void *ptr);
int32_t orvexsys_remove_int_from_vector(int32_t *array, int32_t *count, int32_t value);

// ---- Lists ----

// Reorders `list` in place by where each element stands in `ref_list`: elements absent from the
// reference come first in their old order, then the others in reference order; equal elements
// keep their old order. Up to 20 keys are kept on the stack; more are allocated through the
// context.
void orvexsys_sort_list1_by_list2(int32_t count, int32_t *list, int32_t ref_count,
                                  const int32_t *ref_list, orvexsysp ctx);

// Splits `text` at runs of the `delimiters` into at most `max` words, each stripped of trailing
// blanks and of leading white space and held in its own allocation. Returns a vector of max + 1
// entries whose entry after the last word is NULL (a max below 1 gives a vector with no word);
// *count receives the number of words. Absent text gives NULL and a count of 0. Release with
// Orvexsys_free_vector_of_strings and the count returned.
char **orvexsys_split_string2(const char *delimiters, const char *text, int32_t max, int32_t *count,
                              orvexsysp ctx);

// Frees the first `count` words that are present (clearing each entry), then the vector, and
// clears *vector. An absent address or vector does nothing.
void Orvexsys_free_vector_of_strings(char ***vector, int32_t count, orvexsysp ctx);
