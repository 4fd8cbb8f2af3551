// Update files located by their AS OF dates, on a small database made in a temporary directory:
// update files of January to April 2005 in month folders, whose AS OF lines say 25 January (as
// mm/dd/yyyy), 28 February (as yyyymmdd) and 28 March 2005, April's file having no AS OF line.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "clock/clock_fixture.h"
#include "clock/update_files.h"
#include "deal/record/deal_alloc.h"
#include "util/alloc.h"

namespace {

struct Month {
  const char *folder, *asof_line;
};
// Folder names are year and month, so 0501 is reported as 20050101 in the expected values below. A
// null line stands for a file that exists but gives no date; changing a row means changing both
// tests' tables.
const Month kMonths[] = {
    {"0501", "! AS OF 01/25/2005"},
    {"0502", "AS OF 20050228"},
    {"0503", "! AS OF 03/28/2005 DETERMINATION 03/15/2005"},
    {"0504", nullptr},
};

// The files are written once for the whole suite and the tests only read them, so the tests can
// run in any order. The process id in the root path keeps simultaneous runs apart.
class AsofDatabase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    root_ = "/tmp/ocmo_asof_db_" + std::to_string(::getpid());
    ::mkdir(root_.c_str(), 0755);
    for (const Month &m : kMonths) {
      const std::string dir = root_ + "/" + m.folder;
      ::mkdir(dir.c_str(), 0755);
      FILE *f = std::fopen((dir + "/deal.cdu").c_str(), "w");
      std::fprintf(f, "! DEAL.CDU\n%s\nCDU VARIANCE 0.0 OK\n", m.asof_line ? m.asof_line : "");
      std::fclose(f);
    }
  }
  static void TearDownTestSuite() {
    // rmdir removes only empty directories, hence the order: file, month folder, then root.
    for (const Month &m : kMonths) {
      const std::string dir = root_ + "/" + m.folder;
      std::remove((dir + "/deal.cdu").c_str());
      ::rmdir(dir.c_str());
    }
    ::rmdir(root_.c_str());
  }

  // The directory string is allocated through the deal's own ctx and freed through it. This
  // destructor runs before the base's, so ctx still exists at that point.
  struct DbDeal : ClockDeal {
    DbDeal() {
      deal.deal_name = "DEAL";
      deal.cdu_dir = orvexsys_cpymalloc(root_.c_str(), &deal.ctx);
    }
    ~DbDeal() { orvexsys_free(deal.cdu_dir, 0, &deal.ctx); }
  };

  static std::string root_;
};
std::string AsofDatabase::root_;

TEST_F(AsofDatabase, AsofDatesOfTheUpdateFiles) {
  struct Case {
    int32_t first, last;
    std::vector<long> dates;
    std::vector<int32_t> months;
    const char *reason;
  };
  // Months are chosen by the range, not by the AS OF date: 15 to 20 February still yields
  // 20050228, which lies after the range.
  const Case cases[] = {
      {20041201, 20050531, {20050125, 20050228, 20050328}, {20050101, 20050201, 20050301},
       "December and May have no file, April's has no AS OF line"},
      {20050215, 20050220, {20050228}, {20050201}, "any day of the months"},
      {20050401, 20050601, {}, {}, "none"},
  };
  for (const Case &c : cases) {
    DbDeal d;
    // Starting from a non-null value lets the empty case show that the call itself stored null.
    // The placeholder is never dereferenced.
    long *dates = reinterpret_cast<long *>(&d); // anything but NULL
    int32_t *months = reinterpret_cast<int32_t *>(&d);
    const int32_t n = cm_addlinfo_cdu_asof_dates(&d.deal, &dates, &months, c.first, c.last);
    // A wrong count must stop the test here, since n bounds the array reads below.
    ASSERT_EQ(n, static_cast<int32_t>(c.dates.size())) << c.reason;
    EXPECT_EQ(std::vector<long>(dates, dates + n), c.dates) << c.reason;
    EXPECT_EQ(std::vector<int32_t>(months, months + n), c.months) << c.reason;
    if (n == 0) {
      EXPECT_EQ(dates, nullptr);
      EXPECT_EQ(months, nullptr);
    }
    cmo_release(&d.deal, dates);
    cmo_release(&d.deal, months);
  }
}

TEST_F(AsofDatabase, LatestUpdateLocatedByItsAsofDate) {
  struct Case {
    int32_t settle;
    uint8_t by_asof;
    int32_t expected;
    const char *reason;
  };
  // The result is the first day of the file's month, not its AS OF date, and 0 means none was
  // found.
  const Case cases[] = {
      {20050325, 0, 20050301, "by month: March"},
      {20050325, 1, 20050201, "March's file is as of 28 March, after the settlement"},
      {20050328, 1, 20050301, "as of the settlement date itself"},
      {20050510, 0, 20050401, "by month: April"},
      {20050510, 1, 20050301, "April's file has no AS OF date: passed over"},
      {20050120, 1, 0, "January's file is as of the 25th: none"},
  };
  for (const Case &c : cases) {
    DbDeal d;
    d.deal.settle_date = c.settle;
    d.deal.clock.cdu_uses_asof_date = c.by_asof;
    EXPECT_EQ(cm_find_latest_cdu_date(&d.deal), c.expected) << c.reason;
    // The flag follows the search result, not the folder contents: the last case expects it clear
    // although January's file exists.
    EXPECT_EQ(d.deal.clock.has_cdu_files, c.expected != 0) << c.reason;
  }
}

} // namespace
