// What the payment-rule argument readers share: reading an item name into an argument record,
// the checked block look-up, the syntax error at the cursor, the whole-word argument keyword and
// the marks that hold variables and index names leave in the deal.
#pragma once

#include <cstdint>

#include "deal/items/blocks.h"
#include "deal/items/rule_args.h"
#include "deal/record/deal.h"

// Reads a bare or quoted item name of up to 20 characters into the record's pra_trname, a long
// name's text into pra_longname (any earlier one released).
void pra_read_name(cmop deal, prap *pra, const char *label);

// 1 when a double quote stands at the cursor (after blanks).
int pra_at_quote(cmop deal);

// Raises the syntax error "Incorrect syntax at "<word>". <message>" at the cursor.
int pra_syntax_error(cmop deal, const char *message);

// The block of that number: outside 1 to the block count the block error ("Bad block# %d ", or
// for a keyword code "Bad use of %s keyword in a payment rule."); NULL when that error returns.
blkp pra_block(cmop deal, int32_t number);

// The argument keyword standing at the cursor as a whole word (HOLD+ and HOLD- with their sign),
// consumed: its index in argkey_list; -1 with nothing consumed when none stands there.
int32_t pra_argkey_word(cmop deal);
// The argument keyword with which the text at the cursor begins (no word boundary needed), the
// rest of its token skipped: its index, or -1 with nothing consumed. Of several keywords that
// fit, the longest is taken, so that MINUS is not read as MIN.
int32_t pra_argkey_prefix(cmop deal);
// The same test as pra_argkey_word without consuming.
int32_t pra_peek_argkey_word(cmop deal);

// Consumes the word when it stands at the cursor as a whole word (no word character after it);
// the length, else 0 with nothing consumed.
int32_t pra_maybe_word(cmop deal, const char *word);

// True when the record holds argument keyword k.
inline bool pra_has_argkey(const prap *pra, int32_t k) {
  return pra && pra->pra_code == pra_argkey_code(k);
}

// Marks the variable of that slot as set by payment rules.
void pra_mark_assigned(cmop deal, int32_t slot);

// Raises `message` at the check's level when the deal's error-check level reaches it (a graded,
// non-fatal check).
void pra_graded_check(cmop deal, int32_t level, const char *message);
