// History header records both ways, the FHLMC prefix rule, CUSIP-table records by agency, and
// the CUSIP-table keys by file type with their fatal refusals.
#include "pooldata/history/header_records.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "util/calendar.h"
#include "util/fatal_stop.h"

namespace {

// Records and keys are written out as text and compared column by column with what the readers
// fill in and the writers produce. Header records go both ways: one is read from a literal, others
// are written and read back through the same reader. CUSIP-table records are cut up by agency, and
// the keys are built by file type into a caller's buffer. Dates on the pool record are month
// counts with January as 0, which the helper here computes for the expected values. Refused file
// types and agencies end the program, so they are tested in a child process.
int32_t month_count(int32_t year, int32_t month) { return year * 12 + month - 1; }

TEST(HistoryHeader, RecordReadsIntoThePoolRecord) {
  //                       pool  net  issumatu wac wam balance     cusip    prefix
  const std::string rec = "123456 650099120501 7250360   100000000313579ABCCL";
  // Fields are found by column alone, so one lost or extra blank would shift all that follow it.
  ASSERT_EQ(rec.size(), 50u);
  mpl m{};
  pool_read_mpl_telhist_header(&m, rec.c_str());
  EXPECT_EQ(m.mpl_poolnum_value, 123456);
  EXPECT_DOUBLE_EQ(m.mpl_curnet, 6.5) << "a space and 6500";
  // Two-digit years fall in two centuries here: 99 is read as 1999 and 05 as 2005.
  EXPECT_EQ(m.mpl_issue_month, month_count(1999, 12)) << "9912";
  EXPECT_EQ(m.mpl_matur_month, month_count(2005, 1)) << "0501";
  EXPECT_DOUBLE_EQ(m.mpl_origwac, 7.25);
  EXPECT_EQ(m.mpl_origwam, 360);
  // The balance is in cents: 100000000 stands for 1000000.00.
  EXPECT_DOUBLE_EQ(m.mpl_origbal, 1000000.00);
  EXPECT_STREQ(m.mpl_cusip, "313579ABC");
  EXPECT_STREQ(m.mpl_prefix, "CL");
}

TEST(HistoryHeader, FhlmcPrefixComesFromThePoolNumber) {
  struct Case {
    const char *poolnum;
    const char *prefix_field;
    const char *prefix;
    const char *state;
  };
  // The prefix is taken from the start of the pool number, with the zero of G0 turned into the
  // letter O. The prefix field of the record is not used for it; a GG there goes to the state,
  // while AB leaves the state empty.
  const Case cases[] = {
      {"G01234", "GG", "GO", "GG"},
      {"360123", "GG", "36", "GG"},
      {"360123", "AB", "36", ""},
  };
  for (const Case &c : cases) {
    // The record's own number stays 360123 in every case, so GO can only come from the
    // connection's pool number.
    std::string rec = "360123 650099120501 7250360   100000000313579ABC";
    rec += c.prefix_field;
    mpl m{};
    char state[6] = {};
    std::string number = c.poolnum;
    m.mpl_agency = MPL_FHLMC;
    m.mpl_poolnum = number.data();
    m.mpl_state = state;
    pool_read_mpl_telhist_header(&m, rec.c_str());
    EXPECT_STREQ(m.mpl_prefix, c.prefix) << c.poolnum << " " << c.prefix_field;
    EXPECT_STREQ(state, c.state) << c.poolnum << " " << c.prefix_field;
  }
}

TEST(HistoryHeader, WrittenRecordsReadBack) {
  struct Case {
    const char *poolnum;
    const char *cusip;
    const char *prefix;
    const char *text;
  };
  // In the second case both fields are one character short, and each is left out whole rather than
  // padded, so the last 11 columns are blank.
  const Case cases[] = {
      {"123456", "313579ABC", "CL", "123456 650099120501 7250360   100000000313579ABCCL"},
      {"123456", "313579AB", "C", "123456 650099120501 7250360   100000000           "},
  };
  for (const Case &c : cases) {
    mpl m{};
    std::string number = c.poolnum;
    m.mpl_poolnum = number.data();
    m.mpl_curnet = 6.5;
    m.mpl_issue_month = month_count(1999, 12);
    m.mpl_matur_month = month_count(2005, 1);
    m.mpl_origwac = 7.25;
    m.mpl_origwam = 360;
    m.mpl_origbal = 1000000;
    std::strcpy(m.mpl_cusip, c.cusip);
    std::strcpy(m.mpl_prefix, c.prefix);
    // One byte more than the record, zeroed, so that the text ends whether or not the writer adds
    // a terminator.
    char buffer[51] = {};
    EXPECT_EQ(pool_write_telhist_header(&m, 0, buffer), 0);
    EXPECT_EQ(std::string(buffer, 50).substr(0, 39), std::string(c.text).substr(0, 39));
    EXPECT_EQ(std::string(buffer + 39, 11), std::string(c.text + 39, 11))
        << "a CUSIP under 9 characters or a prefix under 2 leave spaces";
    mpl back{};
    pool_read_mpl_telhist_header(&back, buffer);
    EXPECT_DOUBLE_EQ(back.mpl_origbal, 1000000);
    EXPECT_EQ(back.mpl_issue_month, m.mpl_issue_month);
  }
}

TEST(CusipTable, RecordsByAgency) {
  struct Case {
    int32_t agency;
    const char *record;
    const char *cusip, *name, *name2;
  };
  // Agency decides how the rest of the record after the CUSIP is split. The first case gives 8
  // characters to the name and the remainder to the second name. Others set the second name to 1,
  // and the last agency reads nothing at all.
  const Case cases[] = {
      {MPL_FNMA, "31371KAB3FN123456CL  1234", "31371KAB3", "FN123456", "CL  1234"},
      {MPL_FHLMC, "3128KAAB1G01234   ", "3128KAAB1", "G01234", "1"},
      {MPL_BDC, "ABCD1234", "ABCD1234", "BDC#ABCD1234", "1"},
      {MPL_GNMA, "36200AAB1whatever", "", "", ""},
  };
  for (const Case &c : cases) {
    mpl m{};
    char name[32] = {}, name2[32] = {};
    m.mpl_agency = c.agency;
    m.cusiptbl_name = name;
    m.cusiptbl_name2 = name2;
    std::string rec = c.record;
    // Padded to 32 characters so that reading fixed columns stays inside the short records.
    rec.resize(32, ' ');
    pool_read_mpl_cusiptbl(&m, rec.c_str());
    EXPECT_STREQ(m.mpl_cusip, c.cusip) << c.record;
    EXPECT_STREQ(name, c.name) << "trailing blanks are stripped";
    EXPECT_STREQ(name2, c.name2) << c.record;
  }
  mpl m{};
  char name[32] = {};
  m.mpl_agency = MPL_FNMA;
  // The second buffer is left null by the initialisation.
  m.cusiptbl_name = name;
  pool_read_mpl_cusiptbl(&m, "31371KAB3FN123456CL  1234");
  EXPECT_STREQ(m.mpl_cusip, "") << "nothing is read without both name buffers";
}

TEST(CusipTable, KeysByFileType) {
  struct Case {
    int32_t agency, file_type;
    const char *cusip, *poolnum;
    int32_t end;
    const char *key;
  };
  // Types 0 and 1 take 9 characters of CUSIP, a 4-character tag and 6 of the number, 19 in all.
  // Types 2 and 3 have a 2-character tag and end at 17, and type 4 has no CUSIP and ends at 10.
  // The last case shows a short CUSIP leaving its gap unfilled and a seventh digit being dropped.
  const Case cases[] = {
      {MPL_FNMA, 0, "31371KAB3", "123456", 19, "31371KAB3FNM#123456"},
      {MPL_GNM2, 1, "36200AAB1", "654321", 19, "36200AAB1GN2#654321"},
      {MPL_FHLMC, 2, "3128KAAB1", "G01234", 17, "3128KAAB1G#G01234"},
      {MPL_FNMA, 3, "31371KAB3", "123456", 17, "31371KAB3D#123456"},
      {MPL_FHEY, 4, "31371KAB3", "123456", 10, "FHE#123456"},
      {MPL_FNMA, 0, "3137", "1234567", 19, "3137xxxxxFNM#123456"},
  };
  for (const Case &c : cases) {
    mpl m{};
    std::string number = c.poolnum;
    m.mpl_agency = c.agency;
    m.mpl_poolnum = number.data();
    std::strcpy(m.mpl_cusip, c.cusip);
    char buffer[32];
    // The filler makes columns that the writer skips visible in the key.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(pool_write_mpl_cusiptbl(&m, buffer, c.file_type), c.end) << c.key;
    EXPECT_EQ(std::string(buffer, c.end), c.key) << "uncovered bytes keep the caller's";
    // The terminator is at index 19 even for the shorter keys, so a caller needs at least 20 bytes
    // and must use the returned end.
    EXPECT_EQ(buffer[19], '\0');
  }
}

// The fatal stop reports through the process-wide error function; in the dying child it writes
// the message where the death test reads it.
void message_to_stderr(const char *message, int) { std::fprintf(stderr, "%s\n", message); }

TEST(CusipTableDeathTest, BadFileTypeOrAgencyEndsTheProgram) {
  struct Case {
    int32_t agency, file_type;
    const char *message;
  };
  // Which agencies are refused depends on the file type, hence a separate message for types 2 and
  // 3.
  const Case cases[] = {
      {MPL_FNMA, 5, "bad Cusip File Type!"},
      {MPL_BDC, 2, "bad agency for MGP!"},
      {MPL_GNM2, 3, "bad agency for DUS!"},
      {42, 0, "bad agency!"},
  };
  for (const Case &c : cases) {
    mpl m{};
    m.mpl_agency = c.agency;
    char buffer[32] = {};
    // The statement runs in a child process, so the error function set inside it does not carry
    // over to the other tests.
    EXPECT_EXIT(
        {
          gDeadErrdieFcn = message_to_stderr;
          pool_write_mpl_cusiptbl(&m, buffer, c.file_type);
        },
        testing::ExitedWithCode(1), std::string("POOL_WRITE_MPL_CUSIPTBL: ") + c.message);
  }
}

} // namespace
