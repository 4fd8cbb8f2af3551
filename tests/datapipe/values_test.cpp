// Values of the datapipe: number readers with their missing-value rules, conversions between
// values and doubles, comparison codes, and the handle's message argument.
#include <gtest/gtest.h>

#include "datapipe/dp_test_util.h"

namespace {

// Checks single values rather than files: reading numbers from text, converting to and from
// double, comparing, and splitting words. The handle made here has neither data file nor format
// and serves to carry settings and the message function. Tests write settings such as char_is_na
// and key_cmp_len straight into it, and these change how later calls on that handle behave. The
// caller closes the handle, and the sink has to outlive it.
dpp bare_handle(MsgSink *sink) {
  return dp_init_datapipe(nullptr, DP_FMT_ONLY, nullptr, DP_FMT_FILE, MsgSink::fcn, sink, nullptr);
}

TEST(DatapipeValues, NumberReaders) {
  struct Case {
    const char *text;
    int char_is_na;
    double dbl;
    int32_t integer;
    const char *reason;
  };
  const Case cases[] = {
      {"NA", 0, DP_NA_DBL, DP_NA_INT, "NA is the missing marker"},
      {" NA", 0, DP_NA_DBL, DP_NA_INT, "leading blanks are skipped"},
      {"NA ", 0, DP_NA_DBL, DP_NA_INT, "the word ends at white space"},
      {"1,234.5", 0, 1234.5, 1, "atof drops thousands commas, atoi stops at them"},
      {"12a", 0, 12, 12, "trailing junk ignored without the flag"},
      {"1e3", 0, 1000, 1, "exponent read by atof"},
      {"12a", 1, DP_NA_DBL, DP_NA_INT, "a letter is NA with the flag"},
      {"1e3", 1, DP_NA_DBL, DP_NA_INT, "an exponent letter is NA with the flag"},
      {"-1.5", 1, -1.5, -1, "digits, point and minus pass the flag"},
      {"", 0, 0, 0, "an empty text reads as 0"},
  };
  MsgSink sink;
  dpp dp = bare_handle(&sink);
  ASSERT_NE(dp, nullptr);
  for (const Case &c : cases) {
    // One handle serves all rows, so the flag is set again for each row rather than carried over
    // from the one before.
    dp->char_is_na = c.char_is_na;
    EXPECT_EQ(dp_atof(dp, c.text), c.dbl) << c.reason;
    EXPECT_EQ(dp_atoi(dp, c.text), c.integer) << c.reason;
  }
  dp->char_is_na = 0;
  // Only the first 101 characters are read.
  std::string longtext(101, '1');
  longtext += "99";
  EXPECT_EQ(dp_atof(dp, longtext.c_str()), std::stod(std::string(101, '1')));
  dp_close_datapipe(&dp);
}

TEST(DatapipeValues, Conversions) {
  MsgSink sink;
  dpp dp = bare_handle(&sink);
  dataval v{};
  v.kind = DPV_CHAR;
  v.v.c = 'A';
  EXPECT_EQ(dp_dataval_to_dblval(dp, &v, nullptr), 65);
  v.v.c = '\0';
  EXPECT_EQ(dp_dataval_to_dblval(dp, &v, nullptr), DP_NA_DBL);
  // 0xE9 is 233 unsigned; as a signed 8-bit code it is 233 - 256 = -23.
  v.v.c = static_cast<char>(0xE9);
  EXPECT_EQ(dp_dataval_to_dblval(dp, &v, nullptr), -23) << "signed 8-bit code";

  dataval i{};
  i.kind = DPV_INT;
  dp_dblval_to_dataval(dp, &i, DP_NA_DBL, nullptr);
  EXPECT_EQ(i.v.i, DP_NA_INT);
  dp_dblval_to_dataval(dp, &i, -7.9, nullptr);
  EXPECT_EQ(i.v.i, -7) << "truncated toward zero";

  dataval d{};
  d.kind = DPV_DATE;
  dp_dblval_to_dataval(dp, &d, DP_NA_DBL, nullptr);
  // An empty date is stored as 0, and 0 reads back as the missing double, so the marker survives
  // the round trip.
  EXPECT_EQ(d.v.date, 0);
  EXPECT_EQ(dp_dataval_to_dblval(dp, &d, nullptr), DP_NA_DBL);

  dataval s{};
  s.kind = DPV_STRING;
  dp_set_string_dataval(dp, &s, "ABC");
  EXPECT_EQ(dp_dataval_to_dblval(dp, &s, nullptr), 0) << "a text without expression is 0";
  // The value held its own text until now. The conversion has to release it and clear the
  // ownership mark together, or a later clear would act on a text that is gone.
  dp_dblval_to_dataval(dp, &s, 42.0, nullptr);
  EXPECT_EQ(s.v.s, nullptr) << "an ordinary number empties a string value";
  EXPECT_EQ(s.owns_string, 0);

  // No kind is chosen here, so the conversion decides the kind itself and picks double.
  dataval none{};
  dp_dblval_to_dataval(dp, &none, 3.5, nullptr);
  EXPECT_EQ(none.kind, DPV_DOUBLE);
  EXPECT_EQ(none.v.d, 3.5);
  dp_close_datapipe(&dp);
}

TEST(DatapipeValues, Compare) {
  struct Case {
    uint8_t kind_a, kind_b;
    double a, b;
    int32_t expected;
    const char *name;
  };
  const Case cases[] = {
      {DPV_INT, DPV_INT, DP_NA_DBL, 5, -13, "EMPTY_CMPVAL(1)"},
      {DPV_INT, DPV_INT, 5, DP_NA_DBL, -14, "EMPTY_CMPVAL(2)"},
      {DPV_INT, DPV_INT, DP_NA_DBL, DP_NA_DBL, -15, "EMPTY_CMPVAL(BOTH)"},
      {DPV_INT, DPV_DOUBLE, 1, 1, -12, "MISMATCH_DATATYPE"},
      {DPV_BINARY, DPV_BINARY, 0, 0, -11, "BAD_DATATYPE"},
      {DPV_DOUBLE, DPV_DOUBLE, 2.5, 1.5, 1, ""},
      {DPV_DATE, DPV_DATE, 20200101, 20200102, -1, "UNEXPECTED_LT"},
      {DPV_INT, DPV_INT, 4, 4, 0, ""},
  };
  MsgSink sink;
  dpp dp = bare_handle(&sink);
  for (const Case &c : cases) {
    // Both sides are filled from doubles, so DP_NA_DBL in a row becomes the missing value of the
    // row's kind. With INT against DOUBLE both hold 1, yet the kinds are compared before the
    // numbers and the result is a mismatch.
    dataval a{}, b{};
    a.kind = c.kind_a;
    b.kind = c.kind_b;
    dp_dblval_to_dataval(dp, &a, c.a, nullptr);
    dp_dblval_to_dataval(dp, &b, c.b, nullptr);
    const int32_t r = dp_cmp_dataval(dp, &a, &b);
    EXPECT_EQ(r, c.expected) << c.name;
    // An empty name marks a row whose result has no text to check.
    if (*c.name) {
      EXPECT_STREQ(dp_cmp_fail_msg(dp, r), c.name);
    }
  }
  EXPECT_STREQ(dp_cmp_fail_msg(dp, -99), "UNKNOWN_ERROR");
  dataval a{}, b{};
  a.kind = b.kind = DPV_STRING;
  dp_set_string_dataval(dp, &a, "ABCX");
  dp_set_string_dataval(dp, &b, "ABCY");
  EXPECT_EQ(dp_cmp_dataval(dp, &a, &b), -1);
  // The texts differ only in their fourth character, so limiting the comparison to three makes
  // them equal.
  dp->key_cmp_len = 3;
  EXPECT_EQ(dp_cmp_dataval(dp, &a, &b), 0) << "prefix comparison";
  // The texts belong to the values, not to the handle, and clearing them takes the handle, so this
  // comes before the close.
  dp_clear_dataval_fld(dp, &a);
  dp_clear_dataval_fld(dp, &b);
  dp_close_datapipe(&dp);
}

// A lambda passed as a plain function pointer cannot capture, so it reports through this variable.
void *g_seen_arg = nullptr;

TEST(DatapipeValues, WordsAndMessageArgument) {
  dpp dp = dp_init_datapipe(nullptr, DP_FMT_ONLY, nullptr, DP_FMT_FILE,
                            [](void *arg, const char *) { g_seen_arg = arg; }, nullptr, nullptr);
  ASSERT_NE(dp, nullptr);
  EXPECT_THROW(dp_errdie(dp, "ERROR: x"), dp_jump);
  EXPECT_EQ(g_seen_arg, dp) << "a NULL message argument stands for the handle";
  const char *cursor = "  ab\tc  de";
  char out[32];
  // The cursor moves past each word, so successive calls walk the text. Leading blanks are
  // skipped, the result is the word's length, and 0 means the text is used up.
  EXPECT_EQ(dp_pars_word_upcase(dp, &cursor, out), 4);
  EXPECT_STREQ(out, "AB\tC") << "a tab is part of a word";
  EXPECT_EQ(dp_pars_word(dp, &cursor, out), 2);
  EXPECT_STREQ(out, "de");
  EXPECT_EQ(dp_pars_word(dp, &cursor, out), 0);
  dp_close_datapipe(&dp);
  EXPECT_EQ(dp, nullptr);
  // The first close has set the handle to null, and closing it again must be harmless.
  dp_close_datapipe(&dp);
}

} // namespace
