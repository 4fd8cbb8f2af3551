// Reset forecasts through request 230 on CDORESET (a CDO of two tranches with a dated call): a
// set-up that moves the terminate date and the call's date, the query of what may be modified,
// the in-progress question (231) and the removal that takes everything back.
#include <gtest/gtest.h>

#include <map>
#include <utility>
#include <string>

#include "api/addlinfo/addl_info.h"
#include "api/handle/opened_deal.h"
#include "api/handle/period_watch.h"
#include "api/ocmo_addl_info.h"
#include "api/ocmo_forecast.h"
#include "deal/items/blocks.h"
#include "api/foundation/entry_shell.h"
#include "clock/deal_clock.h"
#include "deal/items/deal_items.h"
#include "deal/items/expenses.h"
#include "deal/items/optredeem.h"
#include "deal/items/triggers.h"
#include "expr/parseval.h"
#include "parser/front/expr_eval.h"
#include "deal/items/record_vectors.h"
#include "deal/items/symvar_table.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/forecasts/drs_deal_reset.h"
#include "payment/forecasts/drs_forecast_list.h"
#include "payment/forecasts/drs_forecast_setup.h"
#include "payment/forecasts/drs_forecast_validation.h"

namespace {

const std::string kDirs = std::string(OCMO_TEST_DATA) + "/payment/forecasts " +
                          std::string(OCMO_TEST_DATA) + "/payment/forecasts";

struct CdoReset : OpenedDeal {
  CdoReset() : OpenedDeal("CDORESET", kDirs) {}
  OCMO_ADDL_INFO &info() { return *cm_addlinfo_record_of(h); }
  // Request 230 or 231 with the inputs given; the request's return.
  int ask(int type, int no, void *ptr = nullptr, int32_t in_int = 0, int32_t in_date = 0) {
    OCMO_ADDL_INFO &i = info();
    i.inpval_int = in_int;
    i.inpval_date = in_date;
    i.inpval_dbl = 0.0;
    i.inpval_str = nullptr;
    i.inpval_ptr = ptr;
    return ocmo_addl_info(h, type, no);
  }
  // Request 230 with a reset in `date` of the one modification; its answer (retval_int), -1 when
  // the request failed.
  int32_t reset(ocmodrf_mod m, int32_t date) {
    ocmodrf_mod *mods[] = {&m};
    ocmodrf rec{date, 1, mods};
    return ask(OCMOADDLINFO_DRS_FCAST, 0, &rec) == 0 ? info().retval_int : -1;
  }
  // The value of the expression in period `period` (the deal's period is put back after).
  double value_in(exprp e, int32_t period) {
    const int32_t saved = deal()->curper;
    deal()->curper = period;
    double value = 0.0;
    const int rc = ocmo_entry(h, "OCMO_TEST", [&] { value = cm_eval_expr(deal(), e); });
    deal()->curper = saved;
    EXPECT_EQ(rc, 0) << last_error();
    return value;
  }
  std::string msg() {
    const char *m = info().retval_msg;
    const std::string s = m ? m : "";
    return s.substr(0, std::min(s.find('\n'), s.find(", (at time ")));
  }
};

TEST(DrsForecastRequest, SetUpQueryAndRemoval) {
  CdoReset d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  const optrp call = cm_optrno_to_optrp(d.deal(), 1);
  ASSERT_NE(call, nullptr);
  const int32_t terminate_before = d.deal()->clock.terminate_date;

  // The query: the deal item, tranches 1 and 2, the collateral item, the trigger, the call and
  // the fee.
  ASSERT_EQ(d.ask(OCMOADDLINFO_DRS_FCAST, 0, nullptr, 0, -1), 0) << d.msg();
  EXPECT_EQ(d.info().retval_int, 7);
  ASSERT_EQ(d.ask(OCMOADDLINFO_DRS_FCAST, 0, nullptr, OCMODRF_MOD_TYPE_OPTREDEEM, 1), 0);
  ASSERT_EQ(d.info().retval_int, 1);
  const auto *items = reinterpret_cast<ocmodrf_mod **>(d.info().retval_vptr);
  EXPECT_EQ(items[0]->u.ocmodrf_mod_optredeem.ocmodrfm_optredeem_optr_optrno, 1);
  ASSERT_EQ(d.ask(OCMOADDLINFO_DRS_FCAST, 0, nullptr, OCMODRF_MOD_TYPE_EXPENSE, 2), 0);
  EXPECT_EQ(d.info().retval_int, 0);
  EXPECT_EQ(d.msg(), "bad itemno (inpval_date) - 2");

  ocmodrf_mod dates{OCMODRF_MOD_TYPE_DEAL, {}};
  dates.u.ocmodrf_mod_deal = {20320125, -999};
  ocmodrf_mod redeem{OCMODRF_MOD_TYPE_OPTREDEEM, {}};
  redeem.u.ocmodrf_mod_optredeem = {1, 20280125};
  ocmodrf_mod *mods[] = {&dates, &redeem};
  ocmodrf rec{20250600, 2, mods};
  ASSERT_EQ(d.ask(OCMOADDLINFO_DRS_FCAST, 0, &rec), 0) << d.msg();
  EXPECT_EQ(d.info().retval_int, 1) << d.msg();
  EXPECT_EQ(d.deal()->clock.terminate_date, 20320125);
  const int32_t june = d.deal()->cmo_drf_list->drf_per;
  int32_t date = call->date;
  cm_get_drs_info_optrw_date(d.deal(), &date, june + 1, call);
  EXPECT_EQ(date, 20280125);
  ASSERT_EQ(d.ask(OCMOADDLINFO_DRS_FCAST, 0, &rec), 0);
  EXPECT_EQ(d.info().retval_int, 0);
  EXPECT_EQ(d.msg(), "RESET FCAST for month (202506) already setup");

  ASSERT_EQ(d.ask(OCMOADDLINFO_DRS_FCAST_ACTIVE, 0), 0) << d.msg();
  EXPECT_EQ(d.info().retval_int, 0) << "no entry is being applied";

  ASSERT_EQ(d.ask(OCMOADDLINFO_DRS_FCAST, 1), 0) << d.msg();
  EXPECT_FALSE(d.deal()->cmo_drf_list);
  EXPECT_EQ(d.deal()->clock.terminate_date, terminate_before);
  date = call->date;
  cm_get_drs_info_optrw_date(d.deal(), &date, june + 1, call);
  EXPECT_EQ(date, call->date);
}

// A fixed coupon of 7.25 for tranche A from June 2025 on: its block pays 5 through the June
// payment and 7.25 from July; after removal the block pays 5 throughout.
TEST(DrsForecastRequest, TrancheCouponFromTheMonthAfterTheReset) {
  CdoReset d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  ocmodrf_mod coupon{OCMODRF_MOD_TYPE_TRANCHE, {}};
  coupon.u.ocmodrf_mod_tranche = {1, -1e-20, OCMODRFM_TR_COUPON_TYPE_FIXED, 7.25, -999, -1e-20,
                                  -1e-20, 0, nullptr};
  ocmodrf_mod *mods[] = {&coupon};
  ocmodrf rec{20250600, 1, mods};
  ASSERT_EQ(d.ask(OCMOADDLINFO_DRS_FCAST, 0, &rec), 0) << d.msg();
  ASSERT_EQ(d.info().retval_int, 1) << d.msg();
  const blkp a = d.deal()->items.cmo_blkp_list;
  ASSERT_NE(a->blk_base_stage.stage_next, nullptr);
  const stage &added = *a->blk_base_stage.stage_next;
  EXPECT_EQ(added.stage_inserted, 1);
  EXPECT_EQ(added.stage_start_date, 20250701);
  EXPECT_EQ(added.stage_fix_rate, 7.25);

  const auto coupons = [&] {
    std::map<int32_t, double> by_date;
    run_watching_periods(d, 6.0, [&](cmop deal, int32_t) {
      by_date[deal->curdate] = deal->items.cmo_blkp_list->blk_curcpn;
    });
    EXPECT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
    return by_date;
  };
  for (const auto &[date, cpn] : coupons()) {
    SCOPED_TRACE(date);
    EXPECT_EQ(cpn, date / 100 >= 202507 ? 7.25 : 5.0);
  }
  ASSERT_EQ(d.ask(OCMOADDLINFO_DRS_FCAST, 1), 0) << d.msg();
  EXPECT_EQ(a->blk_base_stage.stage_next, nullptr) << "the forecast stage is gone";
  for (const auto &[date, cpn] : coupons()) EXPECT_EQ(cpn, 5.0) << date;
}

// The OC trigger's target of 1.2 becomes 0.9 after June 2025 and 0.8 after September; removal
// puts the parsed target back.
TEST(DrsForecastRequest, TriggerTargetsFromTheMonthsAfterTheirResets) {
  CdoReset d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  cmo_trigger *oc = cm_trigno_p(d.deal(), 1);
  ASSERT_NE(oc, nullptr);
  const exprp parsed = oc->trig_targetval_expr;
  for (const auto &[date, target] : {std::pair{20250600, 0.9}, std::pair{20250900, 0.8}}) {
    ocmodrf_mod m{OCMODRF_MOD_TYPE_TRIGGER, {}};
    m.u.ocmodrf_mod_trigger = {1, target};
    ASSERT_EQ(d.reset(m, date), 1) << d.msg();
  }
  EXPECT_EQ(expr_get_origexpr(oc->trig_targetval_expr), parsed) << "the wrappers do not nest";
  const int32_t june = cm_deal_paydate_to_curper(d.deal(), 20250600);
  const int32_t september = cm_deal_paydate_to_curper(d.deal(), 20250900);
  struct Case {
    int32_t period;
    double expected;
  } cases[] = {{june - 1, 1.2}, {june, 1.2}, {june + 1, 0.9}, {september, 0.9},
               {september + 1, 0.8}, {september + 30, 0.8}};
  for (const Case &c : cases)
    EXPECT_DOUBLE_EQ(d.value_in(oc->trig_targetval_expr, c.period), c.expected) << c.period;
  ASSERT_EQ(d.ask(OCMOADDLINFO_DRS_FCAST, 1), 0) << d.msg();
  EXPECT_EQ(oc->trig_targetval_expr, parsed);
}

// The fee of 300 becomes 450 after June 2025; a September reset wraps the formula again without
// a new one, so the fee stays 450; an unknown MISCVAL name is refused by the checks. Removal puts
// the parsed formula back.
TEST(DrsForecastRequest, ExpenseFormulaReplacedFromTheMonthAfterTheReset) {
  CdoReset d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  expp fee = cm_expno_expp(d.deal(), 1, 0);
  ASSERT_NE(fee, nullptr);
  const exprp parsed = fee->exp_formula;
  std::string formula = "300 * 1.5";
  for (const auto &[date, text] : {std::pair{20250600, formula.data()},
                                   std::pair{20250900, static_cast<char *>(nullptr)}}) {
    ocmodrf_mod m{OCMODRF_MOD_TYPE_EXPENSE, {}};
    m.u.ocmodrf_mod_expense = {1, nullptr, text, 0, nullptr};
    ASSERT_EQ(d.reset(m, date), 1) << d.msg();
  }
  formula = "0"; // the caller's text may change after set-up
  EXPECT_EQ(expr_get_origexpr(fee->exp_formula), parsed) << "the wrappers do not nest";
  const int32_t june = cm_deal_paydate_to_curper(d.deal(), 20250600);
  const int32_t september = cm_deal_paydate_to_curper(d.deal(), 20250900);
  struct Case {
    int32_t period;
    double expected;
  } cases[] = {{june, 300.0}, {june + 1, 450.0}, {september + 1, 450.0}};
  for (const Case &c : cases)
    EXPECT_DOUBLE_EQ(d.value_in(fee->exp_formula, c.period), c.expected) << c.period;
  ocmodrf_mod unknown{OCMODRF_MOD_TYPE_EXPENSE, {}};
  unknown.u.ocmodrf_mod_expense = {1, const_cast<char *>("RATE"), nullptr, 0, nullptr};
  EXPECT_EQ(d.reset(unknown, 20251200), 0);
  EXPECT_EQ(d.msg(), "invalid ocmodrfm_expense_miscval_name (RATE)");
  ASSERT_EQ(d.ask(OCMOADDLINFO_DRS_FCAST, 1), 0) << d.msg();
  EXPECT_EQ(fee->exp_formula, parsed);
}

// Tranche A's balance set to 2,000,000 in June 2025: its block ends June at that balance (the
// rules have paid it before), the change going into the block's period adjustment; later
// periods pay it down from there. Removal gives back the run without it.
TEST(DrsForecastRequest, TrancheBalanceTakesEffectInTheResetMonth) {
  CdoReset d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  const auto balances = [&] {
    std::map<int32_t, std::pair<double, double>> by_date; // A's balance and period adjustment
    run_watching_periods(d, 6.0, [&](cmop deal, int32_t) {
      const blkp a = deal->items.cmo_blkp_list;
      by_date[deal->curdate / 100] = {a->blk_curbal, a->blk_per_adj_amt};
    });
    EXPECT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
    return by_date;
  };
  const auto base = balances();
  ocmodrf_mod m{OCMODRF_MOD_TYPE_TRANCHE, {}};
  m.u.ocmodrf_mod_tranche = {1, 2000000.0, OCMODRFM_TR_COUPON_TYPE_CURRENT, -1e-20, -999,
                             -1e-20, -1e-20, 0, nullptr};
  ASSERT_EQ(d.reset(m, 20250600), 1) << d.msg();
  const auto reset = balances();
  ASSERT_TRUE(base.count(202506) && base.count(202507));
  for (const auto &[month, bal] : reset) {
    SCOPED_TRACE(month);
    if (month < 202506) {
      EXPECT_EQ(bal.first, base.at(month).first);
    }
    if (month == 202506) {
      EXPECT_DOUBLE_EQ(bal.first, 2000000.0);
      EXPECT_NEAR(bal.second, base.at(month).first - 2000000.0, 1e-6)
          << "the adjustment takes the change with the opposite sign";
    }
  }
  EXPECT_LT(reset.at(202507).first, 2000000.0) << "paid down from the new balance";
  ASSERT_EQ(d.ask(OCMOADDLINFO_DRS_FCAST, 1), 0) << d.msg();
  for (const auto &[month, bal] : balances()) EXPECT_EQ(bal.first, base.at(month).first) << month;
}

// The tranche item of a deal reset, case by case on tranche B's block.
TEST(DrsForecastRequest, TrancheItemsOfADealReset) {
  CdoReset d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  cmop deal = d.deal();
  const trp b = cm_drsf_find_tranche(deal, 2);
  blkp block = cmo_link_blockp(deal, b->t_blocks);
  struct Case {
    double before, balance, adjustment;
    int32_t paid_down_after;
    const char *why;
  } cases[] = {
      {500.0, -1e-20, 0.0, 7, "a balance not given changes nothing"},
      {0.0, 500.0, -500.0, 1200, "a rise opens the tranche again"},
      {500.0, 200.0, 300.0, 7, "a fall leaves the paid-down period alone"},
  };
  for (const Case &c : cases) {
    block->blk_curbal = c.before;
    block->blk_per_adj_amt = 0.0;
    cm_tranche_marks(deal, b).paiddown_per = 7;
    ocmodrf_mod_tranche m{2, c.balance, OCMODRFM_TR_COUPON_TYPE_CURRENT, -1e-20, -999,
                          -1e-20, -1e-20, 0, nullptr};
    ASSERT_EQ(ocmo_entry(d.h, "OCMO_TEST", [&] { cm_handle_ocmodrfm_tranche(deal, m); }), 0)
        << d.last_error();
    EXPECT_DOUBLE_EQ(block->blk_curbal, c.balance == -1e-20 ? c.before : c.balance) << c.why;
    EXPECT_DOUBLE_EQ(block->blk_per_adj_amt, c.adjustment) << c.why;
    EXPECT_EQ(cm_tranche_marks(deal, b).paiddown_per, c.paid_down_after) << c.why;
  }
  ocmodrf_mod_tranche bad{9, 100.0, 0, -1e-20, -999, -1e-20, -1e-20, 0, nullptr};
  EXPECT_NE(ocmo_entry(d.h, "OCMO_TEST", [&] { cm_handle_ocmodrfm_tranche(deal, bad); }), 0);
  EXPECT_NE(d.last_error().find("Bad tranche# 9"), std::string::npos) << d.last_error();
}

// A collateral balance of 1,000,000,000 in June 2025 on a deal without reinvestment variables:
// nothing lies above it to sell, and the whole amount needed to reach it is held, so that the
// cash June's posting finds is that amount; the flag of request 231 is down again afterwards.
TEST(DrsForecastRequest, CollateralBalanceHoldsTheAmountNeededInTheResetMonth) {
  CdoReset d;
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  ocmodrf_mod m{OCMODRF_MOD_TYPE_COLLAT, {}};
  m.u.ocmodrf_mod_collat = {1e9};
  ASSERT_EQ(d.reset(m, 20250600), 1) << d.msg();
  const cmodrfp &entry = *d.deal()->cmo_drf_list;
  ASSERT_TRUE(entry.drf_collat_rules);
  ASSERT_NE(entry.drf_collat_rules->section, nullptr);
  std::map<int32_t, std::pair<double, double>> june; // cash and the held amount
  run_watching_periods(d, 6.0, [&](cmop deal, int32_t) {
    if (deal->curdate / 100 != 202506) return;
    const int32_t hold = cm_symvar_lookup(deal, "#DRS___HOLD_AMT");
    june[0] = {deal->items.rules.run.cmo_deal_cash,
               hold >= 0 ? cm_symvar_entry(deal, hold)->sv_value : -1.0};
    EXPECT_EQ(cm_drs_fcast_in_progress(deal), 0);
  });
  EXPECT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  ASSERT_EQ(june.size(), 1u);
  const auto [cash, held] = june[0];
  EXPECT_GT(held, 1e9 - 1e7) << "the collateral is well below the target";
  EXPECT_LT(held, 1e9);
  EXPECT_DOUBLE_EQ(cash, held);
  ASSERT_EQ(d.ask(OCMOADDLINFO_DRS_FCAST, 1), 0) << d.msg();
  EXPECT_FALSE(d.deal()->cmo_drf_list);
}

} // namespace
