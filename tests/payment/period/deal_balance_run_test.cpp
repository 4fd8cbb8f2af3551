// The deal balance through a whole run of the plain fixture deal (three sequential bonds A, B and
// C of 5,000,000, 3,000,000 and 2,000,000 over two pools, run from the deal file at 6 CPR): it
// starts at the bonds' total, and at the end of every period it is the sum of the balances the
// bonds' records hold for that period. The period checks that read it fire in such a run.
#include <gtest/gtest.h>

#include <vector>

#include "api/handle/opened_deal.h"
#include "api/handle/period_watch.h"
#include "deal/record/deal.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "parser/front/expr_prepare.h"

namespace {

constexpr double kBondsAtIssue = 5'000'000.0 + 3'000'000.0 + 2'000'000.0;

struct Seen {
  int32_t period;
  int32_t date;
  double deal_bal;
};

// The balance field of a tranche's stored record of the period.
double stored_balance(cmop deal, int32_t trno, int32_t period) {
  cm_read_tranche_extended(deal, trno, period, 1.0, 0);
  return deal->store.dskio_rec[DSKIOFLD_BALANCE];
}

// Runs the deal, taking the deal balance at each period's end.
std::vector<Seen> run_taking_deal_bal(OpenedDeal &d) {
  std::vector<Seen> seen;
  run_watching_periods(d, 6.0, [&](cmop deal, int32_t period) {
    seen.push_back({period, deal->curdate, deal->items.rules.run.pay.cmo_deal_bal});
  });
  return seen;
}

TEST(DealBalanceRun, IsTheSumOfTheBondBalancesAfterEveryPeriod) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  const std::vector<Seen> seen = run_taking_deal_bal(d);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  cmop deal = d.deal();
  EXPECT_DOUBLE_EQ(deal->items.rules.classes.run_start_deal_bal, kBondsAtIssue)
      << "the run starts from the bonds' balances of the deal file";
  ASSERT_FALSE(seen.empty());
  bool paid_some = false;
  for (const Seen &s : seen) {
    SCOPED_TRACE(s.period);
    const double bonds = stored_balance(deal, 1, s.period) + stored_balance(deal, 2, s.period) +
                         stored_balance(deal, 3, s.period);
    EXPECT_NEAR(s.deal_bal, bonds, 1e-6);
    if (bonds < kBondsAtIssue - 1.0) paid_some = true;
  }
  EXPECT_TRUE(paid_some) << "the bonds paid down: the balance followed them, not the start";
  EXPECT_NEAR(seen.back().deal_bal, 0.0, 1e-6) << "every bond is paid off by the last period";
}

// A CROSSOVER_WHEN formula that always holds signals the crossover in the run's first period:
// the deal balance it weighs is the bonds' balance from the run's start on.
TEST(DealBalanceRun, TheCrossoverFiresInARealRun) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  cmop deal = d.deal();
  deal->hdr.crossover_when.reset(cm_pars_expr_str(deal, "2 > 1"));
  ASSERT_NE(deal->hdr.crossover_when.get(), nullptr);
  deal->hdr.cmo_crossover_nocheck = 1;
  const std::vector<Seen> seen = run_taking_deal_bal(d);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(deal->items.rules.run.crossover_date, seen.front().date);
}

} // namespace
