// Allocation of the portfolio's records. Every portfolio allocation that fails ends the process
// through the host's ocmo_errdie, so the portfolio code never sees a null allocation. The records
// are allocated with the C allocator: the caller of the public records frees nothing, but the
// INSTRUCT records handed to the deal reader are released by it with free().
#pragma once

#include <cstddef>
#include <cstdint>

#include "api/ocmo_portfolio.h"

// Zero-filled `n` elements of `size` bytes.
void *portf_calloc(size_t n, size_t size);
template <typename T> T *portf_new(size_t n = 1) {
  return static_cast<T *>(portf_calloc(n, sizeof(T)));
}
// A copy of the text, or NULL for NULL.
char *portf_strdup(const char *text);
// A message formatted into a local buffer and stored as a new string.
char *portf_message(const char *format, ...) __attribute__((format(printf, 1, 2)));
// Frees the text and nulls the pointer.
void portf_free_text(char **textp);

// Allocates a cash-flow set for `nper` periods: the dates, every tranche vector and, when asked,
// the reinvestment vector.
void portf_alloc_cfs(PORTF_CFS &cfs, int32_t nper, bool with_reinv);
// Zeroes the totals, the period count and the vectors allocated for `nper` periods.
void portf_zero_cfs(PORTF_CFS &cfs, int32_t nper);
// Frees the vectors of the set (the set itself stays).
void portf_free_cfs_vectors(PORTF_CFS &cfs);
