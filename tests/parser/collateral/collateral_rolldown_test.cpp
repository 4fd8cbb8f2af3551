// The roll-down of an existing pool's counters before an update line is parsed into it: the ARM
// reset counters with their periods, the servicing record's next-payment months and the
// deferred-interest record's next repayment month without one.
#include <gtest/gtest.h>

#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/collateral/collat_fixture.h"
#include "parser/collateral/collateral_rolldown.h"
#include "parser/features/loan_dates.h"

namespace {

// Five months from the deal's issue to the latest update.
void five_months(CollatDeal &d) {
  d.deal.hdr.deal_file_settle_date = 20240115;
  d.deal.clock.latest_cdu_date = 20240601;
}

TEST(CollateralRolldown, CountersFollowTheirPeriods) {
  const struct {
    int32_t counter, period, expected;
  } cases[] = {
      {3, 12, 10}, // 3 - 5 = -2, then +12
      {2, 6, 3},   // 2 - 5 = -3, then +6
      {8, 12, 3},  // still ahead
      {2, 0, -3},  // no period: not raised
  };
  for (const auto &c : cases) {
    CollatDeal d;
    five_months(d);
    EXPECT_EQ(roll_down_ntill(&d.deal, c.counter, c.period), c.expected) << c.counter;
  }
}

// An ARM loan's resets roll with their periods, its servicing record's next payment with them;
// a servicing record without a deferred-interest record is fine.
TEST(CollateralRolldown, ArmResetCounters) {
  CollatDeal d;
  five_months(d);
  pool *pip = d.add_pool(0, 1, 100);
  pip->pi_armp = cmo_alloc_record<pi_arm>(&d.deal);
  pip->pi_armp->piarm_ntill_intreset = 3;
  pip->pi_armp->piarm_intreset_freq = 12;
  pip->pi_armp->piarm_ntill_pmtreset = 1;
  pip->pi_armp->piarm_pmtreset_freq = 3;
  cmpiserv *serv = cm_malloc_piservp(&d.deal, pip);
  ASSERT_NE(serv, nullptr);
  serv->cmpiserv_nextpay_mos = 7;
  cm_roll_down_real_collat_info(&d.deal, pip);
  EXPECT_EQ(pip->pi_armp->piarm_ntill_intreset, 10);
  EXPECT_EQ(pip->pi_armp->piarm_ntill_pmtreset, 2); // 1 - 5 = -4, +3 twice
  EXPECT_EQ(serv->cmpiserv_nextpay_mos, 2);
  EXPECT_EQ(serv->cmpiserv_deferintp, nullptr);
}

// The two counters without a period, each rolled down across five months: a counter that is not
// positive is left as it is; one that passes its date stops at 0. The pool has no ARM record.
TEST(CollateralRolldown, ServicingAndDeferredInterestCounters) {
  const struct {
    int32_t counter, expected;
  } cases[] = {
      {2, 0},   // 2 - 5 = -3, raised to 0
      {5, 0},   // due now
      {8, 3},   // still ahead
      {0, 0},   // none given
      {-4, -4}, // not positive: left alone
  };
  for (const auto &c : cases) {
    CollatDeal d;
    five_months(d);
    pool *pip = d.add_pool(0, 1, 100);
    cmpiserv *serv = cm_malloc_piservp(&d.deal, pip);
    ASSERT_NE(serv, nullptr);
    serv->cmpiserv_nextpay_mos = c.counter;
    serv->cmpiserv_deferintp = cmo_alloc_record<cmpiserv_deferint>(&d.deal);
    serv->cmpiserv_deferintp->di_next_repay = c.counter;
    cm_roll_down_real_collat_info(&d.deal, pip);
    EXPECT_EQ(serv->cmpiserv_nextpay_mos, c.expected) << c.counter;
    EXPECT_EQ(serv->cmpiserv_deferintp->di_next_repay, c.expected) << c.counter;
  }
}

} // namespace
