// The agency pool data connection: a pool of a small FNMA history tree read into the deal's
// pool record with its factor history, the refusals of deal names, codes and purposes, the
// connector's error line, the data paths and the rule of which factors count as reported; a
// bond read with its bond block, and the shared connection of a top deal that keeps them.
#include "collateral/agencypools/mbspool_connection.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/record/opened_deal.h"
#include "api/ocmo_pibond.h"
#include "pooldata/bond_data_fixture.h"
#include "pooldata/fixed_width_record.h"
#include "support/agency_history_tree.h"
#include "support/taking_trap.h"

namespace {

struct MbspoolDeal : ::testing::Test {
  OCMOMISC settings = zero_settings();
  OpenedDeal d;
  cmop deal = nullptr;
  cmo_mbspool s;
  TempDir data{"mbspool_connection"};

  void SetUp() override {
    ASSERT_EQ(d.setup(&settings), 0) << d.msg();
    deal = d.deal;
    put_fnma_history_tree(data);
    orvexsys_free(deal->cdi_dir, 0, &deal->ctx);
    deal->cdi_dir = orvexsys_cpymalloc(data.dir.c_str(), &deal->ctx);
    s.mbspool_code = 3; // FNMA pool history files
    s.read_asof_month = 1;
  }
  int read(const char *name, int32_t yymm, int32_t what_for, int32_t *result = nullptr) {
    deal->deal_name = name;
    return d.run([&] {
      const int32_t r = cm_dataconn_mbspool(deal, s, yymm, what_for);
      if (result) *result = r;
    });
  }
};

TEST_F(MbspoolDeal, PoolIsReadWithItsFactorHistory) {
  s.mbspool_nhist = 4;
  int32_t r = -1;
  ASSERT_EQ(read("FNM#123457", 2305, CMO_MBSPOOL_FOR_LOOP, &r), 0) << d.msg();
  ASSERT_EQ(r, 0);
  ASSERT_NE(deal->run.pools, nullptr);
  EXPECT_EQ(deal->run.n_pools, 1);
  const pool *pip = deal->run.pools;
  EXPECT_STREQ(pip->pi_pnum, "123457");
  EXPECT_EQ(pip->pi_agency, CMO_AGENCY_FNMA);
  EXPECT_DOUBLE_EQ(pip->pi_factor, 0.96);
  EXPECT_DOUBLE_EQ(pip->pi_curbal, 0.96 * pip->pi_origbal);
  ASSERT_EQ(s.mbspool_vfactor.size(), 5u) << "nhist + 1 months";
  EXPECT_DOUBLE_EQ(s.mbspool_vfactor[0], 0.96) << "May";
  EXPECT_DOUBLE_EQ(s.mbspool_vfactor[1], 0.97) << "April";
  EXPECT_DOUBLE_EQ(s.mbspool_vfactor[2], 0.98) << "March";
  EXPECT_DOUBLE_EQ(s.mbspool_vfactor[4], 1.0) << "January, the issue month";
  EXPECT_EQ(s.data_date, 20230501);
  EXPECT_EQ(s.mbspool_latest_factor, 2305);
  EXPECT_EQ(s.mbspool_earliest_factor, 2301);
  EXPECT_EQ(s.mbspool_latest_month, 2305);
  EXPECT_EQ(s.mbspool_have_pool, 1);
  EXPECT_EQ(s.mbspool_conn, nullptr) << "outside a loop the connection ends with the read";
}

TEST_F(MbspoolDeal, TopDealReadsTheLatestMonth) {
  s.read_asof_month = 0;
  int32_t r = -1;
  ASSERT_EQ(read("FNM#123457", 2212, CMO_MBSPOOL_FOR_LOOP, &r), 0) << d.msg();
  EXPECT_EQ(r, 0);
  // The history files are asked for the last month they hold (April 2024 in this tree; without
  // a month they would give the pool's issue month): 8001 gives way to that month.
  EXPECT_EQ(s.data_date, 20240401);
  EXPECT_EQ(s.mbspool_latest_month, 2404);
  EXPECT_EQ(s.mbspool_vfactor.size(), 1u) << "one month";
}

TEST_F(MbspoolDeal, RefusedNamesCodesPurposesAndPools) {
  struct Case {
    const char *name;
    uint8_t code;
    int32_t what_for;
    const char *message;
  } cases[] = {
      {"FNM123457", 3, 0, "Poolnum requires a \"#\" char FNM123457"},
      {"FNM#123456789012345678901", 3, 0, "Poolnum too long for deal FNM#123456789012345678901"},
      {"FNM#123457", 10, 0, "Unknown CMO_MBSPOOL_xxx code for deal FNM#123457"},
      {"FNM#123457", 3, 7, "CM_DATACONN_MBSPOOL: bad what_for"},
      {"FNM#150000", 3, 0, "Pool not found in header file 150000. Check the pool number"},
  };
  for (const Case &c : cases) {
    s.mbspool_code = c.code;
    EXPECT_NE(read(c.name, 2305, c.what_for), 0) << c.message;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
    EXPECT_EQ(s.mbspool_conn, nullptr) << c.message << ": the connection is released";
  }
}

TEST(MbspoolConnection, ErrorLineOfTheConnector) {
  struct Case {
    std::string buffer;
    const char *text;
  } cases[] = {
      {"NOTE: read\nERROR: file missing\nERROR: second\n", "file missing"},
      {"WARNING: old data\n", "Error in dataconn"},
      {"ERROR: \n", "Error in dataconn"},
      {"", "Error in dataconn"},
  };
  for (Case &c : cases) EXPECT_STREQ(cm_dataconn_errmsg(nullptr, c.buffer.data()), c.text);
}

TEST_F(MbspoolDeal, DataPaths) {
  struct Case {
    uint8_t code;
    int32_t yymm;
    const char *path;
  } cases[] = {
      {7, 912, "/data/ONX0912/A"},
      {8, 912, "/data/ONX0912/A"},
      {3, 912, "/data"},
      {3, 0, "/data/mbspools"},
      {6, 0, "/data/bonds"},
  };
  for (const Case &c : cases) {
    s.mbspool_code = c.code;
    EXPECT_EQ(cm_mbspool_path(deal, s, "/data", c.yymm), c.path) << int(c.code);
  }
}

TEST(MbspoolConnection, ReportedFactors) {
  struct Case {
    uint8_t code;
    char tape;
    int32_t yymm;
    double factor;
    int32_t reported;
    const char *why;
  } cases[] = {
      {3, 'C', 2305, 1.0 - 1e-12, 0, "the marker just below 1.0 is never reported"},
      {3, 'C', 2305, 0.5, 1, "a factor above 1e-20"},
      {4, 'A', 2305, 0.0, 0, "GNMA factor 0 on tape A"},
      {4, 'B', 2305, 0.0, 0, "GNMA factor 0 on tape B"},
      {3, 'C', 9505, 0.0, 1, "FNMA factor 0 up to 9505"},
      {3, 'C', 9506, 0.0, 0, "FNMA factor 0 after 9505"},
  };
  for (const Case &c : cases) {
    cmo_mbspool s;
    s.mbspool_code = c.code;
    s.mbspool_tape = c.tape;
    EXPECT_EQ(cm_mbspool_factor_reported(nullptr, s, c.yymm, c.factor), c.reported) << c.why;
  }
}

TEST(MbspoolConnection, FactorExistsWithinTheKnownMonths) {
  struct Case {
    int32_t y;
    int32_t exists;
    const char *why;
  } cases[] = {
      {2305, 1, "the data month always has its factor"},
      {2303, 1, "within the reported months"},
      {2301, 1, "the earliest reported month"},
      {2212, 0, "requested but not reported"},
  };
  for (const Case &c : cases) {
    cmo_mbspool s;
    s.mbspool_code = 3;
    s.data_date = 20230501;
    s.mbspool_latest_factor = 2305;
    s.mbspool_earliest_factor = 2301;
    s.mbspool_latest_month = 2305;
    s.mbspool_earliest_month = 2206;
    EXPECT_EQ(cm_mbspool_factor_exist(nullptr, s, c.y, 0), c.exists) << c.why;
  }
}

// A bond of the month's bond data file below "<dir>/bonds": the pool record takes the bond
// reader's block over, dated at the deal's settlement.
TEST_F(MbspoolDeal, BondPoolTakesTheBondBlock) {
  data.put("bonds/bdc2501.dat",
           bdc_file(bdc_us_bond("912828AB", 6.0, "20240215", "20240815", "20330815", "20340215")));
  deal->bond_settle_date = 20250115;
  s.mbspool_code = 6;
  int32_t r = -1;
  ASSERT_EQ(read("BDC#912828AB5", 2501, CMO_MBSPOOL_FOR_LOOP, &r), 0) << d.msg();
  ASSERT_EQ(r, 0);
  const pool *pip = deal->run.pools;
  ASSERT_NE(pip, nullptr);
  ASSERT_NE(pip->pi_bondp, nullptr);
  ASSERT_NE(pip->pi_bondp->pib, nullptr);
  EXPECT_EQ(pip->pi_bondp->pib->pib_maturity, 20340215);
  EXPECT_DOUBLE_EQ(pip->pi_wac, 6.0);
  EXPECT_EQ(pip->pi_ocmop, deal->ocmop) << "the pool belongs to the deal's handle";
}

// A top deal that keeps connections: its reads and those of its child deals go through one
// shared connection, which outlives each read and goes with the top deal.
TEST_F(MbspoolDeal, TopDealSharesItsConnection) {
  cmo_mbspool &top = cm_deal_mbspool(deal);
  EXPECT_EQ(&top, deal->mbspool);
  top.keep_conn = 1;
  top.mbspool_code = 3;
  top.read_asof_month = 1;
  deal->deal_name = "FNM#123457";
  ASSERT_EQ(d.run([&] { cm_dataconn_mbspool(deal, top, 2305, CMO_MBSPOOL_FOR_LOOP); }), 0)
      << d.msg();
  const mpl *shared = top.mbspool_shared_conn.get();
  ASSERT_NE(shared, nullptr);
  EXPECT_EQ(top.mbspool_conn, nullptr);
  EXPECT_EQ(cm_mbspool_conn(deal, top), shared);

  OpenedDeal child_deal;
  ASSERT_EQ(child_deal.setup(&settings), 0) << child_deal.msg();
  cmop child = child_deal.deal;
  orvexsys_free(child->cdi_dir, 0, &child->ctx);
  child->cdi_dir = orvexsys_cpymalloc(data.dir.c_str(), &child->ctx);
  child->parent = deal;
  child->deal_name = "FNM#123457";
  cmo_mbspool cs;
  cs.mbspool_code = 3;
  EXPECT_EQ(cm_mbspool_conn(child, cs), shared) << "a child reads through the top's connection";
  int32_t r = -1;
  EXPECT_EQ(child_deal.run([&] { r = cm_dataconn_mbspool(child, cs, 2305, CMO_MBSPOOL_FOR_LOOP); }),
            0)
      << child_deal.msg();
  EXPECT_EQ(r, 0);
  EXPECT_EQ(cs.mbspool_conn, nullptr) << "the child made none of its own";
  EXPECT_EQ(top.mbspool_shared_conn.get(), shared) << "the shared one stays open";
  child->parent = nullptr;
}

// A PHM issuer loan of the month's issuer file below "<dir>/mbspools": the connection reads
// the line of the loan with a balance (its request name is "#99").
TEST_F(MbspoolDeal, IssuerLoanOfThePhmShelf) {
  fixed_record paid = fixed_record(619).put(4, "L0000001").put(34, "  100000.00");
  fixed_record held = paid;
  held.put(45, "   40000.00").put(459, "   40000.00");
  data.put("mbspools/phm2305.dat", paid.text + held.text);
  s.mbspool_code = 7;
  s.mbspool_single_month = 1;
  int32_t r = -1;
  ASSERT_EQ(read("PHM#L0000001", 2305, CMO_MBSPOOL_FOR_LOOP, &r), 0) << d.msg();
  ASSERT_EQ(r, 0);
  ASSERT_NE(deal->run.pools, nullptr);
  EXPECT_STREQ(deal->run.pools->pi_pnum, "L0000001");
  EXPECT_DOUBLE_EQ(deal->run.pools->pi_factor, 0.4);
}

} // namespace
