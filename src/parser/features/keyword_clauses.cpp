// Parenthesised keyword clauses (see parser/features/keyword_clauses.h).
#include "parser/features/keyword_clauses.h"

#include "parser/lexer/keywords.h"
#include "parser/lexer/parse_cursor.h"

namespace {

constexpr int32_t kMatchWholeWord = 2;

} // namespace

bool cm_pars_keyword_clause(cmop deal, const char *const *keywords,
                            const std::function<void(int32_t)> &on_keyword) {
  pars_skip_blanks(deal);
  if (!pars_maybe_char(deal, '(')) {
    pars_exact_char(deal, '(');
    return false;
  }
  for (;;) {
    pars_skip_blanks(deal);
    if (pars_maybe_char(deal, ')')) return true;
    if (!pars_data_remains(deal)) {
      pars_exact_char(deal, ')');
      return false;
    }
    const char *before = deal->rec_cursor;
    const int32_t code = pars_ith_name_from_list2(deal, keywords, 0, 1, kMatchWholeWord, -1);
    if (code < 0 && deal->rec_cursor == before) return false; // the lookup's error came back
    on_keyword(code);
  }
}
