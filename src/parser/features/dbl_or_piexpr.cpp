// The number-or-formula reader of loan values (see parser/features/dbl_or_piexpr.h).
#include "parser/features/dbl_or_piexpr.h"

#include "deal/errors/not_supported.h"
#include "parser/lexer/numbers.h"
#include "parser/lexer/parse_cursor.h"

// Skips blanks and returns the number found there; a formula is reported under the field's name
// and yields 0.0 unread.
double pars_dbl_or_piexpr(cmop deal, pool *, const char *field) {
  pars_skip_blanks(deal);
  if (cm_pars_starting_expr(deal)) {
    cm_not_supported(deal, "Pool formula for", field);
    return 0.0;
  }
  return pars_dbl(deal);
}
