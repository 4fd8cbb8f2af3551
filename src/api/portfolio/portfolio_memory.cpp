/*
 * Provides zero-filled C-heap memory for the portfolio's text and cash-flow sets. Strings and
 * vectors all go through portf_calloc, so a failed allocation is handled in one place. A set is
 * indexed from 0 to nper, hence the nper + 1 entries, and portf_zero_cfs takes the length from its
 * caller, which must not pass more than was allocated.
 */
#include "api/portfolio/portfolio_memory.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "api/dbindex/index_errors.h"

namespace {

const char *const kPortfOutOfMemory = "Out of memory while allocating portfolio records";

} // namespace

void *portf_calloc(size_t n, size_t size) {
  // Zero counts are raised to 1, because calloc may return null for an empty request and that
  // would pass for a failure.
  void *p = std::calloc(n ? n : 1, size ? size : 1);
  if (!p) cmodbinf_errdie(kPortfOutOfMemory);
  return p;
}

char *portf_strdup(const char *text) {
  if (!text) return nullptr;
  const size_t n = std::strlen(text) + 1;
  char *copy = static_cast<char *>(portf_calloc(n, 1));
  std::memcpy(copy, text, n);
  return copy;
}

char *portf_message(const char *format, ...) {
  char buf[512];
  va_list args;
  va_start(args, format);
  // Text beyond 511 characters is cut off.
  std::vsnprintf(buf, sizeof buf, format, args);
  va_end(args);
  return portf_strdup(buf);
}

void portf_free_text(char **textp) {
  std::free(*textp);
  *textp = nullptr;
}

void portf_alloc_cfs(PORTF_CFS &cfs, int32_t nper, bool with_reinv) {
  const size_t n = static_cast<size_t>(nper) + 1;
  cfs.pfcfs_vdates = portf_new<int32_t>(n);
  if (with_reinv) cfs.pfcfs_vreinv = portf_new<double>(n);
  for (double *&v : cfs.pfcfs_vect) v = portf_new<double>(n);
}

void portf_zero_cfs(PORTF_CFS &cfs, int32_t nper) {
  const size_t n = static_cast<size_t>(nper) + 1;
  cfs.pfcfs_accrued = 0.0;
  cfs.pfcfs_price = 0.0;
  cfs.pfcfs_nper = 0;
  std::memset(cfs.pfcfs_vdates, 0, n * sizeof(int32_t));
  if (cfs.pfcfs_vreinv) std::memset(cfs.pfcfs_vreinv, 0, n * sizeof(double));
  for (double *v : cfs.pfcfs_vect) std::memset(v, 0, n * sizeof(double));
}

void portf_free_cfs_vectors(PORTF_CFS &cfs) {
  std::free(cfs.pfcfs_vdates);
  cfs.pfcfs_vdates = nullptr;
  std::free(cfs.pfcfs_vreinv);
  cfs.pfcfs_vreinv = nullptr;
  for (double *&v : cfs.pfcfs_vect) {
    std::free(v);
    v = nullptr;
  }
}
