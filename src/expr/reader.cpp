// The character reader and the tokenizer of the expression language. The tokenizer hands the
// parser one token at a time in the reader's token image; it reads one character ahead through
// the peeked flag, so a token that ends on a character it does not use leaves that character for
// the next token. Literals (numbers with their K, M and % suffixes, "strings" and 'c' characters)
// become number tokens; words become keywords or symbol tokens with their upper-cased name.
#include <cstdio>
#include <cstring>

#include "expr/expr_handle.h"
#include "expr/expr_messages.h"
#include "util/case_files.h"
#include "util/text.h"

namespace {

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_word_char(char c) { return is_letter(c) || is_digit(c) || is_other_symchr(c); }
char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Words that are operators or keywords, in any letter case (the word is upper-cased first).
struct keyword {
  const char *name;
  char kind;
  uint8_t sub_kind;
};
constexpr keyword keywords[] = {
    {"IF", 'I', 0},  {"OR", '|', 0},  {"EQ", 'e', 0},   {"NE", 'n', 0},
    {"GE", 'G', 0},  {"GT", '>', 0},  {"LE", 'L', 0},   {"LT", '<', 0},
    {"AND", '&', 0}, {"NOT", '~', 0}, {"THEN", 'I', 1}, {"ELSE", 'I', 2},
};

void getnxtchar(expr_reader *rd) {
  rd->cur_char = rd->read_index >= 0 ? rd->text[rd->read_index] : '\0';
}

// Reads the next character and consumes it, except the terminating NUL, which stays.
char nxtchar(expr_reader *rd) {
  getnxtchar(rd);
  if (rd->cur_char != '\0') ++rd->read_index;
  return rd->cur_char;
}

char nxtchar_peek(expr_reader *rd) {
  nxtchar(rd);
  rd->peeked = 1;
  return rd->cur_char;
}

// The peeked character when there is one, else the next; the peeked flag becomes `flag`.
char nxtchar_maybe_peeked(expr_reader *rd, uint8_t flag) {
  if (!rd->peeked) nxtchar(rd);
  rd->peeked = flag;
  return rd->cur_char;
}

// Where a token beginning with the next character to be handed out starts.
int32_t next_char_pos(const expr_reader *rd) {
  if (rd->peeked && rd->cur_char != '\0') return rd->read_index - 1;
  return rd->read_index;
}

void tknwrite(expr_reader *rd, const tkn_image *image) { rd->token = *image; }

void mis2tkn(expr_reader *rd, char kind) {
  tkn_image image{};
  image.kind = kind;
  image.pos = static_cast<uint32_t>(rd->cur_pos);
  tknwrite(rd, &image);
}

void op2tkn(expr_reader *rd, char kind) { mis2tkn(rd, kind); }

void if2tkn(expr_reader *rd, uint8_t sub_kind) {
  mis2tkn(rd, 'I');
  rd->token.sub_kind = sub_kind;
}

void num_token(expr_reader *rd, double value) {
  mis2tkn(rd, 'N');
  rd->token.value = value;
}

// A line feed inside a formula becomes the not-equal operator token, so that between two operands
// it reads as '<>'. This is the only place that gives a line feed a meaning; whether a caller
// can hand the language a text with a line feed is the caller's affair.
void line_feed_token(expr_reader *rd) { op2tkn(rd, 'n'); }

// A number literal starting at the current character. See the notes in the body for the rules of
// points, exponent marks, signs, blanks and suffixes.
void num2tkn(expr_reader *rd) {
  double m = 0, f = 0;
  int32_t s = 0;     // power of ten applied to f
  int32_t e = 0;     // exponent digits
  int32_t esign = 0; // 0 unset, +1, -1
  bool digit_seen = false, point_seen = false, exp_seen = false;
  char c = rd->cur_char;
  for (;; c = nxtchar(rd)) {
    if (is_digit(c)) {
      const int d = c - '0';
      if (exp_seen) {
        if (e < 100000) e = 10 * e + d; // beyond 32 the value no longer matters
        if (!esign) esign = 1;
      } else if (point_seen) {
        // Fraction digits past the 300th no longer count: f would overflow, and the infinite
        // f times the vanishing power of ten made the literal NaN.
        if (f < 1e300) {
          f = 10 * f + d;
          --s;
        }
        digit_seen = true;
      } else {
        m = 10 * m + d;
        digit_seen = true;
      }
    } else if (c == '.') {
      if (point_seen && !digit_seen) {
        mis2tkn(rd, '.');
        return;
      }
      if (point_seen || exp_seen) pars_expr_err(rd, MSG_BAD_DECIMAL_POINT);
      point_seen = true;
    } else if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
      if (exp_seen) pars_expr_err(rd, MSG_BAD_POWER_NOTATION);
      exp_seen = true;
    } else if ((c == '+' || c == '-') && exp_seen && !esign) {
      esign = c == '+' ? 1 : -1;
    } else if (orvex_is_blank(c) && exp_seen && e == 0) {
      // '2E 3' is 2000: blanks between the mark and its first digit are skipped.
    } else if (c == 'K' || c == 'k' || c == 'M' || c == 'm' || c == '%') {
      if (c == '%') {
        m /= 100;
        s -= 2;
      } else {
        const bool kilo = c == 'K' || c == 'k';
        m *= kilo ? 1000 : 1e6;
        s += kilo ? 3 : 6;
      }
      c = nxtchar(rd);
      break;
    } else {
      break;
    }
  }
  rd->peeked = 1;
  if (is_letter(c) || is_other_symchr(c)) {
    char msg[64];
    std::snprintf(msg, sizeof msg, MSG_BAD_SYMBOL_AFTER_NUMBER, rd->text);
    pars_expr_err(rd, msg);
  }
  if (c == '.' || !digit_seen) pars_expr_err(rd, MSG_BAD_DECIMAL_POINT);
  double value = m;
  if (s != 0) value = m + f * orvex_ipow(10.0, s);
  if (exp_seen) {
    const int32_t x = esign * e;
    if (x < -32) {
      value = 0;
    } else if (x > 32) {
      pars_expr_err(rd, MSG_POWER_TOO_LARGE);
    } else {
      const double p = orvex_ipow(10.0, x);
      if (x > 0 && value > 1e32 / p) pars_expr_err(rd, MSG_TOO_GREAT_POWER);
      value *= p;
    }
  }
  num_token(rd, value);
}

// A "string" literal: everything up to the next double quote, without escapes.
void str2tkn(expr_reader *rd) {
  const int32_t start = rd->read_index;
  for (char c = nxtchar(rd); c != '"'; c = nxtchar(rd))
    if (c == '\0') pars_expr_err(rd, MSG_MISSING_STRING_QUOTE);
  const int32_t length = rd->read_index - 1 - start;
  char *text = qword_scratch(rd->hdr, length);
  std::memcpy(text, rd->text + start, static_cast<size_t>(length));
  text[length] = '\0';
  num_token(rd, qword2num(rd->hdr, text, 1));
}

// A 'c' literal: the character's code.
void chr2tkn(expr_reader *rd) {
  const char c = nxtchar(rd);
  if (nxtchar(rd) != '\'') pars_expr_err(rd, MSG_MISSING_CHAR_QUOTE);
  num_token(rd, static_cast<unsigned char>(c));
}

// A word: a keyword or operator word, else a symbol token with the upper-cased name.
void sym2tkn(expr_reader *rd) {
  char name[EXPR_MAX_NAME + 1];
  int32_t len = 0;
  name[len++] = to_upper(rd->cur_char);
  for (char c = nxtchar(rd); is_word_char(c); c = nxtchar(rd)) {
    if (len == EXPR_MAX_NAME) {
      name[len] = '\0';
      char msg[128];
      std::snprintf(msg, sizeof msg, MSG_SYMBOL_TOO_LONG, name, EXPR_MAX_NAME);
      pars_expr_err(rd, msg);
    }
    name[len++] = to_upper(c);
  }
  name[len] = '\0';
  rd->peeked = 1;
  for (const keyword &k : keywords) {
    if (std::strcmp(name, k.name) == 0) {
      if (k.kind == 'I')
        if2tkn(rd, k.sub_kind);
      else
        op2tkn(rd, k.kind);
      return;
    }
  }
  mis2tkn(rd, 'S');
  std::memcpy(rd->token.name, name, static_cast<size_t>(len) + 1);
}

// An operator of two characters whose second one is required: `kind` when the partner follows,
// else the error token, the following character being consumed in both cases.
void pair_or_error(expr_reader *rd, char partner, char kind) {
  op2tkn(rd, nxtchar(rd) == partner ? kind : 'E');
}

// An operator that may be followed by one of two partners: peeks the next character and keeps it
// for the next token when it is neither.
void maybe_pair(expr_reader *rd, char alone, char p1, char k1, char p2, char k2) {
  const char c = nxtchar_peek(rd);
  if (c == p1 || (p2 && c == p2)) {
    rd->peeked = 0;
    op2tkn(rd, c == p1 ? k1 : k2);
  } else {
    op2tkn(rd, alone);
  }
}

// Skips a comment after its opening '/*' up to and including the first '*/', or to the end.
void skip_comment(expr_reader *rd) {
  for (;;) {
    const char c = nxtchar_maybe_peeked(rd, 0);
    if (c == '\0') {
      rd->peeked = 1;
      return;
    }
    if (c == '*' && nxtchar_peek(rd) == '/') {
      rd->peeked = 0;
      return;
    }
  }
}

} // namespace

int32_t is_other_symchr(int c) { return c == '#' || c == '$' || c == '%' || c == '@' || c == '_'; }

void nxtcharinit(expr_reader *rd, const char *text) {
  rd->read_index = 0;
  rd->prev_pos = 0;
  rd->cur_pos = 0;
  rd->peeked = 0;
  rd->cur_char = '?';
  rd->token = tkn_image{};
  rd->token.kind = '!';
  rd->text = text;
  rd->errmsg = nullptr;
  rd->depth = 0;
}

void parsnext(expr_reader *rd) {
  rd->prev_pos = static_cast<int32_t>(rd->token.pos);
  rd->token.kind = '!';
  if (rd->read_index < 0) {
    rd->cur_pos = static_cast<int32_t>(std::strlen(rd->text));
    mis2tkn(rd, 'E');
    return;
  }
  for (;;) {
    const int32_t start = next_char_pos(rd);
    const char c = nxtchar_maybe_peeked(rd, 0);
    rd->cur_pos = start;
    if (c == '\n') {
      line_feed_token(rd);
      return;
    }
    if (orvex_is_blank(c)) continue;
    switch (c) {
    case '\0':
      mis2tkn(rd, 'E');
      rd->read_index = -1;
      return;
    case '"': str2tkn(rd); return;
    case '\'': chr2tkn(rd); return;
    case '(':
    case ')':
    case ',':
    case ';': mis2tkn(rd, c); return;
    case '*':
    case '+':
    case '-':
    case '^': op2tkn(rd, c); return;
    case '/':
      if (nxtchar_peek(rd) == '*') {
        rd->peeked = 0;
        skip_comment(rd);
        continue;
      }
      op2tkn(rd, '/');
      return;
    case '&': pair_or_error(rd, '&', '&'); return;
    case ':': pair_or_error(rd, '=', '='); return;
    case '=': pair_or_error(rd, '=', 'e'); return;
    case '|': pair_or_error(rd, '|', '|'); return;
    case '<': maybe_pair(rd, '<', '=', 'L', '>', 'n'); return;
    case '>': maybe_pair(rd, '>', '=', 'G', '\0', '\0'); return;
    default:
      if (is_digit(c) || c == '.')
        num2tkn(rd);
      else if (is_letter(c) || is_other_symchr(c))
        sym2tkn(rd);
      else
        mis2tkn(rd, 'E');
      return;
    }
  }
}

tkn *treegrow(expr_reader *rd, const tkn_image *image) {
  auto *node = static_cast<tkn *>(
      orvexsys_sizemalloc_exact(static_cast<int32_t>(sizeof(tkn)), &rd->hdr->sys, nullptr));
  if (!node) pars_expr_err(rd, MSG_NO_MEMORY_PARSE);
  if (!image) {
    node->tkn_id = '!';
    return node;
  }
  node->tkn_id = image->kind;
  node->height = 1;
  node->if_kind = image->sub_kind;
  node->pos = image->pos;
  node->value = image->value;
  return node;
}
