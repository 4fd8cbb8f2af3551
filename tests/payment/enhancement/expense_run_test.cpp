// Expenses through whole cash-flow runs of the plain fixture deal at 6 CPR. Every period's
// expense records are read at the period's end through the per-period information callback, and
// the amounts are worked out here: the current amount once per period, the interest that the
// unpaid amount carried in earns (rate / 1200 for each period covered), the payment from the
// collection account or by the EXPENSE rule (sections scaled down together to what the rule
// has), and what stays unpaid carried into the next period.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "api/handle/cashflows_scenarios.h"
#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "clock/deal_clock.h"
#include "deal/items/expenses.h"
#include "deal/items/group_record.h"
#include "payment/enhancement/expenses.h"
#include "payment/interest/tranche_record.h"
#include "payment/enhancement/run_at_6cpr.h"
#include "payment/period/period_steps.h"
#include "payment/interest/tranche_store.h"

namespace {

struct ExpenseState {
  double curamt, due, paid;
};
struct PeriodState {
  int32_t period;
  bool payrule;
  std::vector<ExpenseState> expenses; // in the deal's list order
  double from_collection;             // the period's sum paid from the collection account
};

// The run being watched; the callback has no argument of its own to carry it.
std::vector<PeriodState> *watched = nullptr;

int watch_period(OCMO *h, int32_t, int32_t period, int32_t, int32_t, int32_t) {
  cmop deal = h->ocmo_cmop;
  PeriodState s{period, cm_is_payrule_per(deal, period, nullptr) != 0, {},
                cm_expenses_paid_in_per(deal, period)};
  for (expp e = deal->items.cmo_expenses; e; e = e->exp_next)
    s.expenses.push_back({e->exp_curamt, e->exp_due, e->exp_paid});
  watched->push_back(s);
  return 0;
}

// Runs the fixture at 6 CPR, watching every period's end.
std::vector<PeriodState> run_watched(OpenedDeal &d) {
  std::vector<PeriodState> states;
  watched = &states;
  run_at_6cpr(d, &watch_period);
  watched = nullptr;
  return states;
}

// The tranches' interest of the period and whether the last tranche still had a balance.
double tranche_interest(cmop deal, int32_t per, bool *open) {
  double interest = 0.0;
  *open = false;
  for (int32_t t = 1; t <= deal->items.cmo_ntranches; ++t) {
    cm_read_tranche_extended(deal, t, per, 1.0, 0);
    interest += deal->store.dskio_rec[DSKIOFLD_INTEREST];
    *open = *open || deal->store.dskio_rec[DSKIOFLD_BALANCE] >= 0.005;
  }
  return interest;
}

// A monthly deal: TRUSTEE 1500 and AUDIT 250 come out of the collection account every period;
// SERVICER (800 unpaid at the start, 12 %/yr on what is unpaid, 1200 a period) is paid 1000 a
// period by the rule from an outside source, so its unpaid amount grows. While the tranches are
// open the collateral's interest is the tranches' interest, the two fees and the surplus.
TEST(ExpenseRun, MonthlyExpensesFromTheAccountAndByTheRule) {
  OpenedDeal d("EXPENSERUN");
  const std::vector<PeriodState> states = run_watched(d);
  ASSERT_FALSE(states.empty());
  cmop deal = d.deal();
  const scen_dskio *scen = cm_cur_scen_dskiop(deal);
  ASSERT_NE(scen, nullptr);
  const group *g0 = deal->v_groups[0];
  double servicer_due = 800.0;
  int32_t open_periods = 0;
  for (const PeriodState &s : states) {
    SCOPED_TRACE(s.period);
    ASSERT_EQ(s.expenses.size(), 3u);
    const ExpenseState &trustee = s.expenses[0], &audit = s.expenses[1], &servicer = s.expenses[2];
    EXPECT_EQ(trustee.curamt, 1500.0);
    EXPECT_EQ(trustee.paid, 1500.0);
    EXPECT_EQ(trustee.due, 0.0);
    EXPECT_EQ(audit.paid, 250.0);
    EXPECT_NEAR(s.from_collection, 1750.0, 1e-9);
    servicer_due = servicer_due * (1.0 + 12.0 / 1200.0) + 1200.0;
    EXPECT_EQ(servicer.curamt, 1200.0);
    EXPECT_NEAR(servicer.paid, 1000.0, 1e-9);
    servicer_due -= 1000.0;
    EXPECT_NEAR(servicer.due, servicer_due, 1e-6 * servicer_due);
    bool open = false;
    const double interest = tranche_interest(deal, s.period, &open);
    if (!open) continue;
    ++open_periods;
    const int32_t p = s.period - deal->clock.startper + 1;
    EXPECT_NEAR(g0->run.gp_mb.mb_vinterest[p], interest + 1750.0 + scen->scen_surplus[s.period], 1e-6);
  }
  EXPECT_GT(open_periods, 100);
}

// Payment rules every third period: TRUSTEE falls due only then (0 in between), AUDIT is paid
// every period; MANAGER (1000 unpaid, 12 %/yr) earns interest for the periods since the last
// payment-rule period (1 at the deal's first, then 3: 1000 x 12 / 1200 x 3 is 30 on 1000), and
// the rule's 200 from outside is shared by the two sections in proportion to what each is due.
TEST(ExpenseRun, QuarterlyRulesCoverThePeriodsSinceTheLastPayment) {
  OpenedDeal d("EXPENSEQTR");
  const std::vector<PeriodState> states = run_watched(d);
  ASSERT_FALSE(states.empty());
  double manager_due = 1000.0, agent_due = 0.0;
  double manager_carried = 1000.0; // as the run left it at the end of the period before
  int32_t last_payrule = 0, payrule_periods = 0;
  for (const PeriodState &s : states) {
    SCOPED_TRACE(s.period);
    ASSERT_EQ(s.expenses.size(), 4u);
    const ExpenseState &trustee = s.expenses[0], &audit = s.expenses[1];
    const ExpenseState &manager = s.expenses[2], &agent = s.expenses[3];
    EXPECT_EQ(audit.paid, 250.0);
    const double carried = manager_carried;
    manager_carried = manager.due;
    if (!s.payrule) {
      EXPECT_EQ(trustee.curamt, 0.0);
      EXPECT_EQ(trustee.paid, 0.0);
      EXPECT_EQ(manager.curamt, 0.0);
      EXPECT_EQ(manager.due, carried) << "nothing earned outside payment-rule periods";
      EXPECT_NEAR(s.from_collection, 250.0, 1e-9);
      continue;
    }
    ++payrule_periods;
    const int32_t covered = last_payrule ? std::min(s.period - last_payrule, 3) : 1;
    last_payrule = s.period;
    EXPECT_EQ(trustee.paid, 1500.0);
    EXPECT_NEAR(s.from_collection, 1750.0, 1e-9);
    manager_due += manager_due * 12.0 / 1200.0 * covered + 300.0;
    agent_due += 100.0;
    const double total = manager_due + agent_due;
    const double to_manager = 200.0 * manager_due / total, to_agent = 200.0 * agent_due / total;
    EXPECT_NEAR(manager.paid, to_manager, 1e-9);
    EXPECT_NEAR(agent.paid, to_agent, 1e-9);
    manager_due -= to_manager;
    agent_due -= to_agent;
    EXPECT_NEAR(manager.due, manager_due, 1e-6);
    EXPECT_NEAR(agent.due, agent_due, 1e-6);
  }
  EXPECT_GT(payrule_periods, 100);
}

// With EXCESS the rule's whole 250 goes to the fee whatever it is due (100 a period), and what
// the fee is due is left as it was: it grows by 100 every period.
TEST(ExpenseRun, ExcessPaysTheWholeAmountAndLeavesTheDue) {
  OpenedDeal d("EXPENSEXS");
  const std::vector<PeriodState> states = run_watched(d);
  ASSERT_FALSE(states.empty());
  double due = 0.0;
  for (const PeriodState &s : states) {
    SCOPED_TRACE(s.period);
    ASSERT_EQ(s.expenses.size(), 1u);
    due += 100.0;
    EXPECT_EQ(s.expenses[0].paid, 250.0);
    EXPECT_NEAR(s.expenses[0].due, due, 1e-6);
    EXPECT_EQ(s.from_collection, 0.0);
  }
}

} // namespace
