// ocmo_forward_settle_date on the e2e pass-through after a run: the settlement moves forward and
// back, the handle's settlement date follows, and the parameter-record branch is refused as not
// built.
#include <gtest/gtest.h>

#include <string>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_dates.h"
#include "api/ocmo_horizon.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_stats.h"

namespace {

struct RunDeal : OpenedDeal {
  RunDeal() : OpenedDeal("PASSTHRU", std::string(OCMO_TEST_DATA) + "/e2e") {
    double speeds[2] = {0.0, 6.0};
    if (h) ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  }
};

TEST(ForwardSettleDate, SettlementMovesAndTheHandleFollows) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_GE(d.h->ocmo_run_stage, 4) << d.last_error();
  const int32_t settle = static_cast<int32_t>(d.h->ocmo_settle_date);
  const int32_t later = ocmo_YyyyMmDd_addmo(settle, 3);
  ocmo_forward_settle_date(d.h, 1, later, 0);
  EXPECT_EQ(d.last_error(), "");
  EXPECT_EQ(d.h->ocmo_settle_date, later);
  EXPECT_EQ(d.deal()->settle_date, later);
  ocmo_forward_settle_date(d.h, 1, settle, 0);
  EXPECT_EQ(d.h->ocmo_settle_date, settle);
  EXPECT_EQ(d.deal()->settle_date, settle);
  // The tranche information stays whole: the statistics still find the run's tranche.
  EXPECT_EQ(ocmo_stats(d.h, 1, 0.0, OCMOPY_PRICE, 100.0), 0) << d.last_error();
  EXPECT_GT(d.h->ocmot_matures, 0);
}

TEST(ForwardSettleDate, ParameterRecordsOfForwardDatesAreNotBuilt) {
  RunDeal d;
  ASSERT_NE(d.h, nullptr);
  const int32_t settle = static_cast<int32_t>(d.h->ocmo_settle_date);
  EXPECT_EQ(ocmo_forward_settle_date(d.h, OCMO_TRANCHE_STATSPARAM, settle, 0), 0);
  EXPECT_EQ(d.last_error(), "Forward dates of the statistics parameter records is not supported yet");
  EXPECT_EQ(d.h->ocmo_settle_date, settle);
}

} // namespace
