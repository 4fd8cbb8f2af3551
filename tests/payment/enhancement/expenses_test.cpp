// An expense's computation and its payment from the collection account, on the quarterly fixture
// deal at its first payment-rule period: the negative-amount check by tolerance, check level,
// closing case and the caller's cap-and-floor switch; the once-per-period computation; and the
// payment limited to the account's cash except for the old syntax.
#include "payment/enhancement/expenses.h"

#include <gtest/gtest.h>

#include "api/handle/opened_deal.h"
#include "deal/threads/thread_access.h"
#include "expr/parseval.h"
#include "parser/front/expr_prepare.h"
#include "support/taking_trap.h"

namespace {

// The fixture deal placed at its first payment-rule period with the expense AGENT (paid by the
// rules, 100 a period) given a formula of the test's own.
struct AgentAtFirstPeriod {
  OpenedDeal d{"EXPENSEQTR"};
  cmop deal = d.deal();
  expp agent = nullptr;
  int32_t saved_level = 0;

  AgentAtFirstPeriod() {
    for (expp e = deal->items.cmo_expenses; e; e = e->exp_next)
      if (e->exp_no == 4) agent = e;
    deal->curper = 1;
    saved_level = cm_thread_get_cmoerrp(deal)->errchk_level;
  }
  ~AgentAtFirstPeriod() { cm_thread_get_cmoerrp(deal)->errchk_level = saved_level; }

  void formula(const char *text) {
    free_expr_unlink(agent->exp_formula);
    agent->exp_formula = cm_pars_expr_str(deal, text);
    agent->exp_curamt = -9999999.0;
    agent->exp_due = 0.0;
  }
};

TEST(Expenses, NegativeAmountsBecomeZeroAndBeyondTheToleranceAreReported) {
  struct Case {
    const char *formula;
    int32_t level;
    int8_t closing_case;
    int32_t ignore_capflrs;
    bool reported;
  };
  const Case cases[] = {
      {"-0.40", 10, 0, 0, false}, // within the tolerance of 0.50
      {"-0.60", 10, 0, 0, true},
      {"-0.60", 9, 0, 0, false},  // below the moderate check level
      {"-0.60", 10, 0, 1, false}, // the run ignores index caps and floors
      {"-999", 10, 12, 0, false}, // closing case 12 tolerates up to 1000.00
      {"-1001", 10, 12, 0, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.formula);
    AgentAtFirstPeriod f;
    ASSERT_NE(f.agent, nullptr);
    f.formula(c.formula);
    cm_thread_get_cmoerrp(f.deal)->errchk_level = c.level;
    f.deal->closing_sched_case = c.closing_case;
    f.d.h->ocmo_ignore_index_capflrs = c.ignore_capflrs;
    TakingTrap trap(f.deal, true);
    cm_calc_expense(f.deal, f.agent);
    EXPECT_EQ(trap.took("Expense \"AGENT\" has bad formula, evaluated to negative amount"), c.reported);
    EXPECT_EQ(f.agent->exp_curamt, 0.0);
    EXPECT_EQ(f.agent->exp_due, 0.0);
  }
}

TEST(Expenses, TheCurrentAmountIsAddedOncePerPeriod) {
  AgentAtFirstPeriod f;
  ASSERT_NE(f.agent, nullptr);
  f.formula("40 + 2");
  f.agent->exp_due = 8.0;
  cm_calc_expense(f.deal, f.agent);
  cm_calc_expense(f.deal, f.agent);
  pay_expense(f.deal, f.agent, 0);
  EXPECT_EQ(f.agent->exp_curamt, 42.0);
  EXPECT_EQ(f.agent->exp_due, 50.0);
  EXPECT_EQ(f.agent->exp_unpaid, 50.0);
}

// What the account pays: the total due limited to its cash, all of it for the old syntax (the
// account then goes negative); the run's sums take the payment, a group's too.
TEST(Expenses, ThePaymentFromTheAccountIsLimitedToItsCashUnlessOfTheOldSyntax) {
  struct Case {
    uint8_t old_syntax;
    double cash, paid, cash_after, due_after;
  };
  const Case cases[] = {{0, 1000.0, 300.0, 700.0, 0.0},
                        {0, 120.0, 120.0, 0.0, 180.0},
                        {0, -50.0, 0.0, -50.0, 300.0},
                        {1, 120.0, 300.0, -180.0, 0.0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cash);
    AgentAtFirstPeriod f;
    ASSERT_NE(f.agent, nullptr);
    f.formula("300");
    f.agent->exp_old_syntax = c.old_syntax;
    f.agent->exp_groupno = 1;
    cm_reset_expense_run(f.deal);
    double &cash = f.deal->items.rules.run.cmo_deal_cash;
    cash = c.cash;
    pay_expense(f.deal, f.agent, 1);
    EXPECT_EQ(f.agent->exp_paid, c.paid);
    EXPECT_EQ(cash, c.cash_after);
    EXPECT_EQ(f.agent->exp_due, c.due_after);
    EXPECT_EQ(cm_expenses_paid_in_per(f.deal, 1), c.paid);
    EXPECT_EQ(cm_group_expenses_paid(f.deal, 1, 0), c.paid);
    EXPECT_EQ(cm_group_expenses_paid(f.deal, 1, 1), c.paid);
    EXPECT_EQ(cm_group_expenses_paid(f.deal, 0, 0), 0.0);
  }
}

} // namespace
