// Mega (giant) pools and the state of a pool from its ZIP code.
#include <cstdio>
#include <cstring>

#include "pooldata/fixes/pool_fixes.h"
#include "pooldata/masterlist/connection_life.h"
#include "pooldata/masterlist/pool_types.h"
#include "pooldata/terms/pool_terms.h"

namespace {

// The null at the end of each of these lists stops the search loops and has to stay last.
const char *const plat_types[] = {"78", nullptr};
const char *const fnma_mega_prefixes[] = {"GW", "GQ", "XY", "XN", "XX", "YL", "YT",
                                          "YX", "YY", "2Y", nullptr};
const char *const mega_types[] = {"070", "124", "190", "303", "310", "313", "323", "458",
                                  "535", "545", "555", "725", "1000", "1001", "1002", nullptr};
const char *const giant_types[] = {"G",  "S",  "N9", "M1", "M8", "M9", "50", "55", "84",
                                   "54", "30", "14", "21", "20", "17", "36", "53", "89",
                                   "80", "82", "90", "92", "95", "1Q", "1R", nullptr};
const char *const fhlmc_giant_starts[] = {"G", "S", "80", "82", "84", "90", "92", nullptr};

struct text_range {
  const char *from, *to;
};
// Both ends belong to the range. The bounds are six digits each, so comparing them as text gives
// the numeric order.
const text_range kFhlmcGiantRanges[] = {
    {"170226", "170255"}, {"304271", "304320"}, {"306576", "306675"}, {"530932", "531031"},
    {"538223", "538282"}, {"538306", "538365"}, {"546100", "546150"}, {"549811", "549860"},
    {"553867", "553915"}, {"554893", "554942"}, {"200075", "200104"}, {"219720", "219770"},
    {"501708", "501733"}, {"502162", "502211"}, {"503871", "503895"}, {"141824", "141860"},
};

bool begins_with_any(const char *text, const char *const *list) {
  for (; *list; ++list)
    if (std::strncmp(text, *list, std::strlen(*list)) == 0) return true;
  return false;
}

bool fhlmc_in_range(const char *num) {
  // The seventh byte stays zero, which ends the text even when all six characters are copied;
  // longer numbers are compared by their first six.
  char six[7] = {};
  std::strncpy(six, num, 6);
  for (const text_range &r : kFhlmcGiantRanges)
    if (std::strcmp(six, r.from) >= 0 && std::strcmp(six, r.to) <= 0) return true;
  return false;
}

} // namespace

// A giant flag already set on the connection settles the answer; otherwise each agency has its own
// tests on prefix, number or state, and agencies without tests give 0.
int32_t pool_is_mega(mpl *m) {
  if (m->mpl_giant) return 1;
  const char *num = m->mpl_poolnum ? m->mpl_poolnum : "";
  switch (m->mpl_agency) {
  case MPL_GNMA:
  case MPL_GNM2:
    return std::strcmp(m->mpl_prefix, "SP") == 0 || std::strcmp(m->mpl_prefix, "JP") == 0 ||
           begins_with_any(num, plat_types);
  case MPL_FNMA:
    return pool_type_position(fnma_mega_prefixes, m->mpl_prefix) >= 0 ||
           begins_with_any(num, mega_types);
  case MPL_FHLMC:
    if (std::strlen(num) == 4 || (m->mpl_state && std::strcmp(m->mpl_state, "GG") == 0)) return 1;
    // A number must first begin with a listed type. Some beginnings are then enough alone, while
    // the rest need a range: "170240" starts with "17" and lies in 170226 to 170255, but "170300"
    // does not qualify.
    if (!begins_with_any(num, giant_types)) return 0;
    if (begins_with_any(num, fhlmc_giant_starts)) return 1;
    return fhlmc_in_range(num) ? 1 : 0;
  default:
    return 0;
  }
}

// A valid postal state is left alone, and a null state buffer means nothing to do. Otherwise the
// ZIP code decides, with null, "XX" and "YY" giving an empty state. The buffer must hold 6 bytes.
void pool_zipcol_to_state(mpl *m) {
  if (!m->mpl_state || pool_type_position(valid_postal_states, m->mpl_state) >= 0) return;
  const char *state = zipcode_to_state(m->mpl_zip);
  if (!state || std::strcmp(state, "XX") == 0 || std::strcmp(state, "YY") == 0)
    m->mpl_state[0] = '\0';
  else
    std::snprintf(m->mpl_state, 6, "%s", state);
}
