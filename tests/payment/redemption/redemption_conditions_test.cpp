// The condition test of an optional redemption on the opened deal CALLPAR (bonds of 5,000,000,
// 3,000,000 and 2,000,000, 10,000,000 at issue): DATE, DEAL_FRAC and TRANCHE_FRAC combined by ANY
// or ALL, the live targets, a redemption without conditions, and the report mode that runs
// through every condition.
#include <gtest/gtest.h>

#include <string>

#include "deal/items/optredeem.h"
#include "deal/record/deal.h"
#include "payment/redemption/optredeem_conditions.h"
#include "payment/redemption/redemption_fixture.h"

namespace {

constexpr int32_t kDate = 20300101;


// Every bond at the fraction of its face, tranche `only` (when above 0) at `only_bal` instead.
void set_balances(cmop deal, double fraction, int32_t only = 0, double only_bal = 0.0) {
  for (blkp b = deal->items.cmo_blkp_list; b; b = b->blk_next)
    b->blk_curbal = b->blk_trp && b->blk_trp->t_trno == only ? only_bal : b->blk_origbal * fraction;
}

struct Case {
  const char *what;
  int32_t date;            // DATE; 0 none
  double deal_frac;        // below 0: none
  double tranche_frac;     // TRANCHE_FRAC of "A"; below 0 none
  int32_t all;             // CONDITIONS_TO_SATISFY ALL
  int32_t target;          // TARGET
  int32_t curdate;
  double fraction;         // the bonds' balances as a fraction of their faces
  int32_t only;            // a tranche set apart (0 none) with its balance
  double only_bal;
  int32_t expected;
  int32_t triggered;
};

TEST(RedemptionConditions, DateFractionsAndTargetsCombineByAnyOrAll) {
  constexpr int32_t D = CMO_OPTR_TARGET_DEAL, T = CMO_OPTR_TARGET_TRANCHE;
  const Case cases[] = {
      {"no condition is never met", 0, -1, -1, 0, D, kDate, 0.05, 0, 0, 0, 0},
      {"DATE holds from its day", kDate, -1, -1, 0, D, kDate, 1.0, 0, 0, 1, 1},
      {"DATE not yet", kDate, -1, -1, 0, D, kDate - 1, 1.0, 0, 0, 0, 0},
      {"DEAL_FRAC met", 0, 0.1, -1, 0, D, kDate, 0.099, 0, 0, 1, 1},
      {"DEAL_FRAC above it", 0, 0.1, -1, 0, D, kDate, 0.101, 0, 0, 0, 0},
      {"ANY: the date suffices", kDate, 0.1, -1, 0, D, kDate, 0.5, 0, 0, 1, 1},
      {"ALL: one failing condition fails", kDate, 0.1, -1, 1, D, kDate, 0.5, 0, 0, 0, 0},
      {"ALL: both hold", kDate, 0.1, -1, 1, D, kDate, 0.05, 0, 0, 1, 1},
      {"ANY: the fraction suffices before the date", kDate, 0.1, -1, 0, D, kDate - 1, 0.05, 0, 0, 1, 1},
      {"TRANCHE_FRAC of A", 0, -1, 0.5, 0, D, kDate, 0.5, 0, 0, 1, 1},
      {"TRANCHE_FRAC of A above it", 0, -1, 0.5, 0, D, kDate, 0.6, 0, 0, 0, 0},
      {"a tranche target of 0.0004 is not live", kDate, -1, -1, 0, T, kDate, 1.0, 3, 0.0004, 0, 0},
      {"a tranche target of 0.0005 is live", kDate, -1, -1, 0, T, kDate, 1.0, 3, 0.0005, 1, 1},
  };
  RedemptionDeal d("CALLPAR");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  cmop deal = d.deal();
  optrp o = deal->items.records.optredeems;
  ASSERT_NE(o, nullptr);
  deal->curper = 5;
  deal->clock.optredeem_per = 0;
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    o->date = k.date;
    o->deal_frac = k.deal_frac;
    o->tranche_frac.given = k.tranche_frac >= 0.0;
    o->tranche_frac.frac = k.tranche_frac;
    o->tranche_frac.items = {1};
    o->conditions_to_satisfy = k.all;
    o->target_type = k.target;
    o->targets[0] = k.target == T ? 3 : 0;
    o->targets[1] = o->targets[2] = -1;
    deal->curdate = k.curdate;
    set_balances(deal, k.fraction, k.only, k.only_bal);
    int32_t triggered = -5;
    EXPECT_EQ(cm_optredeem_can_redeem(deal, o, nullptr, &triggered), k.expected);
    EXPECT_EQ(triggered, k.triggered);
  }
}

TEST(RedemptionConditions, AWholeDealRedemptionIsNotRedeemedTwiceInItsPeriod) {
  RedemptionDeal d("CALLPAR");
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.deal();
  optrp o = deal->items.records.optredeems;
  o->date = kDate;
  o->deal_frac = -1.0;
  deal->curdate = kDate;
  deal->curper = 5;
  deal->clock.optredeem_per = 5;
  int32_t triggered = -5;
  EXPECT_EQ(cm_optredeem_can_redeem(deal, o, nullptr, &triggered), 0);
  deal->clock.optredeem_per = 4;
  EXPECT_EQ(cm_optredeem_can_redeem(deal, o, nullptr, &triggered), 1);
}

// Report mode tests every condition and fills the ratios; without any condition the state stays
// undecided and counts as met.
TEST(RedemptionConditions, TheReportRunsThroughEveryCondition) {
  RedemptionDeal d("CALLPAR");
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.deal();
  optrp o = deal->items.records.optredeems;
  deal->curper = 5;
  deal->clock.optredeem_per = 0;
  deal->curdate = kDate;
  set_balances(deal, 0.2);
  o->conditions_to_satisfy = 1;
  o->date = kDate;
  o->deal_frac = 0.1;
  o->tranche_frac.given = 1;
  o->tranche_frac.frac = 0.5;
  o->tranche_frac.items = {1};
  cmo_optr_report report;
  int32_t triggered = -5;
  EXPECT_EQ(cm_optredeem_can_redeem(deal, o, &report, &triggered), 0);
  EXPECT_EQ(triggered, 0);
  EXPECT_EQ(report.status, 1);
  EXPECT_NEAR(report.deal_frac, 0.2, 1e-12);
  EXPECT_NEAR(report.tranche_frac, 0.2, 1e-12); // tested although ALL had already failed
  o->date = 0;
  o->deal_frac = -1.0;
  o->tranche_frac.given = 0;
  cmo_optr_report none;
  EXPECT_EQ(cm_optredeem_can_redeem(deal, o, &none, &triggered), -1);
  EXPECT_EQ(triggered, -1);
  EXPECT_EQ(none.status, 2);
}

} // namespace
