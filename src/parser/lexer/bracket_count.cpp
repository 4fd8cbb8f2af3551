// A count written in square brackets (see bracket_count.h).
#include "parser/lexer/bracket_count.h"

#include "parser/lexer/integers_dates.h"
#include "parser/lexer/parse_cursor.h"

int32_t pars_bracket_count(cmop deal) {
  pars_skip_blanks(deal);
  pars_exact_char(deal, '[');
  pars_skip_blanks(deal);
  const int32_t n = pars_longint(deal);
  pars_skip_blanks(deal);
  pars_exact_char(deal, ']');
  return n;
}
