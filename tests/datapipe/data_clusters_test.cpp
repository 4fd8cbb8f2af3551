// The cluster utility: the dimensions of BUCKET, SPREAD and GRID (dates in months), the DDWAVG
// month dimension, the accumulation rules, detail files, and a fixture file against its
// expected output.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "datapipe/dp_test_util.h"

namespace {


const std::string kHdr =
    " SNAME SPOSMARK EPOSMARK LENGTH DECIMALS REPTYPE___ CL_BY_ CL_BUCKET CL_SPREAD CL_GRID_LO"
    " CL_GRID_HI CL_GRID_STEP CL_ACCUM CL_WTBY CL_NAVAL";

// One delimited field line with the cluster attributes given as {column, value} pairs.
std::string fld(const char *name, const char *rep, std::vector<std::pair<std::string, std::string>> attrs,
                bool first = false) {
  attrs.insert(attrs.begin(), {{"SNAME", name}, {"REPTYPE", rep}, {"LENGTH", "12"},
                               {"SPOSMARK", first ? "\"\"" : ":\"|\""}, {"EPOSMARK", "\"|\""}});
  return field_line(kHdr, attrs);
}

// A data file with its format at its head, made of the field lines and the records.
std::string make_source(const std::string &name, const std::vector<std::string> &fields,
                        const std::vector<std::string> &records) {
  const std::string path = scratch_path(name);
  std::ofstream out(path, std::ios::binary);
  out << "=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n" << kHdr << "\n";
  for (const auto &f : fields) out << f << "\n";
  out << "=END\n";
  for (const auto &r : records) out << r << "\n";
  return path;
}

// Every record of a file with its format at its head, its values as text joined by '|' ("" for
// an empty value).
std::vector<std::string> records_of(const std::string &path) {
  MsgSink sink;
  dpp dp = dp_open_datapipe(path.c_str(), DP_READ, path.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink);
  EXPECT_NE(dp, nullptr) << path << sink.all();
  std::vector<std::string> out;
  while (dp && dp_read_datapipe(dp) == 0) {
    std::string rec;
    for (int32_t i = 0; i < dp->nflds; ++i) {
      const dataval &v = dp->vals[i];
      char buf[128] = "";
      if (v.kind == DPV_INT && v.v.i != DP_NA_INT) std::snprintf(buf, sizeof buf, "%d", v.v.i);
      if (v.kind == DPV_DATE && v.v.date) std::snprintf(buf, sizeof buf, "%d", v.v.date);
      if (v.kind == DPV_DOUBLE && v.v.d != DP_NA_DBL) std::snprintf(buf, sizeof buf, "%g", v.v.d);
      if (v.kind == DPV_STRING && v.v.s) std::snprintf(buf, sizeof buf, "%s", v.v.s);
      rec += std::string(i ? "|" : "") + buf;
    }
    out.push_back(rec);
  }
  dp_close_datapipe(&dp);
  return out;
}

// Clusters a source into a file of the source's own format; the result's records.
std::vector<std::string> cluster(const std::string &src, int32_t detail, MsgSink &sink, int32_t *rc,
                                 const std::string &out_name = "cl_out.idl") {
  dpp dp = dp_open_datapipe(src.c_str(), DP_READ, src.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink);
  EXPECT_NE(dp, nullptr) << sink.all();
  if (!dp) return {};
  const std::string out = scratch_path(out_name);
  const int64_t pos = dp_getpos_datapipe(dp);
  *rc = dp_cluster_datafile(dp, out.c_str(), src.c_str(), detail);
  EXPECT_EQ(dp_getpos_datapipe(dp), pos) << "the source keeps its position";
  dp_close_datapipe(&dp);
  return *rc == 0 ? records_of(out) : std::vector<std::string>{};
}

TEST(DatapipeClusters, Dimensions) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> attrs;
    const char *rep;
    std::vector<std::string> keys;
    std::vector<std::string> clusters; // "key|count" per output record
    const char *reason;
  };
  const std::vector<std::pair<std::string, std::string>> none;
  const Case cases[] = {
      {{{"CL_BY", "BUCKET"}, {"CL_BUCKET", "9999"}}, "INT", {"3", "1", "3", "2"}, {"1|1", "2|1", "3|2"},
       "every distinct key a cluster, in ascending order"},
      {{{"CL_BY", "BUCKET"}, {"CL_BUCKET", "2"}}, "INT", {"3", "1", "3", "2"}, {"|2", "3|2"},
       "two clusters by width: {1, 2} mixes, {3, 3} agrees"},
      {{{"CL_BY", "BUCKET"}, {"CL_BUCKET", "1"}}, "INT", {"3", "1", "3", "2"}, {"|4"}, "bucket 1: one cluster"},
      {{{"CL_BY", "SPREAD"}, {"CL_SPREAD", "5"}}, "INT", {"1", "4", "7", "13"}, {"|2", "7|1", "13|1"},
       "width 5 from each cluster's first key"},
      {{{"CL_BY", "SPREAD"}, {"CL_SPREAD", "5"}}, "INT", {"1", "4", "7", "12"}, {"|2", "|2"}, "12 within 7 + 5"},
      {{{"CL_BY", "GRID"}, {"CL_GRID_LO", "0"}, {"CL_GRID_HI", "10"}, {"CL_GRID_STEP", "5"}}, "INT",
       {"0", "4", "5", "9", "10", "11"}, {"|2", "|2", "|2"}, "a key on a boundary falls above it"},
      {{{"CL_BY", "SPREAD"}, {"CL_SPREAD", "1"}}, "YYYYMMDD", {"20200115", "20200214"}, {"|2"},
       "a date spread counts in months"},
      {{{"CL_BY", "SPREAD"}, {"CL_SPREAD", "1"}}, "YYYYMMDD", {"20200115", "20200216"},
       {"20200115|1", "20200216|1"}, "more than a month apart"},
  };
  int n = 0;
  for (const Case &c : cases) {
    std::vector<std::string> recs;
    for (const auto &k : c.keys) recs.push_back(k + "|1");
    const std::string src = make_source("cl_dim" + std::to_string(n++) + ".idl",
                                        {fld("K", c.rep, c.attrs, true), fld("N", "INT", {{"CL_ACCUM", "SUM"}})},
                                        recs);
    MsgSink sink;
    int32_t rc = -1;
    EXPECT_EQ(cluster(src, 0, sink, &rc), c.clusters) << c.reason << sink.all();
    EXPECT_EQ(rc, 0) << c.reason;
  }
}

// A grid whose boundaries could not be counted out (far more than any table needs, or a step
// too small to move a boundary of that size) is refused where building it would never end.
TEST(DatapipeClusters, GridsThatCannotBeBuilt) {
  const std::string hdr = " SNAME SPOSMARK EPOSMARK LENGTH REPTYPE CL_BY_ CL_GRID_LO__________"
                          " CL_GRID_HI__________ CL_GRID_STEP________ CL_ACCUM";
  struct Case {
    const char *lo, *hi, *step;
    const char *reason;
  };
  const Case cases[] = {
      {"0", "1e12", "0.001", "a thousand billion boundaries"},
      {"0", "1e308", "1", "a grid up to the largest double"},
      {"1e16", "10000000001000000", "0.5", "the step is below the boundaries' precision"}};
  int n = 0;
  for (const Case &c : cases) {
    const std::string src = scratch_path("cl_grid" + std::to_string(n++) + ".idl");
    std::ofstream(src, std::ios::binary) << "=END_WITH_NEWLINE\n=SOFT_FLDPOS\n=FORMAT\n"
                                         << hdr << "\n"
                                         << field_line(hdr, {{"SNAME", "K"},
                                                             {"SPOSMARK", "\"\""},
                                                             {"EPOSMARK", "\"|\""},
                                                             {"LENGTH", "20"},
                                                             {"REPTYPE", "FLOAT"},
                                                             {"CL_BY", "GRID"},
                                                             {"CL_GRID_LO", c.lo},
                                                             {"CL_GRID_HI", c.hi},
                                                             {"CL_GRID_STEP", c.step}})
                                         << "\n"
                                         << field_line(hdr, {{"SNAME", "N"},
                                                             {"SPOSMARK", ":\"|\""},
                                                             {"EPOSMARK", "\"|\""},
                                                             {"LENGTH", "4"},
                                                             {"REPTYPE", "INT"},
                                                             {"CL_ACCUM", "SUM"}})
                                         << "\n=END\n1|1\n2|1\n";
    MsgSink sink;
    int32_t rc = -1;
    cluster(src, 0, sink, &rc);
    EXPECT_EQ(rc, 1) << c.reason;
    EXPECT_TRUE(sink.has("ERROR: too many grid boundaries for field K")) << c.reason << sink.all();
  }
}

TEST(DatapipeClusters, AccumulationRules) {
  struct Case {
    const char *accum, *naval, *rep;
    std::vector<std::string> values;
    const char *result;
    const char *reason;
  };
  const Case cases[] = {
      {"SUM", "", "FLOAT", {"2", "", "3"}, "5", "an empty value counts as the missing-value number 0"},
      {"SUM", "NA", "FLOAT", {"2", "", "3"}, "", "with CL_NAVAL NA the sum is empty"},
      {"MIX", "", "CHAR", {"A", "A", "B"}, "", "values that differ mix to empty"},
      {"MIX", "", "CHAR", {"A", "A"}, "A", "agreeing values are kept"},
      {"STRCAT", "", "CHAR", {"x", "y", "x"}, "x&y&x", "texts joined in cluster order"},
      {"MAX", "", "FLOAT", {"2", "7", "3"}, "7", "largest"},
      {"MIN", "", "FLOAT", {"2", "7", "3"}, "2", "smallest"},
      {"SAME", "", "INT", {"4", "4"}, "4", "agreeing values"},
  };
  int n = 0;
  for (const Case &c : cases) {
    std::vector<std::string> recs;
    for (const auto &v : c.values) recs.push_back("g|" + v);
    const std::string src = make_source(
        "cl_acc" + std::to_string(n++) + ".idl",
        {fld("G", "CHAR", {{"CL_BY", "BUCKET"}, {"CL_BUCKET", "9999"}}, true),
         fld("V", c.rep, {{"CL_ACCUM", c.accum}, {"CL_NAVAL", c.naval}, {"DECIMALS", "0"}})},
        recs);
    MsgSink sink;
    int32_t rc = -1;
    EXPECT_EQ(cluster(src, 0, sink, &rc), std::vector<std::string>{std::string("g|") + c.result})
        << c.reason << sink.all();
  }
  // Members of a SAME field that differ stop the utility.
  const std::string src = make_source(
      "cl_same.idl",
      {fld("G", "CHAR", {{"CL_BY", "BUCKET"}, {"CL_BUCKET", "9999"}}, true), fld("V", "INT", {{"CL_ACCUM", "SAME"}})},
      {"g|1", "g|2", "h|5"});
  MsgSink sink;
  int32_t rc = -1;
  cluster(src, 0, sink, &rc);
  EXPECT_EQ(rc, 1);
  EXPECT_TRUE(sink.has("ERROR: Could not cluster field - V")) << sink.all();
}

TEST(DatapipeClusters, WeightedAveragesAndSingleMembers) {
  const std::vector<std::string> fields = {
      fld("G", "CHAR", {{"CL_BY", "BUCKET"}, {"CL_BUCKET", "9999"}}, true),
      fld("W", "FLOAT", {{"CL_ACCUM", "SUM"}, {"DECIMALS", "7"}}),
      fld("R", "FLOAT", {{"CL_ACCUM", "WAVG"}, {"CL_WTBY", "W"}, {"DECIMALS", "3"}}),
      fld("D", "YYYYMMDD", {{"CL_ACCUM", "DDWAVG"}, {"CL_WTBY", "W"}}),
      fld("S", "INT", {{"CL_ACCUM", "SAME"}}),
  };
  const std::string src = make_source(
      "cl_wavg.idl", fields,
      {"a|1|2|20200101|1", "a|3|4|20200111|1", "a|2|9||1", "b|0.00000005|5|20200301|1",
       "b|0.00000005|7|20200302|1", "c|5|6|20211231|7"});
  MsgSink sink;
  int32_t rc = -1;
  const std::vector<std::string> want = {
      "a|2|9||1",            // the member without a date is a group of its own (DDWAVG month)
      "a|4|3.5|20200109|1",  // R (2x1 + 4x3) / 4; D the 8.5th of January, rounded
      "b|1e-07|||1",         // a weight sum below 0.000001 gives empty averages
      "c|5|6|20211231|7",    // a cluster of one record keeps its values
  };
  EXPECT_EQ(cluster(src, 0, sink, &rc), want) << sink.all();
  EXPECT_EQ(rc, 0);
}

TEST(DatapipeClusters, DetailFilesAndFixture) {
  const std::string src = test_data("cluster_src.idl");
  MsgSink sink;
  dpp dp = dp_open_datapipe(src.c_str(), DP_READ, src.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink);
  ASSERT_NE(dp, nullptr) << sink.all();
  const std::string out = scratch_path("cl_fixture.idl");
  ASSERT_EQ(dp_cluster_datafile(dp, out.c_str(), src.c_str(), 1), 0) << sink.all();
  dp_close_datapipe(&dp);
  EXPECT_EQ(slurp(out), slurp(test_data("cluster_out.expected")));
  // The members of the second cluster, in cluster order: the clustering sorts with the
  // quicksort, which does not keep the file order of equal keys.
  EXPECT_EQ(records_of(out + ".2"), (std::vector<std::string>{"B|20|6|12", "B|10|5|30"}));
}

} // namespace
