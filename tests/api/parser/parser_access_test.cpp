// The public parser access on an opened fixture deal: a caller's text parsed keyword by keyword
// on a parser without a file, the records of a file read with NEXT, moved back with fseek and read
// again, expressions parsed and evaluated with a caller's symbol, the ten slots, and the
// refusals with their messages and the caller's error callback.
#include "api/ocmo_parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/ocmo_deal.h"

namespace {

const std::string kParserDir = std::string(OCMO_TEST_DATA) + "/api/parser";
const std::string kRecords = kParserDir + "/records.txt";

// The fixture deal PARSDEAL (a plain deal that defines the macro #RATE).
struct ParsDeal : OpenedDeal {
  ParsDeal() : OpenedDeal("PARSDEAL", kParserDir + " " + kParserDir) {}
};

// What the caller's error callback was told, call by call.
struct Reported {
  int32_t recno;
  int32_t column;
  std::string fname, text1, text2, text3;
};
std::vector<Reported> g_reported;

int32_t record_error(OCMO *, int32_t recno, int32_t column, char *fname, char *t1, char *t2,
                     char *t3) {
  g_reported.push_back({recno, column, fname, t1, t2, t3});
  return 0;
}

// One keyword at a cursor into a caller's text, the command copied so that it may be written.
void *run(OCMO *h, int32_t parser, char **cursor, const std::string &command) {
  std::vector<char> text(command.begin(), command.end());
  text.push_back('\0');
  return ocmo_parser(h, parser, cursor, text.data(), 0, 0);
}

int32_t as_int(void *result) {
  int32_t v = 0;
  std::memcpy(&v, result, sizeof v);
  return v;
}

} // namespace

TEST(ParserAccess, CallerTextsParsedKeywordByKeyword) {
  ParsDeal o;
  ASSERT_NE(o.h, nullptr);
  const int32_t p = ocmo_parser_open(o.h, nullptr, 200, nullptr);
  ASSERT_EQ(p, 0);
  struct Case {
    const char *text;
    const char *command;
    int32_t value;     // the int result
    const char *rest;  // the text left after the cursor
    const char *reason;
  };
  const Case cases[] = {
      {"12 34", "INT", 12, " 34", "the cursor stops at the blank after the number"},
      {"  -7,", "LONG", -7, ",", "LONG reads as INT does"},
      {"20240115 X", "DATE", 20240115, " X", "a date YYYYMMDD"},
      {"1/15/2024", "DATE", 20240115, "", "month/day/year"},
      {"Q 1", "FREQ", 4, " 1", "a quarterly frequency letter"},
      {"QUARTERLY", "FREQ", 4, "", "the word"},
      {"SEMIANNUAL", "FREQ", 2, "", "two payments a year"},
      {"MTG", "AGENCY", 10, "", "MTG is agency 10"},
      {"DUMMY", "INDEX", -999, "", "the placeholder index"},
      {":SEASONED", "WALA", 30, "", "a seasoned loan age"},
      {":17 Y", "WALA", 17, " Y", "a loan age"},
      {"17", "WALA", -999, "17", "no colon, no age"},
      {"  ", "EOR", 0, "  ", "blanks are still text"},
      {"", "EOR", 1, "", "the end of the text"},
      {"  KEY 1", "CHECK KEY", 1, "KEY 1", "the text follows; only the blanks are passed"},
      {"KEX", "CHECK KEY", 0, "KEX", "the text does not follow"},
      {"KEY 1", "MAYBE KEY", 1, " 1", "consumed when it follows"},
      {"KEX", "MAYBE KEY", 0, "KEX", "left when it does not"},
  };
  for (const Case &c : cases) {
    std::string text = c.text;
    char *cursor = text.data();
    void *result = run(o.h, p, &cursor, c.command);
    ASSERT_NE(result, nullptr) << c.reason << ": " << o.last_error();
    EXPECT_EQ(as_int(result), c.value) << c.reason;
    EXPECT_STREQ(cursor, c.rest) << c.reason;
  }
}

TEST(ParserAccess, NumbersNamesAndStringsAtACallersCursor) {
  ParsDeal o;
  ASSERT_NE(o.h, nullptr);
  const int32_t p = ocmo_parser_open(o.h, nullptr, 200, nullptr);
  std::string text = "6.25 ABC_1 next \"Quoted\" 'single' plain 1.5 2 NA 3 4 5";
  char *cursor = text.data();
  double d = 0;
  std::memcpy(&d, run(o.h, p, &cursor, "DBL"), sizeof d);
  EXPECT_DOUBLE_EQ(d, 6.25);
  EXPECT_STREQ(static_cast<char *>(run(o.h, p, &cursor, "NAME")), "ABC_1");
  EXPECT_NE(run(o.h, p, &cursor, "EXACT next"), nullptr);
  auto *quoted = static_cast<char *>(run(o.h, p, &cursor, "STRING"));
  ASSERT_NE(quoted, nullptr);
  EXPECT_STREQ(quoted, "Quoted");
  auto *single = static_cast<char *>(run(o.h, p, &cursor, "STRING"));
  ASSERT_NE(single, nullptr);
  EXPECT_STREQ(single, "single");
  // No quote follows: no string and no error.
  EXPECT_EQ(run(o.h, p, &cursor, "STRING"), nullptr);
  EXPECT_EQ(run(o.h, p, &cursor, "CASESTR"), nullptr);
  EXPECT_EQ(ocmo_errinfo(o.h), nullptr);
  EXPECT_STREQ(static_cast<char *>(run(o.h, p, &cursor, "NAME")), "plain");
  float hist[6] = {};
  std::memcpy(hist, run(o.h, p, &cursor, "PREPHIST"), sizeof hist);
  const float expected[6] = {1.5f, 2.0f, 99999.0f, 3.0f, 4.0f, 5.0f};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(hist[i], expected[i]) << "value " << i;
  cmop deal = o.deal();
  orvexsys_free(quoted, 0, &deal->ctx);
  orvexsys_free(single, 0, &deal->ctx);
}
