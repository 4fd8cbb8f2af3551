// The ONX whole-loan records: the layout chosen by the as-of month, the RFC negative
// amortisation rule of early months, and one loan's factor for the whole-loan history, read
// from the monthly RFC files of a scratch tree.
#include "pooldata/onx/onx_whole_loans.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "pooldata/connection_fixture.h"
#include "pooldata/fixed_width_record.h"
#include "pooldata/history/whole_loan_history.h"
#include "support/temp_dir.h"

namespace {

constexpr int32_t kFeb1995 = 1995 * 12 + 1;
constexpr int32_t kMar1995 = 1995 * 12 + 2;
constexpr int32_t kMay2023 = 2023 * 12 + 4;

// A loan of the current layout's file width: original balance 100,000.00 unless given, current
// balance 25,000.00.
fixed_record current_loan(const char *id, const char *origbal = "0000010000000") {
  return fixed_record(500).put(0, id).put(96, origbal).put(228, "0000002500000");
}

TEST(OnxWholeLoans, LayoutByTheAsofMonth) {
  // The same text: the current layout's balances at 96 and 228, the earlier one's at 30 and 173.
  fixed_record r = current_loan("L000000001");
  r.put(30, "0000020000000").put(173, "0000005000000").put(82, "CA");
  struct Case {
    int32_t month;
    double origbal, curbal;
    const char *state;
  } cases[] = {{kMar1995, 100000.0, 25000.0, "CA"}, {kFeb1995, 200000.0, 50000.0, ""}};
  for (const Case &c : cases) {
    test_connection conn;
    conn->mpl_asof_month = c.month;
    pool_read_onxwl_raw(conn.m, r.text.c_str());
    const auto *raw = static_cast<const wl_raw *>(conn->mpl_wl_raw);
    ASSERT_NE(raw, nullptr);
    EXPECT_STREQ(raw->loan_id, "L000000001");
    EXPECT_DOUBLE_EQ(raw->origbal, c.origbal) << c.month;
    EXPECT_DOUBLE_EQ(raw->curbal, c.curbal) << c.month;
    EXPECT_STREQ(raw->state, c.state) << "the earlier layout's state is at 16";
  }
}

TEST(OnxWholeLoans, EarlyRfcNegativeAmortisationReadsAsFull) {
  struct Case {
    const char *deal;
    int32_t month;
    double want;
  } cases[] = {
      {"RFC#X", kMar1995, 100.0}, {"RFC#X", 1995 * 12 + 6, 25.0}, {"NMB#X", kMar1995, 25.0}};
  for (const Case &c : cases) {
    test_connection conn;
    conn->mpl_asof_month = c.month;
    conn->mpl_deal_name = c.deal;
    pool_read_onxwl_raw(conn.m, fixed_record(500).put(217, "025000").text.c_str());
    EXPECT_DOUBLE_EQ(static_cast<const wl_raw *>(conn->mpl_wl_raw)->max_negam, c.want)
        << c.deal << " " << c.month;
  }
}

// An RFC loan's history from the monthly files ".../ONX23mm/A/RFC23mm.DAT" (found in lower
// case, as every pool data file is opened): February holds the
// loan at a quarter of its balance, March holds it without an original balance, April lacks it.
TEST(OnxWholeLoans, FactorsOfTheWholeLoanHistory) {
  TempDir tree("onx_whole_loans");
  tree.put("onx2302/a/rfc2302.dat", current_loan("L000000001").text);
  tree.put("onx2303/a/rfc2303.dat", current_loan("L000000001", "0000000000000").text);
  tree.put("onx2304/a/rfc2304.dat", current_loan("L000000009").text);
  test_connection c;
  char poolnum[] = "L000000001";
  c->mpl_agency = MPL_RFC;
  c->mpl_request_kind = 3;
  c->mpl_poolnum = poolnum;
  c->mpl_asof_month = kMay2023;
  c->mpl_asof_date = 20230501;
  std::strcpy(c->mpl_pathbuf, (tree.dir.string() + "/ONX2305/A").c_str());
  c->mpl_xfactors = static_cast<double *>(std::calloc(6, sizeof(double)));
  ASSERT_EQ(wlhist(c.m, 20230201, 3, 4), 0) << c.msg();
  EXPECT_DOUBLE_EQ(c->mpl_xfactors[3], 0.25) << "February: " << c.msg();
  EXPECT_DOUBLE_EQ(c->mpl_xfactors[2], 1e-20) << "March: no original balance";
  EXPECT_DOUBLE_EQ(c->mpl_xfactors[1], 0.0) << "April: the loan is not in the file";
}

} // namespace
