// Update-file frames and CDA collections: a month's update file read from its own file and from
// the collection give the same records; the frame's checks and messages.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "parser/drive_fixture.h"
#include "parser/update_frames.h"

namespace {

// Returns 0 when the read finishes and a nonzero value when an error jumps out of it; the text is
// then in d.msg().
int read_cdu(DriveDeal &d, int32_t month) {
  return d.land([&] { cm_pars_cdu(&d.deal, month); });
}

// Entries that start with '@' are left out, so just the records handed on are compared. The log
// belongs to no particular deal, so a test copies it before it reads the next one.
std::vector<std::string> records() {
  std::vector<std::string> out;
  for (const std::string &s : drive_log())
    if (s[0] != '@') out.push_back(s);
  return out;
}

} // namespace

TEST(UpdateFrames, CdaSectionGivesTheSameRecordsAsTheFile) {
  std::vector<std::string> from_file, from_cda;
  {
    // Declared before the deal, so it is destroyed after it. The inner block ends both before the
    // next deal is made.
    SlotGuard slots;
    DriveDeal d("cdu");
    ASSERT_EQ(read_cdu(d, 20240301), 0) << d.msg();
    from_file = records();
    EXPECT_EQ(d.deal.hdr.cda_mode, 0);
    EXPECT_EQ(d.deal.settle_date, 0) << "a settlement line of an update file is a comment";
  }
  {
    SlotGuard slots;
    DriveDeal d("cda");
    ASSERT_EQ(read_cdu(d, 20240301), 0) << d.msg();
    from_cda = records();
    EXPECT_EQ(d.deal.hdr.cdu.ctrlno, 77);
    EXPECT_EQ(d.deal.hdr.cdu.version, 2);
  }
  const std::vector<std::string> expected = {"TRANCHE FACTOR A 0.9", "TRANCHE FACTOR B 0.8"};
  EXPECT_EQ(from_file, expected);
  EXPECT_EQ(from_cda, expected) << "the section ends at the next header or the end";
  {
    SlotGuard slots;
    DriveDeal d("cda");
    // The section for 2402 is followed by the one for 2403, so reading has to stop at that header;
    // otherwise the March factors of A and B would be logged as well.
    ASSERT_EQ(read_cdu(d, 20240201), 0) << d.msg();
    EXPECT_EQ(records(), std::vector<std::string>{"TRANCHE FACTOR A 0.95"}) << "a middle section";
    EXPECT_EQ(d.deal.hdr.cdu.variance_kind, CMO_CDU_VARIANCE_AUTO);
  }
}

TEST(UpdateFrames, FrameFields) {
  SlotGuard slots;
  DriveDeal d("partial");
  ASSERT_EQ(read_cdu(d, 20240301), 0) << d.msg();
  const cmo_cdu_frame &f = d.deal.hdr.cdu;
  EXPECT_EQ(f.partial, 1);
  ASSERT_EQ(f.n_partial_groups, 2);
  // The group numbers are kept as listed, 1 and 3, not as a range or a count.
  EXPECT_EQ(f.partial_groups[0], 1);
  EXPECT_EQ(f.partial_groups[1], 3);
  EXPECT_EQ(f.portfolio, 1);
  EXPECT_EQ(f.asof_date, 20240325);
  EXPECT_EQ(f.asof_date2, 20240320);
  EXPECT_EQ(f.determination_date, 20240315);
  EXPECT_DOUBLE_EQ(f.variance_amount, 12.5);
  EXPECT_EQ(f.variance_kind, CMO_CDU_VARIANCE_FLASH);
  EXPECT_EQ(f.max_tranche_pct_name, "A");
  EXPECT_DOUBLE_EQ(f.max_tranche_pct, 0.25);
  // The clock takes the month that was asked for, not the AS OF date of the 25th.
  EXPECT_EQ(d.deal.clock.cdu_date, 20240301);
}

TEST(UpdateFrames, FrameErrors) {
  struct Case {
    const char *dir;
    int32_t month;
    const char *message;
    const char *reason;
  };
  const Case cases[] = {
      {"bad", 20240201, "incomplete ( no CDU variance line at the end)!", "no variance line"},
      {"bad", 20240301, "incomplete ( no CDU variance line at the end)!",
       "the variance line is not the last record"},
      {"asof", 20240301, "For deal DRIVEDEAL line ! AS OF 02/25/2024 CDU/CDA date conflicts with "
                         "directory 2403",
       "AS OF in another month"},
      {"partial", 20240401, "List of groups for PARTIAL CDU should be closed by GROUPS keyword in: ",
       "PARTIAL not closed"},
      {"partial", 20240501, "List of groups for PARTIAL CDU should have at least one group: ",
       "PARTIAL without groups"},
      {"cda", 20231201, "CM_POSITION_CDA: 2312 CDU not found in ", "month not in the CDA"},
      {"cdu", 20241301, "For deal DRIVEDEAL incorrect for CDU 20241301 ", "no such month"},
      {"none", 20240301, "For deal DRIVEDEAL CDU file ", "neither file nor collection"},
  };
  // A new guard and deal for each case keep one failed read from affecting the next.
  for (const Case &c : cases) {
    SlotGuard slots;
    DriveDeal d(c.dir);
    EXPECT_NE(read_cdu(d, c.month), 0) << c.reason;
    // The messages are matched as fragments, since several of them break off where the text goes
    // on. The reason is printed to tell apart cases with the same message, such as the two on the
    // variance line.
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.reason << ": " << d.msg();
  }
}

TEST(UpdateFrames, CdaDatesAndHeader) {
  DriveDeal d("cda");
  struct Case {
    int32_t month;
    int32_t in_range;
  };
  // The collection holds 2401 (kind 3), 2402 and 2403: the earliest month taken is 2402.
  const Case cases[] = {{20240301, 1}, {20240201, 1}, {20240101, 0}, {20240401, 0}};
  for (const Case &c : cases) {
    // Starting from -1 shows that both dates are written even when the month asked for is out of
    // range.
    int32_t latest = -1, earliest = -1;
    EXPECT_EQ(cm_get_cda_dates(&d.deal, c.month, &latest, &earliest), c.in_range) << c.month;
    EXPECT_EQ(latest, 20240301);
    EXPECT_EQ(earliest, 20240201);
  }
  DriveDeal none("none");
  int32_t latest = -1, earliest = -1;
  // Without a collection the month is out of range and both dates come back as 0, not left at -1.
  EXPECT_EQ(cm_get_cda_dates(&none.deal, 20240301, &latest, &earliest), 0);
  EXPECT_EQ(latest, 0);
  EXPECT_EQ(earliest, 0);

  char buf[256];
  d.deal.deal_name = "DrIvEdEaL";
  // The name is put in upper case and the date cut to year and month, 20081115 to 0811. The return
  // value is the length without the terminating null: 4 + 1 + 9 + 1 + 4 = 19.
  EXPECT_EQ(cmo_build_cda_header(&d.deal, buf, 20081115), 19);
  EXPECT_STREQ(buf, "!CDA DRIVEDEAL 0811");
  EXPECT_TRUE(cm_is_cda_header(buf));
  // A longer word that merely begins with the keyword is not a header.
  EXPECT_FALSE(cm_is_cda_header("!CDAX 1"));
}
