// The MBSPOOL record of a deal file, read by the handler table that the public interface opens
// deals with: a deal of one tranche and one block, named for pool 123457 of the FNMA history
// tree, whose MBSPOOL record stands where a collateral section would. The open loads the pool
// and passes it through the first tranche and block; a code that names no agency family fails
// the open.
#include "collateral/agencypools/mbspool_record.h"

#include <gtest/gtest.h>

#include <string>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "collateral/agencypools/mbspool_connection.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "support/agency_pool_deal.h"

namespace {

std::string with_record(const std::string &record) {
  return agency_pool_deal_text("MBS#123457", 20230530, record);
}

struct MbspoolRecord : AgencyPoolDeal {
  OCMO *open(const std::string &record) { return open_text(with_record(record)); }
  OCMO *open_text(const std::string &text) { return AgencyPoolDeal::open_text("MBS#123457", text); }
};

TEST_F(MbspoolRecord, TheOpenPassesThePoolThroughTheFirstTranche) {
  ASSERT_NE(open("MBSPOOL 3\n"), nullptr) << open_error();
  cmop deal = h->ocmo_cmop;
  const pool *pip = deal->run.pools;
  ASSERT_NE(pip, nullptr);
  EXPECT_STREQ(pip->pi_pnum, "123457");
  EXPECT_EQ(pip->pi_next, nullptr) << "the deal stands for one pool";
  const cmo_mbspool &s = cm_deal_mbspool(deal);
  EXPECT_EQ(s.mbspool_code, 3);
  EXPECT_EQ(s.mbspool_loaded_month, 2305);
  const trp t = cm_mbspool_first_tranche(deal);
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->t_name.text, "MBSPOOL");
  EXPECT_DOUBLE_EQ(t->t_origbal, pip->pi_origbal);
  EXPECT_DOUBLE_EQ(t->t_bal, pip->pi_curbal);
  EXPECT_DOUBLE_EQ(t->t_coupon, pip->pi_wac);
  const blkp b = deal->items.cmo_blkp_list;
  ASSERT_NE(b, nullptr);
  EXPECT_DOUBLE_EQ(b->blk_origbal, pip->pi_origbal) << "the deal file's 10,000,000 is replaced";
  EXPECT_DOUBLE_EQ(b->blk_factor, pip->pi_factor);
  EXPECT_EQ(deal->hdr.agency_pool_deal, 1);
  EXPECT_EQ(pip->pi_ocmop, h);
}

// The opened deal runs to its end, dated at the pool information month the handle names.
TEST_F(MbspoolRecord, TheOpenedDealRuns) {
  ASSERT_NE(open("MBSPOOL 3\n"), nullptr) << open_error();
  h->ocmo_latest_mb_date = 20230501;
  double speeds[2] = {0.0, 0.0};
  ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(h->ocmo_run_stage, 4) << handle_last_error(h);
  cmop deal = h->ocmo_cmop;
  const pool *pip = deal->run.pools;
  ASSERT_NE(pip, nullptr);
  EXPECT_EQ(cm_deal_mbspool(deal).data_date, 20240401) << "a top deal reads the latest month";
  EXPECT_DOUBLE_EQ(pip->pi_curbal, 920000.0) << "April 2024's factor 0.92";
  EXPECT_DOUBLE_EQ(cm_mbspool_first_tranche(deal)->t_bal, pip->pi_curbal);
}

TEST_F(MbspoolRecord, RecordsThatCannotMakeThePoolDealFailTheOpen) {
  const std::string before_tranche = "! MBS#123457.CDI REVISED 20230101 #CMOVER_3.4E\n"
                                     "! Settlement date: 20230530\n"
                                     "DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE 20230625\n"
                                     "GROUP 0\n"
                                     "MBSPOOL 3\n"
                                     "TRANCHE \"MBSPOOL\" SEN_SEQ\n"
                                     "BLOCK 10000000 AT 6.0 DELAY 24 NEXT 20230625\n";
  struct Case {
    std::string text;
    const char *message;
    const char *why;
  } cases[] = {
      {with_record("MBSPOOL 1\n"), "Unknown CMO_MBSPOOL_xxx code for deal MBS#123457",
       "codes below 2 are no agency pool deals"},
      {with_record("MBSPOOL 10\n"), "Unknown CMO_MBSPOOL_xxx code for deal MBS#123457",
       "code 10 has no request of the connection"},
      {before_tranche, CMO_MSG_MBSPOOL_BEFORE_TRANCHE,
       "a tranche declared after the record would keep the deal file's balance"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(open_text(c.text), nullptr) << c.why;
    EXPECT_NE(open_error().find(c.message), std::string::npos) << c.why << ": " << open_error();
    ocmo_settings_clear_error_area(&settings);
  }
}

} // namespace
