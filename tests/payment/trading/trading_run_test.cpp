// Collateral trading run end to end through the public interface: TRADERUN sells half of every
// pool at 98 in its third period; TRADEBASE is the same deal without the sale. Every traded
// figure of group 0 is derived from the base run's: in the sale period the balance halves and
// the principal takes the sale proceeds (98 % of the half sold), later periods carry half of the
// base run's principal, interest and balance.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/items/group_record.h"
#include "deal/record/deal.h"
#include "payment/trading/collat_change.h"
#include "payment/trading/trading_state.h"

namespace {

const std::string kTradeDir = std::string(OCMO_TEST_DATA) + "/payment/trading";
const std::string kTradeDirs = kTradeDir + " " + kTradeDir;

struct GroupFlows {
  std::vector<double> balance, principal, interest, cashflow;
};

// Runs the deal at 6 CPR and keeps group 0's vectors of collateral periods 0 .. n.
GroupFlows run_group0(const char *name, int32_t n) {
  OpenedDeal d(name, kTradeDirs);
  GroupFlows f;
  EXPECT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  if (!d.h) return f;
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  EXPECT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  const mb &m = d.deal()->v_groups[0]->run.gp_mb;
  for (int32_t p = 0; p <= n; ++p) {
    f.balance.push_back(m.mb_vbalance[p]);
    f.principal.push_back(m.mb_vprincipal[p]);
    f.interest.push_back(m.mb_vinterest[p]);
    f.cashflow.push_back(m.mb_vcashflow[p]);
  }
  return f;
}

TEST(TradingRun, SaleHalvesTheGroupAndBringsInItsProceeds) {
  constexpr int32_t kSalePer = 3, kLast = 12;
  constexpr double kSold = 0.5, kPrice = 0.98;
  const GroupFlows base = run_group0("TRADEBASE", kLast);
  const GroupFlows traded = run_group0("TRADERUN", kLast);
  ASSERT_EQ(traded.balance.size(), base.balance.size());
  for (int32_t p = 1; p <= kLast; ++p) {
    SCOPED_TRACE(p);
    if (p < kSalePer) {
      EXPECT_NEAR(traded.balance[p], base.balance[p], 1e-6);
      EXPECT_NEAR(traded.principal[p], base.principal[p], 1e-6);
      continue;
    }
    EXPECT_NEAR(traded.balance[p], base.balance[p] * (1.0 - kSold), 1e-6);
    if (p == kSalePer) {
      const double proceeds = kPrice * kSold * base.balance[p];
      EXPECT_NEAR(traded.principal[p], base.principal[p] + proceeds, 1e-6);
      EXPECT_NEAR(traded.cashflow[p], base.cashflow[p] + proceeds, 1e-6);
      EXPECT_NEAR(traded.interest[p], base.interest[p], 1e-6);
    } else {
      EXPECT_NEAR(traded.principal[p], base.principal[p] * (1.0 - kSold), 1e-6);
      EXPECT_NEAR(traded.interest[p], base.interest[p] * (1.0 - kSold), 1e-6);
    }
  }
}

// A change record carried into group 0 after a run, at collateral period 2: principal and
// cash flow lose the cash paid, balance and bond value take the balance change, the interest
// the accrued interest, and the trading totals the held, set-aside and gain amounts.
TEST(TradingRun, ChangeRecordReachesTheGroupVectors) {
  OpenedDeal d("TRADEBASE", kTradeDirs);
  ASSERT_NE(d.h, nullptr);
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  cmop deal = d.deal();
  constexpr int32_t p = 2;
  deal->clock.collatper = p;
  group *g = deal->v_groups[0];
  const mb &m = g->run.gp_mb;
  const double princ = m.mb_vprincipal[p], cf = m.mb_vcashflow[p], bal = m.mb_vbalance[p];
  const double inter = m.mb_vinterest[p], bv = g->run.GP_vbondvals[p];
  pool *pip = deal->run.pools;
  cmo_collat_change chg;
  chg.chg_cash = 100.0;
  chg.chg_int = 4.0;
  chg.chg_bal = 300.0;
  chg.chg_hold = 7.0;
  chg.chg_setaside = 5.0;
  chg.chg_gain = 2.0;
  chg.chg_keep_subsets = 1;
  cm_update_groups_after_recollat(deal, 2, 0, pip, chg);
  EXPECT_NEAR(m.mb_vprincipal[p], princ - 100.0, 1e-9);
  EXPECT_NEAR(m.mb_vcashflow[p], cf - 100.0 + 4.0, 1e-9);
  EXPECT_NEAR(m.mb_vinterest[p], inter + 4.0, 1e-9);
  EXPECT_NEAR(m.mb_vbalance[p], bal + 300.0, 1e-9);
  EXPECT_NEAR(g->run.GP_vbondvals[p], bv + 300.0, 1e-9);
  const cmo_trading_group &t = cm_trading_group(deal, 0);
  EXPECT_EQ(t.grp_held, 7.0);
  EXPECT_EQ(t.grp_setaside, 5.0);
  EXPECT_EQ(t.grp_gain_v[p], 2.0);
  EXPECT_EQ(g->gp_paiddown_per, p + 1);
  // Without a pool the interest is left alone.
  cm_update_groups_after_recollat(deal, 2, 0, nullptr, chg);
  EXPECT_NEAR(m.mb_vinterest[p], inter + 4.0, 1e-9);
  EXPECT_NEAR(m.mb_vbalance[p], bal + 600.0, 1e-9);
}

} // namespace
