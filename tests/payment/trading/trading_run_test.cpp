// Collateral trading run end to end through the public interface: TRADEBASE is a deal without
// trades; TRADERUN sells half of every pool at 98 in its third period, TRADERECOLL puts
// 1,000,000 into the group then, and TRADEBUY sells as TRADERUN and buys a reinvestment loan.
// Every traded figure of group 0 is derived from the base run's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <string>
#include <vector>

#include "api/handle/loss_assumptions.h"
#include "api/handle/opened_deal.h"
#include "api/handle/settings_record.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_collat_cf.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_deal.h"
#include "api/ocmo_trading.h"
#include "api/addlinfo/addl_info.h"
#include "api/ocmo_addl_info.h"
#include "collateral/run/transact_handover.h"
#include "deal/items/amort_info.h"
#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "expr/expr_messages.h"
#include "expr/parseval.h"
#include "deal/record/deal.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/period_run_fields.h"
#include "parser/features/derivative_assets.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "payment/trading/bought_pools.h"
#include "payment/trading/buy_lists.h"
#include "payment/trading/collat_change.h"
#include "payment/trading/internal_pool_text.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_subset_lists.h"
#include "parser/front/expr_prepare.h"
#include "payment/trading/pool_scaling.h"
#include "payment/trading/trading_actions.h"
#include "payment/trading/trade_projection.h"
#include "support/rbc_entries.h"
#include "support/taking_trap.h"
#include "payment/trading/trading_state.h"
#include "util/error_record.h"

namespace {

const std::string kTradeDir = std::string(OCMO_TEST_DATA) + "/payment/trading";
const std::string kTradeDirs = kTradeDir + " " + kTradeDir;

struct GroupFlows {
  std::vector<double> balance, principal, interest, cashflow;
  double tranche_balance = -1.0; // the tranches' balance after the run's last period
};

int32_t pool_count(cmop deal) {
  int32_t n = 0;
  for (const pool *p = deal->run.pools; p; p = p->pi_next) ++n;
  return n;
}

GroupFlows group_flows(const group *g, int32_t n) {
  GroupFlows f;
  const mb &m = g->run.gp_mb;
  for (int32_t p = 0; p <= n; ++p) {
    f.balance.push_back(m.mb_vbalance[p]);
    f.principal.push_back(m.mb_vprincipal[p]);
    f.interest.push_back(m.mb_vinterest[p]);
    f.cashflow.push_back(m.mb_vcashflow[p]);
  }
  return f;
}

// Runs the opened deal at 6 CPR; true when the run went through. The run's assumptions keep
// the speeds, and a trade made after the run projects its pool again with them.
bool run_6cpr(const OpenedDeal &d) {
  static double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  return d.h->ocmo_run_stage == 4;
}

// Runs the deal at 6 CPR and keeps the vectors of groups 0 .. ngroups - 1 of collateral periods
// 0 .. n.
std::vector<GroupFlows> run_groups(const char *name, int32_t n, int32_t ngroups) {
  OpenedDeal d(name, kTradeDirs);
  std::vector<GroupFlows> v;
  EXPECT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  if (!d.h) return v;
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  EXPECT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  for (int32_t g = 0; g < ngroups; ++g) v.push_back(group_flows(d.deal()->v_groups[g], n));
  return v;
}

// Runs the deal at 6 CPR `runs` times and keeps group 0's vectors of collateral periods 0 .. n
// after the last run, and the deal's pool count.
GroupFlows run_group0(const char *name, int32_t n, int runs = 1, int32_t *npools = nullptr) {
  OpenedDeal d(name, kTradeDirs);
  GroupFlows f;
  EXPECT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  if (!d.h) return f;
  double speeds[2] = {0.0, 6.0};
  for (int i = 0; i < runs; ++i) {
    ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    EXPECT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  }
  if (npools) *npools = pool_count(d.deal());
  cmop deal = d.deal();
  f.tranche_balance = 0.0;
  for (int32_t t = 1; t <= deal->items.cmo_ntranches; ++t) {
    cm_read_tranche_extended(deal, t, deal->clock.endper, 1.0, 0);
    f.tranche_balance += deal->store.dskio_rec[DSKIOFLD_BALANCE];
  }
  const double tranches = f.tranche_balance;
  f = group_flows(deal->v_groups[0], n);
  f.tranche_balance = tranches;
  return f;
}

// The balances and principal of periods 1 .. last are the same, bit for bit.
void expect_same_periods(const GroupFlows &got, const GroupFlows &want, int32_t last) {
  for (int32_t p = 1; p <= last; ++p) {
    EXPECT_EQ(got.balance[p], want.balance[p]) << p;
    EXPECT_EQ(got.principal[p], want.principal[p]) << p;
  }
}

// One trade of the group's pools in a period: `keep` of the balance stays, the part sold goes at
// `price` per unit, `added` is put into the group.
struct Trade {
  int32_t per;
  double keep, price, added;
};

// Trades scale group 0 by a factor from their period on: the balance at once, the principal,
// interest and balance of every later period; a trade period's principal and cash flow move by
// the trade's cash (in for a sale, out for a re-collateralisation). A second trade of the same
// pools starts from what the first left.
TEST(TradingRun, TradesScaleTheGroupFromTheirPeriodOn) {
  constexpr int32_t kLast = 12;
  const struct {
    const char *base, *deal;
    std::vector<Trade> trades;
    const char *what;
  } cases[] = {
      {"TRADEBASE", "TRADERUN", {{3, 0.5, 0.98, 0.0}}, "half of every pool sold at 98"},
      {"TRADEBASE", "TRADETWICE", {{3, 0.5, 0.98, 0.0}, {5, 0.5, 0.98, 0.0}},
       "half sold, then half the rest"},
      {"TRADEBASE", "TRADERECOLL", {{3, 1.0, 0.0, 1e6}}, "1,000,000 put into the group"},
      {"TRADEBASE", "TRADENEG", {{3, 1.0, 0.0, -1e6}}, "1,000,000 of the group released as cash"},
      {"TRADEONE", "TRADEMORE", {{3, 1.0, 0.0, 1e6}}, "1,000,000 more of the group's one loan"},
      {"TRADEBASE", "TRADENOSALE", {}, "a sale whose target selects no pool does nothing"},
      {"TRADEBASE", "TRADELATE", {}, "a purchase after its reinvestment end date does nothing"},
      {"TRADESHIFTBASE", "TRADESHIFTRUN", {{3, 0.5, 0.98, 0.0}},
       "half sold on periods moved onto collateral periods"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const GroupFlows base = run_group0(c.base, kLast);
    ASSERT_GT(base.balance.size(), static_cast<size_t>(kLast));
    const GroupFlows traded = run_group0(c.deal, kLast);
    ASSERT_EQ(traded.balance.size(), base.balance.size());
    EXPECT_LT(traded.tranche_balance, 0.005) << "the rules pay the tranches down to the end";
    double factor = 1.0; // of the periods before
    size_t next = 0;
    for (int32_t p = 1; p <= kLast; ++p) {
      SCOPED_TRACE(p);
      const bool trading = next < c.trades.size() && c.trades[next].per == p;
      if (!trading) {
        EXPECT_NEAR(traded.balance[p], base.balance[p] * factor, 1e-6);
        EXPECT_NEAR(traded.principal[p], base.principal[p] * factor, 1e-6);
        EXPECT_NEAR(traded.interest[p], base.interest[p] * factor, 1e-6);
        continue;
      }
      const Trade &t = c.trades[next++];
      const double before = base.balance[p] * factor;
      const double cash_in = t.price * (1.0 - t.keep) * before - t.added;
      EXPECT_NEAR(traded.principal[p], base.principal[p] * factor + cash_in, 1e-6);
      EXPECT_NEAR(traded.cashflow[p], base.cashflow[p] * factor + cash_in, 1e-6);
      EXPECT_NEAR(traded.interest[p], base.interest[p] * factor, 1e-6);
      factor *= t.keep + t.added / before;
      EXPECT_NEAR(traded.balance[p], base.balance[p] * factor, 1e-6);
    }
  }
}

// A host pool callback that takes the cash flows and does nothing with them.
void ignore_pool_cf(OCMO *, pool *, int32_t, double *, double *, double *, double *, int32_t,
                    int32_t, int32_t) {}

// The pools the caller's progress function was told of; it asks to stop at every pool.
std::vector<const pool *> g_reported;

int32_t stopping_progress(OCMO *, pool *pip, int32_t code, int32_t, int32_t, int32_t, int32_t,
                          int32_t, int32_t, int32_t) {
  if (code != 1) return 0; // the call before the collateral run: go on
  g_reported.push_back(pip);
  return 1;
}

// Caller settings that leave the trades as they are: a progress function that asks to stop
// reporting at every pool (it hears of each of the deal's own pools once, from the run, never
// from the trades' projections), and transactions asked for without a pool cash-flow hook to
// receive them. TRADERUN and TRADEBUY (whose bought pool is projected on purchase) give the group
// the figures of a run without the setting.
TEST(TradingRun, CallerSettingsWithoutEffectOnTheTrades) {
  constexpr int32_t kLast = 12;
  const struct {
    const char *what;
    bool progress;
    int32_t collat_cf_mode;
  } settings[] = {{"progress asking to stop", true, 0}, {"transactions without a hook", false, 2}};
  for (const auto &c : settings) {
    for (const char *name : {"TRADERUN", "TRADEBUY"}) {
      SCOPED_TRACE(std::string(c.what) + " " + name);
      const GroupFlows plain = run_group0(name, kLast);
      OpenedDeal d(name, kTradeDirs);
      ASSERT_NE(d.h, nullptr);
      if (c.progress)
        d.h->ocmo_loan_progress_fcn = reinterpret_cast<ocmo_callback_fcn>(&stopping_progress);
      d.h->ocmo_get_collat_cf_mode = c.collat_cf_mode;
      g_reported.clear();
      ASSERT_TRUE(run_6cpr(d)) << d.last_error();
      d.h->ocmo_loan_progress_fcn = nullptr;
      const GroupFlows got = group_flows(d.deal()->v_groups[0], kLast);
      expect_same_periods(got, plain, kLast);
      // The deal's own pools: up to the boundary of the bought ones, or all of them.
      const pool *boundary = cm_collat_run(d.deal()).traded_after;
      std::vector<const pool *> own;
      for (const pool *p = d.deal()->run.pools; p && c.progress; p = p->pi_next) {
        own.push_back(p);
        if (p == boundary) break;
      }
      EXPECT_EQ(g_reported, own);
    }
  }
}

// TRADEBUY sells as TRADERUN does, then buys 1,000,000 of the reinvestment loan T1 at 100. In
// the sale period the group takes the new balance and pays the price out of its principal; from
// then on the new pool's share (the traded figures less half the base run's) amortises from
// 1,000,000 to 0: each period's balance is the one before less the period's principal.
TEST(TradingRun, BoughtPoolJoinsTheGroupAndAmortisesFromItsPar) {
  constexpr int32_t kSalePer = 3;
  constexpr double kSold = 0.5, kPrice = 0.98, kPar = 1'000'000.0;
  OpenedDeal probe("TRADEBASE", kTradeDirs);
  ASSERT_NE(probe.h, nullptr);
  const int32_t last = probe.deal()->vect_len - 1;
  const GroupFlows base = run_group0("TRADEBASE", last);
  const GroupFlows traded = run_group0("TRADEBUY", last);
  ASSERT_EQ(traded.balance.size(), base.balance.size());
  const int32_t p = kSalePer;
  const double proceeds = kPrice * kSold * base.balance[p];
  EXPECT_NEAR(traded.balance[p], base.balance[p] * (1.0 - kSold) + kPar, 1e-6);
  EXPECT_NEAR(traded.principal[p], base.principal[p] + proceeds - kPar, 1e-6);
  double balance = kPar, principal = 0.0;
  for (int32_t q = p + 1; q <= last; ++q) {
    SCOPED_TRACE(q);
    const double princ = traded.principal[q] - base.principal[q] * (1.0 - kSold);
    const double bal = traded.balance[q] - base.balance[q] * (1.0 - kSold);
    EXPECT_NEAR(bal, balance - princ, 1e-5);
    EXPECT_GE(traded.interest[q] - base.interest[q] * (1.0 - kSold), -1e-6);
    balance = bal;
    principal += princ;
  }
  EXPECT_NEAR(principal, kPar, 1e-4);
  EXPECT_NEAR(balance, 0.0, 1e-4);
}

// A second run of the same handle starts from the deal's own pools again: the pool bought by
// the first run is gone, the second buys it anew, and the figures are those of the first run.
TEST(TradingRun, SecondRunBuysAgainFromTheDealsOwnPools) {
  constexpr int32_t kLast = 24;
  int32_t once_pools = 0, twice_pools = 0;
  const GroupFlows once = run_group0("TRADEBUY", kLast, 1, &once_pools);
  const GroupFlows twice = run_group0("TRADEBUY", kLast, 2, &twice_pools);
  EXPECT_EQ(once_pools, 3);
  EXPECT_EQ(twice_pools, 3);
  ASSERT_EQ(twice.balance.size(), once.balance.size());
  expect_same_periods(twice, once, kLast);
}

// A purchase parses the reinvestment loan's text, kept as its section was read, with the
// collateral-line parser and completion into a new pool of the loan's terms.
TEST(TradingRun, TemplateTextParsesIntoANewPool) {
  OpenedDeal d("TRADEBUY", kTradeDirs);
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(run_6cpr(d)) << d.last_error();
  cmop deal = d.deal();
  pool *tmpl = deal->coll.reinv_pools;
  ASSERT_NE(tmpl, nullptr);
  const std::string *text = cm_trade_template_text(deal, tmpl);
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(*text, "M T1 FNMA 00 6.0 1 1000000 0.25 0.25 360 360");
  pool *pip = nullptr;
  cm_pars_internal_string_to_pip(deal, &pip, text->c_str(), 1);
  ASSERT_NE(pip, nullptr) << d.last_error();
  EXPECT_STREQ(pip->pi_pnum, "T1");
  EXPECT_EQ(pip->pi_remterm, tmpl->pi_remterm);
  EXPECT_EQ(pip->pi_wac, tmpl->pi_wac);
  EXPECT_EQ(pip->pi_origbal, tmpl->pi_origbal);
  EXPECT_EQ(pip->pi_next, nullptr);
  cm_free_pip(deal, pip);
}

// A bought pool's start balance carries its terms along: an IO_PCT portion as its share of the
// new original balance, an IO_AMT one as written until a purchase scales it with the par bought,
// and a current deferred-interest amount in proportion to the pool's balance before.
TEST(TradingRun, StartBalanceCarriesTheLoanTermsAlong) {
  OpenedDeal d("TRADEBUY", kTradeDirs);
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(run_6cpr(d)) << d.last_error();
  cmop deal = d.deal();
  const struct {
    const char *amort;
    double io_after_start, io_after_scale;
  } cases[] = {
      {"AMORT IO_PCT 50 REGULAR", 200'000.0, 100'000.0},
      {"AMORT IO_AMT 300000 REGULAR", 300'000.0, 150'000.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.amort);
    const std::string text = std::string("M T9 FNMA 00 6.0 1 1000000 0.25 0.25 360 360 ") + c.amort;
    pool *pip = nullptr;
    cm_pars_internal_string_to_pip(deal, &pip, text.c_str(), 1);
    ASSERT_NE(pip, nullptr) << d.last_error();
    ASSERT_NE(pip->pi_cmpiservp, nullptr);
    ASSERT_NE(pip->pi_cmpiservp->cmpiserv_amortp, nullptr);
    cm_set_pi_start_bal(deal, pip, 400'000.0, 0);
    EXPECT_EQ(pip->pi_curbal, 400'000.0);
    EXPECT_EQ(pip->pi_origbal, 400'000.0);
    EXPECT_NEAR(pip->pi_cmpiservp->cmpiserv_amortp->io_amount, c.io_after_start, 1e-6);
    cm_scale_pip_amort_io_amt(deal, pip, 0.5);
    EXPECT_NEAR(pip->pi_cmpiservp->cmpiserv_amortp->io_amount, c.io_after_scale, 1e-6);
    cm_free_pip(deal, pip);
  }
  // Deferred interest scales with the balance: 400,000 bought of a pool at half of its 1,000,000.
  pool *pip = nullptr;
  cm_pars_internal_string_to_pip(
      deal, &pip, "M T9 FNMA 00 6.0 0.5 1000000 0.25 0.25 360 360 DEFERINT (CURAMT 500)", 1);
  ASSERT_NE(pip, nullptr) << d.last_error();
  ASSERT_EQ(pip->pi_factor, 0.5);
  const cmpiserv_deferint *di = pip->pi_cmpiservp->cmpiserv_deferintp;
  ASSERT_NE(di, nullptr);
  cm_set_pi_start_bal(deal, pip, 400'000.0, 1);
  EXPECT_EQ(pip->pi_factor, 1.0);
  EXPECT_NEAR(di->di_curamt, 400.0, 1e-9);
  cm_free_pip(deal, pip);
}

// A BUY_COLLAT rule that names no loan of the deal fails when the deal is opened; one at a price
// of 0, and one of a loan that its own terms have run off by the purchase (TRADEMATURED: two
// months left at the issue, bought in the third period), fail when they run. Each with its
// message.
TEST(TradingRun, FaultyPurchasesFailWithTheirMessages) {
  {
    OpenedDeal d("TRADENOLOAN", kTradeDirs);
    EXPECT_EQ(d.h, nullptr);
    const std::string msg = d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "";
    EXPECT_NE(msg.find("Unable to find in COLLAT or REINV_COLLAT loan_ID NOSUCH for  pay: "
                       "BUY_COLLAT (\"NOSUCH\")"),
              std::string::npos)
        << msg;
    ocmo_settings_clear_error_area(&d.settings);
  }
  OpenedDeal d("TRADEPRICE0", kTradeDirs);
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  EXPECT_NE(d.h->ocmo_run_stage, 4);
  EXPECT_EQ(d.last_error(), "BUY_COLLAT(\"L1\") with price=0 is not supported");
  OpenedDeal matured("TRADEMATURED", kTradeDirs);
  ASSERT_NE(matured.h, nullptr)
      << (matured.settings.ocmomisc_err_msg1 ? matured.settings.ocmomisc_err_msg1 : "");
  EXPECT_FALSE(run_6cpr(matured));
  EXPECT_EQ(matured.last_error().rfind("BUY_COLLAT(\"T1\"): loan \"T1\" already paid down;", 0), 0u)
      << matured.last_error();
}

// Re-collateralising ground group 1 of two: group 1 scales by its factor from the trade on,
// group 2 stays as it was, and group 0 takes group 1's change in the trade period (through the
// change record's ancestors) and in every later period (through the refreshed totals).
TEST(TradingRun, RecollatOfOneGroupReachesItsParentOnly) {
  constexpr int32_t p = 3, kLast = 12;
  const std::vector<GroupFlows> base = run_groups("TRADEGRP", kLast, 3);
  const std::vector<GroupFlows> traded = run_groups("TRADEGRPRECOLL", kLast, 3);
  ASSERT_EQ(base.size(), 3u);
  ASSERT_EQ(traded.size(), 3u);
  const double f = 1.0 + 1e6 / base[1].balance[p];
  for (int32_t q = 1; q <= kLast; ++q) {
    SCOPED_TRACE(q);
    const double k = q < p ? 1.0 : f;
    const double cash_out = q == p ? 1e6 : 0.0;
    const double g1_princ = q == p ? base[1].principal[q] - cash_out : base[1].principal[q] * k;
    EXPECT_NEAR(traded[1].balance[q], base[1].balance[q] * k, 1e-6);
    EXPECT_NEAR(traded[1].principal[q], g1_princ, 1e-6);
    EXPECT_NEAR(traded[2].balance[q], base[2].balance[q], 1e-6);
    EXPECT_NEAR(traded[2].principal[q], base[2].principal[q], 1e-6);
    EXPECT_NEAR(traded[0].balance[q], traded[1].balance[q] + traded[2].balance[q], 1e-6);
    EXPECT_NEAR(traded[0].principal[q], traded[1].principal[q] + traded[2].principal[q], 1e-6);
    EXPECT_NEAR(traded[0].interest[q], traded[1].interest[q] + traded[2].interest[q], 1e-6);
  }
}

// A change record carried into group 0 after a run, at collateral period 2: principal and
// cash flow lose the cash paid, balance and bond value take the balance change, the interest
// the accrued interest, and the trading totals the held, set-aside and gain amounts.
TEST(TradingRun, ChangeRecordReachesTheGroupVectors) {
  OpenedDeal d("TRADEBASE", kTradeDirs);
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(run_6cpr(d)) << d.last_error();
  cmop deal = d.deal();
  constexpr int32_t p = 2;
  deal->clock.collatper = p;
  group *g = deal->v_groups[0];
  const mb &m = g->run.gp_mb;
  const double princ = m.mb_vprincipal[p], cf = m.mb_vcashflow[p], bal = m.mb_vbalance[p];
  const double inter = m.mb_vinterest[p], bv = g->run.GP_vbondvals[p];
  const int32_t paiddown = g->gp_paiddown_per;
  ASSERT_GT(paiddown, p + 1);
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
  EXPECT_EQ(g->gp_paiddown_per, paiddown) << "a later paid-down period is not lowered";
  EXPECT_EQ(g->gp_paiddown_per2, 0) << "nor is an unset second one set";
  // Without a pool the interest is left alone.
  cm_update_groups_after_recollat(deal, 2, 0, nullptr, chg);
  EXPECT_NEAR(m.mb_vinterest[p], inter + 4.0, 1e-9);
  EXPECT_NEAR(m.mb_vbalance[p], bal + 600.0, 1e-9);
}

// Every pool of the deal as a list of RBC_PIP_FROM_COLLAT entries, in pool order.
rbc_info *all_pools_list(cmop deal) {
  rbc_info *head = nullptr, **tail = &head;
  for (pool *pip = deal->run.pools; pip; pip = pip->pi_next) {
    rbc_info *r = cm_trading_rbc_take(deal);
    r->rbc_pip = pip;
    r->rbc_pip_type = RBC_PIP_FROM_COLLAT;
    *tail = r;
    tail = &r->rbc_next;
  }
  return head;
}

// A SELLTO_COLL_PRINC_AMT sale of half of both pools: each pool whose cash flows reach the
// collateral period brings in the whole amount as principal cash, L2 (300 months) none once it
// has matured; the balance falls by half of what the pools still hold either way, and the deal's
// cash is left to the caller.
TEST(TradingRun, PrincipalAmountSalePaysEachLivePoolTheWholeAmount) {
  constexpr double kAmount = 1000.0;
  const struct {
    int32_t per;
    int live; // pools still paying in the period
  } cases[] = {{2, 2}, {300, 2}, {301, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.per);
    OpenedDeal d("TRADEBASE", kTradeDirs);
    ASSERT_NE(d.h, nullptr);
    ASSERT_TRUE(run_6cpr(d)) << d.last_error();
    cmop deal = d.deal();
    ASSERT_LT(c.per + 1, deal->vect_len);
    deal->clock.collatper = c.per;
    const mb &m = deal->v_groups[0]->run.gp_mb;
    const double princ = m.mb_vprincipal[c.per], cf = m.mb_vcashflow[c.per];
    const double bal = m.mb_vbalance[c.per], next = m.mb_vbalance[c.per + 1];
    double held = 0.0;
    for (pool *pip = deal->run.pools; pip; pip = pip->pi_next)
      held += cm_trade_pool_balance(deal, pip);
    ASSERT_NEAR(held, bal, 1e-6);
    const double cash = deal->items.rules.run.cmo_deal_cash;
    cmo_sell_collat_rbc_list(deal, all_pools_list(deal), 2, kAmount, 50.0);
    EXPECT_NEAR(m.mb_vprincipal[c.per], princ + c.live * kAmount, 1e-6);
    EXPECT_NEAR(m.mb_vcashflow[c.per], cf + c.live * kAmount, 1e-6);
    EXPECT_NEAR(m.mb_vbalance[c.per], bal * 0.5, 1e-6);
    EXPECT_NEAR(m.mb_vbalance[c.per + 1], next * 0.5, 1e-6);
    EXPECT_EQ(deal->items.rules.run.cmo_deal_cash, cash);
    EXPECT_NE(cm_trading_state(deal).cmo_rbc_free, nullptr) << "the records are recycled";
  }
}

// Selling half of L1 at 98 in period 2: the deal and the group take the sale's cash, and the
// group's gain vector what the pool lost beyond it; a credit-default swap or total-return swap
// standing as its own reference brings in no cash, its gain counted as for a sale with cash.
TEST(TradingRun, SaleOfAnUnreferencedCreditDefaultSwapMovesNoCash) {
  constexpr int32_t p = 2;
  for (const int32_t agency : {1, CMO_AGENCY_CDS, CMO_AGENCY_TRS}) {
    SCOPED_TRACE(agency);
    OpenedDeal d("TRADEBASE", kTradeDirs);
    ASSERT_NE(d.h, nullptr);
    ASSERT_TRUE(run_6cpr(d)) << d.last_error();
    cmop deal = d.deal();
    deal->clock.collatper = p;
    pool *pip = deal->run.pools;
    pip->pi_agency = agency;
    if (pip->pi_cmpiservp) pip->pi_cmpiservp->serv_ref_pip = pip;
    const mb &m = deal->v_groups[0]->run.gp_mb;
    const double princ = m.mb_vprincipal[p], bal = m.mb_vbalance[p];
    const double sold = 0.5 * cm_trade_pool_balance(deal, pip);
    const double cash = deal->items.rules.run.cmo_deal_cash;
    const double gain = cm_trading_group(deal, 0).grp_gain_v[p];
    rbc_info *entry = cm_trading_rbc_take(deal);
    entry->rbc_pip = pip;
    entry->rbc_pip_type = RBC_PIP_FROM_COLLAT;
    cmo_sell_collat_rbc_list(deal, entry, 0, 98.0, 50.0);
    const double received = agency == 1 ? 0.98 * sold : 0.0;
    EXPECT_NEAR(m.mb_vprincipal[p], princ + received, 1e-6);
    EXPECT_NEAR(m.mb_vbalance[p], bal - sold, 1e-6);
    EXPECT_NEAR(deal->items.rules.run.cmo_deal_cash, cash + received, 1e-6);
    EXPECT_NEAR(cm_trading_group(deal, 0).grp_gain_v[p], gain - sold + 0.98 * sold, 1e-6);
  }
}

// A sale of the caller's list from its period callback: half of L1 at 98 in period 2 brings its
// cash into the group; the deal's cash takes it only once the period's cash is collected
// (phases 4 and 1). The caller's records go back to its factory, also those after an entry that
// fails (the sanitizer run would report them lost).
TEST(TradingRun, CallersSaleListMovesTheDealCashOnceCollected) {
  constexpr int32_t p = 2;
  const struct {
    int32_t phase;
    bool to_deal_cash;
  } cases[] = {{0, false}, {2, false}, {4, true}, {1, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.phase);
    OpenedDeal d("TRADEBASE", kTradeDirs);
    ASSERT_NE(d.h, nullptr);
    ASSERT_TRUE(run_6cpr(d)) << d.last_error();
    cmop deal = d.deal();
    deal->clock.collatper = p;
    pool *pip = deal->run.pools;
    const mb &m = deal->v_groups[0]->run.gp_mb;
    const double princ = m.mb_vprincipal[p];
    const double received = 0.98 * 0.5 * cm_trade_pool_balance(deal, pip);
    const double cash = deal->items.rules.run.cmo_deal_cash;
    cm_period_run(deal).info_1period_phase = c.phase;
    cmo_sell_collat_rbc_list(deal, rbc_entry(d.h, RBC_PIP_FROM_COLLAT, pip, 0.0), 1, 98.0, 50.0);
    cm_period_run(deal).info_1period_phase = 0;
    EXPECT_NEAR(m.mb_vprincipal[p], princ + received, 1e-6);
    EXPECT_NEAR(deal->items.rules.run.cmo_deal_cash, cash + (c.to_deal_cash ? received : 0.0),
                1e-6);
    EXPECT_EQ(cm_trading_state(deal).cmo_rbc_free, nullptr) << "the caller's records are not kept";
  }
  OpenedDeal d("TRADEBASE", kTradeDirs);
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(run_6cpr(d)) << d.last_error();
  cmop deal = d.deal();
  deal->clock.collatper = p;
  pool *pip = deal->run.pools;
  RBC_INFO *list = rbc_entry(d.h, RBC_PIP_FROM_COLLAT, pip, 0.0,
                             rbc_entry(d.h, RBC_HOLD, nullptr, 0.0,
                                       rbc_entry(d.h, RBC_PIP_FROM_COLLAT, pip, 0.0)));
  const double bal = deal->v_groups[0]->run.gp_mb.mb_vbalance[p];
  const double sold = 0.5 * cm_trade_pool_balance(deal, pip);
  TakingTrap trap(deal);
  cmo_sell_collat_rbc_list(deal, list, 1, 98.0, 50.0);
  EXPECT_TRUE(trap.took("OCMO_SELL_COLLAT: RBC_INFO with incorrect rbc_pip_type " +
                        std::to_string(RBC_HOLD) + ", only RBC_PIP_FROM_COLLAT supported"));
  EXPECT_NEAR(deal->v_groups[0]->run.gp_mb.mb_vbalance[p], bal - sold, 1e-6)
      << "the entry before the failing one is sold, the one after it is not";
}

// A pool behind a child deal cannot be sold by principal amount.
TEST(TradingRun, PrincipalAmountSaleRefusesAChildDealPool) {
  OpenedDeal d("TRADEBASE", kTradeDirs);
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(run_6cpr(d)) << d.last_error();
  cmop deal = d.deal();
  deal->clock.collatper = 2;
  pool *pip = deal->run.pools;
  const double bal = deal->v_groups[0]->run.gp_mb.mb_vbalance[2];
  pip->pi_cmop = deal; // stands for a child deal: only its presence is looked at
  cmoerrp e = deal->errp;
  e->hide_errmsgs = 1;
  cmo_entry_frame frame;
  e->jmpbuf = &frame;
  bool jumped = false;
  try {
    cmo_sell_collat_rbc_list(deal, all_pools_list(deal), 2, 1000.0, 50.0);
  } catch (const cmo_jump &) {
    jumped = true;
  }
  e->jmpbuf = nullptr;
  pip->pi_cmop = nullptr;
  EXPECT_TRUE(jumped);
  EXPECT_NE(std::string(e->msgbuf).find(
                "OCMO_SELL_COLLAT in SELLTO_COLL_PRINC_AMT is not allowed for re-remic asset L1"),
            std::string::npos)
      << e->msgbuf;
  EXPECT_EQ(deal->v_groups[0]->run.gp_mb.mb_vbalance[2], bal) << "nothing was sold";
  // Under a trap that takes the error, the pool is still not sold.
  pip->pi_cmop = deal;
  {
    TakingTrap trap(deal);
    cmo_sell_collat_rbc_list(deal, all_pools_list(deal), 2, 1000.0, 50.0);
    EXPECT_TRUE(trap.took("is not allowed for re-remic asset L1"));
  }
  pip->pi_cmop = nullptr;
  EXPECT_EQ(deal->v_groups[0]->run.gp_mb.mb_vbalance[2], bal) << "nothing was sold";
}

// A paid-down group holding a pool behind a child deal cannot restart: the re-collateralisation
// is a fatal error, and under a trap that takes it nothing changes.
TEST(TradingRun, PaidDownGroupWithAChildDealPoolIsRefused) {
  OpenedDeal d("TRADEGRP", kTradeDirs);
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(run_6cpr(d)) << d.last_error();
  cmop deal = d.deal();
  deal->clock.collatper = 3;
  pool *pip = deal->run.pools; // L1, group 1
  const double curbal = pip->pi_curbal;
  pip->pi_cmop = deal; // stands for a child deal whose balance is 0 now
  pip->pi_curbal = 0.0;
  const double bal = deal->v_groups[1]->run.gp_mb.mb_vbalance[3];
  {
    TakingTrap trap(deal);
    EXPECT_EQ(cm_recollat_in_group(deal, CMO_TRADE_RECOLLAT, 1e6, 1e6, 1, 0), 0.0);
    EXPECT_TRUE(trap.took("has a revolving credit structure which is not compatible with "
                          "scenarios that cause the collateral balance to reduce to zero"));
    EXPECT_EQ(trap.messages.size(), 1u);
  }
  pip->pi_cmop = nullptr;
  pip->pi_curbal = curbal;
  EXPECT_EQ(deal->v_groups[1]->run.gp_mb.mb_vbalance[3], bal) << "nothing was restarted";
}

// TRADEGRP's pool L1 (group 1) made a member of group 2 as if group 2 were a subset group with
// an exclusion formula; everything is put back before the deal is freed.
struct SubsetMember {
  cmop deal;
  pool *pip;
  group *subset;
  pi_internal *internal;
  pi_subset_list *own_list;
  uint8_t own_count;
  int16_t groupnos[2] = {-1, 2};
  int8_t codes[2] = {0, 1};
  pi_subset_list list{1, groupnos, codes};

  explicit SubsetMember(cmop d)
      : deal(d), pip(d->run.pools), subset(d->v_groups[2]),
        internal(cm_pi_private_internal(d, d->run.pools)),
        own_list(internal->pint_subset_groups), own_count(d->grp.cmo_nsubset_groups) {
    internal->pint_subset_groups = &list;
    deal->grp.cmo_nsubset_groups = 1;
  }
  ~SubsetMember() {
    exclude_when(nullptr);
    internal->pint_subset_groups = own_list;
    deal->grp.cmo_nsubset_groups = own_count;
  }
  void exclude_when(const char *formula) {
    free_expr_slot(subset->gp_exclude_when);
    if (!formula) return;
    char msg[EXPR_MSG_MAX + 1];
    int32_t pos;
    subset->gp_exclude_when = pars_expr_full(formula, nullptr, nullptr, msg, &pos, formula,
                                             nullptr, nullptr);
    ASSERT_NE(subset->gp_exclude_when, nullptr) << msg;
  }
};

// A trade of a pool reaches a subset group by the pool's membership code, evaluated once a
// period from the exclusion formula now and the code of the period before: excluded throughout
// (0) nothing, newly included (3) the balance only, newly excluded (2) the cash only, included
// throughout (1) all. A second trade in a period keeps the period's code though the formula
// changed.
TEST(TradingRun, TradeReachesASubsetGroupByTheMembershipCode) {
  OpenedDeal d("TRADEGRP", kTradeDirs);
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(run_6cpr(d)) << d.last_error();
  cmop deal = d.deal();
  SubsetMember member(deal);
  const mb &m = member.subset->run.gp_mb;
  const struct {
    int32_t per;
    const char *formula; // nullptr: left as it is
    int8_t code;
    bool cash, balance;
  } steps[] = {
      {2, "1", 0, false, false}, {2, "0", 0, false, false}, {3, nullptr, 3, false, true},
      {4, "1", 2, true, false},  {5, "0", 3, false, true},  {6, nullptr, 1, true, true},
  };
  for (const auto &st : steps) {
    SCOPED_TRACE(testing::Message() << st.per << " " << (st.formula ? st.formula : "-"));
    if (st.formula) member.exclude_when(st.formula);
    deal->clock.collatper = st.per;
    const double princ = m.mb_vprincipal[st.per], bal = m.mb_vbalance[st.per];
    cmo_collat_change chg;
    chg.chg_cash = 100.0;
    chg.chg_bal = 300.0;
    chg.chg_keep_subsets = 1;
    cm_update_groups_after_recollat(deal, 2, 1, member.pip, chg);
    EXPECT_EQ(member.codes[1], st.code);
    EXPECT_EQ(member.groupnos[0], st.per);
    EXPECT_NEAR(m.mb_vprincipal[st.per], princ - (st.cash ? 100.0 : 0.0), 1e-9);
    EXPECT_NEAR(m.mb_vbalance[st.per], bal + (st.balance ? 300.0 : 0.0), 1e-9);
  }
}

// TRADEGRP's group 2 made a subset group of group 1 with the membership formula CURMONTH > 3
// (the pool's age). The first change on L1 (group 1) works its memberships out: at age 5 it is
// in group 2. A change that keeps them leaves it there at age 1; one that does not works them
// out again and L1 leaves. A pool in no subset group is not looked at again.
TEST(TradingRun, TradeMovesAPoolIntoASubsetGroup) {
  OpenedDeal d("TRADEGRP", kTradeDirs);
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(run_6cpr(d)) << d.last_error();
  cmop deal = d.deal();
  group *own = deal->v_groups[1], *subset = deal->v_groups[2];
  int16_t subsets[1] = {2};
  own->gp_nsubsetgroups = 1;
  own->gp_vsubsetgroups = subsets;
  subset->gp_formula = cm_pars_expr_str(deal, "CURMONTH > 3");
  deal->grp.cmo_nsubset_groups = 1;
  pool *l1 = deal->run.pools;
  ASSERT_STREQ(l1->pi_pnum, "L1");
  const pi_internal *before = l1->pi_internalp;
  l1->pi_internalp = &CMO_PI_INTERNAL_DUMMY_NOT_SETUP;
  const mb &m = subset->run.gp_mb;
  const struct {
    int32_t wala;
    int32_t keep;
    bool member;
  } steps[] = {{5, 0, true}, {1, 1, true}, {1, 0, false}, {5, 0, false}};
  int32_t per = 2;
  for (const auto &st : steps) {
    SCOPED_TRACE(testing::Message() << "age " << st.wala << " keep " << st.keep);
    deal->clock.collatper = per;
    l1->pi_wala = st.wala;
    const double bal = m.mb_vbalance[per], princ = m.mb_vprincipal[per];
    cmo_collat_change chg;
    chg.chg_cash = 100.0;
    chg.chg_bal = 300.0;
    chg.chg_keep_subsets = st.keep;
    cm_update_groups_after_recollat(deal, 2, 1, l1, chg);
    EXPECT_NEAR(m.mb_vbalance[per], bal + (st.member ? 300.0 : 0.0), 1e-9);
    EXPECT_NEAR(m.mb_vprincipal[per], princ - (st.member ? 100.0 : 0.0), 1e-9);
    ++per;
  }
  if (cm_pi_internal_is_private(l1)) cm_release_temporary_subset_list(deal, l1);
  l1->pi_internalp = before;
  deal->grp.cmo_nsubset_groups = 0;
  free_expr_slot(subset->gp_formula);
  own->gp_nsubsetgroups = 0;
  own->gp_vsubsetgroups = nullptr;
}

// TRADESUBSET's subset groups 3 (of group 1) and 4 (of group 2) hold the pools older than 3
// months: L1 (aged 4) joins group 3 when the deal is opened, so group 3 runs as L1's group 1
// period by period; L2 (new) joins nothing and group 4 stays empty.
TEST(TradingRun, SubsetGroupRunsAsItsMember) {
  OpenedDeal d("TRADESUBSET", kTradeDirs);
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  ASSERT_TRUE(run_6cpr(d)) << d.last_error();
  cmop deal = d.deal();
  const pi_subset_list *l1 = cm_pip_subset_list(deal->run.pools);
  ASSERT_NE(l1, nullptr);
  ASSERT_EQ(l1->sl_count, 1);
  EXPECT_EQ(l1->sl_groupnos[1], 3);
  EXPECT_EQ(cm_pip_subset_list(deal->run.pools->pi_next), nullptr) << "L2 joined nothing";
  const GroupFlows own = group_flows(deal->v_groups[1], 12);
  const GroupFlows sub = group_flows(deal->v_groups[3], 12);
  const GroupFlows none = group_flows(deal->v_groups[4], 12);
  EXPECT_GT(own.balance[1], 5'000'000.0);
  for (int32_t p = 0; p <= 12; ++p) {
    EXPECT_EQ(none.balance[p], 0.0);
    SCOPED_TRACE(p);
    EXPECT_NEAR(sub.balance[p], own.balance[p], 1e-6);
    EXPECT_NEAR(sub.principal[p], own.principal[p], 1e-6);
    EXPECT_NEAR(sub.interest[p], own.interest[p], 1e-6);
  }
}

} // namespace

namespace {

// A TBA purchase takes the deal's reinvestment end date from an amendment read before the rules
// and in force at the latest update file; an amendment not yet in force leaves the TBA rule
// without one, and the deal fails when it is opened.
TEST(TradingRun, TbaPurchaseTakesTheAmendedReinvestmentEndDate) {
  {
    OpenedDeal d("TRADETBALATE", kTradeDirs);
    EXPECT_EQ(d.h, nullptr);
    const std::string msg = d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "";
    EXPECT_NE(msg.find("REINV_END_DATE required for deals with TBA loans "), std::string::npos)
        << msg;
    ocmo_settings_clear_error_area(&d.settings);
  }
  OpenedDeal d("TRADETBA", kTradeDirs);
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  EXPECT_EQ(d.deal()->clock.reinv_end_date, 20251231);
  // The purchase of the third period (April 2024) makes a new pool from T1's line, rewritten
  // with the purchase period and a next pay date from LOAN("REMTERM") and LOAN("FREQ"), and
  // adds it to the deal's pools at its par. Its first payment comes later than a month after
  // the purchase: the loan-level models keep it inactive until then, with the scenario's
  // activity switched off for those periods, and the run goes on to its end.
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  EXPECT_EQ(d.last_error(), "");
  EXPECT_EQ(d.h->ocmo_run_stage, 4);
  const pool *bought = nullptr;
  for (const pool *p = d.deal()->run.pools; p; p = p->pi_next)
    if (std::string(p->pi_pnum) == "T1[2404]") bought = p;
  ASSERT_NE(bought, nullptr);
  EXPECT_EQ(bought->pi_origbal, 1'000'000.0);
  // Its term counts from the deal's start: the 3 periods before its purchase and T1's 360.
  EXPECT_EQ(bought->pi_remterm, 3 + 360);
  EXPECT_EQ(pool_count(d.deal()), 3);
}

} // namespace

namespace {

// What the replacement callback below returns for the TBA purchase of TRADETBA.
enum class Replace { BuyMoreAndHold, RecollatGroup, Null, OtherPoolAsSame, HoldBeyondCash, ForeignRecord, AskInside };
Replace g_replace = Replace::BuyMoreAndHold;
double g_cash_shown = 0.0;
RBC_INFO g_foreign{}; // a record the factory did not make

// What a request made from inside the callback answered: its result and its message.
struct Answer {
  int rc;
  std::string message;
};
std::vector<Answer> g_answers;
bool g_bought_is_tba = false;

Answer ask(OCMO *h, int type, int no, const char *str = nullptr, void *ptr = nullptr,
           void *pip = nullptr) {
  OCMO_ADDL_INFO &i = *cm_addlinfo_record_of(h);
  i = OCMO_ADDL_INFO{};
  i.inpval_str = const_cast<char *>(str);
  i.inpval_ptr = ptr;
  i.inpval_pip = pip;
  i.inpval_dbl = pip ? 9.0 : 0.0;
  const int rc = ocmo_addl_info(h, type, no);
  const char *m = h->ocmo_addl_infop ? h->ocmo_addl_infop->retval_msg : nullptr;
  const std::string text = m ? m : "";
  return {rc, text.substr(0, std::min(text.find('\n'), text.find(", (at time ")))};
}

// Requests that change the deal's entities, and a change of the pool the callback is shown.
void ask_inside(OCMO *h, void *bought) {
  void *pools[] = {h->ocmo_cmop->run.pools, nullptr};
  g_answers = {ask(h, OCMOADDLINFO_SET_ADDL_ENTITY, SET_ADDL_ENTITY_REMOVE),
               ask(h, OCMOADDLINFO_SET_ADDL_ENTITY, SET_ADDL_ENTITY_TRANCHE_NEW, "X"),
               ask(h, OCMOADDLINFO_SET_ADDL_ENTITY, SET_ADDL_ENTITY_EXPENSE_NEW, "X"),
               ask(h, OCMOADDLINFO_SET_ADDL_ENTITY, SET_ADDL_ENTITY_GROUP_NEW, "G", pools),
               ask(h, OCMOADDLINFO_SET_ADDL_GROUP, SET_ADDL_GROUP_NEW, "G", pools),
               ask(h, OCMOADDLINFO_SET_PI_INFO, SET_PI_GROSSRATE, nullptr, nullptr, bought)};
  const pool *p = static_cast<const pool *>(bought);
  g_bought_is_tba = p->pi_loanattrp && p->pi_loanattrp->la_tba == 1;
}

RBC_INFO *replace_tba(OCMO *h, void *bought, long, double cash, int32_t) {
  g_cash_shown = cash;
  void *l1 = h->ocmo_cmop->run.pools; // the deal's first pool, L1
  switch (g_replace) {
  case Replace::AskInside:
    ask_inside(h, bought);
    return rbc_entry(h, RBC_PIP_FROM_COLLAT, l1, 600'000.0, rbc_entry(h, RBC_HOLD, nullptr, 400'000.0));
  case Replace::BuyMoreAndHold:
    return rbc_entry(h, RBC_PIP_FROM_COLLAT, l1, 600'000.0, rbc_entry(h, RBC_HOLD, nullptr, 400'000.0));
  case Replace::RecollatGroup: {
    RBC_INFO *r = rbc_entry(h, RBC_RECOLLAT_GROUP, nullptr, 1'000'000.0);
    r->rbc_groupno = 0;
    return r;
  }
  case Replace::Null: return nullptr;
  case Replace::OtherPoolAsSame: return rbc_entry(h, RBC_PIP_SAME, l1, 1'000'000.0);
  case Replace::HoldBeyondCash: return rbc_entry(h, RBC_HOLD, nullptr, 2'000'000.0);
  case Replace::ForeignRecord: g_foreign.rbc_pip_type = RBC_HOLD; return &g_foreign;
  }
  return nullptr;
}

struct TbaRun {
  GroupFlows group0;
  int32_t npools = 0;
  double held_cash = 0.0, group_held = 0.0;
  std::string error;
};

TbaRun run_replaced(Replace how, int32_t last) {
  g_replace = how;
  OpenedDeal d("TRADETBA", kTradeDirs);
  TbaRun r;
  EXPECT_NE(d.h, nullptr);
  if (!d.h) return r;
  d.h->ocmo_replace_buy_collat_fcn = reinterpret_cast<ocmo_callback_fcn>(&replace_tba);
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  r.error = d.h->ocmo_run_stage == 4 ? "" : d.last_error();
  r.group0 = group_flows(d.deal()->v_groups[0], last);
  r.npools = pool_count(d.deal());
  r.held_cash = cm_trading_state(d.deal()).cmo_held_cash;
  r.group_held = cm_trading_group(d.deal(), 0).grp_held;
  return r;
}

// The caller replaces the TBA purchase of 1,000,000 by 600,000 more of L1 and 400,000 held: in
// the purchase period group 0 gains 600,000 of balance paid out of its principal, the held
// 400,000 is booked on the group and goes back to the deal's cash at the end of the month, and
// the new pool the callback was shown is not kept. From then on the extra balance amortises to 0 with principal that sums to 600,000.
TEST(TradingRun, ReplacedTbaPurchaseBuysTheCallersList) {
  constexpr int32_t p = 3;
  constexpr double kMore = 600'000.0, kHeld = 400'000.0;
  OpenedDeal probe("TRADEBASE", kTradeDirs);
  ASSERT_NE(probe.h, nullptr);
  const int32_t last = probe.deal()->vect_len - 1;
  const GroupFlows base = run_group0("TRADEBASE", last);
  const TbaRun r = run_replaced(Replace::BuyMoreAndHold, last);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(g_cash_shown, 1'000'000.0);
  EXPECT_EQ(r.npools, 2);
  EXPECT_EQ(r.held_cash, 0.0) << "given back to the deal's cash";
  EXPECT_NEAR(r.group_held, kHeld, 1e-6);
  ASSERT_EQ(r.group0.balance.size(), base.balance.size());
  for (int32_t q = 1; q < p; ++q) EXPECT_NEAR(r.group0.balance[q], base.balance[q], 1e-6) << q;
  EXPECT_NEAR(r.group0.balance[p], base.balance[p] + kMore, 1e-6);
  EXPECT_NEAR(r.group0.principal[p], base.principal[p] - kMore, 1e-6);
  double extra = kMore, paid = 0.0;
  for (int32_t q = p + 1; q <= last; ++q) {
    SCOPED_TRACE(q);
    const double princ = r.group0.principal[q] - base.principal[q];
    EXPECT_NEAR(r.group0.balance[q] - base.balance[q], extra - princ, 1e-5);
    extra -= princ;
    paid += princ;
  }
  EXPECT_NEAR(paid, kMore, 1e-4);
}

// Replaced by a re-collateralisation of group 0 with the whole 1,000,000: every pool of the group
// grows by the same factor from the purchase period on, which pays the cash out of its principal.
TEST(TradingRun, ReplacedTbaPurchaseCanRecollateraliseTheGroup) {
  constexpr int32_t p = 3, kLast = 12;
  const GroupFlows base = run_group0("TRADEBASE", kLast);
  const TbaRun r = run_replaced(Replace::RecollatGroup, kLast);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.npools, 2);
  const double f = 1.0 + 1e6 / base.balance[p];
  for (int32_t q = 1; q <= kLast; ++q) {
    SCOPED_TRACE(q);
    const double k = q < p ? 1.0 : f;
    EXPECT_NEAR(r.group0.balance[q], base.balance[q] * k, 1e-6);
    EXPECT_NEAR(r.group0.principal[q], q == p ? base.principal[q] - 1e6 : base.principal[q] * k,
                1e-6);
  }
}

// Inside the callback the requests that change the deal's entities are refused (the group
// request with its own prefix, after its inputs), while the TBA pool the callback is shown may be
// set; the run then buys the callback's list.
TEST(TradingRun, ReplacementCallbackRefusesEntityChanges) {
  const std::string inside = "could not be called within ocmo_replace_buy_collat";
  OpenedDeal probe("TRADEBASE", kTradeDirs);
  ASSERT_NE(probe.h, nullptr);
  const TbaRun r = run_replaced(Replace::AskInside, probe.deal()->vect_len - 1);
  ASSERT_EQ(r.error, "");
  const std::vector<std::string> expected = {
      inside, inside, inside, inside, "OCMOADDLINFO_SET_ADDL_GROUP/SET_ADDL_GROUP_NEW: " + inside, ""};
  ASSERT_EQ(g_answers.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(g_answers[k].rc, expected[k].empty() ? 0 : 1);
    EXPECT_EQ(g_answers[k].message, expected[k]);
  }
  EXPECT_TRUE(g_bought_is_tba);
  EXPECT_NEAR(r.group_held, 400'000.0, 1e-6) << "the callback's list was bought";
}

// Replacement lists the purchase refuses, each with its message; the run stops.
TEST(TradingRun, FaultyReplacementListsFailWithTheirMessages) {
  const struct {
    Replace how;
    const char *message;
  } cases[] = {
      {Replace::Null, "ocmo_replace_buy_collat_fcn returning NULL: "},
      {Replace::OtherPoolAsSame,
       "ocmo_replace_buy_collat_fcn in RBC_PIP_SAME mode must return rbc_pip in RBC_INFO same as "
       "input reinv_collat_pip "},
      {Replace::HoldBeyondCash,
       "OCMO_REPLACE_BUY_COLLAT_FCN with RBC_HOLD:  amount to hold (2000000.000000) > amount "
       "available (1000000.000000) "},
      {Replace::ForeignRecord,
       "OCMO_REPLACE_BUY_COLLAT_FCN should use RBC_INFO structure created by ocmo_make_struct()"},
  };
  for (const auto &c : cases) {
    const TbaRun r = run_replaced(c.how, 4);
    EXPECT_EQ(r.error.rfind(c.message, 0), 0u) << r.error;
    EXPECT_EQ(r.npools, 2) << c.message;
  }
}

} // namespace

namespace {

// The factory makes a replacement record only for an open deal: zero-filled, pointing at
// itself; it frees only the records it made.
TEST(TradingRun, ReplacementRecordsComeFromTheFactory) {
  const char *msg = nullptr;
  EXPECT_EQ(ocmo_make_struct(nullptr, OCMO_STRUCT_RBC_INFO, nullptr, &msg), nullptr);
  EXPECT_STREQ(msg, "OCMO_MAKE_STRUCT: Incorrect parameter ");
  OpenedDeal d("TRADEBASE", kTradeDirs);
  ASSERT_NE(d.h, nullptr);
  void *p = ocmo_make_struct(d.h, OCMO_STRUCT_RBC_INFO, nullptr, &msg);
  ASSERT_NE(p, nullptr);
  const RBC_INFO *r = static_cast<RBC_INFO *>(p);
  EXPECT_EQ(r->rbc_self, r);
  EXPECT_EQ(r->rbc_next, nullptr);
  EXPECT_EQ(r->rbc_pip, nullptr);
  EXPECT_EQ(r->rbc_amt, 0.0);
  RBC_INFO copy = *r;
  void *cp = &copy;
  EXPECT_EQ(ocmo_free_struct(d.h, OCMO_STRUCT_RBC_INFO, &cp), 2) << "not made by the factory";
  EXPECT_EQ(ocmo_free_struct(d.h, OCMO_STRUCT_RBC_INFO, &p), 0);
  EXPECT_EQ(p, nullptr);
}

} // namespace

namespace {

// What the caller hands back for TRADETBA's purchase of 1,000,000 of T1 in the third period.
struct NewPoolReply {
  const char *text = nullptr; // a pool the callback makes from internal text, or none
  int32_t type = RBC_PIP_NEW;
  bool deal_pool = false;     // the entry names the deal's first pool, L1, instead
  const char *deferred = nullptr; // stands for a parse error of the template kept for the list
};
NewPoolReply g_reply;
pool *g_made = nullptr; // the pool the callback made, freed by the test unless the deal took it
std::string g_deferred_seen;

RBC_INFO *replace_with_new(OCMO *h, void *reinv, long, double, int32_t) {
  cmop deal = h->ocmo_cmop;
  g_deferred_seen = deal->run.cmo_deferred_msg;
  if (g_reply.deferred) deal->run.cmo_deferred_msg = g_reply.deferred;
  void *target = reinv;
  if (g_reply.text) {
    cm_pars_internal_string_to_pip(deal, &g_made, g_reply.text, 1);
    target = g_made;
  }
  if (g_reply.deal_pool) target = deal->run.pools;
  return rbc_entry(h, g_reply.type, target, 1'000'000.0);
}

struct NewPoolRun {
  GroupFlows group0;
  std::vector<std::string> names; // of the deal's pools after the run
  std::string error;
};

// Runs the deal at 6 CPR; with a reply the caller's callback answers the purchase.
NewPoolRun run_new_pool(const NewPoolReply *reply, int32_t last, int32_t max_remterm = 0,
                        const char *name = "TRADETBA") {
  NewPoolRun r;
  OpenedDeal d(name, kTradeDirs);
  EXPECT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  if (!d.h) return r;
  if (reply) {
    g_reply = *reply;
    d.h->ocmo_replace_buy_collat_fcn = reinterpret_cast<ocmo_callback_fcn>(&replace_with_new);
  }
  d.h->ocmo_buy_collat_max_remterm = max_remterm;
  g_made = nullptr;
  g_deferred_seen = "unset";
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  r.error = d.h->ocmo_run_stage == 4 ? "" : d.last_error();
  r.group0 = group_flows(d.deal()->v_groups[0], last);
  bool taken = false;
  for (const pool *p = d.deal()->run.pools; p; p = p->pi_next) {
    r.names.emplace_back(p->pi_pnum);
    if (p == g_made) taken = true;
  }
  if (g_made && !taken) cm_free_pip(d.deal(), g_made);
  return r;
}

// The caller answers the purchase with a pool of T1's terms that it made itself (RBC_PIP_NEW),
// or with the new pool it was shown (RBC_PIP_SAME): either way the deal ends as if it had bought
// T1 itself, period by period, and the pool bought carries the template pool's identifier. The
// template's parse kept no error for the list.
TEST(TradingRun, CallersOwnPoolBuysAsTheTemplateWould) {
  const NewPoolReply own{"M N1 FNMA 00 6.0 1 1000000 0.25 0.25 360 360 TBA"};
  const NewPoolReply half{"M N1 FNMA 00 6.0 1 500000 0.25 0.25 360 360 TBA"};
  NewPoolReply same;
  same.type = RBC_PIP_SAME;
  const struct {
    const NewPoolReply *reply;
    const char *what;
  } cases[] = {
      {&own, "a pool of its own at T1's balance"},
      {&half, "a pool of its own written for half the par: its balance follows the par bought"},
      {&same, "the new pool it was shown"},
  };
  OpenedDeal probe("TRADETBA", kTradeDirs);
  ASSERT_NE(probe.h, nullptr);
  const int32_t last = probe.deal()->vect_len - 1;
  const NewPoolRun plain = run_new_pool(nullptr, last);
  ASSERT_EQ(plain.error, "");
  ASSERT_EQ(plain.names, (std::vector<std::string>{"L1", "L2", "T1[2404]"}));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const NewPoolRun r = run_new_pool(c.reply, last);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(g_deferred_seen, "");
    EXPECT_EQ(r.names, plain.names);
    ASSERT_EQ(r.group0.balance.size(), plain.group0.balance.size());
    for (int32_t q = 1; q <= last; ++q) {
      SCOPED_TRACE(q);
      EXPECT_NEAR(r.group0.balance[q], plain.group0.balance[q], 1e-6);
      EXPECT_NEAR(r.group0.principal[q], plain.group0.principal[q], 1e-6);
      EXPECT_NEAR(r.group0.interest[q], plain.group0.interest[q], 1e-6);
    }
  }
}

// A pool the caller made may not mature later than the longest term of the deal's own pools
// (L1's 360 months) or the caller's ocmo_buy_collat_max_remterm, whichever is longer. The
// purchase is in period 3, and the pool's term counts from the deal's start.
TEST(TradingRun, CallersOwnPoolMaturesWithinTheLongestTerm) {
  const NewPoolReply longer{"M N1 FNMA 00 6.0 1 1000000 0.25 0.25 361 361 TBA"};
  const struct {
    int32_t max_remterm;
    const char *error;
  } cases[] = {
      {0, "OCMO_REPLACE_BUY_COLLAT_FCN in RBC_PIP_NEW mode loan's N1 maturity in 361 months "
          "exceeds default maximum 360. To fix this you may set ocmo_buy_collat_max_remterm to "
          "a higher value 361"},
      {361, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.max_remterm);
    const NewPoolRun r = run_new_pool(&longer, 4, c.max_remterm);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.names.size(), c.error[0] ? 2u : 3u);
  }
}

// Replies the purchase refuses, each with its message; the run stops and the deal keeps its own
// pools. In TBAGROUP the purchase funds group 1, T1's.
TEST(TradingRun, FaultyCallerPoolsFailWithTheirMessages) {
  NewPoolReply not_made;
  not_made.deal_pool = true;
  NewPoolReply deferred;
  deferred.type = RBC_PIP_SAME;
  deferred.deferred = "Unknown keyword NOSUCH";
  const struct {
    NewPoolReply reply;
    const char *message;
    const char *deal = "TRADETBA";
  } cases[] = {
      {not_made,
       "OCMO_REPLACE_BUY_COLLAT_FCN in RBC_PIP_NEW mode should return pip created by "
       "ocmo_make_struct() "},
      {NewPoolReply{"M N1 FNMA 00 6.0 1 1000000 0.25 0.25 360 360"},
       "OCMO_REPLACE_BUY_COLLAT_FCN requires loan \"N1\" (set by ocmo_make_struct) to be marked "
       "as TBA"},
      {deferred, "Error for RBC_PIP_SAME mode: Unknown keyword NOSUCH "},
      {NewPoolReply{},
       "OCMO_REPLACE_BUY_COLLAT_FCN in RBC_PIP_NEW mode returned loan T1[2404], which is already in "
       "the deal or is the loan it replaces "},
      {NewPoolReply{"M N1 FNMA 00 6.0 1 1000000 0.25 0.25 360 360 GROUP 2 TBA"},
       "OCMO_REPLACE_BUY_COLLAT_FCN in RBC_PIP_NEW mode set loan N1 as group 2 (should be group "
       "1 ) ",
       "TBAGROUP"},
  };
  for (const auto &c : cases) {
    const NewPoolRun r = run_new_pool(&c.reply, 4, 0, c.deal);
    EXPECT_EQ(r.error, c.message);
    EXPECT_EQ(r.names, (std::vector<std::string>{"L1", "L2"})) << c.message;
  }
}

// While the parse errors of a template are deferred, a faulty collateral line leaves its error
// in cmo_deferred_msg, the parse goes on to its end and the pool is made; the error record is
// clean.
TEST(TradingRun, DeferredParseErrorsWaitInTheDeal) {
  OpenedDeal d("TRADETBA", kTradeDirs);
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.deal();
  const char *text = "M N1 FNMA 00 6.0 1 1000000 0.25 0.25 360 360 NOSUCHWORD";
  deal->run.cmo_defer_errors = 1;
  pool *pip = nullptr;
  cm_pars_internal_string_to_pip(deal, &pip, text, 1);
  deal->run.cmo_defer_errors = 0;
  ASSERT_NE(pip, nullptr);
  EXPECT_STREQ(pip->pi_pnum, "N1");
  const std::string kept = deal->run.cmo_deferred_msg;
  EXPECT_NE(kept.find("NOSUCHWORD"), std::string::npos) << kept;
  EXPECT_EQ(d.last_error(), "");
  cm_free_pip(deal, pip);
  deal->run.cmo_deferred_msg.clear();
}

} // namespace

namespace {


struct LossFlows {
  GroupFlows group0;
  std::vector<double> performing;
  double pipeline = 0.0; // the pools' defaults awaiting liquidation at the end of period 3
  std::string error;
};

// The deal at 6 CPR with a 12 % CDR at 40 % severity, liquidated a year after default. The
// pools' projections read the losses after the run too, so the handle keeps them until the
// record goes.
struct LossRun : LossAssumptions {
  const OpenedDeal &d;
  bool ran = false;
  explicit LossRun(const OpenedDeal &deal) : d(deal) {
    apply(d.h);
    ran = run_6cpr(d);
  }
  ~LossRun() {
    cfassum &a = d.h->ocmo_cfassum;
    a.cfa_loss_vdefaults = a.cfa_loss_vseverity = nullptr;
    a.cfa_loss_n_defaults = a.cfa_loss_n_severity = 0;
  }
  LossRun(const LossRun &) = delete;
  LossRun &operator=(const LossRun &) = delete;
};

// Runs the deal with those losses and keeps group 0's vectors of collateral periods 0 .. n and
// the pools' pipeline of period 3 as their projections hold it.
LossFlows run_losses(const char *name, int32_t n) {
  LossFlows f;
  OpenedDeal d(name, kTradeDirs);
  EXPECT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  if (!d.h) return f;
  const LossRun losses(d);
  const bool ran = losses.ran;
  f.error = ran ? "" : d.last_error();
  if (ran) {
    const mb &m = d.deal()->v_groups[0]->run.gp_mb;
    f.group0 = group_flows(d.deal()->v_groups[0], n);
    EXPECT_NE(m.mb_vperforming_bal, nullptr);
    if (m.mb_vperforming_bal) f.performing.assign(m.mb_vperforming_bal, m.mb_vperforming_bal + n + 1);
    for (pool *p = d.deal()->run.pools; p; p = p->pi_next) {
      const cmo_trade_projection proj = cm_trade_project(d.deal(), p);
      f.pipeline += proj.balance(3) - proj.performing(3);
    }
  }
  return f;
}

// Selling half of every pool in period 3 sells half of the defaults awaiting liquidation too:
// the group's balance halves at once, the proceeds (98 % of half the whole balance) join the
// period's principal, and every later period, the liquidations a year on included, is half the
// base run's. The change record tells the group that half the pipeline went with the sale, so
// its performing balance falls by the performing half only.
TEST(TradingRun, SaleTakesTheDefaultPipelineAlong) {
  constexpr int32_t p = 3, kLast = 20;
  const LossFlows base = run_losses("TRADELOSS", kLast);
  const LossFlows sold = run_losses("TRADELOSSSELL", kLast);
  ASSERT_EQ(base.error, "");
  ASSERT_EQ(sold.error, "");
  ASSERT_EQ(sold.performing.size(), base.performing.size());
  ASSERT_GT(base.pipeline, 1000.0) << "defaults await liquidation";
  EXPECT_NEAR(sold.performing[p], base.performing[p] - 0.5 * (base.group0.balance[p] - base.pipeline),
              1e-6);
  for (int32_t q = 1; q <= kLast; ++q) {
    SCOPED_TRACE(q);
    const double k = q < p ? 1.0 : 0.5;
    EXPECT_NEAR(sold.group0.balance[q], base.group0.balance[q] * k, 1e-6);
    if (q == p) {
      const double proceeds = 0.98 * 0.5 * base.group0.balance[p];
      EXPECT_NEAR(sold.group0.principal[q], base.group0.principal[q] + proceeds, 1e-6);
      continue;
    }
    EXPECT_NEAR(sold.group0.principal[q], base.group0.principal[q] * k, 1e-6);
    EXPECT_NEAR(sold.group0.interest[q], base.group0.interest[q] * k, 1e-6);
  }
}

// Buying more of a loan grows its performing balance only, which a whole run's projection of
// its later periods cannot separate from the recoveries of its pipeline yet (a run paid period
// by period scales the engine's performing side): the run stops and says so.
TEST(TradingRun, PurchaseIntoADefaultPipelineIsRefused) {
  const LossFlows r = run_losses("TRADELOSSBUY", 4);
  EXPECT_EQ(r.error, "Buying into a pool with defaults awaiting liquidation L1 is not supported yet");
}

} // namespace

namespace {

// A pool whose terms are as of the deal's issue is aged by the months from the issue update to
// the latest one: five months here, from January to June 2024. Its ages grow and its remaining
// terms shrink by five, and the reset counters of its adjustable-rate step in force (the first
// of two, the second starting at month 60) roll down, each raised by whole reset periods to at
// least 1; the later step keeps its counters. With the latest update the issue update, nothing
// moves.
TEST(TradingRun, PoolDatedAtIssueIsAgedToTheLatestUpdate) {
  OpenedDeal d("TRADEBUY", kTradeDirs);
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.deal();
  deal->hdr.deal_file_settle_date = 20240115;
  deal->clock.issue_cdu_date = 20240101;
  for (const int32_t latest : {20240601, 20240101}) {
    SCOPED_TRACE(latest);
    deal->clock.latest_cdu_date = latest;
    pool *pip = nullptr;
    cm_pars_internal_string_to_pip(deal, &pip, "M T9 FNMA 00 6.0 1 1000000 0.25 0.25 360 360", 1);
    ASSERT_NE(pip, nullptr) << d.last_error();
    pi_arm *first = cmo_alloc_record<pi_arm>(deal);
    pi_arm *later = cmo_alloc_record<pi_arm>(deal);
    first->piarm_next = later;
    later->piarm_stage_start = 60;
    for (pi_arm *a : {first, later}) {
      a->piarm_ntill_intreset = 3;
      a->piarm_intreset_freq = 12;
      a->piarm_ntill_pmtreset = 8;
      a->piarm_pmtreset_freq = 12;
    }
    pip->pi_armp = first;
    const pool before = *pip;
    cm_trade_age_to_latest_update(deal, pip);
    const int32_t m = latest == 20240601 ? 5 : 0;
    EXPECT_EQ(pip->pi_wala, before.pi_wala + m);
    EXPECT_EQ(pip->pi_bv_wala, before.pi_bv_wala + m);
    EXPECT_EQ(pip->pi_remterm, before.pi_remterm - m);
    EXPECT_EQ(pip->pi_bv_remterm, before.pi_bv_remterm - m);
    EXPECT_EQ(first->piarm_ntill_intreset, m ? 10 : 3) << "3 - 5, raised by 12";
    EXPECT_EQ(first->piarm_ntill_pmtreset, m ? 3 : 8) << "8 - 5";
    EXPECT_EQ(later->piarm_ntill_intreset, 3);
    EXPECT_EQ(later->piarm_ntill_pmtreset, 8);
    cm_free_pip(deal, pip);
  }
}

} // namespace

namespace {

// Buys the caller's pool of `text` as the one RBC_PIP_NEW entry of an interface-mode list into
// its group at collateral period 3 of a run of TRADEGRP (April 2024), under an entry frame;
// returns the error text (the message, then where it arose), empty when the list went through.
std::string buy_in_interface_mode(cmop deal, const char *text, int32_t type, pool **made) {
  deal->clock.collatper = 3;
  deal->curdate = 20240425;
  *made = nullptr;
  cm_pars_internal_string_to_pip(deal, made, text, 1);
  if (!*made) return "not parsed";
  cmoerrp e = deal->errp;
  e->hide_errmsgs = 1;
  e->msgbuf[0] = '\0';
  cmo_entry_frame frame;
  e->jmpbuf = &frame;
  double held = -1.0;
  try {
    cmo_buy_collat_rbc_list(deal, rbc_entry(deal->ocmop, type, *made, 1'000'000.0),
                            CMO_BUY_LIST_INTERFACE, nullptr, (*made)->pi_groupno, 0.0, 0.0, &held);
  } catch (const cmo_jump &) {
  }
  e->jmpbuf = nullptr;
  EXPECT_TRUE(held == 0.0 || e->msgbuf[0]);
  return e->msgbuf;
}

// Handed in from the caller's per-period callback, a pool the caller made joins its ground group
// under its own identifier with the purchase month: the group and its parent take the par in the
// purchase period, and from then on the extra balance amortises by the extra principal. A pool
// of a group that holds no collateral itself, and an RBC_PIP_SAME entry, are refused.
TEST(TradingRun, InterfaceListBuysTheCallersPoolIntoItsGroundGroup) {
  constexpr int32_t p = 3, kLast = 12;
  const std::vector<GroupFlows> base = run_groups("TRADEGRP", kLast, 3);
  ASSERT_EQ(base.size(), 3u);
  OpenedDeal d("TRADEGRP", kTradeDirs);
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(run_6cpr(d)) << d.last_error();
  cmop deal = d.deal();
  pool *made = nullptr;
  EXPECT_EQ(buy_in_interface_mode(
                deal, "M N1 FNMA 00 6.0 1 1000000 0.25 0.25 360 360 GROUP 1 TBA", RBC_PIP_NEW, &made),
            "");
  ASSERT_EQ(cm_pool_list_position(deal, made), 3);
  EXPECT_STREQ(made->pi_pnum, "N1[2404]");
  const GroupFlows g1 = group_flows(deal->v_groups[1], kLast);
  const GroupFlows g0 = group_flows(deal->v_groups[0], kLast);
  EXPECT_NEAR(g1.balance[p], base[1].balance[p] + 1e6, 1e-6);
  EXPECT_NEAR(g0.balance[p], base[0].balance[p] + 1e6, 1e-6);
  double extra = 1e6;
  for (int32_t q = p + 1; q <= kLast; ++q) {
    SCOPED_TRACE(q);
    const double princ = g1.principal[q] - base[1].principal[q];
    EXPECT_GT(princ, 0.0);
    EXPECT_NEAR(g1.balance[q] - base[1].balance[q], extra - princ, 1e-5);
    extra -= princ;
  }
  const struct {
    const char *text;
    int32_t type;
    const char *error;
  } refused[] = {
      {"M N2 FNMA 00 6.0 1 1000000 0.25 0.25 360 360 TBA", RBC_PIP_NEW,
       "OCMO_BUY_COLLAT: loan N2 group 0 is not a ground group  "},
      {"M N3 FNMA 00 6.0 1 1000000 0.25 0.25 360 360 GROUP 1 TBA", RBC_PIP_SAME,
       "OCMO_BUY_COLLAT is not supporting RBC_PIP_SAME mode "},
  };
  for (const auto &c : refused) {
    pool *other = nullptr;
    const std::string error = buy_in_interface_mode(deal, c.text, c.type, &other);
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    if (other) {
      EXPECT_EQ(cm_pool_list_position(deal, other), 0) << c.error;
      cm_free_pip(deal, other);
    }
  }
}

} // namespace

// A trade into a paid-down pool restarts it at the trade's period: it runs on from its terms of
// that period (age 4, 356 months left for L1; 296 for L2) with a level payment made again for
// its new balance, at 6 CPR. Hand-computed balances: a period takes off the scheduled principal
// (level payment at the gross rate, 6.5 + 0.25 for L1 and 6.0 + 0.25 for L2, less the gross
// interest) and 1 - 0.94^(1/12) of what is left. TRADERESTART and TRADEREBUY restart L1 (sold
// whole in period 2) on its original balance; TRADERESTARTPREV restarts both loans on their
// balances at the end of period 3, 5,892,555.295028 and 3,922,110.527572, in those shares.
// TRADERESTARTSALE then sells half of the restarted L1 at 100.
TEST(TradingRun, PaidDownPoolRestartsAtTheTrade) {
  constexpr int32_t kTradePer = 4;
  const struct {
    const char *deal;
    int32_t groupno;
    double balance[4];   // periods 4 .. 7
    double interest5;    // at the net rates
    const char *what;
  } cases[] = {
      {"TRADERESTART", 1, {1e6, 993977.9455844, 987986.4644153, 982025.3990738}, 5416.6666667,
       "1,000,000 put into the paid-down group restarts its loan on its original balance"},
      {"TRADEREBUY", 1, {1e6, 993977.9455844, 987986.4644153, 982025.3990738}, 5416.6666667,
       "1,000,000 of the paid-down loan bought at 100"},
      {"TRADERESTARTSALE", 1, {1e6, 993977.9455844, 987986.4644153 / 2, 982025.3990738 / 2},
       5416.6666667, "half of the restarted loan sold at 100 in period 6"},
      {"TRADERESTARTPREV", 0, {1e6, 993762.5051208, 987556.8288134, 981382.8073253}, 5250.1594470,
       "the group sold whole in the period restarts on its balances of the period before"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    OpenedDeal d(c.deal, kTradeDirs);
    ASSERT_NE(d.h, nullptr);
    ASSERT_TRUE(run_6cpr(d)) << d.last_error();
    const group *grp = d.deal()->v_groups[c.groupno];
    const int32_t last = std::min<int32_t>(d.deal()->vect_len, grp->run.gp_mb.hd.mb_vectsize);
    const GroupFlows g = group_flows(grp, last);
    EXPECT_NEAR(g.balance[kTradePer - 1], c.groupno == 0 ? 9814665.8226 : 0.0, 1e-5);
    for (int32_t k = 0; k < 4; ++k)
      EXPECT_NEAR(g.balance[kTradePer + k], c.balance[k], 1e-6) << "period " << kTradePer + k;
    EXPECT_NEAR(g.interest[kTradePer + 1], c.interest5, 1e-6);
    // The restarted loans pay their new balance back, period by period, to 0.
    double principal = 0.0;
    for (int32_t q = kTradePer + 1; q <= last; ++q) {
      EXPECT_NEAR(g.balance[q], g.balance[q - 1] - g.principal[q], 1e-5) << q;
      principal += g.principal[q];
    }
    EXPECT_NEAR(principal, 1e6, 1e-4);
    EXPECT_NEAR(g.balance[last], 0.0, 1e-4);
  }
}

// The restart is state of one run: a second run of the handle restarts the loan again from the
// deal's own pools and gives the same figures.
TEST(TradingRun, SecondRunRestartsThePaidDownPoolAgain) {
  constexpr int32_t kLast = 12;
  OpenedDeal d("TRADERESTART", kTradeDirs);
  ASSERT_NE(d.h, nullptr);
  ASSERT_TRUE(run_6cpr(d)) << d.last_error();
  const GroupFlows once = group_flows(d.deal()->v_groups[1], kLast);
  ASSERT_TRUE(run_6cpr(d)) << d.last_error();
  const GroupFlows twice = group_flows(d.deal()->v_groups[1], kLast);
  expect_same_periods(twice, once, kLast);
}

// A restarted pool reads the scenario at the collateral periods it runs in, not from the
// scenario's start. Under CPR 6, 8, 10 (the last entry serving on) L1 restarts in period 4 at
// 10 CPR. Its balances are worked out here: each period the level payment over the months left
// (356 at the restart) at the gross rate 6.75 takes off its scheduled principal, and
// 1 - 0.9^(1/12) of what is left prepays. The same rule at 6 CPR gives the hand-computed
// balances of PaidDownPoolRestartsAtTheTrade.
TEST(TradingRun, RestartReadsAVaryingScenarioAtItsOwnPeriods) {
  constexpr int32_t kTradePer = 4, kLeft = 356;
  OpenedDeal d("TRADERESTART", kTradeDirs);
  ASSERT_NE(d.h, nullptr);
  double speeds[4] = {0.0, 6.0, 8.0, 10.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 3, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  const GroupFlows g = group_flows(d.deal()->v_groups[1], kTradePer + 6);
  const double r = 6.75 / 1200.0, survive = std::pow(0.9, 1.0 / 12.0);
  double balance = 1e6;
  EXPECT_NEAR(g.balance[kTradePer], balance, 1e-6);
  for (int32_t k = 1; k <= 6; ++k) {
    const double payment = balance * r / (1.0 - std::pow(1.0 + r, -(kLeft - k + 1)));
    const double scheduled = payment - balance * r;
    const double after = (balance - scheduled) * survive;
    EXPECT_NEAR(g.principal[kTradePer + k], balance - after, 1e-6) << k;
    EXPECT_NEAR(g.balance[kTradePer + k], after, 1e-6) << k;
    balance = after;
  }
}

// A restarted pool under losses keeps its loss vectors in step with its balance: at the restart
// period nothing has defaulted yet, so the trade's performing balance is the whole balance; in
// the periods after it part of the balance has defaulted and awaits liquidation.
TEST(TradingRun, RestartUnderLossesKeepsThePerformingBalanceInStep) {
  constexpr int32_t kTradePer = 4;
  OpenedDeal d("TRADERESTARTLOSS", kTradeDirs);
  ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
  const LossRun losses(d);
  ASSERT_TRUE(losses.ran) << d.last_error();
  pool *l1 = d.deal()->run.pools;
  ASSERT_NE(l1, nullptr);
  ASSERT_STREQ(l1->pi_pnum, "L1");
  ASSERT_EQ(cm_trading_restart_per(d.deal(), l1), kTradePer);
  const cmo_trade_projection proj = cm_trade_project(d.deal(), l1);
  ASSERT_NE(proj.block, nullptr) << d.last_error();
  ASSERT_NE(proj.block->mb_vperforming_bal, nullptr);
  ASSERT_GT(proj.balance(kTradePer), 0.0);
  EXPECT_NEAR(proj.performing(kTradePer), proj.balance(kTradePer), 1e-6);
  for (int32_t q = kTradePer + 1; q <= kTradePer + 4; ++q) {
    EXPECT_GT(proj.performing(q), 0.9 * proj.balance(q)) << q;
    EXPECT_LT(proj.performing(q), proj.balance(q)) << "defaults await liquidation " << q;
    EXPECT_GT(proj.block->mb_vdefaultamt[q], 0.0) << q;
  }
}
// With POOL_TO_COLL_SHIFT on, a trade reads the pool's balances from the block the run posted it
// from, the shifted one on collateral periods, and posts its later periods from there with the
// pool's own block for the rates. The fixture's pools pay on the collateral pay dates, so the
// shifted projection holds the unshifted one's balances.
TEST(TradingRun, ShiftedDealsTradeFromTheShiftedBlock) {
  OpenedDeal plain("TRADEBASE", kTradeDirs), shifted("TRADESHIFTBASE", kTradeDirs);
  ASSERT_NE(plain.h, nullptr);
  ASSERT_NE(shifted.h, nullptr);
  ASSERT_EQ(shifted.deal()->run.pool_to_coll_shift, 1);
  ASSERT_TRUE(run_6cpr(plain)) << plain.last_error();
  ASSERT_TRUE(run_6cpr(shifted)) << shifted.last_error();
  pool *a = plain.deal()->run.pools, *b = shifted.deal()->run.pools;
  const cmo_trade_projection unshifted = cm_trade_project(plain.deal(), a);
  const cmo_trade_projection proj = cm_trade_project(shifted.deal(), b);
  ASSERT_NE(proj.block, nullptr) << shifted.last_error();
  EXPECT_EQ(unshifted.block, plain.deal()->pool_mbp);
  EXPECT_EQ(unshifted.rate_block, plain.deal()->pool_mbp);
  EXPECT_EQ(proj.block, cm_get_shifted_pool_mbp(shifted.deal()));
  EXPECT_EQ(proj.rate_block, shifted.deal()->pool_mbp);
  EXPECT_EQ(proj.n, unshifted.n);
  for (int32_t p : {0, 1, 3, 12, unshifted.n}) {
    SCOPED_TRACE(p);
    EXPECT_NEAR(proj.balance(p), unshifted.balance(p), 1e-6);
  }
  EXPECT_GT(proj.balance(3), 0.0);
}

// A shifted deal restarts a paid-down pool as an unshifted one does: its restarted pool periods
// go onto collateral periods again (no period moves here, so group 1 holds TRADERESTART's
// figures; the shifted block sums a pool period's principal into its collateral period, which
// may differ in the last bit). A bought pool goes to the host's pool callback as on an unshifted
// deal (payment/trading/trade_handover_test.cpp checks what the host sees).
TEST(TradingRun, ShiftedDealsRestartAPaidDownPool) {
  constexpr int32_t kLast = 40;
  const GroupFlows plain = run_groups("TRADERESTART", kLast, 2)[1];
  const GroupFlows shifted = run_groups("TRADESHIFTRESTART", kLast, 2)[1];
  ASSERT_EQ(shifted.balance.size(), plain.balance.size());
  for (int32_t p = 1; p <= kLast; ++p) {
    EXPECT_NEAR(shifted.balance[p], plain.balance[p], 1e-6) << p;
    EXPECT_NEAR(shifted.principal[p], plain.principal[p], 1e-6) << p;
  }
  EXPECT_NEAR(shifted.balance[4], 1e6, 1e-6);
  const struct {
    const char *deal;
    bool hook;
    const char *error;
  } cases[] = {
      {"TRADESHIFTBUY", true, ""},
      {"TRADESHIFTBUY", false, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.deal);
    OpenedDeal d(c.deal, kTradeDirs);
    ASSERT_NE(d.h, nullptr);
    if (c.hook) ocmo_get_collat_cf(d.h, &ignore_pool_cf, nullptr);
    EXPECT_EQ(run_6cpr(d), c.error[0] == 0);
    EXPECT_EQ(d.last_error(), c.error);
  }
}

// The deal's COLLAT define-variables #C_SUM (the loans' balances) and #C_WONE (2 weighed by
// the loans' balances: its weighted sum and weight) and group 0's balance, by collateral period
// 0 .. n, after a run at 6 CPR; the run's error when it stopped.
struct CollatSum {
  std::vector<double> sum, wsum, weight, balance;
  std::string error;
};

CollatSum run_collat_sum(const char *name, int32_t n) {
  OpenedDeal d(name, kTradeDirs);
  CollatSum r;
  EXPECT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  if (!d.h) return r;
  if (!run_6cpr(d)) {
    r.error = d.last_error();
    return r;
  }
  const definevar *dv = d.deal()->definevars;
  while (dv && dv->kind != CMO_DEFVAR_COLLAT) dv = dv->next;
  EXPECT_NE(dv, nullptr);
  if (!dv) return r;
  r.sum.assign(dv->vvals, dv->vvals + n + 1);
  const definevar *wt = dv->next;
  EXPECT_TRUE(wt && wt->kind == CMO_DEFVAR_COLLAT && wt->subkind == CMO_COLLAT_WT_BY_CURBAL);
  if (!wt || !wt->vweights) return r;
  r.wsum.assign(wt->vvals, wt->vvals + n + 1);
  r.weight.assign(wt->vweights, wt->vweights + n + 1);
  r.balance = group_flows(d.deal()->v_groups[0], n).balance;
  return r;
}

// A trade projects its pool again through the loan callbacks, which add the pool into the
// deal's COLLAT define-variables: the variables are kept as the run left them, and the pool's
// share of the periods after the trade is scaled with the trade. The sum of the loans' balances
// is worked out from the untraded deal up to the trade's period (which keeps the sum the run
// made before the rules paid) and from the traded one after it: the sale of half of every pool
// halves the untraded balances; the purchase of T1 adds T1's balance, which the traded group
// holds above the untraded one; the whole sale of L1 on shifted periods leaves L2's. A sum
// taken twice would show 1.5 and 2 times the balances. The weighted variable's weight is that
// sum too, its weighted sum twice it.
TEST(TradingRun, TradesCarryTheirPoolsShareOfCollateralDefineVariables) {
  constexpr int32_t kLast = 24;
  const struct {
    const char *deal, *base;
    int32_t trade;
    bool half; // later periods: half the untraded balances, else the traded group's balance
  } cases[] = {
      {"TRADEVARS", "TRADEBASE", 3, true},
      {"TRADEBUYVARS", "TRADEBASE", 3, false},
      {"TRADESHIFTSALEVARS", "TRADESHIFTBASE", 2, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.deal);
    const GroupFlows base = run_group0(c.base, kLast);
    const CollatSum got = run_collat_sum(c.deal, kLast);
    ASSERT_EQ(got.error, "");
    ASSERT_EQ(got.sum.size(), base.balance.size());
    ASSERT_EQ(got.weight.size(), base.balance.size());
    for (int32_t p = 1; p <= kLast; ++p) {
      SCOPED_TRACE(p);
      const double want = p <= c.trade ? base.balance[p]
                          : c.half     ? 0.5 * base.balance[p]
                                       : got.balance[p];
      EXPECT_NEAR(got.sum[p], want, 1e-4);
      EXPECT_NEAR(got.weight[p], want, 1e-4);
      EXPECT_NEAR(got.wsum[p], 2.0 * want, 2e-4);
      if (p > c.trade) {
        EXPECT_NEAR(got.sum[p], got.balance[p], 1e-4);
      }
    }
  }
  // T1 was bought whole (1,000,000) and pays down at 6 CPR from there; L2 alone is less than
  // half of the untraded pools.
  const GroupFlows base = run_group0("TRADEBASE", kLast);
  const CollatSum buy = run_collat_sum("TRADEBUYVARS", kLast);
  const CollatSum shifted = run_collat_sum("TRADESHIFTSALEVARS", kLast);
  ASSERT_EQ(buy.sum.size(), base.balance.size());
  ASSERT_EQ(shifted.sum.size(), base.balance.size());
  EXPECT_GT(buy.sum[4] - base.balance[4], 0.99e6);
  EXPECT_LT(buy.sum[4] - base.balance[4], 1e6);
  EXPECT_GT(shifted.sum[3], 0.35 * base.balance[3]);
  EXPECT_LT(shifted.sum[3], 0.45 * base.balance[3]);
}

// A trade the variables cannot follow stops at a seam: a minimum has no share of one pool to
// scale, and a pool restarted by the trade is projected from its restart, not from the run's
// periods. A variable summed at parse time only
// leaves the sale to run as TRADERUN's.
TEST(TradingRun, TradesRefuseCollateralDefineVariablesTheyCannotCarry) {
  const struct {
    const char *deal, *error;
  } cases[] = {
      {"TRADEMINVARS", "Collateral MIN, MAX, LOANVAL and STSUM define-variables of a traded "
                       "pool's projection L1 is not supported yet"},
      // L1 sold whole in the second period and restarted by a RECOLLAT in the fourth
      {"TRADESHIFTVARS", "Collateral define-variables of a restarted pool's projection L1 is not "
                         "supported yet"},
      {"TRADEPARSEVARS", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.deal);
    OpenedDeal d(c.deal, kTradeDirs);
    ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
    EXPECT_EQ(run_6cpr(d), c.error[0] == 0);
    EXPECT_EQ(d.last_error(), c.error);
  }
  // Under an error trap that takes the refusal, the restart stops there: no second error of a
  // pool without a balance follows.
  {
    OpenedDeal d("TRADESHIFTVARS", kTradeDirs);
    ASSERT_NE(d.h, nullptr) << d.settings.ocmomisc_err_msg1;
    TakingTrap trap(d.deal());
    run_6cpr(d);
    EXPECT_TRUE(trap.took("Collateral define-variables of a restarted pool's projection L1"));
    EXPECT_FALSE(trap.took("already paid down"));
  }
  // The variable's loan callback runs the pools period by period, which may differ in the last
  // bit from the run without it.
  constexpr int32_t kLast = 12;
  const GroupFlows got = run_group0("TRADEPARSEVARS", kLast), want = run_group0("TRADERUN", kLast);
  for (int32_t p = 1; p <= kLast; ++p) {
    EXPECT_NEAR(got.balance[p], want.balance[p], 1e-6) << p;
    EXPECT_NEAR(got.principal[p], want.principal[p], 1e-6) << p;
  }
}
