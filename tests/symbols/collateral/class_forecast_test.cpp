// Class forecast values: the present value of a class's forecast checked by hand (at a plain
// spread and at a Treasury rate plus spread), the average life and the Treasury rate at it,
// the periods that give 0, the refused arguments, and the Treasury rounding and spread helpers.
#include "symbols/collateral/class_forecast.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "deal/items/classes.h"
#include "deal/items/deal_items.h"
#include "deal/runstate/index_subnames.h"
#include "deal/runstate/run_fixture.h"
#include "deal/runstate/treasury_rates.h"
#include "parser/front/expr_eval.h"
#include "parser/front/expr_prepare.h"
#include "symbols/collateral/coll_slots.h"
#include "symbols/functions/deal_callbacks.h"
#include "symbols/functions/general_family.h"

namespace {

using ::testing::HasSubstr;

// A deal with the default Treasury curve (3 months 1.0, 6 months 1.6, 2 years 2.0, ...) at
// collateral period 1, and one class whose "REMAIN_CF" forecast is 100, 100, 1100 over three
// months with an average life of 2 years.
struct ClassForecast : RunFixture {
  cmo_class cls;
  std::vector<double> cfs{0.0, 100.0, 100.0, 1100.0};
  void SetUp() override {
    RunFixture::SetUp();
    const struct {
      int32_t index;
      double value;
    } values[] = {{4, 1.0}, {13, 1.6}, {12, 2.0}, {6, 3.0}, {8, 4.0}, {15, 5.0}};
    for (const auto &v : values) deal->vindex_info[v.index]->cmi_init_value = v.value;
    deal->clock.startper = 1;
    deal->curper = 1;
    deal->clock.collatper = 1;
    ASSERT_EQ(d.run([&] { cmo_set_class_pvcf(deal, &cls, 1, nullptr, 0.0); }), 0) << d.msg();
    class_pvcf *rec = cls.class_pvcfp[1];
    rec->pv_cfs = cfs.data();
    rec->pv_ncfs = 3;
    rec->pv_avg_life = 2.0;
  }
  void TearDown() override {
    cls.class_pvcfp[1]->pv_cfs = nullptr;
    cm_free_class_pvcfs(deal, &cls);
  }
  double calc(int32_t cf, int32_t func, int32_t treas, int32_t round, double spread,
              int32_t mode = CMO_PV_CLASS_GENERIC_MODE) {
    double v = -1;
    EXPECT_EQ(d.run([&] { v = cmo_class_forecast_calc(deal, &cls, cf, func, treas, round, spread, mode); }), 0)
        << d.msg();
    return v;
  }
};

// PV = sum cf[k] / x^k with x = (1 + r/200)^(1/6), the monthly equivalent of a semi-annual rate
// r; the expected values are that sum worked out for the flows 100, 100, 1100.
TEST_F(ClassForecast, PresentValueCheckedByHand) {
  struct Case {
    int32_t func, treas, round;
    double spread, want;
    const char *reason;
  } cases[] = {
      {CMO_CLASS_FORECAST_PV, CMO_PV_TREAS_NA, 0, 600.0, 1282.3903154948034,
       "no Treasury rate: r = 600 / 100 = 6"},
      {CMO_CLASS_FORECAST_PV, CMO_PV_TREAS_MATUR, 1, 50.0, 1295.524845734631,
       "3-month Treasury 1.0 at the forecast's 3 periods, plus 0.5"},
      {CMO_CLASS_FORECAST_PV, CMO_PV_TREAS_NA, 0, 0.0, 1300.0,
       "CLASS_FORECAST \"PV\" discounts at 0: the plain sum"},
      {CMO_CLASS_FORECAST_WAL, CMO_PV_TREAS_NA, 0, 0.0, 2.0, "the forecast's average life"},
      {CMO_CLASS_FORECAST_TREAS_WAL, CMO_PV_TREAS_NA, 0, 0.0, 2.0,
       "the 2-year Treasury rate at the 2-year average life"},
  };
  for (const Case &c : cases)
    EXPECT_NEAR(calc(1, c.func, c.treas, c.round, c.spread), c.want, 1e-9) << c.reason;
}

TEST_F(ClassForecast, PeriodsThatGiveZero) {
  cls.class_pvcfp[1]->pv_avg_life = 0.0;
  EXPECT_EQ(calc(1, CMO_CLASS_FORECAST_TREAS_WAL, 0, 0, 0.0), 0.0) << "no Treasury term";
  cls.class_pvcfp[1]->pv_ncfs = 0;
  EXPECT_EQ(calc(1, CMO_CLASS_FORECAST_PV, 0, 0, 600.0), 0.0) << "a forecast without periods";
  cls.class_pvcfp[1]->pv_ncfs = 3;
  // The whole collateral's "PREPAYPENALTY" interest item (5 of group 0) decides PV_CLASS_PENALTY.
  static double penalty;
  cmo_coll_slots slots{};
  slots.cm_coll_i_misc_mb = [](cmop, int32_t code, int32_t g, int32_t, mb *) {
    return code == 5 && g == 0 ? penalty : -1.0;
  };
  deal->syms.coll_slots = &slots;
  penalty = 0.0004;
  EXPECT_EQ(calc(1, CMO_CLASS_FORECAST_PV, 0, 0, 600.0, CMO_PV_CLASS_PENALTY_MODE), 0.0)
      << "PV_CLASS_PENALTY in a period whose collateral collects no prepayment penalty";
  EXPECT_NEAR(calc(1, CMO_CLASS_FORECAST_PV, 0, 0, 600.0), 1282.3903154948034, 1e-9)
      << "PV_CLASS_GENERIC values the same period";
  penalty = 0.0005;
  EXPECT_NEAR(calc(1, CMO_CLASS_FORECAST_PV, 0, 0, 600.0, CMO_PV_CLASS_PENALTY_MODE),
              1282.3903154948034, 1e-9);
  deal->syms.coll_slots = nullptr;
  deal->run.class_pv_mode = 2;
  EXPECT_EQ(calc(1, CMO_CLASS_FORECAST_PV, 0, 0, 600.0), 0.0) << "inside the class projection";
  deal->run.class_pv_mode = 1;
  // A PV_CLASS_CALC_WHEN condition that is false this period: a warning muted below level 10.
  char when[] = "0";
  cls.pv_calc_when = when;
  cls.pv_calc_when_state = 1;
  EXPECT_EQ(calc(1, CMO_CLASS_FORECAST_PV, 0, 0, 600.0), 0.0);
  cls.pv_calc_when_state = 2;
  EXPECT_NEAR(calc(1, CMO_CLASS_FORECAST_PV, 0, 0, 600.0), 1282.3903154948034, 1e-9)
      << "true this period: valued";
  cls.pv_calc_when = nullptr;
}

TEST_F(ClassForecast, RefusedArguments) {
  struct Case {
    int32_t cf, func, treas, round;
    const char *message;
  } cases[] = {
      {3, 0, 0, 0, "CLASS_FORECAST()/PV_CLASS() does not support cf_type REINV"},
      {4, 0, 0, 0, "CLASS_FORECAST()/PV_CLASS() does not support cf_type WAC_OVER_REINV"},
      {5, 0, 0, 0, "Bad cf_type CLASS_FORECAST()/PV_CLASS() argument: 5"},
      {6, 0, 0, 0, "Bad cf_type CLASS_FORECAST()/PV_CLASS() argument: 6"},
      {-1, 0, 0, 0, "Bad cf_type CLASS_FORECAST()/PV_CLASS() argument: -1"},
      {2, 0, 0, 0, "CMO_CLASS_FORECAST_CALC: class_pvcfp[PREP_CF] not allocated for class "},
      {1, 3, 0, 0, "Bad func_type CLASS_FORECAST() argument: 3"},
      {1, 0, 6, 0, "Bad treas_type PV_CLASS() argument: 6"},
      {1, 0, 0, 5, "Bad round_type PV_POOL()/PV_CLASS()/CLASS_FORECAST() argument: 5"},
      // The would-be choices read the "WOULDBE_CF" forecast's life, which this class lacks.
      {1, 0, 3, 0, "CMO_CLASS_FORECAST_CALC: class_pvcfp[WOULDBE_CF] not allocated for class "},
  };
  for (const Case &c : cases) {
    EXPECT_NE(d.run([&] { cmo_class_forecast_calc(deal, &cls, c.cf, c.func, c.treas, c.round, 600.0,
                                                  CMO_PV_CLASS_GENERIC_MODE); }),
              0)
        << c.message;
    EXPECT_THAT(d.msg(), HasSubstr(c.message));
  }
}

TEST_F(ClassForecast, RoundingChoices) {
  // "NA" reads as "NEAREST"; FLOOR is never produced.
  const int32_t want[] = {CMO_TREAS_NEAREST, CMO_TREAS_NEAREST, CMO_TREAS_LONGER,
                          CMO_TREAS_INTERP_WHOLE_MONTHS, CMO_TREAS_INTERP};
  for (int32_t choice = 0; choice < 5; ++choice)
    EXPECT_EQ(cmo_get_treas_round_type(deal, choice), want[choice]) << choice;
}

// The deal-text functions reach the class through the expression-function evaluator: the class
// is written as minus its number and PV_CLASS's spread as an argument expression's number.
TEST_F(ClassForecast, DealTextFunctions) {
  cls.class_no = 1;
  deal->items.cmo_classp_list = &cls;
  deal->items.cmo_nclasses = 1;
  exprp spread = cm_pars_expr_str(deal, "600");
  char *tab[] = {nullptr, spread};
  deal->items.arg_expr_tab = tab;
  deal->items.arg_expr_n = 1;
  const int32_t start = cm_deal_names(deal).fcn_start_exp;
  const double forecast[] = {-1, 1, CMO_CLASS_FORECAST_WAL, 0};
  const double pv[] = {-1, 1, CMO_PV_TREAS_NA, 0, 1};
  double wal = -1, value = -1;
  ASSERT_EQ(d.run([&] {
    wal = cm_eval_fcn_exp(deal, spread, start + 53, forecast, 4, 0, 0);     // CLASS_FORECAST
    value = cm_eval_fcn_exp(deal, spread, start + 60, pv, 5, 0, 0);         // PV_CLASS_GENERIC
  }), 0) << d.msg();
  EXPECT_EQ(wal, 2.0);
  EXPECT_NEAR(value, 1282.3903154948034, 1e-9);
  deal->items.arg_expr_tab = nullptr;
  deal->items.arg_expr_n = 0;
  free_expr_unlink(spread);
  deal->items.cmo_classp_list = nullptr;
  deal->items.cmo_nclasses = 0;
}

// A spread above 30000 names deal schedule (spread - 30000 + 0.1, truncated), read at the
// period's pay date.
TEST_F(ClassForecast, ScheduleSpread) {
  cmo_sched one, two;
  one.s_no = 1;
  one.s_next = &two;
  two.s_no = 2;
  two.s_dates = {20240115, 20240215, 20240315};
  two.s_values = {10.0, 20.0, 30.0};
  deal->items.schedules = &one;
  deal->items.n_schedules = 2;
  deal->clock.curper_anchor_date = 20240115;
  double v = -1;
  ASSERT_EQ(d.run([&] { v = cmo_get_treas_spread(deal, nullptr, 2, 30001.95); }), 0) << d.msg();
  EXPECT_EQ(v, 20.0) << "30001.95 names schedule 2, read at 20240215";
  EXPECT_EQ(cmo_get_treas_spread(deal, nullptr, 2, 30000.0), 30000.0) << "30000 is a number";
  EXPECT_NE(d.run([&] { cmo_get_treas_spread(deal, nullptr, 2, 30003.0); }), 0);
  EXPECT_THAT(d.msg(), HasSubstr("Bad schedule # 3."));
  deal->items.schedules = nullptr;
  deal->items.n_schedules = 0;
}

} // namespace
