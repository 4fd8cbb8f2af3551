// Header-name mapping: the header record of a delimited file maps its columns onto the fields'
// HNAME patterns, whatever their order, with columns passed over, empty columns, wildcard
// patterns and fields that find no column; and a file written with header names reads back.
#include <gtest/gtest.h>

#include "datapipe/dp_test_util.h"

namespace {

// The delimiter is exact (':'), so consecutive delimiters in records are empty columns as they
// are in the header record.
const char *const kFormat =
    "=HNAME_DELIM :\",\"\n=END_WITH_NEWLINE\n=FORMAT\n SNAME HNAME___ REPTYPE\n"
    " A     ALPHA    CHAR\n B     B*       CHAR\n C     GAMMA    CHAR\n=END\n";

// The records of a memory string of the format above, values joined by commas ("NA" empty).
std::vector<std::string> read_mapped(const std::string &data, MsgSink &sink) {
  const std::string text = std::string(kFormat) + data;
  dpp dp = dp_open_datapipe(text.c_str(), DP_READ_MEMSTR, text.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink);
  EXPECT_NE(dp, nullptr) << sink.all();
  std::vector<std::string> out;
  while (dp && dp_read_datapipe(dp) == 0) {
    std::string rec;
    for (const char *name : {"A", "B", "C"}) {
      const int32_t k = dp_fldname_to_fldno(dp, name);
      const char *v = k >= 0 ? dp->vals[k].v.s : nullptr;
      rec += std::string(rec.empty() ? "" : ",") + (v ? v : "NA");
    }
    out.push_back(rec);
  }
  dp_close_datapipe(&dp);
  return out;
}

TEST(DatapipeHeaderNames, ColumnsMapOntoPatterns) {
  struct Case {
    const char *data;
    std::vector<std::string> records;
    const char *reason;
  };
  const Case cases[] = {
      {"ALPHA,BETA,GAMMA\n1,2,3\n", {"1,2,3"}, "columns in format order"},
      {"GAMMA,x,ALPHA,BETA\n3,-,1,2\n", {"1,2,3"}, "any order, an extra column passed over"},
      {"x,y,ALPHA\n-,-,1\n", {"1,NA,NA"}, "the first field reads the third column; the others find none"},
      {"ALPHA,,GAMMA\n1,,3\n", {"1,NA,3"}, "consecutive delimiters make an empty column that maps no field"},
      {"BX,BY,ALPHA\n5,6,1\n", {"1,5,NA"}, "a wildcard pattern takes the first column it matches, once"},
      {"alpha , Beta,gamma\n1,2,3\n", {"1,2,3"}, "header texts compacted and upper-cased"},
      {"", {}, "no header record at all"},
  };
  for (const Case &c : cases) {
    MsgSink sink;
    EXPECT_EQ(read_mapped(c.data, sink), c.records) << c.reason;
    EXPECT_TRUE(sink.msgs.empty()) << c.reason << sink.all();
  }
}

TEST(DatapipeHeaderNames, WrittenHeaderReadsBack) {
  const std::string path = scratch_path("hnames_written.csv");
  MsgSink sink;
  const std::string fmt_text = std::string(kFormat);
  const std::string fmt_path = scratch_path("hnames.fmt");
  if (FILE *f = std::fopen(fmt_path.c_str(), "wb")) {
    std::fputs(fmt_text.c_str(), f);
    std::fclose(f);
  }
  dpp w = dp_open_datapipe(path.c_str(), DP_WRITE_WITH_FMT, fmt_path.c_str(), DP_FMT_FILE, MsgSink::fcn, &sink);
  ASSERT_NE(w, nullptr) << sink.all();
  for (int i = 0; i < 2; ++i) {
    for (int32_t f = 0; f < 3; ++f)
      dp_set_string_dataval(w, &w->vals[f], (std::string(1, static_cast<char>('a' + f)) + std::to_string(i)).c_str());
    ASSERT_EQ(dp_write_datapipe(w), 0) << sink.all();
  }
  dp_close_datapipe(&w);
  dpp r = dp_open_datapipe(path.c_str(), DP_READ, path.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink);
  ASSERT_NE(r, nullptr) << sink.all();
  ASSERT_EQ(dp_read_datapipe(r), 0) << sink.all();
  EXPECT_STREQ(r->vals[dp_fldname_to_fldno(r, "B")].v.s, "b0");
  ASSERT_EQ(dp_read_datapipe(r), 0);
  EXPECT_STREQ(r->vals[dp_fldname_to_fldno(r, "C")].v.s, "c1");
  EXPECT_EQ(dp_read_datapipe(r), 2);
  dp_close_datapipe(&r);
}

// The format written at the head of a header-name file lays its mark columns out as wide as
// their names, so the columns after them (the representation type here) read back as written.
TEST(DatapipeHeaderNames, WrittenFormatKeepsTheTypes) {
  const std::string path = scratch_path("hnames_typed.csv");
  FmtLines fmt({"=HNAME_DELIM |", "=END_WITH_NEWLINE", "=FORMAT",
                " SNAME HNAME REPTYPE LENGTH DECIMALS", " N     N     INT     6",
                " F     F     FLOAT   8      2", "=END"});
  MsgSink sink;
  dpp w = dp_open_datapipe(path.c_str(), DP_WRITE_WITH_FMT, fmt.get(), DP_FMT_LINES, MsgSink::fcn,
                           &sink);
  ASSERT_NE(w, nullptr) << sink.all();
  dp_set_fld_dblval(w, 0, 42, nullptr);
  dp_set_fld_dblval(w, 1, 2.5, nullptr);
  ASSERT_EQ(dp_write_datapipe(w), 0) << sink.all();
  dp_close_datapipe(&w);
  dpp r =
      dp_open_datapipe(path.c_str(), DP_READ, path.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink);
  ASSERT_NE(r, nullptr) << sink.all() << slurp(path);
  ASSERT_EQ(dp_read_datapipe(r), 0) << sink.all() << slurp(path);
  const int32_t n = dp_fldname_to_fldno(r, "N"), f = dp_fldname_to_fldno(r, "F");
  ASSERT_GE(n, 0);
  ASSERT_GE(f, 0);
  EXPECT_EQ(r->vals[n].kind, DPV_INT) << slurp(path);
  EXPECT_EQ(dp_fld_dblval(r, n, nullptr), 42);
  EXPECT_EQ(r->vals[f].kind, DPV_DOUBLE) << slurp(path);
  EXPECT_EQ(dp_fld_dblval(r, f, nullptr), 2.5);
  EXPECT_EQ(dp_read_datapipe(r), 2);
  dp_close_datapipe(&r);
}

} // namespace
