// The record reader: fixed, line, variable-length and delimited records from files and memory
// strings, through the cache and straight from the file, with their missing values, signed and
// implied-decimal numbers, dates, subsets, computed fields, enciphered formats and the errors of
// the read operations.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <fstream>

#include "datapipe/dp_test_util.h"
#include "support/tracking_hook.h"
#include "util/scramble.h"

namespace {

// One record's values as text: "NA" for an empty value, fields separated by commas.
std::string render(dpp dp) {
  // Builds the text from the handle's current values, so it must run before the next read replaces
  // them. An empty string field and one whose text is "NA" render alike.
  std::string out;
  for (int32_t i = 0; i < dp->nflds; ++i) {
    const dataval &v = dp->vals[i];
    // Starts as "NA" and is overwritten when the value is present, so an empty value or a kind
    // outside the switch keeps it. Emptiness has its own mark per kind: a zero character, a zero
    // date, the missing-value constants for numbers and a null pointer for strings. Text past 63
    // characters is cut by snprintf.
    char buf[64] = "NA";
    switch (v.kind) {
    case DPV_CHAR: if (v.v.c) std::snprintf(buf, sizeof buf, "%c", v.v.c); break;
    case DPV_INT: if (v.v.i != DP_NA_INT) std::snprintf(buf, sizeof buf, "%d", v.v.i); break;
    case DPV_DATE: if (v.v.date) std::snprintf(buf, sizeof buf, "%d", v.v.date); break;
    // %g keeps six significant digits, enough for the short numbers compared here. A value such as
    // 1234567.5 would come out as 1.23457e+06, so expected texts need short numbers.
    case DPV_DOUBLE: if (v.v.d != DP_NA_DBL) std::snprintf(buf, sizeof buf, "%g", v.v.d); break;
    case DPV_STRING: if (v.v.s) std::snprintf(buf, sizeof buf, "%s", v.v.s); break;
    default: break;
    }
    if (i) out += ",";
    out += buf;
  }
  return out;
}

// Every record of an open handle, one rendered record per entry.
std::vector<std::string> read_all(dpp dp) {
  std::vector<std::string> recs;
  // The loop ends on both an error (1) and the end of the data (2), so the code is kept for the
  // check below. Without that check a failed read would look like a file with fewer records.
  int32_t rc = 0;
  while ((rc = dp_read_datapipe(dp)) == 0) recs.push_back(render(dp));
  EXPECT_EQ(rc, 2);
  return recs;
}

// What fixed.dat holds when read with fixed.fmt, shared by several tests; a change to either data
// file has to be matched here. The third field, 123 then NA then 1, is also what the numeric key
// searches further down depend on.
const std::vector<std::string> kFixedRecords = {
    "12345678,Y,123,123.45,-121,-123.4,20200102,20200131",
    "ABCDEFGH,NA,NA,NA,50,1.21,19991231,NA",
    "ZZ,N,1,-1.5,7,0.01,20210704,19991231",
};

// The cache settings every reading is checked under (block size and limit 0: the defaults).
struct CacheSetting {
  // In the loops that use this table a limit of 0 means that dp_set_data_cache is not called at
  // all, and then the block size of the row is not looked at.
  int32_t block_size, block_limit;
  const char *reason;
};
const CacheSetting kCacheSettings[] = {{0, 0, "default cache"},
                                       {0, -1, "cache off: straight from the file"},
                                       {7, 1000, "small blocks: records span blocks"},
                                       {7, 1, "one block: later reads go to the file"}};

TEST(DatapipeRead, FixedRecordsThroughEveryCacheSetting) {
  const std::string fmt = test_data("fixed.fmt"), dat = test_data("fixed.dat");
  for (const CacheSetting &c : kCacheSettings) {
    MsgSink sink;
    dpp dp = dp_open_datapipe(dat.c_str(), DP_READ, fmt.c_str(), DP_FMT_FILE, MsgSink::fcn, &sink);
    ASSERT_NE(dp, nullptr) << sink.all();
    // The cache is set before the first read, so every record of the file goes through the setting
    // under test.
    if (c.block_limit != 0) dp_set_data_cache(dp, c.block_size, c.block_limit);
    EXPECT_EQ(read_all(dp), kFixedRecords) << c.reason;
    // Three records were read and the fourth read met the end, yet the number is 4: the count goes
    // up even for a read that brings no record.
    EXPECT_EQ(dp->rec_seqnum, 4) << "numbered before the read that met the end";
    EXPECT_EQ(dp_read_datapipe(dp), 2) << "past the end every time";
    EXPECT_EQ(render(dp), kFixedRecords[2]) << "the last values stay";
    dp_close_datapipe(&dp);
  }
}

// Line records read the same through the cache and straight from the file: a line that fits
// with its newline is one record, a NUL byte is a blank, and a line longer than the record is cut
// after its first record-length-less-one characters, the rest starting the next record.
TEST(DatapipeRead, LineRecordsThroughEveryCacheSetting) {
  // The record length is 8: the field's 6, the newline and the reader's one more.
  const std::string data = std::string("abcdefg\nab\0cd\n123456789XYZ\nlast", 32);
  const std::string path = scratch_path("lines_cut.dat");
  // The stream is a temporary, so it is flushed and closed at the end of this statement and the
  // whole file is on disk before the open below.
  std::ofstream(path, std::ios::binary) << data;
  FmtLines fmt({"=END_WITH_NEWLINE", "=FORMAT", " SNAME SPOS LENGTH REPTYPE",
                " A     1    6      CHAR", "=END"});
  // With a record length of 8, "abcdefg" and its newline fit exactly and the field takes the first
  // 6 characters. "123456789XYZ" does not fit: the first record takes "1234567", of which the
  // field shows "123456", and the next one starts at "89XYZ".
  const std::vector<std::string> want = {"abcdef", "ab cd", "123456", "89XYZ", "last"};
  for (const CacheSetting &c : kCacheSettings) {
    MsgSink sink;
    dpp dp = dp_open_datapipe(path.c_str(), DP_READ, fmt.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
    ASSERT_NE(dp, nullptr) << sink.all();
    if (c.block_limit != 0) dp_set_data_cache(dp, c.block_size, c.block_limit);
    EXPECT_EQ(read_all(dp), want) << c.reason;
    dp_close_datapipe(&dp);
  }
}

// Loading the rest of the data into the cache takes its bytes as they are: a damaged record
// where the load starts does not fail the load nor move the position; reading it then fails.
TEST(DatapipeRead, LoadAllDataInCache) {
  const std::string path = scratch_path("load_all.dat");
  // The length field is the first three characters. "XYZ" is no number and gives 0, the bad value
  // expected below. "008" counts the whole second record: 3 for the length itself, 2 for "CD", 2
  // for "xy" and 1 for the newline.
  std::ofstream(path, std::ios::binary) << "XYZAB1234\n008CDxy\n";
  const std::string fmt = test_data("varlen.fmt");
  MsgSink sink;
  dpp dp = dp_open_datapipe(path.c_str(), DP_READ, fmt.c_str(), DP_FMT_FILE, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  dp_set_data_cache(dp, 0, 0); // nothing cached yet: the load starts at the first record
  EXPECT_EQ(dp_load_all_data_in_cache(dp), 0) << sink.all();
  EXPECT_EQ(dp_getpos_datapipe(dp), 0);
  EXPECT_EQ(dp->fp, nullptr) << "the file is closed once loaded";
  EXPECT_TRUE(sink.msgs.empty()) << sink.all();
  EXPECT_EQ(dp_read_datapipe(dp), 1);
  EXPECT_TRUE(sink.has("ERROR: VAR_REC_LEN field \"LEN\" has bad value 0")) << sink.all();
  // The damaged record "XYZAB1234" with its newline takes 10 bytes, so offset 10 is where the good
  // one starts. The test moves there itself, as a bad length gives no way to tell where the next
  // record begins.
  dp_setpos_datapipe(dp, 10);
  ASSERT_EQ(dp_read_datapipe(dp), 0) << "the rest is served from memory" << sink.all();
  EXPECT_EQ(render(dp), "8,CD,xy");
  dp_close_datapipe(&dp);
}

// A binary value keeps its length in 16 bits; its block holds that many bytes and goes back to
// the caller's hook with that size, also for a field longer than 16 bits can say.
TEST(DatapipeRead, BinaryValuesThroughTheCallersHooks) {
  TrackingHook hook;
  // The hook object is handed over by address and is called until the handle is closed, so it is
  // declared outside the loop and outlives every handle.
  orvexsys_hooks hooks{TrackingHook::fcn, &hook};
  orvexsys caller{nullptr, nullptr, &hooks};
  // The length declared in the format, and the length expected back once it has been reduced to 16
  // bits.
  struct Case {
    int32_t length;
    uint16_t kept;
  };
  // 70000 keeps 70000 - 65536 = 4464. 65536 is the edge where the kept length becomes 0 although
  // the field has bytes, so a size worked out from the full length would differ from one worked
  // out from the kept length.
  const Case cases[] = {{4, 4}, {70000, 70000 - 65536}, {65536, 0}};
  for (const Case &c : cases) {
    const std::string len = std::to_string(c.length);
    // The values must sit under their header names. LENGTH starts at column 7 and REPTYPE at
    // column 14, so the number is padded to 7 characters: "70000" gets two blanks, "4" gets six. A
    // number of more than 7 digits would make the count wrap around.
    FmtLines fmt({"=FORMAT", " SNAME LENGTH REPTYPE",
                  " B     " + len + std::string(7 - len.size(), ' ') + "BIN", "=END"});
    const std::string path = scratch_path("binary_hooks.dat");
    // Without =END_WITH_NEWLINE a record is one byte longer than its fields, so length + 1 bytes
    // make exactly one record and pass the size check at open.
    std::ofstream(path, std::ios::binary) << std::string(static_cast<size_t>(c.length) + 1, 'b');
    MsgSink sink;
    dpp dp = dp_open_datapipe_orvexsysp(path.c_str(), DP_READ, fmt.get(), DP_FMT_LINES,
                                        MsgSink::fcn, &sink, &caller);
    ASSERT_NE(dp, nullptr) << sink.all();
    ASSERT_EQ(dp_read_datapipe(dp), 0) << sink.all();
    EXPECT_EQ(dp->vals[0].binary_length, c.kept) << c.length;
    dp_close_datapipe(&dp);
    // Checked after the close, since until then the handle still holds memory taken from the hook.
    EXPECT_TRUE(hook.live.empty()) << c.length;
    EXPECT_EQ(hook.size_mismatches, 0) << c.length;
  }
}

// Blocks read after a jump leave a gap before them: the load fills it, so that every record is
// served from memory afterwards.
TEST(DatapipeRead, LoadAllDataAfterAJump) {
  const std::string fmt = test_data("fixed.fmt"), dat = test_data("fixed.dat");
  MsgSink sink;
  dpp dp = dp_open_datapipe(dat.c_str(), DP_READ, fmt.c_str(), DP_FMT_FILE, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  // Records are 48 bytes long, so with blocks of 8 a single record is spread over six of them and
  // the gap left by the jump is several blocks wide.
  dp_set_data_cache(dp, 8, 1000);
  dp_setpos_datapipe(dp, dp->max_reclen); // the second record, with nothing cached before it
  ASSERT_EQ(dp_read_datapipe(dp), 0) << sink.all();
  EXPECT_EQ(render(dp), kFixedRecords[1]);
  EXPECT_EQ(dp_load_all_data_in_cache(dp), 0) << sink.all();
  EXPECT_EQ(dp->fp, nullptr);
  // With the file closed, going back to the first record shows that the bytes skipped by the jump
  // are now in memory too.
  dp_seek_datapipe(dp, 0, 0);
  EXPECT_EQ(read_all(dp), kFixedRecords);
  dp_close_datapipe(&dp);
}

// A rest of the data larger than one block can hold is not loaded: the load fails and the file
// stays open for the reads that follow.
TEST(DatapipeRead, LoadAllDataTooLargeForABlock) {
  const std::string path = scratch_path("too_large.dat");
  {
    std::ofstream(path, std::ios::binary) << "first\n";
    // Lengthens the file to 2147549184 bytes. The 65536 beyond 2^31 keep the rest of the data
    // above that limit even after the first record has been read and no longer counts.
    ASSERT_EQ(truncate(path.c_str(), (int64_t{1} << 31) + 65536), 0); // sparse: no disk used
  }
  // Line records are used because their length varies, so the open does not hold the file size
  // against a record length.
  FmtLines fmt({"=END_WITH_NEWLINE", "=FORMAT", " SNAME SPOS LENGTH REPTYPE",
                " A     1    8      CHAR", "=END"});
  MsgSink sink;
  dpp dp = dp_open_datapipe(path.c_str(), DP_READ, fmt.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  ASSERT_EQ(dp_read_datapipe(dp), 0) << sink.all();
  EXPECT_EQ(dp_load_all_data_in_cache(dp), 1);
  EXPECT_TRUE(sink.has("ERROR: data too large to load in cache - " + path)) << sink.all();
  EXPECT_NE(dp->fp, nullptr) << "the file stays open";
  // The failed load must leave the handle able to seek and read from the file, so the first record
  // is read once more.
  dp_seek_datapipe(dp, 0, 0);
  ASSERT_EQ(dp_read_datapipe(dp), 0) << sink.all();
  EXPECT_EQ(render(dp), "first");
  dp_close_datapipe(&dp);
  // Removed by hand because any tool that copies the scratch directory without regard for holes
  // would write out more than 2 GB.
  std::remove(path.c_str());
}

TEST(DatapipeRead, PositionsSeeksAndSingleFieldReads) {
  const std::string fmt = test_data("fixed.fmt"), dat = test_data("fixed.dat");
  MsgSink sink;
  dpp dp = dp_open_datapipe(dat.c_str(), DP_READ, fmt.c_str(), DP_FMT_FILE, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  ASSERT_EQ(dp_read_datapipe(dp), 0);
  // The position is the byte offset of the next record to be read, so after one record of 48 bytes
  // it is 48. Saving it before the read lets the test return to the same record.
  const int64_t second = dp_getpos_datapipe(dp);
  EXPECT_EQ(second, 48);
  ASSERT_EQ(dp_read_datapipe(dp), 0);
  dp_setpos_datapipe(dp, second);
  ASSERT_EQ(dp_read_datapipe(dp), 0);
  EXPECT_EQ(render(dp), kFixedRecords[1]);
  // Mode 0 counts records from the start of the data, not from the current position. Two records
  // have been read here, so a relative step of 2 would have passed the end, while the absolute one
  // lands on the third record.
  EXPECT_EQ(dp_seek_datapipe(dp, 0, 2), 0);
  ASSERT_EQ(dp_read_datapipe(dp), 0);
  EXPECT_EQ(render(dp), kFixedRecords[2]);
  EXPECT_EQ(dp_seek_datapipe(dp, 0, 99), 0) << "skipping past the end is no failure";
  EXPECT_EQ(dp_read_datapipe(dp), 2);
  dp_seek_datapipe(dp, 0, 0);
  int32_t amt = 3;
  ASSERT_EQ(dp_alt_read_datapipe(dp, &amt), 0);
  EXPECT_EQ(dp_fld_dblval(dp, 2, nullptr), 123);
  EXPECT_EQ(dp_fldname_to_fldno(dp, "RATE"), 3);
  EXPECT_EQ(dp_fldname_to_fldno(dp, "rate"), -1) << "names match with their case";
  EXPECT_STREQ(dp_fldno_to_fldname(dp, 0), "CUSIP");
  // The record has 8 fields numbered from 0, so 8 is the first number out of range.
  EXPECT_EQ(dp_fldno_to_fldname(dp, 8), nullptr);
  // An invalid field number is an error of the handle, not a read out of bounds.
  EXPECT_EQ(dp_fld_dblval(dp, 8, nullptr), DP_NA_DBL);
  EXPECT_EQ(dp_fld_dblval(dp, -1, nullptr), DP_NA_DBL);
  EXPECT_TRUE(sink.has("ERROR: bad fldno - 8")) << sink.all();
  // The setter's result is not looked at, so the message in the sink is the evidence that field 99
  // was refused.
  dp_set_fld_dblval(dp, 99, 1.0, nullptr);
  EXPECT_TRUE(sink.has("ERROR: bad fldno - 99"));
  EXPECT_EQ(dp_read_datapipe(dp), 0) << "the handle stays usable";
  dp_close_datapipe(&dp);
}

TEST(DatapipeRead, DelimitedLinesWithFormatAtHead) {
  const std::string dat = test_data("delimited.idl");
  MsgSink sink;
  dpp dp = dp_open_datapipe(dat.c_str(), DP_READ, dat.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  const std::vector<std::string> want = {"abc,1,2.5,x", "def,NA,3.25,y z", "ghi,3,NA,NA"};
  EXPECT_EQ(read_all(dp), want) << "carriage return read as blank; last line without newline";
  dp_close_datapipe(&dp);
}

TEST(DatapipeRead, VariableLengthRecords) {
  const std::string fmt = test_data("varlen.fmt"), dat = test_data("varlen.dat");
  MsgSink sink;
  dpp dp = dp_open_datapipe(dat.c_str(), DP_READ, fmt.c_str(), DP_FMT_FILE, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  // The leading number counts the complete record, itself and the newline included: "AB" with
  // "1234" gives 3 + 2 + 4 + 1 = 10, and "EF" with "abcdef" gives 12.
  const std::vector<std::string> want = {"10,AB,1234", "8,CD,xy", "12,EF,abcdef"};
  EXPECT_EQ(read_all(dp), want);
  dp_close_datapipe(&dp);
}

TEST(DatapipeRead, MemoryStrings) {
  const std::string soft = " SNAME SPOSMARK EPOSMARK REPTYPE";
  // One header serves all the fixed-position cases; a column a case does not need is left blank. A
  // blank SPOS places the field right after the one before it.
  const std::string fixed = " SNAME SPOS LENGTH REPTYPE SUBSETNO CALCEXPR";
  auto softline = [&](const char *name, const char *s, const char *e, const char *rep) {
    return field_line(soft, {{"SNAME", name}, {"SPOSMARK", s}, {"EPOSMARK", e}, {"REPTYPE", rep}});
  };
  auto fixline = [&](const char *name, const char *spos, const char *len, const char *rep,
                     const char *subset = "", const char *calc = "") {
    return field_line(fixed, {{"SNAME", name}, {"SPOS", spos}, {"LENGTH", len}, {"REPTYPE", rep},
                              {"SUBSETNO", subset}, {"CALCEXPR", calc}});
  };
  const std::vector<std::string> soft_head = {"=END_WITH_NEWLINE", "=SOFT_FLDPOS", "=FORMAT", soft};
  struct Case {
    std::vector<std::string> fmt;
    std::string data;
    std::vector<std::string> records;
    const char *reason;
  };
  // Both lists are taken by value, so the shared head is copied and stays unchanged for the next
  // case.
  auto with = [](std::vector<std::string> head, std::vector<std::string> tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  // Some cases traced. "AB12" and "CD34" have four field bytes and a record length of 5, so ten
  // bytes are two records. In the subset case A and B share columns 2 and 3, and the value of K
  // picks which one is filled. In the computed case V is 5 whatever its text "12 " says, and W
  // still comes from column 4.
  const Case cases[] = {
      {with(soft_head, {softline("A", "\"\"", "|", "CHAR"), softline("B", "|", "|", "CHAR"),
                        softline("C", "|", "|", "CHAR")}),
       "a||b\n", {"a,b,NA"}, "a run of marks counts as one"},
      {with(soft_head, {softline("A", "\"\"", "|", "CHAR"), softline("B", ":|", "|", "CHAR"),
                        softline("C", ":|", "|", "CHAR")}),
       "a||b\n", {"a,NA,b"}, "exact marks delimit an empty field"},
      {with(soft_head, {softline("A", "\"\"", "<TAB>", "CHAR"), softline("B", ":<TAB>", "\"\"", "INT")}),
       "x\t7\ny\t8", {"x,7", "y,8"}, "tab marks; last line without newline"},
      {{"=END_WITH_NEWLINE", "=FORMAT", fixed, fixline("C", "", "1", "CHAR"), fixline("D", "", "2", "CHAR")},
       " ab\nz\n", {"NA,ab", "z,NA"}, "a blank one-character field is empty; short line"},
      {{"=FORMAT", fixed, fixline("X", "", "2", "CHAR"), fixline("N", "", "2", "INT")},
       "AB12\nCD34\n", {"AB,12", "CD,34"}, "fixed records one longer than the fields"},
      {{"=FORMAT", fixed, fixline("K", "", "1", "INT"), fixline("A", "2", "2", "CHAR", "1"),
        fixline("B", "2", "2", "CHAR", "2"), "=SUBSETNO_FIELD K"},
       "1xx\n2yy\n", {"1,xx,NA", "2,NA,yy"}, "fields of another subset stay empty"},
      {{"=DATAPIPE_VERSION 1.2", "=FORMAT", fixed, fixline("V", "", "3", "FLOAT", "", "5"),
        fixline("W", "", "1", "CHAR")},
       "12 x\n", {"5,x"}, "a computed field replaces the text"},
  };
  for (const Case &c : cases) {
    FmtLines lines(c.fmt);
    MsgSink sink;
    dpp dp = dp_open_datapipe(c.data.c_str(), DP_READ_MEMSTR, lines.get(), DP_FMT_LINES,
                              MsgSink::fcn, &sink);
    ASSERT_NE(dp, nullptr) << c.reason << "\n" << sink.all();
    EXPECT_EQ(read_all(dp), c.records) << c.reason;
    dp_close_datapipe(&dp);
  }
}

TEST(DatapipeRead, FormatAtHeadOfMemoryString) {
  struct Case {
    std::string text;
    std::vector<std::string> records;
    const char *reason;
  };
  // The same string is passed as format and as data. In the first case the 8 bytes after =END are
  // two records of 4. In the second the format runs to the end of the string, which leaves nothing
  // to read.
  const Case cases[] = {
      {"=FORMAT\n SNAME REPTYPE LENGTH\n A     CHAR         3\n=END\nabc\ndef\n", {"abc", "def"},
       "data start after =END"},
      {"=FORMAT\n SNAME REPTYPE LENGTH\n A     CHAR         3\n", {}, "no =END: no records"},
  };
  for (const Case &c : cases) {
    MsgSink sink;
    dpp dp = dp_open_datapipe(c.text.c_str(), DP_READ_MEMSTR, c.text.c_str(), DP_FMT_IN_DATA,
                              MsgSink::fcn, &sink);
    ASSERT_NE(dp, nullptr) << c.reason << "\n" << sink.all();
    EXPECT_EQ(read_all(dp), c.records) << c.reason;
    dp_close_datapipe(&dp);
  }
}

TEST(DatapipeRead, OpenAndReadErrors) {
  struct Case {
    std::vector<std::string> fmt;
    const char *data;
    int32_t mode;
    std::string message;
    const char *reason;
  };
  const std::string fixed = " SNAME REPTYPE LENGTH";
  // For a memory string the size message shows the string itself where a file's path would stand.
  // Its 7 bytes are not a multiple of 4, the field's 3 plus 1.
  const Case cases[] = {
      {{"=FORMAT", fixed, " A     CHAR       3"}, nullptr, DP_READ_MEMSTR,
       "ERROR: null str not accepted - 4", "no memory string"},
      {{"=FORMAT", fixed, " A     CHAR       3"}, "abcdefg", DP_READ_MEMSTR,
       "ERROR: data file size (7) not consistent with record length (4) - abcdefg",
       "fixed records must fill the data"},
      {{"=FORMAT", fixed, " A     CHAR       3"}, "/nonexistent/dir/x.dat", DP_READ,
       "ERROR: can't open file for READ - \"/nonexistent/dir/x.dat\"", "missing file"},
      {{"=FORMAT", fixed, " A     CHAR       3"}, "x", 7, "ERROR: bad data_mode - 7", "bad mode"},
  };
  for (const Case &c : cases) {
    FmtLines lines(c.fmt);
    MsgSink sink;
    dpp dp = dp_open_datapipe(c.data, c.mode, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
    // A failed open returns no handle, so the sink is the one place left to learn the cause, and
    // there is nothing to close.
    EXPECT_EQ(dp, nullptr) << c.reason;
    EXPECT_TRUE(sink.has(c.message)) << c.reason << "\n" << sink.all();
  }
}

TEST(DatapipeRead, SignCharactersAndBadSigns) {
  struct Case {
    const char *rep;
    const char *text;
    const char *value;
  };
  // In the signed types the last character holds both a digit and the sign: J is 1 and negative,
  // so "12J" is -121; "{" and "}" are 0, positive and negative. "12I" is 129 and two implied
  // decimals make it 1.29. The two day counts differ by one day for the same number. "1022020" has
  // lost the leading zero of its month, and dates without a day get the first of the month.
  const Case cases[] = {
      {"SINT", "12J", "-121"}, {"SINT", "12{", "120"},  {"SINT", "12}", "-120"},
      {"SINT", "1A", "11"},    {"SINT", "1S", "12"},    {"SINT", "1R", "-19"},
      {"IDSFLOAT", "12I", "1.29"}, {"IDFLOAT", "12345", "123.45"},
      {"JULIAN", "2", "19000102"}, {"XLJULIAN", "2", "19000101"},
      {"YYYY_MM_DD", "2020-01-31", "20200131"}, {"MMDDYYYY", "1022020", "20200102"},
      {"YYMM", "2001", "20200101"}, {"MMYYYY", "122019", "20191201"},
  };
  for (const Case &c : cases) {
    // The underscores widen the column to ten characters, the length of YYYY_MM_DD, the longest
    // type name in the table.
    const std::string hdr = " SNAME REPTYPE___ LENGTH DECIMALS";
    // One format shape serves every case: the length of 12 is more than any of the texts, so the
    // newline ends the field early. DECIMALS matters to the implied-decimal types and leaves the
    // integers and dates as they are.
    FmtLines lines({"=END_WITH_NEWLINE", "=FORMAT", hdr,
                    field_line(hdr, {{"SNAME", "V"}, {"REPTYPE", c.rep}, {"LENGTH", "12"}, {"DECIMALS", "2"}})});
    const std::string data = std::string(c.text) + "\n";
    MsgSink sink;
    dpp dp = dp_open_datapipe(data.c_str(), DP_READ_MEMSTR, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
    ASSERT_NE(dp, nullptr) << sink.all();
    ASSERT_EQ(dp_read_datapipe(dp), 0) << c.rep << " " << c.text << sink.all();
    EXPECT_EQ(render(dp), c.value) << c.rep << " " << c.text;
    dp_close_datapipe(&dp);
  }
  const std::string hdr = " SNAME REPTYPE LENGTH";
  FmtLines lines({"=END_WITH_NEWLINE", "=FORMAT", hdr,
                  field_line(hdr, {{"SNAME", "V"}, {"REPTYPE", "SINT"}, {"LENGTH", "4"}})});
  MsgSink sink;
  dpp dp = dp_open_datapipe("12#\n5\n", DP_READ_MEMSTR, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr);
  // The bad character fails this one read, but its line has been consumed, so the next read starts
  // at "5".
  EXPECT_EQ(dp_read_datapipe(dp), 1);
  EXPECT_TRUE(sink.has("ERROR: unknown signed character (SINT) - #")) << sink.all();
  EXPECT_EQ(dp_read_datapipe(dp), 0) << "the next record still reads";
  // A last character that is a plain digit carries no sign and gives a positive number.
  EXPECT_EQ(render(dp), "5");
  dp_close_datapipe(&dp);
}

TEST(DatapipeRead, QuotedFieldMarks) {
  MsgSink sink;
  // A handle opened for its format alone, without data, is enough here because the field finder is
  // given the record text directly.
  dpp dp = dp_init_datapipe(nullptr, DP_FMT_ONLY, nullptr, DP_FMT_FILE, MsgSink::fcn, &sink, nullptr);
  const char *rec = "\"x,y\",z\n";
  int32_t cursor = 0;
  const auto rl = static_cast<int32_t>(std::strlen(rec));
  // The call returns where the field starts and leaves the cursor where it ends. Without the
  // quoted-field flag the comma inside the quotes ends the field, so the result is the opening
  // quote and x.
  int32_t s = dp_next_softfld_epos(dp, rl, rec, &cursor, "\"\"", ",", 0);
  EXPECT_EQ(std::string(rec + s, static_cast<size_t>(cursor - s)), "\"x");
  // The call moved the cursor to the first comma; it goes back to 0 so that the same field can be
  // searched again with the flag.
  cursor = 0;
  // The quoted-field flag comes with the mark ":q" (only header-name delimiters keep the q).
  s = dp_next_softfld_epos(dp, rl, rec, &cursor, ":q\"\"", ",", 0);
  EXPECT_EQ(std::string(rec + s, static_cast<size_t>(cursor - s)), "x,y");
  // Goes on from the cursor the previous call left, past the closing quote and the comma. No
  // further comma follows, so the field runs to the end of the record and includes the newline.
  s = dp_next_softfld_epos(dp, rl, rec, &cursor, ":q,", ",", 0);
  EXPECT_EQ(std::string(rec + s, static_cast<size_t>(cursor - s)), "z\n");
  dp_close_datapipe(&dp);
}

TEST(DatapipeRead, ReadOnWriteHandleAndBadFormat) {
  FmtLines lines({"=FORMAT", " SNAME REPTYPE LENGTH", " A     CHAR       3"});
  MsgSink sink;
  const std::string path = scratch_path("read_on_write.dat");
  dpp dp = dp_open_datapipe(path.c_str(), DP_WRITE, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  EXPECT_EQ(dp_read_datapipe(dp), 1);
  EXPECT_TRUE(sink.has("ERROR: file not opened for READ - " + path)) << sink.all();
  dp_close_datapipe(&dp);
  // A format without =FORMAT yields no field formats.
  FmtLines none({"=MAX_RECORD_LENGTH 5"});
  // A second sink, so that the message looked for below cannot have come from the first handle.
  MsgSink sink2;
  dp = dp_open_datapipe("x", DP_READ_MEMSTR, none.get(), DP_FMT_LINES, MsgSink::fcn, &sink2);
  EXPECT_EQ(dp, nullptr);
  EXPECT_TRUE(sink2.has("ERROR: bad format info!"));
}

TEST(DatapipeRead, EncipheredFormatLines) {
  // The lines after =FMT_ENCRYKEY are stored scrambled, each byte keyed by its file offset.
  const std::string plain = "=FMT_ENCRYKEY K7\n";
  std::string rest = "=FORMAT\n SNAME REPTYPE LENGTH\n A     CHAR       3\n=END\n";
  // The key fills a pair of tables, and this test needs just the forward one to scramble; the
  // reader has to undo it while loading the format.
  unsigned char fwd[256], inv[256];
  cryp_basev("K7", fwd, inv);
  // Scrambles the text in place. The start offset is the length of the plain key line, 17, because
  // that is where these bytes will sit in the file. Starting from 0 would key every byte by the
  // wrong position and the reader could not recover the lines.
  cryp_transf(reinterpret_cast<unsigned char *>(rest.data()), rest.size(), fwd,
              static_cast<uint32_t>(plain.size()));
  const std::string path = scratch_path("enciphered.fmt");
  // Binary mode matters: a newline translated on writing would shift the offsets the bytes are
  // keyed by and could alter scrambled bytes.
  std::ofstream(path, std::ios::binary) << plain << rest;
  FILE *probe = std::fopen(path.c_str(), "rb");
  ASSERT_NE(probe, nullptr);
  std::fclose(probe);
  MsgSink sink;
  // The scrambling covers the format lines alone; the data are passed as plain text.
  dpp dp = dp_open_datapipe("abc\ndef\n", DP_READ_MEMSTR, path.c_str(), DP_FMT_FILE, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  EXPECT_STREQ(dp->fmt_key, "K7");
  const std::vector<std::string> want = {"abc", "def"};
  EXPECT_EQ(read_all(dp), want);
  dp_close_datapipe(&dp);
}

} // namespace

namespace {

TEST(DatapipeRead, HeaderNameMapping) {
  const std::string dat = test_data("hnames.csv");
  MsgSink sink;
  dpp dp = dp_open_datapipe(dat.c_str(), DP_READ, dat.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  // The field of the second column comes first; the line not mapped cannot be found by name.
  EXPECT_STREQ(dp->fmts[0].name, "AMT");
  EXPECT_STREQ(dp->fmts[0].hname, "VALUE");
  EXPECT_STREQ(dp->fmts[1].name, "ID");
  // The name of the unmapped field is replaced by one holding newlines. A format line ends at its
  // newline, so no field can be declared with this name.
  EXPECT_STREQ(dp->fmts[2].name, "\n??\n");
  EXPECT_EQ(dp->fmts[3].hskip, -1);
  // The values come in the new order of the fields, AMT before ID, and the last two fields stay
  // empty in both records.
  const std::vector<std::string> want = {"1.5,a,NA,NA", "2,b,NA,NA"};
  EXPECT_EQ(read_all(dp), want);
  dp_close_datapipe(&dp);

  // The star lets AMOUNT* match the column AMOUNT1, while VALUE matches the other column by its
  // full name. Both lines are for AMT, so the one field would have two columns and the open fails.
  const std::string both = "=HNAME_DELIM \",\"\n=END_WITH_NEWLINE\n=FORMAT\n SNAME HNAME___ REPTYPE\n"
                           " AMT   AMOUNT*  FLOAT\n AMT   VALUE    FLOAT\n=END\nVALUE,AMOUNT1\n1,2\n";
  MsgSink sink2;
  dp = dp_open_datapipe(both.c_str(), DP_READ_MEMSTR, both.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink2);
  EXPECT_EQ(dp, nullptr);
  EXPECT_TRUE(sink2.has("ERROR: SNAME \"AMT\" mapped into two HNAME \"AMOUNT*\" and \"VALUE\""))
      << sink2.all();
}

} // namespace

namespace {

TEST(DatapipeRead, KeySearchesAndBackwardSteps) {
  const std::string fmt = test_data("fixed.fmt"), dat = test_data("fixed.dat");
  // One seek and its expected outcome. For a key search, fld says where the key goes and either
  // text or number supplies it; for a step back, number is the count of records.
  struct Case {
    int32_t how;
    int32_t fld;        // key field (from 0); -1 for the steps
    const char *text;   // string key
    double number;      // numeric key
    int32_t reads_before;
    int32_t rc;
    int32_t record;     // record read next (from 0), -1 none
    const char *reason;
  };
  // Modes 4 to 7 search for a key: equal, at or above, at or below, and prefix. Modes 1 and 3 step
  // back, from the end and from the current position. After three reads, two back is 3 - 2 = 1,
  // the second record; nine back after one read would be negative and stops at 0. With key 124 the
  // third field offers 123, NA and 1, so nothing qualifies.
  const Case cases[] = {
      {4, 0, "ZZ", 0, 0, 0, 2, "equal key"},
      {4, 0, "ZY", 0, 0, 1, 0, "not found: position unchanged"},
      {4, 0, "12345678", 0, 1, 1, 1, "searches look forward only"},
      {7, 0, "ABC", 0, 0, 0, 1, "prefix of the key text"},
      {5, 2, nullptr, 124, 0, 1, 0, "no record at or above: a missing key is passed over"},
      {6, 2, nullptr, 200, 0, 0, 0, "first record at or below"},
      {1, -1, nullptr, 1, 0, 0, 2, "back one from the end"},
      {3, -1, nullptr, 2, 3, 0, 1, "back two from the end position"},
      {3, -1, nullptr, 9, 1, 0, 0, "back past the start stops at the first record"},
  };
  for (const Case &c : cases) {
    MsgSink sink;
    dpp dp = dp_open_datapipe(dat.c_str(), DP_READ, fmt.c_str(), DP_FMT_FILE, MsgSink::fcn, &sink);
    ASSERT_NE(dp, nullptr) << sink.all();
    for (int32_t i = 0; i < c.reads_before; ++i) ASSERT_EQ(dp_read_datapipe(dp), 0);
    int32_t n = 0;
    if (c.fld >= 0) {
      // The key is passed in the handle's own values, where earlier reads have left theirs.
      // Clearing first makes sure that just the key field is set when the search starts.
      dp_clear_datavals(dp);
      if (c.text) dp_set_string_dataval(dp, &dp->vals[c.fld], c.text);
      else dp_set_fld_dblval(dp, c.fld, c.number, nullptr);
      n = c.fld;
    } else {
      n = static_cast<int32_t>(c.number);
    }
    EXPECT_EQ(dp_seek_datapipe(dp, c.how, n), c.rc) << c.reason << "\n" << sink.all();
    // The search reads records while it looks, yet afterwards the key must be back in the values,
    // so a caller can search again without setting it anew.
    if (c.text) {
      EXPECT_STREQ(dp->vals[c.fld].v.s, c.text) << "the caller's key stays: " << c.reason;
    }
    // After a success the next read must give the expected record. After a failure the read is
    // done where nothing had been read before, and it must give the first record.
    if (c.record >= 0 && (c.rc == 0 || c.reads_before == 0)) {
      ASSERT_EQ(dp_read_datapipe(dp), 0) << c.reason;
      EXPECT_EQ(render(dp), kFixedRecords[c.record]) << c.reason;
    }
    dp_close_datapipe(&dp);
  }

  // A key that cannot be ranked fails the search.
  MsgSink sink;
  dpp dp = dp_open_datapipe(dat.c_str(), DP_READ, fmt.c_str(), DP_FMT_FILE, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr);
  // All values are empty now, so the search on field 2 has no key to compare and fails with an
  // error. Field 8 fails earlier in kind: the numbers end at 7.
  dp_clear_datavals(dp);
  EXPECT_EQ(dp_seek_datapipe(dp, 4, 2), 1);
  EXPECT_TRUE(sink.has("ERROR: seek failed because of: EMPTY_CMPVAL(2)")) << sink.all();
  EXPECT_EQ(dp_seek_datapipe(dp, 4, 8), 1);
  EXPECT_TRUE(sink.has("ERROR: bad key_fldno: 8"));
  dp_close_datapipe(&dp);

  // Line records step back by reading forward.
  const std::string lines = test_data("delimited.idl");
  dp = dp_open_datapipe(lines.c_str(), DP_READ, lines.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  // The file has three records, so two back from the end is the second one, "def".
  EXPECT_EQ(dp_seek_datapipe(dp, 1, 2), 0);
  ASSERT_EQ(dp_read_datapipe(dp), 0);
  EXPECT_EQ(render(dp), "def,NA,3.25,y z");
  dp_close_datapipe(&dp);
}

} // namespace
