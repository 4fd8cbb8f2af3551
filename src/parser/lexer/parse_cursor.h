// The parse cursor of the deal language and the primitives that move it. There is no tokenizer:
// every parser moves `rec_cursor` through the current record with these calls. Each primitive
// skips the blanks in front of the cursor (unless its entry says otherwise), looks at what
// follows, and either consumes it, leaves it, or raises a syntax error naming the offending word.
//
// Blanks are the space class of the C locale; word characters are letters, digits and
// "#", "$", "%", "@", "_"; the rest of a record after "!" is a comment.
#pragma once

#include <cstdint>
#include <cstring>

#include "deal/record/deal.h"

// The classes of the cursor primitives by byte value: a table, since the tests are made for
// every character that the cursor passes, and one look-up is cheaper than a chain of compares.
enum : uint8_t {
  CM_CC_BLANK = 1, // the space class: space, TAB, LF, VT, FF, CR
  CM_CC_WORD = 2,  // letters, digits and "#", "$", "%", "@", "_"
  CM_CC_END = 4,   // the end of the data: NUL, or "!" (the rest of a record is a comment)
};
struct cm_cursor_char_table {
  uint8_t cls[256] = {};
  constexpr cm_cursor_char_table() {
    for (unsigned char c : {' ', '\t', '\n', '\v', '\f', '\r'}) cls[c] = CM_CC_BLANK;
    for (int c = '0'; c <= '9'; ++c) cls[c] = CM_CC_WORD;
    for (int c = 'A'; c <= 'Z'; ++c) cls[c] = cls[c + 32] = CM_CC_WORD;
    for (unsigned char c : {'#', '$', '%', '@', '_'}) cls[c] = CM_CC_WORD;
    cls[0] = cls[static_cast<unsigned char>('!')] = CM_CC_END;
  }
};
inline constexpr cm_cursor_char_table cm_cursor_chars{};

inline uint8_t cm_cursor_class(char c) {
  return cm_cursor_chars.cls[static_cast<unsigned char>(c)];
}
// True for a character of the space class (space, TAB, LF, VT, FF, CR).
inline bool cm_is_blank(char c) { return cm_cursor_class(c) & CM_CC_BLANK; }
// True for a word character.
inline bool cm_is_word_char(char c) { return cm_cursor_class(c) & CM_CC_WORD; }

// Moves the cursor past blanks.
inline void pars_skip_blanks(cmop deal) {
  // Walked in a local so that the cursor is stored once, not once per blank. A plain loop on
  // purpose: the branch predicts well, while stepping over a first blank without one puts a
  // load on the chain through the cursor, which was measured slower.
  char *c = deal->rec_cursor;
  while (cm_is_blank(*c)) ++c;
  deal->rec_cursor = c;
}

// True at the record's end after the blanks ("!" is data here, unlike pars_data_remains).
inline bool pars_at_record_end(cmop deal) {
  pars_skip_blanks(deal);
  return *deal->rec_cursor == '\0';
}
// 1 if data follows (not NUL or "!").
inline int pars_data_remains(cmop deal) {
  pars_skip_blanks(deal);
  return !(cm_cursor_class(*deal->rec_cursor) & CM_CC_END);
}
// 1 if the next character is c (not consumed).
int pars_peek_char(cmop deal, char c);
// 1 if c was next and consumed, else 0.
int pars_maybe_char(cmop deal, char c);
// Consumes c or raises "Expecting: \"%c\"".
int pars_exact_char(cmop deal, char c);
// Length of the keyword if the text begins with it (consumed), else 0.
int32_t pars_maybe_len(cmop deal, const char *keyword);
// As pars_maybe_len, then back at the start of the keyword.
int32_t pars_peek_len(cmop deal, const char *keyword);
// Consumes the keyword or raises "Expecting: \"%s\"".
int pars_exact(cmop deal, const char *keyword);
// Length of the keyword if it stands as a whole word (a blank or NUL after it), consumed; else
// 0, with the cursor back where it was before the call when the keyword matched but something
// else follows.
int32_t pars_maybe_word(cmop deal, const char *keyword);
// The keyword as a whole word at the cursor (after blanks), consumed: a word ends at any
// character that cannot continue it, so a keyword before a quote, a comma or a parenthesis is
// found too. False, the cursor after the blanks, otherwise.
bool pars_maybe_token(cmop deal, const char *keyword);
// As pars_exact, requiring a whole word: "Expecting: whole word of \"%s\"".
int pars_exact_word(cmop deal, const char *keyword);
// 1 if the next character is "(".
int cm_pars_starting_expr(cmop deal);

// Length of the word at the cursor (the character there, then the run of word characters); no
// skipping, no move. Inline, like cm_pars_word below: words are read several times in every
// record, and the call would cost as much as the scan of a short word.
inline int32_t cm_scan_word(cmop deal) {
  const char *c = deal->rec_cursor;
  if (*c == '\0') return 0;
  const char *e = c + 1;
#pragma GCC unroll 4
  while (cm_is_word_char(*e)) ++e;
  return static_cast<int32_t>(e - c);
}
// A new string (the deal's allocation context) holding the word at the cursor; past the word.
char *cm_pars_word_malloc(cmop deal);
// The case of cm_pars_word for a word longer than max at the cursor: its first max
// characters go to buf (when given); with err set the fatal " Exceeded maximum allowed word
// length " is raised, else -1 is returned with the cursor at the word. Out of line, since it is
// the rare case and may raise.
int32_t cm_pars_word_too_long(cmop deal, char *buf, int32_t max, int err);
// Copies the word (when buf is given) and moves past it; returns its length. A word longer
// than max: its first max characters go to buf, and with err set the fatal " Exceeded maximum
// allowed word length " is raised, else -1 is returned with the cursor at the word.
inline int32_t cm_pars_word(cmop deal, char *buf, int32_t max, int err) {
  pars_skip_blanks(deal);
  const int32_t n = cm_scan_word(deal);
  if (n > max) return cm_pars_word_too_long(deal, buf, max, err);
  if (buf) {
    std::memcpy(buf, deal->rec_cursor, static_cast<size_t>(n));
    buf[n] = '\0';
  }
  deal->rec_cursor += n;
  return n;
}
// Reads a name up to the terminator t (a blank t: up to any blank) into buf; a longer name is
// cut to max (fatal with a label), a shorter one than min is fatal with a label. The cursor ends
// at the terminator; returns the characters stored.
int32_t pars_name_expand(cmop deal, char *buf, char t, int32_t min, int32_t max,
                         const char *label);
// Moves past the rest of the token at the cursor (unless at a blank or NUL): to the first NUL,
// TAB, space, "(", ")", "+", ",", ":" or ";" after the current character.
void skip_past_end_of_tkn(cmop deal);
// Skips blanks, then one name: the character there (whatever it is) and on up to the first
// blank, ";" or the end of the record. At the end of the record the cursor stays there.
void skip_next_name_tkn(cmop deal);
// The token-end rule, then blanks.
void pars_on_to_next_tkn(cmop deal);
// 1 if the next blank-delimited token is not empty and holds no letter; the cursor stays.
int cm_next_absi_token_is_num_or_expr(cmop deal);

// Raises the fatal syntax error: the cursor goes to pos, then past the word there, and the
// message "Incorrect syntax at \"<word>\". <message>" (or "... at the end of line. ...") is
// raised. Returns only when the error is taken by a trap.
int cm_errdie_with_syntax_at_msg(cmop deal, char *pos, const char *message);
