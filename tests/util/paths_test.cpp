// Tests of file names, directory settings and alternate paths with the case switch off (its
// state at start): every path form of the file-name builder, the update-file forms with the
// period as a subdirectory or a suffix, normalising and splitting directory settings, separators,
// file lengths, and the alternate path set on real directories. The "on" cases, which cannot be
// undone in a process, live in paths_sensitive_test.cpp.
#include "util/alt_paths.h"
#include "util/case_files.h"
#include "util/paths.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/tracking_hook.h"

namespace fs = std::filesystem;

namespace {

// An allocated text as the engine's directory settings are (freed through the context).
char *heap_text(const char *text) { return text ? orvexsys_cpymalloc(text, nullptr) : nullptr; }

// Works on its own copy and changes ASCII letters alone, so the result does not depend on the
// locale and the caller's text stays as it was.
std::string upper(std::string text) {
  for (char &c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}


TEST(Paths, MakeFilenameBuildsEveryForm) {
  // The switch cannot be turned off again, so a test in this program that turned it on would spoil
  // the expected texts below; stopping here shows the cause at once.
  ASSERT_EQ(ocmo_use_case_sensitive_path, 0);
  struct Case {
    const char *dir; // NULL: no directory setting
    const char *sub; // NULL: no subdirectory
    const char *name, *ext;
    int32_t numbered, number;
    const char *expected;
    const char *dir_after;
    const char *reason;
  };
  // The expected path is the directory, the subdirectory, the period and the file name, joined by
  // single separators: "db/cdu", "PARTIAL" and 812 give "db/cdu/" + "PARTIAL/" + "0812/" +
  // "DEAL.CDU". With '*' the period moves behind the extension instead, and the '*' itself does
  // not reach the path.
  const Case cases[] = {
      {"db/cdu", nullptr, "DEAL", "CDU", 0, 812, "db/cdu/DEAL.CDU", "db/cdu/",
       "plain form; the setting is left ending in '/'"},
      {"db/cdu", nullptr, "DEAL", "CDU", 1, 812, "db/cdu/0812/DEAL.CDU", "db/cdu/",
       "the period as a subdirectory"},
      {"db/cdu", "PARTIAL", "DEAL", "CDU", 1, 812, "db/cdu/PARTIAL/0812/DEAL.CDU", "db/cdu/",
       "subdirectory, then the period"},
      {"db/cdu", "PARTIAL", "DEAL", "CDU", 0, 812, "db/cdu/PARTIAL/DEAL.CDU", "db/cdu/",
       "subdirectory without a period"},
      {"db/cdu*", nullptr, "DEAL", "CDU", 1, 812, "db/cdu/DEAL.CDU.0812", "db/cdu*",
       "'*' chooses the suffix form and the setting keeps its '*'"},
      {"db/cdu*", "PARTIAL", "DEAL", "CDU", 1, 812, "db/cdu/PARTIAL/DEAL.CDU.0812", "db/cdu*",
       "suffix form with a subdirectory"},
      {"db/cdu*", nullptr, "DEAL", "CDU", 0, 812, "db/cdu/DEAL.CDU", "db/cdu*",
       "'*' without a number gives the plain form"},
      {"db/cdu/*", nullptr, "DEAL", "CDU", 1, 812, "db/cdu/DEAL.CDU.0812", "db/cdu/*",
       "'*' after a separator adds no second one"},
      {"*", nullptr, "DEAL", "CDU", 1, 812, "DEAL.CDU.0812", "*", "a setting of '*' alone"},
      {"db/cdu/", nullptr, "DEAL", "CDU", 1, 5, "db/cdu/0005/DEAL.CDU", "db/cdu/",
       "four digits with leading zeros; the separator is not doubled"},
      {"db", nullptr, "DEAL", "CDU", 1, 12345, "db/12345/DEAL.CDU", "db/",
       "a number beyond four digits is written whole"},
      {nullptr, nullptr, "NAME", "EXT", 0, 812, "NAME.EXT", nullptr, "neither directory"},
      {nullptr, nullptr, "NAME", "EXT", 1, 812, "./0812/NAME.EXT", nullptr,
       "numbered with nothing in front: a lone '.'"},
      {"", nullptr, "NAME", "EXT", 1, 812, "./0812/NAME.EXT", "",
       "an empty setting counts as none and stays empty"},
      {nullptr, "SUB", "NAME", "EXT", 0, 812, "SUB/NAME.EXT", nullptr, "subdirectory alone"},
      {nullptr, "SUB", "NAME", "EXT", 1, 812, "SUB/0812/NAME.EXT", nullptr,
       "subdirectory alone, numbered"},
      {"db", "", "NAME", "EXT", 0, 812, "db/NAME.EXT", "db/",
       "an empty subdirectory counts as none"},
      {"c:", nullptr, "NAME", "EXT", 0, 812, "c:NAME.EXT", "c:", "a drive takes no separator"},
      {"c:", nullptr, "NAME", "EXT", 1, 812, "c:/0812/NAME.EXT", "c:",
       "numbered under a drive"},
      {"/", nullptr, "NAME", "EXT", 1, 812, "/0812/NAME.EXT", "/",
       "the root directory stays absolute"},
      {"/", nullptr, "NAME", "EXT", 0, 812, "/NAME.EXT", "/", "a file in the root"},
      {"db", "Partial", "Deal", "cdu", 1, 812, "db/Partial/0812/Deal.cdu", "db/",
       "with the switch off, every part is used as given"},
  };
  for (const Case &c : cases) {
    // The builder may replace the setting with a longer text, so it gets an allocated copy and the
    // address of the pointer; a literal could not be released.
    char *dir = heap_text(c.dir);
    char *path = orvexsys_make_filename(&dir, c.name, c.ext, c.sub, c.numbered, c.number, nullptr);
    EXPECT_STREQ(path, c.expected) << c.reason;
    // EXPECT_STREQ takes two NULLs as equal but NULL and "" as different, so this also checks that
    // an absent setting stays absent and an empty one is not turned into NULL.
    EXPECT_STREQ(dir, c.dir_after) << c.reason;
    orvexsys_free(path, 0, nullptr);
    orvexsys_free(dir, 0, nullptr);
  }
}

TEST(Paths, SuffixSettingBuildsTheSamePathOnEveryCall) {
  // The callers pass the same directory field on every call: a setting that chose the suffix
  // form once must choose it again, and stay as the caller wrote it.
  char *dir = heap_text("db/cdu*");
  // Keeps the address, since equal text alone would not show whether the setting had been freed
  // and allocated anew.
  char *const before = dir;
  char *first = orvexsys_make_filename(&dir, "DEAL", "CDU", nullptr, 1, 812, nullptr);
  char *second = orvexsys_make_filename(&dir, "DEAL", "CDU", nullptr, 1, 812, nullptr);
  EXPECT_STREQ(first, "db/cdu/DEAL.CDU.0812");
  EXPECT_STREQ(second, first);
  EXPECT_EQ(dir, before) << "the setting is not replaced";
  EXPECT_STREQ(dir, "db/cdu*");
  orvexsys_free(first, 0, nullptr);
  orvexsys_free(second, 0, nullptr);
  orvexsys_free(dir, 0, nullptr);
}

// A NULL slot means that there is no setting to read or to write back, so the path starts with the
// subdirectory, as it does when the slot holds NULL.
TEST(Paths, MakeFilenameWithoutADirectorySlot) {
  char *path = orvexsys_make_filename(nullptr, "NAME", "EXT", "SUB", 1, 7, nullptr);
  EXPECT_STREQ(path, "SUB/0007/NAME.EXT");
  orvexsys_free(path, 0, nullptr);
}

TEST(Paths, MakeFilenameAllocatesThroughTheContext) {
  TrackingHook hook;
  orvexsys_hooks hooks{TrackingHook::fcn, &hook};
  orvexsys ctx{nullptr, nullptr, &hooks};
  // Three bytes hold "db" and its end. The setting "db/" needs four, so the builder has to
  // allocate a new block and release this one, which is what the count of live blocks tests.
  char *dir = static_cast<char *>(orvexsys_sizemalloc_raw(3, &ctx, nullptr));
  std::strcpy(dir, "db");
  char *path = orvexsys_make_filename(&dir, "DEAL", "CDU", nullptr, 1, 812, &ctx);
  EXPECT_STREQ(path, "db/0812/DEAL.CDU");
  EXPECT_STREQ(dir, "db/");
  // The two blocks are the new setting and the path. A third would be the old setting, left
  // behind.
  EXPECT_EQ(hook.live.size(), 2u) << "the replaced setting was released through the hook";
  orvexsys_free(path, 0, &ctx);
  orvexsys_free(dir, 0, &ctx);
  EXPECT_TRUE(hook.live.empty());
}

TEST(Paths, FixDirectoryAddsOrRemovesOneSeparator) {
  struct Case {
    const char *dir;
    int32_t add;
    const char *expected;
    const char *reason;
  };
  const Case cases[] = {
      {"a/b", 1, "a/b/", "a separator is added"},
      {"a/b/", 1, "a/b/", "one is there already"},
      {"c:", 1, "c:", "a drive ends the directory"},
      {"", 1, "", "an empty text is left alone"},
      {"a/b/", 0, "a/b", "the trailing separator is removed"},
      {"a/b//", 0, "a/b/", "only one is removed"},
      {"a/b", 0, "a/b", "nothing to remove"},
      {"/", 0, "", "the root loses its only separator"},
      {"", 0, "", "an empty text is left alone"},
  };
  // The function gets the address of the pointer because adding a separator can need a larger
  // block; the text is therefore read and freed through the pointer as it stands after the call.
  for (const Case &c : cases) {
    char *dir = heap_text(c.dir);
    orvexsys_fix_directory(&dir, c.add, nullptr);
    EXPECT_STREQ(dir, c.expected) << c.reason;
    orvexsys_free(dir, 0, nullptr);
  }
  // Both kinds of absence are accepted: a slot that holds NULL keeps it, even when a separator is
  // asked for, and a missing slot is ignored.
  char *absent = nullptr;
  orvexsys_fix_directory(&absent, 1, nullptr);
  EXPECT_EQ(absent, nullptr);
  orvexsys_fix_directory(nullptr, 1, nullptr);
}

TEST(Paths, SplitDirectoriesAtTheFirstSpace) {
  struct Case {
    const char *text;
    const char *first, *second;
    const char *trimmed;
    const char *reason;
  };
  // Trailing blanks are cut first, then the text is split at the first space and the spaces after
  // it are skipped: "d1   d2  " becomes "d1   d2", which gives "d1" and "d2". Because the cut
  // comes first, "d1 " followed by nothing else would count as a text without a space. A tab or
  // newline is trimmed at the end, while the split looks for a space.
  const Case cases[] = {
      {"d1   d2  ", "d1", "d2", "d1   d2", "spaces between and after go"},
      {"d1", "d1", "d1", "d1", "no space gives the text twice"},
      {"d1 d2 d3", "d1", "d2 d3", "d1 d2 d3", "only the first space splits"},
      {"d1\t\n", "d1", "d1", "d1", "trailing blanks of every kind go first"},
      {" d2", "", "d2", " d2", "a leading space gives an empty first directory"},
      {"   ", "", "", "", "all blank"},
      {"", "", "", "", "empty"},
  };
  for (const Case &c : cases) {
    std::string text = c.text;
    char *first = nullptr;
    char *second = nullptr;
    orvexsys_split_directories(text.data(), &first, &second, nullptr);
    EXPECT_STREQ(first, c.first) << c.reason;
    EXPECT_STREQ(second, c.second) << c.reason;
    // Trimming writes an end mark into the characters but leaves the string's size alone, so the
    // text is compared as a C string; comparing the std::string itself would still see the old
    // length.
    EXPECT_STREQ(text.c_str(), c.trimmed) << "the text is trimmed in place: " << c.reason;
    EXPECT_NE(first, text.c_str()) << "the results are copies";
    orvexsys_free(first, 0, nullptr);
    orvexsys_free(second, 0, nullptr);
  }
  // Both results start out pointing at a real character, so the checks for NULL prove that the
  // function writes them even when there is no text. They must not be freed in that state.
  char stale = 'x';
  char *first = &stale;
  char *second = &stale;
  orvexsys_split_directories(nullptr, &first, &second, nullptr);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, nullptr);
}

TEST(Paths, DirectorySeparators) {
  struct Sep {
    int c;
    int32_t expected;
  };
  // Only '/' counts, not the backslash or the drive's colon. 0xAF is '/' (0x2F) with the top bit
  // set, so it would be taken for a separator if the upper bit were dropped.
  for (const Sep &s : {Sep{'/', 1}, Sep{'\\', 0}, Sep{':', 0}, Sep{'\0', 0}, Sep{'a', 0},
                       Sep{0xAF, 0}})
    EXPECT_EQ(orvexsys_is_directory_separator(s.c), s.expected) << s.c;

  struct Case {
    const char *text;
    int32_t first;
    int offset; // -1: none found
    const char *reason;
  };
  // In "a/b/c" the separators stand at offsets 1 and 3, so the flag decides between them; with a
  // single separator both searches meet at the same place.
  const Case cases[] = {
      {"a/b/c", 1, 1, "the first separator"},
      {"a/b/c", 0, 3, "the last separator"},
      {"abc", 1, -1, "none"},
      {"abc", 0, -1, "none"},
      {"/", 0, 0, "a lone separator is both first and last"},
      {"", 1, -1, "an empty text"},
  };
  for (const Case &c : cases) {
    // The result points into the text that was passed in, so it is compared by address and is not
    // freed.
    const char *found = orvexsys_locate_directory_separator(c.text, c.first);
    if (c.offset < 0)
      EXPECT_EQ(found, nullptr) << c.reason;
    else
      EXPECT_EQ(found, c.text + c.offset) << c.reason;
  }
  EXPECT_EQ(orvexsys_locate_directory_separator(nullptr, 1), nullptr);
}

// A scratch directory with an all-lower-case path: with the switch off, whole paths are
// lower-cased when files are tested.
class PathsDir : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(ocmo_use_case_sensitive_path, 0);
    // The path is written out because the system's temporary directory may contain capitals, which
    // lower-casing would turn into another path. The process id keeps programs running at the same
    // time apart.
    dir_ = "/tmp/ocmo-paths-" + std::to_string(::getpid());
    // Process ids are used again, so files left by an earlier run that ended early could otherwise
    // satisfy a search that should fail.
    fs::remove_all(dir_);
    for (const char *sub : {"main", "alt1", "alt2", "alt3"}) fs::create_directories(dir_ + "/" + sub);
  }
  // The set is freed before the fixture's members are destroyed, while the patterns and lists it
  // points to still exist. A test that built no set passes a pointer to NULL.
  void TearDown() override {
    Orvexsys_alt_path_free(&set_, nullptr);
    fs::remove_all(dir_);
  }

  // The directory part of the name must exist already, since opening a stream does not create it.
  // The stream is a temporary, so the content is written out and the file closed on return; binary
  // mode keeps the byte count exact.
  void touch(const std::string &rel, const std::string &content = "") {
    std::ofstream(dir_ + "/" + rel, std::ios::binary) << content;
  }
  // A text the set may change in place (patterns and paths are upper-cased).
  char *keep(const std::string &text) {
    // Each text has its own allocation because the set keeps pointers to the characters. Short
    // strings can hold their characters inside the object, so strings stored directly in the
    // vector would move when it grows and leave those pointers dangling.
    texts_.push_back(std::make_unique<std::string>(text));
    return texts_.back()->data();
  }
  // A NULL-ended replacement list.
  char **list(std::initializer_list<std::string> entries) {
    // When the outer vector grows, the inner ones are moved and keep their storage, so lists
    // handed out earlier stay valid. The address is taken after the last entry, as adding one can
    // move the list being built.
    lists_.emplace_back();
    for (const std::string &e : entries) lists_.back().push_back(keep(e));
    lists_.back().push_back(nullptr);
    return lists_.back().data();
  }
  // A conditional replacement: ":", the suffix and the directory packed in one text.
  static std::string conditional(const std::string &suffix, const std::string &dir) {
    // The length 2 is needed to keep the zero byte after the colon, at which a plain C string
    // would end. For ".CDU" and "UPD" the text has 2 + 4 + 1 + 3 = 10 characters, and the string's
    // own end mark closes the directory.
    return std::string(":\0", 2) + suffix + '\0' + dir;
  }

  std::string dir_;
  orvexsys_alt_pathsp set_ = nullptr;
  std::vector<std::unique_ptr<std::string>> texts_;
  std::vector<std::vector<char *>> lists_;
};

TEST_F(PathsDir, FileLengthMeasuresAndRewinds) {
  touch("empty.dat");
  touch("ten.dat", "0123456789");
  FILE *empty = std::fopen((dir_ + "/empty.dat").c_str(), "rb");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(file_length(empty), 0);
  EXPECT_EQ(std::ftell(empty), 0);
  std::fclose(empty);

  FILE *ten = std::fopen((dir_ + "/ten.dat").c_str(), "rb");
  ASSERT_NE(ten, nullptr);
  char skip[3];
  // Moves the position to 3, so that a length counted from the current position would give 7
  // rather than 10, and a missing rewind would show in the checks below.
  ASSERT_EQ(std::fread(skip, 1, 3, ten), 3u);
  EXPECT_EQ(file_length(ten), 10);
  EXPECT_EQ(std::ftell(ten), 0) << "the stream is left at its start, wherever it was";
  EXPECT_EQ(std::fgetc(ten), '0');
  std::fclose(ten);
}

TEST(Paths, FileLengthOfAPipeIsMinusOne) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // From here the stream owns the reading end, and closing the stream closes it too; the writing
  // end is closed on its own.
  FILE *in = ::fdopen(fds[0], "r");
  ASSERT_NE(in, nullptr);
  EXPECT_EQ(file_length(in), -1) << "a pipe cannot seek to its end";
  std::fclose(in);
  ::close(fds[1]);
}

// With the iterating flag set, the caller tests the files and asks again with the last result if
// it was no use. Results share the set's buffer, so each one is checked before the next is asked
// for.
TEST_F(PathsDir, IteratingSetHandsOutEveryCandidateInTurn) {
  char *pattern = keep("db");
  set_ = orvexsys_alt_path_init2(nullptr, pattern, list({"ALT1", "ALT2"}), 1, nullptr);
  ASSERT_NE(set_, nullptr);
  EXPECT_STREQ(pattern, "DB") << "with the switch off the pattern is upper-cased in place";

  char *path = keep("db/x.cdi");
  char *first = orvexsys_alt_path_fcn2(set_, path, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(path, "DB/X.CDI") << "the path is upper-cased in place";
  EXPECT_STREQ(first, "ALT1/X.CDI") << "candidates are offered without testing them";
  char *second = orvexsys_alt_path_fcn2(set_, first, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(second, "ALT2/X.CDI") << "asked with its own result, the set gives the next";
  EXPECT_EQ(orvexsys_alt_path_fcn2(set_, second, nullptr, nullptr, nullptr, nullptr), nullptr)
      << "then the list is used up";

  char *other = keep("db/y.cdi");
  EXPECT_STREQ(orvexsys_alt_path_fcn2(set_, other, nullptr, nullptr, nullptr, nullptr),
               "ALT1/Y.CDI")
      << "a new path restarts the iteration";
}

TEST_F(PathsDir, IteratingSetOffersConditionalReplacementsUntested) {
  // The path ends in .CDI while the first replacement is meant for .CDU. An iterating set offers
  // it all the same, so the caller sees "UPD/X.CDI" before "ALT/X.CDI".
  set_ = orvexsys_alt_path_init2(nullptr, keep("DB"),
                                 list({conditional(".CDU", "UPD"), "ALT"}), 1, nullptr);
  char *path = keep("DB/X.CDI");
  char *first = orvexsys_alt_path_fcn2(set_, path, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(first, "UPD/X.CDI");
  EXPECT_STREQ(orvexsys_alt_path_fcn2(set_, first, nullptr, nullptr, nullptr, nullptr),
               "ALT/X.CDI");
}

TEST_F(PathsDir, IteratingStopsAtTheMatchedPatternsList) {
  // When the first matching pattern's list is used up, other patterns are not tried.
  set_ = orvexsys_alt_path_init2(nullptr, keep("DB"), list({"ALT1"}), 1, nullptr);
  // Passing the set back in adds a second pattern to it. "X" does occur in the path and in the
  // first candidate, so going on to this pattern would give another result instead of NULL.
  set_ = orvexsys_alt_path_init2(set_, keep("X"), list({"Y"}), 1, nullptr);
  char *first = orvexsys_alt_path_fcn2(set_, keep("DB/X.CDI"), nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(first, "ALT1/X.CDI");
  EXPECT_EQ(orvexsys_alt_path_fcn2(set_, first, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(PathsDir, ResolvingSetReturnsTheFirstCandidateThatExists) {
  touch("main/here.cdi");
  touch("alt2/x.cdi");
  touch("alt3/y.cdu");
  touch("alt3/y.cdi");
  touch("alt2/y.cdi");
  const std::string main_dir = dir_ + "/main";
  // The final 0 makes the set look for files itself. Pattern and path are upper-cased for the
  // comparison, but a replacement goes in as written, which is why the expected texts join a
  // lower-case directory to an upper-case file name.
  set_ = orvexsys_alt_path_init2(
      nullptr, keep(main_dir),
      list({dir_ + "/alt1", conditional(".CDU", dir_ + "/alt3"), dir_ + "/alt2"}), 0, nullptr);
  ASSERT_EQ(set_->iterating, 0);

  struct Case {
    std::string path;
    const char *expected_rel; // NULL: no candidate; "": the path itself
    const char *reason;
  };
  // For x.cdi, main and alt1 lack the file, alt3 is skipped for its suffix, and alt2 has it. y.cdi
  // exists in both alt3 and alt2, so getting alt2 proves that the condition was applied and not
  // merely that a file was absent.
  const Case cases[] = {
      {main_dir + "/here.cdi", "", "the file is where expected"},
      {main_dir + "/x.cdi", "/alt2/X.CDI", "the first replacement lacks it, the last has it"},
      {main_dir + "/y.cdu", "/alt3/Y.CDU", "the conditional replacement holds for .CDU"},
      {main_dir + "/y.cdi", "/alt2/Y.CDI", "and is passed over for other suffixes"},
      {main_dir + "/none.cdi", nullptr, "no replacement has it"},
      {dir_ + "/alt1/z.cdi", nullptr, "the path holds no pattern"},
  };
  for (const Case &c : cases) {
    char *path = keep(c.path);
    char *found = orvexsys_alt_path_fcn2(set_, path, nullptr, nullptr, nullptr, nullptr);
    if (!c.expected_rel) {
      EXPECT_EQ(found, nullptr) << c.reason;
    } else if (!*c.expected_rel) {
      // The very pointer that was passed in comes back, not a copy in the buffer, and its case is
      // intact: the path is tested before it is upper-cased.
      EXPECT_EQ(found, path) << c.reason;
      EXPECT_EQ(std::string(path), c.path) << "a path found as given is not changed";
    } else {
      EXPECT_EQ(found, set_->buffer) << c.reason;
      EXPECT_STREQ(found, (dir_ + c.expected_rel).c_str()) << c.reason;
    }
  }
}

TEST_F(PathsDir, ResolvingTriesTheNextPatternFoundInThePath) {
  touch("alt1/x.cdi");
  // The first pattern matches but leads to a missing directory, the second does not occur in the
  // path, and the third finds the file. The third replaces just "/MAIN/", so the part in front of
  // it stays upper-cased in the result; testing the file lower-cases the whole path and so still
  // reaches it.
  set_ = orvexsys_alt_path_init2(nullptr, keep(dir_ + "/main"), list({dir_ + "/none"}), 0,
                                 nullptr);
  set_ = orvexsys_alt_path_init2(set_, keep("/NOMATCH/"), list({"/alt2/"}), 0, nullptr);
  set_ = orvexsys_alt_path_init2(set_, keep("/main/"), list({"/alt1/"}), 0, nullptr);
  char *found = orvexsys_alt_path_fcn2(set_, keep(dir_ + "/main/x.cdi"), nullptr, nullptr,
                                       nullptr, nullptr);
  EXPECT_STREQ(found, (upper(dir_) + "/alt1/X.CDI").c_str());
}

TEST_F(PathsDir, ResolvingAPathHeldInTheSetsBuffer) {
  // The path handed in may be the set's own result buffer, which each candidate overwrites:
  // every replacement must still be applied to the path as it was handed in.
  touch("alt2/y.cdi");
  set_ = orvexsys_alt_path_init2(nullptr, keep(dir_ + "/main"),
                                 list({dir_ + "/alt1", dir_ + "/alt2"}), 0, nullptr);
  // Builds the path through the set so that it lies in the result buffer: "/ALT1" is replaced by
  // "/main". No file is tested in this step.
  char *held = orvexsys_alt_path_one(set_, (upper(dir_) + "/ALT1/Y.CDI").c_str(), "/ALT1",
                                     list({"/main"}), 0, nullptr);
  ASSERT_STREQ(held, (upper(dir_) + "/main/Y.CDI").c_str());
  // main and alt1 lack the file, so the alt1 candidate overwrites the buffer before alt2 is tried.
  // Built from that text, the second candidate would go wrong, because the pattern no longer
  // occurs in it.
  char *found = orvexsys_alt_path_fcn2(set_, held, nullptr, nullptr, nullptr, nullptr);
  EXPECT_STREQ(found, (dir_ + "/alt2/Y.CDI").c_str());
}

TEST_F(PathsDir, WithoutASetOnlyThePathItselfIsFound) {
  touch("main/x.cdi");
  char *path = keep(dir_ + "/main/x.cdi");
  EXPECT_EQ(orvexsys_alt_path_fcn2(nullptr, path, nullptr, nullptr, nullptr, nullptr), path);
  EXPECT_EQ(orvexsys_alt_path_fcn2(nullptr, keep(dir_ + "/main/none.cdi"), nullptr, nullptr,
                                   nullptr, nullptr),
            nullptr);
  // The reverse case: there is a set, but no path to look for.
  set_ = orvexsys_alt_path_init2(nullptr, keep("DB"), list({"ALT"}), 0, nullptr);
  EXPECT_EQ(orvexsys_alt_path_fcn2(set_, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST_F(PathsDir, OneCandidateFromAReplacement) {
  // Even without a pattern a usable set is created; here it just supplies the result buffer, while
  // pattern and list are passed with each call.
  set_ = orvexsys_alt_path_init2(nullptr, nullptr, nullptr, 0, nullptr);
  ASSERT_NE(set_, nullptr);
  EXPECT_EQ(set_->patterns[0], nullptr) << "an absent pattern adds nothing";
  char **repl = list({"ALT", conditional(".CDU", "UPD")});
  struct Case {
    const char *path, *pattern;
    int32_t index;
    const char *expected;
    const char *reason;
  };
  // The list has two entries and its NULL end at index 2. Index 5 lies outside the array, so the
  // function has to stop at the end mark on the way and may not read the entry directly.
  const Case cases[] = {
      {"DB/X.CDI", "DB", 0, "ALT/X.CDI", "the pattern is replaced"},
      {"A/DB/DB/X", "DB", 0, "A/ALT/DB/X", "only its first occurrence"},
      {"Q/X.CDI", "DB", 0, "Q/X.CDIALT", "a path without the pattern gets the replacement after it"},
      {"DB/X.CDU", "DB", 1, "UPD/X.CDU", "a conditional replacement whose suffix holds"},
      {"DB/X.CDI", "DB", 1, nullptr, "one whose suffix does not"},
      {"DB/X.CDI", "DB", 2, nullptr, "the end of the list"},
      {"DB/X.CDI", "DB", 5, nullptr, "beyond the end of the list"},
      {"DB/X.CDI", "DB", -1, nullptr, "a negative index"},
  };
  for (const Case &c : cases) {
    char *got = orvexsys_alt_path_one(set_, c.path, c.pattern, repl, c.index, nullptr);
    if (c.expected)
      EXPECT_STREQ(got, c.expected) << c.reason;
    else
      EXPECT_EQ(got, nullptr) << c.reason;
  }
  EXPECT_EQ(orvexsys_alt_path_one(set_, "DB/X", "DB", nullptr, 0, nullptr), nullptr)
      << "an absent list";
  EXPECT_EQ(set_->saved_path, nullptr) << "a set that is not iterating saves nothing";
}

TEST_F(PathsDir, ResultBufferGrowsWithSlack) {
  set_ = orvexsys_alt_path_init2(nullptr, keep("DB"), list({"ALT1"}), 1, nullptr);
  EXPECT_STREQ(
      orvexsys_alt_path_fcn2(set_, keep("DB/X.CDI"), nullptr, nullptr, nullptr, nullptr),
      "ALT1/X.CDI");
  // "DB/X.CDI" has 8 characters and "ALT1" has 4, which makes 112 with the slack. The length of
  // the replaced pattern is not subtracted.
  EXPECT_EQ(set_->capacity, 8 + 4 + 100) << "path and replacement, plus 100";
  // The path has 3 + 300 = 303 characters and its result 305, too many for a buffer of 112. The
  // buffer has to grow and may move, so the new result is compared with the set's current buffer
  // and the earlier pointer is not used again.
  const std::string long_path = "DB/" + std::string(300, 'L');
  char *second =
      orvexsys_alt_path_fcn2(set_, keep(long_path), nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(set_->capacity, 303 + 4 + 100);
  EXPECT_EQ(second, set_->buffer);
  EXPECT_STREQ(second, ("ALT1/" + std::string(300, 'L')).c_str());
}

TEST_F(PathsDir, InitKeepsFiftyPatternsAndResetsTheFlag) {
  // The flag alternates with i, so the last pattern, number 49, leaves it at 1. The call for one
  // pattern too many then passes 0, which shows that the flag is set even when the pattern is
  // refused.
  for (int i = 0; i < ORVEXSYS_ALT_PATH_MAX; ++i)
    set_ = orvexsys_alt_path_init2(set_, keep("p" + std::to_string(i)), list({"r"}), i % 2,
                                   nullptr);
  EXPECT_STREQ(set_->patterns[ORVEXSYS_ALT_PATH_MAX - 1], "P49");
  EXPECT_EQ(set_->iterating, 1);
  char *extra = keep("extra");
  orvexsys_alt_pathsp same = orvexsys_alt_path_init2(set_, extra, list({"r"}), 0, nullptr);
  EXPECT_EQ(same, set_);
  // The array has room for one entry beyond the limit, and that entry stays NULL as the end of the
  // patterns.
  EXPECT_EQ(set_->patterns[ORVEXSYS_ALT_PATH_MAX], nullptr) << "a 51st pattern is ignored";
  EXPECT_STREQ(extra, "extra") << "and left as it was";
  EXPECT_EQ(set_->iterating, 0) << "every call sets the iterating flag";
}

TEST(Paths, AltPathSetAllocatesThroughTheContext) {
  TrackingHook hook;
  orvexsys_hooks hooks{TrackingHook::fcn, &hook};
  orvexsys ctx{nullptr, nullptr, &hooks};
  std::string pattern = "DB";
  std::string alt = "ALT";
  char *repl[] = {alt.data(), nullptr};
  orvexsys_alt_pathsp set = orvexsys_alt_path_init2(nullptr, pattern.data(), repl, 1, &ctx);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->buffer, nullptr) << "the set is zero-filled";
  std::string path = "DB/X";
  EXPECT_STREQ(orvexsys_alt_path_fcn2(set, path.data(), nullptr, nullptr, &ctx, nullptr),
               "ALT/X");
  // The pattern and the replacement list are not among them: the set points to the caller's texts,
  // which must therefore outlive it.
  EXPECT_EQ(hook.live.size(), 3u) << "the set, its buffer and its saved path";
  Orvexsys_alt_path_free(&set, &ctx);
  EXPECT_EQ(set, nullptr);
  EXPECT_TRUE(hook.live.empty());

  // The first call cleared the pointer, so freeing again does nothing; a missing slot is accepted
  // as well.
  Orvexsys_alt_path_free(&set, &ctx);
  Orvexsys_alt_path_free(nullptr, &ctx);
}

} // namespace
