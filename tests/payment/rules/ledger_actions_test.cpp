// The ledger actions of a CALCULATE part: a transfer between two variables, a split on the root
// class's ledger that carries the ledger-transfer forecast (the forecast's amount moves between
// its sub-ledgers, once a period), the check that the class's cash equals its sub-ledgers, and
// the ledger vector that LEDGER_INITIALIZE would fill.
#include "payment/rules/ledger_actions.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "deal/errors/error_checking.h"
#include "deal/items/classes.h"
#include "deal/items/symvar_table.h"
#include "deal/items/waterfall_records.h"
#include "parser/rules/rules_fixture.h"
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
  ~LedgerRules() { deal.items.cmo_root_classp = deal.items.cmo_classp_list = nullptr; }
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
    return land([&] { cmo_calc(&deal, block(0)->pb_calc); });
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
  ocmolxf rec{1, 2, 1, targets.data()};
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
// period's undistributed cash) equals the sum of its sub-ledgers (90), within 0.01.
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
    d.root.class_account = c.account;
    d.deal.items.rules.run.cmo_deal_cash = c.deal_cash;
    TakingTrap trap(&d.deal, true);
    ASSERT_EQ(d.run(std::string("ACTION: ") + c.action + " ( \"ROOT\" )"), 0) << d.msg();
    if (c.error) EXPECT_TRUE(trap.took(c.error)) << d.msg();
    else EXPECT_TRUE(trap.messages.empty()) << trap.messages.front();
  }
}

TEST(LedgerActions, TheLedgerVectorOfLedgerInitializeIsNotBuilt) {
  LedgerRules d;
  d.add("N", CMO_LEDGER_NOTIONAL, d.int_var);
  const int result = d.run("ACTION: LEDGER_INITIALIZE ( #INT )");
  EXPECT_NE(d.msg().find("The ledger vector of an ACTION entry LEDGER_INITIALIZE is not "
                         "supported yet"),
            std::string::npos)
      << result << " " << d.msg();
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
