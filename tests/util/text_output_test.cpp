// Tests of the output primitives: orvexsys_fm_printf to a file, to memory and to both, with the
// memory bound and the file error; the time-of-day text; the random seed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "util/text.h"

#include "support/error_sink.h"

namespace {

std::string file_text(FILE *fp) {
  std::rewind(fp);
  std::string out;
  for (int c; (c = std::fgetc(fp)) != EOF;) out += static_cast<char>(c);
  return out;
}

TEST(TextOutput, FmPrintfAppendsToFileAndMemory) {
  ErrorSink sink;
  orvexsys ctx{ErrorSink::fcn, &sink, nullptr};
  FILE *fp = std::tmpfile();
  ASSERT_NE(fp, nullptr);
  char buf[32];
  char *cursor = buf;
  EXPECT_EQ(orvexsys_fm_printf(fp, &cursor, buf + sizeof buf, "DEAL ", &ctx, nullptr), 0);
  EXPECT_EQ(orvexsys_fm_printf(fp, &cursor, buf + sizeof buf, "X1\n", &ctx, nullptr), 0);
  EXPECT_EQ(orvexsys_fm_printf(nullptr, &cursor, buf + sizeof buf, "MEM", &ctx, nullptr), 0);
  EXPECT_EQ(orvexsys_fm_printf(fp, nullptr, nullptr, "FILE", &ctx, nullptr), 0);
  EXPECT_STREQ(buf, "DEAL X1\nMEM");
  EXPECT_EQ(cursor, buf + std::strlen(buf)) << "the cursor rests on the terminator";
  EXPECT_EQ(file_text(fp), "DEAL X1\nFILE");
  EXPECT_TRUE(sink.messages.empty());
  std::fclose(fp);

  char *none = nullptr;
  EXPECT_EQ(orvexsys_fm_printf(nullptr, &none, nullptr, "x", &ctx, nullptr), 0)
      << "a cursor that points nowhere takes no memory output";
  EXPECT_EQ(orvexsys_fm_printf(nullptr, nullptr, nullptr, "x", &ctx, nullptr), 0);
}

// A text that does not fit is cut at the buffer's end, the buffer stays terminated, and the cut
// is reported; nothing is written past the bound (ASan would see it).
TEST(TextOutput, FmPrintfCutsAtTheMemoryBoundAndReports) {
  ErrorSink sink;
  orvexsys ctx{ErrorSink::fcn, &sink, nullptr};
  std::vector<char> buf(8, '#');
  char *cursor = buf.data();
  const char *end = buf.data() + buf.size();
  EXPECT_EQ(orvexsys_fm_printf(nullptr, &cursor, end, "abcd", &ctx, nullptr), 0);
  EXPECT_EQ(orvexsys_fm_printf(nullptr, &cursor, end, "efghij", &ctx, nullptr), 1);
  EXPECT_STREQ(buf.data(), "abcdefg");
  EXPECT_EQ(cursor, buf.data() + 7);
  ASSERT_EQ(sink.messages.size(), 1u);
  EXPECT_EQ(sink.messages[0], ORVEXSYS_FM_PRINTF_MEMORY_MSG);

  EXPECT_EQ(orvexsys_fm_printf(nullptr, &cursor, end, "", &ctx, nullptr), 0)
      << "an empty text still fits a full buffer";
  EXPECT_EQ(orvexsys_fm_printf(nullptr, &cursor, end, "k", &ctx, nullptr), 1);
  EXPECT_STREQ(buf.data(), "abcdefg");

  char small[4];
  char *at = small;
  EXPECT_EQ(orvexsys_fm_printf(nullptr, &at, nullptr, "a", &ctx, nullptr), 1)
      << "memory output without a bound is refused";
  EXPECT_EQ(sink.messages.size(), 3u);
}

TEST(TextOutput, FmPrintfReportsAFailedFileWrite) {
  FILE *full = std::fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "/dev/full is not available";
  plain_messages.clear();
  char buf[16];
  char *cursor = buf;
  EXPECT_EQ(orvexsys_fm_printf(full, &cursor, buf + sizeof buf, "line", nullptr, plain), 1);
  std::fclose(full);
  ASSERT_EQ(plain_messages.size(), 1u);
  EXPECT_EQ(plain_messages[0], "fail to write to a file");
  EXPECT_STREQ(buf, "line") << "the memory output still takes place when the error returns";
}

TEST(TextOutput, TimeMsgForms) {
  char shortform[32];
  std::memset(shortform, 'z', sizeof shortform);
  EXPECT_EQ(time_msg(1, shortform), shortform);
  ASSERT_EQ(std::strlen(shortform), 9u);
  EXPECT_EQ(shortform[6], ' ');
  for (int i : {7, 8}) EXPECT_TRUE(shortform[i] >= '0' && shortform[i] <= '9') << shortform;

  char longform[32];
  time_msg(0, longform);
  ASSERT_EQ(std::strlen(longform), 25u);
  EXPECT_EQ(longform[24], '\n');
  EXPECT_EQ(std::string(longform + 4, 7), std::string(shortform, 7)) << "month and day agree";
  EXPECT_EQ(std::string(longform + 22, 2), std::string(shortform + 7, 2)) << "year agrees";
}

TEST(TextOutput, RandomizeInitSeeds) {
  EXPECT_EQ(randomize_init(0, 99), 17);
  const int first = std::rand();
  EXPECT_EQ(randomize_init(1, 17), 17);
  EXPECT_EQ(std::rand(), first) << "the same seed gives the same sequence";
  EXPECT_EQ(randomize_init(1, 1234), 1234);
  EXPECT_GT(randomize_init(1, -1), 1000000000) << "the current time in seconds";
  jet_print_mode();
}

} // namespace
