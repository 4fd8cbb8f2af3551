// The EXCESS record.
#include "parser/records/excess_record.h"

#include "deal/errors/entity_errors.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/group_refs.h"

// Reads an EXCESS record and stores its method, weighting flag and value in the group it names. A
// method's position in this table is the code stored in the group, so reordering entries changes
// what a record means. The group stands last in the record, so everything is read into locals
// first and stored once the group is found.
const char *const cmo_excess_methods[] = {
    "NONE",                        // 0
    "NET_MINUS_VAL",               // 1
    "NET_MINUS_MARGIN_MINUS_VAL",  // 2
    "NET_MINUS_MARGIN_PLUS_VAL",   // 3
    "GROSS_MINUS_VAL",             // 4
    "GROSS_MINUS_MARGIN_MINUS_VAL", // 5
    "GROSS_MINUS_MARGIN_PLUS_VAL", // 6
    nullptr,
};

namespace {
// Keyword matching by prefix, the rest of the word skipped.
constexpr int32_t kPrefixThenToken = 1;
} // namespace

int cm_pars_excessint(cmop deal, int32_t) {
  // Set before anything is parsed, so it stays set even when the method word or the group is then
  // refused.
  deal->cmo_coll_value_flags |= CMO_COLL_VALUE_EXCESS;
  const int32_t method = pars_ith_name_from_list2(deal, cmo_excess_methods, 0, 1, kPrefixThenToken, -1);
  if (method < 0) return 0;
  pars_skip_blanks(deal);
  const bool by_curbal = pars_maybe_word(deal, "WT_BY_CURBAL") > 0;
  pars_skip_blanks(deal);
  const double value = pars_dbl(deal);
  const int32_t groupno = cm_pars_maybe_group(deal);
  group *g = cm_group_at(deal, groupno);
  if (!g) {
    cm_group_errdieno(deal, groupno);
    return 0;
  }
  g->gp_excessint_method = static_cast<uint8_t>(method);
  g->gp_excessint_wt_by_curbal = by_curbal ? 1 : 0;
  g->gp_excessint_val = value;
  return 0;
}
