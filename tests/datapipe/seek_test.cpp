// Key searches and positioning: the forward scan, the binary search of a sorted file, the
// searches through an in-memory index and through the index a file carries in its records, the
// prefix search, the backward step, index building and sorting, the indexdata text and the size
// check of fixed-record files at open.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "datapipe/dp_test_util.h"

namespace {

// Fixed records of 8 bytes plus the newline: KEY in columns 1-4, TAG in 6-8.
std::vector<std::string> keyed_format(const char *key_rep, bool sorted) {
  // Column 5 belongs to no field. With the newline a record takes 9 bytes, so record n starts at n
  // * 9.
  std::vector<std::string> f = {"=FORMAT", " SNAME SPOS LENGTH REPTYPE___",
                                " KEY   1    4      " + std::string(key_rep),
                                " TAG   6    3      CHAR"};
  // This line is what makes the library search by halves. It is a promise about the data: the file
  // must already be in KEY order.
  if (sorted) f.push_back("=SORT_FIELD KEY");
  f.push_back("=END");
  return f;
}

std::string write_file(const std::string &name, const std::string &text) {
  const std::string path = scratch_path(name);
  // The stream is a temporary, closed at the end of this statement, so the bytes are on file
  // before the path is returned. Binary mode keeps them unchanged, as the tests compute positions
  // from them.
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

// Owns one open handle with the sink and format lines it was opened with. The library holds the
// sink's address, and the destructor body closes the handle before the members go away. It must
// not be copied, since both copies would close the same handle.
struct Pipe {
  MsgSink sink;
  FmtLines lines;
  dpp dp = nullptr;
  // The open may fail and leave dp null, so each test checks dp before it uses the pipe.
  Pipe(const std::string &path, std::vector<std::string> fmt, int32_t mode = DP_READ)
      : lines(std::move(fmt)) {
    dp = dp_open_datapipe(path.c_str(), mode, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  }
  ~Pipe() { dp_close_datapipe(&dp); }
  // Reads records from the data start until the given tag has been read.
  void start_at(int32_t record) {
    // Rule 0 is an absolute move that counts from 0: start_at(2) makes the third record the next
    // one read.
    dp_seek_datapipe(dp, 0, record);
  }
  // A search takes its key from the handle's own value of the key field. This overload writes the
  // integer member directly and so suits INT keys only.
  void set_key(int32_t key) { dp->vals[0].v.i = key; }
  void set_key(const char *key) { dp_set_string_dataval(dp, &dp->vals[0], key); }
  // The tag of the record the next read gives, or "END".
  std::string next_tag() {
    // The position is put back after the read, but the values are not: the read replaces the key,
    // which must be set again before another search.
    const int64_t pos = dp_getpos_datapipe(dp);
    const int32_t rc = dp_read_datapipe(dp);
    dp_setpos_datapipe(dp, pos);
    if (rc != 0) return "END";
    return dp->vals[1].v.s ? dp->vals[1].v.s : "";
  }
};

// Records start at bytes 0, 9, 18 and 27. The two equal keys show which of several matches a
// search picks.
const char *const kSorted = "10   a  \n20   b  \n20   c  \n30   d  \n";

// The binary and sorted-index methods declare the sort field in the format; the other two leave it
// out, so the file's order is unknown to the library.
enum Method { kScan, kBinary, kSortedIndex, kFileOrderIndex };

TEST(DatapipeSeek, IntegerKeysByEveryMethod) {
  struct Case {
    // Rule 4 looks for an equal key, 5 for one above and 6 for one below.
    int32_t start, how, key;
    const char *binary, *scan; // tag after the search ("-" not found) by binary search and scan
    const char *reason;
  };
  // Rule 6 is where the methods differ. Below 25 lie 10, 20 and 20: a sorted search gives the last
  // of them, tag c, while a scan stops at the first it meets, tag a. From record 2 the key 15
  // finds nothing, since the only smaller record, 10, lies behind.
  const Case cases[] = {
      {0, 4, 20, "b", "b", "the first of equal records"},
      {1, 4, 20, "b", "b", "the current record is tested first"},
      {2, 4, 20, "c", "c", "an equal record behind the position is not found again"},
      {0, 5, 25, "d", "d", "rule 5: the first record above"},
      {0, 6, 25, "c", "a", "rule 6: the last below (sorted) or the first below (scan)"},
      {0, 6, 5, "-", "-", "nothing below 5"},
      {0, 5, 40, "-", "-", "nothing above 40"},
      {2, 6, 15, "-", "-", "the search never looks behind the current record"},
      {0, 4, 25, "-", "-", "no exact match"},
  };
  const std::string path = write_file("sorted.dat", kSorted);
  for (Method m : {kScan, kBinary, kSortedIndex, kFileOrderIndex}) {
    Pipe p(path, keyed_format("INT", m == kBinary || m == kSortedIndex));
    ASSERT_NE(p.dp, nullptr) << p.sink.all();
    // The index takes its order from the format: without a sort field it stays in file order,
    // index_sorted is 0, and the searches give the same results as a scan.
    if (m == kSortedIndex || m == kFileOrderIndex) dp_create_seek_index(p.dp, 0);
    ASSERT_EQ(p.dp->fmts[0].index != nullptr, m == kSortedIndex || m == kFileOrderIndex);
    EXPECT_EQ(p.dp->fmts[0].index_sorted, m == kSortedIndex ? 1 : 0);
    for (const Case &c : cases) {
      p.start_at(c.start);
      // A search that finds nothing must leave the position where it was.
      const int64_t before = dp_getpos_datapipe(p.dp);
      p.set_key(c.key);
      const bool sorted = m == kBinary || m == kSortedIndex;
      const std::string want = sorted ? c.binary : c.scan;
      const int32_t rc = dp_seek_datapipe(p.dp, c.how, 0);
      EXPECT_EQ(p.dp->vals[0].v.i, c.key) << "the caller's key is kept";
      EXPECT_EQ(rc, want == "-" ? 1 : 0) << c.reason << " method " << m;
      if (want == "-") {
        EXPECT_EQ(dp_getpos_datapipe(p.dp), before) << c.reason << " method " << m;
      } else {
        EXPECT_EQ(p.next_tag(), want) << c.reason << " method " << m;
      }
    }
    // Not finding a key is an ordinary result and sends no message.
    EXPECT_TRUE(p.sink.msgs.empty()) << p.sink.all();
  }
}

TEST(DatapipeSeek, UnsortedScanAndCallerValues) {
  const std::string path = write_file("unsorted.dat", "30   a  \n10   b  \n20   c  \n");
  Pipe p(path, keyed_format("INT", false));
  ASSERT_NE(p.dp, nullptr) << p.sink.all();
  dp_set_string_dataval(p.dp, &p.dp->vals[1], "mine");
  p.set_key(25);
  // The scan passes 30 and stops at 10, the first key below 25, although 20 further on is nearer.
  ASSERT_EQ(dp_seek_datapipe(p.dp, 6, 0), 0);
  // Has to be checked before next_tag(), whose read replaces the tag value.
  EXPECT_STREQ(p.dp->vals[1].v.s, "mine") << "the search reads into a record of its own";
  EXPECT_EQ(p.next_tag(), "b");
  p.start_at(0);
  p.set_key(15);
  // 30 is the first record and already above 15, so the scan stops there and never reaches 20.
  ASSERT_EQ(dp_seek_datapipe(p.dp, 5, 0), 0);
  EXPECT_EQ(p.next_tag(), "a");
}

TEST(DatapipeSeek, PrefixSearchAndComparisonLength) {
  const std::string path = write_file("prefix.dat", "AAZ  a  \nABC  b  \nABD  c  \n");
  Pipe p(path, keyed_format("CHAR", false));
  ASSERT_NE(p.dp, nullptr) << p.sink.all();
  p.set_key("AB");
  // Rule 7 compares only as many characters as the key has: "AB" passes over AAZ and stops at ABC.
  ASSERT_EQ(dp_seek_datapipe(p.dp, 7, 0), 0);
  EXPECT_EQ(p.next_tag(), "b");
  // The shortened comparison must end with the search. A length of 2 left behind would let the
  // exact search below match ABC.
  EXPECT_EQ(p.dp->key_cmp_len, 0);
  p.start_at(0);
  p.set_key("AB");
  EXPECT_EQ(dp_seek_datapipe(p.dp, 4, 0), 1) << "an exact search for AB does not match ABC";
  EXPECT_STREQ(p.dp->vals[0].v.s, "AB");
}

TEST(DatapipeSeek, KeysThatCannotBeRanked) {
  const std::string path = write_file("rank.dat", kSorted);
  Pipe p(path, keyed_format("INT", true));
  ASSERT_NE(p.dp, nullptr) << p.sink.all();
  // An empty key has no place in the order, so the search is refused with a message, unlike a key
  // that is merely absent.
  p.dp->vals[0].v.i = DP_NA_INT;
  EXPECT_EQ(dp_seek_datapipe(p.dp, 4, 0), 1);
  EXPECT_TRUE(p.sink.has("ERROR: seek failed because of: EMPTY_CMPVAL(2)")) << p.sink.all();
  EXPECT_EQ(dp_getpos_datapipe(p.dp), p.dp->data_start);
  // The format has only fields 0 and 1.
  EXPECT_EQ(dp_seek_datapipe(p.dp, 4, 9), 1);
  EXPECT_TRUE(p.sink.has("ERROR: bad key_fldno: 9")) << p.sink.all();
}

TEST(DatapipeSeek, BackwardSteps) {
  // Ten fixed records of 50 bytes (49 and the newline).
  std::string fixed;
  // 48 letters, a blank and the newline make 50 bytes, so the field is 49 wide.
  for (int i = 0; i < 10; ++i) fixed += std::string(48, 'a' + i) + " \n";
  const std::string fpath = write_file("back_fixed.dat", fixed);
  Pipe f(fpath, {"=FORMAT", " SNAME SPOS LENGTH REPTYPE", " A     1    49     CHAR", "=END"});
  ASSERT_NE(f.dp, nullptr) << f.sink.all();
  // Rule 1 counts back from the end of the file: 10 - 3 = 7 records remain in front, at byte 350.
  EXPECT_EQ(dp_seek_datapipe(f.dp, 1, 3), 0);
  EXPECT_EQ(dp_getpos_datapipe(f.dp), 7 * 50) << "the start of the 8th record";
  // More steps than records is no error; the position stops at the first record.
  EXPECT_EQ(dp_seek_datapipe(f.dp, 1, 20), 0);
  EXPECT_EQ(dp_getpos_datapipe(f.dp), 0);
  // Line records of 4 bytes under a maximum of 81: one step back reaches over 80 records.
  std::string lines;
  for (int i = 0; i < 100; ++i) lines += std::to_string(100 + i) + "\n";
  const std::string lpath = write_file("back_lines.dat", lines);
  Pipe l(lpath, {"=END_WITH_NEWLINE", "=MAX_RECORD_LENGTH 80", "=FORMAT",
                 " SNAME SPOS LENGTH REPTYPE", " N     1    3      INT", "=END"});
  ASSERT_NE(l.dp, nullptr) << l.sink.all();
  // 80 bytes hold 20 of these records, so 19, 20 and 21 lie just below, on and above the edge of
  // one such stretch. One step back gives (100 - 1) * 4 = 396.
  for (int32_t n : {1, 3, 19, 20, 21}) {
    ASSERT_EQ(dp_seek_datapipe(l.dp, 1, n), 0);
    EXPECT_EQ(dp_getpos_datapipe(l.dp), (100 - n) * 4) << n << " records back from the end";
  }
  dp_setpos_datapipe(l.dp, 10 * 4);
  // Rule 3 steps back from the current position instead of the end. Only 10 records lie in front
  // of byte 40, fewer than the 30 asked for.
  ASSERT_EQ(dp_seek_datapipe(l.dp, 3, 30), 0);
  EXPECT_EQ(dp_getpos_datapipe(l.dp), 0) << "no further back than the data start";
}

TEST(DatapipeSeek, FixedFileSizeCheckedAtOpen) {
  // 1001 leaves one byte over when divided by 100. The size was not measured by the field, whose
  // 10 columns and a newline would fit exactly, 91 * 11 = 1001; =MAX_RECORD_LENGTH decides.
  const std::string path = write_file("size.dat", std::string(1001, 'x'));
  MsgSink sink;
  FmtLines lines({"=MAX_RECORD_LENGTH 100", "=FORMAT", " SNAME SPOS LENGTH REPTYPE",
                  " A     1    10     CHAR", "=END"});
  dpp dp = dp_open_datapipe(path.c_str(), DP_READ, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  EXPECT_EQ(dp, nullptr);
  EXPECT_TRUE(sink.has("ERROR: data file size (1001) not consistent with record length (100) - " + path))
      << sink.all();
}

TEST(DatapipeSeek, IndexBuildSortAndFree) {
  // The second record has a blank key, which reads as NA, and the key 3 occurs twice to test how
  // ties are ordered.
  const std::string path = write_file("idx.dat", "3    a  \n     b  \n1    c  \n3    d  \n");
  Pipe p(path, keyed_format("INT", false));
  ASSERT_NE(p.dp, nullptr) << p.sink.all();
  int32_t count = -1;
  dataindex idx = dp_create_dataindex_2(p.dp, 0, &count, nullptr);
  ASSERT_NE(idx, nullptr) << p.sink.all();
  ASSERT_EQ(count, 4);
  EXPECT_EQ(idx[4], nullptr) << "a NULL slot after the last entry";
  // The third record starts at 2 * 9 = 18.
  EXPECT_EQ(idx[2]->position, 18);
  dp_sort_dataindex(p.dp, count, idx);
  const int32_t ordinals[] = {1, 2, 0, 3}; // NA first, then 1, then the 3s in file order
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(idx[i]->ordinal, ordinals[i]) << i;
  dp_free_dataindex(p.dp, &idx);
  EXPECT_EQ(idx, nullptr);

  // A skip expression above 0 for every record leaves an empty index.
  char msg[200];
  dp_expr_t skip = dp_pars_expr(p.dp, "1", msg, sizeof msg);
  ASSERT_NE(skip, nullptr) << msg;
  // An index without entries is still a valid array holding just the NULL slot, so it differs from
  // the null result of a failure and has to be freed.
  idx = dp_create_dataindex_2(p.dp, 0, &count, skip);
  ASSERT_NE(idx, nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(idx[0], nullptr);
  dp_free_dataindex_length(p.dp, &idx, &count);
  dp_free_expr(p.dp, &skip);

  // Any value other than a real count would do; it shows below whether the failed call wrote to
  // it.
  count = 7;
  EXPECT_EQ(dp_create_dataindex_2(p.dp, 5, &count, nullptr), nullptr);
  EXPECT_EQ(count, 7) << "the count is not stored on failure";
  EXPECT_TRUE(p.sink.has("ERROR: bad key_fldno: 5")) << p.sink.all();
}

TEST(DatapipeSeek, IndexDataText) {
  MsgSink sink;
  // The first name after =INDEX_FIELD is the field that carries the text; the names after it own
  // the numbers behind the ordinal, in that order.
  FmtLines lines({"=FORMAT", " SNAME SPOS LENGTH REPTYPE", " IDX   1    12     CHAR",
                  " NAME  13   4      CHAR", " AMT   17   4      INT", " OTHER 21   2      INT",
                  "=INDEX_FIELD IDX NAME AMT", "=END"});
  dpp dp = dp_open_datapipe(nullptr, DP_FMT_ONLY, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  struct Case {
    const char *text;
    int32_t fldno, result, rank;
  };
  // In "[7,2,5]" the ordinal is 7, NAME has 2 and AMT has 5. OTHER is not listed, so field 3
  // fails. Field -1 asks for the ordinal alone and leaves the rank as it was. "[7]" has no number
  // for AMT, and a text without its opening bracket is refused.
  const Case cases[] = {{"[7,2,5]", 0, 7, 7}, {"[7,2,5]", 1, 7, 2}, {"[7,2,5]", 2, 7, 5},
                        {"[7,2,5]", 3, -1, -9}, {"[7,2,5]", -1, 7, -9}, {"[7]", 2, -1, -9},
                        {"7,2,5]", 0, -1, -9},   {nullptr, 0, -1, -9}};
  for (const Case &c : cases) {
    // -9 occurs in none of the texts, so finding it afterwards means the rank was not stored.
    int32_t rank = -9;
    EXPECT_EQ(dp_pars_indexdata(dp, c.text, c.fldno, &rank), c.result) << c.text << " " << c.fldno;
    EXPECT_EQ(rank, c.rank) << c.text << " " << c.fldno;
  }
  dp_close_datapipe(&dp);
}

// Records ordinal 0 to 3: NAME C, A, D, B and AMT 5, 9, 1, 7. By NAME the ranks hold the records
// 1, 3, 0, 2; by AMT 2, 0, 3, 1.
const char *const kCarried[] = {"[0,1,2]", "[1,3,0]", "[2,0,3]", "[3,2,1]"};
// Each record carries one slot of each index, not its own rank. Sorted by name the records are A
// (1), B (3), C (0), D (2), so the record with ordinal 1 carries 3 for slot 1 of NAME, and 0 for
// slot 1 of AMT, the record with amount 5.
const char *const kNames[] = {"C", "A", "D", "B"};
const int kAmts[] = {5, 9, 1, 7};

TEST(DatapipeSeek, IndexCarriedInTheFile) {
  // The same records are written once in fixed columns and once as delimited lines, whose lengths
  // vary, so both ways of reaching a record are covered.
  for (bool line : {false, true}) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
      char rec[64];
      if (line) std::snprintf(rec, sizeof rec, "%s|%s|%d\n", kCarried[i], kNames[i], kAmts[i]);
      else std::snprintf(rec, sizeof rec, "%-12s%-4s%4d\n", kCarried[i], kNames[i], kAmts[i]);
      text += rec;
    }
    const std::string path = write_file(line ? "carried.idl" : "carried.dat", text);
    std::vector<std::string> fmt;
    if (line) {
      fmt = {"=END_WITH_NEWLINE", "=SOFT_FLDPOS", "=FORMAT", " SNAME SPOSMARK EPOSMARK LENGTH REPTYPE",
             " IDX   \"\"       \"|\"      12     CHAR", " NAME  :\"|\"     \"|\"      4      CHAR",
             " AMT   :\"|\"     \"|\"      4      INT"};
    } else {
      fmt = {"=FORMAT", " SNAME SPOS LENGTH REPTYPE", " IDX   1    12     CHAR",
             " NAME  13   4      CHAR", " AMT   17   4      INT"};
    }
    fmt.push_back("=INDEX_FIELD IDX NAME AMT");
    fmt.push_back("=END");
    Pipe p(path, fmt);
    ASSERT_NE(p.dp, nullptr) << p.sink.all();
    struct Case {
      int32_t fldno, how;
      const char *name;
      int32_t amt;
      int32_t record; // -1 not found
    };
    // The amounts in order are 1, 5, 7, 9: the last below 6 and the first above 2 are both 5, in
    // record 0. "BB" falls between B and C, so rule 5 gives C.
    const Case cases[] = {{1, 4, "B", 0, 3}, {1, 4, "C", 0, 0}, {1, 5, "BB", 0, 0},
                          {1, 4, "E", 0, -1}, {2, 4, nullptr, 9, 1}, {2, 6, nullptr, 6, 0},
                          {2, 5, nullptr, 2, 0}};
    for (const Case &c : cases) {
      p.start_at(0);
      // A null name marks a search by amount; only the value of the field searched for is set.
      if (c.name) dp_set_string_dataval(p.dp, &p.dp->vals[1], c.name);
      else p.dp->vals[2].v.i = c.amt;
      const int32_t rc = dp_seek_datapipe(p.dp, c.how, c.fldno);
      ASSERT_EQ(rc, c.record < 0 ? 1 : 0) << (line ? "line " : "fixed ") << c.fldno << " " << c.how << p.sink.all();
      if (c.record < 0) continue;
      ASSERT_EQ(dp_read_datapipe(p.dp), 0);
      EXPECT_STREQ(p.dp->vals[1].v.s, kNames[c.record]) << (line ? "line " : "fixed ") << c.fldno;
    }
    // The highest ordinal, 3, stands in the last record, and the index has one entry more than
    // that because ordinals start at 0.
    EXPECT_EQ(p.dp->last_index_ordinal, 3);
    EXPECT_EQ(p.dp->fmts[1].index_count, 4);
    EXPECT_EQ(p.dp->fmts[1].index_sorted, 1);
    EXPECT_TRUE(p.sink.msgs.empty()) << p.sink.all();
  }
}

// A last record whose indexdata names an ordinal the file cannot have (damaged text) gives no
// index: the searches scan the records and still find them.
TEST(DatapipeSeek, DamagedCarriedIndexIsScanned) {
  // 2147483647 is the largest int32_t, so adding 1 to get a count would overflow; 2147483646 is
  // the largest for which it does not. 99 is harmless as a number but would mean 100 records in a
  // file of 4.
  const char *const damaged[] = {"[2147483647,2,1]", "[99,2,1]", "[2147483646,2,1]"};
  for (const char *last : damaged) {
    std::string text;
    for (int i = 0; i < 4; ++i) {
      char rec[64];
      // Only the last record is damaged; the other three keep indexdata that parses.
      std::snprintf(rec, sizeof rec, "%s|%s|%d\n", i == 3 ? last : kCarried[i], kNames[i],
                    kAmts[i]);
      text += rec;
    }
    const std::string path = write_file("damaged_idx.idl", text);
    Pipe p(path,
           {"=END_WITH_NEWLINE", "=SOFT_FLDPOS", "=FORMAT",
            " SNAME SPOSMARK EPOSMARK LENGTH REPTYPE", " IDX   \"\"       \"|\"      20     CHAR",
            " NAME  :\"|\"     \"|\"      4      CHAR", " AMT   :\"|\"     \"|\"      4      INT",
            "=INDEX_FIELD IDX NAME AMT", "=END"});
    ASSERT_NE(p.dp, nullptr) << p.sink.all();
    // Each record is searched for from the start, so a wrong or partly filled index would show as
    // a missing name or a wrong amount.
    for (int32_t record = 0; record < 4; ++record) {
      p.start_at(0);
      dp_set_string_dataval(p.dp, &p.dp->vals[1], kNames[record]);
      ASSERT_EQ(dp_seek_datapipe(p.dp, 4, 1), 0) << last << " " << kNames[record] << p.sink.all();
      ASSERT_EQ(dp_read_datapipe(p.dp), 0);
      EXPECT_EQ(p.dp->vals[2].v.i, kAmts[record]) << last << " " << kNames[record];
    }
    // No partly built index may stay behind on the field.
    EXPECT_EQ(p.dp->fmts[1].index, nullptr) << last;
  }
}

// A position a caller sets before the data holds no record, as one past its end; a backward
// step from there stops at the data start.
TEST(DatapipeSeek, CallerPositionsOutsideTheData) {
  const std::string path = write_file("outside.dat", kSorted);
  // Reads go through different steps with and without the data cache, and both must refuse these
  // positions.
  for (int32_t cache : {1, 0}) {
    Pipe p(path, keyed_format("INT", true));
    ASSERT_NE(p.dp, nullptr) << p.sink.all();
    if (!cache) dp_set_data_cache(p.dp, 0, 0);
    // -9 is exactly one record before the data, -1 is not on a record boundary, and INT64_MIN
    // overflows if anything is subtracted from it.
    const int64_t positions[] = {-1, -9, INT64_MIN};
    for (int64_t pos : positions) {
      dp_setpos_datapipe(p.dp, pos);
      EXPECT_EQ(dp_read_datapipe(p.dp), 2) << pos << " cache " << cache;
      // Set again so that the backward step starts from the bad position whatever the read did to
      // it.
      dp_setpos_datapipe(p.dp, pos);
      EXPECT_EQ(dp_seek_datapipe(p.dp, 3, 1), 0) << pos;
      EXPECT_EQ(dp_getpos_datapipe(p.dp), 0) << pos;
      EXPECT_EQ(p.next_tag(), "a") << pos;
    }
    // The counterpart at the other end: adding a record length to this position would overflow.
    dp_setpos_datapipe(p.dp, INT64_MAX);
    EXPECT_EQ(dp_read_datapipe(p.dp), 2);
    EXPECT_TRUE(p.sink.msgs.empty()) << p.sink.all();
  }
}

TEST(DatapipeSeek, CheckedRead) {
  const std::string path = write_file("chk.dat", "1    a  \n");
  Pipe p(path, keyed_format("INT", false));
  ASSERT_NE(p.dp, nullptr);
  EXPECT_EQ(dp_chk_read_datapipe(p.dp), 0);
  // The checked read reports the end of the data as 1, where dp_read_datapipe() gives 2.
  EXPECT_EQ(dp_chk_read_datapipe(p.dp), 1);
  // With the flag at 0 the next checked read counts as failed: it reports the error and throws
  // dp_jump instead of returning.
  p.dp->read_flag = 0;
  EXPECT_THROW(dp_chk_read_datapipe(p.dp), dp_jump);
  EXPECT_TRUE(p.sink.has("ERROR: failed to read file \"" + path + "\" - ERRDIE")) << p.sink.all();
  // Put back before the destructor of Pipe closes the handle.
  p.dp->read_flag = 1;
}

} // namespace
