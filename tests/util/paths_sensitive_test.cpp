// Tests of file names and alternate paths with the case switch on: directories are used as
// given, only the subdirectory of a file name is lower-cased, and the alternate path set matches
// patterns in their own case. The switch is never cleared, so this program turns it on for all
// of its tests.
#include "api/ocmo.h"
#include "util/alt_paths.h"
#include "util/case_files.h"
#include "util/paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Turns the switch on before each test and frees the set a test left behind, even when a check
// ends that test early.
class PathsSensitive : public ::testing::Test {
protected:
  void SetUp() override { ocmo_use_case_sensitive_dir(); }
  void TearDown() override { Orvexsys_alt_path_free(&set_, nullptr); }

  orvexsys_alt_pathsp set_ = nullptr;
};

TEST_F(PathsSensitive, MakeFilenameLowerCasesOnlyTheSubdirectory) {
  struct Case {
    const char *dir, *sub;
    int32_t numbered;
    const char *expected;
    const char *reason;
  };
  const Case cases[] = {
      {"DB/Cdu", "PARTIAL", 1, "DB/Cdu/partial/0812/DEAL.CDU",
       "the subdirectory is lower-cased, the directory kept"},
      {"DB/Cdu", "PARTIAL", 0, "DB/Cdu/partial/DEAL.CDU", "also without a number"},
      {"DB/Cdu*", "Sub", 1, "DB/Cdu/sub/DEAL.CDU.0812", "also in the suffix form"},
      {"DB/Cdu", nullptr, 1, "DB/Cdu/0812/DEAL.CDU", "name and extension are left to the opener"},
  };
  for (const Case &c : cases) {
    char *dir = orvexsys_cpymalloc(c.dir, nullptr);
    // This copy is separate from the table, so a builder that lower-cased its argument in place
    // would show as "partial" against "PARTIAL" below. For a NULL entry the string is a mere
    // placeholder: the call still passes NULL.
    std::string sub = c.sub ? c.sub : "";
    char *path =
        orvexsys_make_filename(&dir, "DEAL", "CDU", c.sub ? sub.c_str() : nullptr, c.numbered,
                               812, nullptr);
    EXPECT_STREQ(path, c.expected) << c.reason;
    if (c.sub) {
      EXPECT_EQ(sub, c.sub) << "the caller's subdirectory is not changed";
    }
    orvexsys_free(path, 0, nullptr);
    orvexsys_free(dir, 0, nullptr);
  }
}

TEST_F(PathsSensitive, AltPathsMatchInTheirOwnCase) {
  std::string pattern = "Db";
  std::string alt1 = "Alt1";
  std::string alt2 = "Alt2";
  char *repl[] = {alt1.data(), alt2.data(), nullptr};
  // The 1 makes the set hand out candidates without testing them, so none of these directories has
  // to exist.
  set_ = orvexsys_alt_path_init2(nullptr, pattern.data(), repl, 1, nullptr);
  EXPECT_EQ(pattern, "Db") << "the pattern is not upper-cased";

  std::string path = "Db/X.cdi";
  // Results lie in the set's own buffer, so this one is checked before it is handed back for the
  // next candidate, which overwrites it.
  char *first = orvexsys_alt_path_fcn2(set_, path.data(), nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(path, "Db/X.cdi") << "the path is not upper-cased";
  EXPECT_STREQ(first, "Alt1/X.cdi");
  EXPECT_STREQ(orvexsys_alt_path_fcn2(set_, first, nullptr, nullptr, nullptr, nullptr),
               "Alt2/X.cdi");

  // Upper-casing both pattern and path, as happens with the switch off, would make these two
  // match.
  std::string other_case = "DB/X.cdi";
  EXPECT_EQ(orvexsys_alt_path_fcn2(set_, other_case.data(), nullptr, nullptr, nullptr, nullptr),
            nullptr)
      << "a pattern in another case does not match";
}

TEST_F(PathsSensitive, ResolvingFindsTheFileInAMixedCaseDirectory) {
  const std::string dir =
      (fs::temp_directory_path() / ("ocmo-Paths-Sensitive-" + std::to_string(::getpid())))
          .string();
  fs::remove_all(dir);
  fs::create_directories(dir + "/Main");
  fs::create_directories(dir + "/Alt");
  // The file is kept out of Main because a path that exists as given is returned before
  // replacements are tried. The temporary stream closes at the end of the statement, so the file
  // is there before the search.
  std::ofstream(dir + "/Alt/x.cdi") << "x";

  std::string pattern = dir + "/Main";
  std::string alt = dir + "/Alt";
  // ALT comes before the real Alt so that a directory test blind to case would stop at it. This
  // needs a file system that tells the two names apart.
  std::string wrong = dir + "/ALT";
  char *repl[] = {wrong.data(), alt.data(), nullptr};
  set_ = orvexsys_alt_path_init2(nullptr, pattern.data(), repl, 0, nullptr);
  std::string path = dir + "/Main/X.CDI";
  EXPECT_STREQ(orvexsys_alt_path_fcn2(set_, path.data(), nullptr, nullptr, nullptr, nullptr),
               (dir + "/Alt/X.CDI").c_str())
      << "the directory in another case is passed over; the file part is folded when tested";
  fs::remove_all(dir);
}

} // namespace
