// An update file that brings more than blocks up to date (POOLRUN: its March 2024 update reports
// tranches A and B by a TRANCHE FACTOR section and replaces the pools by a COLLATERAL section,
// which the variance line closes): the deal opens at a settlement after the update and runs from
// the update's pools.
#include <gtest/gtest.h>

#include "api/handle/settled_deal.h"
#include "clock/deal_clock.h"
#include "deal/items/pools.h"
#include "deal/items/tranche_id_records.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"

namespace {

struct PoolRun : SettledDeal {
  PoolRun() : SettledDeal("POOLRUN", 1, 20240330) {}
  trp tranche(int32_t trno) const {
    for (trp t = deal()->items.cmo_trp_list; t; t = t->t_next)
      if (t->t_trno == trno) return t;
    return nullptr;
  }
};

// The COLLATERAL section ends at the variance line, which still closes the file: the update
// opens, its pool lines replace the deal file's pools, and the run pays from them.
TEST(UpdateRecords, CollateralSectionBeforeTheVarianceLine) {
  PoolRun r;
  ASSERT_NE(r.h, nullptr) << r.message();
  EXPECT_EQ(r.deal()->clock.latest_cdu_date, 20240301);
  struct Pool {
    const char *name;
    double factor, origbal;
  } expected[] = {{"L1", 0.95, 6'000'000.0}, {"L2", 0.9, 4'000'000.0}};
  const pool *p = r.deal()->run.pools;
  for (const Pool &e : expected) {
    ASSERT_NE(p, nullptr) << e.name;
    EXPECT_STREQ(p->pi_pnum, e.name);
    EXPECT_DOUBLE_EQ(p->pi_factor, e.factor) << e.name;
    EXPECT_DOUBLE_EQ(p->pi_origbal, e.origbal) << e.name;
    p = p->pi_next;
  }
  EXPECT_EQ(p, nullptr);
  r.run(0.0);
  ASSERT_EQ(r.h->ocmo_run_stage, 4);
  // The tranches start from the update (A at factor 0.9) and are paid the principal of the
  // update's pools, 9.3 million in all less what they pay in the collateral lag's month before
  // the run's first period; the deal file's pools would pay nearly 10 million.
  EXPECT_NEAR(r.h->ocmo_tr_start_bal[1], 4'500'000.0, 1e-6);
  double paid = 0.0;
  for (int32_t t = 1; t <= 3; ++t)
    for (int32_t per = r.deal()->clock.startper; per <= r.deal()->clock.endper; ++per) {
      cm_read_tranche_extended(r.deal(), t, per, 1.0, 0);
      paid += r.deal()->store.dskio_rec[DSKIOFLD_PRINCIPAL];
    }
  EXPECT_LE(paid, 0.95 * 6'000'000.0 + 0.9 * 4'000'000.0);
  EXPECT_GT(paid, 9'200'000.0);
}

// The TRANCHE FACTOR records set each named tranche's reported coupon, its factor or (after
// "$") its balance, the record's date, and the payments reported, which the tranche's reported
// history keeps at the update's period; a tranche the section does not name keeps nothing.
TEST(UpdateRecords, TrancheFactorRecordsReportTheTranches) {
  PoolRun r;
  ASSERT_NE(r.h, nullptr) << r.message();
  struct Case {
    int32_t trno;
    const char *cusip;
    double coupon, factor, balance;
    int32_t date;
    double interest, principal; // reported, CMO_NOT_REPORTED when not given
  } cases[] = {
      {1, "123456AA3", 5.0, 0.9, 0.0, 20240325, 18'750.0, 250'000.0},
      {2, "123456AB1", 5.25, 1.0, 3'000'000.0, 20240325, CMO_NOT_REPORTED, CMO_NOT_REPORTED},
      {3, "", 0.0, 1.0, 0.0, 0, CMO_NOT_REPORTED, CMO_NOT_REPORTED},
  };
  const int32_t period = cm_cdu_date_to_curper(r.deal(), 20240301);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.trno);
    const tranche *t = r.tranche(c.trno);
    ASSERT_NE(t, nullptr);
    EXPECT_STREQ(t->t_cusip, c.cusip);
    EXPECT_DOUBLE_EQ(t->t_rep_coupon, c.coupon);
    EXPECT_DOUBLE_EQ(t->t_alt_factor, c.factor);
    EXPECT_DOUBLE_EQ(t->t_rep_balance, c.balance);
    EXPECT_EQ(t->t_factor_date, c.date);
    EXPECT_DOUBLE_EQ(t->t_reported[0], c.interest);
    EXPECT_DOUBLE_EQ(t->t_reported[1], c.principal);
    if (c.interest == CMO_NOT_REPORTED) continue;
    ASSERT_LT(period, t->t_nhist_vreported);
    EXPECT_DOUBLE_EQ(t->t_hist_vreported[period].vals[0], c.interest);
    EXPECT_DOUBLE_EQ(t->t_hist_vreported[period].vals[1], c.principal);
  }
}

} // namespace
