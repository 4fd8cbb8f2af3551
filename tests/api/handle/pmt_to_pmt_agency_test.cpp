// The payment-by-payment set-up of an agency pool deal (FNMA pool 123457 of the history tree): as
// before a full run, the pool information month the handle names dates the deal, and a handle
// that names none is refused.
#include <gtest/gtest.h>

#include <string>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "api/support/poolmbs_deal.h"
#include "collateral/agencypools/mbspool_connection.h"
#include "deal/record/deal.h"
#include "support/agency_pool_deal.h"

namespace {

double no_prepayment(OCMO *, void *, int32_t, int32_t, int32_t, int32_t) { return 0.0; }

struct PmtToPmtAgency : AgencyPoolDeal {};

TEST_F(PmtToPmtAgency, TheInformationMonthDatesTheDealOrRefusesTheSetUp) {
  struct Case {
    long mb_date;
    const char *message; // nullptr: the set-up goes through
    const char *why;
  } const cases[] = {
      {0, CMO_MSG_POOLMBS_MONTH, "the handle names no month"},
      {20230515, nullptr, "a date in May dates the deal at May"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.why);
    const std::string name = "MBS#123457";
    ASSERT_NE(open_text(name, agency_pool_deal_text(name, 20230530, "MBSPOOL 3\n")), nullptr)
        << open_error();
    h->ocmo_latest_mb_date = k.mb_date;
    ocmo_set_pmt_to_pmt_mode(h, 0, no_prepayment, nullptr, OCMOCFS_MEMSTORE, nullptr);
    if (k.message) {
      EXPECT_EQ(handle_last_error(h), k.message);
    } else {
      EXPECT_EQ(handle_last_error(h), "");
      EXPECT_EQ(h->ocmo_pmt_to_pmt_mode, 1);
      const cmop deal = h->ocmo_cmop;
      EXPECT_EQ(cm_deal_mbspool(deal).poolinfo_date, 20230501);
      EXPECT_EQ(deal->clock.cur_cdu_date, 20230501);
    }
    close();
  }
}

} // namespace
