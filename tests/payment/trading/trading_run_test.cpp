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

} // namespace
