// The ledger actions of a CALCULATE part: a transfer between two variables, a split on the root
// class's ledger that carries the ledger-transfer forecast (the forecast's amount moves between
// its sub-ledgers, once a period), the check that the class's cash equals the operand entries
// the waterfall report's set-up puts behind the action, and the ledger vectors the actions fill.
#include "payment/rules/ledger_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "deal/errors/error_checking.h"
#include "deal/items/classes.h"
#include "deal/items/symvar_table.h"
#include "deal/items/waterfall_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/rules/rules_fixture.h"
#include "parser/validation/waterfall_setup.h"
#include "payment/forecasts/ledger_transfer.h"
#include "payment/rules/calc_variables.h"
#include "support/taking_trap.h"

namespace {

// Variables #INT (holding 80) and #PRN (holding 10), the sub-ledgers "Interest Funds" and
// "PRINCIPAL FUNDS" of the root class's (number 3) ledger "TOP".
struct LedgerRules : RuleDeal {
  cmo_class root;
  int32_t int_var = 0, prn_var = 0;
  explicit LedgerRules(int32_t level = 0) : RuleDeal(level) {
    int_var = cm_addnew_symvar(&deal, "#INT", 80.0);
    prn_var = cm_addnew_symvar(&deal, "#PRN", 10.0);
    root.class_no = 3;
    std::snprintf(root.class_name.text, sizeof root.class_name.text, "ROOT");
    deal.items.cmo_root_classp = deal.items.cmo_classp_list = &root;
    deal.items.cmo_nclasses = 3;
    deal.rec_file_kind = CMO_PARSED;
  }
  ~LedgerRules() {
    cm_free_waterfall_report(&deal);
    deal.items.cmo_root_classp = deal.items.cmo_classp_list = nullptr;
  }
  wtrledger &add(const char *name, int32_t kind, int32_t number) {
    auto l = std::make_unique<wtrledger>();
    l->name = name;
    l->kind = kind;
    l->number = number;
    deal.items.rules.wtr.ledgers.push_back(std::move(l));
    return *deal.items.rules.wtr.ledgers.back();
  }
  void ledgers() {
    wtrledger &top = add("TOP", CMO_LEDGER_CLASS, 3);
    top.subledgers = {&add("Interest Funds", CMO_LEDGER_SUBACCOUNT, int_var),
                      &add("PRINCIPAL FUNDS", CMO_LEDGER_SUBACCOUNT, prn_var)};
  }
  double v(int32_t n) { return cm_symvar_entry(&deal, n)->sv_value; }
  // Runs the CALCULATE part of the first rule of the text; 0, or the error's jump value.
  int run(const std::string &text) {
    const int parsed = rules(text);
    if (parsed) return parsed;
    return calc();
  }
  int calc() { return land([&] { cmo_calc(&deal, block(0)->pb_calc); }); }
  // What the waterfall report's set-up does with the action rule of the first block: the
  // operand entries behind it and the report actions; each action gets a ledger vector of
  // kPeriods entries (0 for the run's start).
  static constexpr int32_t kPeriods = 4;
  int set_up(const std::string &text) {
    if (const int parsed = rules(text)) return parsed;
    if (cm_handle_one_wtr_action(&deal, block(0))) return -1;
    for (const prp *e = block(0)->pb_calc; e; e = e->pr_next)
      if (e->pr_wtrap) e->pr_wtrap->amounts = cmo_alloc_vector<double>(&deal, kPeriods);
    deal.clock.startper = 1;
    return 0;
  }
  // The ledger vector of the n-th entry of the block's list (0 the action itself).
  double *vector(int n) {
    const prp *e = block(0)->pb_calc;
    while (e && n-- > 0) e = e->pr_next;
    return e && e->pr_wtrap ? e->pr_wtrap->amounts : nullptr;
  }
};

TEST(LedgerActions, ATransferMovesTheAmount) {
  LedgerRules d;
  ASSERT_EQ(d.run("ACTION: LEDGER_TRANSFER ( FROM #INT , TO #PRN , 50 )"), 0) << d.msg();
  EXPECT_EQ(d.v(d.int_var), 30.0);
  EXPECT_EQ(d.v(d.prn_var), 60.0);
}

// The forecast's target of 70 moves from #INT (80) to #PRN (10); a second split in the period
// moves nothing more.
TEST(LedgerActions, ASplitOnTheMarkedLedgerRunsTheForecastTransfer) {
  LedgerRules d;
  d.ledgers();
  std::vector<double> targets{0, 70.0};
  ocmolxf rec{1, 2, 1, targets.data(), 0, 0, 0, 0, nullptr};
  std::string message;
  ASSERT_EQ(cm_ledger_xfer_fcast_setup(&d.deal, &rec, message), 1) << message;
  d.deal.clock.collatper = 1;
  cm_handle_ledger_xfer_fcast(&d.deal, CM_LXF_PERIOD_START);
  ASSERT_EQ(d.run("ACTION: LEDGER_SPLIT ( \"ROOT\" )"), 0) << d.msg();
  EXPECT_EQ(d.v(d.int_var), 10.0);
  EXPECT_EQ(d.v(d.prn_var), 80.0);
  cm_exec_action_rule(&d.deal, d.block(0)->pb_calc);
  EXPECT_EQ(d.v(d.int_var), 10.0) << "one transfer a period";
}

// A split or a combine checks at the moderate grade that the root class's cash (its account and the
// period's undistributed cash) equals the sum of its operand entries, the sub-ledgers' variables
// #INT and #PRN (90), within 0.01.
TEST(LedgerActions, TheClassCashMustEqualItsSubLedgers) {
  struct Case {
    int32_t level;
    const char *action;
    double account, deal_cash;
    const char *error; // nullptr: no error
  } cases[] = {
      {CMO_ERRCHK_MODERATE, "LEDGER_COMBINE", 90.0, 0.0, nullptr},
      {CMO_ERRCHK_MODERATE, "LEDGER_SPLIT", 50.0, 40.005, nullptr},
      {CMO_ERRCHK_MODERATE, "LEDGER_COMBINE", 89.0, 0.0,
       "Balance of ledger \"TOP\" attached to class \"ROOT\" (89.00) does not equal the sum of "
       "the sub-ledger balances (90.00) at the time of ledger split/combine at line 2"},
      {CMO_ERRCHK_MODERATE, "LEDGER_SPLIT", 50.0, 0.0,
       "Balance of ledger \"TOP\" attached to class \"ROOT\" (50.00) does not equal"},
      {CMO_ERRCHK_SCRIPT, "LEDGER_COMBINE", 89.0, 0.0, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.account));
    LedgerRules d(c.level);
    d.ledgers();
    // A combine joins a split class ledger.
    d.deal.items.rules.wtr.ledgers.front()->inactive = std::string(c.action) == "LEDGER_COMBINE";
    ASSERT_EQ(d.set_up(std::string("ACTION: ") + c.action + " ( \"ROOT\" )"), 0) << d.msg();
    d.root.class_account = c.account;
    d.deal.items.rules.run.cmo_deal_cash = c.deal_cash;
    TakingTrap trap(&d.deal, true);
    ASSERT_EQ(d.calc(), 0) << d.msg();
    if (c.error) EXPECT_TRUE(trap.took(c.error)) << d.msg();
    else EXPECT_TRUE(trap.messages.empty()) << trap.messages.front();
  }
}

// The sum is over the operand entries behind the action, not over the class ledger's
// sub-ledgers: without the report's set-up the action has none, and the class's 90 of cash
// does not match their 0.
TEST(LedgerActions, TheCheckSumsTheOperandEntries) {
  LedgerRules d(CMO_ERRCHK_MODERATE);
  d.ledgers();
  d.root.class_account = 90.0;
  TakingTrap trap(&d.deal, true);
  ASSERT_EQ(d.run("ACTION: LEDGER_SPLIT ( \"ROOT\" )"), 0) << d.msg();
  EXPECT_TRUE(trap.took("Balance of ledger \"TOP\" attached to class \"ROOT\" (90.00) does not "
                        "equal the sum of the sub-ledger balances (0.00)"))
      << d.msg();
}

// What each action adds to the ledger vectors in the current period's entry (curper - start
// period + 1): a split or a combine each operand's variable value, a transfer its amount, an
// initialisation the value of its variable (#INT 80, #PRN 10). A second period fills the next
// entry; a second run of the action in one period adds to the same entry.
TEST(LedgerActions, TheActionsFillTheirLedgerVectors) {
  struct Case {
    const char *action;
    int entry;            // 0 the action's own vector, n its n-th operand
    double first, second; // the period's entry after one run and after a second one
  } cases[] = {
      {"LEDGER_SPLIT ( \"ROOT\" )", 1, 80, 160},
      {"LEDGER_SPLIT ( \"ROOT\" )", 2, 10, 20},
      {"LEDGER_COMBINE ( \"ROOT\" )", 1, 80, 160},
      {"LEDGER_TRANSFER ( FROM #INT , TO #PRN , 5 )", 0, 5, 10},
      {"LEDGER_INITIALIZE ( #INT )", 0, 80, 160},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.action) + " entry " + std::to_string(c.entry));
    LedgerRules d;
    d.ledgers();
    d.add("N", CMO_LEDGER_NOTIONAL, d.int_var);
    wtrledger &top = *d.deal.items.rules.wtr.ledgers.front();
    const std::string action = c.action;
    const bool transfer = action.rfind("LEDGER_TRANSFER", 0) == 0;
    top.inactive = action.rfind("LEDGER_COMBINE", 0) == 0; // a combine joins a split ledger
    for (wtrledger *sub : top.subledgers) sub->inactive = 0; // active for a transfer
    ASSERT_EQ(d.set_up("ACTION: " + action), 0) << d.msg();
    const double int_before = d.v(d.int_var);
    const double *v = d.vector(c.entry);
    ASSERT_NE(v, nullptr);
    d.deal.curper = 1;
    ASSERT_EQ(d.calc(), 0) << d.msg();
    EXPECT_EQ(v[1], c.first) << "period 1's entry";
    ASSERT_EQ(d.calc(), 0) << d.msg();
    EXPECT_EQ(v[1], c.second) << "again in period 1";
    d.deal.curper = 2;
    ASSERT_EQ(d.calc(), 0) << d.msg();
    EXPECT_EQ(v[2], c.first) << "period 2's entry";
    if (!transfer) {
      EXPECT_EQ(d.v(d.int_var), int_before) << "the variables are only read";
    }
    EXPECT_EQ(v[0], 0.0) << "the start entry is left alone";
  }
}

// Without the report's vectors the actions move their amounts all the same and raise nothing.
TEST(LedgerActions, WithoutLedgerVectorsNothingIsRaised) {
  for (const char *action :
       {"LEDGER_INITIALIZE ( #INT )", "LEDGER_TRANSFER ( FROM #INT , TO #PRN , 5 )"}) {
    SCOPED_TRACE(action);
    LedgerRules d;
    d.add("N", CMO_LEDGER_NOTIONAL, d.int_var);
    EXPECT_EQ(d.run(std::string("ACTION: ") + action), 0) << d.msg();
    EXPECT_EQ(d.v(d.int_var) + d.v(d.prn_var), 90.0);
  }
}

} // namespace

namespace {

// A split or combine whose class number the deal does not have reports it, instead of passing
// the check by.
TEST(LedgerActions, AnUnknownClassOfTheCheckIsReported) {
  LedgerRules d(CMO_ERRCHK_MODERATE);
  d.ledgers();
  ASSERT_EQ(d.rules("ACTION: LEDGER_COMBINE ( \"ROOT\" )"), 0) << d.msg();
  prp *e = d.block(0)->pb_calc;
  ASSERT_GT(e->pr_nsegs, 0);
  e->pr_segs[0]->pra_code = 9;
  TakingTrap trap(&d.deal, true);
  d.land([&] { cm_exec_action_rule(&d.deal, e); });
  EXPECT_TRUE(trap.took("Bad class# 9")) << d.msg();
}

} // namespace
