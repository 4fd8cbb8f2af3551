// Tests of the number reader: signs, thousands separators, decimals and their trailing zeros,
// exponents, percent, the currency sign, terminators, numbers written as expressions, the 32nds
// of the older notation, the error messages with the place they name, and the variants.
#include "parser/lexer/numbers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "parser/lexer/cursor_fixture.h"

namespace {

using ::testing::HasSubstr;

// Each case checks two results of one call, the value returned and the place where the cursor is
// left, because the next reader of a record starts from that place. A right value with the cursor
// one character off still fails.
TEST(Numbers, Values) {
  struct Case {
    const char *text;
    double value;
    const char *rest;
    // The level decides what a minus sign after digits means. At level 0 it starts 32nds, so 99-16
    // is 99 + 16/32 = 99.5, each plus sign adds half of what came before (16.5/32, then 16.75/32),
    // and a third digit counts eighths, so 99-162 is 99 + 16.25/32 = 99.5078125. At level 1 the
    // same sign ends the number, and 5-3 reads as 5.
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
    // The comparison allows a difference of a few units in the last place, since a value summed
    // digit by digit need not be the double nearest to the literal. The call must come before the
    // check of the rest, which looks at where the call left the cursor.
    EXPECT_DOUBLE_EQ(pars_dbl(&r.deal), c.value) << c.text << ": " << c.reason;
    EXPECT_EQ(r.rest(), c.rest) << c.text << ": " << c.reason;
    // The mode has to be 0 again after every case, including the parenthesised ones that go
    // through the expression reader.
    EXPECT_EQ(r.deal.const_expr_mode, 0);
  }
}

// The two exponent messages come from different conditions: 1E51 is refused for its exponent,
// while 2E50 gets a message of its own. A large negative exponent is no error at all, as 1E-51
// reads as 0 in the test above.
TEST(Numbers, Errors) {
  struct Case {
    const char *text;
    int32_t level;
    const char *reason;
    // Columns count from 1 and name the position just after the word. In "  12X 4" the two blanks
    // and three characters fill columns 1 to 5, so 6 is expected.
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
    // A parse error leaves pars_dbl by a jump that land catches and returns as a code, so there is
    // no number to look at afterwards.
    EXPECT_EQ(r.land([&] { pars_dbl(&r.deal); }), CMO_JUMP_PARSE) << c.text;
    EXPECT_THAT(r.msg(), HasSubstr(std::string("Invalid floating-point number ") + c.reason))
        << c.text;
    EXPECT_EQ(r.column(), c.column) << c.text << " (the caret goes past the offending word)";
  }
}

// The opening parenthesis sends pars_dbl into the expression reader, and an error raised there
// leaves by the same jump as an error in a plain number. Code placed after the expression call is
// skipped by that jump, so the mode must be cleared some other way.
TEST(Numbers, ExpressionErrorsAreParseErrorsWithTheLanguagesMessage) {
  Cursor r("(1+)");
  EXPECT_EQ(r.land([&] { pars_dbl(&r.deal); }), CMO_JUMP_PARSE);
  EXPECT_THAT(r.msg(), HasSubstr("Expecting a number, symbolname, or function"));
  EXPECT_EQ(r.deal.const_expr_mode, 0) << "cleared on the error path too";
}

// Setting the flag does not make a parenthesised number an error: (4) is still read as 4.
TEST(Numbers, ConstExprModeOffIsRespected) {
  Cursor r("(4)");
  r.deal.const_expr_mode_off = 1;
  EXPECT_EQ(pars_dbl(&r.deal), 4);
}

// The negative number is quoted in the message without the blanks ahead of it.
TEST(Numbers, Variants) {
  Cursor r("  -2");
  EXPECT_EQ(r.land([&] { pars_dbl_noneg(&r.deal); }), CMO_JUMP_PARSE);
  EXPECT_THAT(r.msg(), HasSubstr("Incorrect syntax at \"-2\". Illegal negative number"));
  struct Case {
    const char *text;
    // The variants share one signature, which lets a single table drive them. NA and a record with
    // no data both give 0, so a caller can't tell them from a real zero by the value. The collars
    // variant also consumes the word and its two numbers, and the percent-fraction variant divides
    // by 100, so 250 becomes 2.5.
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
  // The cursor is put behind the A to show that it stays there. Each percent sign is overwritten
  // with a blank and not taken out, so the record keeps its length and positions in it stay valid.
  p.deal.rec_cursor += 1;
  pars_remove_pct_sign(&p.deal);
  EXPECT_STREQ(p.deal.rec_buf, "A 5  B ");
  EXPECT_EQ(p.rest(), " 5  B ");
}

// Plain decimal numbers take a short path of their own; every other notation takes the general
// reader. An exponent of 0 changes no value but always sends the number down the general
// reader, so a number read with and without "E0" before its terminator must give the same
// double bit for bit, the same rest of the record, or the same error.
struct NumberOutcome {
  // 0 when the reader returned normally, otherwise the code of the jump that ended it.
  int jump;
  // The value as raw bits, so that -0 and 0 differ and no rounding tolerance applies. It stays 0
  // after an error.
  uint64_t bits;
  std::string rest;
  std::string reason; // the message from the reason on, for errors
};

// The outcome starts out zeroed and only the fields that apply are filled in, so two failed reads
// compare equal in value and rest, and two good reads compare equal in reason.
NumberOutcome read_number_outcome(const std::string &text) {
  Cursor r(text.c_str(), 1);
  NumberOutcome out{};
  double value = 0;
  out.jump = r.land([&] { value = pars_dbl(&r.deal); });
  if (out.jump == 0) {
    out.bits = std::bit_cast<uint64_t>(value);
    out.rest = r.rest();
  } else {
    const std::string msg = r.msg();
    // The part of the message ahead of the reason quotes the offending word, which contains E0 in
    // one of the two reads, so it is cut off before comparing. A message without the phrase is
    // kept whole.
    const size_t at = msg.find("Invalid floating-point number");
    out.reason = at == std::string::npos ? msg : msg.substr(at);
  }
  return out;
}

// For the number 1,234.5 and the terminator ) this reads "1,234.5)" and "1,234.5E0)". The
// assertion on the jump code returns from this helper only, so the calling loop goes on to its
// next pair.
void expect_same_as_general_reader(const std::string &number, const std::string &terminator) {
  const NumberOutcome fast = read_number_outcome(number + terminator);
  const NumberOutcome general = read_number_outcome(number + "E0" + terminator);
  const std::string text = "\"" + number + terminator + "\"";
  ASSERT_EQ(fast.jump, general.jump) << text;
  EXPECT_EQ(fast.bits, general.bits) << text;
  EXPECT_EQ(fast.rest, general.rest) << text;
  EXPECT_EQ(fast.reason, general.reason) << text;
}

TEST(Numbers, PlainNumbersReadAsTheGeneralReaderReadsThem) {
  // Malformed numbers belong here too, since both paths must refuse them for the same reason. The
  // two built strings of zeros ending in 1 have 255 and 256 decimal places.
  const std::vector<std::string> edges = {
      "0", "-0", "+0", "0.0", "-0.0", ".5", "-.5", "5.", "0.1", "0.3", "0.7", "2.675", "1.005",
      "999999999999999", "9999999999999999", "123456789012345.6789", "1,234,567.890123",
      "1,000", "12,345,678", "0.000000000000000000001", "0.98765", "357", "100.5", "400.125",
      "4503599627370495.5", "0.1234567890123456789", "1.0000000000000000000001",
      "$ 12", " $1,234.5", "-1,234.5", "7.50", "7.500000", "1,23", "1,2345", ",123", ".",
      "-", "+", "-+5", "1.2.3", "1.50X", "12X", "1.0.",
      "0." + std::string(254, '0') + "1", "0." + std::string(255, '0') + "1",
      "1." + std::string(300, '7'),
      // The first three decimal places come from a table, the rest from the running sum.
      "0.001", "0.010", "0.100", "0.0001", "0.0005", "9.999", "9.9999", "0.9995", "5.25",
      "123.4560", "0.000", "0.0000",
      // Thousands groups at the limit of the exact integer part and past it.
      "999,999,999,999,999", "999,999,999,999,999.5", "1,234,567,890,123,456",
      "12,345,678,901,234,567,890", "1,234,5678", "1,234,", "1,234,.5"};
  // Some of these are more than ends: a percent sign divides the value by 100, and ",5" after bare
  // digits is a bad thousands group, while after a decimal point it ends the number.
  const std::vector<std::string> terminators = {"",   " X", "\t1", "%", "% Y", ";", ")", "!",
                                                ":",  "*",  "/",   "[", "]",   "(2)", ",5"};
  for (const std::string &n : edges)
    for (const std::string &t : terminators) expect_same_as_general_reader(n, t);

  // Random numbers: signs, long and short integer parts (with and without thousands
  // separators), decimal parts with runs of zeros.
  std::mt19937 gen(20240611);
  // Gives 0 to n - 1; n must be above 0 because it is the divisor.
  auto pick = [&gen](int n) { return static_cast<int>(gen() % static_cast<unsigned>(n)); };
  // Each digit is forced to 0 with a chance of zero_weight in ten and is otherwise drawn from all
  // ten digits. A weight of 2 gives zeros 28% of the time, a weight of 9 gives 91%.
  auto digits = [&](int n, int zero_weight) {
    std::string d;
    for (int i = 0; i < n; ++i)
      d += pick(10) < zero_weight ? '0' : static_cast<char>('0' + pick(10));
    return d;
  };
  for (int i = 0; i < 20000; ++i) {
    // The bound 6 is the length of this list and has to change with it. The empty prefix is listed
    // twice, so a third of the numbers have none.
    std::string n = std::vector<std::string>{"", "", " ", "$", "-", "+"}[pick(6)];
    std::string ipart = digits(pick(18), 2);
    if (pick(4) == 0 && ipart.size() > 3) {
      std::string grouped;
      // The first group takes the digits left over from groups of three, or a full three when
      // nothing is left over, since an empty head would start the number with a comma. 1234567 has
      // a head of 1 and becomes 1,234,567.
      const size_t head = ipart.size() % 3 ? ipart.size() % 3 : 3;
      grouped = ipart.substr(0, head);
      for (size_t k = head; k < ipart.size(); k += 3) grouped += "," + ipart.substr(k, 3);
      ipart = grouped;
    }
    n += ipart;
    // A number needs digits or a point: a bare "(" would start an expression instead.
    if (ipart.empty() || pick(3) != 0) n += "." + digits(pick(24), pick(10));
    // The bound 15 is the number of terminators listed above; a longer list needs a larger bound
    // for its last entries to be drawn.
    expect_same_as_general_reader(n, terminators[static_cast<size_t>(pick(15))]);
    // HasFailure covers the whole test, so a mismatch among the edges above also ends this loop
    // after its first number.
    if (HasFailure()) break;
  }
}

TEST(Numbers, PlainNumberEnds) {
  struct Case {
    const char *text;
    double value;
    const char *rest;
  } cases[] = {
      {"2+3", 2, "+3"},        {"2.5+3", 2.5, "+3"},  {"1.5,2", 1.5, ",2"},
      {"7.25% X", 0.0725, " X"}, {"-0", -0.0, ""},     {"12\t34", 12, "34"},
      // Decimals are summed digit by digit, so 0.3 is 3 x 0.1 and not the double nearest 0.3.
      {"0.3", 0.30000000000000004, ""}, {"1,000.5 X", 1000.5, "X"},
  };
  for (const Case &c : cases) {
    Cursor r(c.text, 1);
    const double v = pars_dbl(&r.deal);
    // Comparing bits tells -0.0 from 0.0, which == calls equal, and allows no error in the last
    // place, unlike the table of values at the top.
    EXPECT_EQ(std::bit_cast<uint64_t>(v), std::bit_cast<uint64_t>(c.value)) << c.text;
    EXPECT_EQ(r.rest(), c.rest) << c.text;
  }
}

// A digit's entry is its own value, so one lookup both classifies the character and yields the
// digit. The dollar sign is classed as a blank, which is why "$ 12" reads as 12, and a lower-case
// d marks an exponent too.
TEST(Numbers, CharTypes) {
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
