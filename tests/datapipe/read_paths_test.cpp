// The short read paths give the same values as the general ones: plain numbers read in place
// against strtod and strtol, and a delimited record read by the one-pass path against the same
// record read field by field (a computed field in the format turns the one-pass path off).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "datapipe/dp_test_util.h"

namespace {

dpp bare_handle(MsgSink *sink) {
  return dp_init_datapipe(nullptr, DP_FMT_ONLY, nullptr, DP_FMT_FILE, MsgSink::fcn, sink, nullptr);
}

bool same_double(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0; // bit for bit: -0 and rounding included
}

TEST(DatapipeReadPaths, PlainNumbersMatchTheLibraryReaders) {
  const char *const texts[] = {
      "0",        "-0",        "+5",       "1.5",      "-0.25",    "0.1",
      "123.456",  "9007199254740992",      "9007199254740993",     "1234567890123456789",
      "12345678901234567890",  "0.0000000000000000000001",         "3.14159265358979323846",
      ".5",       "5.",        "-.5",      "00012.3400",           "1e3",      "12a",
      "-",        ".",         "",         "2147483648",           "-2147483649",
  };
  MsgSink sink;
  dpp dp = bare_handle(&sink);
  ASSERT_NE(dp, nullptr);
  for (const char *t : texts) {
    EXPECT_TRUE(same_double(dp_atof(dp, t), std::strtod(t, nullptr))) << t;
    EXPECT_EQ(dp_atoi(dp, t), static_cast<int32_t>(std::strtol(t, nullptr, 10))) << t;
    double d = 0;
    if (dp_plain_double(dp, t, t + std::strlen(t), &d)) {
      EXPECT_TRUE(same_double(d, std::strtod(t, nullptr))) << t;
    }
    int32_t i = 0;
    if (dp_plain_int(dp, t, t + std::strlen(t), &i)) {
      EXPECT_EQ(i, static_cast<int32_t>(std::strtol(t, nullptr, 10))) << t;
    }
  }
  // With NUM_WITH_CHAR_IS_NA a '+' is a character that makes the value NA, on both paths.
  dp->char_is_na = 1;
  EXPECT_EQ(dp_atof(dp, "+5"), DP_NA_DBL);
  EXPECT_EQ(dp_atoi(dp, "+5"), DP_NA_INT);
  double d = 0;
  int32_t i = 0;
  EXPECT_FALSE(dp_plain_double(dp, "+5", nullptr, &d));
  EXPECT_FALSE(dp_plain_int(dp, "+5", nullptr, &i));
  dp_close_datapipe(&dp);
}

// Every record of a delimited memory string, values rendered as text ("NA" when empty).
std::vector<std::string> read_rendered(const std::vector<std::string> &fmt, const std::string &data,
                                       int32_t expect_simple) {
  MsgSink sink;
  FmtLines lines(fmt);
  dpp dp = dp_open_datapipe(data.c_str(), DP_READ_MEMSTR, lines.get(), DP_FMT_LINES, MsgSink::fcn,
                            &sink);
  EXPECT_NE(dp, nullptr) << sink.all();
  if (!dp) return {};
  EXPECT_EQ(dp->simple_delimited, expect_simple);
  std::vector<std::string> out;
  while (dp_read_datapipe(dp) == 0) {
    std::string rec;
    for (int32_t f = 0; f < 6; ++f) {
      const dataval &v = dp->vals[f];
      char buf[128] = "NA";
      switch (v.kind) {
      case DPV_CHAR: if (v.v.c) std::snprintf(buf, sizeof buf, "%c", v.v.c); break;
      case DPV_INT: if (v.v.i != DP_NA_INT) std::snprintf(buf, sizeof buf, "%d", v.v.i); break;
      case DPV_DATE: if (v.v.date) std::snprintf(buf, sizeof buf, "%d", v.v.date); break;
      case DPV_DOUBLE: if (v.v.d != DP_NA_DBL) std::snprintf(buf, sizeof buf, "%.17g", v.v.d); break;
      case DPV_STRING: if (v.v.s) std::snprintf(buf, sizeof buf, "[%s]", v.v.s); break;
      default: break;
      }
      rec += std::string(buf) + ";";
    }
    out.push_back(rec);
  }
  EXPECT_TRUE(sink.msgs.empty()) << sink.all();
  dp_close_datapipe(&dp);
  return out;
}

TEST(DatapipeReadPaths, OnePassRecordMatchesFieldByField) {
  const std::vector<std::string> simple = {
      "=MAX_RECORD_LENGTH 120", "=END_WITH_NEWLINE", "=SOFT_FLDPOS", "=FORMAT",
      " SNAME___ SPOSMARK EPOSMARK LENGTH REPTYPE___",
      " NAME     \"\"       \"|\"          16 CHAR",
      " CODE     :\"|\"     \"|\"           1 CHAR",
      " QTY      :\"|\"     \"|\"          16 INT",
      " AMT      :\"|\"     \"|\"          24 FLOAT",
      " DT       :\"|\"     \"|\"          10 YYYYMMDD",
      " NOTE     :\"|\"     \"|\"          16 CHAR",
  };
  // The same fields and one computed field after them.
  std::vector<std::string> general = simple;
  general[4] += " CALCEXPR";
  general.push_back(" EXTRA    :\"|\"     \"|\"           4 INT        1");
  general.push_back("=END");
  std::vector<std::string> simple_fmt = simple;
  simple_fmt.push_back("=END");
  const std::string data =
      "abc|Y|12|1.5|20200115|x\n"
      "  padded  | N |  7 | -0.25 | 20211231 |  y z \n"
      "|||||\n"
      "commas|c|1,234|1,234.50|2020-01-15|q\n"
      "exp|e|12a|1e3|19991231|\r\n"
      "na|n|NA|NA|NA|NA\n"
      "big|b|12345678901234567890|9007199254740993|20200101|w\n"
      "short|s|5\n"
      "tabs|\t|\t3\t|\t2.5\t|20200202|\tt\t\n"
      "last|l|1|0.1|20200303|no newline";
  const auto one_pass = read_rendered(simple_fmt, data, 1);
  const auto by_field = read_rendered(general, data, 0);
  ASSERT_EQ(one_pass.size(), 10u);
  EXPECT_EQ(one_pass, by_field);
  EXPECT_EQ(one_pass[0], "[abc];Y;12;1.5;20200115;[x];");
  EXPECT_EQ(one_pass[2], "NA;NA;NA;NA;NA;NA;");
  EXPECT_EQ(one_pass[7], "[short];s;5;NA;NA;NA;");
}

// A fixed-record file written with a format reads back with the same format, with the format
// at its head as well as with the format given again.
TEST(DatapipeReadPaths, FixedRecordsReadBackWithTheirFormat) {
  const std::string hdr = " SNAME SPOS LENGTH DECIMALS REPTYPE___";
  auto line = [&](const char *name, const char *spos, const char *len, const char *dec,
                  const char *rep) {
    return field_line(hdr, {{"SNAME", name}, {"SPOS", spos}, {"LENGTH", len}, {"DECIMALS", dec},
                            {"REPTYPE", rep}});
  };
  const std::vector<std::string> fmt = {"=FORMAT", hdr, line("NAME", "1", "6", "", "CHAR"),
                                        line("QTY", "7", "4", "", "INT"),
                                        line("AMT", "11", "8", "2", "FLOAT"), "=END"};
  for (int32_t mode : {DP_WRITE, DP_WRITE_WITH_FMT}) {
    const std::string path = scratch_path("roundtrip" + std::to_string(mode) + ".dat");
    MsgSink sink;
    FmtLines lines(fmt);
    dpp w = dp_open_datapipe(path.c_str(), mode, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
    ASSERT_NE(w, nullptr) << sink.all();
    for (int i = 0; i < 3; ++i) {
      dp_set_string_dataval(w, &w->vals[0], ("n" + std::to_string(i)).c_str());
      w->vals[1].v.i = 10 * i;
      w->vals[2].v.d = 1.25 * i;
      ASSERT_EQ(dp_write_datapipe(w), 0) << sink.all();
    }
    dp_close_datapipe(&w);
    dpp r = mode == DP_WRITE
                ? dp_open_datapipe(path.c_str(), DP_READ, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink)
                : dp_open_datapipe(path.c_str(), DP_READ, path.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink);
    ASSERT_NE(r, nullptr) << sink.all();
    for (int i = 0; i < 3; ++i) {
      ASSERT_EQ(dp_read_datapipe(r), 0) << sink.all();
      EXPECT_STREQ(r->vals[0].v.s, ("n" + std::to_string(i)).c_str());
      EXPECT_EQ(r->vals[1].v.i, 10 * i);
      EXPECT_EQ(r->vals[2].v.d, 1.25 * i);
    }
    EXPECT_EQ(dp_read_datapipe(r), 2);
    dp_close_datapipe(&r);
  }
}

// The size check at open and the short last record: a format of records of one length refuses
// a file that is not made of whole records; one that declares a shorter minimum reads a short
// last record padded with blanks, and passes over one shorter than the minimum.
TEST(DatapipeReadPaths, ShortLastFixedRecord) {
  struct Case {
    const char *min_line;
    std::string data;
    int32_t records; // -1: the open fails
    const char *reason;
  };
  const Case cases[] = {
      {nullptr, "abcdefghi\nabc", -1, "records of one length: the size check refuses the file"},
      {"=MIN_RECORD_LENGTH 3", "abcdefghi\nabc", 2, "at least the minimum: read padded"},
      {"=MIN_RECORD_LENGTH 5", "abcdefghi\nabc", 1, "below the minimum: the end of the data"},
  };
  int n = 0;
  for (const Case &c : cases) {
    const std::string path = scratch_path("short" + std::to_string(n++) + ".dat");
    std::FILE *f = std::fopen(path.c_str(), "wb");
    std::fwrite(c.data.data(), 1, c.data.size(), f);
    std::fclose(f);
    std::vector<std::string> fmt = {"=FORMAT", " SNAME SPOS LENGTH REPTYPE", " A     1    4      CHAR",
                                    " B     5    5      CHAR", "=END"};
    if (c.min_line) fmt.insert(fmt.begin(), c.min_line);
    MsgSink sink;
    FmtLines lines(fmt);
    dpp dp = dp_open_datapipe(path.c_str(), DP_READ, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
    if (c.records < 0) {
      EXPECT_EQ(dp, nullptr) << c.reason;
      EXPECT_TRUE(sink.has("ERROR: data file size (13) not consistent with record length (10) - " + path))
          << sink.all();
      continue;
    }
    ASSERT_NE(dp, nullptr) << c.reason << sink.all();
    int32_t got = 0;
    while (dp_read_datapipe(dp) == 0) ++got;
    EXPECT_EQ(got, c.records) << c.reason;
    if (got == 2) {
      EXPECT_STREQ(dp->vals[0].v.s, "abc");
      EXPECT_EQ(dp->vals[1].v.s, nullptr) << "the padding reads as an empty value";
    }
    dp_close_datapipe(&dp);
  }
}

// "NA" in a field whose last character carries the sign is the missing value, not the number 0
// that decoding its 'A' as an overpunched 1 would give.
TEST(DatapipeReadPaths, SignedFieldsHoldingNA) {
  MsgSink sink;
  const std::string hdr = " SNAME SPOS LENGTH DECIMALS REPTYPE___";
  FmtLines lines({"=END_WITH_NEWLINE", "=FORMAT", hdr,
                  field_line(hdr, {{"SNAME", "S"}, {"SPOS", "1"}, {"LENGTH", "3"}, {"REPTYPE", "SINT"}}),
                  field_line(hdr, {{"SNAME", "F"}, {"SPOS", "4"}, {"LENGTH", "4"}, {"DECIMALS", "1"},
                                   {"REPTYPE", "IDSFLOAT"}}),
                  "=END"});
  const char *data = "NA  NA\n12J123A\n";
  dpp dp = dp_open_datapipe(data, DP_READ_MEMSTR, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  ASSERT_EQ(dp_read_datapipe(dp), 0) << sink.all();
  EXPECT_EQ(dp->vals[0].v.i, DP_NA_INT);
  EXPECT_EQ(dp->vals[1].v.d, DP_NA_DBL);
  ASSERT_EQ(dp_read_datapipe(dp), 0) << sink.all();
  EXPECT_EQ(dp->vals[0].v.i, -121);
  EXPECT_DOUBLE_EQ(dp->vals[1].v.d, 123.1);
  dp_close_datapipe(&dp);
}

} // namespace
