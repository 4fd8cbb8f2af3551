// Tranche numbers from quoted tranche names.
#include "parser/lexer/tranche_numbers.h"

#include <string>

#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/parse_cursor.h"

const char CMO_MSG_TRANCHE_NOT_DECLARED[] = "Tranche %s must be declared before use";

int32_t cm_pars_trno(cmop deal) {
  pars_skip_blanks(deal);
  if (!pars_peek_char(deal, '"')) {
    pars_exact_char(deal, '"');
    return -1;
  }
  cm_pars_tmp_trname(deal);
  // The look-up upper-cases its text in place, so it works on a copy of the full name.
  std::string name = cm_longname(&deal->items.tmp_trname);
  const int32_t trno = get_tranche_int_choice(deal, name.data());
  if (trno < 0) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, CMO_MSG_TRANCHE_NOT_DECLARED,
               cm_longname(&deal->items.tmp_trname));
    return -1;
  }
  return trno;
}
