// Tests of the case-folding file wrappers with the case switch off (its state at start): the
// folding of names, the wrappers on real files, the integer power and the console hooks. The
// switch is never cleared once set, so its "on" cases live in case_files_sensitive_test.cpp.
#include "util/case_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A scratch directory whose path is all lower case: with the switch off the wrappers lower-case
// the whole name, directories included.
class CaseFilesDir : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(ocmo_use_case_sensitive_path, 0);
    dir_ = "/tmp/ocmo-case-files-" + std::to_string(::getpid());
    fs::remove_all(dir_);
    fs::create_directories(dir_ + "/deals");
  }
  void TearDown() override { fs::remove_all(dir_); }

  void write(const std::string &rel, const std::string &content) {
    std::ofstream(dir_ + "/" + rel, std::ios::binary) << content;
  }

  std::string dir_;
};

TEST(CaseFiles, SwitchOffFoldsTheWholeName) {
  struct Case {
    const char *name;
    const char *folded;
    const char *reason;
  };
  const Case cases[] = {
      {"Deals/ABC.CDI", "deals/abc.cdi", "directories are folded too"},
      {"Data/PARTIAL/X.CDU", "data/partial/x.cdu", "the partial marker plays no part"},
      {"ABC.CDI", "abc.cdi", "a name without a directory"},
      {"/Abs/Path/", "/abs/path/", "a name ending in a separator"},
      {"a1_B2-c3.Z", "a1_b2-c3.z", "digits and punctuation stay"},
      {"\xC4\xD6X.CDI", "\xC4\xD6x.cdi", "only the 26 unaccented letters change"},
      {"", "", "an empty name"},
  };
  for (const Case &c : cases) {
    std::string original = c.name;
    EXPECT_EQ(locase_file_name(original.c_str()), c.folded) << c.reason;
    EXPECT_EQ(original, c.name) << "the caller's text is not changed: " << c.reason;
  }
}

TEST(CaseFiles, LongNamesFoldWhole) {
  // Names of at least 1,044 characters must fit the private copy.
  std::string name(3000, 'A');
  EXPECT_EQ(locase_file_name(name.c_str()), std::string(3000, 'a'));
}

TEST_F(CaseFilesDir, WrappersReachTheLowerCaseFile) {
  write("deals/abc.cdi", "0123456789");
  const std::string upper = dir_ + "/DEALS/ABC.CDI";

  FILE *in = locase_fopen(upper.c_str(), "rb");
  ASSERT_NE(in, nullptr);
  char buf[16] = {};
  EXPECT_EQ(std::fread(buf, 1, sizeof buf, in), 10u);
  EXPECT_STREQ(buf, "0123456789");
  std::fclose(in);

  FILE *other = orvex_fopen(upper.c_str(), "rb");
  ASSERT_NE(other, nullptr);
  std::fclose(other);

  EXPECT_EQ(locase_access(upper.c_str(), R_OK), 0);
  EXPECT_EQ(orvex_access(upper.c_str(), F_OK), 0);

  struct stat st {};
  ASSERT_EQ(locase_stat(upper.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 10);
}

TEST_F(CaseFilesDir, MissingFilesFail) {
  const std::string missing = dir_ + "/DEALS/NONE.CDI";
  EXPECT_EQ(locase_fopen(missing.c_str(), "r"), nullptr);
  EXPECT_EQ(orvex_fopen(missing.c_str(), "r"), nullptr);
  EXPECT_EQ(locase_access(missing.c_str(), F_OK), -1);
  EXPECT_EQ(orvex_access(missing.c_str(), F_OK), -1);
  struct stat st {};
  EXPECT_EQ(locase_stat(missing.c_str(), &st), -1);
  EXPECT_EQ(locase_remove(missing.c_str()), -1);
}

TEST_F(CaseFilesDir, WritingCreatesAndRemoveDeletesTheLowerCaseName) {
  const std::string upper = dir_ + "/Deals/NEW.TXT";
  FILE *out = locase_fopen(upper.c_str(), "w");
  ASSERT_NE(out, nullptr);
  std::fputs("x", out);
  std::fclose(out);
  EXPECT_TRUE(fs::exists(dir_ + "/deals/new.txt"));
  EXPECT_FALSE(fs::exists(dir_ + "/deals/NEW.TXT"));

  EXPECT_EQ(locase_remove(upper.c_str()), 0);
  EXPECT_FALSE(fs::exists(dir_ + "/deals/new.txt"));
  EXPECT_EQ(locase_remove(upper.c_str()), -1) << "a second removal finds nothing";
}

TEST_F(CaseFilesDir, UpperCaseFileOnDiskIsNotFound) {
  // The database keeps lower-case names; a file stored in upper case is out of reach.
  write("deals/UP.CDI", "x");
  EXPECT_EQ(locase_access((dir_ + "/deals/UP.CDI").c_str(), F_OK), -1);
}

TEST(CaseFiles, IpowMatchesExactPowers) {
  // Every expected value is exactly representable in IEEE 754 double precision, and every partial
  // product of the squaring is exact too, so equality is exact.
  struct Case {
    double x;
    int32_t n;
    double expected;
    const char *reason;
  };
  const Case cases[] = {
      {2.0, 10, 1024.0, "a positive power"},
      {2.0, -2, 0.25, "a negative power is the reciprocal"},
      {7.5, 0, 1.0, "n = 0 gives 1"},
      {0.0, 0, 1.0, "0 to the power 0 gives 1"},
      {-3.0, 3, -27.0, "an odd power keeps the sign"},
      {-3.0, 4, 81.0, "an even power loses it"},
      {1.5, 4, 5.0625, "a fractional base"},
      {10.0, 22, 1e22, "the largest exact power of ten"},
      {2.0, 1023, 0x1p1023, "the largest finite power of two"},
      {2.0, -1022, 0x1p-1022, "the smallest normal power of two"},
      {2.0, 1024, HUGE_VAL, "overflow gives infinity"},
      {1.0, INT32_MAX, 1.0, "the largest exponent"},
      {-1.0, INT32_MAX, -1.0, "the largest exponent is odd"},
      {1.0, INT32_MIN, 1.0, "the smallest exponent has a magnitude in 64 bits"},
      {-1.0, INT32_MIN, 1.0, "the smallest exponent is even"},
      {2.0, INT32_MIN, 0.0, "the reciprocal of an overflow is 0"},
      {0.5, INT32_MIN, HUGE_VAL, "the reciprocal of an underflow is infinite"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(orvex_ipow(c.x, c.n), c.expected) << c.x << "^" << c.n << ": " << c.reason;
}

TEST(CaseFiles, ConsoleHooksWriteNothing) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  generic_initialize();
  generic_clear();
  generic_move(3, 4);
  generic_setrc(5, 6);
  generic_getrc();
  generic_print("visible?");
  generic_printc();
  generic_addstr();
  generic_addstr_colors();
  generic_gets();
  generic_refresh();
  generic_shutdown();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// Reads from standard input replaced by a pipe, in a child process so that the test program's
// own input is left alone.
TEST(CaseFilesDeathTest, GetchReadsOneCharacterThenEndOfInput) {
  EXPECT_EXIT(
      {
        int fds[2];
        if (::pipe(fds) != 0) std::_Exit(2);
        if (::write(fds[1], "xy", 2) != 2) std::_Exit(3);
        ::close(fds[1]);
        ::dup2(fds[0], STDIN_FILENO);
        std::clearerr(stdin);
        const int first = generic_getch();
        const int second = generic_getch();
        const int third = generic_getch();
        std::_Exit(first == 'x' && second == 'y' && third == EOF ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
