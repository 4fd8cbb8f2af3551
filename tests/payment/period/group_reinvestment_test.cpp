// The split of the collection account's reinvestment income over the groups of the two-group
// reinvestment fixture (groups 1 and 2 under group 0, the account earning 3 %/yr for the pools'
// 12 days): the fractions of the cash that the groups' cash takes its share by, the shares a
// ROOTLIST deal's root-list groups fix at once, the end of a payment month, and whole runs.
#include <gtest/gtest.h>

#include <vector>

#include "collateral/groups/coll_queries.h"
#include "deal/items/classes.h"
#include "deal/items/group_record.h"
#include "deal/runstate/groups.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/enhancement/run_at_6cpr.h"
#include "payment/interest/tranche_store.h"
#include "payment/period/group_reinvestment.h"

namespace {

constexpr double kTol = 1e-9;
constexpr int32_t kPer = 2;

// The fixture opened at collateral period 2 with 6,000 collected by group 1 and 4,000 by group 2
// (the deal's cash the sum plus the account's income), as a ROOTLIST deal when asked.
struct Split {
  OpenedDeal d{"REINVGRP"};
  cmo_class root;
  cmop deal = nullptr;

  Split(bool rootlist, double cash2 = 4000.0) {
    if (!d.h) return;
    deal = d.deal();
    deal->clock.collatper = kPer;
    deal->v_groups[1]->run.gp_mb.mb_vcashflow[kPer] = 6000.0;
    deal->v_groups[2]->run.gp_mb.mb_vcashflow[kPer] = cash2;
    root.class_distrib_class = CMO_DISTRIB_ROOTLIST;
    root.class_nsub = 2;
    if (rootlist) deal->items.cmo_root_classp = &root;
  }
  ~Split() {
    if (deal) deal->items.cmo_root_classp = nullptr;
  }
  double *vals(int32_t g) { return deal->v_groups[g]->gp_reinv_vals; }
  // The period's income, the income since the last payment month and the deal's cash.
  void earn(double income, double accum, double cash) {
    deal->reinv_income = income;
    cm_period_run(deal).reinvest.cf_reinv_to_alloc = accum;
    deal->items.rules.run.cmo_deal_cash = cash;
  }
};

// Fractions of the cash less the accumulated income. In a ROOTLIST deal each root-list group
// takes its period share on its own cash at the fractions less group 0's own extra amounts, adds
// it to what it had accumulated (0 becomes 1e-20), and the fractions in force afterwards are the
// whole deal's. Without ROOTLIST the groups are left to take their shares on first use.
TEST(GroupReinvestment, FractionsAndRootListShares) {
  struct Case {
    const char *name;
    bool rootlist;
    double cash2, g0_extra_accum, g0_extra_period, g1_kept, g2_extra_period;
    double frac_accum, frac_period;           // in force afterwards
    double g1_period, g1_accum, g2_period, g2_accum; // the groups' fields afterwards
  } cases[] = {
      // base 10,000: fractions 100 / 10,000 and 40 / 10,000.
      {"rootlist", true, 4000, 0, 0, 10, 0, 0.01, 0.004, 24, 34, 16, 16},
      // The loop takes (40 - 8) / 10,000 per unit; group 2 adds its own 3.
      {"group 0's extras", true, 4000, 20, 8, 0, 3, 0.01, 0.004, 19.2, 19.2, 15.8, 15.8},
      {"a group with no cash", true, 0, 0, 0, 0, 0, 100.0 / 6000, 40.0 / 6000, 40, 40, 0, 1e-20},
      {"not rootlist", false, 4000, 0, 0, 10, 0, 0.01, 0.004, 0, 10, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Split s(c.rootlist, c.cash2);
    ASSERT_NE(s.deal, nullptr);
    s.vals(0)[2] = c.g0_extra_accum;
    s.vals(0)[3] = c.g0_extra_period;
    s.vals(1)[0] = c.g1_kept;
    s.vals(2)[3] = c.g2_extra_period;
    s.earn(40.0, 100.0, 6000.0 + c.cash2 + 100.0);
    cm_calc_group_cfreinv(s.deal);
    EXPECT_EQ(s.vals(0)[1], 40.0);
    EXPECT_EQ(s.vals(0)[0], 100.0);
    EXPECT_NEAR(s.deal->reinv_rates[0], c.frac_accum, kTol);
    EXPECT_NEAR(s.deal->reinv_rates[1], c.frac_period, kTol);
    EXPECT_NEAR(s.vals(1)[1], c.g1_period, kTol);
    EXPECT_NEAR(s.vals(1)[0], c.g1_accum, kTol);
    EXPECT_NEAR(s.vals(2)[1], c.g2_period, kTol);
    EXPECT_NEAR(s.vals(2)[0], c.g2_accum, c.g2_accum * kTol);
    if (c.rootlist) {
      EXPECT_NEAR(cm_grp_cash(s.deal, 1, nullptr), 6000.0 + c.g1_accum, kTol)
          << "later calls of the period add the fixed share";
    }
  }
}

// Cash no more than the accumulated income: both fractions are 0, and only group 0's own extra
// period amount (when above 0) makes each root-list group add its own.
TEST(GroupReinvestment, NoCashBeyondTheIncome) {
  for (const double g0_extra : {0.0, 2.0}) {
    SCOPED_TRACE(g0_extra);
    Split s(true);
    ASSERT_NE(s.deal, nullptr);
    s.vals(0)[3] = g0_extra;
    s.vals(1)[3] = 5.0;
    s.vals(1)[0] = 1.0;
    s.earn(40.0, 100.0, 100.0);
    cm_calc_group_cfreinv(s.deal);
    EXPECT_EQ(s.deal->reinv_rates[0], 0.0);
    EXPECT_EQ(s.deal->reinv_rates[1], 0.0);
    EXPECT_EQ(s.vals(1)[1], g0_extra > 0.0 ? 5.0 : 0.0);
    EXPECT_EQ(s.vals(1)[0], g0_extra > 0.0 ? 6.0 : 1.0);
    EXPECT_EQ(s.vals(2)[0], 0.0);
  }
}

// The end of a payment month clears the accumulated income and the own extra accumulated amounts
// of every group, keeping the period fields; without accumulated income nothing is touched.
TEST(GroupReinvestment, PaymentMonthEndClearsTheAccumulated) {
  for (const double accum : {0.0, 100.0}) {
    SCOPED_TRACE(accum);
    Split s(true);
    ASSERT_NE(s.deal, nullptr);
    for (int32_t g = 0; g <= 2; ++g)
      for (int32_t k = 0; k < 4; ++k) s.vals(g)[k] = 1.0 + k;
    s.earn(0.0, accum, 0.0);
    cm_clear_group_reinv_accum(s.deal);
    const double cleared = accum != 0.0 ? 0.0 : 1.0;
    for (int32_t g = 0; g <= 2; ++g) {
      EXPECT_EQ(s.vals(g)[0], cleared * 1.0) << g;
      EXPECT_EQ(s.vals(g)[1], 2.0) << g;
      EXPECT_EQ(s.vals(g)[2], cleared * 3.0) << g;
      EXPECT_EQ(s.vals(g)[3], 4.0) << g;
    }
    EXPECT_EQ(cm_period_run(s.deal).reinvest.cf_reinv_to_alloc, 0.0);
  }
}

struct Collected {
  double collected, income, accum, cash, frac_period, frac_accum;
};
std::vector<Collected> *watched = nullptr;

int watch_collection(OCMO *h, int32_t, int32_t, int32_t, int32_t, int32_t) {
  cmop deal = h->ocmo_cmop;
  watched->push_back({deal->coll_cash_total, deal->reinv_income, cm_period_run(deal).reinvest.cf_reinv_to_alloc,
                      deal->items.rules.run.cmo_deal_cash, deal->reinv_rates[1], deal->reinv_rates[0]});
  return 0;
}

// Whole runs of the two-group deal: every period after its collection the fractions in force
// give back the period's and the accumulated income on the cash they earned on, the account
// having earned 3 %/yr for the pools' 12 days; a second run on the handle repeats the first.
TEST(GroupReinvestment, TwoGroupDealRuns) {
  OpenedDeal d("REINVGRP");
  std::vector<std::vector<double>> surplus;
  for (int run = 0; run < 2; ++run) {
    std::vector<Collected> periods;
    watched = &periods;
    ASSERT_NE(d.h, nullptr);
    d.h->ocmo_info_1period_fcn = reinterpret_cast<ocmo_callback_fcn>(&watch_collection);
    d.h->ocmo_info_1period_flag = OCMOINFO_1PER_WHEN_COLLECTED;
    double speeds[2] = {0.0, 6.0};
    ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    watched = nullptr;
    ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
    int32_t earning = 0;
    for (const Collected &p : periods) {
      if (p.income <= 0.0) continue;
      ++earning;
      const double base = p.cash - p.accum;
      EXPECT_NEAR(p.frac_period * base, p.income, 1e-9 * p.income);
      EXPECT_NEAR(p.frac_accum * base, p.accum, 1e-9 * p.accum);
      EXPECT_EQ(p.accum, p.income) << "a monthly deal accumulates one period";
      EXPECT_NEAR(p.income, p.collected * 12.0 * 3.0 / 36000.0, 1e-9 * p.income);
    }
    EXPECT_GT(earning, 100);
    surplus.push_back(cm_cur_scen_dskiop(d.deal())->scen_surplus);
  }
  EXPECT_EQ(surplus[0], surplus[1]);
}

} // namespace
