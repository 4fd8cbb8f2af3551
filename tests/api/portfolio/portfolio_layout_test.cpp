// Laying saved component sets onto the portfolio's monthly calendar (25th from February 2024):
// flows land in the period of their payment, levels stand until the next payment replaces them,
// accumulated levels persist after a short component ends and are extended under a longer one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "api/ocmo_portfolio.h"
#include "api/portfolio/portfolio_accum.h"
#include "api/portfolio/portfolio_memory.h"

namespace {

enum { PRINCIPAL = 0, CASHFLOW = 2, BALANCE = 3, WRITEDOWNACCUM = 13 };

// A saved set of n periods: its dates and the values of a few kinds, periods 0..n.
struct SavedSet {
  PORTF_CFS cfs{};
  SavedSet(std::initializer_list<int32_t> dates) {
    const int32_t n = static_cast<int32_t>(dates.size()) - 1;
    portf_alloc_cfs(cfs, n, false);
    cfs.pfcfs_nper = n;
    int32_t k = 0;
    for (int32_t d : dates) cfs.pfcfs_vdates[k++] = d;
  }
  ~SavedSet() { portf_free_cfs_vectors(cfs); }
  void set(int32_t kind, std::initializer_list<double> values) {
    int32_t k = 0;
    for (double v : values) cfs.pfcfs_vect[kind][k++] = v;
  }
};

struct LayoutPortfolio {
  PORTFMISC pm{};
  PORTFOLIO *portf = nullptr;
  std::vector<PORTFOLIO_COMPONENT> components = std::vector<PORTFOLIO_COMPONENT>(4);
  LayoutPortfolio() {
    pm.portfmisc_cdi_path = pm.portfmisc_cdu_path = const_cast<char *>(kOpenDir.c_str());
    pm.portfmisc_settle_date = 20240130;
    pm.portfmisc_pay_day = 25;
    portf = ocmo_portf_init(&pm, kOpenDirs.c_str());
  }
  ~LayoutPortfolio() { ocmo_portf_free(&portf); }
  void add(int32_t i, const SavedSet &s, double w) {
    components[i].portfc_weight = w;
    portf_accum_component_cfs(portf, &components[i], PORTF_SOURCE_SAVED, &s.cfs, w);
  }
  std::vector<double> v(int32_t kind) const {
    const PORTF_CFS &P = portf->portf_bodyp->portf_cfs;
    return std::vector<double>(P.pfcfs_vect[kind], P.pfcfs_vect[kind] + P.pfcfs_nper + 1);
  }
};

using V = std::vector<double>;

TEST(PortfolioLayout, QuarterlyLevelsStandBetweenPaymentsAndTailsPersist) {
  LayoutPortfolio p;
  ASSERT_NE(p.portf, nullptr) << (p.pm.portfmisc_errmsg ? p.pm.portfmisc_errmsg : "");
  // Quarterly: pays in portfolio periods 3 and 6.
  SavedSet quarterly({20240130, 20240425, 20240725});
  quarterly.set(PRINCIPAL, {0, 10, 20});
  quarterly.set(BALANCE, {100, 90, 70});
  quarterly.set(WRITEDOWNACCUM, {0, 1, 2});
  p.add(0, quarterly, 2.0);
  EXPECT_EQ(p.components[0].portfc_last_period, 6);
  EXPECT_EQ(p.v(PRINCIPAL), (V{0, 0, 0, 20, 0, 0, 40}));
  EXPECT_EQ(p.v(BALANCE), (V{200, 200, 200, 180, 180, 180, 140}));
  EXPECT_EQ(p.v(WRITEDOWNACCUM), (V{0, 0, 0, 2, 2, 2, 4}));
  // Shorter: its accumulated writedown keeps its last value to the end of the portfolio, its
  // balance does not.
  SavedSet shorter({20240130, 20240325});
  shorter.set(BALANCE, {50, 0});
  shorter.set(WRITEDOWNACCUM, {0, 5});
  p.add(1, shorter, 1.0);
  EXPECT_EQ(p.components[1].portfc_last_period, 2);
  EXPECT_EQ(p.v(BALANCE), (V{250, 250, 200, 180, 180, 180, 140}));
  EXPECT_EQ(p.v(WRITEDOWNACCUM), (V{0, 0, 5, 7, 7, 7, 9}));
  // Longer: the portfolio's accumulated tails are carried on to its end.
  SavedSet longer({20240130, 20241025});
  longer.set(PRINCIPAL, {0, 3});
  p.add(2, longer, 1.0);
  EXPECT_EQ(p.portf->portf_bodyp->portf_cfs.pfcfs_nper, 9);
  EXPECT_EQ(p.v(WRITEDOWNACCUM), (V{0, 0, 5, 7, 7, 7, 9, 9, 9, 9}));
  EXPECT_EQ(p.v(PRINCIPAL), (V{0, 0, 0, 20, 0, 0, 40, 0, 0, 3}));
}

TEST(PortfolioLayout, PaymentsInOnePeriodSumFlowsAndKeepTheLaterLevel) {
  struct Case {
    int32_t no_balance_carry;
    V balance;
  } cases[] = {{0, V{100, 100, 60}}, {1, V{0, 0, 0}}};
  for (const Case &c : cases) {
    LayoutPortfolio p;
    ASSERT_NE(p.portf, nullptr);
    p.portf->portf_no_balance_carry = c.no_balance_carry;
    SavedSet twice({20240130, 20240301, 20240325});
    twice.set(PRINCIPAL, {0, 30, 10});
    twice.set(BALANCE, {100, 70, 60});
    p.add(0, twice, 1.0);
    EXPECT_EQ(p.v(PRINCIPAL), (V{0, 0, 40})) << c.no_balance_carry;
    EXPECT_EQ(p.v(BALANCE), c.balance) << c.no_balance_carry;
  }
}

TEST(PortfolioLayout, ReinvestmentEarnsFromPaymentToPortfolioDate) {
  LayoutPortfolio p;
  ASSERT_NE(p.portf, nullptr);
  double rates[2] = {0.0, 6.0};
  p.portf->portf_n_reinv_rates = 1;
  p.portf->portf_vreinv_rates = rates;
  // Paid on 10 March, reinvested 15 days (30/360) at 6% to the portfolio date 25 March.
  SavedSet early({20240130, 20240310});
  early.set(CASHFLOW, {0, 1000});
  p.add(0, early, 1.0);
  const double income = 1000.0 * 0.06 / 12.0 * 15.0 / 30.0;
  EXPECT_NEAR(p.portf->portf_bodyp->portf_cfs.pfcfs_vreinv[2], income, 1e-9);
  EXPECT_NEAR(p.v(CASHFLOW)[2], 1000.0 + income, 1e-9);
}

// Cash flows computed elsewhere enter through a stand-alone handle, and leave with ocmo_free.
TEST(PortfolioLayout, CallersCashFlowsEnterThroughAStandAloneHandle) {
  LayoutPortfolio p;
  ASSERT_NE(p.portf, nullptr);
  int32_t dates[3] = {20240130, 20240225, 20240325};
  double principal[3] = {0, 40, 60}, interest[3] = {0, 5, 2}, cashflow[3] = {0, 45, 62},
         balance[3] = {100, 60, 0};
  OCMO *h = ocmo_portf_set_cfs(20240130, 2, dates, principal, interest, cashflow, balance, 1.5,
                               9999999.0, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  PORTFOLIO_COMPONENT *c = ocmo_portf_accum(p.portf, h, 2.0);
  ASSERT_NE(c, nullptr) << (p.portf->portf_errmsg ? p.portf->portf_errmsg : "");
  EXPECT_STREQ(c->portfc_dealname, "PF_DEAL");
  EXPECT_STREQ(c->portfc_trname, "PF_TRANCHE");
  EXPECT_EQ(p.v(PRINCIPAL), (V{0, 80, 120}));
  EXPECT_EQ(p.v(BALANCE), (V{200, 120, 0}));
  const PORTF_CFS &P = p.portf->portf_bodyp->portf_cfs;
  EXPECT_DOUBLE_EQ(P.pfcfs_accrued, 3.0);
  // An unset price adds nothing.
  EXPECT_EQ(P.pfcfs_price, 0.0);
  ocmo_free(&h);
  EXPECT_EQ(h, nullptr);
}

} // namespace
