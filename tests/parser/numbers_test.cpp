// Tests of the number reader: signs, thousands separators, decimals and their trailing zeros,
// exponents, percent, the currency sign, terminators, numbers written as expressions, the 32nds
// of the older notation, the error messages with the place they name, and the variants.
#include "parser/numbers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "parser/cursor_fixture.h"

namespace {

using ::testing::HasSubstr;

// Runs pars_dbl and its variants over text held by a Cursor and compares the value, the text left
// unread and, for refusals, the message and column. Good text is read by a direct call; bad text
// goes through land, which turns the parser's jump into a return code. The level given to the
// Cursor picks the notation, so the same dash can end a number or open its 32nds. The last test
// checks the character table by itself.
TEST(Numbers, Values) {
  struct Case {
    const char *text;
    double value;
    const char *rest;
    // Level 0 reads a dash after digits as 32nds. For 99-162 the third digit adds 2/8 of a 32nd:
    // 99 + 16.25/32 = 99.5078125. One plus adds a half, 99 + 16.5/32 = 99.515625, and a second
    // plus a quarter more, 99 + 16.75/32.
    int32_t level;
    const char *reason;
  } cases[] = {
      {"1,234,567.89", 1234567.89, "", 1, "thousands separators"},
      {"1.5,2", 1.5, ",2", 1, "a comma after the point ends the number"},
      {"5%", 0.05, "", 1, "percent"},
      {"5% X", 0.05, " X", 1, "the cursor after the percent sign"},
      {"2.5E2", 250, "", 1, "exponent"},
      {"1D-3", 0.001, "", 1, "D exponent, negative"},
      {"1E+5", 100000, "", 1, "a plus sign in the exponent"},
      {"1E-51", 0, "", 1, "below -50 the value is 0"},
      {"-.5", -0.5, "", 1, "sign and point"},
      {"+5", 5, "", 1, "plus sign"},
      {"$ 12", 12, "", 1, "a dollar sign is a blank"},
      {"$1,000", 1000, "", 1, "dollar and separator"},
      {"3000000000", 3000000000.0, "", 1, "ten digits, no wrap"},
      {"12345678901234567", 12345678901234567.0, "", 1, "seventeen digits"},
      {"12;", 12, ";", 1, "terminator stays"},
      {"12)", 12, ")", 1, "terminator stays"},
      {"12 34", 12, "34", 1, "the cursor goes after the blank"},
      {"2(3)", 2, "(3)", 1, "a ( after digits ends the number"},
      {"5-3", 5, "-3", 1, "at level 1 a - after digits ends the number"},
      {"1.500 X", 1.5, "X", 1, "trailing zeros then a blank"},
      {"1.50%", 0.015, "", 1, "trailing zeros then percent"},
      {"1.50)", 1.5, ")", 1, "trailing zeros then a terminator"},
      {"0.000001", 1e-6, "", 1, "small decimals"},
      {"(1.5+2)", 3.5, "", 1, "a parenthesised constant expression"},
      {"(2*3), 7", 6, " 7", 1, "the expression terminator is consumed"},
      {"99-16", 99.5, "", 0, "32nds at level 0"},
      {"99-16+", 99.515625, "", 0, "half a 32nd"},
      {"99-16++", 99.5234375, "", 0, "and a quarter more"},
      {"99-162", 99.5078125, "", 0, "a third digit counts eighths"},
      {"99-16.5", 99.515625, "", 0, "decimals of the 32nds"},
      {"$ 99-08 X", 99.25, "X", 0, "32nds end at a blank"},
  };
  for (const Case &c : cases) {
    Cursor r(c.text, c.level);
    EXPECT_DOUBLE_EQ(pars_dbl(&r.deal), c.value) << c.text << ": " << c.reason;
    // The rest shows what the reader consumed: a blank straight after the number is swallowed, as
    // in "12 34", while the blank after a percent sign stays, as in "5% X".
    EXPECT_EQ(r.rest(), c.rest) << c.text << ": " << c.reason;
    EXPECT_EQ(r.deal.const_expr_mode, 0);
  }
}

TEST(Numbers, Errors) {
  struct Case {
    const char *text;
    int32_t level;
    const char *reason;
    // One-based and just past the offending word: in "  12X 4" the two blanks and three characters
    // end at column 5, so 6 is expected.
    int32_t column;
  } cases[] = {
      {"1,23", 1, "Bad comma thousands separator", 5},
      {"1,2345", 1, "Bad comma thousands separator", 7},
      {"12X", 1, "Bad character in number", 4},
      {"1.50X", 1, "Bad terminator", 6},
      {"1.0.", 1, "No number entered", 5},
      {"-+5", 1, "No number entered", 4},
      {".", 1, "No number entered", 2},
      {"  ", 1, "No number entered", 3},
      {"1.2.3", 1, "Illegal use of decimal point", 6},
      {"1E2.5", 1, "Illegal use of decimal point", 6},
      {"1E2E3", 1, "Bad power of 10 notation", 6},
      {"1.5-3", 1, "Can't mix decimal point & 32nds", 6},
      {"1E51", 1, "Power-of-10 too large", 5},
      {"2E50", 1, "Too great a power of 10", 5},
      {"99-33", 0, "32nds too large", 6},
      {"99-1623", 0, "Too many 32nds digits", 8},
      {"  12X 4", 1, "Bad character in number", 6},
  };
  for (const Case &c : cases) {
    Cursor r(c.text, c.level);
    EXPECT_EQ(r.land([&] { pars_dbl(&r.deal); }), CMO_JUMP_PARSE) << c.text;
    // Here the reason is part of the expected text, joined to the fixed prefix, so rewording a row
    // changes what is tested.
    EXPECT_THAT(r.msg(), HasSubstr(std::string("Invalid floating-point number ") + c.reason))
        << c.text;
    EXPECT_EQ(r.column(), c.column) << c.text << " (the caret goes past the offending word)";
  }
}

TEST(Numbers, ExpressionErrorsAreSyntaxErrors) {
  // The opening parenthesis hands the text to the expression reader, so the error has that
  // reader's wording and not the "Invalid floating-point number" prefix.
  Cursor r("(1+)");
  EXPECT_EQ(r.land([&] { pars_dbl(&r.deal); }), CMO_JUMP_PARSE);
  EXPECT_THAT(r.msg(), HasSubstr("Incorrect syntax at"));
  // The jump leaves the reader early. The flag lives in the deal, so one left set would carry over
  // into the next read.
  EXPECT_EQ(r.deal.const_expr_mode, 0) << "cleared on the error path too";
}

TEST(Numbers, ConstExprModeOffIsRespected) {
  Cursor r("(4)");
  r.deal.const_expr_mode_off = 1;
  EXPECT_EQ(pars_dbl(&r.deal), 4);
}

TEST(Numbers, Variants) {
  Cursor r("  -2");
  EXPECT_EQ(r.land([&] { pars_dbl_noneg(&r.deal); }), CMO_JUMP_PARSE);
  // The message quotes the whole signed word without its leading blanks.
  EXPECT_THAT(r.msg(), HasSubstr("Incorrect syntax at \"-2\". Illegal negative number"));
  struct Case {
    const char *text;
    // The variants share one signature, so a row can name its reader. NA and blank text both
    // return 0, so the value alone can't tell them from a written zero.
    double (*read)(cmop);
    double value;
    const char *rest;
  } cases[] = {
      {"NA 5", pars_dblna, 0, " 5"},
      {"   ", pars_dblna, 0, ""},
      {" ! note", pars_dblna, 0, "! note"},
      {"7", pars_dblna, 7, ""},
      {"3 COLLARS 1 2 X", pars_dblna_collars, 3, "X"},
      {"250", pars_dbl_pctfrac, 2.5, ""},
      {"7", pars_dbl_noneg, 7, ""},
  };
  for (const Case &c : cases) {
    Cursor v(c.text);
    EXPECT_DOUBLE_EQ(c.read(&v.deal), c.value) << c.text;
    EXPECT_EQ(v.rest(), c.rest) << c.text;
  }
  Cursor p("A 5% B%");
  // Moving the cursor off the start lets the last check show that it stays put. Each percent sign
  // is overwritten by a blank, not removed, so the positions in the buffer still hold.
  p.deal.rec_cursor += 1;
  pars_remove_pct_sign(&p.deal);
  EXPECT_STREQ(p.deal.rec_buf, "A 5  B ");
  EXPECT_EQ(p.rest(), " 5  B ");
}

TEST(Numbers, CharTypes) {
  // The table has an entry for each byte value; index 200 checks the half above ASCII. A digit's
  // entry is its own value, so '7' gives 7.
  uint16_t t[256];
  cm_init_char_types(t);
  EXPECT_EQ(t['7'], 7);
  EXPECT_EQ(t['$'], CMO_CT_BLANK);
  EXPECT_EQ(t['!'], CMO_CT_TERMINATOR);
  EXPECT_EQ(t[0], CMO_CT_END);
  EXPECT_EQ(t['d'], CMO_CT_EXPONENT);
  EXPECT_EQ(t['x'], CMO_CT_OTHER);
  EXPECT_EQ(t[200], CMO_CT_OTHER);
}

} // namespace
