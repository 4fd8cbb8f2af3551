// The engine's two general sorts over arrays of pointers, driven by a comparison callback: an
// iterative three-way quicksort (not stable; used wherever order among equals does not matter)
// and a recursive merge sort with an insertion sort for short ranges (stable). Also the greatest
// common divisor.
//
// The comparison callback takes (callback argument, element a, element b) and returns a negative
// number, 0 or a positive number as a sorts before, with or after b. The callback argument is
// passed through untouched, so a caller can keep a cache or a handle in it.
#pragma once

#include <cstdint>

#include "util/alloc.h"

using orvexsys_cmpfcn = int (*)(void *arg, const void *a, const void *b);

// Sorts the `count` elements of `array` in place (not stable) without recursion: pending lower
// parts wait on a list of work frames allocated through the context. `scratch` (count + 1
// elements) may be NULL, in which case one is allocated and freed here. Fewer than 2 elements or
// an absent callback does nothing. Allocation failures are reported through the context; the
// error function is not consulted.
void orvexsys_qwiksort2(int32_t count, void **array, void **scratch, void *arg, orvexsys_cmpfcn cmp,
                        orvexsysp ctx, orvexsys_plain_errfcn errfcn);

// One three-way partition of `array` around the value of its element count / 2. Afterwards the
// elements before *low_end sort before the pivot, those from *low_end to *high_end equal it and
// those after *high_end sort after it. `scratch` holds the equal elements during the scan and
// must have room for `count` elements.
void qwiksort_one(int32_t count, void **array, void *arg, orvexsys_cmpfcn cmp, void **scratch,
                  int32_t *low_end, int32_t *high_end);

// Message of a range too long for the merge sort (with last - first).
extern const char *const ORVEXSYS_MERGESORT_TOO_LARGE_MSG;

// Stable sort of array[first..last] inclusive. Ranges of up to 16 elements are insertion-sorted;
// a range with last - first above 100000000 is refused through orvexsys_errdie with the context
// and the error function. `scratch` (last - first + 1 elements) may be NULL: every merge that
// needs one then allocates its own.
void orvexsys_mergesort(void **array, void **scratch, void *arg, orvexsys_cmpfcn cmp, int32_t first,
                        int32_t last, orvexsysp ctx, orvexsys_plain_errfcn errfcn);

// Merges the sorted runs array[first..middle] and array[middle+1..last] in place, stably (an
// element of the left run goes before an equal one of the right run). Runs already in order, runs
// that only swap places and runs of one repeated value are handled without a full merge.
void orvexsys_merge(void **array, void **scratch, void *arg, orvexsys_cmpfcn cmp, int32_t first,
                    int32_t middle, int32_t last, orvexsysp ctx);

// Stable insertion sort of array[first..last] inclusive.
void orvexsys_insertionsort(void **array, void *arg, orvexsys_cmpfcn cmp, int32_t first,
                            int32_t last);

// The greatest common divisor of the magnitudes of a and b (Euclid's rule). gcd(a, 0) is |a| and
// gcd(0, 0) is 0, so a zero argument never divides; negative arguments count by their magnitude.
// The one result that does not fit, 2^31 (INT32_MIN with itself or with 0), comes back as
// INT32_MIN, its two's-complement form; every other result is 0 or positive.
int32_t gcd(int32_t a, int32_t b);
