// The SAMEAS pay action on the rules fixture: tranche B (block 3) pays like tranche X of the
// child deal D2, both deals on a monthly clock from 2024-01-25. A period that reaches the child
// runs it as a time series; this fixture's child has no reduced handle and the interface's
// standard child flows are not installed here, so the run stops there with the seam's name. The
// cases show everything decided before it.
#include "payment/actions/sameas_pay.h"

#include <gtest/gtest.h>

#include <string>

#include "clock/clock_setup.h"
#include "deal/items/dealrefs.h"
#include "deal/items/item_model.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/rules/rules_fixture.h"
#include "parser/validation/sameas_checks.h"
#include "payment/rules/rule_interpreter.h"
#include "deal/runstate/collat_run_fields.h"
#include "support/child_run_services.h"
#include "support/taking_trap.h"

namespace {

constexpr char kChildRunSeam[] =
    "Standard child cash flows ocmo_standard_override_child_cf_fcn of pool D2 is not supported yet";

void monthly_clock(cmo &d) {
  d.clock.clock_first_paydate = 20240125;
  d.clock.clock_months = 1;
  d.clock.dci.dci_freq = 1;
  cm_setup_deal_abs_clock_info(&d);
}

void override_asset_parse() {}

struct SameasDeal : RuleDeal {
  ItemModel child;
  cmo_altu_settings altu;
  int parsed = 0;
  explicit SameasDeal(uint8_t open_mode = 0) {
    deal.deal_name = "TOP";
    deal.open_mode = open_mode;
    child.deal.deal_name = "D2";
    child.add_tranche(7, "X", 1);
    parsed = rules("----\nPAY: SAMEAS(\"B\" BY \"X\" OF \"D2\")\n");
    monthly_clock(deal);
    monthly_clock(child.deal);
    deal.curper = 3;
  }
  ~SameasDeal() { deal.altu = nullptr; }
  prp *rule() { return main()->ps_blocks->pb_pay; }
  void parse_child() { cm_find_dealref(&deal, "D2")->dr_child = &child.deal; }
};

TEST(SameasPay, WhatHappensBeforeTheChildRun) {
  struct Case {
    const char *why;
    void (*set)(SameasDeal &);
    const char *message; // "" none
    uint8_t open_mode = 0;
  } cases[] = {
      {"no reference is kept in open mode 1", [](SameasDeal &) {}, "", 1},
      {"a child that was not parsed", [](SameasDeal &) {},
       "For deal TOP INTERNAL ERROR with \"pay: SAMEAS (D2)\" "},
      {"... left unparsed for an override-asset callback",
       [](SameasDeal &d) {
         d.altu.altu_override_asset_parse_fcn = override_asset_parse;
         d.deal.altu = &d.altu;
       },
       "For deal TOP asset D2 is not parsed and override asset cashfows is not allowed. Should "
       "not be skipped by altu_override_asset_parse_fcn() "},
      {"a parsed child is run up to its period", [](SameasDeal &d) { d.parse_child(); },
       kChildRunSeam},
      {"the tranche was paid down in this period",
       [](SameasDeal &d) {
         d.parse_child();
         cm_tranche_marks(&d.deal, &d.tranches[1]).paiddown_per = 3;
       },
       ""},
      {"... and a later one",
       [](SameasDeal &d) {
         d.parse_child();
         cm_tranche_marks(&d.deal, &d.tranches[1]).paiddown_per = 4;
       },
       kChildRunSeam},
      {"a closing-case run without the child's update file of the period",
       [](SameasDeal &d) {
         d.parse_child();
         d.deal.closing_sched_flag = 1;
         d.child.deal.clock.latest_cdu_date = 20240201;
       },
       "20240301 CDU for Deal D2 not found"},
      {"... with it",
       [](SameasDeal &d) {
         d.parse_child();
         d.deal.closing_sched_flag = 1;
         d.child.deal.clock.latest_cdu_date = 20240301;
       },
       kChildRunSeam},
  };
  for (const Case &c : cases) {
    SameasDeal d(c.open_mode);
    ASSERT_EQ(d.parsed, 0) << d.msg();
    c.set(d);
    TakingTrap trap(&d.deal, true);
    sameas_pay(&d.deal, d.rule(), 0);
    const std::string got = trap.messages.empty() ? "" : trap.messages.front();
    EXPECT_EQ(got.empty(), !*c.message) << c.why << ": " << got;
    EXPECT_NE(got.find(c.message), std::string::npos) << c.why << ": " << got;
  }
}

// The rules run SAMEAS even with nothing to pay from.
TEST(SameasPay, TheRulesRunItWithoutCash) {
  SameasDeal d;
  ASSERT_EQ(d.parsed, 0) << d.msg();
  d.parse_child();
  d.deal.items.rules.run.cmo_deal_cash = 0;
  TakingTrap trap(&d.deal);
  pay_block_princ(&d.deal, 1, nullptr, d.main()->ps_blocks);
  EXPECT_TRUE(trap.took(kChildRunSeam));
}

void a_pay_step() {}

// A child whose run fails (its error taken by a trap, so that the call comes back) has no record
// of the period: the block takes nothing over and the deal's cash is left as it was, whether the
// child runs as a time series or payment by payment.
TEST(SameasPay, AFailedChildRunPaysNothing) {
  const struct {
    const char *why;
    bool pmt_to_pmt;
    const char *message;
  } cases[] = {
      {"a time-series run without the standard child cash flows", false, kChildRunSeam},
      {"a payment-by-payment run without its period step", true, kMissingPayStepMessage},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    SameasDeal d;
    ASSERT_EQ(d.parsed, 0) << d.msg();
    d.parse_child();
    if (c.pmt_to_pmt) cm_collat_run(&d.deal).cmo_pmt_prepay_fcn = a_pay_step;
    d.deal.items.rules.run.cmo_deal_cash = 1000.0;
    blkp b = cm_sameas_paid_block(&d.deal, cm_sameas_args(d.rule()));
    ASSERT_NE(b, nullptr);
    b->blk_curbal = 500.0;
    MissingPayStep missing;
    TakingTrap trap(&d.deal, true), child_trap(&d.child.deal, true);
    sameas_pay(&d.deal, d.rule(), 0);
    EXPECT_TRUE(trap.took(c.message) || child_trap.took(c.message));
    EXPECT_EQ(b->blk_paid_by_rule, 0);
    EXPECT_EQ(b->blk_curbal, 500.0);
    EXPECT_TRUE(d.tranches[1].t_sameas_rec.empty());
    EXPECT_EQ(d.deal.items.rules.run.cmo_deal_cash, 1000.0);
  }
}

} // namespace
