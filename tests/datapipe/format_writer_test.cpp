// The format writer: the exact text it writes, formats read back into the same settings and
// field formats, data files written with their format at the head, enciphered format lines,
// the header record of header-name files and format dumps that fail.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "datapipe/dp_test_util.h"

namespace {


// Takes formats through the writer and back: a format is opened from lines, dumped or put at the
// head of a data file, and the result is compared as exact text or reopened and checked field by
// field. Most tests start from sample_format, laid out under this header, where REPTYPE_ is 8 wide
// so that YYYYMMDD fits. A data file is closed before it is read again, since its last bytes may
// still be buffered. HookBook and book_hook follow the memory a handle takes and returns.
const std::string kHdr = " SNAME___ SPOS LENGTH DECIMALS REPTYPE_ LNAME______ #TAG";

// ID fills bytes 0 to 5, AMT starts at SPOS 9 and fills 8 to 16, and DT follows it at 17 to 24.
// With the newline and the byte kept for reading, the record length is 25 + 2 = 27. The comment
// has to stay first, as the enciphering tests insert their key lines right behind it.
std::vector<std::string> sample_format() {
  return {"! sample format",
          "=DATAPIPE_VERSION 1.2",
          "=END_WITH_NEWLINE",
          "=ENV RATE 4.5",
          "=FORMAT",
          kHdr,
          field_line(kHdr, {{"SNAME", "ID"}, {"LENGTH", "6"}, {"REPTYPE", "CHAR"}, {"LNAME", "key"},
                            {"#TAG", "t1"}}),
          field_line(kHdr, {{"SNAME", "AMT"}, {"SPOS", "9"}, {"LENGTH", "9"}, {"DECIMALS", "2"},
                            {"REPTYPE", "FLOAT"}}),
          field_line(kHdr, {{"SNAME", "DT"}, {"LENGTH", "8"}, {"REPTYPE", "YYYYMMDD"}}),
          "=SORT_FIELD DT",
          "=SORT_FIELD ID",
          "=END"};
}

TEST(DatapipeFormatWriter, ExactText) {
  FmtLines lines(sample_format());
  MsgSink sink;
  dpp dp = dp_open_datapipe(nullptr, DP_FMT_ONLY, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  const std::string path = scratch_path("dump.fmt");
  ASSERT_EQ(dp_dump_format(dp, path.c_str()), 0) << sink.all();
  // The text is no copy of the input. Values the reader worked out are written, such as the field
  // count, the length 27 and DT's SPOS 18, and columns shrink to their longest name or value. ID
  // stays the last =SORT_FIELD though it is the first field, because the reader takes the last
  // name as the sort field.
  const std::string want =
      "! sample format \n"
      "=DATAPIPE_VERSION 1.2\n"
      "=N_DATA_FIELDS 3\n"
      "=MAX_RECORD_LENGTH 27\n"
      "=MIN_RECORD_LENGTH 0\n"
      "=END_WITH_NEWLINE \n"
      "=ENV RATE 4.5\n"
      "=FORMAT \n"
      " SNAME SPOS LENGTH DECIMALS REPTYPE_ LNAME #TAG\n"
      " ID       1      6        0 CHAR     key   t1  \n"
      " AMT      9      9        2 FLOAT              \n"
      " DT      18      8        0 YYYYMMDD           \n"
      "=SORT_FIELD DT\n"
      "=SORT_FIELD ID\n"
      "=END \n";
  EXPECT_EQ(slurp(path), want);
  dp_close_datapipe(&dp);
}

TEST(DatapipeFormatWriter, WrittenFormatReadsBack) {
  FmtLines lines(sample_format());
  MsgSink sink;
  const std::string path = scratch_path("withfmt.dat");
  dpp w = dp_open_datapipe(path.c_str(), DP_WRITE_WITH_FMT, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  ASSERT_NE(w, nullptr) << sink.all();
  dp_set_string_dataval(w, &w->vals[0], "A1");
  dp_set_fld_dblval(w, 1, 12.345, nullptr);
  dp_set_fld_dblval(w, 2, 20240229, nullptr);
  ASSERT_EQ(dp_write_datapipe(w), 0) << sink.all();
  dp_close_datapipe(&w);

  // The same path serves as data and as format: the lines up to =END are read as the format, and
  // the record follows them.
  dpp r = dp_open_datapipe(path.c_str(), DP_READ, path.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink);
  ASSERT_NE(r, nullptr) << sink.all();
  ASSERT_EQ(r->nflds, 3);
  const char *names[] = {"ID", "AMT", "DT"};
  const int32_t starts[] = {0, 8, 17}, lengths[] = {6, 9, 8}, decimals[] = {0, 2, 0};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_STREQ(r->fmts[i].name, names[i]);
    EXPECT_EQ(r->fmts[i].start, starts[i]) << names[i];
    EXPECT_EQ(r->fmts[i].length, lengths[i]) << names[i];
    EXPECT_EQ(r->fmts[i].decimals, decimals[i]) << names[i];
  }
  EXPECT_STREQ(r->fmts[0].comments[0], "t1");
  EXPECT_STREQ(r->fmts[0].lname, "key");
  EXPECT_EQ(r->sort_fldno, 0) << "the sort field is again the last one named";
  EXPECT_EQ(r->fmts[2].sort_flag, 1);
  EXPECT_EQ(r->line_records, 1);
  EXPECT_STREQ(r->fmt_version, "1.2");
  EXPECT_EQ(dp_access_envvals(r, nullptr, 0, "RATE", 0), 4.5);
  ASSERT_EQ(dp_read_datapipe(r), 0) << sink.all();
  EXPECT_STREQ(r->vals[0].v.s, "A1");
  EXPECT_DOUBLE_EQ(dp_fld_dblval(r, 1, nullptr), 12.35) << "two printed decimals";
  EXPECT_EQ(dp_fld_dblval(r, 2, nullptr), 20240229);
  // One record was written, so the second read meets the end of the data and returns 2.
  EXPECT_EQ(dp_read_datapipe(r), 2);
  dp_close_datapipe(&r);
}

TEST(DatapipeFormatWriter, EncipheredFormatRoundTrip) {
  std::vector<std::string> fmt = sample_format();
  // Enciphering starts behind the key line. At index 1 it leaves the comment and the key readable,
  // and the reopen below gets the key from the file itself.
  fmt.insert(fmt.begin() + 1, "=FMT_ENCRYKEY Zq9");
  FmtLines lines(fmt);
  MsgSink sink;
  dpp dp = dp_open_datapipe(nullptr, DP_FMT_ONLY, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  const std::string path = scratch_path("enc_dump.fmt");
  ASSERT_EQ(dp_dump_format(dp, path.c_str()), 0);
  dp_close_datapipe(&dp);
  const std::string text = slurp(path);
  EXPECT_EQ(text.rfind("! sample format \n=FMT_ENCRYKEY Zq9\n", 0), 0u) << "comments and key plain";
  EXPECT_EQ(text.find("=FORMAT"), std::string::npos) << "later lines enciphered";
  dp = dp_open_datapipe(nullptr, DP_FMT_ONLY, path.c_str(), DP_FMT_FILE, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  EXPECT_EQ(dp->nflds, 3);
  EXPECT_STREQ(dp->fmts[2].name, "DT");
  dp_close_datapipe(&dp);
}

TEST(DatapipeFormatWriter, DumpFailureLeavesHandleUsable) {
  FmtLines lines(sample_format());
  MsgSink sink;
  dpp dp = dp_open_datapipe(nullptr, DP_FMT_ONLY, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr);
  EXPECT_EQ(dp_dump_format(dp, "/proc/no/such/dir/x.fmt"), 1);
  EXPECT_TRUE(sink.has("ERROR: can't open file for WRITE - \"/proc/no/such/dir/x.fmt\"")) << sink.all();
  // On Linux this device can be opened but writing to it fails for lack of space, so the dump
  // fails after its open, where the path above fails at the open itself.
  EXPECT_EQ(dp_dump_format(dp, "/dev/full"), 1) << "a full device fails the dump";
  const std::string path = scratch_path("after_fail.fmt");
  EXPECT_EQ(dp_dump_format(dp, path.c_str()), 0);
  dp_close_datapipe(&dp);
}

TEST(DatapipeFormatWriter, HeaderNameRecord) {
  const std::string hdr = " SNAME SPOSMARK EPOSMARK HNAME REPTYPE";
  FmtLines lines({"=HNAME_DELIM \",\"", "=END_WITH_NEWLINE", "=FORMAT", hdr,
                  field_line(hdr, {{"SNAME", "A"}, {"HNAME", "A"}, {"REPTYPE", "CHAR"}}),
                  field_line(hdr, {{"SNAME", "B"}, {"HNAME", "B"}, {"REPTYPE", "CHAR"}})});
  MsgSink sink;
  // DP_FMT_ONLY opens no data file, so the test sets the handle up in steps and gives it an fp of
  // its own. There is no fclose here: the close of the handle has to write out the buffered record
  // before slurp reads the file.
  dpp dp = dp_init_datapipe(nullptr, DP_FMT_ONLY, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink, nullptr);
  ASSERT_NE(dp, nullptr);
  dp_setup_datafmt(dp);
  const std::string path = scratch_path("hname.dat");
  dp->fp = std::fopen(path.c_str(), "wb");
  dp_write_hname_first_record(dp);
  dp_close_datapipe(&dp);
  EXPECT_EQ(slurp(path), "A,B,\n") << "the record ends with a delimiter before its newline";
}

} // namespace

namespace {

// An allocator hook that serves every block from the C heap and keeps account of them, so a
// test can see that the handle draws all its memory through the caller's hooks and gives it
// all back with the sizes it was given.
struct HookBook {
  // Holds the size last asked for, by block address. The map's own nodes do not come through the
  // hook, so they are not counted.
  std::map<void *, int32_t> live;
  int32_t served = 0;
  int32_t size_mismatches = 0;
};

// Serves three requests: new_size 0 frees, a null old_block allocates, and the rest resize.
void *book_hook(void *arg, void *old_block, int32_t old_size, int32_t new_size, int zero_fill, int) {
  auto *book = static_cast<HookBook *>(arg);
  if (new_size == 0) {
    auto it = book->live.find(old_block);
    if (it != book->live.end()) {
      // An old_size of 0 counts as not given and is not compared; another value has to equal the
      // size in the book.
      if (old_size != 0 && old_size != it->second) ++book->size_mismatches;
      book->live.erase(it);
    }
    std::free(old_block);
    return nullptr;
  }
  // The old block leaves the book before realloc: its address is not to be used after it.
  const int32_t kept = old_block ? old_size : 0;
  if (old_block) book->live.erase(old_block);
  void *block = std::realloc(old_block, static_cast<size_t>(new_size));
  // Clears only the part that was added, since the bytes before it hold data: growing from 16 to
  // 40 clears 24 bytes from offset 16. A new block has kept 0 and is cleared whole.
  if (zero_fill && new_size > kept)
    std::memset(static_cast<char *>(block) + kept, 0, static_cast<size_t>(new_size - kept));
  book->live[block] = new_size;
  ++book->served;
  return block;
}

TEST(DatapipeFormatWriter, EveryBlockThroughTheCallersHooks) {
  HookBook book;
  orvexsys_hooks hooks{book_hook, &book};
  orvexsys caller{nullptr, nullptr, &hooks};
  const std::string dat = test_data("delimited.idl");
  MsgSink sink;
  {
    dpp dp = dp_open_datapipe_orvexsysp(dat.c_str(), DP_READ, dat.c_str(), DP_FMT_IN_DATA,
                                        MsgSink::fcn, &sink, &caller);
    ASSERT_NE(dp, nullptr) << sink.all();
    // Reads until a result other than 0, so that the blocks taken while reading are in the book
    // too.
    while (dp_read_datapipe(dp) == 0) {
    }
    const std::string path = scratch_path("hooks_dump.fmt");
    EXPECT_EQ(dp_dump_format(dp, path.c_str()), 0);
    dp_close_datapipe(&dp);
  }
  // Without this the next check would prove little, as a handle that ignored the hooks would also
  // leave the book empty.
  EXPECT_GT(book.served, 10);
  EXPECT_TRUE(book.live.empty()) << book.live.size() << " blocks not given back";
  EXPECT_EQ(book.size_mismatches, 0);

  // A format that fails part way gives everything back too.
  FmtLines bad({"=FORMAT", " SNAME REPTYPE LENGTH", " A     CHAR       3", " A     CHAR       3"});
  dpp dp = dp_open_datapipe_orvexsysp(nullptr, DP_FMT_ONLY, bad.get(), DP_FMT_LINES, MsgSink::fcn,
                                      &sink, &caller);
  EXPECT_EQ(dp, nullptr);
  EXPECT_TRUE(book.live.empty());
}

} // namespace

namespace {

TEST(DatapipeFormatWriter, DelimitedFormatDumpReadsTheSameRecords) {
  const std::string dat = test_data("delimited.idl");
  MsgSink sink;
  dpp dp = dp_open_datapipe(dat.c_str(), DP_READ, dat.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  const std::string fmt = scratch_path("delimited_dump.fmt");
  ASSERT_EQ(dp_dump_format(dp, fmt.c_str()), 0);
  // The second record has nothing between its first two delimiters, so field 1 has to read as
  // DP_NA_DBL.
  const std::string data = "abc|1|2.5|x\ndef||3.25|y\n";
  dpp again = dp_open_datapipe(data.c_str(), DP_READ_MEMSTR, fmt.c_str(), DP_FMT_FILE, MsgSink::fcn, &sink);
  ASSERT_NE(again, nullptr) << sink.all() << slurp(fmt);
  ASSERT_EQ(again->nflds, dp->nflds);
  for (int32_t i = 0; i < dp->nflds; ++i) {
    EXPECT_STREQ(again->fmts[i].sposmark, dp->fmts[i].sposmark);
    EXPECT_STREQ(again->fmts[i].eposmark, dp->fmts[i].eposmark);
    EXPECT_EQ(again->fmts[i].reptype, dp->fmts[i].reptype);
  }
  ASSERT_EQ(dp_read_datapipe(again), 0);
  ASSERT_EQ(dp_read_datapipe(again), 0);
  // Two reads were made, and vals holds the record of the last one.
  EXPECT_STREQ(again->vals[3].v.s, "y");
  EXPECT_EQ(dp_fld_dblval(again, 1, nullptr), DP_NA_DBL);
  EXPECT_EQ(dp_fld_dblval(again, 2, nullptr), 3.25);
  dp_close_datapipe(&again);
  dp_close_datapipe(&dp);
}

TEST(DatapipeFormatWriter, EncipheredFormatAndDataAtHead) {
  std::vector<std::string> fmt = sample_format();
  fmt.insert(fmt.begin() + 1, "=FMT_ENCRYKEY fk");
  // Goes behind the format key, so the line with the data key is itself enciphered.
  fmt.insert(fmt.begin() + 2, "=ENCRYKEY dk");
  FmtLines lines(fmt);
  MsgSink sink;
  const std::string path = scratch_path("enc_both.dat");
  dpp w = dp_open_datapipe(path.c_str(), DP_WRITE_WITH_FMT, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  ASSERT_NE(w, nullptr) << sink.all();
  for (const char *id : {"K1", "K2"}) {
    dp_set_string_dataval(w, &w->vals[0], id);
    dp_set_fld_dblval(w, 1, 7.5, nullptr);
    dp_set_fld_dblval(w, 2, 20011231, nullptr);
    ASSERT_EQ(dp_write_datapipe(w), 0) << sink.all();
  }
  dp_close_datapipe(&w);
  EXPECT_EQ(slurp(path).find("K2"), std::string::npos);
  dpp r = dp_open_datapipe(path.c_str(), DP_READ, path.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink);
  ASSERT_NE(r, nullptr) << sink.all();
  ASSERT_EQ(dp_read_datapipe(r), 0) << sink.all();
  ASSERT_EQ(dp_read_datapipe(r), 0) << sink.all();
  EXPECT_STREQ(r->vals[0].v.s, "K2");
  EXPECT_EQ(dp_fld_dblval(r, 2, nullptr), 20011231);
  EXPECT_EQ(dp_read_datapipe(r), 2);
  dp_close_datapipe(&r);
}

TEST(DatapipeFormatWriter, FormatTextRecord) {
  FmtLines lines(sample_format());
  MsgSink sink;
  dpp dp = dp_open_datapipe(nullptr, DP_FMT_ONLY, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr);
  // The record is attached to the handle and not freed by the test, which leaves it to the close.
  // The null file in the next call sends the output into the record alone.
  dp->fmt_text = dp_new_dhp(dp);
  dp_write_fmt_info(dp, nullptr, dp->fmt_text);
  const std::string kw = dp->fmt_text->keywords;
  EXPECT_EQ(kw.rfind("|DATAPIPE_VERSION=1.2|N_DATA_FIELDS=3|MAX_RECORD_LENGTH=27|", 0), 0u) << kw;
  EXPECT_NE(kw.find("|ENV:RATE=4.5"), std::string::npos) << kw;
  EXPECT_EQ(kw.find("FORMAT"), std::string::npos) << "no =FORMAT pair";
  ASSERT_EQ(dp->fmt_text->fields->count, 3);
  // Attributes without a value are left out, here LNAME and #TAG. SPOS is written counted from 1,
  // so start 8 appears as 9.
  EXPECT_STREQ(dp->fmt_text->fields->array[1],
               "|SNAME=AMT|SPOS=9|LENGTH=9|DECIMALS=2|REPTYPE=FLOAT");
  dp_close_datapipe(&dp);
}

} // namespace
