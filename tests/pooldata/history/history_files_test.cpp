// Pool history data files: the form and version of a file from its head, the history root of a
// directory, the cell encodings both ways, the patched WALA of version-0 GNMA records, and the
// record reader with its factor rules.
#include "pooldata/history/history_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace {

// A connection with its buffers, as the connectors' creation makes it.
struct Conn {
  char msgbuf[kMplMsgBufSize] = {};
  char dir[1026] = {};
  double factor[60] = {}, wac[60] = {};
  int32_t wam[60] = {}, wala[60] = {};
  mpl m{};
  // The pointers in m refer to the arrays of this same object, so a Conn must stay where it was
  // built: a copy would still write into the buffers of the original.
  Conn() {
    m.mpl_msg = msgbuf;
    m.mpl_pathbuf = dir;
    m.mpl_factors = factor;
    m.mpl_hist_curwac = wac;
    m.mpl_hist_curwam = wam;
    m.mpl_hist_curwala = wala;
    m.mpl_want_hist = 1;
  }
};

// Months counted as one running number, the form of the as-of and issue month fields: May 2024 is
// 2024 * 12 + 4 = 24292, and subtracting two values gives the months between them.
int32_t month_count(int32_t year, int32_t month) { return year * 12 + month - 1; }

TEST(HistoryVersion, FileHeadGivesFormAndVersion) {
  struct Case {
    // Six characters where a record has its pool number, three digits of version, one digit for
    // the scrambled form and two of as-of month: 000000 000 1 12 is version 0, scrambled,
    // December.
    const char *head;
    int32_t agency;
    int32_t asof_month;
    int32_t start_version; // the slot's version before the check
    int32_t rc;
    int32_t version;
    int32_t scramble, asof_mm, poolpipe;
    const char *message;
    const char *why;
  };
  // Lifts each head over the 30-byte limit below which a file counts as version 0; the shortest,
  // 12 characters, becomes 52 bytes.
  const std::string pad(40, ' ');
  const Case cases[] = {
      {"000000001005", MPL_FNMA, month_count(2024, 5), 0, 0, 1, 0, 5, 0, "", "version line 001"},
      {"000000000112", MPL_FNMA, month_count(2024, 5), 0, 0, 0, 1, 12, 0, "", "scrambled, version 000"},
      {"000000000012", MPL_FHLMC, month_count(1992, 1), 0, 0, 1, 0, 12, 0, "",
       "FHLMC version 0 from January 1992 is version 1"},
      {"000000000012", MPL_FHLMC, month_count(1991, 12), 0, 0, 0, 0, 12, 0, "",
       "FHLMC before 1992 stays version 0"},
      {"! POOLPIPE: x", MPL_FNMA, 0, 0, 0, 0, 0, 0, 1, "", "POOLPIPE form keeps its version"},
      {"! POOLPIPE: x", MPL_FHLMC, month_count(2000, 1), 0, 0, 1, 0, 0, 1, "",
       "POOLPIPE form gets the FHLMC default"},
      {"123456 no version line", MPL_GNMA, 0, 1, 0, 0, 0, 0, 0, "", "no version line is version 0"},
      {"000000002000", MPL_FNMA, 0, 0, 1, 2, 0, 0, 0,
       "MBSPOOL data format 2 not supported in this version", "version 2 is refused"},
  };
  TempDir dir("pp45_hist_version");
  for (const Case &c : cases) {
    Conn conn;
    conn.m.mpl_agency = c.agency;
    conn.m.mpl_asof_month = c.asof_month;
    mplfile slot{};
    std::string name = "h.dat";
    dir.put(name, std::string(c.head) + pad);
    // The slot holds bare pointers into dir_text and name, so both strings must live until the
    // check has read the file.
    std::string dir_text = dir.dir.string();
    slot.mplfile_dir = dir_text.data();
    slot.mplfile_name = name.data();
    slot.mplfile_version = c.start_version;
    EXPECT_EQ(telhist_format_version(&conn.m, &slot), c.rc) << c.why;
    EXPECT_EQ(slot.mplfile_version, c.version) << c.why;
    EXPECT_EQ(slot.mplfile_new_version, c.scramble) << c.why;
    EXPECT_EQ(slot.mplfile_asof_mm, c.asof_mm) << c.why;
    EXPECT_EQ(slot.mplfile_is_poolpipe, c.poolpipe) << c.why;
    EXPECT_EQ(slot.mplfile_fp, nullptr) << "the file is closed after the check";
    EXPECT_STREQ(conn.msgbuf, c.message) << c.why;
  }
}

TEST(HistoryVersion, ShortMissingAndHeaderFiles) {
  TempDir dir("pp45_hist_short");
  std::string dir_text = dir.dir.string();
  std::string short_name = "s.dat", header_name = "p.hdr", missing = "none.dat";
  // Characters seven to nine would read as version 001 and the slot also starts at 1, so the 0 can
  // only come from the length rule.
  dir.put(short_name, "000000001");
  dir.put(header_name, "000000001000" + std::string(40, ' '));
  Conn conn;
  mplfile slot{};
  slot.mplfile_dir = dir_text.data();
  slot.mplfile_name = short_name.data();
  slot.mplfile_version = 1;
  EXPECT_EQ(telhist_format_version(&conn.m, &slot), 0);
  EXPECT_EQ(slot.mplfile_version, 0) << "a file shorter than 30 bytes is version 0";
  slot.mplfile_name = header_name.data();
  EXPECT_EQ(telhist_header_format_version(&conn.m, &slot), 1) << "headers know only version 0";
  EXPECT_STREQ(conn.msgbuf, "MBSPOOL header format 1 not supported in this version");
  Conn conn2;
  slot.mplfile_name = missing.data();
  EXPECT_EQ(telhist_format_version(&conn2.m, &slot), 1);
  EXPECT_EQ(std::string(conn2.msgbuf), "can't open file " + dir_text + "/none.dat");
  EXPECT_EQ(conn2.m.mpl_msg_flag, 1);
}

TEST(HistoryPath, CutBackToTheHistoryRoot) {
  struct Case {
    const char *dir;
    int32_t rc;
    const char *cut;
  };
  // The last MBSPOOLS in the path wins, in capitals or small letters; HISTORY wins over a TELHIST
  // below it; with neither, an O: drive is itself the root. A path with none of these gives 27 and
  // stays as it was.
  const Case cases[] = {
      {"/data/MBSPOOLS/2024/05", 0, "/data/MBSPOOLS"},
      {"/a/MBSPOOLS/b/MBSPOOLS/c", 0, "/a/MBSPOOLS/b/MBSPOOLS"},
      {"/data/mbspools/x", 0, "/data/mbspools"},
      {"/data/HISTORY/TELHIST/x", 0, "/data/HISTORY"},
      {"/data/TELHIST/x", 0, "/data/TELHIST"},
      {"O:/pools/x", 0, "O:"},
      {"/data/pools", 27, "/data/pools"},
  };
  for (const Case &c : cases) {
    Conn conn;
    std::strcpy(conn.dir, c.dir);
    EXPECT_EQ(pool_telhist_adjust_path(&conn.m), c.rc) << c.dir;
    EXPECT_STREQ(conn.dir, c.cut) << c.dir;
    const std::string message = c.rc ? std::string("ERROR: bad path for HISTORY, ") + c.dir + "\n" : "";
    EXPECT_EQ(std::string(conn.msgbuf), message) << c.dir;
  }
}

TEST(HistoryCells, WrittenTextAndValuesReadBack) {
  struct Case {
    int32_t version;
    double factor, wac;
    int32_t wam, wala;
    // Nine digits of factor in units of 1e-8, five characters of WAC in thousandths padded with a
    // blank, three digits of WAM and, in version 1, three of WALA: a WAC of 7.125 becomes a blank
    // and 7125.
    const char *text;
    double read_factor; // the cell as read, before the record reader's factor rules
    int32_t read_wala;
  };
  // Nine zeros mean no data, which is what a negative factor writes. A true zero and a tiny factor
  // such as 5e-9 are therefore raised to the last digit, 000000001, so that a month paid down
  // stays distinct from a month without data.
  const Case cases[] = {
      {0, 0.12345678, 7.125, 357, 0, "012345678 7125357", 0.12345678, 999},
      {0, 1.0, 10.5, 5, 0, "10000000010500005", 1.0, 999},
      {0, -0.5, 7.0, 300, 0, "000000000 7000300", 0.0, 999},
      {0, 0.0, 7.0, 300, 0, "000000001 7000300", 1e-8, 999},
      {0, 5e-9, 7.0, 300, 0, "000000001 7000300", 1e-8, 999},
      {1, 0.5, 6.25, 240, 120, "050000000 6250240120", 0.5, 120},
      {1, 0.5, 6.25, 240, -1, "050000000 6250240999", 0.5, 999},
  };
  for (const Case &c : cases) {
    Conn conn;
    char cell[32] = {};
    ASSERT_EQ(pool_write_telhist_cell(&conn.m, c.version, cell, c.factor, c.wac, c.wam, c.wala), 0);
    EXPECT_STREQ(cell, c.text) << c.factor;
    mplfile slot{};
    slot.mplfile_version = c.version;
    // The read moves this pointer past one cell, 9 + 5 + 3 = 17 characters or 20 with the WALA, so
    // it ends where the next cell of a record would start.
    const char *cursor = cell;
    double factor, wac;
    int32_t wam, wala;
    pool_read_telhist_cell(&conn.m, &slot, &cursor, &factor, &wac, &wam, &wala);
    EXPECT_EQ(cursor - cell, c.version ? 20 : 17);
    EXPECT_DOUBLE_EQ(factor, c.read_factor) << c.text;
    EXPECT_DOUBLE_EQ(wac, c.wac) << c.text;
    EXPECT_EQ(wam, c.wam) << c.text;
    EXPECT_EQ(wala, c.read_wala) << c.text;
  }
  Conn conn;
  char cell[32] = "untouched";
  EXPECT_EQ(pool_write_telhist_cell(&conn.m, 2, cell, 1, 1, 1, 1), 1);
  EXPECT_STREQ(cell, "untouched");
  EXPECT_STREQ(conn.msgbuf, "HISTORY data format 2 not supported in this version");
}

// A version-0 record: pool number, twelve 17-character cells and two trailing bytes.
std::string v0_record(const std::vector<double> &factors, const std::vector<double> &wacs) {
  Conn conn;
  // 6 + 12 * 17 + 2 = 212 characters, January's cell first.
  std::string rec(212, ' ');
  rec.replace(0, 6, "123456");
  // Both vectors need twelve elements. The WAM falls by one a month, from 300 in January to 289 in
  // December, so a test can tell from the term which cell was read.
  for (int i = 0; i < 12; ++i)
    pool_write_telhist_cell(&conn.m, 0, rec.data() + 6 + 17 * i, factors[i], wacs[i], 300 - i, 0);
  return rec;
}

TEST(HistoryCells, PatchedWalaWrittenAndReadByMonth) {
  std::vector<double> wacs(12, 7.0);
  for (int i = 7; i < 12; ++i) wacs[i] = 0; // months 8 to 12 carry no WAC
  std::vector<double> factors(12, 0.5);
  factors[7] = -1; // month 8 has no data: its nine zeros must stay
  std::string rec = v0_record(factors, wacs);
  const std::string before = rec;
  Conn conn;
  // The age goes into the WAC field of the first month whose WAC is zero, here month 8, although
  // months 9 to 12 have a zero WAC too. Factor and WAM of that cell, nine zeros and 293, must
  // survive.
  pool_write_patched_wala(&conn.m, rec.data(), 5, 40);
  EXPECT_EQ(rec.substr(6 + 17 * 7, 17), "000000000990552" "93") << "99.055 in month 8's WAC field";
  EXPECT_EQ(rec.substr(0, 6 + 17 * 7), before.substr(0, 6 + 17 * 7));
  EXPECT_EQ(rec.substr(6 + 17 * 8), before.substr(6 + 17 * 8)) << "only one cell changes";
  mplfile slot{};
  slot.mplfile_lrecl = TELHIST__LRECL[0];
  EXPECT_EQ(pool_read_patched_wala(&conn.m, &slot, rec.c_str(), 5), 40);
  // The age was given for month 5 and is shifted by the distance in months: month 12 reads 40 + 7
  // = 47.
  EXPECT_EQ(pool_read_patched_wala(&conn.m, &slot, rec.c_str(), 12), 47);
  EXPECT_EQ(pool_read_patched_wala(&conn.m, &slot, before.c_str(), 5), 999) << "no patched cell";
  // Month 8 still has no factor here, but its WAC is 7.0: a cell is free for the age by its zero
  // WAC, not by its missing factor.
  std::string full = v0_record(factors, std::vector<double>(12, 7.0));
  const std::string full_before = full;
  pool_write_patched_wala(&conn.m, full.data(), 5, 40);
  EXPECT_EQ(full, full_before) << "every cell has a real WAC: nothing is written";
}

TEST(HistoryRecord, MonthsNewestFirstWithFactorRules) {
  std::vector<double> factors = {0.9, 3.0, -1, 1e-8, 0.5, 0.4, -1, 0.3, 0.2, 0.1, 0.05, 0.01};
  const std::string rec = v0_record(factors, std::vector<double>(12, 6.5));
  Conn conn;
  // The as-of month July ends the copy: cells 8 to 12 hold data but do not reach the factor array,
  // and element i holds month 7 - i.
  conn.m.mpl_asof_month = month_count(2024, 7);
  conn.m.mpl_issue_month = month_count(2020, 1);
  conn.m.mpl_asof_date = 20240715;
  mplfile slot{};
  slot.mplfile_lrecl = TELHIST__LRECL[0];
  slot.mplfile_agency = MPL_FNMA;
  slot.mplfile_asof_mm = 6;
  ASSERT_EQ(pool_read_telhist(&conn.m, &slot, rec.c_str()), 0);
  EXPECT_EQ(conn.m.mpl_n_factors, 7);
  // Element 0 is month 7. Month 2's 3.0 becomes 1.0; month 3 (no data, before the as-of month 6)
  // and month 4 (the written floor) are paid down; month 7 (no data, after the as-of month) is
  // no data.
  const double expected[] = {0.0, 0.4, 0.5, 1e-20, 1e-20, 1.0, 0.9};
  for (int i = 0; i < 7; ++i) EXPECT_DOUBLE_EQ(conn.factor[i], expected[i]) << "element " << i;
  // Month 7 has no factor, yet its cell still gives the current WAM, 300 - 6 = 294, and the
  // current WAC.
  EXPECT_EQ(conn.wam[0], 294);
  EXPECT_EQ(conn.wam[6], 300);
  EXPECT_EQ(conn.wala[0], 999);
  EXPECT_DOUBLE_EQ(conn.m.mpl_curwac, 6.5);
  EXPECT_EQ(conn.m.curwam_iss, 294 + month_count(2024, 7) - month_count(2020, 1))
      << "the remaining term restated to the issue month";
  // Once set, this month is used in place of mpl_issue_month: 298 from month 3's cell plus the 66
  // months from January 2019 to July 2024 gives 364.
  conn.m.orig_issue_month = month_count(2019, 1);
  pool_read_telhist_rec(&conn.m, &slot, rec.c_str(), 3, 1);
  EXPECT_EQ(conn.m.mpl_n_factors, 3);
  EXPECT_DOUBLE_EQ(conn.factor[0], 1e-20) << "month 3 first";
  EXPECT_DOUBLE_EQ(conn.factor[2], 0.9);
  EXPECT_EQ(conn.m.curwam_iss, 298 + month_count(2024, 7) - month_count(2019, 1));
  pool_read_telhist_rec(&conn.m, &slot, rec.c_str(), 40, 0);
  EXPECT_EQ(conn.m.mpl_n_factors, 12) << "a record holds no more than twelve months";
}

TEST(HistoryRecord, GnmaVersionZeroReadsThePatchedWala) {
  std::vector<double> wacs(12, 7.0);
  wacs[11] = 0;
  std::string rec = v0_record(std::vector<double>(12, 0.5), wacs);
  Conn conn;
  pool_write_patched_wala(&conn.m, rec.data(), 3, 100);
  mplfile slot{};
  slot.mplfile_lrecl = TELHIST__LRECL[0];
  // FNMA comes last on the same connection, so its 999 must overwrite the 102 left by the two
  // agencies before it, which do look for the patched cell.
  for (int32_t agency : {MPL_GNMA, MPL_GNM2, MPL_FNMA}) {
    slot.mplfile_agency = agency;
    pool_read_telhist_rec(&conn.m, &slot, rec.c_str(), 5, 1);
    const int32_t expected = agency == MPL_FNMA ? 999 : 102;
    EXPECT_EQ(conn.wala[0], expected) << agency << ": month 5 of a WALA of 100 at month 3";
    EXPECT_EQ(conn.m.mpl_curwala, expected);
  }
}

} // namespace
