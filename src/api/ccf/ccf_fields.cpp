// The CCF field names by override code and the collected format lines.
#include "api/ccf/ccf_fields.h"

#include <cstring>

#include "deal/record/deal.h"
#include "deal/record/deal_alloc.h"

// A name's position is its override code: VPAYDATES is 0 and VNSINTSHORT is 22. The reader indexes
// this list by code and accepts codes below 23, so a new name goes at the end and that bound moves
// with it.
const char *const ocmo_ovrdcf_type_namelist[] = {
    "VPAYDATES",       "VPRINCIPAL",     "VINTEREST",       "VCASHFLOW",
    "VBALANCE",        "VSCHEDPRINCIPAL", "VOPTIMALINTEREST", "VLOSSPRINCIPAL",
    "VRECOVPRINCIPAL", "VLOSSINTEREST",  "VPERFORMING_BAL", "VPREPAYPENALTY",
    "VDEFINTBAL",      "VPIKCURBAL",     "VPIKCURPMT",      "VPIKCURAMT",
    "VDAYS_ACCRUED",   "VCOUPON",        "VUNREALIZED_WRITEDOWNACCUM",
    "VIMPLIED_WRITEDOWN", "VCOUPONCAPSHORT", "VPAYBACKCPCAPSHORT", "VNSINTSHORT",
    nullptr};

void cm_make_ccf_header_line(cmo *deal, char **lines, const char *line, int32_t *count) {
  char *copy = nullptr;
  if (line) {
    const size_t n = std::strlen(line);
    // Only the n characters are copied; the zero-filled spare bytes end the text.
    copy = cmo_alloc_vector<char>(deal, static_cast<int64_t>(n) + 2);
    if (copy) std::memcpy(copy, line, n);
  }
  // The count moves on for a NULL line too, so the closing entry is counted.
  lines[(*count)++] = copy;
}

void cm_free_ccf_header_lines(cmo *deal, char **lines, int32_t count) {
  for (int32_t i = 0; i < count; ++i) cmo_release(deal, lines[i]);
}
