// Tests of the case-folding file wrappers with the case switch on. The switch is process-wide and
// never cleared, so this program turns it on for all of its tests and the "off" cases live in
// case_files_test.cpp.
#include "api/ocmo.h"
#include "util/case_files.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Read before any test turns the switch on.
const int32_t switch_at_start = ocmo_use_case_sensitive_path;

// SetUp turns the switch on before each test, so a test gives the same result whether it runs
// alone, first or last.
class CaseSensitive : public ::testing::Test {
protected:
  void SetUp() override { ocmo_use_case_sensitive_dir(); }
};

TEST_F(CaseSensitive, SwitchStartsOffAndStaysOn) {
  // The saved value is compared, since SetUp has already set the live switch to 1 by the time this
  // body runs.
  EXPECT_EQ(switch_at_start, 0);
  EXPECT_EQ(ocmo_use_case_sensitive_path, 1);
  ocmo_use_case_sensitive_dir();
  EXPECT_EQ(ocmo_use_case_sensitive_path, 1) << "setting it again keeps it on";
}

TEST_F(CaseSensitive, FoldsOnlyTheFilePartOrFromTheMarker) {
  // Folding starts at the first upper-case PARTIAL if the name has a '/', otherwise after the last
  // '/'. The marker need not be a whole directory name: in "Top/XPARTIAL/A/PARTIAL/B.CDU" it is
  // found inside XPARTIAL, so the X stays and all that follows is lowered.
  struct Case {
    const char *name;
    const char *folded;
    const char *reason;
  };
  const Case cases[] = {
      {"Deals/ABC.CDI", "Deals/abc.cdi", "the directory keeps its case"},
      {"/Db/Deals/ABC.CDI", "/Db/Deals/abc.cdi", "only the part after the last '/'"},
      {"ABC.CDI", "abc.cdi", "a name without '/' is folded whole"},
      {"PARTIAL.CDU", "partial.cdu", "the marker needs a '/' in the name to count"},
      {"Data/PARTIAL/X.CDU", "Data/partial/x.cdu", "folded from the marker to the end"},
      {"Data/PARTIAL/Sub/X.CDU", "Data/partial/sub/x.cdu", "directories after the marker too"},
      {"Top/XPARTIAL/A/PARTIAL/B.CDU", "Top/Xpartial/a/partial/b.cdu",
       "from the first occurrence of the marker"},
      {"Data/partial/Sub/X.CDU", "Data/partial/Sub/x.cdu",
       "a lower-case marker does not count"},
      {"Data/Partial/Sub/X.CDU", "Data/Partial/Sub/x.cdu", "nor a mixed-case one"},
      {"Dir/PARTIAL", "Dir/partial", "the marker as the file part"},
      {"Dir/", "Dir/", "nothing after the last '/'"},
  };
  for (const Case &c : cases) {
    std::string original = c.name;
    EXPECT_EQ(locase_file_name(original.c_str()), c.folded) << c.reason;
    EXPECT_EQ(original, c.name) << "the caller's text is not changed: " << c.reason;
  }
}

// A scratch directory with a mixed-case subdirectory, which the switch lets the wrappers reach.
class CaseSensitiveDir : public CaseSensitive {
protected:
  void SetUp() override {
    // The override replaces the base SetUp, so it has to be called by hand; without it the switch
    // would stay off when a test of this fixture runs alone.
    CaseSensitive::SetUp();
    // The capitals in the directory name matter: lowering the whole path would miss it. The
    // process id keeps parallel runs apart.
    dir_ = (fs::temp_directory_path() / ("ocmo-Case-Sensitive-" + std::to_string(::getpid())))
               .string();
    fs::remove_all(dir_);
    fs::create_directories(dir_ + "/Deals");
    fs::create_directories(dir_ + "/Data/partial");
    // The temporary stream closes at the end of the statement, so the four bytes are on disk
    // before a test looks at the size.
    std::ofstream(dir_ + "/Deals/abc.cdi") << "deal";
    std::ofstream(dir_ + "/Data/partial/x.cdu") << "update";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string dir_;
};

TEST_F(CaseSensitiveDir, WrappersKeepTheDirectoryCase) {
  const std::string name = dir_ + "/Deals/ABC.CDI";
  FILE *in = locase_fopen(name.c_str(), "r");
  // ASSERT, because fclose must not be given a null pointer.
  ASSERT_NE(in, nullptr);
  std::fclose(in);
  FILE *other = orvex_fopen(name.c_str(), "r");
  ASSERT_NE(other, nullptr);
  std::fclose(other);
  EXPECT_EQ(locase_access(name.c_str(), F_OK), 0);
  EXPECT_EQ(orvex_access(name.c_str(), F_OK), 0);
  struct stat st {};
  ASSERT_EQ(locase_stat(name.c_str(), &st), 0);
  EXPECT_EQ(st.st_size, 4);

  // Only "Deals" was created, so this fails as expected only on a file system that tells upper
  // from lower case.
  const std::string wrong_dir = dir_ + "/DEALS/ABC.CDI";
  EXPECT_EQ(locase_access(wrong_dir.c_str(), F_OK), -1) << "the directory is not folded";
  EXPECT_EQ(locase_fopen(wrong_dir.c_str(), "r"), nullptr);
}

TEST_F(CaseSensitiveDir, PartialMarkerFoldsItsFolder) {
  const std::string name = dir_ + "/Data/PARTIAL/X.CDU";
  EXPECT_EQ(locase_access(name.c_str(), R_OK), 0);
  EXPECT_EQ(locase_remove(name.c_str()), 0);
  // Looks for the real lower-case path without the wrappers, which shows that the removal reached
  // the file in "partial".
  EXPECT_FALSE(fs::exists(dir_ + "/Data/partial/x.cdu"));
}

TEST_F(CaseSensitiveDir, WritingCreatesTheFoldedFileName) {
  const std::string name = dir_ + "/Deals/NEW.TXT";
  FILE *out = locase_fopen(name.c_str(), "w");
  ASSERT_NE(out, nullptr);
  std::fclose(out);
  EXPECT_TRUE(fs::exists(dir_ + "/Deals/new.txt"));
  EXPECT_EQ(locase_remove(name.c_str()), 0);
  // The second removal must fail, which confirms that the first one deleted the file.
  EXPECT_EQ(locase_remove(name.c_str()), -1);
}

// The switch is set while other threads fold names: they read it whole and fold as it says.
TEST_F(CaseSensitive, SetWhileOtherThreadsFoldNames) {
  // Sized beforehand, so the thread only assigns to existing strings. SetUp has already turned the
  // switch on and the loop merely sets it again, so the expected name is the same however the
  // threads interleave.
  std::vector<std::string> folded(200);
  std::thread folder([&] {
    for (std::string &f : folded) f = locase_file_name("Deals/ABC.CDI");
  });
  for (int k = 0; k < 200; ++k) ocmo_use_case_sensitive_dir();
  // Must come before the results are read, and before the thread object is destroyed, as a
  // joinable std::thread would end the program.
  folder.join();
  for (const std::string &f : folded) EXPECT_EQ(f, "Deals/abc.cdi");
}

} // namespace
