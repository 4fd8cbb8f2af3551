// The period's bond value and PDA: previous minus current collateral bond value of group 0, the
// advance of an earlier final clean-up settled against the period's cash, PAY_TO against the
// deal balance, a quarterly deal measuring from three collateral periods back; the crossover
// recorded once; the whole-loan check reported or waived by its flags.
#include "payment/period/bond_value.h"

#include <gtest/gtest.h>

#include <string>

#include "clock/deal_clock.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/record/teardown.h"
#include "parser/front/expr_prepare.h"
#include "payment/rules/class_fixture.h"
#include "support/taking_trap.h"

namespace {

constexpr double kTol = 1e-9;

// A deal whose group 0 has the collateral bond values given, by collateral period from 0.
struct BondValueDeal : ExpectDeal {
  explicit BondValueDeal(std::initializer_list<double> values, int32_t payrule_freq = 1)
      : ExpectDeal(payrule_freq) {
    deal.vect_len = 12;
    g0 = cm_setup_group(&deal, 0);
    int32_t i = 0;
    for (double v : values) g0->run.GP_vbondvals[i++] = v;
  }
  ~BondValueDeal() { cmo_groups_free(&deal); }
  group *g0 = nullptr;
  cmo_rule_run &rr() { return deal.items.rules.run; }
  // "" when the bond value was set, else the error's message.
  std::string pda(int32_t per) {
    deal.curper = per;
    deal.clock.collatper = per;
    return run([&] { cmo_get_pda(&deal); });
  }
};

TEST(BondValue, PdaIsTheDeclineOfTheBondValue) {
  struct Case {
    double from, to, advance;
    double pda, cash_change, advance_after;
    const char *reason;
  } cases[] = {
      {1000, 900, 0, 100, 0, 0, "the PDA is previous minus current bond value"},
      {900, 950, 0, 0, 0, 0, "a rising bond value gives no PDA and changes no cash"},
      {900, 950, 30, 0, 0, 30, "an advance outstanding: the cash loses 30, gets 30 back, it stays"},
      {1000, 900, 30, 70, -30, 0, "an advance is settled out of the decline"},
  };
  for (const Case &c : cases) {
    BondValueDeal d({c.from, c.to});
    d.rr().cmo_deal_cash = 500;
    d.rr().pay.cmo_bv_advance = c.advance;
    ASSERT_EQ(d.pda(1), "") << c.reason;
    EXPECT_NEAR(d.rr().cmo_bv, c.pda, kTol) << c.reason;
    EXPECT_NEAR(d.rr().cmo_deal_cash, 500 + c.cash_change, kTol) << c.reason;
    EXPECT_NEAR(d.rr().pay.cmo_bv_advance, c.advance_after, kTol) << c.reason;
    EXPECT_EQ(d.rr().pay.cmo_last_bondval, c.to) << c.reason;
  }
}

TEST(BondValue, PayToMeasuresFromTheDealBalance) {
  BondValueDeal d({1000, 900});
  d.deal.bv.cmo_bv_pay_to = 1;
  d.rr().pay.cmo_deal_bal = 960;
  ASSERT_EQ(d.pda(1), "");
  EXPECT_NEAR(d.rr().cmo_bv, 60, kTol);
}

TEST(BondValue, QuarterlyDealMeasuresFromThreePeriodsBack) {
  BondValueDeal d({1000, 990, 980, 970, 960, 950, 940, 930}, 3);
  int32_t per = 0;
  for (int32_t p = 2; p <= 7 && !per; ++p)
    if (cm_is_payrule_per(&d.deal, p, nullptr) && !cm_is_payrule_per(&d.deal, p - 1, nullptr) &&
        !cm_is_payrule_per(&d.deal, p - 2, nullptr))
      per = p;
  ASSERT_GE(per, 3) << "a payment-rule period after two that are not";
  ASSERT_EQ(d.pda(per), "");
  EXPECT_NEAR(d.rr().cmo_bv, 30, kTol) << "three periods of 10 each";
}

TEST(BondValue, CrossoverIsRecordedOnce) {
  BondValueDeal d({1000});
  d.deal.hdr.cmo_crossover_nocheck = 1;
  d.rr().pay.cmo_deal_bal = 0.5;
  d.deal.curdate = 20240125;
  ASSERT_EQ(d.run([&] { cm_signal_crossover(&d.deal); }), "");
  EXPECT_EQ(d.rr().crossover_date, 0) << "below a deal balance of 1.0 nothing happens";
  d.rr().pay.cmo_deal_bal = 500;
  ASSERT_EQ(d.run([&] { cm_signal_crossover(&d.deal); }), "");
  EXPECT_EQ(d.rr().crossover_date, 20240125);
  d.deal.curdate = 20240225;
  ASSERT_EQ(d.run([&] { cm_signal_crossover(&d.deal); }), "");
  EXPECT_EQ(d.rr().crossover_date, 20240125) << "the date never moves afterwards";
}

// The payment month's crossover test: a true CROSSOVER_WHEN formula signals the crossover while
// none has been recorded and the deal's balance is above 1.0; the sub-name in force before the
// test is in force after it.
TEST(BondValue, CrossoverFormulaSignalsTheCrossover) {
  struct Case {
    const char *formula; // nullptr: none
    double deal_bal;
    int32_t crossed;     // crossover date before the test
    int32_t after;
    const char *why;
  } cases[] = {
      {"2 > 1", 500, 0, 20240125, "true: the period's date is recorded"},
      {"2 < 1", 500, 0, 0, "false: nothing"},
      {"2 > 1", 1.0, 0, 0, "a deal balance of 1.0 is not above it"},
      {nullptr, 500, 0, 0, "no formula"},
      {"2 > 1", 500, 20231225, 20231225, "an earlier crossover stays"},
  };
  for (const Case &c : cases) {
    BondValueDeal d({1000});
    d.deal.hdr.cmo_crossover_nocheck = 1;
    if (c.formula) {
      ASSERT_EQ(d.run([&] { d.deal.hdr.crossover_when.reset(cm_pars_expr_str(&d.deal, c.formula)); }),
                "")
          << c.why;
    }
    d.rr().pay.cmo_deal_bal = c.deal_bal;
    d.rr().crossover_date = c.crossed;
    d.deal.curdate = 20240125;
    static const char kOwn[] = "OWN";
    d.rr().eval_context = kOwn;
    ASSERT_EQ(d.run([&] { cm_check_crossover(&d.deal); }), "") << c.why;
    EXPECT_EQ(d.rr().crossover_date, c.after) << c.why;
    EXPECT_EQ(d.rr().eval_context, kOwn) << c.why;
  }
}

// The check's report is a graded error of level 10: taken here by a trap that takes graded
// reports. Flags 0 always report; flag 2 is waived while the deal does not accept the extended
// index list or the run computes present values of classes; flag 1 is waived in pricing mode
// (but mode 5) and while present values of classes are computed.
TEST(BondValue, WholeLoanCheckReportsUnlessWaived) {
  struct Case {
    int32_t flags;
    uint8_t accept_index_list, pricing, class_pv;
    bool reported;
  } cases[] = {
      {0, 0, 1, 1, true},
      {CMO_WLCHK_UNEXPLAINED, 0, 0, 0, false},
      {CMO_WLCHK_UNEXPLAINED, 1, 0, 0, true},
      {CMO_WLCHK_UNEXPLAINED, 1, 0, 1, false},
      {CMO_WLCHK_PLAIN_RUN, 0, 1, 0, false},
      {CMO_WLCHK_PLAIN_RUN, 0, 5, 0, true},
      {CMO_WLCHK_PLAIN_RUN, 0, 0, 0, true},
      {CMO_WLCHK_PLAIN_RUN, 0, 0, 1, false},
  };
  for (const Case &c : cases) {
    BondValueDeal d({1000});
    d.deal.errp->errchk_level = CMO_ERRCHK_MODERATE;
    d.deal.cmo_accept_extended_index_list = c.accept_index_list;
    d.deal.blocks.cmo_pricing_mode = c.pricing;
    d.deal.run.class_pv_mode = c.class_pv;
    TakingTrap trap(&d.deal, true);
    ASSERT_EQ(d.run([&] { test_whole_loan_if_xxxx(&d.deal, "Suspicious result.", c.flags, 0); }), "");
    EXPECT_EQ(trap.took("Suspicious result."), c.reported)
        << "flags " << c.flags << " pricing " << int(c.pricing) << " class pv " << int(c.class_pv);
  }
}

} // namespace
