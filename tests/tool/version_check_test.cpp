// Tests of the library version check: the header-against-library test, the version order, and
// the reader of the version-information file in report mode and in status mode (release dates,
// staleness, missing and short files, long lines and the bounded message buffer).
#include "tool/version_check.h"

#include <gtest/gtest.h>

#include <cstring>

#include "api/support/version.h"
#include "tool/vscan_fixture.h"
#include "util/text.h"

namespace {

using namespace vscan_test;

// The file is placed in the cdu directory under the name ocmocore.inf because
// ocmo_version_validate() is given only that directory and finds the file there by itself.
class VersionInfo : public ::testing::Test {
protected:
  std::string write(const std::string &content) {
    write_file(path_, content);
    return path_.string();
  }
  // The report-mode output: {report text, standard output}.
  std::pair<std::string, std::string> report_mode(const std::string &content, int32_t print) {
    // The file is rewritten first, so this helper cannot be used to test a missing file.
    write(content);
    char *text = nullptr;
    size_t length = 0;
    FILE *rpt = open_memstream(&text, &length);
    const std::string out = captured_stdout([&] {
      cm_pars_version_info_file(path_.c_str(), CM_VERINFO_REPORT, print, nullptr, nullptr, rpt);
    });
    // Closing the memory stream brings text and length up to date; reading them earlier without a
    // flush could miss output. The buffer belongs to the caller and must be freed after the copy.
    std::fclose(rpt);
    std::string report(text, length);
    std::free(text);
    return {report, out};
  }

  // Declared before path_, whose initialiser uses it.
  Database db_;
  fs::path path_ = db_.cdu() / "ocmocore.inf";
};

TEST(VersionCheck, LibraryVersion) {
  // The version is spelled out here and in many expected texts below, so a new library version
  // means changing them together.
  EXPECT_STREQ(cmoi_version(), "3.4e_p2");
  EXPECT_STREQ(OCMO_VERSION, "3.4e_p2");
  EXPECT_STREQ(ocmo_version_chk(OCMO_VERSION), "3.4e_p2");
}

TEST(VersionCheck, MismatchEndsTheProcess) {
  // The fatal stop prints on standard output; the death test reads standard error.
  auto check = [](const char *header) {
    ::dup2(2, 1);
    // EXPECT_EXIT runs this in a child process, so the redirection of standard output does not
    // reach the test program itself.
    ocmo_version_chk(header);
  };
  // The header must match exactly: a change of case, a missing patch part or a trailing blank is
  // fatal, although orvexsys_version_cmp() treats "3.4E_P2" as equal.
  for (const char *header : {"3.4E_P2", "3.4e", "3.4e_p2 ", ""}) {
    EXPECT_EXIT(check(header), ::testing::ExitedWithCode(1),
                std::string("OCMO subroutines quitting due to: Your version of ocmo\\.h \\(") +
                    "[^)]*\\) doesn't match the version of the Orvex CMO Subroutines library "
                    "\\(3\\.4e_p2\\)")
        << header;
  }
  // A null header counts as a mismatch. Only the fixed words are checked, so the text printed in
  // place of the version is left open.
  EXPECT_EXIT(check(nullptr), ::testing::ExitedWithCode(1), "doesn't match");
}

TEST(VersionCheck, VersionOrder) {
  struct Case {
    const char *a, *b;
    int sign;
    const char *reason;
  };
  // In the first case the ASCII order decides: '_' is 95 and 'Z' is 90, so a patched version ranks
  // above the same version without a patch.
  const Case cases[] = {
      {"3.4e_p2", "3.4E", 1, "equal main parts; the rest _P2 sorts after the rest Z"},
      {"3.4e_p2", "3.4E_P3", -1, "older patch"},
      {"3.4e_p2", "3.4E_P2", 0, "same version in other case"},
      {"3.4e_p2", "3.4F", -1, "newer main part"},
      {"3.4e_p2", "3.4A", 1, "older main part"},
      {"3.4e_p2", "3.5", -1, "newer three-character version"},
  };
  for (const Case &c : cases) {
    const int r = orvexsys_version_cmp(c.a, c.b);
    // Reduces the result to -1, 0 or 1, since only its sign is fixed: 17 gives 1 - 0 = 1 and -4
    // gives 0 - 1 = -1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.reason;
  }
}

TEST_F(VersionInfo, ReportMode) {
  // Serves as a printf format, so its single %s must stay the only conversion.
  const std::string should_use_latest =
      "\n! You Should Use: Version == %s ==  You Are Using: Version == 3.4e_p2 ==";
  auto should_use = [&](const char *v) {
    char buf[200];
    std::snprintf(buf, sizeof buf, should_use_latest.c_str(), v);
    return std::string(buf);
  };
  struct Case {
    const char *content;
    int32_t print;
    std::string report;
    std::string out;
    const char *reason;
  };
  const Case cases[] = {
      {"ORVEX CMO INFO\n3.4e_p2 - released 20261201\n3.4a\n", 1, "", "", "current library"},
      {"ORVEX CMO INFO\n3.4f - released 20261201\n3.4a\n", 1,
       "\n!\n! WARNING:  Latest version of ORVEX CMO SUBROUTINES is not used: " +
           should_use("3.4f"),
       "\n\n WARNING:  Latest version of ORVEX CMO SUBROUTINES is not used: "
       "\n\n You Should Use: Version == 3.4f ==  You Are Using: Version == 3.4e_p2 ==\n",
       "newer latest version"},
      {"ORVEX CMO INFO\n3.4f - released 20261201\n3.4a\n", 0,
       "\n!\n! WARNING:  Latest version of ORVEX CMO SUBROUTINES is not used: " +
           should_use("3.4f"),
       "\n\n You Should Use: Version == 3.4f ==  You Are Using: Version == 3.4e_p2 ==\n",
       "no print flag: only the You-Should-Use line on the screen"},
      {"ORVEX CMO INFO\n3.4f\n3.4a\n", 0,
       "\n!\n! ERROR: You are using UNSUPPORTED (earlier than 3.4F) version of ORVEX CMO "
       "SUBROUTINES: " +
           should_use("3.4f"),
       "\n\n You Should Use: Version == 3.4f ==  You Are Using: Version == 3.4e_p2 ==\n",
       "a word that ends its line takes the next line as its rest: line 3 is used up, so the "
       "latest version also stands for the oldest"},
      {"ORVEX CMO INFO\n3.6b extra words\n3.5 and more\n", 1,
       "\n!\n! ERROR: You are using UNSUPPORTED (earlier than 3.5) version of ORVEX CMO "
       "SUBROUTINES: " +
           should_use("3.6b"),
       "\n\n ERROR: You are using UNSUPPORTED (earlier than 3.5) version of ORVEX CMO SUBROUTINES: "
       "\n\n You Should Use: Version == 3.6b ==  You Are Using: Version == 3.4e_p2 ==\n",
       "older than the oldest supported version"},
      {"ORVEX CMO INFO\n3.5b - x 1\n", 1,
       "\n!\n! ERROR: You are using UNSUPPORTED (earlier than 3.5B) version of ORVEX CMO "
       "SUBROUTINES: " +
           should_use("3.5b"),
       "\n\n ERROR: You are using UNSUPPORTED (earlier than 3.5B) version of ORVEX CMO "
       "SUBROUTINES: "
       "\n\n You Should Use: Version == 3.5b ==  You Are Using: Version == 3.4e_p2 ==\n",
       "no line 3: the latest version stands for the oldest"},
      {"", 1, "", "", "empty file"},
      {"\n\n   \n", 1, "", "", "blank file"},
  };
  for (const Case &c : cases) {
    const auto [report, out] = report_mode(c.content, c.print);
    EXPECT_EQ(report, c.report) << c.reason;
    EXPECT_EQ(out, c.out) << c.reason;
  }
  // A missing file writes nothing.
  fs::remove(path_);
  // Opens its own stream because report_mode() would create the file again.
  char *text = nullptr;
  size_t length = 0;
  FILE *rpt = open_memstream(&text, &length);
  cm_pars_version_info_file(path_.c_str(), CM_VERINFO_REPORT, 1, nullptr, nullptr, rpt);
  std::fclose(rpt);
  EXPECT_EQ(length, 0u);
  std::free(text);
}

TEST_F(VersionInfo, StatusMode) {
  // A fixed day keeps the age limits in the cases from moving with the calendar.
  const int32_t today = 20260615;
  struct Case {
    const char *content;
    int32_t status;
    std::string message;
    const char *reason;
  };
  const Case cases[] = {
      {"ORVEX INFO\n3.4e_p2 - released 20260601\n3.4a\n", 0, "3.4e_p2 - released 20260601|3.4a",
       "library equals the latest"},
      {"ORVEX INFO\n3.4f - released 20250915\n3.4a\n", 1, "3.4f - released 20250915|3.4a",
       "nine months back: not stale; outdated but supported"},
      {"ORVEX INFO\n3.4f - released 20250831\n3.4a\n", 3, CM_VERINFO_MSG_STALE,
       "ten months back: stale"},
      {"ORVEX INFO\n3.6 - released 20260601\n3.5\n", 2, "3.6 - released 20260601|3.5",
       "unsupported"},
      {"ORVEX INFO\n3.5 - released 20260601\n", 2, "3.5 - released 20260601|",
       "no line 3: the latest stands for the oldest"},
      {"ORVEX INFO\n3.4f released 20260601\n3.4a\n", 3, CM_VERINFO_MSG_STALE, "no dash: no date"},
      {"ORVEX INFO\n3.4f - released\n3.4a\n", 3, CM_VERINFO_MSG_STALE, "no number"},
      {"ORVEX INFO\n", 42, "", "one line: status and message unchanged"},
      {"", 42, "", "empty file"},
      {"\nORVEX\n3.4f - r 20260601\n", 42, "", "an empty first line reads nothing"},
  };
  for (const Case &c : cases) {
    write(c.content);
    // 42 is none of the expected results, so finding it afterwards shows that the status was left
    // alone.
    int32_t status = 42;
    char msg[OCMO_VERSION_MSG_SIZE] = "";
    cm_pars_version_info_file_on(path_.c_str(), CM_VERINFO_STATUS, 0, &status, msg, nullptr, today);
    EXPECT_EQ(status, c.status) << c.reason;
    EXPECT_EQ(std::string(msg), c.message) << c.reason;
  }
}

TEST_F(VersionInfo, LongLinesAreCutAndTheMessageBounded) {
  // Two lines of 600 characters: each is read as its first 255 characters and the message
  // buffer receives at most 255 characters and its terminator.
  const std::string line2 = "3.4f - released 20260601 " + std::string(575, 'x');
  const std::string line3 = "3.4a " + std::string(595, 'y');
  write("TITLE\n" + line2 + "\n" + line3 + "\n");
  int32_t status = 42;
  // The 16 extra bytes, filled with '#', make a write beyond the permitted size visible.
  char msg[OCMO_VERSION_MSG_SIZE + 16];
  std::memset(msg, '#', sizeof msg);
  msg[0] = '\0';
  cm_pars_version_info_file_on(path_.c_str(), CM_VERINFO_STATUS, 0, &status, msg, nullptr,
                               20260615);
  // The versions stand at the start of the lines and survive the cut: 3.4e_p2 is older than 3.4f
  // but not older than 3.4a.
  EXPECT_EQ(status, 1);
  EXPECT_EQ(std::strlen(msg), static_cast<size_t>(OCMO_VERSION_MSG_SIZE - 1));
  EXPECT_EQ(std::string(msg), line2.substr(0, 255));
  EXPECT_EQ(msg[OCMO_VERSION_MSG_SIZE], '#') << "nothing written past the buffer";

  // A word longer than a line in report mode is cut too; the rest of the line is passed over.
  const auto [report, out] = [&] {
    // 'Z' sorts after '3', so the word counts as a newer version and is printed in the report,
    // where its length can be checked.
    write("TITLE LINE\n" + std::string(400, 'Z') + " - x 1\n3.4a\n");
    char *text = nullptr;
    size_t length = 0;
    FILE *rpt = open_memstream(&text, &length);
    const std::string o = captured_stdout([&] {
      cm_pars_version_info_file(path_.c_str(), CM_VERINFO_REPORT, 0, nullptr, nullptr, rpt);
    });
    std::fclose(rpt);
    std::string r(text, length);
    std::free(text);
    return std::pair{r, o};
  }();
  // The blanks on both sides of the 255 letters make this an exact length: one letter more or
  // fewer would not match.
  EXPECT_NE(report.find("Version == " + std::string(255, 'Z') + " =="), std::string::npos);
}

TEST_F(VersionInfo, ValidateWithAndWithoutDirectory) {
  int32_t status = 0;
  // The filler shows that a null directory empties the message, while a directory without the file
  // gives the not-found text; both give status 3.
  char msg[OCMO_VERSION_MSG_SIZE] = "junk";
  EXPECT_STREQ(ocmo_version_validate(OCMO_VERSION, nullptr, &status, msg), "3.4e_p2");
  EXPECT_EQ(status, 3);
  EXPECT_STREQ(msg, "");

  fs::remove(path_);
  ocmo_version_validate(OCMO_VERSION, db_.cdu().c_str(), &status, msg);
  EXPECT_EQ(status, 3);
  EXPECT_STREQ(msg, CM_VERINFO_MSG_NOT_FOUND);

  // ocmo_version_validate() takes no date, so the release is dated today to keep it from being
  // stale whenever the test runs.
  char date[16];
  std::snprintf(date, sizeof date, "%d", today_yyyymmdd());
  write(std::string("ORVEX\n3.4e_p2 - released ") + date + "\n3.4a\n");
  ocmo_version_validate(OCMO_VERSION, db_.cdu().c_str(), &status, msg);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(std::string(msg), std::string("3.4e_p2 - released ") + date + "|3.4a");
  // Without a status pointer or message buffer the library's own buffer is used.
  EXPECT_STREQ(ocmo_version_validate(OCMO_VERSION, db_.cdu().c_str(), nullptr, nullptr), "3.4e_p2");
}

} // namespace
