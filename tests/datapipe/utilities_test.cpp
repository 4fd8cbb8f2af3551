// The data-file utilities: the copy of values by field name in its three modes, the convert
// (skip expression, instance records, index data), split and sort utilities against fixtures of
// their expected output, and the small public operations.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "datapipe/dp_test_util.h"

namespace {


// Runs the whole-file utilities and the copy between value sets on small inputs. Results are
// compared byte for byte with expected files, or record by record through records_of, which
// reopens an output and turns its non-empty fields into text. Source opens a fixture that carries
// its own format, which is why one path is passed as both data and format. Several tests run more
// than one utility on the same Source handle, so a utility must leave that handle usable.
struct Source {
  MsgSink sink;
  dpp dp = nullptr;
  explicit Source(const std::string &name = "util_src.idl") {
    const std::string path = test_data(name);
    dp = dp_open_datapipe(path.c_str(), DP_READ, path.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink);
  }
  ~Source() { dp_close_datapipe(&dp); }
};

// Every record of a file with its format at its head, one text per record: FIELD=value pairs of
// the non-empty values.
std::vector<std::string> records_of(const std::string &path) {
  MsgSink sink;
  dpp dp = dp_open_datapipe(path.c_str(), DP_READ, path.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink);
  // An ASSERT cannot be used in a function that returns a value, so a failed open is recorded here
  // and the early return below keeps the loop off a null handle.
  EXPECT_NE(dp, nullptr) << sink.all();
  std::vector<std::string> out;
  if (!dp) return out;
  while (dp_read_datapipe(dp) == 0) {
    std::string rec;
    for (int32_t i = 0; i < dp->nflds; ++i) {
      const dataval &v = dp->vals[i];
      // The buffer starts empty for each field, and a missing value prints nothing into it, which
      // drops the field from the text. A real zero still prints, as in KEEP=0.
      char buf[128] = "";
      if (v.kind == DPV_INT && v.v.i != DP_NA_INT) std::snprintf(buf, sizeof buf, "%d", v.v.i);
      if (v.kind == DPV_DOUBLE && v.v.d != DP_NA_DBL) std::snprintf(buf, sizeof buf, "%g", v.v.d);
      if (v.kind == DPV_STRING && v.v.s) std::snprintf(buf, sizeof buf, "%s", v.v.s);
      if (v.kind == DPV_CHAR && v.v.c) std::snprintf(buf, sizeof buf, "%c", v.v.c);
      if (*buf) rec += std::string(rec.empty() ? "" : " ") + dp->fmts[i].name + "=" + buf;
    }
    out.push_back(rec);
  }
  dp_close_datapipe(&dp);
  return out;
}

TEST(DatapipeUtilities, CopyByFieldNameInEveryMode) {
  const std::string hdr = " SNAME SPOS LENGTH REPTYPE";
  auto f = [&](const char *name, const char *spos, const char *len, const char *rep) {
    return field_line(hdr, {{"SNAME", name}, {"SPOS", spos}, {"LENGTH", len}, {"REPTYPE", rep}});
  };
  MsgSink sink;
  // The order of these lines fixes the indices used below: in the source 0 is A, 1 is B, 2 is
  // B.NA, 3 is V[1] and 4 is V[2]; in the target 0 is A, 1 is B, 2 is V and 3 is C.
  FmtLines sfmt({"=FORMAT", hdr, f("A", "1", "4", "INT"), f("B", "5", "4", "CHAR"),
                  f("B.NA", "9", "1", "INT"), f("V[1]", "10", "3", "INT"), f("V[2]", "13", "3", "INT"),
                  "=END"});
  FmtLines dfmt({"=FORMAT", hdr, f("A", "1", "4", "INT"), f("B", "5", "4", "CHAR"), f("V", "9", "3", "INT"),
                 f("C", "12", "4", "CHAR"), "=END"});
  // Both handles carry a format and no data file, so their values are set by hand.
  dpp src = dp_open_datapipe(nullptr, DP_FMT_ONLY, sfmt.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  dpp dst = dp_open_datapipe(nullptr, DP_FMT_ONLY, dfmt.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  ASSERT_NE(src, nullptr) << sink.all();
  ASSERT_NE(dst, nullptr) << sink.all();
  dp_init_datavals(src);
  dp_init_datavals(dst);
  dp_clear_datavals(src);
  dp_clear_datavals(dst);
  // All mode: A copied, B empty and not flagged stays as it was, V has no field of its name.
  src->vals[0].v.i = 7;
  src->vals[4].v.i = 22;
  dp_set_string_dataval(dst, &dst->vals[1], "keep");
  EXPECT_EQ(dp_cpy_datavals(src, dst, 1), 0);
  EXPECT_EQ(dst->vals[0].v.i, 7);
  EXPECT_STREQ(dst->vals[1].v.s, "keep");
  // With B.NA = 1 the empty B is copied.
  src->vals[2].v.i = 1;
  EXPECT_EQ(dp_cpy_datavals(src, dst, 1), 0);
  EXPECT_EQ(dst->vals[1].v.s, nullptr);
  // Fill mode leaves set values alone and fills empty ones; the copy owns its text.
  dp_set_string_dataval(src, &src->vals[1], "src");
  src->vals[0].v.i = 8;
  // A stays 7 although the source now holds 8. B was emptied by the copy before this one, so it
  // counts as unset and takes the new text.
  EXPECT_EQ(dp_cpy_datavals(src, dst, 0), 0);
  EXPECT_EQ(dst->vals[0].v.i, 7);
  ASSERT_NE(dst->vals[1].v.s, nullptr);
  EXPECT_STREQ(dst->vals[1].v.s, "src");
  // Each handle is closed on its own below, so the two values must not share one text buffer.
  EXPECT_NE(dst->vals[1].v.s, src->vals[1].v.s);
  // Instance mode: V[2] into V; V[1] is empty, so instance 1 is absent.
  EXPECT_EQ(dp_cpy_datavals(src, dst, -2), 0);
  EXPECT_EQ(dst->vals[2].v.i, 22);
  // A negative mode gives the instance number: -2 took V[2], and -1 takes V[1]. The result 3 does
  // not mean that nothing was written, since V goes from 22 to missing here.
  EXPECT_EQ(dp_cpy_datavals(src, dst, -1), 3);
  EXPECT_EQ(dst->vals[2].v.i, DP_NA_INT) << "an instance copies its empty values too";
  EXPECT_EQ(dp_cpy_datavals(src, dst, -3), 3) << "no field of that instance";
  dp_close_datapipe(&src);
  dp_close_datapipe(&dst);
  EXPECT_TRUE(sink.msgs.empty()) << sink.all();
}

TEST(DatapipeUtilities, ConvertWithSkipInstancesAndIndexData) {
  Source s;
  ASSERT_NE(s.dp, nullptr) << s.sink.all();
  dp_seek_datapipe(s.dp, 2, 1);
  // The conversion reads its source through this same handle, so the position is noted here and
  // compared afterwards.
  const int64_t pos = dp_getpos_datapipe(s.dp);
  const std::string out = scratch_path("convert.idl");
  // Records for which the skip expression holds are left out. Alice and dave have KEEP=0, so 0 < 1
  // drops them, while carol and bob remain.
  ASSERT_EQ(dp_convert_datafile(s.dp, out.c_str(), test_data("util_convert.fmt").c_str(),
                                "FLDVAL(\"KEEP\") < 1"),
            0)
      << s.sink.all();
  EXPECT_EQ(dp_getpos_datapipe(s.dp), pos) << "the source keeps its position";
  EXPECT_EQ(slurp(out), slurp(test_data("util_convert.expected")));
  // A kept record gives one record without VAL, then one for each VAL instance that is set. Bob
  // has only VAL[3]=9.5, so he gives two records, and carol with two values gives three. IDX and
  // the other fields repeat within a group.
  const std::vector<std::string> want = {
      "IDX=[0,1,1] ID=3 NAME=carol BAL=300",
      "IDX=[0,1,1] ID=3 NAME=carol BAL=300 VAL=1",
      "IDX=[0,1,1] ID=3 NAME=carol BAL=300 VAL=2",
      "IDX=[1,0,0] ID=2 NAME=bob BAL=200",
      "IDX=[1,0,0] ID=2 NAME=bob BAL=200 VAL=9.5",
  };
  EXPECT_EQ(records_of(out), want);

  const std::string bad = scratch_path("convert_bad.idl");
  EXPECT_EQ(dp_convert_datafile(s.dp, bad.c_str(), test_data("util_convert.fmt").c_str(), "FLDVAL("), 1);
  bool named = false;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // text after the prefix is left open, and |= keeps a hit from an earlier message.
  for (const auto &m : s.sink.msgs) named |= m.rfind("ERROR: DP_CONVERT_DATAFILE: bad skip_expr: ", 0) == 0;
  EXPECT_TRUE(named) << s.sink.all();
}

TEST(DatapipeUtilities, SplitByAnExpression) {
  Source s;
  ASSERT_NE(s.dp, nullptr) << s.sink.all();
  const std::string prefix = scratch_path("split");
  // The value is cut to a whole number to form the suffix: KEEP=0 gives 0.7 and file .0, KEEP=1
  // gives 1.7 and file .1. Rounding would have given .1 and .2 instead.
  ASSERT_EQ(dp_split_datafile(s.dp, prefix.c_str(), "FLDVAL(\"KEEP\") + 0.7"), 0) << s.sink.all();
  EXPECT_EQ(records_of(prefix + ".0"), (std::vector<std::string>{
                                          "ID=1 NAME=alice KEEP=0 BAL=100.5",
                                          "ID=4 NAME=dave KEEP=0 VAL[1]=4.5 VAL[2]=4.6 VAL[3]=4.7"}));
  EXPECT_EQ(slurp(prefix + ".1"), slurp(test_data("util_split.1.expected")));
  // A text expression names the file by its value in upper case, so bob goes to .BOB while the
  // record inside keeps its lower case.
  ASSERT_EQ(dp_split_datafile(s.dp, prefix.c_str(), "FLDVAL(\"NAME\")"), 0) << s.sink.all();
  EXPECT_EQ(records_of(prefix + ".BOB"), (std::vector<std::string>{"ID=2 NAME=bob KEEP=1 BAL=200 VAL[3]=9.5"}));
  EXPECT_EQ(dp_split_datafile(s.dp, prefix.c_str(), nullptr), 1);
  EXPECT_TRUE(s.sink.has("ERROR: DP_SPLIT_DATAFILE: null split_expr")) << s.sink.all();
}

// A split value read from the data names a file beside the prefix: one with a path separator
// in it is refused, and nothing is created in another directory.
TEST(DatapipeUtilities, SplitValueIsNoPath) {
  const std::string src = scratch_path("split_path_src.idl");
  std::ofstream(src, std::ios::binary)
      << "=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n"
         " SNAME SPOSMARK EPOSMARK LENGTH REPTYPE\n"
         " NAME  \"\"       \"|\"      20     CHAR\n=END\nok\nsub/inner\n";
  MsgSink sink;
  dpp dp = dp_open_datapipe(src.c_str(), DP_READ, src.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  const std::string prefix = scratch_path("split_path");
  // The second record makes the call return 1. The first record's file is still written and
  // readable, as the check on .OK below shows.
  EXPECT_EQ(dp_split_datafile(dp, prefix.c_str(), "FLDVAL(\"NAME\")"), 1);
  EXPECT_TRUE(
      sink.has("ERROR: DP_SPLIT_DATAFILE: can't open output file - " + prefix + ".SUB/INNER"))
      << sink.all();
  // stat returns non-zero for a path that does not exist, which is the wanted outcome here.
  struct stat st;
  for (const char *dir : {".SUB", ".sub"}) // file names may be taken in lower case
    EXPECT_NE(stat((prefix + dir).c_str(), &st), 0) << "no directory made for the value";
  EXPECT_EQ(records_of(prefix + ".OK"), (std::vector<std::string>{"NAME=ok"}));
  dp_close_datapipe(&dp);
}

TEST(DatapipeUtilities, SortOnOneField) {
  Source s;
  ASSERT_NE(s.dp, nullptr) << s.sink.all();
  const std::string by_name = scratch_path("sort_name.idl"), by_bal = scratch_path("sort_bal.idl");
  // Field numbers count from 0: ID is 0, NAME is 1, KEEP is 2 and BAL is 3.
  ASSERT_EQ(dp_sort_datafile(s.dp, by_name.c_str(), 1), 0) << s.sink.all();
  EXPECT_EQ(slurp(by_name), slurp(test_data("util_sort_name.expected")));
  ASSERT_EQ(dp_sort_datafile(s.dp, by_bal.c_str(), 3), 0) << s.sink.all();
  const auto recs = records_of(by_bal);
  ASSERT_EQ(recs.size(), 4u);
  // Dave has no BAL, so he comes before alice with 100.5, bob with 200 and carol with 300.
  EXPECT_EQ(recs[0].substr(0, 9), "ID=4 NAME") << "the empty key first";
  EXPECT_EQ(recs[1].substr(0, 4), "ID=1");
  EXPECT_EQ(recs[3].substr(0, 4), "ID=3");
  // The sorted file names its sort field: a search on it is a binary search.
  MsgSink sink;
  dpp sorted = dp_open_datapipe(by_bal.c_str(), DP_READ, by_bal.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink);
  ASSERT_NE(sorted, nullptr) << sink.all();
  EXPECT_EQ(sorted->sort_fldno, 3);
  dp_close_datapipe(&sorted);
  EXPECT_EQ(dp_sort_datafile(s.dp, by_bal.c_str(), 12), 1);
  EXPECT_TRUE(s.sink.has("ERROR: DP_SORT_DATAFILE: bad sort_fldno: 12")) << s.sink.all();
}

TEST(DatapipeUtilities, SortOfALastLineWithoutNewline) {
  const std::string src = scratch_path("nonl.idl");
  // The last record, aa, has no newline and sorts to the front. Copied as it stands it would run
  // into the next record as "aazz", so the sort has to supply the line end.
  std::ofstream(src, std::ios::binary) << "=END_WITH_NEWLINE\n=FORMAT\n SNAME SPOS LENGTH REPTYPE\n"
                                          " K     1    3      CHAR\n=END\nzz\naa";
  MsgSink sink;
  dpp dp = dp_open_datapipe(src.c_str(), DP_READ, src.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  const std::string out = scratch_path("nonl_sorted.idl");
  ASSERT_EQ(dp_sort_datafile(dp, out.c_str(), 0), 0) << sink.all();
  dp_close_datapipe(&dp);
  // The format head is carried over with a =SORT_FIELD line added before =END, and both records
  // now end in a newline.
  EXPECT_EQ(slurp(out), "=END_WITH_NEWLINE\n=FORMAT\n SNAME SPOS LENGTH REPTYPE\n K     1    3      CHAR\n"
                        "=SORT_FIELD K\n=END\naa\nzz\n");
}

TEST(DatapipeUtilities, SmallOperations) {
  Source s;
  ASSERT_NE(s.dp, nullptr) << s.sink.all();
  ASSERT_EQ(dp_read_datapipe(s.dp), 0);
  EXPECT_EQ(dp_fldval_len(s.dp, 1), 5) << "carol";
  // The length is that of the text as the format writes it, two decimals included, not of the
  // shortest form of the number.
  EXPECT_EQ(dp_fldval_len(s.dp, 3), 6) << "300.00";
  EXPECT_EQ(dp_fldval_len(s.dp, 7), 0) << "an empty value writes nothing";
  EXPECT_EQ(dp_set_envval_expr(s.dp, "RATE", "2 * 3"), 0);
  // The stored value is the result of the expression, 2 * 3 = 6, and it can be read back by name.
  EXPECT_EQ(dp_access_envvals(s.dp, nullptr, 0, "RATE", 0), 6);
  EXPECT_EQ(dp_set_envval_expr(s.dp, "RATE", "2 *"), 1);
  EXPECT_EQ(dp_access_envvals(s.dp, nullptr, 0, "RATE", 0), 6) << "a text that does not parse changes nothing";
  dp_create_dhp(s.dp);
  ASSERT_NE(s.dp->fmt_text, nullptr);
  // The pointer is kept so that a second call which built a new object would show as a different
  // address.
  const dhp first = s.dp->fmt_text;
  dp_create_dhp(s.dp);
  EXPECT_EQ(s.dp->fmt_text, first) << "made once";
  dataval c{};
  c.kind = DPV_CHAR;
  c.v.c = 'Q';
  char *text = nullptr;
  dp_convert_chrval_to_strval(s.dp, &c, &text);
  EXPECT_STREQ(text, "Q");
}

} // namespace
