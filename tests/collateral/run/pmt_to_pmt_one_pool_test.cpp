// A pool's period paid month by month in a deal that rolls its balance from its assets.
#include <gtest/gtest.h>

#include "api/handle/settled_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "deal/items/group_record.h"
#include "deal/record/deal.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/memory_blocks.h"

namespace {

// PLAINRUN paid month by month without prepayments, in a deal that rolls its balance from its
// assets; group 0 takes its one loan.
struct RolledPlainRun {
  SettledDeal d{"PLAINRUN", 0, 0};
  group *g = nullptr;
  RolledPlainRun() {
    if (!d.h) return;
    d.deal()->blocks.cmo_roll_from_assets = 1;
    const auto none = [](OCMO *, void *, int32_t, int32_t, int32_t, int32_t) { return 0.0; };
    ocmo_set_pmt_to_pmt_mode(d.h, 0, none, nullptr, OCMOCFS_MEMSTORE, nullptr);
    g = d.deal()->v_groups[0];
  }
  int pay(int32_t month) { return ocmo_pay_1period(d.h, month, nullptr, nullptr, nullptr, nullptr); }
};

// PLAINRUN's loan pays monthly and the deal settles one day into its first accrual period: the
// group's rolled balance takes 29/30 of the loan's first-month interest in month 1, and nothing
// in month 2, which is not the month of the first payment.
TEST(PmtToPmtOnePool, RollsTheAccruedInterestIntoTheGroupsBalance) {
  RolledPlainRun r;
  ASSERT_NE(r.d.h, nullptr) << r.d.message();
  ASSERT_EQ(r.d.h->ocmo_pmt_to_pmt_mode, 1) << handle_last_error(r.d.h);
  ASSERT_NE(r.g, nullptr);
  const double before = r.g->gp_bal_b;
  ASSERT_EQ(r.pay(1), 0) << handle_last_error(r.d.h);
  const double interest = r.g->run.gp_mb.mb_vinterest[1];
  ASSERT_GT(interest, 0.0);
  EXPECT_NEAR(r.g->gp_bal_b, before + interest * 29.0 / 30.0, 1e-6);
  const double after_first = r.g->gp_bal_b;
  ASSERT_EQ(r.pay(2), 0) << handle_last_error(r.d.h);
  EXPECT_EQ(r.g->gp_bal_b, after_first);
  EXPECT_EQ(handle_last_error(r.d.h), "");
}

} // namespace
