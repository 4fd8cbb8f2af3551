// Termination redemptions run through ocmo_cashflows. TERMDATE, given the terminate date of
// February 2026 as a caller sets it, terminates its collateral there and exercises a whole-deal AS_TERMINATION redemption from that date: the
// collateral run has priced the pools, so the redemption adds no principal of its own and the
// waterfall retires the bonds from the period's collateral principal. TERMCALL exercises its
// termination while the collateral is still outstanding: a run over all periods, whose pools'
// engines are gone by then, refuses it by name; a run paid month by month sells its pools one
// by one, and the sale pays back first what the deal owes its principal holdback account.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_pmt_to_pmt.h"
#include "api/ocmo_speeds.h"
#include "clock/block_dates.h"
#include "clock/clock_setup.h"
#include "clock/deal_clock.h"
#include "deal/items/group_record.h"
#include "deal/items/optredeem.h"
#include "deal/record/deal.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "payment/period/period_steps.h"
#include "payment/redemption/redemption_fixture.h"

namespace {

void run(RedemptionDeal &d) {
  double speeds[2] = {0.0, 20.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
}

TEST(TerminationCall, AtTheTerminateDateTheBondsAreRetiredFromThePricedCollateral) {
  RedemptionDeal d("TERMDATE");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  cm_set_deal_terminate_date(d.deal(), 20260225, 0);
  run(d);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  cmop deal = d.deal();
  const optrp end = deal->items.records.optredeems;
  ASSERT_NE(end, nullptr);
  const int32_t per = deal->store.last_stored_per;
  EXPECT_EQ(per, deal->clock.terminate_per);
  EXPECT_EQ(deal->clock.optredeem_per, per);
  EXPECT_EQ(deal->clock.optredeem_flags & (CMO_OPTREDEEM_DUE_BIT | CMO_OPTREDEEM_INT_BIT),
            CMO_OPTREDEEM_DUE_BIT | CMO_OPTREDEEM_INT_BIT);
  EXPECT_EQ(end->exec_date, cm_curper_to_deal_paydate(deal, per));
  EXPECT_EQ(end->price_p_paid, 0.0);
  const group *g0 = deal->v_groups[0];
  EXPECT_EQ(g0->gp_redeemed_as_termination, 1);
  // The collateral's principal of the termination period is its whole balance, and it pays the
  // bonds what they owed.
  expect_bonds_retired_from_collateral(deal, g0->run.gp_mb, per);

  // A second run whose redemption never comes due leaves no group marked as terminated by it.
  end->date = 20990101;
  run(d);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  EXPECT_EQ(end->exec_date, 0);
  EXPECT_EQ(deal->v_groups[0]->gp_redeemed_as_termination, 0);
}

TEST(TerminationCall, CollateralTheRunLeftOutstandingIsRefusedByName) {
  RedemptionDeal d("TERMCALL");
  ASSERT_NE(d.h, nullptr) << d.open_error();
  run(d);
  EXPECT_NE(d.h->ocmo_run_stage, 4);
  const std::string message = d.last_error();
  EXPECT_NE(message.find("Termination of collateral the collateral run left outstanding "
                         "cm_setup_for_redeem_collat_as_termination is not supported yet"),
            std::string::npos)
      << message;
}

// What the caller's information callback sees of a TERMCALL run paid month by month, before the
// collection of each month: the collateral balance left after the month's own principal (which
// is what a termination in the month sells at par). At month `owe_at` the deal is made to owe
// `owed` to its principal holdback account.
struct MonthWatch {
  static inline std::vector<double> balance; // by period
  static inline int32_t owe_at = 0;
  static inline double owed = 0.0;
  static int call(OCMO *h, int32_t, int32_t curper, int32_t, int32_t, int32_t) {
    cmop deal = h->ocmo_cmop;
    if (balance.size() <= static_cast<size_t>(curper)) balance.resize(curper + 1, 0.0);
    balance[curper] = deal->v_groups[0]->run.gp_mb.mb_vbalance[deal->clock.collatper];
    if (curper == owe_at) cm_period_run(deal).optr.due_acct_bal = owed;
    return 0;
  }
};

double one_and_a_half_smm(OCMO *, void *, int32_t, int32_t, int32_t, int32_t) { return 0.015; }

// Pays the deal month by month until its run ends; the watch is told of every month.
void pay_months(RedemptionDeal &d, int32_t owe_at, double owed) {
  MonthWatch::balance.clear();
  MonthWatch::owe_at = owe_at;
  MonthWatch::owed = owed;
  d.h->ocmo_info_1period_fcn = reinterpret_cast<ocmo_callback_fcn>(&MonthWatch::call);
  d.h->ocmo_info_1period_flag = OCMOINFO_1PER_WHEN_BEFORE_RULES;
  ocmo_set_pmt_to_pmt_mode(d.h, 0, one_and_a_half_smm, nullptr, OCMOCFS_MEMSTORE, nullptr);
  int m = 1;
  while (m <= 400 && ocmo_pay_1period(d.h, m, nullptr, nullptr, nullptr, nullptr) == 0) ++m;
  d.h->ocmo_info_1period_fcn = nullptr;
}

// A termination paid month by month sells every pool still outstanding at par: the redemption's
// principal is the collateral balance left after the month's own principal, the group's
// principal of the month is its whole balance, and the bonds are retired from it. What the
// deal owes its principal holdback account is paid back first out of the sale, as far as the
// sale goes: the bonds then go short by up to that amount.
TEST(TerminationCall, APaymentByPaymentRunSellsItsPoolsAndPaysTheDueAccountBack) {
  int32_t per = 0;
  struct Case {
    double owed;
    const char *why;
  } cases[] = {
      {0.0, "nothing owed: the sale retires the bonds"},
      {25000.0, "owed: paid back out of the sale"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    RedemptionDeal d("TERMCALL");
    ASSERT_NE(d.h, nullptr) << d.open_error();
    pay_months(d, per, c.owed);
    ASSERT_EQ(d.last_error(), "");
    cmop deal = d.deal();
    const optrp end = deal->items.records.optredeems;
    ASSERT_NE(end, nullptr);
    ASSERT_NE(end->exec_date, 0) << "the termination is exercised";
    if (!per) per = deal->clock.optredeem_per;
    ASSERT_EQ(deal->clock.optredeem_per, per) << "the same month in both runs";
    const int32_t p = per - deal->clock.startper + 1;
    const mb &m = deal->v_groups[0]->run.gp_mb;
    const double sold = MonthWatch::balance.at(per);
    EXPECT_GT(sold, 0.0);
    EXPECT_NEAR(end->price_p_paid, sold, 1e-6) << "the pools sold at par";
    EXPECT_EQ(m.mb_vbalance[p], 0.0);
    EXPECT_EQ(deal->v_groups[0]->gp_redeemed_as_termination, 1);
    const cmo_optredeem_run &optr = cm_period_run(deal).optr;
    EXPECT_NEAR(optr.due_acct_paid_per, c.owed, 1e-6);
    EXPECT_NEAR(optr.due_acct_bal, 0.0, 1e-6);
    EXPECT_NEAR(m.mb_vprincipal[p], m.mb_vbalance[p - 1] - c.owed, 1e-4)
        << "the month's principal and the sale, less what was paid back";
    const BondsOfPeriod bonds = bonds_of_period(deal, per);
    if (c.owed == 0.0) {
      EXPECT_NEAR(bonds.principal, bonds.owed, 1e-4);
    } else {
      // The month's cash left over after the bonds' interest makes up part of the shortfall.
      EXPECT_LT(bonds.principal, bonds.owed - 1.0) << "the bonds are not retired";
      EXPECT_GE(bonds.principal, bonds.owed - c.owed - 1e-4) << "short by no more than was paid back";
    }
  }
}

} // namespace
