// The helpers that the item and the collateral argument types share: reading a number in place,
// a quoted group name, and the keyword-only types each family lists in a table of its own.
#include "deal/items/lookups.h"
#include "parser/front/arg_types.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"

int32_t cm_arg_number_at(cmop deal, char *at) {
  char *const saved = deal->rec_cursor;
  deal->rec_cursor = at;
  const int32_t n = pars_longint(deal);
  deal->rec_cursor = saved;
  return n;
}

int32_t cm_arg_keyword_type(cmop deal, int32_t type, int must, char *start,
                            std::span<const cmo_keyword_type> table) {
  for (const cmo_keyword_type &k : table)
    if (k.type == type) {
      if (cm_arg_quoted_keyword(deal, must, start, k.list, k.mode, k.map) < 0) return CMO_ARG_FAIL;
      return k.result < 0 ? type : k.result;
    }
  return CMO_ARG_FAIL;
}
