// A traded pool's cash flows handed to the host's pool callback (ocmo_get_collat_cf): TRADEBUYONLY
// buys 1,000,000 of T1 at 100 in its third period on top of TRADEBASE, so every figure of group 0
// beyond TRADEBASE's is T1's, and the host's view of T1 is checked against that difference. The
// trades of the deal's own pools (TRADERUN's and TRADELOSSSELL's sales, TRADERECOLL's and
// TRADENEG's re-collateralisations, TRADERESTART's whole sale and restart) are checked against
// the pool's own figures as the run handed them to the host before the rules paid.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "api/handle/loss_assumptions.h"
#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_collat_cf.h"
#include "api/ocmo_speeds.h"
#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"
#include "deal/runstate/collat_run_fields.h"
#include "parser/features/derivative_assets.h"
#include "payment/trading/pool_scaling.h"
#include "payment/trading/trading_actions.h"
#include "payment/trading/trading_state.h"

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

// A pool's whole vectors as a whole-run call handed them over (periods 0 .. the block's count).
struct Vectors {
  std::vector<double> principal, interest, balance;
};

std::map<std::string, Vectors> &whole_runs() {
  static std::map<std::string, Vectors> runs;
  return runs;
}

void host_pool_cf(OCMO *h, pool *pip, int32_t value, double *principal, double *interest,
                  double *cashflow, double *balance, int32_t period, int32_t, int32_t) {
  seen().push_back({pip->pi_pnum, value, period, h->ocmo_poolcf_stage, principal[period],
                    interest[period], cashflow[period], balance[period]});
  if (period != 0) return;
  Vectors &v = whole_runs()[pip->pi_pnum];
  const int32_t n = h->ocmo_poolcf_nper;
  v.principal.assign(principal, principal + n + 1);
  v.interest.assign(interest, interest + n + 1);
  v.balance.assign(balance, balance + n + 1);
}

// Figure `q` of a vector of periods; 0 past its end.
double at(const std::vector<double> &v, int32_t q) {
  return q < static_cast<int32_t>(v.size()) ? v[q] : 0.0;
}

struct Group0 {
  std::vector<double> principal, interest, balance;
  std::string error;
};

// Runs the deal at 6 CPR with the host's callback installed or not, and with the shared loss
// scenario or without losses; group 0's periods 0..last.
Group0 run(const char *name, bool hook, int32_t mode, int32_t *last = nullptr,
           bool losses = false) {
  OpenedDeal d(name, kTradeDirs);
  Group0 g;
  EXPECT_NE(d.h, nullptr);
  if (!d.h) return g;
  LossAssumptions scenario;
  if (losses) scenario.apply(d.h);
  d.h->ocmo_get_collat_cf_mode = mode;
  ocmo_get_collat_cf(d.h, hook ? &host_pool_cf : nullptr, nullptr);
  double speeds[2] = {0.0, 6.0};
  seen().clear();
  whole_runs().clear();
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
  // TRADEBASE's pools end before T1 does: past them its periods hold nothing (see at()).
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

// The host's calls of one pool after the run's own hand-over (period 0), in order.
std::vector<Seen> trade_calls(const std::string &pool) {
  std::vector<Seen> v;
  for (const Seen &s : seen())
    if (s.pool == pool && s.period > 0) v.push_back(s);
  return v;
}

// The later periods the host is handed for a pool traded in `per`: each period from per + 1 to
// the pool's last is its whole-run figure times `scale`, at stage 1 (5 with transactions).
void expect_later_periods(const std::vector<Seen> &calls, size_t first, const Vectors &run,
                          int32_t per, double scale, int32_t mode) {
  const int32_t last = static_cast<int32_t>(run.balance.size()) - 1;
  ASSERT_EQ(calls.size(), first + static_cast<size_t>(last - per));
  for (int32_t q = per + 1; q <= last; ++q) {
    const Seen &s = calls[first + static_cast<size_t>(q - per - 1)];
    SCOPED_TRACE(q);
    EXPECT_EQ(s.period, q);
    EXPECT_EQ(s.stage, 1 + (mode & 2 ? 4 : 0));
    EXPECT_NEAR(s.principal, run.principal[q] * scale, 1e-6);
    EXPECT_NEAR(s.interest, run.interest[q] * scale, 1e-6);
    EXPECT_NEAR(s.balance, run.balance[q] * scale, 1e-6);
    EXPECT_NEAR(s.cashflow, s.principal + s.interest, 1e-6);
  }
}

// A trade of the deal's own pools in the third period scales each pool by one factor
// f = keep + added / (the group's balance then); each pool's cash is `price` per unit of its
// balance change. The host, asked for transactions, gets for each pool the trade at its period
// (stage 4): principal the cash the deal takes from the pool (a sale's proceeds positive, cash
// put in negative), no interest, the balance after the trade; then, with or without transactions,
// each later period at f times the figures the run handed over. The hand-over changes no
// posting.
TEST(TradeHandover, TheHostSeesAHeldPoolsTradeAndItsRescaledPeriods) {
  const struct Case {
    const char *deal;
    double keep, added, price;
    bool losses;
  } cases[] = {
      {"TRADERUN", 0.5, 0.0, 0.98, false},    // half of every pool sold at 98
      {"TRADERECOLL", 1.0, kPar, 1.0, false}, // 1,000,000 put into the group
      {"TRADENEG", 1.0, -kPar, 1.0, false},   // 1,000,000 of the group released as cash
      // half of every pool sold at 98 with its defaults awaiting liquidation, which the
      // balances hold and the later periods liquidate
      {"TRADELOSSSELL", 0.5, 0.0, 0.98, true},
  };
  for (const Case &c : cases) {
    const Group0 plain = run(c.deal, false, 0, nullptr, c.losses);
    for (int32_t mode : {0, 2}) {
      SCOPED_TRACE(std::string(c.deal) + " mode " + std::to_string(mode));
      const Group0 got = run(c.deal, true, mode, nullptr, c.losses);
      ASSERT_EQ(got.error, "");
      ASSERT_EQ(got.balance, plain.balance);
      ASSERT_EQ(got.principal, plain.principal);
      const Vectors l1 = whole_runs()["L1"], l2 = whole_runs()["L2"];
      const double total = at(l1.balance, kBuyPer) + at(l2.balance, kBuyPer);
      const double f = c.keep + c.added / total;
      for (const auto &[name, vectors] : {std::pair{"L1", l1}, std::pair{"L2", l2}}) {
        SCOPED_TRACE(name);
        const std::vector<Seen> calls = trade_calls(name);
        size_t first = 0;
        if (mode & 2) {
          ASSERT_FALSE(calls.empty());
          const Seen &trade = calls[first++];
          const double before = at(vectors.balance, kBuyPer);
          EXPECT_EQ(trade.period, kBuyPer);
          EXPECT_EQ(trade.stage, 4);
          EXPECT_NEAR(trade.principal, -c.price * before * (f - 1.0), 1e-6);
          EXPECT_EQ(trade.interest, 0.0);
          EXPECT_NEAR(trade.cashflow, trade.principal, 1e-6);
          EXPECT_NEAR(trade.balance, before * f, 1e-6);
        }
        expect_later_periods(calls, first, vectors, kBuyPer, f, mode);
      }
    }
  }
}

// TRADERESTART sells all of L1 at 100 in the second period and restarts it with 1,000,000 in the
// fourth. The whole sale closes the pool: the host gets its balance as principal and no balance,
// then its later periods empty. The restart is a transaction of the 1,000,000 paid (negative),
// with the restarted balance, and the restarted pool's periods after it, which pay the 1,000,000
// down. L2 (group 2) is not traded.
TEST(TradeHandover, AWholeSaleClosesThePoolAndARestartReopensIt) {
  constexpr int32_t kSalePer = 2, kRestartPer = 4;
  const Group0 got = run("TRADERESTART", true, 2);
  ASSERT_EQ(got.error, "");
  const Vectors l1 = whole_runs()["L1"];
  const std::vector<Seen> calls = trade_calls("L1");
  EXPECT_TRUE(trade_calls("L2").empty());
  const int32_t last = static_cast<int32_t>(l1.balance.size()) - 1;
  ASSERT_GT(calls.size(), static_cast<size_t>(last - kSalePer + 1));
  const Seen &sale = calls[0];
  EXPECT_EQ(sale.period, kSalePer);
  EXPECT_EQ(sale.stage, 4);
  EXPECT_NEAR(sale.principal, l1.balance[kSalePer], 1e-6);
  EXPECT_EQ(sale.balance, 0.0);
  const std::vector<Seen> emptied(calls.begin(), calls.begin() + (last - kSalePer + 1));
  expect_later_periods(emptied, 1, l1, kSalePer, 0.0, 2);
  const std::vector<Seen> restart(calls.begin() + (last - kSalePer + 1), calls.end());
  ASSERT_GE(restart.size(), 2u);
  EXPECT_EQ(restart[0].period, kRestartPer);
  EXPECT_EQ(restart[0].stage, 4);
  EXPECT_NEAR(restart[0].principal, -kPar, 1e-6);
  EXPECT_NEAR(restart[0].balance, kPar, 1e-6);
  double paid = 0.0, balance = kPar;
  for (size_t i = 1; i < restart.size(); ++i) {
    const Seen &s = restart[i];
    SCOPED_TRACE(s.period);
    EXPECT_EQ(s.period, kRestartPer + static_cast<int32_t>(i));
    EXPECT_EQ(s.stage, 5);
    EXPECT_NEAR(s.balance, balance - s.principal, 1e-6);
    balance = s.balance;
    paid += s.principal;
  }
  EXPECT_NEAR(paid, kPar, 1e-4);
}

// With POOL_TO_COLL_SHIFT on the host reads the pool's own block on pool periods. The fixtures'
// pools pay on the collateral pay dates, so no period moves: the shifted deals hand the host the
// very calls their unshifted twins do, a bought pool's and a sale's alike.
TEST(TradeHandover, ShiftedDealsHandTheHostWhatTheirUnshiftedTwinsDo) {
  const struct {
    const char *shifted, *plain;
  } cases[] = {{"TRADESHIFTBUY", "TRADEBUYONLY"}, {"TRADESHIFTRUN", "TRADERUN"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.shifted);
    ASSERT_EQ(run(c.plain, true, 2).error, "");
    const std::vector<Seen> want = seen();
    ASSERT_EQ(run(c.shifted, true, 2).error, "");
    const std::vector<Seen> got = seen();
    ASSERT_EQ(got.size(), want.size());
    ASSERT_GT(got.size(), 2u);
    for (size_t i = 0; i < got.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(got[i].pool, want[i].pool);
      EXPECT_EQ(got[i].period, want[i].period);
      EXPECT_EQ(got[i].stage, want[i].stage);
      EXPECT_NEAR(got[i].principal, want[i].principal, 1e-6);
      EXPECT_NEAR(got[i].interest, want[i].interest, 1e-6);
      EXPECT_NEAR(got[i].balance, want[i].balance, 1e-6);
    }
  }
}

// The hook's calls as the deal makes them: the pool, the period, the stage and the period's
// principal and balance in the block handed.
struct RawSeen {
  std::string pool;
  int32_t period, stage;
  double principal, balance;
};

std::vector<RawSeen> &raw_seen() {
  static std::vector<RawSeen> calls;
  return calls;
}

cmop g_raw_deal = nullptr;

int32_t raw_hook(OCMO *, mb *block, int32_t, pool *pip, int32_t p, int32_t) {
  raw_seen().push_back({pip->pi_pnum, p, cm_collat_run(g_raw_deal).ovrd.poolcf_stage,
                        block->mb_vprincipal[p], block->mb_vbalance[p]});
  return 0;
}

// Sells the caller's list with the hook installed and the host asking for transactions; the
// hook's calls are in raw_seen().
void sell_seen(OpenedDeal &d, rbc_info *list, int32_t mode, double a, double pct) {
  cmop deal = d.deal();
  g_raw_deal = deal;
  raw_seen().clear();
  d.h->ocmo_get_collat_cf_mode = 2;
  cm_collat_run(deal).ovrd.ipool_cf_fcn = &raw_hook;
  cmo_sell_collat_rbc_list(deal, list, mode, a, pct);
  cm_collat_run(deal).ovrd.ipool_cf_fcn = nullptr;
}

// The hook's call of the pool's transaction in period `per`; null without one.
const RawSeen *trade_seen(const std::string &pool, int32_t per) {
  const RawSeen *trade = nullptr;
  for (const RawSeen &s : raw_seen())
    if (s.pool == pool && s.period == per) trade = &s;
  return trade;
}

// A SELLTO_COLL_PRINC_AMT sale (mode 2) of half of both pools, through the caller's sale list
// after the run: each pool whose cash flows reach the period hands the host a transaction of the
// whole principal amount received (positive), with half its balance; a pool that has matured
// (L2, 300 months, in period 301) one of nothing, at no balance.
TEST(TradeHandover, APrincipalAmountSaleReportsTheAmountReceived) {
  constexpr double kAmount = 1000.0;
  for (int32_t per : {2, 301}) {
    SCOPED_TRACE(per);
    OpenedDeal d("TRADEBASE", kTradeDirs);
    ASSERT_NE(d.h, nullptr);
    double speeds[2] = {0.0, 6.0};
    ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
    cmop deal = d.deal();
    deal->clock.collatper = per;
    std::map<std::string, double> before;
    rbc_info *head = nullptr, **tail = &head;
    for (pool *pip = deal->run.pools; pip; pip = pip->pi_next) {
      before[pip->pi_pnum] = cm_trade_pool_balance(deal, pip);
      rbc_info *r = cm_trading_rbc_take(deal);
      r->rbc_pip = pip;
      r->rbc_pip_type = RBC_PIP_FROM_COLLAT;
      *tail = r;
      tail = &r->rbc_next;
    }
    sell_seen(d, head, 2, kAmount, 50.0);
    EXPECT_EQ(d.last_error(), "");
    for (const char *name : {"L1", "L2"}) {
      SCOPED_TRACE(name);
      const RawSeen *trade = trade_seen(name, per);
      ASSERT_NE(trade, nullptr);
      const bool live = before[name] > 0.0;
      EXPECT_EQ(trade->stage, 4);
      EXPECT_NEAR(trade->principal, live ? kAmount : 0.0, 1e-9);
      EXPECT_NEAR(trade->balance, before[name] * 0.5, 1e-6);
    }
  }
}


// A sale of half of L1 in the second period, through the caller's sale list after the run, at 98
// (mode 0) or for a principal amount of 1,000 (mode 2): the host is handed a transaction of the
// proceeds the deal takes, 0.98 of the balance sold or the 1,000, and half the balance. A
// credit-default swap or total-return swap standing as its own reference (or without a
// reference) takes no cash, so the host is shown no proceeds for it; one that references another
// pool is sold for cash like an ordinary pool.
TEST(TradeHandover, ASaleReportsTheProceedsTheDealTakes) {
  constexpr int32_t kSalePer = 2;
  constexpr double kPrice = 98.0, kAmount = 1000.0;
  const struct Case {
    const char *what;
    int32_t agency;
    int ref; // 0: no reference record, 1: the pool itself, 2: the deal's other pool
    bool proceeds;
  } cases[] = {
      {"an ordinary pool", 1, 0, true},
      {"a swap of its own reference", CMO_AGENCY_CDS, 1, false},
      {"a total-return swap of its own reference", CMO_AGENCY_TRS, 1, false},
      {"a swap without a reference", CMO_AGENCY_CDS, 0, false},
      {"a swap of another pool", CMO_AGENCY_CDS, 2, true},
  };
  for (const Case &c : cases) {
    for (int32_t mode : {0, 2}) {
      SCOPED_TRACE(std::string(c.what) + " mode " + std::to_string(mode));
      OpenedDeal d("TRADEBASE", kTradeDirs);
      ASSERT_NE(d.h, nullptr);
      double speeds[2] = {0.0, 6.0};
      ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
      ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
      cmop deal = d.deal();
      deal->clock.collatper = kSalePer;
      pool *pip = deal->run.pools;
      ASSERT_NE(pip->pi_next, nullptr);
      ASSERT_NE(pip->pi_cmpiservp, nullptr);
      pip->pi_agency = c.agency;
      pip->pi_cmpiservp->serv_ref_pip = c.ref == 0 ? nullptr : c.ref == 1 ? pip : pip->pi_next;
      const double before = cm_trade_pool_balance(deal, pip);
      ASSERT_GT(before, 0.0);
      rbc_info *entry = cm_trading_rbc_take(deal);
      entry->rbc_pip = pip;
      entry->rbc_pip_type = RBC_PIP_FROM_COLLAT;
      sell_seen(d, entry, mode, mode == 2 ? kAmount : kPrice, 50.0);
      EXPECT_EQ(d.last_error(), "");
      const RawSeen *trade = trade_seen(pip->pi_pnum, kSalePer);
      ASSERT_NE(trade, nullptr);
      EXPECT_EQ(trade->stage, 4);
      const double proceeds = mode == 2 ? kAmount : kPrice * 0.01 * 0.5 * before;
      EXPECT_NEAR(trade->principal, c.proceeds ? proceeds : 0.0, 1e-6);
      EXPECT_NEAR(trade->balance, 0.5 * before, 1e-6);
    }
  }
}

} // namespace
