// Which pools a deal gives a scheduled-WAL vector to weigh: only ordinary loans of a deal that
// uses the collateral WAL-principal item.
#include "collateral/run/start_sched_wals.h"

#include <gtest/gtest.h>

#include "deal/items/group_setup.h"
#include "deal/items/pools.h"
#include "deal/record/test_deal.h"

namespace {

TEST(StartSchedWals, OnlyOrdinaryLoansOfAWalPrincipalDealWeighTheScheduledLife) {
  // Each row expecting false differs from the first row in one field only, so a failure points to
  // a single condition.
  struct Case {
    bool wal_item, bond;
    int8_t category;
    bool weighs;
    const char *reason;
  } const cases[] = {
      {true, false, CMO_POOL_CAT_POOL, true, "an ordinary loan"},
      {true, false, CMO_POOL_CAT_REMIC, true, "a loan of another category"},
      {false, false, CMO_POOL_CAT_POOL, false, "the deal does not use the item"},
      {true, true, CMO_POOL_CAT_POOL, false, "a bond"},
      {true, false, CMO_POOL_CAT_REVENUE, false, "a revenue pool"},
      {true, false, CMO_POOL_CAT_CASH, false, "a cash pool"},
  };
  for (const Case &c : cases) {
    // A fresh deal per case keeps the flag set by the first two rows from leaking into the third,
    // which needs it clear.
    TestDeal t;
    if (c.wal_item) t.deal.items.coll_need_flags |= CMO_COLL_SYM_WAL_PRINC;
    pool pip{};
    pi_bond bond{};
    pip.pi_bondp = c.bond ? &bond : nullptr;
    pip.pi_category = c.category;
    EXPECT_EQ(cm_pool_weighs_sched_wals(&t.deal, &pip), c.weighs) << c.reason;
    // The bond is declared after the pool and so destroyed first; clearing the link keeps the pool
    // from outliving what it points to.
    pip.pi_bondp = nullptr;
  }
}

} // namespace
