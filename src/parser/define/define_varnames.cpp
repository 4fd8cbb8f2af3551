// DEFINE VARNAMES (see parser/define/define_varnames.h).
#include "parser/define/define_varnames.h"

#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/symvar_table.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/sections/symvar_names.h"

const char CMO_MSG_VARNAMES_HASH[] = "#var name expected: %.200s";
const char CMO_MSG_VARNAMES_LENGTH[] = "array length must be a positive number";
const char CMO_MSG_VARNAMES_SIMPLE[] =
    "can't define \"%s\" as array because it is already defined as simple #var";
const char CMO_MSG_VARNAMES_REST[] = "unexpected info after #var name declaration: %.200s";

namespace {

// "[length [, ROLLING]]" after the new variable in `slot`: its cells, made in order after it.
void declare_array(cmop deal, int32_t slot, bool is_new) {
  pars_skip_blanks(deal);
  const int32_t length = pars_longint(deal);
  if (length < 1) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s", CMO_MSG_VARNAMES_LENGTH);
    return;
  }
  pars_skip_blanks(deal);
  bool rolling = false;
  if (pars_maybe_char(deal, ',')) {
    // The word may stand right before "]"; anything else raises the expected-word error.
    if (!pars_maybe_token(deal, "ROLLING")) pars_exact_word(deal, "ROLLING");
    rolling = true;
  }
  pars_skip_blanks(deal);
  pars_exact_char(deal, ']');
  symvar *head = cm_symvar_entry(deal, slot);
  if (!head) return;
  // Cells follow the name's slot, so only the newest variable can become an array.
  if (!is_new || slot != deal->symtab.n_symvars - 1) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_VARNAMES_SIMPLE, head->sv_name.c_str());
    return;
  }
  head->sv_array_len = length;
  if (rolling) head->sv_rolling_base = slot;
  const std::string name = head->sv_name; // the table may move its entries while it grows
  for (int32_t i = 1; i <= length; ++i) {
    const int32_t cell = cm_addnew_symvar(deal, (name + "[" + std::to_string(i) + "]").c_str(), 0.0);
    if (rolling)
      if (symvar *e = cm_symvar_entry(deal, cell)) e->sv_rolling_base = slot;
  }
}

// One declaration: "#name" with its optional brackets.
void declare(cmop deal) {
  pars_skip_blanks(deal);
  if (*deal->rec_cursor != '#') {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_VARNAMES_HASH, deal->rec_cursor);
    return;
  }
  const std::string name(deal->rec_cursor,
                         static_cast<size_t>(cm_varname_len(deal, deal->rec_cursor)));
  const bool is_new = cm_symvar_lookup(deal, name.c_str()) < 0;
  const int32_t slot = cm_pars_varname2(deal, 1, CMO_VARNAME_DEFINE, 0, 0, 0);
  if (slot < 0) return;
  pars_skip_blanks(deal);
  if (pars_maybe_char(deal, '[')) declare_array(deal, slot, is_new);
}

} // namespace

void cm_pars_define_varnames(cmop deal) {
  do {
    declare(deal);
    pars_skip_blanks(deal);
  } while (pars_maybe_char(deal, ','));
  if (pars_data_remains(deal)) // a "!" comment is no data
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_VARNAMES_REST, deal->rec_cursor);
}
