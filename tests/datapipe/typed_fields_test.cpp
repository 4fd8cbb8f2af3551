// Typed field access: seeking a record by a text key, reading and setting double fields, and the
// mismatch reports when a field holds another type.
#include <gtest/gtest.h>

#include <fstream>

#include "datapipe/dp_test_util.h"
#include "datapipe/typed_fields.h"

namespace {

// Opens a three-record text file with a two-field layout, text KEY and number VAL, and drives the
// typed field helpers through the resulting handle. Each test builds its own Table, so the read
// position, the current values and the collected messages start fresh. The constructor does not
// check the open, so a test asserts that dp is non-null before using it.
struct Table {
  MsgSink sink;
  FmtLines lines{{"=FORMAT", " SNAME SPOS LENGTH REPTYPE", " KEY   1    2      CHAR",
                  " VAL   4    4      FLOAT", "=END"}};
  dpp dp = nullptr;
  Table() {
    const std::string path = scratch_path("typed_fields.dat");
    std::ofstream(path, std::ios::binary) << "AA 1.50\nBB 2.50\nCC 3.50\n";
    dp = dp_open_datapipe(path.c_str(), DP_READ, lines.get(), DP_FMT_LINES, MsgSink::fcn, &sink);
  }
  ~Table() { dp_close_datapipe(&dp); }
};

TEST(DatapipeTypedFields, SeeksATextKeyFromTheTop) {
  Table t;
  ASSERT_NE(t.dp, nullptr) << t.sink.all();
  // CC is sought first and AA after it, so the second seek has to find a record that lies before
  // the one just read.
  for (const auto &[key, value] : {std::pair{"CC", 3.5}, {"AA", 1.5}, {"BB", 2.5}}) {
    std::string text = key;
    ASSERT_TRUE(dp_seek_text_key(t.dp, 0, text.c_str())) << key;
    EXPECT_NE(t.dp->vals[0].v.s, text.c_str()) << "the key text stays the caller's";
    ASSERT_EQ(dp_read_datapipe(t.dp), 0);
    EXPECT_DOUBLE_EQ(dp_double_field(t.dp, 1), value) << key;
  }
  EXPECT_FALSE(dp_seek_text_key(t.dp, 0, "ZZ"));
  EXPECT_TRUE(t.sink.msgs.empty()) << t.sink.all();
}

TEST(DatapipeTypedFields, AnotherTypeIsReported) {
  Table t;
  ASSERT_NE(t.dp, nullptr) << t.sink.all();
  ASSERT_EQ(dp_read_datapipe(t.dp), 0);
  EXPECT_EQ(dp_double_field(t.dp, 0), DP_NA_DBL);
  EXPECT_TRUE(t.sink.has(DP_MSG_GET_MISMATCH)) << t.sink.all();

  dp_set_double_field(t.dp, 1, 9.25);
  EXPECT_DOUBLE_EQ(t.dp->vals[1].v.d, 9.25);
  // The same call that changed the number in field 1 now meets text.
  dp_set_double_field(t.dp, 0, 9.25);
  EXPECT_STREQ(t.dp->vals[0].v.s, "AA") << "a text field is left alone";
  EXPECT_TRUE(t.sink.has(DP_MSG_SET_MISMATCH)) << t.sink.all();
}

} // namespace
