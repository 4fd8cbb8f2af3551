// The parse-cursor primitives.
#include "parser/lexer/parse_cursor.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "deal/errors/errdie.h"
#include "deal/input/temp_buffers.h"
#include "deal/threads/thread_access.h"

namespace {

constexpr char kExpectingCharFmt[] = "Expecting: \"%c\"";
constexpr char kExpectingFmt[] = "Expecting: \"%s\"";
constexpr char kExpectingWordFmt[] = "Expecting: whole word of \"%s\"";
// The offending word comes first and the caller's message second, which is the order of arguments
// that cm_errdie_with_syntax_at_msg passes.
constexpr char kSyntaxAtFmt[] = "Incorrect syntax at \"%s\". %s";
constexpr char kSyntaxAtEndFmt[] = "Incorrect syntax at the end of line. %s";
constexpr char kTooLongFmt[] = " %s \"%s...\" identifier is too long (max length=%d)";
constexpr char kTooShortFmt[] = " %s \"%s\" identifier is too short (min length=%d)";
constexpr char kWordTooLong[] = " Exceeded maximum allowed word length ";
constexpr char kAbsiLabel[] = "ABS_SUMMARY_INFO";
constexpr int32_t kAbsiTokenMax = 100;
constexpr int32_t kSyntaxWordMax = 16384;
// Room for a keyword quoted in an "Expecting" message.
constexpr size_t kExpectMsgSize = 512;

// NUL is in the set because skip_past_end_of_tkn has no other test for the end of the record. LF,
// VT, FF and CR do not end a token here, although cm_is_blank counts them as blanks.
bool is_token_end(char c) {
  switch (c) {
  case '\0': case '\t': case ' ': case '(': case ')': case '+': case ',': case ':': case ';':
    return true;
  default: return false;
  }
}

// Length of the keyword when the text at p begins with it, else 0.
int32_t begins_with(const char *p, const char *keyword) {
  // An empty keyword gives 0, the same as no match. strncmp stops at the NUL of a shorter text, so
  // nothing past the end of the record is compared.
  const size_t n = std::strlen(keyword);
  return std::strncmp(p, keyword, n) == 0 ? static_cast<int32_t>(n) : 0;
}

} // namespace

int pars_peek_char(cmop deal, char c) {
  pars_skip_blanks(deal);
  return *deal->rec_cursor == c;
}

int pars_maybe_char(cmop deal, char c) {
  pars_skip_blanks(deal);
  if (*deal->rec_cursor != c) return 0;
  ++deal->rec_cursor;
  return 1;
}

// The result is 1 even when a trap takes the error, so it does not tell the caller whether c was
// there.
int pars_exact_char(cmop deal, char c) {
  if (pars_maybe_char(deal, c)) return 1;
  char msg[kExpectMsgSize];
  std::snprintf(msg, sizeof msg, kExpectingCharFmt, c);
  cm_errdie_with_syntax_at_msg(deal, deal->rec_cursor, msg);
  return 1;
}

int32_t pars_maybe_len(cmop deal, const char *keyword) {
  pars_skip_blanks(deal);
  const int32_t n = begins_with(deal->rec_cursor, keyword);
  // Without a match n is 0, and the cursor just stays behind the blanks.
  deal->rec_cursor += n;
  return n;
}

int32_t pars_peek_len(cmop deal, const char *keyword) {
  pars_skip_blanks(deal);
  return begins_with(deal->rec_cursor, keyword);
}

int pars_exact(cmop deal, const char *keyword) {
  if (pars_maybe_len(deal, keyword)) return 1;
  char msg[kExpectMsgSize];
  std::snprintf(msg, sizeof msg, kExpectingFmt, keyword);
  cm_errdie_with_syntax_at_msg(deal, deal->rec_cursor, msg);
  return 1;
}

// With keyword "CAP", the text "  CAP 5" gives 3 and leaves the cursor on the blank before the 5.
// "  CAPS" matches 3 characters but "S" follows, so the cursor returns to the two leading blanks.
// When the keyword does not match at all, the blanks stay skipped.
int32_t pars_maybe_word(cmop deal, const char *keyword) {
  char *const at_call = deal->rec_cursor;
  pars_skip_blanks(deal);
  const int32_t n = begins_with(deal->rec_cursor, keyword);
  if (n == 0) return 0;
  const char after = deal->rec_cursor[n];
  if (after != '\0' && !cm_is_blank(after)) {
    deal->rec_cursor = at_call;
    return 0;
  }
  deal->rec_cursor += n;
  return n;
}

bool pars_maybe_token(cmop deal, const char *keyword) {
  pars_skip_blanks(deal);
  const size_t n = std::strlen(keyword);
  // The character at n is read only after all n characters have matched, so the index cannot lie
  // beyond the record's NUL.
  if (std::strncmp(deal->rec_cursor, keyword, n) != 0 || cm_is_word_char(deal->rec_cursor[n]))
    return false;
  deal->rec_cursor += n;
  return true;
}

int pars_exact_word(cmop deal, const char *keyword) {
  char *const at_call = deal->rec_cursor;
  if (pars_maybe_word(deal, keyword)) return 1;
  char msg[kExpectMsgSize];
  std::snprintf(msg, sizeof msg, kExpectingWordFmt, keyword);
  cm_errdie_with_syntax_at_msg(deal, at_call, msg);
  return 1;
}

int cm_pars_starting_expr(cmop deal) { return pars_peek_char(deal, '('); }

// The cursor must already be on the word: cm_scan_word counts the first character whatever it is,
// so a blank there would become part of the copy. The caller owns the result.
char *cm_pars_word_malloc(cmop deal) {
  const int32_t n = cm_scan_word(deal);
  char *word = static_cast<char *>(orvexsys_sizemalloc_exact(n + 2, &deal->ctx, nullptr));
  std::memcpy(word, deal->rec_cursor, static_cast<size_t>(n));
  deal->rec_cursor += n;
  return word;
}

// buf needs room for max + 1 characters. The cursor is not moved, so a caller that gets -1 can
// read the same word again in another way.
int32_t cm_pars_word_too_long(cmop deal, char *buf, int32_t max, int err) {
  if (buf) {
    std::memcpy(buf, deal->rec_cursor, static_cast<size_t>(max));
    buf[max] = '\0';
  }
  if (err) cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, kWordTooLong, "", "");
  return -1;
}

// With a terminator other than a blank, blanks inside the name are kept. The end of the record
// also ends a name, so the cursor may be left at NUL instead of at t. buf needs max + 1
// characters.
int32_t pars_name_expand(cmop deal, char *buf, char t, int32_t min, int32_t max,
                         const char *label) {
  pars_skip_blanks(deal);
  const char *start = deal->rec_cursor;
  const char *end = start;
  if (t == ' ') {
    while (*end && !cm_is_blank(*end)) ++end;
  } else {
    while (*end && *end != t) ++end;
  }
  const int32_t len = static_cast<int32_t>(end - start);
  // The cursor passes the whole name even when it is cut: with max 4, "ABCDEF" has len 6, stores
  // "ABCD" and returns 4. Without a label the cut is silent.
  const int32_t stored = len > max ? max : len;
  std::memcpy(buf, start, static_cast<size_t>(stored));
  buf[stored] = '\0';
  deal->rec_cursor = const_cast<char *>(end);
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  if (len > max && label) {
    std::snprintf(e->msgbuf, CMO_MSGBUF_SIZE, kTooLongFmt, label, buf, max);
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, e->msgbuf, "", "");
  }
  if (stored < min && label) {
    std::snprintf(e->msgbuf, CMO_MSGBUF_SIZE, kTooShortFmt, label, buf, min);
    cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, e->msgbuf, "", "");
  }
  return stored;
}

void skip_past_end_of_tkn(cmop deal) {
  char *c = deal->rec_cursor;
  if (cm_is_blank(*c) || *c == '\0') return;
  // The current character is passed even if it ends tokens itself, so a caller that loops over
  // tokens makes progress: from the first comma of ",A,B" the cursor goes to the second.
  ++c;
  while (!is_token_end(*c)) ++c;
  deal->rec_cursor = c;
}

void skip_next_name_tkn(cmop deal) {
  pars_skip_blanks(deal);
  char *c = deal->rec_cursor;
  // The first character belongs to the name whatever it is, but the end of the record is not
  // passed: the scan would run on into whatever follows the record in its buffer.
  if (*c == '\0') return;
  ++c;
  while (*c != '\0' && *c != ';' && !cm_is_blank(*c)) ++c;
  deal->rec_cursor = c;
}

// When the cursor is already on a blank, the first step does nothing, and the call ends at the
// token after the blanks without passing it.
void pars_on_to_next_tkn(cmop deal) {
  skip_past_end_of_tkn(deal);
  pars_skip_blanks(deal);
}

// A letter anywhere rules the token out, so "(1+2)" and "12%" give 1 while "1.5E3" gives 0. The
// label makes a token of more than 100 characters a fatal error.
int cm_next_absi_token_is_num_or_expr(cmop deal) {
  pars_skip_blanks(deal);
  char *const at = deal->rec_cursor;
  char token[kAbsiTokenMax + 1];
  const int32_t n = pars_name_expand(deal, token, ' ', 0, kAbsiTokenMax, kAbsiLabel);
  deal->rec_cursor = at;
  if (n == 0) return 0;
  for (int32_t i = 0; i < n; ++i)
    if (std::isalpha(static_cast<unsigned char>(token[i]))) return 0;
  return 1;
}

// The word is read with no label and min 0, so pars_name_expand raises nothing of its own while
// this error is being built.
int cm_errdie_with_syntax_at_msg(cmop deal, char *pos, const char *message) {
  const std::string msg = message ? message : ""; // may lie in the message buffer
  deal->rec_cursor = pos;
  char *word = cm_alloc_tmpbuff(deal);
  pars_name_expand(deal, word, ' ', 0, kSyntaxWordMax, nullptr);
  cmoerrp e = cm_thread_get_cmoerrp(deal);
  if (word[0])
    std::snprintf(e->msgbuf, CMO_MSGBUF_SIZE, kSyntaxAtFmt, word, msg.c_str());
  else
    std::snprintf(e->msgbuf, CMO_MSGBUF_SIZE, kSyntaxAtEndFmt, msg.c_str());
  // Freed before raising, since cm_errdie may not return; by now the word has been copied into
  // msgbuf.
  cm_free_tmpbuff(deal, &word);
  return cm_errdie(deal, CMO_ERRCHK_FATAL, nullptr, e->msgbuf, "", "");
}
