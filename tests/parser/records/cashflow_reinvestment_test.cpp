// CASHFLOW REINVESTMENT (rate or formula, the amounts of the three places, the setting word,
// the refusal when reinvestment is switched off) and CROSSOVER with NO_CHECK.
#include "parser/records/cashflow_reinvestment.h"

#include <gtest/gtest.h>

#include <string>

#include "expr/parseval.h"
#include "parser/records/records_fixture.h"
#include "support/taking_trap.h"

// Dispatches CASHFLOW REINVESTMENT and CROSSOVER records into a fresh RecordDeal for each case and
// reads the outcome from the deal header. Accepted records are compared field by field, and stored
// formulas are also evaluated, so both the choice of slot and the kept text are covered. Refused
// records are recognised by their message. Header settings that influence parsing, such as
// cmo_cf_reinv_mode, have to be in place before the dispatch.
TEST(CashflowReinvestment, Fields) {
  struct Case {
    const char *record;
    double rate;
    bool rate_formula;
    int assumed;
    bool amounts[3]; // COLLECTION, COLLATERAL, CALL given
    int32_t setting;
    const char *reason;
  };
  const Case cases[] = {
      {"CASHFLOW REINVESTMENT RATE 2.5\n", 2.5, false, 0, {}, 0, "a plain rate"},
      {"CASHFLOW REINVESTMENT RATE 1+1; ASSUMED MODE 6\n", 0, true, 1, {}, 6,
       "a formula up to \";\", then ASSUMED and the setting word"},
      {"CASHFLOW REINVESTMENT AMOUNT COLLECTION 100; AMOUNT CALL 2*3\n", 0, false, 0,
       {true, false, true}, 0, "two places by formula"},
      {"CASHFLOW REINVESTMENT MODE 5 RATE 3 AMOUNT COLLATERAL 7\n", 3, false, 0,
       {false, true, false}, 5, "keywords in any order"},
  };
  for (const Case &c : cases) {
    RecordDeal d;
    ASSERT_EQ(d.dispatch(c.record), 0) << c.reason << ": " << d.msg();
    const cmo_cf_reinvestment &r = d.deal.hdr.cf_reinv;
    EXPECT_EQ(r.defined, 1) << c.reason;
    EXPECT_EQ(r.rate, c.rate) << c.reason;
    // A rate lands either in rate or in rate_expr: "RATE 2.5" gives 2.5 and no expression, while
    // "RATE 1+1;" leaves rate at 0 and keeps the formula unevaluated.
    EXPECT_EQ(r.rate_expr != nullptr, c.rate_formula) << c.reason;
    EXPECT_EQ(r.rate_assumed, c.assumed) << c.reason;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(r.amount[i] != nullptr, c.amounts[i]) << c.reason << i;
    // The flag must agree with the three slots: COLLECTION and CALL given makes it 1, and a record
    // with only a rate leaves it 0.
    EXPECT_EQ(r.amount_given, c.amounts[0] || c.amounts[1] || c.amounts[2]) << c.reason;
    EXPECT_EQ(r.setting, c.setting) << c.reason;
  }
}

TEST(CashflowReinvestment, FormulaValues) {
  RecordDeal d;
  ASSERT_EQ(d.dispatch("CASHFLOW REINVESTMENT RATE 1.5*2; AMOUNT CALL 40+2\n"), 0) << d.msg();
  const cmo_cf_reinvestment &r = d.deal.hdr.cf_reinv;
  // The formulas tested here are pure arithmetic, so they can be evaluated with null for the deal
  // and the other pointers.
  auto value = [](char *e) { return eval_expr_full(nullptr, e, nullptr, nullptr, 0, nullptr, nullptr, -1.0); };
  EXPECT_DOUBLE_EQ(value(r.rate_expr.get()), 3.0);
  // Slot 2 is CALL, following the order COLLECTION, COLLATERAL, CALL.
  EXPECT_DOUBLE_EQ(value(r.amount[2].get()), 42.0);
}

TEST(CashflowReinvestment, Refusals) {
  struct Case {
    // Mode 1 is the one that refuses the record outright; with 5 or 0 parsing gets as far as the
    // faulty keyword.
    int8_t mode; // cmo_cf_reinv_mode before the record
    const char *record;
    const char *message;
  };
  const Case cases[] = {
      {1, "CASHFLOW REINVESTMENT RATE 2\n",
       "CASHFLOW REINVESTMENT is not allowed: DEFINE SETTINGS CASHFLOW_REINVESTMENT_ALLOWED is NO"},
      {5, "CASHFLOW REINVESTMENT RATES 2\n", "CASHFLOW REINVESTMENT: unknown keyword \"RATES\""},
      {0, "CASHFLOW REINVESTMENT AMOUNT FEES 2\n", "Not a valid keyword"},
      {0, "CROSSOVER NOCHECK\n", "CROSSOVER: unexpected \"NOCHECK\""},
  };
  for (const Case &c : cases) {
    RecordDeal d;
    d.deal.hdr.cmo_cf_reinv_mode = c.mode;
    expect_refused(d, [&] { return d.dispatch(c.record); }, c.message, c.record);
  }
  // Once a trap takes the message, dispatch returns 0, so the return code no longer shows the
  // refusal. The header has to be checked instead, to prove that RATE 2 was not stored.
  RecordDeal off;
  off.deal.hdr.cmo_cf_reinv_mode = 1;
  TakingTrap trap(&off.deal);
  ASSERT_EQ(off.dispatch("CASHFLOW REINVESTMENT RATE 2\n"), 0);
  EXPECT_TRUE(trap.took(CMO_MSG_CF_REINV_NOT_ALLOWED));
  EXPECT_EQ(off.deal.hdr.cf_reinv.defined, 0) << "a refused record defines nothing";
  EXPECT_EQ(off.deal.hdr.cf_reinv.rate, 0.0);
}

TEST(Crossover, NoCheckAndClassVector) {
  struct Case {
    const char *record;
    int nocheck;
  };
  for (const Case &c : {Case{"CROSSOVER\n", 0}, Case{"CROSSOVER NO_CHECK\n", 1}}) {
    RecordDeal d;
    // The record also builds the class vector, so the deal needs a class for the last check to
    // find.
    d.add_class("A", {});
    ASSERT_EQ(d.dispatch(c.record), 0) << c.record << d.msg();
    EXPECT_EQ(d.deal.hdr.cmo_crossover_nocheck, c.nocheck) << c.record;
    EXPECT_EQ(d.deal.hdr.crossover_seen, 1) << c.record;
    ASSERT_NE(d.deal.items.cmo_vclasses, nullptr) << "the class vector is built";
    // The added class is expected at index 1, not 0. The null check before this is an ASSERT
    // because this line dereferences the vector.
    EXPECT_STREQ(d.deal.items.cmo_vclasses[1]->class_name.text, "A");
  }
}
