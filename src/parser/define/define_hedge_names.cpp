// DEFINE HEDGE (see parser/define/define_hedge_names.h).
#include "parser/define/define_hedge_names.h"

#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/hedges.h"
#include "parser/define/define_names.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/group_refs.h"

const char CMO_MSG_HEDGE_QUOTE_EXPECTED[] = "HEDGE name with quote expected";
const char CMO_MSG_HEDGE_TWICE[] = "HEDGE defined more than once - %s";
const char CMO_MSG_HEDGE_TRAILING[] = "Unexpected info after define HEDGE statement - %.200s";

namespace {

// One quoted hedge name: added unless the deal has it (a SERIOUS-level report). The hedge list
// holds full names, as the hedge section keeps them. False when the quote is missing (and the
// error came back).
bool declare_one(cmop deal) {
  pars_skip_blanks(deal);
  if (!pars_peek_char(deal, '"')) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_HEDGE_QUOTE_EXPECTED);
    return false;
  }
  const std::string name = cm_pars_define_item_name(deal);
  if (!cm_hedge_namep(deal, name.c_str())) {
    cm_add_new_hedge(deal, name.c_str());
  } else if (cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS)) {
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_HEDGE_TWICE, name.c_str());
  }
  return true;
}

} // namespace

void cm_pars_define_hedge(cmop deal) {
  do {
    if (!declare_one(deal)) return;
    pars_skip_blanks(deal);
  } while (pars_block_separator(deal));
  // A comment counts as left-over text here too.
  if (!pars_at_record_end(deal) && cm_errchk_applies(deal, CMO_ERRCHK_SERIOUS))
    cm_graded_errdief(deal, CMO_ERRCHK_SERIOUS, CMO_MSG_HEDGE_TRAILING, deal->rec_cursor);
}
