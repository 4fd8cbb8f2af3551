// Tests of the cursor primitives: data left, characters and keywords (exact, maybe, peek, whole
// words), words and names, the token-end rule, and the syntax error with its word and column.
#include "parser/lexer/parse_cursor.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>

#include "parser/lexer/cursor_fixture.h"

namespace {

using ::testing::HasSubstr;

// Blanks alone are not data, and neither is a comment after them, so a parser can ask this before
// it reads an optional item.
TEST(ParseCursor, DataRemains) {
  struct Case {
    const char *text;
    int expected;
  } cases[] = {{"   ! comment", 0}, {"   7", 1}, {"", 0}, {" \t ", 0}};
  for (const Case &c : cases) {
    Cursor r(c.text);
    EXPECT_EQ(pars_data_remains(&r.deal), c.expected) << c.text;
  }
}

// The cursor's class table against the definitions in terms of the C library's classes in the
// default locale, for every byte value: blanks are the space class, word characters are letters,
// digits and "#", "$", "%", "@", "_", and the data ends at NUL or "!".
TEST(ParseCursor, CharacterClassesOfEveryByte) {
  // The counter is an int because a char could not reach 256 to end the loop. The C library's
  // class functions also need a value from 0 to 255, while c turns negative for the upper half
  // where char is signed.
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const bool word = std::isalnum(b) || std::strchr("#$%@_", b) != nullptr;
    EXPECT_EQ(cm_is_blank(c), std::isspace(b) != 0) << b;
    // strchr also finds the terminating NUL of its string, so word comes out true for byte 0 and
    // has to be corrected here.
    EXPECT_EQ(cm_is_word_char(c), word && b != 0) << b;
    Cursor r;
    // The byte is written straight into the record, because a NUL passed as text would only end
    // the string.
    r.deal.rec_buf[0] = c;
    r.deal.rec_buf[1] = '\0';
    EXPECT_EQ(pars_data_remains(&r.deal), b != 0 && b != '!' && !std::isspace(b)) << b;
  }
}

TEST(ParseCursor, CharactersAndKeywords) {
  Cursor r("  ,X");
  EXPECT_EQ(pars_peek_char(&r.deal, ','), 1);
  EXPECT_EQ(r.rest(), ",X") << "peek consumes the blanks only";
  // A character that does not match leaves the cursor on the comma, so alternatives can be tried
  // one after another.
  EXPECT_EQ(pars_maybe_char(&r.deal, ';'), 0);
  EXPECT_EQ(pars_maybe_char(&r.deal, ','), 1);
  EXPECT_EQ(r.rest(), "X");
  r.set("  PAYMENT DATE");
  // The result is the length of the keyword, not of the word in the record: PAY matches the start
  // of PAYMENT. Callers that need the whole word use pars_maybe_word.
  EXPECT_EQ(pars_peek_len(&r.deal, "PAY"), 3);
  EXPECT_EQ(r.rest(), "PAYMENT DATE");
  EXPECT_EQ(pars_maybe_len(&r.deal, "PAYMENT"), 7);
  EXPECT_EQ(pars_maybe_len(&r.deal, "TIME"), 0);
  // The failed try for TIME has still consumed the blank before DATE.
  EXPECT_EQ(r.rest(), "DATE");
  EXPECT_EQ(cm_pars_starting_expr(&r.deal), 0);
  r.set(" (1)");
  EXPECT_EQ(cm_pars_starting_expr(&r.deal), 1);
}

// A result of 0 does not mean that the cursor is where it was. When the letters match but the word
// goes on, the cursor returns to before the blanks; when they don't match, the blanks stay
// consumed.
TEST(ParseCursor, WholeWords) {
  struct Case {
    const char *text;
    int32_t result;
    const char *rest;
    const char *reason;
  } cases[] = {
      {"  ENDING", 0, "  ENDING", "a longer word: back before the blanks"},
      {"  END!", 0, "  END!", "a ! right after it does not do"},
      {"  BEGIN", 0, "BEGIN", "no match: the blanks stay consumed"},
      {"  END X", 3, " X", "a blank follows"},
      {"  END", 3, "", "NUL follows"},
  };
  for (const Case &c : cases) {
    Cursor r(c.text);
    EXPECT_EQ(pars_maybe_word(&r.deal, "END"), c.result) << c.reason;
    EXPECT_EQ(r.rest(), c.rest) << c.reason;
  }
}

TEST(ParseCursor, SyntaxErrorsNameTheWordAndItsColumn) {
  struct Case {
    const char *text;
    void (*call)(cmop);
    const char *message;
    // Columns count from 1 and point just past the quoted word: "  ENDX Y" has its word in columns
    // 3 to 6, so 7 is expected. At the end of the line there is no word, and the column is one
    // past the last blank.
    int32_t column;
  } cases[] = {
      {"  X", [](cmop d) { pars_exact_char(d, ','); },
       "Incorrect syntax at \"X\". Expecting: \",\"", 4},
      {"A  ", [](cmop d) { d->rec_cursor += 1; pars_exact(d, "B"); },
       "Incorrect syntax at the end of line. Expecting: \"B\"", 4},
      {"  ENDX Y", [](cmop d) { pars_exact_word(d, "END"); },
       "Incorrect syntax at \"ENDX\". Expecting: whole word of \"END\"", 7},
      {"WHAT 1", [](cmop d) { pars_exact(d, "HOW"); },
       "Incorrect syntax at \"WHAT\". Expecting: \"HOW\"", 5},
  };
  for (const Case &c : cases) {
    Cursor r(c.text);
    EXPECT_EQ(r.land([&] { c.call(&r.deal); }), CMO_JUMP_PARSE) << c.text;
    EXPECT_THAT(r.msg(), HasSubstr(c.message));
    EXPECT_EQ(r.column(), c.column) << c.text;
  }
}

TEST(ParseCursor, QuotedRecordTextIsCutToTheMessageBuffer) {
  // The word is far longer than an error message needs to quote, so the whole message, not only
  // the word, has to be held to the limit.
  const std::string word(5000, 'W');
  Cursor r(word.c_str());
  EXPECT_EQ(r.land([&] { pars_exact(&r.deal, "X"); }), CMO_JUMP_PARSE);
  EXPECT_LE(r.msg().size(), static_cast<size_t>(CMO_MSGBUF_CHARS));
  // Percent signs in a record must reach the message as plain text; used as a format, %n would
  // write to memory.
  Cursor pct("%s%n%d");
  EXPECT_EQ(pct.land([&] { pars_exact(&pct.deal, "X"); }), CMO_JUMP_PARSE);
  EXPECT_THAT(pct.msg(), HasSubstr("Incorrect syntax at \"%s%n%d\"")) << "never a format";
}

TEST(ParseCursor, WordReaders) {
  Cursor r("AB_1$@%#+C");
  // Scanning only measures: the next call still reads the same eight characters. The word stops at
  // the plus sign, which is not a word character.
  EXPECT_EQ(cm_scan_word(&r.deal), 8);
  char *w = cm_pars_word_malloc(&r.deal);
  EXPECT_STREQ(w, "AB_1$@%#");
  orvexsys_free(w, 0, &r.deal.ctx);
  EXPECT_EQ(r.rest(), "+C");
  EXPECT_EQ(cm_scan_word(&r.deal), 2) << "the character at the cursor, whatever it is, then C";
  r.set("  LONGWORD rest");
  char buf[16];
  // Without the error flag, a word over the limit gives -1, its first four characters in the
  // buffer, and the cursor at the start of the word, so the caller can try again with more room.
  // The limit leaves out the closing NUL and is inclusive, as the next read of exactly 8 shows.
  EXPECT_EQ(cm_pars_word(&r.deal, buf, 4, 0), -1);
  EXPECT_STREQ(buf, "LONG");
  EXPECT_EQ(r.rest(), "LONGWORD rest");
  EXPECT_EQ(cm_pars_word(&r.deal, buf, 8, 0), 8);
  EXPECT_EQ(r.rest(), " rest");
  r.set("LONGWORD");
  EXPECT_EQ(r.land([&] { cm_pars_word(&r.deal, buf, 4, 1); }), CMO_JUMP_PARSE);
  EXPECT_THAT(r.msg(), HasSubstr(" Exceeded maximum allowed word length "));
}

TEST(ParseCursor, NameExpand) {
  Cursor r("  A B\"C");
  char buf[32];
  // The terminator decides whether blanks belong to the name: up to a quote "A B" is one name, up
  // to a blank it is only A. The two numbers are the least and greatest length.
  EXPECT_EQ(pars_name_expand(&r.deal, buf, '"', 0, 20, nullptr), 3);
  EXPECT_STREQ(buf, "A B");
  EXPECT_EQ(r.rest(), "\"C");
  r.set("  A B");
  EXPECT_EQ(pars_name_expand(&r.deal, buf, ' ', 0, 20, nullptr), 1);
  EXPECT_STREQ(buf, "A");
  r.set("ABCDEFG H");
  EXPECT_EQ(pars_name_expand(&r.deal, buf, ' ', 0, 3, nullptr), 3) << "cut silently";
  EXPECT_EQ(r.rest(), " H") << "the cursor still ends at the terminator";
  r.set("ABCDEFG");
  // Passing a kind of name turns the silent cut into a parse error, which quotes as much of the
  // name as the limit allows.
  EXPECT_EQ(r.land([&] { pars_name_expand(&r.deal, buf, ' ', 0, 3, "TRANCHE"); }),
            CMO_JUMP_PARSE);
  EXPECT_THAT(r.msg(), HasSubstr(" TRANCHE \"ABC...\" identifier is too long (max length=3)"));
  r.set("AB");
  EXPECT_EQ(r.land([&] { pars_name_expand(&r.deal, buf, ' ', 3, 9, "GROUP"); }), CMO_JUMP_PARSE);
  EXPECT_THAT(r.msg(), HasSubstr(" GROUP \"AB\" identifier is too short (min length=3)"));
}

// Minus and star are part of a token here, while a parenthesis or comma ends it. An exclamation
// mark starts a comment, so the cursor goes to the end of the record.
TEST(ParseCursor, TokenEnds) {
  struct Case {
    const char *text;
    const char *rest;
  } cases[] = {
      {"TRUEX,Y", ",Y"}, {"A-B*C(D", "(D"}, {" X", " X"}, {"AB!CD", ""}, {"AB\tC", "\tC"},
      {"ABC,DEF", ",DEF"}, {"\tX Y", "\tX Y"}, // on a blank of any kind nothing moves
  };
  for (const Case &c : cases) {
    Cursor r(c.text);
    skip_past_end_of_tkn(&r.deal);
    EXPECT_EQ(r.rest(), c.rest) << c.text;
  }
  Cursor r("AB+  C");
  pars_on_to_next_tkn(&r.deal);
  // The plus sign touching the word already counts as the next token, so the cursor stops there
  // and not at C.
  EXPECT_EQ(r.rest(), "+  C");
}

TEST(ParseCursor, NameTokens) {
  struct Case {
    const char *text;
    const char *rest;
    const char *reason;
  } cases[] = {
      {"  NAME;X", ";X", "blanks, then the name up to the semicolon"},
      {"NAME X", " X", "up to a blank"},
      {"\t#A.B(1)\tX", "\tX", "any character but a blank or ; belongs to the name"},
      {";X Y", " Y", "the first character is taken whatever it is"},
      {"", "", "nothing to skip"},
  };
  for (const Case &c : cases) {
    Cursor r(c.text);
    skip_next_name_tkn(&r.deal);
    EXPECT_EQ(r.rest(), c.rest) << c.reason;
  }
  // Only blanks are left: the cursor stops at the record's end, not on the text behind it.
  Cursor r("   ");
  // The record's NUL is at index 3 and the junk starts at 4. Since the first character is taken
  // whatever it is, a skip that did not test for the end after the blanks would step over the NUL
  // and run on through the junk.
  std::memcpy(r.deal.rec_buf + 4, "JUNK", 5);
  skip_next_name_tkn(&r.deal);
  EXPECT_EQ(r.deal.rec_cursor, r.deal.rec_buf + 3);
}

// This test is narrower than the number reader: 1E5 is not accepted as a number here, and NA is
// not either.
TEST(ParseCursor, AbsiTokenIsNumberOrExpression) {
  struct Case {
    const char *text;
    int expected;
  } cases[] = {{" 12.5 X", 1}, {"(1+2)", 1}, {"-3", 1}, {"NA", 0}, {"1E5", 0}, {"", 0}};
  for (const Case &c : cases) {
    Cursor r(c.text);
    EXPECT_EQ(cm_next_absi_token_is_num_or_expr(&r.deal), c.expected) << c.text;
  }
}

} // namespace
