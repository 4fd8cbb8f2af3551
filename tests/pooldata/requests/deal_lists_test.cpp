// Issuers' deal lists: the longest series key, the list file beside or above a monthly data
// directory, comments and long lines, the entry limit, and the cache of a loaded list.
#include "pooldata/requests/deal_lists.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "pooldata/connection_fixture.h"
#include "support/temp_dir.h"

namespace {

// The result is an index into the keys, or -1 when no key fits.
TEST(FindCrossRef, TheLongestKeyThatTheTextBeginsWith) {
  // AB stands before ABC, so taking the first key that fits would give 0 for ABCD instead of 1.
  const std::vector<std::string> keys = {"AB", "ABC", "A", ""};
  const struct {
    const char *text;
    int32_t index;
  } cases[] = {
      {"  ABCD", 1}, // blanks skipped; ABC is longer than AB and A
      {"ABX", 0},    {"AX", 2},     {"XYZ", -1}, // the empty key never matches
  };
  for (const auto &k : cases) EXPECT_EQ(find_cross_ref(k.text, keys), k.index) << k.text;
  EXPECT_EQ(find_cross_ref("AB", {"AB", "AB"}), 0) << "of equal keys the first";
  EXPECT_EQ(find_cross_ref("AB", {}), -1);
}

TEST(GetDealList, ReadsTheIssuersListBesideOrAboveTheMonthlyDirectory) {
  // The system folds file names to lower case.
  TempDir dir("ocmo_deal_lists");
  // The line has 9 + 95 + 5 = 109 characters. The first piece of 99 holds the name and 90 of the
  // Ks; the other five Ks and "tail" are then read as a line of their own, with KKKKK as its name.
  const std::string long_line = "LONGDEAL " + std::string(95, 'K') + " tail";
  // A line beginning with an exclamation mark gives no entry, and words after the second, such as
  // "more words", are ignored.
  dir.put("rfcdeals.lst", "! deals of RFC\nDEAL1 S1 more words\nDEAL2 S12\n" + long_line + "\n");
  // The directory name 2403 is the year and month of the as-of date 20240315. It holds no list
  // itself, so the later lookup has to climb two levels to find one.
  std::filesystem::create_directories(dir.dir / "x" / "2403");
  test_connection c;
  c->mpl_asof_date = 20240315;
  std::vector<std::string> names, keys;
  // The connection keeps only a pointer to the characters, so the path needs a named string that
  // lives as long as the lookups.
  const std::string beside = dir.dir.string();
  c->mpl_data_path = beside.c_str();
  ASSERT_EQ(get_deal_list("RFC", c.m, names, keys), 0) << c.msg();
  // The long line is read as two lines of 99 characters and the rest.
  EXPECT_EQ(names, (std::vector<std::string>{"DEAL1", "DEAL2", "LONGDEAL", "KKKKK"}));
  EXPECT_EQ(keys[1], "S12");
  EXPECT_EQ(keys[2].size(), 90u) << "the key cut where the first piece ends";
  EXPECT_EQ(keys[3], "tail");
  const std::string monthly = (dir.dir / "x" / "2403").string();
  c->mpl_data_path = monthly.c_str();
  EXPECT_EQ(get_deal_list("RFC", c.m, names, keys), 0) << "two levels above " << monthly;

  c->mpl_data_path = beside.c_str();
  // The message shows the file name in upper case, although the lists on disk have lower-case
  // names.
  EXPECT_EQ(get_deal_list("GMAC", c.m, names, keys), 1);
  EXPECT_EQ(c.msg(), "ERROR: issuer GMAC: can't open file " + beside +
                         "/GMACDEALS.LST of lists of deals and series\n");
}

// The two sizes sit on either side of the limit: MAX_DEALS_TO_SERIES - 1 entries load in full, and
// one more makes the call fail.
TEST(GetDealList, AListHoldsOneEntryLessThanTheTables) {
  for (int32_t n : {MAX_DEALS_TO_SERIES - 1, MAX_DEALS_TO_SERIES}) {
    TempDir dir("ocmo_deal_list_limit");
    std::string text;
    for (int32_t i = 0; i < n; ++i) text += "D" + std::to_string(i) + " K" + std::to_string(i) + "\n";
    dir.put("xdeals.lst", text);
    // A new connection in each round keeps the message of one size apart from the other's.
    test_connection c;
    const std::string path = dir.dir.string();
    c->mpl_data_path = path.c_str();
    std::vector<std::string> names, keys;
    const int32_t rc = get_deal_list("X", c.m, names, keys);
    if (n < MAX_DEALS_TO_SERIES) {
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(names.size(), static_cast<size_t>(n));
    } else {
      EXPECT_EQ(rc, 1);
      EXPECT_EQ(c.msg(), "ERROR: file " + path + "/XDEALS.LST has too many combinations.  Change "
                         "the maximum, MAX_DEALS_TO_SERIES");
    }
  }
}

// The order of calls matters here: a failed load must leave the cache unloaded so that the next
// call can still read a list, while a successful one settles all later answers in this test.
TEST(GetDealFromSeries, TheCacheAnswersOnceLoaded) {
  TempDir dir("ocmo_deal_series");
  dir.put("rfcdeals.lst", "DEAL1 S1\nDEAL2 S12\n");
  test_connection c;
  std::string path = dir.dir.string();
  c->mpl_data_path = path.c_str();
  deal_list_cache cache;
  std::string deal;
  EXPECT_EQ(get_deal_from_series(c.m, cache, "NONE", "S123", deal), 1) << "no list: not cached";
  EXPECT_FALSE(cache.loaded);
  // S123 begins with both S1 and S12; the longer key wins, which gives DEAL2.
  ASSERT_EQ(get_deal_from_series(c.m, cache, "RFC", "S123", deal), 0);
  EXPECT_EQ(deal, "DEAL2");
  // OTHER has no list file, yet the call succeeds because the loaded cache is used without regard
  // to the issuer. A series that matches no key is no error either: it returns 0 and clears the
  // deal left by the call before.
  ASSERT_EQ(get_deal_from_series(c.m, cache, "OTHER", "Q1", deal), 0) << "any issuer, once loaded";
  EXPECT_EQ(deal, "");
  EXPECT_EQ(get_deal_list("../RFC", c.m, cache.names, cache.keys), 1) << "an issuer is a plain name";
}

} // namespace
