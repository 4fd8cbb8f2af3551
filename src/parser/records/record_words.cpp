// Quoted texts, formulas and group references inside deal-level records.
#include "parser/records/record_words.h"

#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "parser/front/expr_prepare.h"
#include "parser/lexer/integers_dates.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/parse_cursor.h"
#include "parser/lexer/quoted_strings.h"
#include "util/alloc.h"

// Readers that record parsers call at the cursor, most of which skip blanks first and leave the
// cursor after what they took. The quoted-text reader is the base for the others that accept
// quotes: it copies the lexer's buffer into a string and frees it, so callers hold no lexer
// memory.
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

// The caller owns the returned handle and has to free it. The ";" is taken if present and not
// missed otherwise.
char *cm_rec_formula(cmop deal) {
  pars_skip_blanks(deal);
  char *e = cm_pars_expr_full(deal, nullptr, nullptr, 1, 1, 1);
  pars_skip_blanks(deal);
  pars_maybe_char(deal, ';');
  return e;
}

// Stops at the terminating zero too, so at the end of the record the word is empty.
std::string cm_rec_word_at_cursor(cmop deal) {
  const char *c = deal->rec_cursor;
  const char *e = c;
  while (*e && !cm_is_blank(*e)) ++e;
  return std::string(c, static_cast<size_t>(e - c));
}

bool cm_rec_known_group(cmop deal, int32_t g) {
  return cm_group_at(deal, g) != nullptr;
}

int32_t cm_rec_group(cmop deal, const char *record) {
  pars_skip_blanks(deal);
  // 0 is returned here for the whole deal and also below after an unknown group has been reported.
  if (!pars_maybe_word(deal, "GROUP")) return 0;
  pars_skip_blanks(deal);
  // The update writer names a named group by its name: GROUP "name".
  if (pars_peek_char(deal, '"')) {
    const std::string name = cm_rec_quoted_text(deal, record, "GROUP");
    const int32_t g = get_group_int_choice(deal, name.c_str());
    // The name must give a number and that number must belong to a group of this deal.
    if (g < 0 || !cm_rec_known_group(deal, g)) {
      cm_errdief(deal, CMO_ERRCHK_FATAL, "%s: unknown group \"%s\"", record, name.c_str());
      return 0;
    }
    return g;
  }
  const int32_t g = pars_longint(deal);
  if (!cm_rec_known_group(deal, g)) {
    cm_errdief(deal, CMO_ERRCHK_FATAL, "%s: unknown group %d", record, g);
    return 0;
  }
  return g;
}
