// Tests of the tokenizer: token kinds and positions, literal values, literal errors, symbol
// names, comments, and the string table with its limits.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "expr/expr_handle.h"
#include "expr/expr_messages.h"
#include "expr/parseval.h"
#include "expr/expr_test_host.h"

namespace {

// Tokenizes the text on the header of a scratch expression. Each token adds its kind (and, for
// IF keywords, the sub-kind digit) to `kinds` and its start to `positions`; an error's message
// goes to `error`.
struct tokens {
  // An IF keyword adds two characters, so this string can be longer than `positions` and must not
  // be indexed with it.
  std::string kinds;
  std::vector<int32_t> positions;
  // Filled for symbol tokens alone, as `values` is for numbers, so their indexes count names and
  // numbers, not tokens.
  std::vector<std::string> names;
  std::vector<double> values;
  std::string error;
  // Stays -1 while no error was thrown.
  int32_t error_pos = -1;
};

// Returns what was read up to an error as well: tokens before the bad one stay in the lists, while
// the bad one itself is not added.
tokens tokenize(const char *text) {
  tokens out;
  // The reader works on an expression's header, so an empty expression lends it one; it must live
  // until the message has been freed.
  exprp scratch = expr_dummy_parser("");
  expr_header *hdr = expr_header_of(scratch);
  expr_reader rd{};
  rd.hdr = hdr;
  nxtcharinit(&rd, text);
  try {
    // The count is a stop for a reader that never reaches its end. A text of more than 40 tokens
    // would be cut short without notice.
    for (int i = 0; i < 40; ++i) {
      parsnext(&rd);
      out.kinds += rd.token.kind;
      if (rd.token.kind == 'I') out.kinds += static_cast<char>('0' + rd.token.sub_kind);
      out.positions.push_back(static_cast<int32_t>(rd.token.pos));
      if (rd.token.kind == 'S') out.names.emplace_back(rd.token.name);
      if (rd.token.kind == 'N') out.values.push_back(rd.token.value);
      // The end is recognised by the read index and not by the kind E, because a bad character
      // gives E too: "a:b" reads as S, E, E and only the last E is the end. Testing after the
      // recording keeps that final E in the lists.
      if (rd.read_index == -1) break;
    }
  } catch (const expr_error &) {
    out.error = rd.errmsg ? rd.errmsg : "(none)";
    out.error_pos = rd.cur_pos;
  }
  // Comes before the scratch expression is freed, because it uses the `sys` member of that
  // expression's header. The text was already copied into `error`.
  orvexsys_errmsg_free(&rd.errmsg, &hdr->sys);
  free_expr_unlink(scratch);
  return out;
}

TEST(Reader, TokenKinds) {
  struct Case {
    const char *text;
    // One letter per token, the same for a sign and its keyword: <= and LE are both L, == and EQ
    // both e. In "a&b" the lone & takes b with it, which leaves S, E and the closing E.
    const char *kinds;
    const char *reason;
  } cases[] = {
      {"a<>b", "SnSE", "<> is not-equal"},
      {"a NE b", "SnSE", "NE keyword"},
      {"a ne b", "SnSE", "keywords in any case"},
      {"a=b", "SEE", "a lone = is the error token and swallows the next character"},
      {"a==b", "SeSE", "== is equality"},
      {"a:=b", "S=SE", ":= is assignment"},
      {"a:b", "SEE", "a lone : is the error token"},
      {"a&&b a&b", "S&SSEE", "&& is AND, a lone & an error swallowing b"},
      {"a||b a|b", "S|SSEE", "|| is OR"},
      {"a<=b>=c<d>e", "SLSGS<S>SE", "orderings"},
      {"EQ GE GT LE LT OR AND NOT", "eG>L<|&~E", "operator words"},
      {"if x then 1 else 2", "I0SI1NI2NE", "IF THEN ELSE carry their sub-kinds"},
      {"(1,2);", "(N,N);E", "punctuation"},
      {"1+2-3*4/5^6", "N+N-N*N/N^NE", "arithmetic operators"},
      {"1 /* x */ + 2", "N+NE", "comments are skipped"},
      {"1 /* x **/ + 2", "N+NE", "a comment ends at the first */"},
      {"1 /* open", "NE", "an open comment ends at the end of the text"},
      {"a ? b", "SESE", "a character that starts no token"},
      {"..5", ".NE", "a second point without digits ends the literal as '.'"},
      {"a\nb", "SnSE", "a line feed reads as <>"},
      {"   ", "E", "blanks only"},
      {"", "E", "empty text"},
  };
  for (const Case &c : cases) {
    const tokens t = tokenize(c.text);
    EXPECT_EQ(t.error, "") << c.text;
    EXPECT_EQ(t.kinds, c.kinds) << c.text << ": " << c.reason;
  }
}

TEST(Reader, TokenPositionsSkipBlanksAndFollowPeekedCharacters) {
  const tokens t = tokenize("  AB +3.5*(X)  ");
  EXPECT_EQ(t.kinds, "S+N*(S)E");
  // The number's end is known only once the * after it has been read, yet * must still be reported
  // at 9. The final 15 is the length of the text, past the trailing blanks.
  EXPECT_EQ(t.positions, (std::vector<int32_t>{2, 5, 6, 9, 10, 11, 12, 15}));
}

TEST(Reader, NumberLiterals) {
  // Named variables, because the cases keep only c_str() pointers into them. A double ends near
  // 1.8e308, so 400 digits gathered as one whole number, over an equally large power of ten, would
  // give infinity over infinity.
  const std::string long_fraction = "0." + std::string(400, '1');
  const std::string long_mixed = "2." + std::string(350, '5');
  struct Case {
    const char *text;
    double value;
    const char *reason;
  } cases[] = {
      {"12.5%", 0.125, "percent suffix"},
      {"5%", 0.05, "percent of a whole number"},
      {"1.5K", 1500, "thousands suffix after a fraction"},
      {"2K", 2000, "thousands"},
      {"2k", 2000, "suffix in lower case"},
      {"2M", 2000000, "millions"},
      {"3e-2", 0.03, "negative exponent"},
      {"3E+2", 300, "signed exponent"},
      {"1D2", 100, "D is an exponent mark too"},
      {".5", 0.5, "leading point"},
      {"2E 3", 2000, "blank between the exponent mark and its digits"},
      {"1e-40", 0, "exponent below -32 gives 0"},
      {"10e31", 1e32, "the largest accepted power"},
      {"'A'", 65, "character literal"},
      {"007", 7, "leading zeros"},
      {long_fraction.c_str(), 1.0 / 9, "400 fraction digits: the fraction overflowed into NaN"},
      {long_mixed.c_str(), 23.0 / 9, "a whole part and 350 fraction digits"},
  };
  for (const Case &c : cases) {
    const tokens t = tokenize(c.text);
    ASSERT_EQ(t.error, "") << c.text;
    // A suffix or exponent must be part of the one number: a K read as a symbol of its own would
    // leave the value at 2.
    ASSERT_EQ(t.values.size(), 1u) << c.text;
    // Allows a few units in the last place, since fractions such as 0.03 have no exact double.
    EXPECT_DOUBLE_EQ(t.values[0], c.value) << c.text << ": " << c.reason;
  }
}

TEST(Reader, LiteralErrorsAndTheirPositions) {
  struct Case {
    const char *text;
    const char *message;
    // The start of the literal, not the character that spoiled it: "1 + 2X" gives 4. For powers,
    // 1e40 fails on the exponent alone, while 20e31 fails on the product, 2e32, where 10e31 = 1e32
    // still passes.
    int32_t pos;
  } cases[] = {
      {"5KM", "Bad symbol after number: 5KM                 ", 0},
      {"1 + 2X", "Bad symbol after number: 1 + 2X              ", 4},
      {"1.2.3", "Bad use of decimal point", 0},
      {"1E2.", "Bad use of decimal point", 0},
      {". ", "Bad use of decimal point", 0},
      {"5K.", "Bad use of decimal point", 0},
      {"1E2E3", "Bad power of 10 notation", 0},
      {"1e40", "Power-of-10 too large", 0},
      {"20e31", "Too great a power of 10", 0},
      {"A + \"abc", "Missing closing quote of a string", 4},
      {"'ab'", "Missing closing quote of a char", 0},
      {"'", "Missing closing quote of a char", 0},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZ1234",
       "Symbol variable  ABCDEFGHIJKLMNOPQRSTUVWXYZ123... is too long for expression (max "
       "size=29)",
       0},
  };
  for (const Case &c : cases) {
    const tokens t = tokenize(c.text);
    EXPECT_EQ(t.error, c.message) << c.text;
    EXPECT_EQ(t.error_pos, c.pos) << c.text;
  }
}

// The last name has 26 + 3 = 29 characters, the longest accepted; the error cases above refuse one
// of 30.
TEST(Reader, SymbolNamesAreUpperCasedWithTheirOtherCharacters) {
  const tokens t = tokenize("x% %x _a1 #n @p $d abcdefghijklmnopqrstuvwxyz123");
  EXPECT_EQ(t.error, "");
  EXPECT_EQ(t.names, (std::vector<std::string>{"X%", "%X", "_A1", "#N", "@P", "$D",
                                               "ABCDEFGHIJKLMNOPQRSTUVWXYZ123"}));
}

TEST(Reader, StringLiteralsShareOneTableEntry) {
  std::string msg;
  exprp e = expr_test::parse("\"AB\" + \"CD\" + \"AB\" + \"\"", &msg);
  ASSERT_NE(e, nullptr) << msg;
  // Four literals but three entries: the second "AB" reuses the first, and the empty string takes
  // an entry like the others. Indexes follow the order of first appearance.
  EXPECT_EQ(parseval_get_n_qwords(e), 3);
  EXPECT_STREQ(parseval_num2qword(e, qword_of_index(0)), "AB");
  EXPECT_STREQ(parseval_num2qword(e, qword_of_index(1)), "CD");
  EXPECT_STREQ(parseval_num2qword(e, qword_of_index(2)), "");
  free_expr_unlink(e);
}

// A string is passed around as a tiny number that stands for its table index, beginning at
// 4.496e-23 for index 0. The same number counts as a string only once that entry exists.
TEST(Reader, QwordRangeAndTheLowestIndex) {
  exprp e = expr_dummy_parser("");
  EXPECT_EQ(parseval_num2qword(e, 4.496e-23), nullptr) << "a plain number while the table is empty";
  EXPECT_EQ(parseval_qword2num(e, "first", 1), 4.496e-23);
  EXPECT_STREQ(parseval_num2qword(e, 4.496e-23), "first");
  // Comparisons with NaN are false, so a range check that merely rejects too small and too large
  // values would let it through.
  EXPECT_EQ(parseval_num2qword(e, std::nan("")), nullptr);
  EXPECT_EQ(parseval_num2qword(e, 4.497e-23), nullptr);
  // With a last argument of 0 nothing is added, and 0.0 means not found.
  EXPECT_EQ(parseval_qword2num(e, "absent", 0), 0.0);
  free_expr_unlink(e);
}

// Fills the table to its limit; the next string fails with the limit message.
void fill_to_limit(bool hashed, int32_t limit) {
  // The host collects the messages of the error callback, so it and the callback are set before
  // the table is filled. It is declared before the expression and outlives it.
  expr_test::host h;
  exprp e = expr_dummy_parser("");
  parseval_set_sysp(e, &h, nullptr);
  expr_set_info(e, -1, nullptr, expr_test::err_cb);
  if (hashed) expr_set_qword_options(e, 1);
  char text[16];
  for (int32_t i = 0; i < limit; ++i) {
    std::snprintf(text, sizeof text, "s%d", i);
    // Each text is new and takes one more entry. 0.0 is the failure value, so a positive number
    // shows that the string was stored.
    ASSERT_GT(parseval_qword2num(e, text, 1), 0.0) << i;
  }
  EXPECT_TRUE(h.errors.empty());
  EXPECT_EQ(parseval_qword2num(e, "one too many", 1), 0.0);
  ASSERT_EQ(h.errors.size(), 1u);
  EXPECT_EQ(h.errors[0], "Limit on # of strings exceeded - " + std::to_string(limit));
  // The refused string must leave the table intact, so the last accepted entry is read back.
  EXPECT_STREQ(parseval_num2qword(e, qword_of_index(limit - 1)),
               ("s" + std::to_string(limit - 1)).c_str());
  free_expr_unlink(e);
}

TEST(Reader, StringTableLimitWithoutHashTable) { fill_to_limit(false, 9999); }
// The hash option raises the limit from 9999 to 99999 strings.
TEST(Reader, StringTableLimitWithHashTable) { fill_to_limit(true, 99999); }

// The third argument asks for an absent string to be added, the fourth for trailing blanks to be
// ignored; the result is the index, or -1. "A B" gets index 1, which also shows that the failed
// look-ups before it added nothing.
TEST(Reader, BlankInsensitiveLookUpIgnoresTrailingSpacesOnly) {
  exprp e = expr_dummy_parser("");
  ASSERT_EQ(parseval_qword2int_extended(e, "AB  ", 1, 0), 0);
  EXPECT_EQ(parseval_qword2int_extended(e, "AB", 0, 0), -1) << "exact look-up";
  EXPECT_EQ(parseval_qword2int_extended(e, "AB", 0, 1), 0) << "trailing spaces ignored";
  EXPECT_EQ(parseval_qword2int_extended(e, " AB", 0, 1), -1) << "a leading space counts";
  EXPECT_EQ(parseval_qword2int_extended(e, "A B", 1, 1), 1) << "added when absent";
  free_expr_unlink(e);
}

} // namespace
