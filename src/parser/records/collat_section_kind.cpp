// The collateral section kind keyword.
#include "parser/records/collat_section_kind.h"

#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"

namespace {

// Turns the kind word of a collateral section into its table position, stores that on the deal and
// returns it.
constexpr int kWholeWord = 2;
// The order must match the CMO_COLLAT_ values, as the position is cast straight to the stored
// kind.
const char *const kKinds[] = {"UNKNOWN", "ASSUMED", "REALFULL",      "REALWAVG",
                              "PLUG",    "DERIVED", "UPDATED_SCHED", "SCHEDULE", nullptr};

} // namespace

int32_t cm_pars_collat_section_kind(cmop deal) {
  pars_skip_blanks(deal);
  const int32_t kind = pars_ith_name_from_list2(deal, kKinds, 0, 0, kWholeWord, -1);
  if (kind >= 0) deal->hdr.collat_section_kind = static_cast<int8_t>(kind);
  return kind;
}
