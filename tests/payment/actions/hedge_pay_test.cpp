// Hedge payments on a rule deal with hand-set block payments: the legs follow tranche B's
// interest (block 3), tranche B's principal and tranche A's interest (blocks 1 and 2), so that
// each leg's amount of the period is set by hand. The netting of negative amounts, the floor at
// zero with its report, interest on a carried shortfall, the termination of a hedge, the
// termination leg's payment and override, the hedge's standardized variables (forecast
// termination date, CALC_HEDGE_TERM_PMTS), the HEDGE pay action out of NOWHERE funds with its
// waterfall-report entries, and the carrying of unpaid amounts at the period's end.
#include "payment/actions/hedge_pay.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "deal/items/definevar.h"
#include "deal/items/symvar_table.h"
#include "deal/items/waterfall_records.h"
#include "parser/features/daycount_rates.h"
#include "parser/front/expr_prepare.h"
#include "payment/actions/pay_fixture.h"
#include "payment/rules/from_sources.h"
#include "payment/rules/source_deduction.h"
#include "support/taking_trap.h"

namespace {

constexpr double kTol = 1e-9;

struct HedgeDeal : PayDeal {
  hedge *h = nullptr;
  // The HEDGE pay record: its one argument section names the hedge, then any listed legs.
  prap hedge_arg, leg_args[3];
  argsect segs[1] = {&hedge_arg};
  prp clause;

  HedgeDeal() : PayDeal("") {
    land([&] { h = cm_add_new_hedge(&deal, "SWAP"); });
    hedge_arg.pra_objp = h;
    clause.pr_nsegs = 1;
    clause.pr_segs = segs;
  }
  ~HedgeDeal() { clause.pr_segs = nullptr; }

  // A leg of the direction following the basis of tranche `trno`.
  hleg *leg(const char *name, int32_t direction, int32_t type, int32_t trno, int32_t flags = 0) {
    hleg *l = cm_add_hedge_leg(&deal, h, name);
    l->hl_direction = direction;
    l->hl_type = type;
    l->hl_tranche = trno;
    l->hl_flags = flags;
    return l;
  }
  // The amounts the three bases give: B's interest, B's principal, A's interest.
  void amounts(double b_int, double b_prin, double a_int) {
    blk(3)->blk_int_paid = b_int;
    blk(3)->blk_prin_paid = b_prin;
    blk(1)->blk_int_paid = a_int;
    blk(2)->blk_int_paid = 0;
  }
  // The rule's sources: NOWHERE with `cash`.
  void sources(double cash) {
    run().cmo_from_amt = cash;
    run().src.src_nowhere = 1;
    run().src.src_nowhere_amt = cash;
  }
  double owed(hleg *l, int32_t mode = 0) {
    double v = -1;
    EXPECT_EQ(land([&] { v = cm_hedge_amttopay(&deal, h, l, mode); }), 0) << msg();
    return v;
  }
  int pay_hedge() { return land([&] { hedge_pay(&deal, &clause); }); }
};

} // namespace

// ALLOCATE_NEGATIVE_OPTPMT_TO_OPPOSITE_LEGS: DEAL_PAYS legs of 100 and -30 with a DEAL_RECEIVES
// leg of 50 end as 70, 0 and 50; pays of 20 and -50 with a receive of 40 end as 0, 0 and 70.
TEST(HedgePay, NegativeAmountsNetAcrossTheLegs) {
  struct Case {
    double pay1, pay2, receive;
    double owed[3];
  } cases[] = {{100, -30, 50, {70, 0, 50}}, {20, -50, 40, {0, 0, 70}}};
  for (const Case &c : cases) {
    HedgeDeal d;
    constexpr int32_t net = CMO_HLEG_NEG_OPTPMT_TO_OPPOSITE;
    hleg *legs[] = {d.leg("P1", CMO_HLEG_DEAL_PAYS, CMO_HLEG_INTPMT, 2, net),
                    d.leg("P2", CMO_HLEG_DEAL_PAYS, CMO_HLEG_PRINCPMT, 2, net),
                    d.leg("R", CMO_HLEG_DEAL_RECEIVES, CMO_HLEG_INTPMT, 1, net)};
    d.amounts(c.pay1, c.pay2, c.receive);
    for (int i = 0; i < 3; ++i)
      EXPECT_NEAR(d.owed(legs[i]), c.owed[i], kTol) << c.pay1 << " leg " << i;
  }
}

// A FORMULA leg owes its formula's value, in a quarterly deal as in a monthly one; the index
// date the formula is evaluated for is put back afterwards.
TEST(HedgePay, FormulaLegs) {
  for (const int32_t freq : {1, 3}) {
    HedgeDeal d;
    d.deal.clock.dci.dci_freq = freq;
    d.deal.clock.idx_need_date = 20240101;
    hleg *l = d.leg("F", CMO_HLEG_DEAL_PAYS, CMO_HLEG_FORMULA, 0);
    l->hl_formula = cm_pars_expr_str(&d.deal, "250 * 2");
    ASSERT_NE(l->hl_formula, nullptr) << d.msg();
    EXPECT_NEAR(d.owed(l), 500, kTol) << freq;
    EXPECT_EQ(d.deal.clock.idx_need_date, 20240101) << freq;
  }
}

// A negative amount is floored to 0: -0.005 quietly, -0.02 reported at error-check level 10 (12
// in a child deal) and floored when the report is taken.
TEST(HedgePay, NegativeAmountFloor) {
  struct Case {
    double amount;
    int32_t level;
    bool child, reported;
  } cases[] = {
      {-0.005, CMO_ERRCHK_MODERATE, false, false},
      {-0.02, CMO_ERRCHK_MODERATE, false, true},
      {-0.02, CMO_ERRCHK_SERIOUS, false, false},
      {-0.02, CMO_ERRCHK_MODERATE, true, false},
      {-0.02, CMO_ERRCHK_EXTENDED, true, true},
  };
  for (const Case &c : cases) {
    HedgeDeal d;
    cmo parent;
    if (c.child) d.deal.parent = &parent;
    d.deal.errp->errchk_level = c.level;
    hleg *l = d.leg("P", CMO_HLEG_DEAL_PAYS, CMO_HLEG_INTPMT, 2);
    d.amounts(c.amount, 0, 0);
    TakingTrap trap(&d.deal, true);
    EXPECT_EQ(d.owed(l), 0) << c.amount;
    const char *report = "HEDGE (\"SWAP\", \"P\") new optpmt calculated is negative (-0.02)";
    EXPECT_EQ(trap.took(report), c.reported) << c.amount << " " << c.level << " " << c.child;
  }
}

// UNPAID_INT_RATE 6 on a carried shortfall of 1,000 adds 5.00 once in the period (rate / 1200);
// a shortfall below 0.0005 earns nothing. The shortfall is payable on its own (mode 1).
TEST(HedgePay, InterestOnTheCarriedShortfall) {
  struct Case {
    double shortfall, after;
  } cases[] = {{1000, 1005}, {0.0005, 0.0005 * 1.005}, {0.0004, 0.0004}};
  for (const Case &c : cases) {
    HedgeDeal d;
    hleg *l = d.leg("P", CMO_HLEG_DEAL_PAYS, CMO_HLEG_INTPMT, 2);
    l->hl_unpaid_int_rate = cmo_intrate_owner(std::make_unique<intrate>().release());
    l->hl_unpaid_int_rate->value.value = 6.0;
    l->hleg_shortfall = c.shortfall;
    d.amounts(10, 0, 0);
    EXPECT_NEAR(d.owed(l, 1), c.after, 1e-12) << c.shortfall;
    EXPECT_NEAR(d.owed(l, 1), c.after, 1e-12) << c.shortfall << ": once a period";
    EXPECT_NEAR(d.owed(l), 10, kTol);
  }
}

// The rate of UNPAID_INT_RATE by formula and with a day count: a formula's value becomes the
// record's rate; with a day count the interest runs for the days from one month before the
// current date (20240125) to it, 31 days from 20231225, over that convention's year.
TEST(HedgePay, InterestOnTheShortfallByFormulaOrDayCount) {
  struct Case {
    const char *formula; // or NULL for the plain rate 6
    int32_t method;      // day-count method, or -1 for none
    double interest;
    const char *reason;
  } cases[] = {
      {"2 * 3", -1, 5.0, "formula, a month of rate / 1200"},
      {nullptr, DC_ACTUAL360, 1000 * 0.06 * 31 / 360.0, "Actual/360: 31 days"},
      {"4 + 2", DC_ACTUAL360, 1000 * 0.06 * 31 / 360.0, "formula and day count"},
      {nullptr, DC_30360, 5.0, "30/360: 30 days of 360"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    HedgeDeal d;
    hleg *l = d.leg("P", CMO_HLEG_DEAL_PAYS, CMO_HLEG_INTPMT, 2);
    l->hl_unpaid_int_rate = cmo_intrate_owner(std::make_unique<intrate>().release());
    intrate &rate = *l->hl_unpaid_int_rate;
    rate.value.value = c.formula ? 0.0 : 6.0;
    if (c.formula) {
      rate.value.expr = cm_pars_expr_str(&d.deal, c.formula);
      ASSERT_NE(rate.value.expr, nullptr) << d.msg();
    }
    if (c.method >= 0) {
      rate.daycount = std::make_unique<daycount>();
      rate.daycount->method = static_cast<uint8_t>(c.method);
    }
    l->hleg_shortfall = 1000;
    d.amounts(10, 0, 0);
    EXPECT_NEAR(d.owed(l, 1), 1000 + c.interest, 1e-9);
    EXPECT_EQ(rate.value.value, 6.0) << "the formula's value is the record's rate";
    EXPECT_EQ(d.run().eval_context, nullptr) << "the sub-name is put back";
  }
}

// An OPTIMAL_INTPMT leg asked about before the interest step has run for the period: the block's
// earnings are computed then (1,000 at 6 % for 30 days of 360, 5.00) and recorded on the block,
// so the interest step does not compute them again. A block not due this period, or a period
// before the run's start, gives 0 and computes nothing; earnings recorded for the period are
// read, not computed again.
TEST(HedgePay, OptimalInterestBeforeTheInterestStep) {
  struct Case {
    int32_t first_pay_per, startper;
    bool recorded; // the interest step has recorded 7.00 for the period
    double owed;
    bool computed;
    const char *reason;
  } cases[] = {
      {1, 1, false, 5.0, true, "due, the run started: computed now"},
      {3, 1, false, 0.0, false, "not due before its first pay period"},
      {1, 2, false, 0.0, false, "before the run's start period"},
      {1, 1, true, 7.0, true, "recorded for the period: read as it stands"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.reason);
    HedgeDeal d;
    hleg *l = d.leg("O", CMO_HLEG_DEAL_PAYS, CMO_HLEG_OPTIMAL_INTPMT, 2);
    ::block &b = *d.blk(3);
    b.blk_curbal = 1000;
    b.blk_origcpn = b.blk_curcpn = 6;
    b.blk_base_stage.stage_daycount = std::make_unique<daycount>();
    b.b_ndays_accrue = 30;
    b.b_first_pay_per = c.first_pay_per;
    b.b_int_per = c.recorded ? d.deal.curper : 0;
    b.blk_period_int = c.recorded ? 7.0 : 0.0;
    d.deal.clock.startper = c.startper;
    EXPECT_NEAR(d.owed(l), c.owed, 1e-9);
    EXPECT_EQ(b.b_int_per == d.deal.curper, c.computed);
  }
}

// After an optional redemption in period 12 the hedge is terminated from period 13; before, and
// without a termination date, it is not; with a termination date, on and after it.
TEST(HedgePay, Termination) {
  struct Case {
    int32_t optredeem_per, curper, termdate, date;
    bool terminated;
  } cases[] = {
      {12, 13, 0, 20250101, true},  {12, 12, 0, 20250101, false}, {0, 13, 0, 20250101, false},
      {0, 13, 20250101, 20250101, true}, {0, 13, 20250102, 20250101, false},
  };
  for (const Case &c : cases) {
    HedgeDeal d;
    d.deal.clock.optredeem_per = c.optredeem_per;
    d.deal.curper = c.curper;
    d.h->hg_termination_date = c.termdate;
    EXPECT_EQ(cm_hedge_terminated(&d.deal, d.h, c.date), c.terminated ? 1 : 0)
        << c.optredeem_per << " " << c.curper << " " << c.termdate;
  }
}

// A terminated hedge owes on its ordinary legs nothing; the termination leg of their direction
// owes its own basis plus theirs, once; a caller's override replaces it, and the override
// CMO_HLEG_NO_OVERRIDE is none.
TEST(HedgePay, TerminationLegPayment) {
  for (const double over : {CMO_HLEG_NO_OVERRIDE, 123.0}) {
    HedgeDeal d;
    d.h->hg_termination_date = 20240101;
    hleg *ordinary = d.leg("P", CMO_HLEG_DEAL_PAYS, CMO_HLEG_INTPMT, 2);
    hleg *term = d.leg("T", CMO_HLEG_DEAL_PAYS, CMO_HLEG_PRINCPMT, 2);
    term->hl_role = CMO_HLEG_TERMINATION;
    ordinary->hl_termination_leg = term;
    d.amounts(40, 7, 0);
    EXPECT_EQ(cm_access_hleg_term_pmt_override(&d.deal, term, over, 1), over);
    EXPECT_NEAR(d.owed(term), over == CMO_HLEG_NO_OVERRIDE ? 47 : 123, kTol);
    EXPECT_NEAR(d.owed(ordinary), 0, kTol) << "the ordinary leg is not active once terminated";
    EXPECT_NEAR(ordinary->hleg_amt, 40, kTol) << "its amount went into the termination payment";
  }
}

// The deal's standardized variables read by the hedges: the forecast termination date is the
// first value of the hedge's date variable, and a CALC_HEDGE_TERM_PMTS value that truncates to 0
// at the collateral period stops the termination leg's computation.
TEST(HedgePay, StandardizedVariablesOfTheHedge) {
  struct Case {
    double calc_term_pmts;
    double owed;
  } cases[] = {{1.0, 47}, {0.7, 0}, {0.0, 0}};
  for (const Case &c : cases) {
    HedgeDeal d;
    definevar date{}, calc{};
    for (definevar *v : {&date, &calc}) {
      v->kind = CMO_DEFVAR_CONSTANT;
      v->std_override = 1;
      v->symvar_slot = cm_addnew_symvar(&d.deal, v == &date ? "#TERMDATE" : "#CALC", 0.0);
      cm_symvar_entry(&d.deal, v->symvar_slot)->sv_definevar = v;
    }
    date.value = 20240101;
    calc.value = c.calc_term_pmts;
    calc.std_type = CMO_STD_CALC_HEDGE_TERM_PMTS;
    d.deal.cmo_standardvars = &calc;
    d.h->hg_termdate_var = &date;
    int32_t when = 0;
    ASSERT_EQ(d.land([&] { when = cm_hedge_terminate_date(&d.deal, d.h); }), 0) << d.msg();
    EXPECT_EQ(when, 20240101);
    hleg *ordinary = d.leg("P", CMO_HLEG_DEAL_PAYS, CMO_HLEG_INTPMT, 2);
    hleg *term = d.leg("T", CMO_HLEG_DEAL_PAYS, CMO_HLEG_PRINCPMT, 2);
    term->hl_role = CMO_HLEG_TERMINATION;
    ordinary->hl_termination_leg = term;
    d.amounts(40, 7, 0);
    EXPECT_NEAR(d.owed(term), c.owed, kTol) << c.calc_term_pmts;
    d.deal.cmo_standardvars = nullptr;
    d.h->hg_termdate_var = nullptr;
    for (definevar *v : {&date, &calc}) cm_symvar_entry(&d.deal, v->symvar_slot)->sv_definevar = nullptr;
  }
}

// HEDGE without listed legs: pays 100, receives 40 and 50 of rule cash give the factor
// (50 + 40) / 100 = 0.9: the pay leg is reduced by 90, the receive leg by 40, and 50 leaves the
// sources. With listed legs only those are paid, in the factor of what the cash covers (50 of
// 100). A hedge that nets to a receipt pays nothing.
TEST(HedgePay, PayAction) {
  struct Case {
    double pay, receive, cash;
    bool listed;
    double pay_left, receive_left, from_left;
  } cases[] = {
      {100, 40, 50, false, 10, 0, 0},
      {100, 40, 1000, false, 0, 0, 940},
      {10, 50, 100, false, 10, 50, 100},
      {100, 40, 50, true, 50, 0, 0}, // the receive leg is not looked at
  };
  for (const Case &c : cases) {
    HedgeDeal d;
    hleg *p = d.leg("P", CMO_HLEG_DEAL_PAYS, CMO_HLEG_INTPMT, 2);
    hleg *r = d.leg("R", CMO_HLEG_DEAL_RECEIVES, CMO_HLEG_INTPMT, 1);
    d.amounts(c.pay, 0, c.receive);
    d.sources(c.cash);
    if (c.listed) {
      d.leg_args[0].pra_objp = p;
      d.hedge_arg.pra_next = &d.leg_args[0];
    }
    ASSERT_EQ(d.pay_hedge(), 0) << d.msg();
    EXPECT_NEAR(p->hleg_topay, c.pay_left, kTol) << c.pay << " " << c.cash << " " << c.listed;
    EXPECT_NEAR(r->hleg_topay, c.receive_left, kTol) << c.pay << " " << c.cash << " " << c.listed;
    EXPECT_NEAR(d.run().cmo_from_amt, c.from_left, kTol) << c.pay << " " << c.cash;
    EXPECT_NEAR(p->hleg_paid, c.pay - c.pay_left, kTol);
    EXPECT_NEAR(r->hleg_paid, c.listed ? 0 : c.receive - c.receive_left, kTol);
  }
}

// The HEDGE pay action in the waterfall report: the period's source balance (the deal's
// collection cash, 200, through a group-0 list) replaces a smaller entry, and the net payment
// (90 paid less 40 received) adds to the period's amount; with a rule variable it adds there too.
TEST(HedgePay, PayActionEntersTheWaterfallReport) {
  struct Case {
    double from_before, amount_before;
    double from_after, amount_after;
  } cases[] = {{0, 0, 200, 50}, {300, 7, 300, 57}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.from_before);
    HedgeDeal d;
    d.leg("P", CMO_HLEG_DEAL_PAYS, CMO_HLEG_INTPMT, 2);
    d.leg("R", CMO_HLEG_DEAL_RECEIVES, CMO_HLEG_INTPMT, 1);
    d.amounts(100, 0, 40);
    d.sources(50);
    d.run().cmo_deal_cash = 200;
    d.deal.clock.startper = d.deal.curper; // the period's slot is 1
    cm_symvar_entry(&d.deal, 1)->sv_value = 5;
    double from_bals[2] = {0, c.from_before}, amounts[2] = {0, c.amount_before};
    wtrap w;
    w.from_bals = from_bals;
    w.amounts = amounts;
    cm_append_wtrf(&d.deal, &w.from_list, CMO_WTRF_GROUP, 0, nullptr);
    d.clause.pr_wtrap = &w;
    d.clause.pr_var = 1;
    const int err = d.pay_hedge();
    d.clause.pr_wtrap = nullptr;
    cm_free_wtrf_list(&d.deal, &w.from_list);
    ASSERT_EQ(err, 0) << d.msg();
    EXPECT_NEAR(from_bals[1], c.from_after, kTol);
    EXPECT_NEAR(amounts[1], c.amount_after, kTol);
    EXPECT_NEAR(cm_symvar_entry(&d.deal, 1)->sv_value, 55, kTol);
  }
}

// INCLUDE_SHORTFALLS_IN_OPTIMAL: the carried shortfall joins the amount owed (hleg_amt, the
// leg's optimal amount) and is no longer payable on its own; hleg_optpmt keeps the period's own
// amount, which the netting works on. Without the flag the shortfall stays apart.
TEST(HedgePay, ShortfallsIncludedInTheOptimalAmount) {
  struct Case {
    int32_t flags;
    double owed, amt, optpmt, shortfall_payable, shortfall_left;
  } cases[] = {
      {CMO_HLEG_INCLUDE_SHORTFALLS_IN_OPTIMAL, 130, 130, 100, 0, 0},
      {0, 100, 100, 100, 30, 30},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.flags);
    HedgeDeal d;
    hleg *l = d.leg("P", CMO_HLEG_DEAL_PAYS, CMO_HLEG_INTPMT, 2, c.flags);
    l->hleg_shortfall = 30;
    d.amounts(100, 0, 0);
    EXPECT_NEAR(d.owed(l), c.owed, kTol);
    EXPECT_NEAR(l->hleg_amt, c.amt, kTol);
    EXPECT_NEAR(l->hleg_optpmt, c.optpmt, kTol);
    EXPECT_NEAR(d.owed(l, 1), c.shortfall_payable, kTol);
    EXPECT_NEAR(l->hleg_shortfall, c.shortfall_left, kTol);
  }
}

// At the period's end a computed leg carries what it did not pay into its shortfall; a leg not
// looked at keeps its shortfall.
TEST(HedgePay, UnpaidAmountsAreCarried) {
  HedgeDeal d;
  hleg *p = d.leg("P", CMO_HLEG_DEAL_PAYS, CMO_HLEG_INTPMT, 2);
  hleg *untouched = d.leg("Q", CMO_HLEG_DEAL_PAYS, CMO_HLEG_PRINCPMT, 2);
  untouched->hleg_shortfall = 3;
  d.amounts(100, 0, 0);
  d.sources(60);
  d.leg_args[0].pra_objp = p;
  d.hedge_arg.pra_next = &d.leg_args[0];
  ASSERT_EQ(d.pay_hedge(), 0) << d.msg();
  ASSERT_EQ(d.land([&] { cm_calc_hedge_shortfall(&d.deal, d.h); }), 0) << d.msg();
  EXPECT_NEAR(p->hleg_shortfall, 40, kTol);
  EXPECT_EQ(p->hleg_topay, 0);
  EXPECT_EQ(untouched->hleg_shortfall, 3);
}

// FROM HEDGE: a hedge receiving 50 and paying 10 brings 40 to the rule; a payment of 30 takes 30
// of it and records the legs' payments (the receipt in full, the payment settled by netting).
// With the leg listed, only that leg counts.
TEST(HedgePay, FromHedgeSource) {
  struct Case {
    bool listed;
    double available, taken, receive_paid, pay_paid;
  } cases[] = {{false, 40, 30, 50, 10}, {true, 50, 30, 50, 0}};
  for (const Case &c : cases) {
    HedgeDeal d;
    hleg *p = d.leg("P", CMO_HLEG_DEAL_PAYS, CMO_HLEG_INTPMT, 2);
    hleg *r = d.leg("R", CMO_HLEG_DEAL_RECEIVES, CMO_HLEG_INTPMT, 1);
    d.amounts(10, 0, 50);
    if (c.listed) {
      d.leg_args[0].pra_objp = r;
      d.hedge_arg.pra_next = &d.leg_args[0];
    }
    d.clause.pr_subtype = 11; // FROM HEDGE
    payrule rule;
    rule.pb_from = &d.clause;
    double taken = 0;
    ASSERT_EQ(d.land([&] {
      cmo_from(&d.deal, &rule);
      EXPECT_NEAR(d.run().cmo_from_amt, c.available, kTol) << c.listed;
      taken = deduct_from_source(&d.deal, nullptr, 30, 30, CMO_DEDUCT_OTHER, 0);
    }), 0) << d.msg();
    rule.pb_from = nullptr;
    EXPECT_NEAR(taken, c.taken, kTol) << c.listed;
    EXPECT_NEAR(d.run().src.src_hedge_amt, c.available - c.taken, kTol) << c.listed;
    EXPECT_NEAR(r->hleg_paid, c.receive_paid, kTol) << c.listed;
    EXPECT_NEAR(p->hleg_paid, c.pay_paid, kTol) << c.listed;
  }
}
