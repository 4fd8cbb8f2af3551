// The record writer: the text of each writable representation type, fixed and delimited
// placement, line and variable-length record ends, refusals, enciphered data, round trips
// through the reader, and write failures of the stream (a full device).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "datapipe/dp_test_util.h"

namespace {


// SPOS is a column that fld() leaves unset, so no format here gives a start column: fixed fields
// are placed one after another in the order listed, as the expected text "a  b " for widths 3 and
// 2 shows.
const std::string kHdr = " SNAME REPTYPE___ SPOS LENGTH DECIMALS SPOSMARK EPOSMARK";

// An empty argument leaves its column blank. A mark passed as two quote characters is different:
// it names an empty delimiter, so nothing is written at that end of a soft field.
std::string fld(const char *name, const char *rep, const char *len, const char *dec = "",
                const char *smark = "", const char *emark = "") {
  return field_line(kHdr, {{"SNAME", name}, {"REPTYPE", rep}, {"LENGTH", len}, {"DECIMALS", dec},
                           {"SPOSMARK", smark}, {"EPOSMARK", emark}});
}

// The caller owns keep and must delete it even when the open returns null. The old value of keep
// is overwritten, so an earlier one has to be deleted first. Tests that read the file back use the
// same lines through keep->get().
dpp open_write(std::vector<std::string> fmt, const std::string &path, MsgSink &sink, FmtLines *&keep) {
  keep = new FmtLines(std::move(fmt));
  return dp_open_datapipe(path.c_str(), DP_WRITE, keep->get(), DP_FMT_LINES, MsgSink::fcn, &sink);
}

TEST(DatapipeWrite, ValueTexts) {
  struct Case {
    const char *rep;
    const char *len;
    const char *dec;
    // Soft cases add =SOFT_FLDPOS and empty marks on both sides, so the bare text is the whole
    // file, with neither padding nor a newline.
    bool soft;
    double value;
    const char *text; // nullptr: the write fails with `message`
    const char *message;
  };
  // IDFLOAT stores the value without a decimal point: 12.5 with 2 decimals is 12.5 * 100 = 1250,
  // right-aligned in 6 columns. With 0 decimals the same value gives 12, not 13. Dates are set as
  // the number yyyymmdd; 20200102 as MMDDYY would be 010220, and the leading zero comes out as a
  // blank. DP_NA_DBL fills a fixed field with blanks and leaves a soft one empty.
  const Case cases[] = {
      {"INT", "5", "", false, 123, "  123", nullptr},
      {"INT", "5", "", false, 123456, nullptr,
       "ERROR: bad data for field \"V\" = \"123456\".  Not enough characters may have been assigned (5) in format"},
      {"IDFLOAT", "6", "2", false, 12.5, "  1250", nullptr},
      {"IDFLOAT", "6", "2", true, 12.5, "1250", nullptr},
      {"IDFLOAT", "4", "0", false, 12.5, "  12", nullptr},
      {"FLOAT", "8", "3", false, 1.5, "   1.500", nullptr},
      {"FLOAT", "6", "1", false, DP_NA_DBL, "      ", nullptr},
      {"FLOAT", "6", "1", true, DP_NA_DBL, "", nullptr},
      {"MMDDYY", "6", "", false, 20200102, " 10220", nullptr},
      {"YYMM", "4", "", false, 20200102, "2001", nullptr},
      {"MMYY", "4", "", false, 20200102, " 120", nullptr},
      {"MMDDYYYY", "8", "", false, 20200102, " 1022020", nullptr},
      {"YYYYMM", "6", "", false, 20200102, "202001", nullptr},
      {"YYYY_MM_DD", "8", "", false, 20200131, "20200131", nullptr},
      {"SINT", "4", "", false, 5, nullptr, "ERROR: unknown datafldfmt_reptype - 14"},
      {"JULIAN", "6", "", false, 5, nullptr, "ERROR: unknown datafldfmt_reptype - 15"},
      {"IDSFLOAT", "6", "", false, 5, nullptr, "ERROR: unknown datafldfmt_reptype - 13"},
  };
  // The number gives each case a file of its own, so no case can read what an earlier one wrote.
  int n = 0;
  for (const Case &c : cases) {
    std::vector<std::string> fmt = {"=FORMAT", kHdr};
    if (c.soft) fmt.insert(fmt.begin(), "=SOFT_FLDPOS");
    fmt.push_back(fld("V", c.rep, c.len, c.dec, c.soft ? "\"\"" : "", c.soft ? "\"\"" : ""));
    const std::string path = scratch_path("text" + std::to_string(n++) + ".dat");
    MsgSink sink;
    FmtLines *keep = nullptr;
    dpp dp = open_write(fmt, path, sink, keep);
    ASSERT_NE(dp, nullptr) << c.rep << sink.all();
    // One setter serves all rows, since it takes a double whatever the field's type: integers,
    // dates and floats alike.
    dp_set_fld_dblval(dp, 0, c.value, nullptr);
    const int32_t rc = dp_write_datapipe(dp);
    // The close comes before slurp() so that buffered bytes have reached the file; the return code
    // of the write is kept until then.
    dp_close_datapipe(&dp);
    delete keep;
    if (c.text) {
      EXPECT_EQ(rc, 0) << c.rep << sink.all();
      // A fixed record ends in the newline the reader expects after its fields.
      EXPECT_EQ(slurp(path), std::string(c.text) + (c.soft ? "" : "\n")) << c.rep << " " << c.value;
    } else {
      // A value that does not fit, or a type the writer does not handle, must fail the write
      // itself instead of being cut or left blank.
      EXPECT_EQ(rc, 1) << c.rep;
      EXPECT_TRUE(sink.has(c.message)) << c.rep << "\n" << sink.all();
      EXPECT_EQ(slurp(path), "") << "nothing of a failed record is written";
    }
  }
}

// Writes one record of texts per entry (string fields only) and returns the file.
std::string write_texts(std::vector<std::string> fmt, std::vector<std::vector<const char *>> recs,
                        MsgSink &sink, const std::string &name) {
  const std::string path = scratch_path(name);
  FmtLines *keep = nullptr;
  dpp dp = open_write(std::move(fmt), path, sink, keep);
  EXPECT_NE(dp, nullptr) << sink.all();
  // EXPECT_NE does not leave the function, and the ASSERT macros cannot be used where a value is
  // returned, so the null handle is handled here.
  if (!dp) {
    delete keep;
    return "";
  }
  for (const auto &rec : recs) {
    // Texts are matched to fields by index, so an entry may be shorter than the field list but not
    // longer.
    for (size_t i = 0; i < rec.size(); ++i) {
      dataval &v = dp->vals[i];
      // Fields of other kinds are passed over, which is why the length field of the
      // variable-length test can be given as nullptr. A null text stands for an empty value.
      if (v.kind == DPV_STRING) dp_set_string_dataval(dp, &v, rec[i]);
      else if (v.kind == DPV_CHAR) v.v.c = rec[i] ? rec[i][0] : '\0';
    }
    EXPECT_EQ(dp_write_datapipe(dp), 0) << sink.all();
    // Cleared so that no value of this record can carry over into the next one.
    dp_clear_datavals(dp);
  }
  dp_close_datapipe(&dp);
  delete keep;
  return slurp(path);
}

TEST(DatapipeWrite, RecordEnds) {
  struct Case {
    std::vector<std::string> fmt;
    std::vector<std::vector<const char *>> recs;
    std::string file;
    const char *reason;
  };
  // In the first case "ab " and "c  " join to "ab c  " and lose the blanks at the end; the
  // all-empty record loses everything but its newline. With a minimum of 3 the three blanks stay.
  // In the soft cases a mark that ends one field and starts the next is written once, while ";"
  // and "<" differ and both appear. Without =END_WITH_NEWLINE a soft record gets no newline at
  // all.
  const Case cases[] = {
      {{"=END_WITH_NEWLINE", "=FORMAT", kHdr, fld("A", "CHAR", "3"), fld("B", "CHAR", "3")},
       {{"ab", "c"}, {nullptr, nullptr}}, "ab c\n\n", "trailing blanks dropped; empty record is a newline"},
      {{"=END_WITH_NEWLINE", "=MIN_RECORD_LENGTH 3", "=FORMAT", kHdr, fld("A", "CHAR", "3")},
       {{nullptr}}, "   \n", "never shorter than the minimum"},
      {{"=FORMAT", kHdr, fld("A", "CHAR", "3"), fld("B", "CHAR", "2")},
       {{"a", "b"}, {"xyz", "uvw"}}, "a  b \nxyzuv\n",
       "fixed records, texts cut to their width, each ended by the newline the reader expects"},
      {{"=SOFT_FLDPOS", "=END_WITH_NEWLINE", "=FORMAT", kHdr, fld("A", "CHAR", "3", "", "\"\"", "|"),
        fld("B", "CHAR", "3", "", "|", "|"), fld("C", "CHAR", "3", "", "|", "\"\"")},
       {{"a", "b", "c"}, {nullptr, "b", nullptr}}, "a|b|c\n|b|\n", "one delimiter between fields"},
      {{"=SOFT_FLDPOS", "=FORMAT", kHdr, fld("A", "CHAR", "3", "", "\"\"", ";"),
        fld("B", "CHAR", "3", "", "<", ">")},
       {{"a", "b"}}, "a;<b>", "different marks are both written; no padding"},
  };
  int n = 0;
  for (const Case &c : cases) {
    MsgSink sink;
    EXPECT_EQ(write_texts(c.fmt, c.recs, sink, "ends" + std::to_string(n++) + ".dat"), c.file)
        << c.reason;
  }
}

TEST(DatapipeWrite, RoundTripEveryWritableType) {
  const std::vector<std::string> fmt = {
      "=END_WITH_NEWLINE", "=ENCRYKEY S3cr3t", "=FORMAT", kHdr,
      fld("S", "CHAR", "6"), fld("C", "CHAR", "1"), fld("I", "INT", "6"),
      fld("F", "FLOAT", "9", "3"), fld("D", "IDFLOAT", "7", "2"), fld("Y8", "YYYYMMDD", "8"),
      fld("YM", "YYMM", "4"), fld("YMD", "YYMMDD", "6"), fld("MYD", "MMYYDD", "6"),
      fld("MY", "MMYY", "4"), fld("MDY", "MMDDYY", "6"), fld("Y6", "YYYYMM", "6"),
      fld("MDY8", "MMDDYYYY", "8"), fld("ISO", "YYYY_MM_DD", "8"), fld("MY6", "MMYYYY", "6")};
  // Indexed by field number. Slot 0 is only a placeholder, since S is set as text, and 'Q' travels
  // as its character code. Dates for types without a day use day 01, because that is what the
  // reader gives back: 20200131 written as YYMM would return as 20200101 and fail the comparison.
  const double first[] = {0, 'Q', -42, 3.25, 12.34, 20200131, 20200101, 20200131, 20200131,
                          20201201, 20200131, 20200101, 20200131, 20200131, 20201201};
  const std::string path = scratch_path("roundtrip.dat");
  MsgSink sink;
  FmtLines *keep = nullptr;
  dpp dp = open_write(fmt, path, sink, keep);
  ASSERT_NE(dp, nullptr) << sink.all();
  dp_set_string_dataval(dp, &dp->vals[0], "abc");
  for (int32_t i = 1; i < dp->nflds; ++i) dp_set_fld_dblval(dp, i, first[i], nullptr);
  ASSERT_EQ(dp_write_datapipe(dp), 0) << sink.all();
  // The second record has no values set, to show that each type also writes and reads back as
  // empty.
  dp_clear_datavals(dp);
  ASSERT_EQ(dp_write_datapipe(dp), 0) << "a record of empty values";
  dp_close_datapipe(&dp);
  EXPECT_EQ(slurp(path).find("abc"), std::string::npos) << "the data are enciphered";

  // The same lines, =ENCRYKEY included, open the file for reading; the text comes back only if
  // both directions use the key alike.
  dp = dp_open_datapipe(path.c_str(), DP_READ, keep->get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  ASSERT_EQ(dp_read_datapipe(dp), 0) << sink.all();
  EXPECT_STREQ(dp->vals[0].v.s, "abc");
  for (int32_t i = 1; i < dp->nflds; ++i)
    EXPECT_DOUBLE_EQ(dp_fld_dblval(dp, i, nullptr), first[i]) << dp->fmts[i].name;
  ASSERT_EQ(dp_read_datapipe(dp), 0);
  // Starts at 0, unlike the loop above: an empty text field also reads as DP_NA_DBL.
  for (int32_t i = 0; i < dp->nflds; ++i)
    EXPECT_EQ(dp_fld_dblval(dp, i, nullptr), DP_NA_DBL) << dp->fmts[i].name;
  // Two records were written, so the third read reports the end of the data, which is code 2.
  EXPECT_EQ(dp_read_datapipe(dp), 2);
  dp_close_datapipe(&dp);
  delete keep;
}

TEST(DatapipeWrite, VariableLengthAndBinaryRoundTrip) {
  MsgSink sink;
  const std::vector<std::string> fmt = {"=MAX_RECORD_LENGTH 30", "=FORMAT", kHdr,
                                        fld("LEN", "INT", "3"), fld("BODY", "CHAR", "20"),
                                        "=VAR_RECLEN_FIELD LEN"};
  // LEN is left to the writer, which fills it in: 3 columns for LEN, 20 for BODY and 1 for the
  // newline make 24, right-aligned as " 24". The short text "abc" is padded with 17 blanks, so
  // both records have the same length.
  const std::string file = write_texts(fmt, {{nullptr, "abc"}, {nullptr, "0123456789012345678X"}},
                                       sink, "varlen_out.dat");
  EXPECT_EQ(file, " 24abc" + std::string(17, ' ') + "\n 240123456789012345678X\n")
      << "the extent plus a newline, stored in the length field";

  const std::vector<std::string> bin = {"=FORMAT", kHdr, fld("B", "BIN", "4"), fld("T", "CHAR", "2")};
  const std::string path = scratch_path("bin.dat");
  FmtLines *keep = nullptr;
  dpp dp = open_write(bin, path, sink, keep);
  ASSERT_NE(dp, nullptr);
  // The NUL would end a C string and the newline would end a line record; both must pass through
  // as plain data.
  const unsigned char bytes[4] = {'a', 0, '\n', 0xff};
  dataval &b = dp->vals[0];
  // The value only borrows this local array, so the length has to be set by hand beside it.
  b.v.b = const_cast<unsigned char *>(bytes);
  b.binary_length = 4;
  dp_set_string_dataval(dp, &dp->vals[1], "ok");
  ASSERT_EQ(dp_write_datapipe(dp), 0) << sink.all();
  // The handle does not own the array, so the pointer is taken out before the close can treat it
  // as one of its own values.
  b.v.b = nullptr;
  dp_close_datapipe(&dp);
  // The length 7 is given because the literal holds a NUL, at which the string would otherwise
  // stop.
  EXPECT_EQ(slurp(path), std::string("a\0\n\xffok\n", 7));
  // The record reads back with the format it was written with.
  dp = dp_open_datapipe(path.c_str(), DP_READ, keep->get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  ASSERT_EQ(dp_read_datapipe(dp), 0);
  ASSERT_EQ(dp->vals[0].binary_length, 4);
  EXPECT_EQ(std::memcmp(dp->vals[0].v.b, bytes, 4), 0) << "NUL bytes kept in binary records";
  EXPECT_STREQ(dp->vals[1].v.s, "ok");
  dp_close_datapipe(&dp);
  delete keep;
}

TEST(DatapipeWrite, FullDeviceIsAnError) {
  // On Linux this device can be opened for writing, but each write that reaches it fails for lack
  // of space.
  if (FILE *probe = std::fopen("/dev/full", "wb")) std::fclose(probe);
  else GTEST_SKIP() << "no /dev/full on this machine";
  MsgSink sink;
  FmtLines *keep = nullptr;
  dpp dp = open_write({"=END_WITH_NEWLINE", "=FORMAT", kHdr, fld("A", "CHAR", "100")}, "/dev/full",
                      sink, keep);
  ASSERT_NE(dp, nullptr) << sink.all();
  dp_set_string_dataval(dp, &dp->vals[0], "some text");
  ASSERT_EQ(dp_write_datapipe(dp), 0) << "the stream buffers the record";
  // The flush is the first point at which the buffered bytes meet the device.
  EXPECT_EQ(dp_flush_datapipe(dp), 1);
  EXPECT_TRUE(sink.has("ERROR: failed to flush file - \"/dev/full\"")) << sink.all();
  int32_t failed = 0;
  // Each record is "some text" and a newline, 10 bytes after the trailing blanks are dropped, so
  // 2000 of them make 20000 bytes, meant to overfill the stream's buffer. The loop stops at the
  // first failure.
  for (int i = 0; i < 2000 && !failed; ++i) failed = dp_write_datapipe(dp);
  EXPECT_EQ(failed, 1) << "a write the device refuses fails";
  EXPECT_TRUE(sink.has("ERROR: failed to write file - \"/dev/full\"")) << sink.all();
  dp_close_datapipe(&dp);
  delete keep;

  // Bytes still buffered at the close are lost: the close says so.
  MsgSink sink2;
  // The earlier keep has been deleted by now, so it may be overwritten here.
  dp = open_write({"=END_WITH_NEWLINE", "=FORMAT", kHdr, fld("A", "CHAR", "100")}, "/dev/full",
                  sink2, keep);
  ASSERT_NE(dp, nullptr);
  dp_set_string_dataval(dp, &dp->vals[0], "some text");
  // One short record stays in the buffer, so the write succeeds and the error can show only at the
  // close.
  ASSERT_EQ(dp_write_datapipe(dp), 0);
  dp_close_datapipe(&dp);
  EXPECT_TRUE(sink2.has("ERROR: failed to close file - \"/dev/full\"")) << sink2.all();
  delete keep;
}

TEST(DatapipeWrite, WriteOnReadHandleAndLongSoftRecord) {
  MsgSink sink;
  FmtLines lines({"=FORMAT", kHdr, fld("A", "CHAR", "3")});
  // In this mode the first argument is the data itself, not a path, which is why the message below
  // names "abcd" as the file.
  dpp dp = dp_open_datapipe("abcd", DP_READ_MEMSTR, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  EXPECT_EQ(dp_write_datapipe(dp), 1);
  EXPECT_EQ(dp_flush_datapipe(dp), 1);
  EXPECT_TRUE(sink.has("ERROR: file not opened for WRITE - abcd")) << sink.all();
  dp_close_datapipe(&dp);

  MsgSink sink2;
  const std::vector<std::string> fmt = {"=SOFT_FLDPOS", "=MAX_RECORD_LENGTH 4", "=FORMAT", kHdr,
                                        fld("A", "CHAR", "2", "", "\"\"", "|")};
  // Opening and closing without a record leaves an empty file. The failing write is made by hand
  // below, because write_texts() expects each write to succeed.
  EXPECT_EQ(write_texts(fmt, {}, sink2, "soft_long.dat"), "");
  const std::string path = scratch_path("soft_long2.dat");
  FmtLines *keep = nullptr;
  dp = open_write(fmt, path, sink2, keep);
  ASSERT_NE(dp, nullptr);
  // A soft field is not cut to its LENGTH: "ab" and its mark would fit in 4 bytes, but the six
  // letters do not, and the write is refused.
  dp_set_string_dataval(dp, &dp->vals[0], "abcdef");
  EXPECT_EQ(dp_write_datapipe(dp), 1);
  EXPECT_TRUE(sink2.has("ERROR: fld \"A\" longer than record length (4)")) << sink2.all();
  dp_close_datapipe(&dp);
  delete keep;
}

} // namespace
