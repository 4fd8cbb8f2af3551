// The issuer collateral lines of the PHM shelf: the two layouts, and the choice of the
// requesting deal's line among the lines of one loan when the whole-loan history reads a PHM
// loan's monthly factor.
#include "pooldata/onx/issuer_collateral.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "pooldata/connection_fixture.h"
#include "pooldata/files/file_slots.h"
#include "pooldata/fixed_width_record.h"
#include "pooldata/history/whole_loan_history.h"
#include "support/temp_dir.h"

namespace {

constexpr int32_t kMay2023 = 2023 * 12 + 4;

// A line of the layout-B file width of loan L0000001 held by the deal of the year and series.
fixed_record loan_line(const char *curbal, const char *year, const char *series) {
  return fixed_record(619).put(4, "L0000001").put(34, "  100000.00").put(45, curbal)
      .put(438, year)
      .put(443, series);
}

TEST(IssuerCollateral, LayoutsByTheAsofMonth) {
  fixed_record l = loan_line("   25000.00", "1994", "002");
  l.put(0, "ABCDL0000001").put(118, "  A ").put(225, "  12").put(159, " 0");
  test_connection b;
  b->mpl_asof_month = kMay2023;
  phm_coll_rec rec{};
  phm_read_coll_record(&rec, b.m, l.text.c_str());
  EXPECT_STREQ(rec.loan_key, "L0000001") << "layout B: the key from column 4";
  EXPECT_DOUBLE_EQ(rec.origbal, 100000.0);
  EXPECT_DOUBLE_EQ(rec.curbal, 25000.0);
  EXPECT_EQ(rec.deal_year, 1994);
  EXPECT_STREQ(rec.deal_series, "002");
  EXPECT_EQ(rec.arm_flag, 1) << "an A among columns 118 to 121";
  EXPECT_EQ(rec.reset_per, 12) << "four columns from 225";
  EXPECT_EQ(rec.count1, 1) << "a count of 0 is stored as 1";
  test_connection a;
  a->mpl_asof_month = 1996 * 12 + 5; // June 1996: layout A
  phm_coll_rec old{};
  phm_read_coll_record(&old, a.m, l.text.c_str());
  EXPECT_STREQ(old.loan_key, "ABCDL000") << "layout A: the key from column 0";
  EXPECT_EQ(old.arm_flag, 0) << "layout A reads column 118 alone";
  EXPECT_EQ(old.reset_per, 1) << "two columns from 226";
}

// A PHM loan held by two deals in February 2023's file: the 1993-14 deal's line without a
// balance, then the 1994-2 deal's line at half the original balance.
TEST(IssuerCollateral, WholeLoanHistoryTakesTheRequestingDealsLine) {
  TempDir tree("issuer_collateral");
  tree.put("onx2302/a/phm2302.dat", loan_line("       0.00", "1993", "014").text +
                                         loan_line("   50000.00", "1994", "002").text);
  struct Case {
    const char *deal;
    double factor;
    const char *why;
  } cases[] = {
      {"#99", 0.5, "the line with a balance"},
      {"PHM94002", 0.5, "the deal's own line by year and series"},
      {"PHM93014", 1e-20, "the other deal's line, paid down"},
      {"#1", 1e-20, "the first line"},
      {"#3", 1e-20, "no third line: the first"},
      {"FUR", 1e-20, "every line goes: the first"},
  };
  for (const Case &k : cases) {
    test_connection c;
    char poolnum[] = "L0000001";
    c->mpl_agency = MPL_PHM;
    c->mpl_request_kind = 3;
    c->mpl_poolnum = poolnum;
    c->mpl_deal_name = k.deal;
    c->mpl_asof_month = kMay2023;
    c->mpl_asof_date = 20230501;
    std::strcpy(c->mpl_pathbuf, (tree.dir.string() + "/ONX2305/A").c_str());
    c->mpl_xfactors = static_cast<double *>(std::calloc(3, sizeof(double)));
    ASSERT_EQ(wlhist(c.m, 20230201, 1, 2), 0) << c.msg();
    EXPECT_DOUBLE_EQ(c->mpl_xfactors[1], k.factor) << k.deal << ": " << k.why << "; " << c.msg();
    EXPECT_STREQ(poolnum, "L0000001") << "the pool number is put back";
  }
}

// An ARM loan of the May 2023 file read into the connection: 7.0 % less 0.5 servicing, half
// paid down, two months behind with its payments.
TEST(IssuerCollateral, LoanReadIntoTheConnection) {
  TempDir dir("issuer_collateral_loan");
  fixed_record l = loan_line("   50000.00", "1994", "002");
  l.put(24, "  7.00").put(66, "0194").put(70, "0124").put(82, " 0.50").put(87, "360")
      .put(111, "032301")
      .put(118, "A   ")
      .put(209, "  2.50")
      .put(225, "  12")
      .put(229, "12")
      .put(232, " 1.00")
      .put(459, "   50000.00");
  dir.put("phm2305.dat", l.text);
  test_connection c;
  char poolnum[] = "L0000001";
  const std::string path = dir.dir.string();
  c->mpl_agency = MPL_PHM;
  c->mpl_request_kind = 3;
  c->mpl_poolnum = poolnum;
  c->mpl_data_path = path.c_str();
  c->mpl_asof_month = kMay2023;
  c->mpl_asof_date = 20230501;
  mplfile *slot = pool_get_mplfile(c.m, 1);
  ASSERT_NE(slot, nullptr) << c.msg();
  ASSERT_EQ(pool_get_phmcoll(c.m, slot), 0) << c.msg();
  EXPECT_DOUBLE_EQ(c->mpl_factors[0], 0.5);
  EXPECT_DOUBLE_EQ(c->mpl_origbal, 100000.0);
  EXPECT_DOUBLE_EQ(c->mpl_curnet, 6.5);
  EXPECT_DOUBLE_EQ(c->mpl_actfactor, 0.5);
  EXPECT_EQ(c->mpl_issue_month, 1993 * 12 + 11) << "the month before the first payment";
  EXPECT_EQ(c->mpl_arm_state, 1);
  ASSERT_NE(c->mpl_armp, nullptr);
  EXPECT_EQ(c->mpl_armp->GROSSUSED, 1);
  EXPECT_EQ(c->mpl_armp->arm_index_code, 5) << "CMT_1YR";
  EXPECT_DOUBLE_EQ(c->mpl_armp->MARGIN, 2.5);
  EXPECT_DOUBLE_EQ(c->mpl_armp->RESETCAP, 1.0);
  EXPECT_DOUBLE_EQ(c->mpl_armp->RESETFLR, 1.0);
  EXPECT_EQ(c->mpl_armp->RESETPER, 12);
  EXPECT_EQ(c->mpl_armp->LOOKBACK, 45);
  ASSERT_NE(c->mpl_wlrec, nullptr);
  EXPECT_EQ(c->mpl_wlrec->wl_mos_delinq, 2);
  EXPECT_EQ(c->mpl_wlrec->wl_loan_state, 2);
  EXPECT_DOUBLE_EQ(c->mpl_wlrec->wl_balance, 50000.0);
}

} // namespace
