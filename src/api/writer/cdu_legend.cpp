// The writer's legend options.
#include "api/writer/cdu_legend.h"

#include <cstdlib>
#include <cstring>

namespace {

// The text after the keyword, or NULL when the legend does not hold it.
const char *after(const char *legend, const char *keyword) {
  const char *at = std::strstr(legend, keyword);
  return at ? at + std::strlen(keyword) : nullptr;
}

} // namespace

cdu_legend ocmo_process_legend(const char *legend) {
  cdu_legend o;
  if (!legend || !*legend) return o;
  // The leading blank is part of the match, so a legend that begins with STEP does not set the
  // option.
  o.step = after(legend, " STEP") != nullptr;
  o.cda = after(legend, "CDA_FILE") != nullptr;
  o.no_check = after(legend, "NO_CHECK") != nullptr;
  o.collat_scaled = after(legend, "COLLAT_SCALED") != nullptr;
  // atoi stops at the first non-digit: "FACTOR_TRUNC_6 XRS_FRAC" gives 6, and no digits give 0,
  // the same as no keyword.
  if (const char *p = after(legend, "FACTOR_TRUNC_")) o.factor_trunc = std::atoi(p);
  // This keeps the character's code, not its digit value: GNMA_TAPE_2 gives 50 in ASCII.
  if (const char *p = after(legend, "GNMA_TAPE_")) o.gnma_tape = static_cast<signed char>(*p);
  o.xrs_frac = after(legend, "XRS_FRAC") != nullptr;
  if (const char *p = after(legend, "COLLAR_DATETIME")) {
    while (*p == ' ') ++p;
    const size_t n = std::strcspn(p, " ");
    o.collar_word.assign(p, n < 49 ? n : 49);
  }
  o.forecast = after(legend, "FORECASTED_CDU") != nullptr;
  return o;
}
