// Merging two sorted datapipes: the tie and duplicate rules of the three modes, records without
// a key, an unsorted input, an empty input and the format checks, with the merged file of mode 1
// against a fixture of its expected output.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "datapipe/dp_test_util.h"

namespace {


// The sink's address goes along with the callback, so the callers declare the sink before the
// pipes and it outlives them. The result can be null, which each caller checks for itself.
dpp open_input(const std::string &name, MsgSink &sink) {
  const std::string path = test_data(name);
  return dp_open_datapipe(path.c_str(), DP_READ, path.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink);
}

// The tags of a merged file, in order.
std::string tags_of(const std::string &path) {
  MsgSink sink;
  dpp dp = dp_open_datapipe(path.c_str(), DP_READ, path.c_str(), DP_FMT_IN_DATA, MsgSink::fcn, &sink);
  EXPECT_NE(dp, nullptr) << sink.all();
  // Any nonzero read status ends the loop, so an error partway shows up as a shorter tag list. A
  // null pipe has already failed the expectation above and gives an empty string.
  std::string tags;
  while (dp && dp_read_datapipe(dp) == 0) tags += std::string(tags.empty() ? "" : " ") + dp->vals[1].v.s;
  dp_close_datapipe(&dp);
  return tags;
}

TEST(DatapipeMerge, TiesAndDuplicatesByMode) {
  struct Case {
    const char *a, *b;
    int32_t mode;
    const char *tags;
    const char *reason;
  };
  // The first two inputs share key 3, held by a3 and its duplicate a3b in the first and by b3 in
  // the second. Mode 0 keeps all three in that order, mode 1 keeps just b3 and mode 2 just a3.
  const Case cases[] = {
      {"merge_a.idl", "merge_b.idl", 0, "a1 b2 a3 a3b b3 b4 a5", "every record; ties from the first"},
      {"merge_a.idl", "merge_b.idl", 1, "a1 b2 b3 b4 a5", "keys once; ties from the second"},
      {"merge_a.idl", "merge_b.idl", 2, "a1 b2 a3 b4 a5", "keys once; ties from the first"},
      {"merge_a.idl", "merge_empty.idl", 0, "a1 a3 a3b a5", "an empty second input copies the first"},
      {"merge_a.idl", "merge_empty.idl", 1, "a1 a3 a5", "dropping the first input's own duplicates"},
      {"merge_emptykeys_a.idl", "merge_emptykeys_b.idl", 2, "ea eb b1 a2",
       "records without a key first, the first input's before the second's"},
  };
  int n = 0;
  for (const Case &c : cases) {
    MsgSink sink;
    // A merge reads its inputs to the end, so every case opens them afresh.
    dpp a = open_input(c.a, sink), b = open_input(c.b, sink);
    // The assertions leave the test on a null pipe, which keeps the later a->vals from
    // dereferencing null.
    ASSERT_NE(a, nullptr) << sink.all();
    ASSERT_NE(b, nullptr) << sink.all();
    const std::string out = scratch_path("merge" + std::to_string(n++) + ".idl");
    EXPECT_EQ(dp_merge_datafile(a, b, c.mode, out.c_str()), 0) << c.reason << sink.all();
    EXPECT_EQ(tags_of(out), c.tags) << c.reason;
    EXPECT_EQ(a->vals, nullptr) << "the inputs end exhausted";
    // The fixture belongs to this one pair of inputs in mode 1. Comparing contents also covers
    // what the tags leave out, such as the keys.
    if (c.mode == 1 && std::string(c.b) == "merge_b.idl") {
      EXPECT_EQ(slurp(out), slurp(test_data("merge_mode1.expected")));
    }
    dp_close_datapipe(&a);
    dp_close_datapipe(&b);
  }
}

TEST(DatapipeMerge, Failures) {
  struct Case {
    const char *a, *b;
    int32_t mode;
    const char *message;
  };
  // The row order matters: the number in the output name is the row index, and the check after the
  // loop reads merge_fail0.idl, so the unsorted case has to stay first.
  const Case cases[] = {
      {"merge_unsorted.idl", "merge_empty.idl", 2,
       "ERROR: DP_MERGE_DATAFILE failed because of: UNEXPECTED_LT on value 2"},
      {"merge_a.idl", "merge_wide.idl", 0, "ERROR: format mismatch: MAXRECLEN 10 <> 40"},
      {"merge_a.idl", "merge_other.idl", 0, "ERROR: format mismatch: FLDNAME \"TAG\" <> \"LABEL\""},
      {"util_src.idl", "util_src.idl", 0, "ERROR: DP_MERGE_DATAFILE: missing sorted field"},
  };
  int n = 0;
  for (const Case &c : cases) {
    MsgSink sink;
    dpp a = open_input(c.a, sink), b = open_input(c.b, sink);
    ASSERT_NE(a, nullptr) << sink.all();
    ASSERT_NE(b, nullptr) << sink.all();
    const std::string out = scratch_path("merge_fail" + std::to_string(n++) + ".idl");
    EXPECT_EQ(dp_merge_datafile(a, b, c.mode, out.c_str()), 1) << c.message;
    // Both pipes report to the same sink, so the message is found whichever input it was raised
    // through.
    EXPECT_TRUE(sink.has(c.message)) << sink.all();
    dp_close_datapipe(&a);
    dp_close_datapipe(&b);
  }
  // With an unsorted input the records before the failure are written.
  EXPECT_EQ(tags_of(scratch_path("merge_fail0.idl")), "u1 u4");
  MsgSink sink;
  dpp a = open_input("merge_a.idl", sink);
  EXPECT_EQ(dp_merge_datafile(a, nullptr, 0, scratch_path("merge_null.idl").c_str()), 1);
  EXPECT_TRUE(sink.has("ERROR: DP_MERGE_DATAFILE: null src_dpp")) << sink.all();
  // The pipe from the refused call is reused here as the second input. Only the status is checked,
  // since the sink still holds the earlier message.
  EXPECT_EQ(dp_merge_datafile(nullptr, a, 0, scratch_path("merge_null.idl").c_str()), 1);
  dp_close_datapipe(&a);
}

} // namespace
