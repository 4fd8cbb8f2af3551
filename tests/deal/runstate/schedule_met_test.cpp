// The schedule-met test and forward settlement.
#include "deal/runstate/schedule_met.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "clock/clock_setup.h"
#include "clock/deal_clock.h"
#include "deal/items/item_model.h"
#include "deal/items/payrules.h"

namespace {

// A monthly clock paying on the 25th from January 2024, the run from period 1 to 12, settled in
// period 1, and a tranche A of two blocks paying from period 1.
struct SchedDeal : ItemModel {
  trp a;
  SchedDeal() {
    deal.clock.clock_first_paydate = 20240125;
    deal.clock.clock_months = 1;
    deal.clock.dci.dci_freq = 1;
    cm_setup_deal_abs_clock_info(&deal);
    deal.clock.startper = 1;
    deal.clock.endper = 12;
    deal.clock.settle_per = 1;
    a = add_tranche(1, "A", 2);
    a->t_settle_per = 1;
    a->t_n_cf_pers = 6;
    a->t_ref_bal = 1000.0;
  }
};

TEST(ScheduleMet, ComparisonAcrossPeriods) {
  // Scheduled principal amounts (kind 9152) by period; entry k of the principal vector is the
  // tranche's cash-flow period k.
  struct Case {
    int32_t kind;
    std::vector<double> values;    // by period 1..6
    std::vector<double> principal; // by cash-flow period 0..6
    int32_t expect;
    const char *reason;
  } cases[] = {
      {9152, {10, 10, 10, 10, 10, 10}, {0, 10, 30, 10, -10, 35, 10}, 2, "within 25.0 everywhere"},
      {9152, {10, 10, 10, 10, 10, 10}, {0, 10, 10, 35.01, 10, 10, 10}, 1, "off by 25.01"},
      {9152, {10, 10, 9999999.0, 10, 10, 10}, {0, 10, 10, 10, 10, 10, 10}, 1, "schedule ends early"},
      {9150, {900, 800, 700, 600, 500, 400}, {0, -900, 100, 100, 100, 100, 100}, 2, "balances"},
      {9151, {0.9, 0.8, 0.7, 0.6, 0.5, 0.4}, {0, -900, 100, 100, 100, 100, 100}, 2,
       "balances as factors of the reference balance"},
  };
  for (const Case &c : cases) {
    SchedDeal d;
    std::map<int32_t, double> by_date;
    for (size_t i = 0; i < c.values.size(); ++i)
      by_date[cm_curper_to_deal_paydate(&d.deal, static_cast<int32_t>(i) + 1)] = c.values[i];
    const auto value_at = [&](int32_t date) { return by_date.count(date) ? by_date[date] : 0.0; };
    EXPECT_EQ(check_against_sched_values(&d.deal, c.kind, value_at, c.principal.data(), d.a),
              c.expect)
        << c.reason;
  }
}

TEST(ScheduleMet, PeriodsBeforeTheStartSetThePreviousValueOnly) {
  SchedDeal d;
  d.deal.clock.settle_per = 0; // settlement state: period 0 (start period - 1)
  d.a->t_n_cf_pers = 2;
  d.a->t_settle_per = 0; // cash-flow period k = period + 1
  // Balances 1000 at period 0 (not compared), then 900 and 800.
  std::map<int32_t, double> v{{cm_curper_to_deal_paydate(&d.deal, 0), 1000.0},
                              {cm_curper_to_deal_paydate(&d.deal, 1), 900.0},
                              {cm_curper_to_deal_paydate(&d.deal, 2), 800.0}};
  const std::vector<double> principal{0, 0, 100, 100};
  EXPECT_EQ(check_against_sched_values(&d.deal, 9150, [&](int32_t date) { return v[date]; },
                                       principal.data(), d.a),
            2);
}

TEST(ScheduleMet, TheClockIsPutBackAlsoWhenAnErrorPasses) {
  SchedDeal d;
  d.deal.curper = 7;
  d.deal.curdate = 20240725;
  d.deal.clock.collatper = 7;
  schedp s = d.add_sched(1, "PAC", 9152);
  std::vector<double> principal(8, 0.0);
  EXPECT_EQ(check_against_sched_values(&d.deal, 9152, [](int32_t) { return 0.0; },
                                       principal.data(), d.a),
            2);
  EXPECT_EQ(d.deal.curper, 7);
  EXPECT_EQ(d.deal.curdate, 20240725);
  EXPECT_EQ(d.deal.clock.collatper, 7);
  EXPECT_NE(d.land([&] { check_against_sched(&d.deal, s, principal.data(), d.a); }), 0);
  EXPECT_NE(d.msg().find("Schedule \"PAC\" value used before defined"), std::string::npos);
  EXPECT_EQ(d.deal.curper, 7);
  EXPECT_EQ(d.deal.curdate, 20240725);
  EXPECT_EQ(d.deal.clock.collatper, 7);
}

TEST(ScheduleMet, FindingTheScheduleThroughThePayRules) {
  SchedDeal d;
  d.add_tranche(2, "B", 1); // block 3
  schedp pac = d.add_sched(1, "PAC");
  // A segment of schedule 1 and then: block 3 (tranche B), end of group, keyword 9617 with its
  // value 1, block 1 (tranche A).
  prap i4, i3, i2, i1, i0, sch;
  i4.pra_code = 1;
  i3.pra_code = 1;
  i3.pra_next = &i4;
  i2.pra_code = 9617;
  i2.pra_next = &i3;
  i1.pra_code = 9603;
  i1.pra_next = &i2;
  i0.pra_code = 3;
  i0.pra_next = &i1;
  sch.pra_code = 1;
  sch.pra_next = &i0;
  cmo_arg_cursor cur{&sch, &i0};
  EXPECT_EQ(sch_of_block_in_list(&d.deal, d.a, &cur), nullptr);
  EXPECT_EQ(cur.item, &i2) << "the cursor moves to the next group";
  EXPECT_EQ(sch_of_block_in_list(&d.deal, d.a, &cur), pac);
  // A segment whose first argument names no schedule (code below 1) gives none.
  sch.pra_code = 0;
  cmo_arg_cursor none{&sch, &i0};
  EXPECT_EQ(sch_of_block_in_list(&d.deal, d.a, &none), nullptr);
  EXPECT_EQ(none.item, nullptr);
  sch.pra_code = 1;

  // No schedule pay type: 0. A SEQUENTIAL pay rule over the segment reaches the schedule's values.
  argsect segs[] = {&sch};
  prp pay;
  pay.pr_subtype = 5;
  pay.pr_segs = segs;
  pay.pr_nsegs = 1;
  payrule block;
  block.pb_pay = &pay;
  paysect sec;
  sec.ps_blocks = &block;
  d.deal.items.rules.main = &sec;
  EXPECT_EQ(cm_trpac_sched_met(&d.deal, 1), 0);
  pay.pr_subtype = 2;
  EXPECT_NE(d.land([&] { cm_trpac_sched_met(&d.deal, 1); }), 0);
  EXPECT_NE(d.msg().find("Schedule \"PAC\" value used before defined"), std::string::npos);
  sch.pra_code = 4;
  EXPECT_NE(d.land([&] { cm_trpac_sched_met(&d.deal, 1); }), 0);
  EXPECT_NE(d.msg().find("Bad schedule # 4"), std::string::npos) << d.msg();
  EXPECT_NE(d.land([&] { cm_trpac_sched_met(&d.deal, 9); }), 0);
  EXPECT_NE(d.msg().find("Bad tranche# 9"), std::string::npos);
  d.deal.items.rules.main = nullptr; // the records live in the test
}

TEST(ScheduleMet, ForwardSettlement) {
  SchedDeal d;
  d.deal.items.settle_date_deal = 20240110;
  d.deal.items.settle_date_parsed = 20240115;
  d.deal.settle_date = 20240115;
  d.deal.clock.cdu_months_after_base = 3;
  // Before the parsed date: nothing changes.
  EXPECT_EQ(cmo_forward_settle_date(&d.deal, 20240112), 3);
  EXPECT_EQ(d.deal.settle_date, 20240115);
  // Raised to the deal's own date, which is still before the parsed one.
  EXPECT_EQ(cmo_forward_settle_date(&d.deal, 20231201), 3);
  EXPECT_EQ(d.deal.settle_date, 20240115);
  // From the parsed date on the date is taken and the settle clock recomputed.
  cmo_forward_settle_date(&d.deal, 20240315);
  EXPECT_EQ(d.deal.settle_date, 20240315);
  EXPECT_EQ(d.deal.clock.settle_per, 3);
}

} // namespace
