// A traded pool's cash flows handed to the host's pool callback (ocmo_get_collat_cf): TRADEBUYONLY
// buys 1,000,000 of T1 at 100 in its third period on top of TRADEBASE, so every figure of group 0
// beyond TRADEBASE's is T1's, and the host's view of T1 is checked against that difference.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_collat_cf.h"
#include "api/ocmo_speeds.h"
#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

namespace {

const std::string kTradeDir = std::string(OCMO_TEST_DATA) + "/payment/trading";
const std::string kTradeDirs = kTradeDir + " " + kTradeDir;
constexpr int32_t kBuyPer = 3;
constexpr double kPar = 1'000'000.0;

// One call of the host's pool callback: the pool, its position, the period and the hand-over
// stage, and the period's figures (a whole-run call, period 0, is kept with its period-0 row).
struct Seen {
  std::string pool;
  int32_t value, period, stage;
  double principal, interest, cashflow, balance;
};

std::vector<Seen> &seen() {
  static std::vector<Seen> calls;
  return calls;
}

void host_pool_cf(OCMO *h, pool *pip, int32_t value, double *principal, double *interest,
                  double *cashflow, double *balance, int32_t period, int32_t, int32_t) {
  seen().push_back({pip->pi_pnum, value, period, h->ocmo_poolcf_stage, principal[period],
                    interest[period], cashflow[period], balance[period]});
}

struct Group0 {
  std::vector<double> principal, interest, balance;
  std::string error;
};

// Runs the deal at 6 CPR with the host's callback installed or not; group 0's periods 0..last.
Group0 run(const char *name, bool hook, int32_t mode, int32_t *last = nullptr) {
  OpenedDeal d(name, kTradeDirs);
  Group0 g;
  EXPECT_NE(d.h, nullptr);
  if (!d.h) return g;
  d.h->ocmo_get_collat_cf_mode = mode;
  ocmo_get_collat_cf(d.h, hook ? &host_pool_cf : nullptr, nullptr);
  double speeds[2] = {0.0, 6.0};
  seen().clear();
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  g.error = d.last_error();
  if (d.h->ocmo_run_stage != 4) return g;
  const int32_t n = d.deal()->vect_len - 1;
  if (last) *last = n;
  const mb &m = d.deal()->v_groups[0]->run.gp_mb;
  for (int32_t p = 0; p <= n; ++p) {
    g.principal.push_back(m.mb_vprincipal[p]);
    g.interest.push_back(m.mb_vinterest[p]);
    g.balance.push_back(m.mb_vbalance[p]);
  }
  return g;
}

// The host sees the deal's own pools once each, as the run hands them over (period 0, the whole
// vectors); then the bought pool: asked for transactions, the purchase at its period (stage 4,
// the price paid as negative principal, no interest, the balance bought); and each later period
// of the pool (stage 1, plus 4 with transactions) at the scale bought: its figures are group 0's
// less TRADEBASE's, and its principal pays the 1,000,000 down. The hand-over changes no posting.
TEST(TradeHandover, TheHostSeesABoughtPoolsPurchaseAndItsLaterPeriods) {
  int32_t last = 0;
  const Group0 base = run("TRADEBASE", false, 0);
  const Group0 plain = run("TRADEBUYONLY", false, 0, &last);
  ASSERT_GT(last, kBuyPer);
  // TRADEBASE's pools end before T1 does: past them its periods hold nothing.
  const auto at = [](const std::vector<double> &v, int32_t q) {
    return q < static_cast<int32_t>(v.size()) ? v[q] : 0.0;
  };
  for (int32_t mode : {0, 2}) {
    SCOPED_TRACE(mode);
    const Group0 got = run("TRADEBUYONLY", true, mode);
    ASSERT_EQ(got.error, "");
    ASSERT_EQ(got.balance.size(), plain.balance.size());
    for (size_t p = 0; p < got.balance.size(); ++p) {
      EXPECT_EQ(got.balance[p], plain.balance[p]) << p;
      EXPECT_EQ(got.principal[p], plain.principal[p]) << p;
    }
    const std::vector<Seen> calls = seen();
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].pool, "L1");
    EXPECT_EQ(calls[1].pool, "L2");
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(calls[i].period, 0);
      EXPECT_EQ(calls[i].value, static_cast<int32_t>(i + 1));
    }
    size_t next = 2;
    if (mode & 2) {
      const Seen &buy = calls[next++];
      EXPECT_EQ(buy.pool, "T1");
      EXPECT_EQ(buy.value, 3);
      EXPECT_EQ(buy.period, kBuyPer);
      EXPECT_EQ(buy.stage, 4);
      EXPECT_NEAR(buy.principal, -kPar, 1e-6);
      EXPECT_EQ(buy.interest, 0.0);
      EXPECT_NEAR(buy.cashflow, -kPar, 1e-6);
      EXPECT_NEAR(buy.balance, kPar, 1e-6);
    }
    // T1's last period: the one its balance (group 0's less TRADEBASE's) reaches 0 in.
    int32_t end = kBuyPer + 1;
    while (end < last && plain.balance[end] - at(base.balance, end) > 1e-4) ++end;
    ASSERT_EQ(calls.size(), next + static_cast<size_t>(end - kBuyPer));
    double paid = 0.0;
    for (int32_t q = kBuyPer + 1; q <= end; ++q) {
      const Seen &s = calls[next++];
      SCOPED_TRACE(q);
      EXPECT_EQ(s.pool, calls.back().pool);
      EXPECT_EQ(s.value, 3);
      EXPECT_EQ(s.period, q);
      EXPECT_EQ(s.stage, 1 + (mode & 2 ? 4 : 0));
      EXPECT_NEAR(s.principal, plain.principal[q] - at(base.principal, q), 1e-6);
      EXPECT_NEAR(s.interest, plain.interest[q] - at(base.interest, q), 1e-6);
      EXPECT_NEAR(s.balance, plain.balance[q] - at(base.balance, q), 1e-6);
      EXPECT_NEAR(s.cashflow, s.principal + s.interest, 1e-6);
      paid += s.principal;
    }
    EXPECT_NEAR(paid, kPar, 1e-4);
  }
}

// A trade that changes a pool whose periods the host took already (a sale of the deal's own
// pools) stops at a clear seam rather than leaving the host with figures the groups no longer
// hold; without the callback the same deal runs.
TEST(TradeHandover, ChangingAPoolTheHostTookStopsAtASeam) {
  const Group0 hooked = run("TRADEBUY", true, 2);
  EXPECT_EQ(hooked.error,
            "Host pool cash flows of a traded pool cm_provide_pool_cashflows is not supported yet");
  EXPECT_EQ(run("TRADEBUY", false, 2).error, "");
}

} // namespace
