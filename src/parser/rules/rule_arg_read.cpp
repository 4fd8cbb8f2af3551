// The helpers that the payment-rule argument readers share.
#include "parser/rules/rule_arg_read.h"

#include <cstring>

#include "deal/errors/entity_errors.h"
#include "deal/errors/errdie.h"
#include "deal/errors/graded_errors.h"
#include "deal/items/lookups.h"
#include "deal/items/symvar_table.h"
#include "deal/record/deal_alloc.h"
#include "parser/lexer/item_names.h"
#include "parser/lexer/parse_cursor.h"

namespace {
// Marks a variable as set by payment rules.
constexpr uint8_t kAssignedByRules = 2;
} // namespace

// Both name fields go to cm_pars_pra_trname through a local pair and are copied back, because the
// reader can replace the long-name text. Without the copy back, the record would keep a pointer to
// text that has been released.
void pra_read_name(cmop deal, prap *pra, const char *label) {
  cmo_pra_name name;
  name.pra_name = pra->pra_trname;
  name.pra_owned_longname = pra->pra_longname;
  cm_pars_pra_trname(deal, &name, label);
  pra->pra_trname = name.pra_name;
  pra->pra_longname = name.pra_owned_longname;
}

int pra_at_quote(cmop deal) {
  pars_skip_blanks(deal);
  return *deal->rec_cursor == '"';
}

int pra_syntax_error(cmop deal, const char *message) {
  pars_skip_blanks(deal);
  return cm_errdie_with_syntax_at_msg(deal, deal->rec_cursor, message);
}

blkp pra_block(cmop deal, int32_t number) {
  if (number < 1 || number > deal->items.cmo_nblocks) {
    cm_block_errdieno(deal, number);
    return nullptr;
  }
  return cmo_blockno_p(deal, number);
}

// Looks up the scanned word of n characters without moving past it; blanks before it are skipped
// even when nothing matches. -1 means that no word starts here or that it is no argument keyword.
int32_t pra_peek_argkey_word(cmop deal) {
  pars_skip_blanks(deal);
  const char *start = deal->rec_cursor;
  const int32_t n = cm_scan_word(deal);
  if (n <= 0 || !cm_is_word_char(*start)) return -1;
  // HOLD+ and HOLD- carry their sign, which is no word character.
  const char sign = start[n];
  for (int32_t k = 0; argkey_list[k]; ++k) {
    const char *key = argkey_list[k];
    const size_t len = std::strlen(key);
    // This compares only the n scanned characters, so a longer keyword passes too and the length
    // test must reject it: the text MIN agrees with MINUS over 3 characters, but 5 is not 3.
    if (std::strncmp(start, key, static_cast<size_t>(n)) != 0) continue;
    if (len == static_cast<size_t>(n)) {
      if (sign == '+' || sign == '-') {
        // "HOLD+" must not be read as HOLD followed by a sign.
        const int32_t signed_key = k == ARGKEY_HOLD ? (sign == '+' ? ARGKEY_HOLD_PLUS
                                                                   : ARGKEY_HOLD_MINUS)
                                                    : -1;
        if (signed_key >= 0) return signed_key;
      }
      return k;
    }
  }
  return -1;
}

int32_t pra_argkey_word(cmop deal) {
  const int32_t k = pra_peek_argkey_word(deal);
  if (k < 0) return -1;
  // The step is the length of the keyword found, not of the scanned word, so that the sign of
  // HOLD+ is consumed with it.
  deal->rec_cursor += std::strlen(argkey_list[k]);
  return k;
}

int32_t pra_maybe_word(cmop deal, const char *word) {
  pars_skip_blanks(deal);
  const size_t n = std::strlen(word);
  // The character after the word is read only once all n characters have matched, so the test
  // cannot run past the end of a shorter text.
  if (std::strncmp(deal->rec_cursor, word, n) != 0 || cm_is_word_char(deal->rec_cursor[n]))
    return 0;
  deal->rec_cursor += n;
  return static_cast<int32_t>(n);
}

int32_t pra_argkey_prefix(cmop deal) {
  pars_skip_blanks(deal);
  int32_t best = -1;
  size_t best_len = 0;
  for (int32_t k = 0; argkey_list[k]; ++k) {
    const size_t len = std::strlen(argkey_list[k]);
    if (len > best_len && std::strncmp(deal->rec_cursor, argkey_list[k], len) == 0) {
      best = k;
      best_len = len;
    }
  }
  if (best >= 0) skip_past_end_of_tkn(deal); // from the keyword's start, as the keyword tables do
  return best;
}

void pra_mark_assigned(cmop deal, int32_t slot) {
  // A slot without a table entry is passed over silently.
  if (symvar *sv = cm_symvar_entry(deal, slot)) sv->sv_payrule_mark = kAssignedByRules;
}

void pra_graded_check(cmop deal, int32_t level, const char *message) {
  cm_graded_errdief(deal, level, "%s", message);
}
