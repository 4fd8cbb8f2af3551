// The payment-by-payment pool engine on a pool's first month.
#include <gtest/gtest.h>

#include <string>

#include "api/handle/settled_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "api/ocmo_speeds.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "deal/runstate/groups.h"

namespace {

double no_prepayment(OCMO *, void *, int32_t, int32_t, int32_t, int32_t) { return 0.0; }

// A deal that uses the collateral WAL-principal item gives each ordinary loan its scheduled-WAL
// vector on the loan's first month as a full run does: a loan's scheduled life is longer seen
// from the start than a year later, and the month's group sums weigh the balance with it.
TEST(PmtToPmtPay, FirstMonthGivesTheLoansTheirScheduledLives) {
  SettledDeal d("PLAINRUN", 0, 0);
  ASSERT_NE(d.h, nullptr) << d.message();
  cmop deal = d.deal();
  deal->items.coll_need_flags |= CMO_COLL_SYM_WAL_PRINC;
  // Switched on after the deal was opened: the groups' vectors of the item are made here.
  for (int32_t k = 0; k <= deal->max_groupno; ++k) {
    if (!deal->v_groups[k]) continue;
    cmo_size_vect(deal, deal->v_groups[k]->run.GP_vwal_princ_a, true);
    cmo_size_vect(deal, deal->v_groups[k]->run.GP_vwal_princ_b, true);
  }
  ocmo_set_pmt_to_pmt_mode(d.h, 0, no_prepayment, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_pmt_to_pmt_mode, 1) << handle_last_error(d.h);
  ASSERT_EQ(ocmo_pay_1period(d.h, 1, nullptr, nullptr, nullptr, nullptr), 0)
      << handle_last_error(d.h);
  EXPECT_EQ(handle_last_error(d.h), "");
  const cmpiserv *serv = deal->run.pools->pi_cmpiservp;
  ASSERT_NE(serv, nullptr);
  ASSERT_NE(serv->cmpiserv_sched_wals, nullptr);
  EXPECT_GT(serv->cmpiserv_sched_wals[0], serv->cmpiserv_sched_wals[12]);
  EXPECT_GT(serv->cmpiserv_sched_wals[12], 0.0);
  deal->items.coll_need_flags &= ~CMO_COLL_SYM_WAL_PRINC;
}

} // namespace
