// The deal's action log: opening, its lines and minimum amount, sharing with child deals and
// closing, on the plain fixture deal with child deal records hung below it.
#include "api/support/action_log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "api/handle/opened_deal.h"
#include "api/ocmo_action_log.h"
#include "deal/items/collat_fields.h"
#include "deal/items/dealrefs.h"
#include "support/taking_trap.h"
#include "support/temp_dir.h"

namespace {

// A file that cannot be opened yields an empty string, so a missing log shows up as a failed
// comparison with the expected header.
std::string read_file(const std::string &path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Builds an expected log line. The precision in %8.8s cuts as well as pads: "PLAINDEAL" becomes
// "PLAINDEA" and "LONGACTIONNAME" becomes "LONGACTI". The amount is rounded to two decimals, so
// 1234567.891 prints as 1234567.89 and fills its ten columns exactly.
std::string line(const char *deal, const char *action, int per, long date, double speed,
                 double amount, const char *block) {
  char buf[256];
  std::snprintf(buf, sizeof buf, "%8.8s   %8.8s   %3d  %8ld  %f   %10.2f    %s\n", deal, action,
                per, date, speed, amount, block);
  return buf;
}

// The parent's list owns the reference record but holds the child by plain pointer. The children
// in these tests are locals, so the list has to be cleared before they go out of scope.
void hang_child(cmop parent, cmop child) {
  auto ref = std::make_unique<cmo_dealref>();
  ref->dr_child = child;
  parent->coll.dealrefs.push_back(std::move(ref));
}

struct LogFixture : ::testing::Test {
  OpenedDeal o;
  TempDir tmp{"ocmo_action_log_test"};
  // Runs even when an ASSERT has ended the test body early. The references go first because
  // closing also visits child deals, and those locals no longer exist here. Most tests have
  // already closed their log, so this second close relies on a deal without an open log being
  // accepted.
  void TearDown() override {
    if (o.h) {
      o.deal()->coll.dealrefs.clear();
      cmoi_close_log(o.deal());
    }
  }
};

TEST_F(LogFixture, WritesHeaderThenLinesAtOrAboveTheMinimum) {
  ASSERT_NE(o.h, nullptr);
  const std::string path = tmp.path("actions.log");
  ASSERT_EQ(cmoi_open_log(o.deal(), path.c_str(), 0, 1000.0, 0), 0);
  // 999.99 is under the 1000.0 minimum and must leave no line, while exactly 1000.0 in the next
  // call is kept.
  cmo_write_action_log(o.deal(), "CLEANUP", 3, 20240325, 6.5, 999.99, "A");
  cmo_write_action_log(o.deal(), "CLEANUP", 4, 20240425, 6.5, 1000.0, "A");
  cmo_write_action_log(o.deal(), "LONGACTIONNAME", 12, 20250125, 0.25, 1234567.891, "B_LONG");
  cmoi_close_log(o.deal());
  // The first line is spelled out as a literal so that the column layout is checked independently
  // of the format string in line().
  EXPECT_EQ(read_file(path),
            std::string(CMO_ACTION_LOG_HEADER) +
                "PLAINDEA    CLEANUP     4  20240425  6.500000      1000.00    A\n" +
                line("PLAINDEAL", "LONGACTIONNAME", 12, 20250125, 0.25, 1234567.891, "B_LONG"));
}

TEST_F(LogFixture, ASecondOpenClosesTheFirstAndAFailedOpenLeavesNoLog) {
  ASSERT_NE(o.h, nullptr);
  const std::string first = tmp.path("first.log");
  const std::string second = tmp.path("second.log");
  ASSERT_EQ(cmoi_open_log(o.deal(), first.c_str(), 0, 0.0, 0), 0);
  cmo_write_action_log(o.deal(), "CLEANUP", 1, 20240125, 0.0, 5.0, "A");
  ASSERT_EQ(cmoi_open_log(o.deal(), second.c_str(), 0, 0.0, 0), 0);
  cmo_write_action_log(o.deal(), "CLEANUP", 2, 20240225, 0.0, 6.0, "A");
  // The first file was closed (flushed) by the second open.
  EXPECT_EQ(read_file(first),
            CMO_ACTION_LOG_HEADER + line("PLAINDEAL", "CLEANUP", 1, 20240125, 0.0, 5.0, "A"));

  // The directory does not exist, so the open fails with 1. The previous log is given up all the
  // same: the pointer is null and the second file already holds its line.
  EXPECT_EQ(cmoi_open_log(o.deal(), tmp.path("no/such/dir/x.log").c_str(), 0, 0.0, 0), 1);
  EXPECT_EQ(o.deal()->actlog.log_fp, nullptr);
  EXPECT_EQ(read_file(second),
            CMO_ACTION_LOG_HEADER + line("PLAINDEAL", "CLEANUP", 2, 20240225, 0.0, 6.0, "A"));
  TakingTrap trap(o.deal());
  cmo_write_action_log(o.deal(), "CLEANUP", 3, 20240325, 0.0, 7.0, "A");
  ASSERT_EQ(trap.messages.size(), 1u);
  EXPECT_EQ(trap.messages[0], CMO_MSG_NULL_LOG_FP);
}

TEST_F(LogFixture, WithoutANameTheLogIsNamedAfterTheFirst30CharactersOfTheDeal) {
  ASSERT_NE(o.h, nullptr);
  // The default name is relative, so the log lands in the current directory. The test moves into
  // the temporary one and restores both the directory and the deal's name before checking
  // anything.
  const std::filesystem::path cwd = std::filesystem::current_path();
  std::filesystem::current_path(tmp.dir);
  const std::string saved = o.deal()->deal_name;
  o.deal()->deal_name = "abcdefghijklmnopqrstuvwxyz0123456789"; // 36 characters
  const int32_t rc = cmoi_open_log(o.deal(), nullptr, 0, 0.0, 0);
  cmoi_close_log(o.deal());
  o.deal()->deal_name = saved;
  std::filesystem::current_path(cwd);
  EXPECT_EQ(rc, 0);
  // The 26 letters plus "0123" make the 30 characters kept; "456789" is dropped.
  EXPECT_EQ(read_file(tmp.path("abcdefghijklmnopqrstuvwxyz0123.log")), CMO_ACTION_LOG_HEADER);
}

TEST_F(LogFixture, ChildDealsShareTheLogOnceAndLoseItAtTheClose) {
  ASSERT_NE(o.h, nullptr);
  cmo child, grandchild, unshared;
  child.deal_name = "CHILD";
  grandchild.deal_name = "GRAND";
  hang_child(o.deal(), &child);
  hang_child(o.deal(), &child); // a second reference to the same child
  hang_child(&child, &grandchild);
  const std::string path = tmp.path("tree.log");

  // Without the propagate switch the children get nothing.
  ASSERT_EQ(cmoi_open_log(o.deal(), path.c_str(), 0, 10.0, 0), 0);
  EXPECT_EQ(child.actlog.log_fp, nullptr);

  // Opening the same path again starts the file over, which is why the final comparison expects a
  // single header.
  ASSERT_EQ(cmoi_open_log(o.deal(), path.c_str(), 0, 10.0, 1), 0);
  FILE *fp = o.deal()->actlog.log_fp;
  // Both levels hold the same FILE pointer and a copy of the minimum, but neither is marked as
  // owner.
  for (const cmo *d : {&child, &grandchild}) {
    EXPECT_EQ(d->actlog.log_fp, fp);
    EXPECT_EQ(d->actlog.log_min_amount, 10.0);
    EXPECT_FALSE(d->actlog.log_owner);
  }
  // The grandchild filters by the minimum handed down to it: 9.99 is dropped and 10.0 is written
  // to the shared file.
  cmo_write_action_log(&grandchild, "CLEANUP", 1, 20240125, 1.0, 9.99, "G");
  cmo_write_action_log(&grandchild, "CLEANUP", 1, 20240125, 1.0, 10.0, "G");
  cmoi_close_log(o.deal());
  for (const cmo *d : {&child, &grandchild}) EXPECT_EQ(d->actlog.log_fp, nullptr);
  EXPECT_EQ(read_file(path),
            CMO_ACTION_LOG_HEADER + line("GRAND", "CLEANUP", 1, 20240125, 1.0, 10.0, "G"));
  // The grandchild is declared after the child and so destroyed before it; clearing the list keeps
  // the child from holding a dangling pointer.
  child.coll.dealrefs.clear();

  // A paid-down deal at its paid-down update hands nothing down.
  hang_child(o.deal(), &unshared);
  // Setting both dates to the same day creates the paid-down state. The old values are put back
  // afterwards because the fixture's deal is still used by the teardown, which also closes this
  // last log.
  cmo_clock &c = o.deal()->clock;
  const int32_t saved_paiddown = c.paiddown_cdu_date, saved_cur = c.cur_cdu_date;
  c.paiddown_cdu_date = c.cur_cdu_date = 20240101;
  ASSERT_EQ(cmoi_open_log(o.deal(), path.c_str(), 0, 0.0, 1), 0);
  EXPECT_EQ(unshared.actlog.log_fp, nullptr);
  c.paiddown_cdu_date = saved_paiddown;
  c.cur_cdu_date = saved_cur;
  o.deal()->coll.dealrefs.clear(); // the child records end with the test
}

TEST_F(LogFixture, PublicEntriesOpenAndCloseThroughTheHandle) {
  ASSERT_NE(o.h, nullptr);
  const std::string path = tmp.path("public.log");
  EXPECT_EQ(ocmo_open_log(o.h, path.c_str(), 7, 0.0, 0, 8, 9), 0);
  EXPECT_NE(o.deal()->actlog.log_fp, nullptr);
  ocmo_close_log(o.h);
  EXPECT_EQ(o.deal()->actlog.log_fp, nullptr);
  EXPECT_EQ(read_file(path), CMO_ACTION_LOG_HEADER);
}

} // namespace
