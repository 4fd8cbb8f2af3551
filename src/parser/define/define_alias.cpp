// DEFINE ALIAS (see parser/define/define_alias.h).
#include "parser/define/define_alias.h"

#include "deal/record/deal_alloc.h"
#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"

namespace {

// The alias kinds by code, matched as prefixes.
const char *const alias_kind_list[] = {
    "DEALNAME", // 0
    nullptr,
};
constexpr int32_t kPrefix = 0;

} // namespace

void cm_pars_alias_define(cmop deal) {
  pars_skip_blanks(deal);
  if (pars_ith_name_from_list2(deal, alias_kind_list, 0, 1, kPrefix, -1) < 0) return;
  skip_past_end_of_tkn(deal);
  pars_skip_blanks(deal);
  char *name = pars_string2(deal, '"');
  // Only the first DEALNAME alias is ever asked for: a later one is read and checked only.
  if (!deal->run.alias_dealname) deal->run.alias_dealname = name;
  else cmo_release(deal, name);
}

const char *cm_alias_dealname(cmop deal) { return deal->run.alias_dealname; }
