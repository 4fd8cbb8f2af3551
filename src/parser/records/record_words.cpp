// Quoted texts and formulas inside deal-level records.
#include "parser/records/record_words.h"

#include "parser/front/expr_prepare.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "util/alloc.h"

std::string cm_rec_quoted_text(cmop deal, const char *record, const char *keyword) {
  pars_skip_blanks(deal);
  char *text = nullptr;
  cm_pars_quoted_string(deal, &text, 1, 1, record, keyword);
  std::string out = text ? text : "";
  orvexsys_free(text, 0, &deal->ctx);
  return out;
}

std::string cm_rec_maybe_quoted_text(cmop deal, const char *record, const char *keyword) {
  pars_skip_blanks(deal);
  if (!pars_peek_char(deal, '"')) return std::string();
  return cm_rec_quoted_text(deal, record, keyword);
}

char *cm_rec_formula(cmop deal) {
  pars_skip_blanks(deal);
  char *e = cm_pars_expr_full(deal, nullptr, nullptr, 1, 1, 1);
  pars_skip_blanks(deal);
  pars_maybe_char(deal, ';');
  return e;
}
