// Growable sets of integers kept as a plain vector and a count (the index numbers a coupon
// depends on, the blocks a coupon formula refers to, and the like): each value is kept once, in
// the order it was first added.
#pragma once

#include <cstdint>

struct cmo;

// Adds the value to *vector (count *count) unless it is among the first *count entries; the
// vector is created on first use through the deal's allocation context. A new vector has room
// for `start_capacity` entries (at least one); a full one grows by one entry, so that the room
// of any set, however it was grown before, is never taken to be larger than its count.
void cmo_add_int_to_vector(cmo *deal, int32_t value, int32_t **vector, int32_t *count,
                           int32_t start_capacity);
