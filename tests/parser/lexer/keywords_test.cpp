// Tests of keyword-table matching in its four modes, the hash look-up, patterns and the small
// keyword readers.
#include "parser/lexer/keywords.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "parser/lexer/cursor_fixture.h"

namespace {

using ::testing::HasSubstr;

// The same two words in both orders show that table order matters: PAYMENTS leaves S with this
// table and MENTS with the next.
const char *const kPaymentPay[] = {"PAYMENT", "PAY", nullptr};
const char *const kPayPayment[] = {"PAY", "PAYMENT", nullptr};
// The position in the table is the code returned, so FALSE and NO must come first to give 0.
const char *const kTrueFalse[] = {"FALSE", "TRUE", nullptr};
const char *const kYesNo[] = {"NO", "YES", nullptr};
// Mode 3 searches by halving, so a table used with it must be in ascending order.
const char *const kSorted[] = {"ALPHA", "BETA", "DELTA", "GAMMA", "OMEGA", nullptr};

TEST(KeywordTables, Modes) {
  struct Case {
    const char *text;
    const char *const *table;
    // Mode 0 takes an entry that begins the text, and mode 1 also consumes the rest of the token.
    // Modes 2 and 3 accept whole words only, mode 3 by binary search.
    int32_t mode;
    int32_t n;
    int32_t code;
    const char *rest;
    const char *reason;
  } cases[] = {
      {"PAYMENTS", kPaymentPay, 0, 0, 0, "S", "first prefix match in table order"},
      {"PAYMENTS", kPayPayment, 0, 0, 0, "MENTS", "the first wins, not the longest"},
      {"TRUE!X", kTrueFalse, 1, 0, 1, "", "! is no token end"},
      {"TRUEX,Y", kTrueFalse, 1, 0, 1, ",Y", "to the end of the token"},
      {"T", kTrueFalse, 1, 0, -7, "T", "a prefix of an entry is no match"},
      {"YESX", kYesNo, 2, 0, -7, "YESX", "whole word only"},
      {"YES,X", kYesNo, 2, 0, 1, ",X", "a comma is no word character"},
      {"  DELTA FORCE", kSorted, 3, 5, 2, " FORCE", "binary search"},
      {"OMEGA", kSorted, 3, 0, 4, "", "counted up to NULL"},
      {"ALPHA", kSorted, 3, 0, 0, "", "first entry"},
      {"BET", kSorted, 3, 0, -7, "BET", "no partial words"},
      {"  ZETA", kSorted, 9, 0, -7, "ZETA", "another mode is mode 0; the blanks stay consumed"},
  };
  for (const Case &c : cases) {
    Cursor r(c.text);
    // The 0 before the mode turns the error off, and -7 comes back when nothing matches; it cannot
    // be confused with a table position.
    EXPECT_EQ(pars_ith_name_from_list2(&r.deal, c.table, c.n, 0, c.mode, -7), c.code) << c.reason;
    EXPECT_EQ(r.rest(), c.rest) << c.reason;
  }
  Cursor record("YESX");
  pars_ith_name_from_list2(&record.deal, kYesNo, 0, 0, 2, -1);
  EXPECT_STREQ(record.deal.rec_buf, "YESX") << "the record text is not altered";
}

TEST(KeywordTables, NoMatchWithTheErrorFlag) {
  Cursor r("  MONTH 3");
  // MONTH is shorter than the keyword MONTHLY, and an unfinished keyword is no match. This reader
  // raises an error where the calls above return a code.
  EXPECT_EQ(r.land([&] { pars_freq_mos(&r.deal, 0); }), CMO_JUMP_PARSE);
  EXPECT_THAT(r.msg(), HasSubstr("Incorrect syntax at \"MONTH\". Not a valid keyword"));
  EXPECT_EQ(r.column(), 8);
}

TEST(KeywordTables, SmallReaders) {
  struct Case {
    const char *text;
    // The lambdas capture nothing, so they convert to this plain function pointer while fixing the
    // second argument of pars_freq_mos. In these rows 1 gives the months in a period, 3 for Q, and
    // 0 gives the periods in a year, 12 for MONTHLY.
    int32_t (*read)(cmop);
    int32_t expected;
  } cases[] = {
      {"YES", pars_yes_no, 1},
      {"NO", pars_yes_no, 0},
      {"TRUE", pars_true_false, 1},
      {"FALSEHOOD", pars_true_false, 0},
      {"COMPOUND", pars_imethod, 1},
      {"SIMPLE", pars_imethod, 0},
      {"Y", [](cmop d) { return pars_freq_mos(d, 1); }, 12},
      {"B", [](cmop d) { return pars_freq_mos(d, 1); }, 2},
      {"SEMIANNUAL", [](cmop d) { return pars_freq_mos(d, 0); }, 2},
      {"MONTHLY", [](cmop d) { return pars_freq_mos(d, 0); }, 12},
      {"Q", [](cmop d) { return pars_freq_mos(d, 1); }, 3},
  };
  for (const Case &c : cases) {
    Cursor r(c.text);
    EXPECT_EQ(c.read(&r.deal), c.expected) << c.text;
  }
}

TEST(KeywordTables, Patterns) {
  const char *const pattern[] = {"CROSS", "OVER", nullptr};
  const char *const empty[] = {nullptr};
  Cursor r("  CROSSING OVER X");
  // Each word needs to match only the start of a token: CROSS takes CROSSING, and the search for
  // OVER goes on behind it.
  EXPECT_EQ(cm_pars_pattern_matches(&r.deal, pattern), 1);
  EXPECT_EQ(r.rest(), " X");
  r.set("  CROSS UNDER");
  EXPECT_EQ(cm_pars_pattern_matches(&r.deal, pattern), 0);
  // CROSS had already matched when UNDER failed, so the cursor must go back to the start, before
  // the leading blanks.
  EXPECT_EQ(r.rest(), "  CROSS UNDER") << "all or nothing";
  EXPECT_EQ(cm_pars_pattern_matches(&r.deal, empty), 1);
}

TEST(KeywordTables, EndOfDateList) {
  struct Case {
    const char *text;
    // The end mark depends on the kind: 99 ends the list for kind 0, and 999 for kind 1. Leading
    // blanks are not skipped, so a blank before 99 hides it.
    int32_t kind;
    int expected;
  } cases[] = {{"! x", -1, 1}, {"99", 0, 1}, {"99", 1, 0}, {"999", 1, 1}, {"99", -1, 0},
               {" 99", 0, 0}};
  for (const Case &c : cases) {
    Cursor r(c.text);
    EXPECT_EQ(cm_pars_end_of_datelist(&r.deal, c.kind), c.expected) << c.text << c.kind;
  }
}

TEST(KeywordTables, Agencies) {
  EXPECT_STREQ(ocmoagency_name_mbs[0], "GNMA");
  EXPECT_STREQ(ocmoagency_name_mbs[5], "USER");
  EXPECT_STREQ(ocmoagency_name_mbs[10], "WL");
  // The position is the agency code, so an entry cannot be moved without changing what the reader
  // returns.
  EXPECT_STREQ(ocmoagency_name_mbs[99], "FHLMCMF");
  EXPECT_EQ(ocmoagency_name_mbs[100], nullptr);
  struct Case {
    const char *text;
    uint8_t category;
    int32_t code;
    const char *rest;
  } cases[] = {
      {" FNMA 5", 0, 1, " 5"}, {"GNM2", 1, 7, ""}, {"MTGX", 0, 10, "X"}, {"USER", 0, 10, ""},
      {"ACME,1", CMO_CATEGORY_WL, 10, ",1"}, {"FHLMCMF", CMO_CATEGORY_WL, 99, ""},
  };
  for (const Case &c : cases) {
    Cursor r(c.text);
    // In a deal of category WL an unknown name such as ACME is accepted as code 10 and read up to
    // the comma, while a name in the table keeps its own code, 99 for FHLMCMF. Without that
    // category, ACME is an error, as the last check shows.
    r.deal.deal_category = c.category;
    EXPECT_EQ(pars_agency(&r.deal), c.code) << c.text;
    EXPECT_EQ(r.rest(), c.rest) << c.text;
  }
  Cursor r("ACME");
  EXPECT_EQ(r.land([&] { pars_agency(&r.deal); }), CMO_JUMP_PARSE);
  EXPECT_THAT(r.msg(), HasSubstr("Not a valid keyword"));
}

} // namespace
