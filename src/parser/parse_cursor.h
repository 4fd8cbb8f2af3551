// The parse cursor of the deal language and the primitives that move it. There is no tokenizer:
// every parser moves `rec_cursor` through the current record with these calls. Each primitive
// skips the blanks in front of the cursor (unless its entry says otherwise), looks at what
// follows, and either consumes it, leaves it, or raises a syntax error naming the offending word.
//
// Blanks are the space class of the C locale; word characters are letters, digits and
// "#", "$", "%", "@", "_"; the rest of a record after "!" is a comment.
#pragma once

#include <cstdint>

#include "deal/deal.h"

// True for a character of the space class (space, TAB, LF, VT, FF, CR).
inline bool cm_is_blank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// The word characters by byte value: letters, digits and "#", "$", "%", "@", "_". A table,
// because the test is made for every character of every word.
struct cm_word_char_table {
  bool is[256] = {};
  constexpr cm_word_char_table() {
    for (int c = '0'; c <= '9'; ++c) is[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) is[c] = is[c + 32] = true;
    for (unsigned char c : {'#', '$', '%', '@', '_'}) is[c] = true;
  }
};
extern const cm_word_char_table cm_word_chars;
// True for a word character.
inline bool cm_is_word_char(char c) { return cm_word_chars.is[static_cast<unsigned char>(c)]; }

// Moves the cursor past blanks.
inline void pars_skip_blanks(cmop deal) {
  while (cm_is_blank(*deal->rec_cursor)) ++deal->rec_cursor;
}

// 1 if data follows (not NUL or "!").
inline int pars_data_remains(cmop deal) {
  pars_skip_blanks(deal);
  const char c = *deal->rec_cursor;
  return c != '\0' && c != '!';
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
// As pars_exact, requiring a whole word: "Expecting: whole word of \"%s\"".
int pars_exact_word(cmop deal, const char *keyword);
// 1 if the next character is "(".
int cm_pars_starting_expr(cmop deal);

// Length of the word at the cursor (the character there, then the run of word characters); no
// skipping, no move.
int32_t cm_scan_word(cmop deal);
// A new string (the deal's allocation context) holding the word at the cursor; past the word.
char *cm_pars_word_malloc(cmop deal);
// Copies the word (when buf is given) and moves past it; returns its length. A word longer
// than max: its first max characters go to buf, and with err set the fatal " Exceeded maximum
// allowed word length " is raised, else -1 is returned with the cursor at the word.
int32_t cm_pars_word(cmop deal, char *buf, int32_t max, int err);
// Reads a name up to the terminator t (a blank t: up to any blank) into buf; a longer name is
// cut to max (fatal with a label), a shorter one than min is fatal with a label. The cursor ends
// at the terminator; returns the characters stored.
int32_t pars_name_expand(cmop deal, char *buf, char t, int32_t min, int32_t max,
                         const char *label);
// Moves past the rest of the token at the cursor (unless at a space or NUL): to the first NUL,
// TAB, space, "(", ")", "+", ",", ":" or ";" after the current character.
void skip_past_end_of_tkn(cmop deal);
// The token-end rule, then blanks.
void pars_on_to_next_tkn(cmop deal);
// 1 if the next blank-delimited token is not empty and holds no letter; the cursor stays.
int cm_next_absi_token_is_num_or_expr(cmop deal);

// Raises the fatal syntax error: the cursor goes to pos, then past the word there, and the
// message "Incorrect syntax at \"<word>\". <message>" (or "... at the end of line. ...") is
// raised. Returns only when the error is taken by a trap.
int cm_errdie_with_syntax_at_msg(cmop deal, char *pos, const char *message);
