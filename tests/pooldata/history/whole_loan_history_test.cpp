// The whole-loan factor history: the agencies it serves, the walk over the months with their
// directories, and the factor check that asks it for the older months.
#include "pooldata/history/whole_loan_history.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "pooldata/connection_fixture.h"
#include "pooldata/fixes/pool_fixes.h"
#include "support/temp_dir.h"

namespace {

constexpr int32_t kMay2023 = 2023 * 12 + 4;

// An NMB issuer loan read as of May 2023 from the month directory ".../ONX2305/A" of an
// empty scratch tree, with six extended factor months preset to 0.5.
struct WholeLoan : ::testing::Test {
  TempDir tree{"whole_loan_history"};
  test_connection c;
  char poolnum[8] = "L000001";
  const char *entry_dir = "entry";
  void SetUp() override {
    c->mpl_agency = MPL_NMB;
    c->mpl_request_kind = 3;
    c->mpl_poolnum = poolnum;
    c->mpl_asof_month = kMay2023;
    c->mpl_asof_date = 20230501;
    c->mpl_data_path = entry_dir;
    std::strcpy(c->mpl_pathbuf, (tree.dir.string() + "/ONX2305/A").c_str());
    c->mpl_xfactors = static_cast<double *>(std::calloc(6, sizeof(double)));
    for (int i = 0; i < 6; ++i) c->mpl_xfactors[i] = 0.5;
  }
};

TEST_F(WholeLoan, AgencyWithoutWholeLoanHistory) {
  c->mpl_agency = MPL_FNMA;
  EXPECT_EQ(wlhist(c.m, 20230201, 3, 4), kWlhistNoAgency);
  EXPECT_NE(c.msg().find("not supported in WLHIST\n"), std::string::npos) << c.msg();
  EXPECT_EQ(c->mpl_msg_flag, 1);
  EXPECT_DOUBLE_EQ(c->mpl_xfactors[3], 0.5) << "nothing read";
}

TEST_F(WholeLoan, MonthsWithoutDataFilesAndTheStopAtSlotZero) {
  // Top index 3 and five months: February and March go to slots 2 and 1, then slot 0 is
  // cleared and the walk stops.
  EXPECT_EQ(wlhist(c.m, 20230201, 5, 3), 0) << c.msg();
  EXPECT_DOUBLE_EQ(c->mpl_xfactors[2], 1.0) << "February: no data file";
  EXPECT_DOUBLE_EQ(c->mpl_xfactors[1], 1.0) << "March: no data file";
  EXPECT_DOUBLE_EQ(c->mpl_xfactors[0], 0.0);
  EXPECT_DOUBLE_EQ(c->mpl_xfactors[3], 0.5) << "above the top index";
  const std::string msg = c.msg();
  EXPECT_NE(msg.find("/ONX2302/A"), std::string::npos) << "February's directory: " << msg;
  EXPECT_NE(msg.find("/ONX2303/A"), std::string::npos) << msg;
  EXPECT_EQ(msg.find("/ONX2304/A"), std::string::npos) << "April is not read: " << msg;
  EXPECT_EQ(c->mpl_asof_month, kMay2023) << "restored";
  EXPECT_EQ(c->mpl_asof_date, 20230501) << "restored";
  EXPECT_EQ(c->mpl_data_path, entry_dir) << "restored";
}

TEST_F(WholeLoan, FactorCheckAsksTheWholeLoanHistory) {
  // Issued in December 2022 and asked for four months with May alone read: February to April
  // come from the monthly files, which are missing here.
  c->mpl_hist_source = 4;
  c->mpl_issue_month = kMay2023 - 5;
  c->mpl_n_hist_req = 4;
  c->mpl_n_factors = 1;
  c->mpl_factors[0] = 0.9;
  EXPECT_EQ(pool_factors_check(c.m), 0) << c.msg();
  EXPECT_DOUBLE_EQ(c->mpl_xfactors[0], 0.9);
  for (int i = 1; i < 4; ++i) EXPECT_DOUBLE_EQ(c->mpl_xfactors[i], 1.0) << i;
  EXPECT_NE(c.msg().find("/ONX2302/A"), std::string::npos) << c.msg();
}

} // namespace
