// The open-file slots: opening, reuse, replacement, record layouts by request, whole-file
// loading and the errors of missing files.
#include "pooldata/files/file_slots.h"

#include <gtest/gtest.h>

#include <string>

#include "pooldata/connection_fixture.h"
#include "support/temp_dir.h"
#include "util/calendar.h"

namespace {

// These tests write small data files into temporary directories, point a connection at them and
// check which slot of mpl_files comes back, with what record layout, search limits and messages.
// onx_request fills the fields from which the file name is formed, so it runs before the first
// pool_get_mplfile of a connection; later lookups may change single fields. Slots belong to the
// connection and stay open between lookups, which is what the reuse and replacement tests rely on.
// The last test calls pool_init_mplfile directly to see its return codes.
size_t count_of(const std::string &text, const std::string &part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The path is handed over as the characters of dir, so callers keep that string in a named
// variable while requests use it.
void onx_request(test_connection &c, const std::string &dir, int32_t agency, int32_t asof_date) {
  c->mpl_request_kind = 3;
  c->mpl_agency = agency;
  c->mpl_data_path = dir.c_str();
  c->mpl_asof_date = asof_date;
  // The month is derived from the same date so that the two fields cannot disagree.
  c->mpl_asof_month = yyyymmdd_calc(asof_date);
}

TEST(PoolDataFileSlots, ASecondRequestReusesTheOpenSlot) {
  const std::string dir = onx_data_dir();
  test_connection c;
  onx_request(c, dir, 0, 20050315);
  mplfile *first = pool_get_mplfile(c.m, 1);
  ASSERT_NE(first, nullptr);
  mplfile *again = pool_get_mplfile(c.m, 1);
  EXPECT_EQ(again, first);
  // One opening note after two lookups shows that the second did not open the file again.
  EXPECT_EQ(count_of(c.msg(), "NOTE: data file (" + dir + "/GNMA.TXT) opened for access\n"), 1u);
  EXPECT_EQ(first->mplfile_lrecl, 72);
  // Three records of 72 bytes.
  EXPECT_EQ(first->mplfile_size, 216);
  EXPECT_EQ(first->mplfile_poolnum_type, 1);
  // Three records: node limit (3 + 1) / 2, depth limit log2(4) - 2.
  EXPECT_EQ(first->mplfile_max_nodes, 2);
  EXPECT_EQ(first->mplfile_max_depth, 0);
}

TEST(PoolDataFileSlots, RecordLengthsFollowTheAgencyAndMonth) {
  TempDir dir("ocmo_pooldata_lengths");
  // One byte is enough in these files, because the record length comes from the agency and the
  // as-of date, not from the contents.
  dir.put("fnma.txt", "x");
  dir.put("phm9605.dat", "x");
  dir.put("phm9610.dat", "x");
  dir.put("phm9701.dat", "x");
  struct Case {
    int32_t agency, asof;
    int32_t lrecl, key_offset;
  };
  // The layouts change between months: agency 1 goes from 72 to 74 bytes in August 1994, and
  // agency 31 moves its key from offset 0 to 4 between the May and October 1996 files.
  const Case cases[] = {
      {1, 19940715, 72, 0}, {1, 19940815, 74, 0}, {31, 19960515, 501, 0},
      {31, 19961015, 617, 4}, {31, 19970115, 619, 4},
  };
  for (const Case &k : cases) {
    test_connection c;
    const std::string path = dir.dir.string();
    onx_request(c, path, k.agency, k.asof);
    mplfile *slot = pool_get_mplfile(c.m, 1);
    ASSERT_NE(slot, nullptr) << k.agency << " " << k.asof;
    EXPECT_EQ(slot->mplfile_lrecl, k.lrecl) << k.asof;
    EXPECT_EQ(slot->mplfile_key_offset, k.key_offset) << k.asof;
  }
}

TEST(PoolDataFileSlots, MissingFilesAreReportedForEachCandidate) {
  TempDir dir("ocmo_pooldata_missing");
  // Ten bytes, far less than the 160 of one ARM record, still open. The file is written in lower
  // case and found as FNMA.ARM.
  dir.put("fnma.arm", "456789A   ");
  test_connection c;
  const std::string path = dir.dir.string();
  onx_request(c, path, 1, 20050315);
  EXPECT_EQ(pool_get_mplfile(c.m, 1), nullptr);
  EXPECT_EQ(c.msg(), "ERROR: data file (" + path + "/FNMA.TXT) not found\n");
  // The ARM file: the first candidate is missing, the second opens.
  c->mpl_arm_state = 2;
  mplfile *arm = pool_get_mplfile(c.m, 1);
  ASSERT_NE(arm, nullptr);
  EXPECT_STREQ(arm->mplfile_name, "FNMA.ARM");
  EXPECT_EQ(arm->mplfile_lrecl, 160);
  EXPECT_NE(c.msg().find("ERROR: data file (" + path + "/FNMA.AR2) not found\n"),
            std::string::npos);
  EXPECT_EQ(pool_get_mplfile(c.m, 0), arm); // matched through its second candidate
}

TEST(PoolDataFileSlots, TheSixtyFirstFileReplacesTheOldestSlot) {
  TempDir dir("ocmo_pooldata_replace");
  test_connection c;
  // All paths are kept until the end, since each open slot belongs to a different directory.
  std::string dirs[61];
  for (int i = 0; i < 61; ++i) {
    dirs[i] = dir.dir.string() + "/d" + std::to_string(i);
    dir.put("d" + std::to_string(i) + "/gnma.txt", std::string(72, ' '));
  }
  for (int i = 0; i < 60; ++i) {
    onx_request(c, dirs[i], 0, 20050315);
    // Free slots are taken in order, so file i lands in slot i. The file name is the same each
    // time and only the directory tells the files apart.
    ASSERT_EQ(pool_get_mplfile(c.m, 0), &c->mpl_files[i]);
  }
  onx_request(c, dirs[60], 0, 20050315);
  mplfile *slot = pool_get_mplfile(c.m, 0);
  EXPECT_EQ(slot, &c->mpl_files[0]);
  // Stamps count openings from 0, so the first sixty files hold 0 to 59 and the newcomer gets 60.
  EXPECT_EQ(slot->mplfile_open_stamp, 60);
}

TEST(PoolDataFileSlots, SequentialSlotsAreNeverReplaced) {
  TempDir dir("ocmo_pooldata_sequential");
  test_connection c;
  dir.put("gnma.txt", std::string(72, ' '));
  const std::string path = dir.dir.string();
  onx_request(c, path, 0, 20050315);
  // Occupy every slot in sequential mode.
  c->mpl_access_flag = 3;
  for (int i = 0; i < 60; ++i) {
    const std::string sub = "s" + std::to_string(i);
    dir.put(sub + "/gnma.txt", std::string(72, ' '));
    const std::string p = path + "/" + sub;
    // This string ends with the loop pass, so the path is set anew in each pass and once more
    // after the loop, before the last lookup.
    c->mpl_data_path = p.c_str();
    ASSERT_NE(pool_get_mplfile(c.m, 0), nullptr);
  }
  c->mpl_data_path = path.c_str();
  // With all sixty slots held by sequential readers there is nothing to replace, and the lookup
  // fails instead of closing one of them.
  EXPECT_EQ(pool_get_mplfile(c.m, 0), nullptr);
  EXPECT_NE(c.msg().find("ERROR: too many files opened in sequential mode in DATACON\n"),
            std::string::npos);
}

TEST(PoolDataFileSlots, WholeFileLoadingIsBoundByTheBudget) {
  TempDir dir("ocmo_pooldata_budget");
  const std::string records(72 * 3, 'r');
  dir.put("gnma.txt", records);
  const std::string path = dir.dir.string();
  {
    test_connection c;
    onx_request(c, path, 0, 20050315);
    c->mpl_access_flag = 1;
    // Loading needs the file size plus 10 bytes. At 225 the 216-byte file falls one short, so it
    // stays on disk and the access flag drops to 0.
    c->mpl_mem_budget = 216 + 9;
    mplfile *slot = pool_get_mplfile(c.m, 0);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->mplfile_in_mem, 0);
    EXPECT_EQ(c->mpl_access_flag, 0);
  }
  test_connection c;
  onx_request(c, path, 0, 20050315);
  c->mpl_access_flag = 1;
  c->mpl_mem_budget = 216 + 10;
  mplfile *slot = pool_get_mplfile(c.m, 0);
  ASSERT_NE(slot, nullptr);
  EXPECT_EQ(slot->mplfile_in_mem, 1);
  EXPECT_EQ(std::string(slot->mplfile_mem, 216), records);
  EXPECT_EQ(c->mpl_mem_budget, -1); // used up, not "no budget"
  pool_fini_mplfile(c.m, slot);
  // Closing returns the 226 bytes to the stored -1, which leaves 225, one less than at the start.
  EXPECT_EQ(c->mpl_mem_budget, 216 + 9);
}

TEST(PoolDataFileSlots, EmptyFilesGetZeroSearchLimits) {
  TempDir dir("ocmo_pooldata_empty");
  dir.put("gnma.txt", "");
  test_connection c;
  const std::string path = dir.dir.string();
  onx_request(c, path, 0, 20050315);
  mplfile *slot = pool_get_mplfile(c.m, 0);
  ASSERT_NE(slot, nullptr);
  // With no records the limits are (0 + 1) / 2, cut to 0, and log2(1) - 2 = -2.
  EXPECT_EQ(slot->mplfile_max_nodes, 0);
  EXPECT_EQ(slot->mplfile_max_depth, -2);
}

TEST(PoolDataFileSlots, UnservedKindsAndAgenciesAreRefused) {
  TempDir dir("ocmo_pooldata_refused");
  test_connection c;
  mplfile slot{};
  c->mpl_request_kind = 6;
  // An unserved kind returns 21 and an unserved agency 22.
  EXPECT_EQ(pool_init_mplfile(c.m, &slot, "X.LDH"), 21);
  EXPECT_EQ(c.msg(), "ERROR: Wrong source name, 6");
  // The slot is closed even after a refused opening, and then serves for the next attempt.
  pool_fini_mplfile(c.m, &slot);
  c->mpl_request_kind = 5;
  c->mpl_agency = 9;
  EXPECT_EQ(pool_init_mplfile(c.m, &slot, "BDC0503.DAT"), 22);
  EXPECT_EQ(c.msg(), "ERROR: Wrong agency name, 9\n");
  pool_fini_mplfile(c.m, &slot);
  c->mpl_request_kind = 34;
  c->mpl_agency = 5;
  EXPECT_EQ(pool_init_mplfile(c.m, &slot, "X.INF"), 22);
  EXPECT_EQ(c.msg(), "ERROR: Bad agency type, 5\n");
  pool_fini_mplfile(c.m, &slot);
}

} // namespace
