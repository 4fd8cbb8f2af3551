// Update-file names, and the latest and earliest update months of a small database made in a
// temporary directory: update files of October 2004 to February 2005 and of April 2005 in month
// folders, March 2005 missing. The files found are opened and read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "clock/update_files.h"
#include "clock/clock_fixture.h"
#include "deal/input/input_files.h"
#include "util/alloc.h"

namespace {

// The engine lower-cases whole paths when it opens files, so the database lives under a
// lower-case directory with lower-case names.
class UpdateDatabase : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id in the name keeps test programs that run at the same time out of each other's
    // database.
    root_ = "/tmp/ocmo_clock_db_" + std::to_string(::getpid());
    ::mkdir(root_.c_str(), 0755);
    // 0503 is left out on purpose: the gap after February is what the searches below stop at or
    // step over. The same list stands in TearDownTestSuite and must change with this one, or a
    // folder stays behind and the root cannot be removed.
    for (const char *month : {"0410", "0411", "0412", "0501", "0502", "0504"}) {
      const std::string dir = root_ + "/" + month;
      ::mkdir(dir.c_str(), 0755);
      FILE *f = std::fopen((dir + "/deal.cdu").c_str(), "w");
      // The month goes into the file's text, so a test that reads the first line back can tell
      // which month's file was really opened.
      std::fprintf(f, "! DEAL.CDU %s\n", month);
      std::fclose(f);
    }
  }
  static void TearDownTestSuite() {
    for (const char *month : {"0410", "0411", "0412", "0501", "0502", "0504"}) {
      const std::string dir = root_ + "/" + month;
      // The file goes before its folder and the root goes last, because rmdir removes only empty
      // directories.
      std::remove((dir + "/deal.cdu").c_str());
      ::rmdir(dir.c_str());
    }
    ::rmdir(root_.c_str());
  }

  // A deal named DEAL whose update-file directory is the database.
  struct DbDeal : ClockDeal {
    explicit DbDeal(const std::string &dir) {
      deal.deal_name = "DEAL";
      // The deal gets its own copy of the path, allocated through its context. The destructor
      // frees it through the same context, which still exists then because the ClockDeal base is
      // destroyed after the destructor's body.
      deal.cdu_dir = orvexsys_cpymalloc(dir.c_str(), &deal.ctx);
    }
    ~DbDeal() { orvexsys_free(deal.cdu_dir, 0, &deal.ctx); }
  };

  // The first line of the update file of the month, read through the opened input file.
  static std::string first_line(DbDeal &t, int32_t month) {
    // An empty result stands for a month that cannot be opened as well as for a file without a
    // line, so a caller expecting "" cannot tell the two apart.
    orvexfile *file = cm_open_cdu_file(&t.deal, month);
    if (!file) return "";
    char line[80] = "";
    if (!std::fgets(line, sizeof line, file->fp)) line[0] = '\0';
    cmo_orvexfile_free(&t.deal, &file);
    // strcspn returns the full length when there is no newline, so a last line without one is kept
    // whole.
    line[std::strcspn(line, "\n")] = '\0';
    return line;
  }

  static std::string root_;
};
std::string UpdateDatabase::root_;

TEST_F(UpdateDatabase, NamesFollowTheNamingRule) {
  struct Case {
    const char *dir;
    int32_t month;
    const char *subdir, *expected;
    const char *reason;
  };
  // The year and month alone enter the name: 20081215 gives 0812 just as 20081201 does. The '*'
  // case drops both the star and the month folder.
  const Case cases[] = {
      {"db/cdu", 20081201, nullptr, "db/cdu/0812/DEAL.CDU", "month folder"},
      {"db/cdu/", 20050301, nullptr, "db/cdu/0503/DEAL.CDU", "directory ending in '/'"},
      {"db/cdu*", 20081201, nullptr, "db/cdu/DEAL.CDU.0812", "'*': the month as a suffix"},
      {"db/cdu", 20081215, "PARTIAL", "db/cdu/PARTIAL/0812/DEAL.CDU", "subdirectory first"},
  };
  for (const Case &c : cases) {
    DbDeal t(c.dir);
    EXPECT_EQ(cm_cdu_filename(&t.deal, c.month, c.subdir), c.expected) << c.reason;
  }
}

// What counts is that the slot in instruct_fcns is filled; the tests look at no effect of a call.
void a_callback() {}

TEST_F(UpdateDatabase, LatestUpdateMonth) {
  struct Case {
    int32_t settle, limit, issue;
    int32_t instruct_yymm; // -1: update files from disk; else the caller's INSTRUCT month
    int32_t latest;
    const char *reason;
  };
  // From 15 June 2005 the search passes June and May, which have no folder, and ends at April. A
  // search start of March 2005 takes the place of the settlement month, finds March missing and
  // goes on to February. So a missing month does not end this search, unlike the walk to the
  // earliest month.
  const Case cases[] = {
      {20050615, 0, 0, -1, 20050401, "from the settlement month back to April"},
      {20050615, 20050310, 0, -1, 20050201, "from the search start: March is missing"},
      {20050415, 0, 0, -1, 20050401, "the settlement month itself"},
      {20050615, 0, 20050501, -1, 0, "not before the issue update date"},
      {20040915, 0, 0, -1, 0, "nothing before October 2004"},
      {20050615, 0, 0, 612, 20061201, "INSTRUCT updates: the caller's month, no file needed"},
      {20050615, 0, 0, 0, 0, "INSTRUCT updates without a month: none, files not searched"},
  };
  for (const Case &c : cases) {
    DbDeal t(root_);
    t.deal.settle_date = c.settle;
    t.deal.clock.cdu_limit_date = c.limit;
    t.deal.clock.issue_cdu_date = c.issue;
    // 0 and -1 differ here. With 0 the callback is set but no month is given, and the result is 0
    // although April's file is on disk. 612 is read as year 06, month 12, hence 20061201.
    if (c.instruct_yymm >= 0) {
      t.deal.instruct_fcns[CMO_INSTRUCT_TRBLK_UPDT_FCN] = &a_callback;
      t.deal.instruct_latest_cdu_yymm = c.instruct_yymm;
    }
    EXPECT_EQ(cm_find_latest_cdu_date(&t.deal), c.latest) << c.reason;
    EXPECT_EQ(t.deal.clock.latest_cdu_date, c.latest) << c.reason;
    // The flag follows the month found and not the disk: it is also set for the INSTRUCT month
    // December 2006, which has no file.
    EXPECT_EQ(t.deal.clock.has_cdu_files, c.latest != 0) << c.reason;
  }
}

TEST_F(UpdateDatabase, EarliestUpdateMonth) {
  struct Case {
    int32_t date, bound, earliest;
    const char *reason;
  };
  // The given date is itself not counted; the walk begins one month before it and ends at the
  // first gap. From 20050201 it takes January, December, November and October, finds no September
  // and answers 20041001. From 20050401 the first step already meets the missing March, so the
  // answer is 0.
  const Case cases[] = {
      {20050201, 0, 20041001, "back through the year end to the first missing month"},
      {20050301, 0, 20041001, "from February back"},
      {20050401, 0, 0, "the month before (March) is missing"},
      {20050501, 0, 20050401, "April alone: March is missing"},
      {20050201, 20041101, 20041101, "the earliest-update bound ends the walk"},
  };
  for (const Case &c : cases) {
    DbDeal t(root_);
    // A bound of 0 means none. The bound month itself still counts: with 20041101 the answer is
    // November, though October has a file too.
    t.deal.clock.earliest_cdu_bound = c.bound;
    EXPECT_EQ(cm_earliest_cdu_date(&t.deal, c.date), c.earliest) << c.reason;
  }
}

TEST_F(UpdateDatabase, UpdateDatesAreDetermined) {
  DbDeal t(root_);
  // Periods count months from this date, so it is set before the clock is set up. October 2004 is
  // period 1, which makes April 2005 period 7, May 8 and June 9.
  t.deal.clock.clock_first_paydate = 20041025; // period 1 pays in October 2004
  cm_setup_deal_abs_clock_info(&t.deal);
  t.deal.settle_date = 20050610;
  cm_determine_cdu_dates(&t.deal);
  const cmo_clock &c = t.deal.clock;
  EXPECT_EQ(c.latest_cdu_date, 20050401);
  EXPECT_EQ(c.settle_per, 9) << "June 2005";
  EXPECT_EQ(c.base_cdu_date, 20050401)
      << "the update before settlement would be May's; April's is the latest";
  EXPECT_EQ(c.cur_cdu_date, 20050401);
  EXPECT_EQ(c.startper, 8) << "the period after April's update";
  // The base update and the current one are both April's, so no months lie between them.
  EXPECT_EQ(c.cdu_months_after_base, 0);
  EXPECT_EQ(c.cdu_dates_determined, 1);
}

TEST_F(UpdateDatabase, FoundFilesAreOpened) {
  DbDeal t(root_);
  t.deal.settle_date = 20050620;
  const int32_t latest = cm_find_latest_cdu_date(&t.deal);
  EXPECT_EQ(first_line(t, latest), "! DEAL.CDU 0504");
  EXPECT_EQ(t.deal.clock.cdu_date, 20050401);
  // The recorded name keeps the capitals of the naming rule, although the file on disk is
  // deal.cdu.
  EXPECT_EQ(t.deal.clock.cdu_filename, root_ + "/0504/DEAL.CDU");
  const int32_t earliest = cm_earliest_cdu_date(&t.deal, 20050301);
  EXPECT_EQ(first_line(t, earliest), "! DEAL.CDU 0410");
  // The failed opening comes last on purpose: the check after it shows that a month that cannot be
  // opened leaves cdu_date at October 2004.
  EXPECT_EQ(first_line(t, 20050301), "") << "March cannot be opened";
  EXPECT_EQ(t.deal.clock.cdu_date, 20041001) << "the month of the last file opened";
}

} // namespace
