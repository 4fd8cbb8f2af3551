// Reset forecasts: the deal's list by period, the copies and defaults of the caller's records,
// the generated deal-language text, and the checks a reset forecast goes through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/items/blocks.h"
#include "deal/items/deal_items.h"
#include "deal/items/expenses.h"
#include "deal/items/optredeem.h"
#include "deal/record/test_deal.h"
#include "parser/lexer/keywords.h"
#include "deal/items/irr_records.h"
#include "payment/forecasts/drs_deal_reset.h"
#include "payment/forecasts/drs_forecast_list.h"
#include "payment/forecasts/drs_forecast_query.h"
#include "payment/forecasts/drs_forecast_setup.h"
#include "payment/forecasts/drs_forecast_text.h"
#include "payment/forecasts/drs_forecast_validation.h"

namespace {

TEST(DrsForecastList, EntriesStayInPeriodOrder) {
  cmodrfp_list list;
  // The third argument 1 creates an entry when the period has none. The second 5 must find the
  // entry made by the first, so four calls leave three entries.
  for (int32_t per : {5, 2, 9, 5}) ASSERT_NE(cm_find_cmodrfp(list, per, 1), nullptr);
  std::vector<int32_t> order;
  for (cmodrfp *e = list.get(); e; e = e->drf_next.get()) order.push_back(e->drf_per);
  EXPECT_EQ(order, (std::vector<int32_t>{2, 5, 9})) << "one entry per period";
  // With 0 as the third argument the lookup only searches: a period without an entry gives null
  // and leaves the list as it was.
  EXPECT_EQ(cm_find_cmodrfp(list, 7, 0), nullptr);
  EXPECT_EQ(cm_find_cmodrfp(list, 9, 0)->drf_per, 9);
  // Freeing also empties the caller's list head, which the next check relies on.
  cm_free_cmodrf_list(list);
  EXPECT_FALSE(list);
}

// The caller's records hold raw pointers into its own strings and vectors. The entry must copy
// what they point to, not just the pointers, because it outlives them.
TEST(DrsForecastList, CopiesOwnTheirStringsAndVectors) {
  std::vector<double> sched{100, 50, 0}, pays{1, 2};
  std::string name = "FEE", expr = "COLL_BAL * 0.01";
  ocmodrf_mod tr{OCMODRF_MOD_TYPE_TRANCHE, {}};
  tr.u.ocmodrf_mod_tranche.ocmodrfm_tr_n_balance_sched = 3;
  tr.u.ocmodrf_mod_tranche.ocmodrfm_tr_v_balance_sched = sched.data();
  ocmodrf_mod ex{OCMODRF_MOD_TYPE_EXPENSE, {}};
  // Expense 1 with a name, a formula and two payments; the count must match the length of the
  // vector behind the pointer.
  ex.u.ocmodrf_mod_expense = {1, name.data(), expr.data(), 2, pays.data()};
  ocmodrf_mod *mods[] = {&tr, &ex};
  const ocmodrf rec{20240300, 2, mods};
  cmodrfp entry;
  cm_copy_ocmodrf_into(entry, rec);
  // A zero in the first character turns each string into an empty one, and the first numbers
  // become 0. An entry that shared storage would then show "" and 0 instead of "FEE" and 100.
  sched[0] = name[0] = expr[0] = pays[0] = 0; // the caller's storage changes after set-up
  ASSERT_EQ(entry.drf_n_mod, 2);
  EXPECT_EQ(entry.drf_v_mod[0]->u.ocmodrf_mod_tranche.ocmodrfm_tr_v_balance_sched[0], 100.0);
  const ocmodrf_mod_expense &e = entry.drf_v_mod[1]->u.ocmodrf_mod_expense;
  EXPECT_STREQ(e.ocmodrfm_expense_miscval_name, "FEE");
  EXPECT_STREQ(e.ocmodrfm_expense_expr, "COLL_BAL * 0.01");
  EXPECT_EQ(e.ocmodrfm_expense_v_payments[0], 1.0);
}

// The last argument chooses between a zeroed record (0) and one filled with "not given" markers
// (1): -999 for numbers and -1e-20 for amounts and rates. An amount of 0 therefore stays usable as
// a real value. A type outside the known ones, here 7, gives null.
TEST(DrsForecastList, ModificationRecordsWithDefaults) {
  TestDeal t;
  EXPECT_EQ(cm_alloc_ocmodrf_mod_struct(&t.deal, 7, 1), nullptr);
  ocmodrf_mod *plain = cm_alloc_ocmodrf_mod_struct(&t.deal, OCMODRF_MOD_TYPE_TRANCHE, 0);
  EXPECT_EQ(plain->ocmodrf_mod_type, OCMODRF_MOD_TYPE_TRANCHE);
  EXPECT_EQ(plain->u.ocmodrf_mod_tranche.ocmodrfm_tr_trno, 0);
  ocmodrf_mod *tr = cm_alloc_ocmodrf_mod_struct(&t.deal, OCMODRF_MOD_TYPE_TRANCHE, 1);
  const ocmodrf_mod_tranche &m = tr->u.ocmodrf_mod_tranche;
  EXPECT_EQ(m.ocmodrfm_tr_trno, -999);
  EXPECT_EQ(m.ocmodrfm_tr_balance, -1e-20);
  EXPECT_EQ(m.ocmodrfm_tr_coupon_type, OCMODRFM_TR_COUPON_TYPE_CURRENT);
  EXPECT_EQ(m.ocmodrfm_tr_float_floor, -1e-20);
  EXPECT_EQ(m.ocmodrfm_tr_n_balance_sched, 0);
  ocmodrf_mod *ex = cm_alloc_ocmodrf_mod_struct(&t.deal, OCMODRF_MOD_TYPE_EXPENSE, 1);
  EXPECT_EQ(ex->u.ocmodrf_mod_expense.ocmodrfm_expense_expno, -999);
  EXPECT_EQ(ex->u.ocmodrf_mod_expense.ocmodrfm_expense_expr, nullptr);
  // The records belong to the caller until they are handed back through the same deal that was
  // used to allocate them.
  for (ocmodrf_mod *p : {plain, tr, ex}) cm_free_ocmodrf_mod_struct(&t.deal, p);
}

// Two reset months move redemption 2's date; a lookup sees only the months before its period.
TEST(DrsForecastList, RedemptionDatesFromEarlierMonths) {
  TestDeal t;
  // The count sizes each month's date table. Redemption numbers start at 1, so two redemptions
  // need three slots and slot 0 stays at -999.
  t.deal.items.records.n_optredeems = 2;
  cmodrfp_list &list = t.deal.cmo_drf_list;
  // The months are set up as 8, 4, 6 on purpose: which date wins must depend on the period, not on
  // the order of the calls.
  cm_setup_drs_fcast_optredeem(&t.deal, *cm_find_cmodrfp(list, 8, 1), {2, 20300115});
  cm_setup_drs_fcast_optredeem(&t.deal, *cm_find_cmodrfp(list, 4, 1), {2, 20290115});
  cm_setup_drs_fcast_optredeem(&t.deal, *cm_find_cmodrfp(list, 6, 1), {1, 20280115});
  EXPECT_EQ(cm_find_cmodrfp(list, 6, 0)->drf_optrw_dates,
            (std::vector<int32_t>{-999, 20280115, -999}));
  // Month 8 holds no date for redemption 1, so a lookup from period 9 passes over its -999 and
  // takes month 6's 20280115. For redemption 2 the same lookup stops at month 8's 20300115. Number
  // 3 lies past the end of the tables and must not be read.
  struct Case {
    int32_t period, optr_no, expected;
    const char *why;
  } cases[] = {
      {4, 2, 20270115, "no earlier month: the date stays"},
      {5, 2, 20290115, "the April month"},
      {8, 2, 20290115, "a month's own period does not count"},
      {9, 2, 20300115, "the later month wins"},
      {9, 1, 20280115, "another redemption's own month"},
      {9, 3, 20270115, "a number no table holds"},
  };
  for (const Case &c : cases) {
    // The date goes in as the redemption's current one and is overwritten only when an earlier
    // month has one, so 20270115 coming back means that nothing applied.
    int32_t date = 20270115;
    cmo_optredeem o;
    o.optr_no = c.optr_no;
    cm_get_drs_info_optrw_date(&t.deal, &date, c.period, &o);
    EXPECT_EQ(date, c.expected) << c.why;
  }
}

// A reset month is written with day 00. March 2024 gives 1 April, and December has to carry into
// the next year: 20241200 becomes 20250101.
TEST(DrsForecastText, NextStageDateIsTheFirstOfTheFollowingMonth) {
  EXPECT_EQ(cm_drsf_nextstage_date(20240300), 20240401);
  EXPECT_EQ(cm_drsf_nextstage_date(20241200), 20250101);
}

TEST(DrsForecastText, TrancheLines) {
  // Every field starts at its "not given" marker, so each case below prints only what it sets
  // itself.
  auto mod = [] {
    ocmodrf_mod_tranche m{-999, -1e-20, 0, -1e-20, -999, -1e-20, -1e-20, 0, nullptr};
    return m;
  };
  ocmodrf_mod_tranche none = mod(), fixed = mod(), margin = mod(), all = mod();
  fixed.ocmodrfm_tr_fixed_rate = 5.25;
  margin.ocmodrfm_tr_float_margin = 1.5;
  // The number 3 only says that an index is given; the text shows the index name passed by the
  // caller.
  all.ocmodrfm_tr_float_indexno = 3;
  all.ocmodrfm_tr_float_margin = 0.125;
  all.ocmodrfm_tr_float_floor = 2;
  // The floating flag decides which fields count: a fixed rate is dropped for a floater. The
  // COUPON_INDEX_FLOOR part shows up in the full case but not with the margin alone.
  struct Case {
    const ocmodrf_mod_tranche *m;
    bool floating;
    const char *expected, *why;
  } cases[] = {
      {&none, false, "NEXTSTAGE 20240401", "nothing set: the bare line"},
      {&none, true, "NEXTSTAGE 20240401", "nothing set on a floater"},
      {&fixed, false, "NEXTSTAGE 20240401 COUPON_FIX 5.25", "a fixed rate"},
      {&fixed, true, "NEXTSTAGE 20240401", "a fixed rate does not apply to a floating coupon"},
      {&margin, true, "NEXTSTAGE 20240401 COUPON_MARGIN 1.5", "the margin alone"},
      {&all, true,
       "NEXTSTAGE 20240401 COUPON_INDEX LIBOR_1 COUPON_MARGIN 0.125 COUPON_FLOOR 2 "
       "COUPON_INDEX_FLOOR NA",
       "index, margin and floor"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cm_drsf_tranche_line(*c.m, 20240300, c.floating, "LIBOR_1"), c.expected) << c.why;
}

// The numbers are written in the order they are passed, and the formula follows the wrapper call
// unchanged. The comparison is exact, so a single blank after the semicolon would fail.
TEST(DrsForecastText, WrappersKeepTwoBlanksAfterTheSemicolon) {
  EXPECT_EQ(cm_drsf_trigger_wrapper_text(4, "COLL_BAL * 0.2"),
            "DRSF_INFO(\"TRIGGER_TARGETVAL\",4);  COLL_BAL * 0.2");
  EXPECT_EQ(cm_drsf_expense_wrapper_text(2, 1, "100"), "DRSF_INFO(\"EXPENSE_EXPRVAL\",2,1);  100");
}

TEST(DrsForecastText, CollateralRulesWithoutReinvestingGroupsHoldEverything) {
  // The target 5e6 must be printed as 5000000, without an exponent. In the generated rules a
  // COLL_BAL of 5200000 gives a ceiling of 200000 and nothing to reinvest; a COLL_BAL of 4900000
  // gives a ceiling of 0 and 100000 to reinvest, all of it held because no group can take it.
  const std::string s = cm_drsf_collat_rules_text(5e6, {});
  EXPECT_EQ(s, "----------------------------- \n"
               "SUBJECT TO : CEILING ( (MAX(0, (COLL_BAL - 5000000))) ) \n"
               "       PAY : NEGATIVE RECOLLAT ( 0 ) \n"
               "----------------------------- \n"
               "-----------------------------\n"
               "CALCULATE : #DRS___REINV_AMT = MAX(0, (5000000 - COLL_BAL))\n"
               "CALCULATE : #DRS___HOLD_AMT = #DRS___REINV_AMT\n"
               "-----------------------------\n");
}

TEST(DrsForecastText, CollateralRulesSplitByGroupWeight) {
  // Take RPCT1 = 30 at price 0.5 and RPCT2 = 20 at price 1. The weights are 60 and 20, their sum
  // 80, and the percentages add up to 50. Group 1 gets 60/80 * 50% = 37.5% of the amount, group 2
  // gets 12.5%, and 50% is held, so the parts add up to the whole.
  const std::string s =
      cm_drsf_collat_rules_text(100, {{1, "RPCT1", "RPX1", "T1"}, {2, "RPCT2", "1", "T2"}});
  // Each fragment is searched for by itself, so text between fragments is not pinned down. The
  // second one spans three lines and so also fixes their order: the group weights come before the
  // sums that use them.
  for (const char *line : {
           "CALCULATE : #DRS___PCT_PRICE_GRP_1 = RPCT1 / RPX1 \n",
           "CALCULATE : #DRS___PCT_PRICE_GRP_2 = RPCT2 / 1 \n"
           "CALCULATE : #DRS___SUM_PCT_PRICE = #DRS___PCT_PRICE_GRP_1 + #DRS___PCT_PRICE_GRP_2\n"
           "CALCULATE : #DRS___SUM_PCT = RPCT1 + RPCT2\n",
           "CALCULATE : #DRS___HOLD_AMT = #DRS___REINV_AMT * (1 - #DRS___SUM_PCT/100)\n",
           "CALCULATE : #DRS___REINV_AMT_GRP_2 = (#DRS___PCT_PRICE_GRP_2 / #DRS___SUM_PCT_PRICE * "
           "#DRS___SUM_PCT/100) * #DRS___REINV_AMT \n",
           "FROM : NOWHERE ( #DRS___REINV_AMT_GRP_1 ) \n PAY : BUY_COLLAT ( \"T1\" REINV_END_DATE "
           "NONE, TBA, 100. ) \n",
       })
    EXPECT_NE(s.find(line), std::string::npos) << line;
}

// A CDO deal paying monthly from January 2024, with two tranches (the second with two blocks),
// one trigger with a target formula, one redemption with a date and one expense with a MISCVAL.
struct CdoDeal {
  // The deal and the block chains hold addresses of this object's own members, so a CdoDeal has to
  // stay where it was built and must not be copied.
  TestDeal t;
  char formula[2] = "x"; // stands for a parsed expression; only its presence is checked
  block b1, b2a, b2b;
  // Tranche 2's chain starts at l2a and goes on to l2b. That second link is what makes it a
  // multi-block tranche, which resets refuse.
  trblk l1{nullptr, 1, &b1}, l2b{nullptr, 3, &b2b}, l2a{&l2b, 2, &b2a};
  tranche t1, t2;
  cmo_trigger trig;
  cmo_optredeem optr;
  cmo_expense exp;
  cmo_exp_miscval mv;
  // Backing storage for the record handed out last: mods holds the modifications and ptrs the
  // addresses of its elements.
  std::vector<ocmodrf_mod> mods;
  std::vector<ocmodrf_mod *> ptrs;

  CdoDeal() {
    cmo &d = t.deal;
    d.deal_category = CMO_CATEGORY_WL;
    d.hdr.asset_types = {20}; // CDO
    // The anchor makes January 2024 period 1, so April is period 4. With startper 3, March is the
    // first month that may be reset and February is refused.
    d.clock.curper_anchor_date = 20240125;
    d.clock.startper = 3;
    // First payment in period 1 and then every third month gives pay periods 1, 4, 7 and so on.
    // April can therefore take a tranche reset, and May cannot.
    b1.b_first_pay_per = 1;
    b1.blk_base_stage.stage_freq = 3;
    b1.blk_cur_freq = 3;
    t1.t_trno = 1;
    t1.t_blocks = &l1;
    t1.t_next = &t2;
    t2.t_trno = 2;
    t2.t_blocks = &l2a;
    std::snprintf(t2.t_name.text, sizeof t2.t_name.text, "A2");
    d.items.cmo_trp_list = &t1;
    d.items.cmo_ntranches = 2;
    trig.trig_no = 1;
    trig.trig_name = const_cast<char *>("OC_TEST");
    // Only the trigger gets a formula. The expense and its MISCVAL are left without one, which the
    // refusals of formula overrides depend on.
    trig.trig_targetval_expr = formula;
    d.items.triggers = &trig;
    d.items.n_triggers = 1;
    optr.optr_no = 1;
    optr.date = 20300115;
    d.items.records.optredeems = &optr;
    d.items.records.n_optredeems = 1;
    exp.exp_no = 1;
    std::snprintf(exp.exp_name.text, sizeof exp.exp_name.text, "SENFEE");
    mv.emv_name = const_cast<char *>("RATE");
    mv.emv_no = 1;
    exp.exp_miscvals = &mv;
    exp.exp_nmiscvals = 1;
    d.items.cmo_expenses = &exp;
    // The highest expense number bounds the valid ones, so expense 2 is refused.
    d.items.cmo_max_expno = 1;
  }
  // Members are destroyed in reverse order of declaration, so t goes last, after the items its
  // deal points to. Clearing the pointers first leaves the deal no way to reach items that are
  // already gone.
  ~CdoDeal() { // the items are the fixture's own
    cmo &d = t.deal;
    d.items.cmo_trp_list = nullptr;
    d.items.triggers = nullptr;
    d.items.records.optredeems = nullptr;
    d.items.cmo_expenses = nullptr;
  }
  // The caller's record of a reset in `date` with the modifications given.
  ocmodrf record(std::vector<ocmodrf_mod> m, int32_t date = 20240400) {
    // The modifications must be in place before the addresses are taken, and old addresses are
    // dropped because the move replaces the vector's storage. The returned record points into mods
    // and ptrs, so it is valid only until the next call of record or check.
    mods = std::move(m);
    ptrs.clear();
    for (ocmodrf_mod &x : mods) ptrs.push_back(&x);
    return ocmodrf{date, static_cast<int32_t>(ptrs.size()), ptrs.data()};
  }
  // Validates a reset in `date` with the modifications given.
  std::string check(std::vector<ocmodrf_mod> m, int32_t date = 20240400,
                    const cmodrfp *list = nullptr) {
    const ocmodrf rec = record(std::move(m), date);
    std::string message;
    const int refused = cm_validate_user_ocmodrfp(&t.deal, list, &rec, message, 0);
    // A refusal must come with a message and an acceptance without one. Tests can then compare one
    // string, where "" means accepted.
    EXPECT_EQ(refused != 0, !message.empty());
    return refused ? message : "";
  }
};

// With only a number given, the balance, rate, index, margin and floor all carry their "not given"
// markers and there is no schedule.
ocmodrf_mod tranche_mod(int32_t trno, double bal = -1e-20, int32_t coupon = 1,
                        double rate = -1e-20, int32_t index = -999) {
  ocmodrf_mod m{OCMODRF_MOD_TYPE_TRANCHE, {}};
  m.u.ocmodrf_mod_tranche = {trno, bal, coupon, rate, index, -1e-20, -1e-20, 0, nullptr};
  return m;
}
ocmodrf_mod trigger_mod(int32_t no) {
  ocmodrf_mod m{OCMODRF_MOD_TYPE_TRIGGER, {}};
  m.u.ocmodrf_mod_trigger = {no, 0.5};
  return m;
}
ocmodrf_mod optr_mod(int32_t no, int32_t date) {
  ocmodrf_mod m{OCMODRF_MOD_TYPE_OPTREDEEM, {}};
  m.u.ocmodrf_mod_optredeem = {no, date};
  return m;
}
// A null miscval addresses the expense itself, a name addresses that MISCVAL of it. The payments
// are borrowed, so the caller's array must outlive the record's use.
ocmodrf_mod expense_mod(int32_t no, const char *miscval, const char *expr,
                        double *pays = nullptr, int32_t n = 0) {
  ocmodrf_mod m{OCMODRF_MOD_TYPE_EXPENSE, {}};
  m.u.ocmodrf_mod_expense = {no, const_cast<char *>(miscval), const_cast<char *>(expr), n, pays};
  return m;
}
// Both dates are "not given", so the modification is valid but changes nothing.
ocmodrf_mod deal_mod() {
  ocmodrf_mod m{OCMODRF_MOD_TYPE_DEAL, {}};
  m.u.ocmodrf_mod_deal = {-999, -999};
  return m;
}
ocmodrf_mod collat_mod(double bal) {
  ocmodrf_mod m{OCMODRF_MOD_TYPE_COLLAT, {}};
  m.u.ocmodrf_mod_collat = {bal};
  return m;
}

TEST(DrsForecastValidation, TheRecordAndItsMonth) {
  CdoDeal d;
  EXPECT_EQ(d.check({trigger_mod(1)}), "");
  EXPECT_EQ(d.check({trigger_mod(1)}, 20240415), "ocmodrf_reset_date (20240415) must have DD = 0");
  // February 2024 is period 2, one before the deal's first forecast period.
  EXPECT_EQ(d.check({trigger_mod(1)}, 20240200),
            "month for ocmodrf_reset_date (20240200) is before first FCAST month");
  EXPECT_EQ(d.check({}), "ocmodrf_n_modp must be > 0");
  ocmodrf_mod bad{9, {}};
  EXPECT_EQ(d.check({trigger_mod(1), bad}), "invalid ocmodrf_mod_type (9)");
  cmodrfp_list list;
  // An entry for the period is enough to make the month count as taken; it needs no modifications.
  cm_find_cmodrfp(list, 4, 1); // April 2024 is period 4
  EXPECT_EQ(d.check({trigger_mod(1)}, 20240400, list.get()),
            "RESET FCAST for month (202404) already setup");
  // A null entry in the list of modifications.
  std::string message;
  // Built by hand because record() takes modifications by value and so cannot produce a null
  // entry.
  ocmodrf_mod *none[] = {nullptr};
  const ocmodrf rec{20240400, 1, none};
  EXPECT_EQ(cm_validate_user_ocmodrfp(&d.t.deal, nullptr, &rec, message, 0), 1);
  EXPECT_EQ(message, "ocmodrf_v_modp[0] must be not null");
}

TEST(DrsForecastValidation, OnlyCdoDeals) {
  CdoDeal d;
  d.t.deal.hdr.asset_types = {17}; // CLO is not the asset type the test asks for
  // The deal kind is tested before the day of the reset date.
  EXPECT_EQ(d.check({trigger_mod(1)}, 20240415), "RESET FCAST only allowed for CDO/CLO");
  std::string message;
  const ocmodrf rec{0, 0, nullptr};
  // With a last argument of 1, a deal of the wrong kind is refused as well; only the return value
  // is checked here.
  EXPECT_EQ(cm_validate_user_ocmodrfp(&d.t.deal, nullptr, &rec, message, 1), 1);
}

TEST(DrsForecastValidation, Modifications) {
  CdoDeal d;
  double pays[] = {1.0};
  // Duplicates are found even with another type in between, as with tranche 1 on both sides of a
  // trigger. For expenses the key is the number together with the MISCVAL name, so expense 1 and
  // its RATE may both be changed in one reset. Payments need a count and a vector together, and
  // neither a MISCVAL nor a parsed expense may have them.
  struct Case {
    std::vector<ocmodrf_mod> mods;
    const char *expected;
  } cases[] = {
      {{deal_mod(), deal_mod()}, "multiple ocmodrf_mod_deal not expected"},
      {{tranche_mod(0)}, "invalid ocmodrfm_tr_trno (0)"},
      {{tranche_mod(3)}, "invalid ocmodrfm_tr_trno (3)"},
      {{tranche_mod(1, 10), trigger_mod(1), tranche_mod(1)},
       "multiple ocmodrf_mod_tranche with same trno (1) not expected"},
      {{tranche_mod(2)}, "ocmodrf_mod_tranche for multi-block tranche not supported (A2)"},
      {{tranche_mod(1, -5)}, "invalid ocmodrfm_tr_balance (-5.00)"},
      {{tranche_mod(1, 10, 4)}, "invalid ocmodrfm_tr_coupon_type (4)"},
      {{tranche_mod(1, 10, 1, -0.5)}, "invalid ocmodrfm_tr_fixed_rate (-0.50)"},
      {{tranche_mod(1, 10, 2)},
       "OCMODRFM_TR_COUPON_TYPE_FLOAT must have valid ocmodrfm_tr_float_indexno (-999)"},
      {{tranche_mod(1, 10, 2, -1e-20, 5000)}, "invalid ocmodrfm_tr_float_indexno (5000)"},
      {{collat_mod(-1)}, "invalid ocmodrfm_collat_balance (-1.00)"},
      {{collat_mod(5), collat_mod(6)}, "multiple ocmodrf_mod_collat not expected"},
      {{trigger_mod(2)}, "invalid ocmodrfm_trigger_trigno (2)"},
      {{trigger_mod(1), trigger_mod(1)},
       "multiple ocmodrf_mod_trigger with same trigno (1) not expected"},
      {{optr_mod(0, 20300115)}, "invalid ocmodrfm_optredeem_optr_optrno (0)"},
      {{optr_mod(1, 0)}, "invalid ocmodrfm_optredeem_optrw_date (0)"},
      {{optr_mod(1, -999), optr_mod(1, 20310115)},
       "multiple ocmodrf_mod_optredeem with same optrno (1) not expected"},
      {{expense_mod(2, nullptr, nullptr)}, "invalid ocmodrfm_expense_expno (2)"},
      {{expense_mod(1, "FEE", nullptr)}, "invalid ocmodrfm_expense_miscval_name (FEE)"},
      {{expense_mod(1, nullptr, "100")}, "expense (SENFEE) has no formula"},
      {{expense_mod(1, "RATE", "0.5")}, "expense (SENFEE) MISCVAL (RATE) has no formula"},
      {{expense_mod(1, nullptr, nullptr, nullptr, 2)},
       "ocmodrfm_expense_n_payments not zero but ocmodrfm_expense_v_payments is null"},
      {{expense_mod(1, nullptr, nullptr, pays, 0)},
       "ocmodrfm_expense_n_payments must > 0 with ocmodrfm_expense_v_payments"},
      {{expense_mod(1, "RATE", nullptr, pays, 1)},
       "ocmodrfm_expense_v_payments not allowed for MISCVAL"},
      {{expense_mod(1, nullptr, nullptr, pays, 1)},
       "ocmodrfm_expense_v_payments only supported on expense created after parsing"},
      {{expense_mod(1, nullptr, nullptr), expense_mod(1, nullptr, nullptr)},
       "multiple ocmodrf_mod_expense with same expno (1) not expected"},
      {{expense_mod(1, "RATE", nullptr), expense_mod(1, "RATE", nullptr)},
       "multiple ocmodrf_mod_expense with same expno (1) (miscval_name: RATE) not expected"},
      {{expense_mod(1, "RATE", nullptr), expense_mod(1, nullptr, nullptr)}, ""},
      {{optr_mod(1, 20310115), trigger_mod(1), deal_mod(), collat_mod(0)}, ""},
  };
  // All cases run against the same deal, so validation must leave the deal unchanged for the later
  // cases to mean anything.
  for (const Case &c : cases) EXPECT_EQ(d.check(c.mods), c.expected);
}

// Tranche 1's block pays quarterly from period 1: April 2024 (period 4) is a pay month, May not.
TEST(DrsForecastValidation, TrancheResetMonthAndSchedule) {
  CdoDeal d;
  double sched[] = {100, 50, 0};
  ocmodrf_mod with_sched = tranche_mod(1, 100);
  // The count matches the three balances, so the refusal below concerns the kind of tranche and
  // not the shape of the schedule.
  with_sched.u.ocmodrf_mod_tranche.ocmodrfm_tr_n_balance_sched = 3;
  with_sched.u.ocmodrf_mod_tranche.ocmodrfm_tr_v_balance_sched = sched;
  ocmodrf_mod negative = tranche_mod(1, 100);
  negative.u.ocmodrf_mod_tranche.ocmodrfm_tr_n_balance_sched = -1;
  EXPECT_EQ(d.check({tranche_mod(1, 100)}), "");
  EXPECT_EQ(d.check({tranche_mod(1, 100)}, 20240500),
            "reset tranche on a non-payment month not supported (202405)");
  EXPECT_EQ(d.check({negative}), "ocmodrfm_tr_n_balance_sched can't be negative");
  // A parsed tranche is never one added as DRF_SUPER_SEN_X, even with a valid schedule.
  EXPECT_EQ(d.check({with_sched}), "ocmodrfm_tr_n_balance_sched/ocmodrfm_tr_v_balance_sched only "
                                   "allowed for ADDL_TRANCHE_DRF_SUPER_SEN_X");
  // The block becomes notional only now, since the checks above need an ordinary tranche. A
  // balance of 0 then counts as given and is refused, while the -1e-20 marker passes.
  d.b1.blk_notional = 1;
  std::snprintf(d.t1.t_name.text, sizeof d.t1.t_name.text, "IO");
  EXPECT_EQ(d.check({tranche_mod(1, 0)}),
            "ocmodrfm_tr_balance for notional tranche not supported (IO)");
  EXPECT_EQ(d.check({tranche_mod(1)}), "") << "a notional tranche keeps its balance";
}

// April and June set up: the deal modification moves the terminate date at once, the
// redemption takes each month's date from the month after it; a March reset becomes the head and
// takes over the dates saved before the first set-up; removal puts them back.
TEST(DrsForecastSetup, SetUpAppliesAndRemovalTakesBack) {
  CdoDeal d;
  cmo &deal = d.t.deal;
  ocmodrf_mod dates = deal_mod();
  dates.u.ocmodrf_mod_deal.ocmodrfm_deal_terminate_date = 20300125;
  std::string message;
  ocmodrf april = d.record({dates, optr_mod(1, 20280115)}, 20240400);
  ASSERT_EQ(cm_setup_drs_fcast(&deal, &april, message), 1) << message;
  EXPECT_EQ(deal.clock.terminate_date, 20300125);
  // Building June's record replaces the storage that April's record pointed into, so April's entry
  // has to live on its own copies from here on.
  ocmodrf june = d.record({optr_mod(1, 20290115)}, 20240600);
  ASSERT_EQ(cm_setup_drs_fcast(&deal, &june, message), 1) << message;
  ocmodrf again = d.record({optr_mod(1, 20310115)}, 20240400);
  // Set-up returns 0 on a refusal and 1 on success, the reverse of the validation call, where
  // nonzero means refused.
  EXPECT_EQ(cm_setup_drs_fcast(&deal, &again, message), 0);
  EXPECT_EQ(message, "RESET FCAST for month (202404) already setup");
  struct Case {
    int32_t period, expected;
    const char *why;
  } cases[] = {
      {4, 20300115, "the redemption's own date until April has passed"},
      {5, 20280115, "April's date"},
      {7, 20290115, "June's date wins"},
  };
  for (const Case &c : cases) {
    // Each lookup starts again from the redemption's own date, because set-up keeps the new dates
    // in the list and not in the redemption.
    int32_t date = d.optr.date;
    cm_get_drs_info_optrw_date(&deal, &date, c.period, &d.optr);
    EXPECT_EQ(date, c.expected) << c.why;
  }
  // March is period 3 and goes in ahead of April. By now the deal's terminate date is already
  // April's 20300125, so saving the current date in the new head would make removal restore the
  // wrong one. The head must take over the saved 0 instead.
  ocmodrf march = d.record({optr_mod(1, 20270115)}, 20240300);
  ASSERT_EQ(cm_setup_drs_fcast(&deal, &march, message), 1) << message;
  ASSERT_EQ(deal.cmo_drf_list->drf_per, 3);
  EXPECT_EQ(deal.cmo_drf_list->drf_saved_terminate_date, 0) << "the date before April's set-up";
  // April's entry now follows the head, and its first modification is the deal one.
  ocmodrf_mod_deal *copy = &deal.cmo_drf_list->drf_next->drf_v_mod[0]->u.ocmodrf_mod_deal;
  EXPECT_NE(copy, &d.mods[0].u.ocmodrf_mod_deal) << "the entry holds its own copies";
  cm_remove_drs_fcast(&deal);
  EXPECT_FALSE(deal.cmo_drf_list);
  EXPECT_EQ(deal.clock.terminate_date, 0) << "a terminate date the deal did not have goes too";
  // With the list empty, a lookup from period 9, later than every reset month, must leave the
  // redemption's own date alone.
  int32_t date = d.optr.date;
  cm_get_drs_info_optrw_date(&deal, &date, 9, &d.optr);
  EXPECT_EQ(date, d.optr.date);
}

// An IRR tranche takes a deal reset's fixed rate as its IRR's rate and block coupon, and its
// balance, each only when given.
TEST(DrsDealReset, IrrTranches) {
  struct Case {
    double rate, balance, rate_after, balance_after;
    const char *why;
  } cases[] = {
      {6.5, -1e-20, 6.5, 1000.0, "a rate alone"},
      {-1e-20, 400.0, 5.0, 400.0, "a balance alone"},
      {-1e-20, -1e-20, 5.0, 1000.0, "nothing given"},
  };
  for (const Case &c : cases) {
    cmo_irr irr;
    // The IRR's rate and its block's coupon start out equal and must move together: 6.5 replaces
    // both, and the marker leaves both at 5.0.
    irr.irr_rate = irr.irr_blk.blk_origcpn = 5.0;
    irr.irr_blk.blk_curbal = 1000.0;
    tranche t;
    t.t_irrp = &irr;
    const ocmodrf_mod_tranche m{1, c.balance, 0, c.rate, -999, -1e-20, -1e-20, 0, nullptr};
    // The deal argument is null, so these cases must be handled from the modification and the
    // tranche alone.
    cm_handle_ocmodrfm_irr_tranche(nullptr, m, &t);
    EXPECT_EQ(irr.irr_rate, c.rate_after) << c.why;
    EXPECT_EQ(irr.irr_blk.blk_origcpn, c.rate_after) << c.why;
    EXPECT_EQ(irr.irr_blk.blk_curbal, c.balance_after) << c.why;
  }
}

// The items of the CDO deal: one each of the deal and collateral items, tranche 1 (tranche 2 has
// two blocks), trigger 1, redemption 1 and expense 1; number 0 is refused for each numbered type.
TEST(DrsForecastQuery, AcceptedItemsAndRefusals) {
  CdoDeal d;
  cmop deal = &d.t.deal;
  ocmodrf_mod **out = nullptr;
  std::string message;
  // Type 0 with number -1 asks for everything that can be reset. Tranche 2 is left out without an
  // error here, though asking for it by number is refused, which leaves six records.
  ASSERT_EQ(cm_query_drs_fcast(deal, 0, -1, &out, message), 6) << message;
  std::vector<int32_t> types;
  for (int32_t i = 0; i < 6; ++i) types.push_back(out[i]->ocmodrf_mod_type);
  EXPECT_EQ(types, (std::vector<int32_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(out[1]->u.ocmodrf_mod_tranche.ocmodrfm_tr_coupon_type, 3) << "not reported";
  EXPECT_EQ(out[0]->u.ocmodrf_mod_deal.ocmodrfm_deal_reinv_end_date, -999) << "no REINVEST_END";
  EXPECT_EQ(out[2]->u.ocmodrf_mod_collat.ocmodrfm_collat_balance, -1e-20) << "no reinvestment";
  // Number -1 means all items of the type, so type 2 gives only tranche 1. Type 0 takes no
  // specific number. An accepted query has to clear the message, as redemption 1 shows by
  // following a refusal.
  struct Case {
    int32_t type, no, count;
    const char *message;
  } cases[] = {
      {2, -1, 1, ""},
      {2, 1, 1, ""},
      {2, 0, 0, "invalid ocmodrfm_tr_trno (0)"},
      {2, 2, 0, "ocmodrf_mod_tranche for multi-block tranche not supported (A2)"},
      {2, 3, 0, "bad itemno (inpval_date) - 3"},
      {4, 0, 0, "invalid ocmodrfm_trigger_trigno (0)"},
      {5, 1, 1, ""},
      {6, 0, 0, "invalid ocmodrfm_expense_expno (0)"},
      {0, 2, 0, "bad itemno (inpval_date) - 2"},
      {9, 1, 0, "bad OCMODRF_MOD_TYPE - 9"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << "/" << c.no);
    // Cleared before each query so that a refusal is seen to leave it null, not holding the
    // previous case's records.
    out = nullptr;
    EXPECT_EQ(cm_query_drs_fcast(deal, c.type, c.no, &out, message), c.count);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(out != nullptr, c.count > 0);
    if (c.count && c.type) {
      EXPECT_EQ((*out)->ocmodrf_mod_type, c.type);
    }
  }
  // The deal keeps the latest message as well, here the one from the last case, so reordering the
  // cases changes what is expected.
  EXPECT_EQ(deal->cmo_cmodrfqp->last_message, "bad OCMODRF_MOD_TYPE - 9");
  // A deal of another kind refuses every query.
  d.t.deal.hdr.asset_types = {17};
  d.t.deal.items.n_triggers = 0; // the record is built again for the new count
  d.t.deal.items.triggers = nullptr;
  // Tranche 1 was accepted above, so this refusal comes from the changed asset type and not from
  // the item asked for.
  EXPECT_EQ(cm_query_drs_fcast(deal, 2, 1, &out, message), 0);
  EXPECT_EQ(message, "RESET FCAST only allowed for CDO/CLO");
}

} // namespace
