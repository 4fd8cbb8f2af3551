// The one-pool run's sources and its end: termination inside and after the pool's term (at par
// and at the deal's redemption price variable), the caller's override pool function (and an
// error it raises), an override asset's host flows (on collateral periods too), pools without a
// balance, the progress function's stop, pools of skipped groups, cash collateral, the GNMA
// catch-up and a missing service taken by an error trap, on the fixture deal RUNDEAL
// (collateral/run/rundeal_fixture.h).
#include "collateral/run/one_pool_run.h"

#include <cstring>

#include "collateral/groups/period_cleanup.h"
#include "api/ocmo_override_asset.h"
#include "collateral/run/redemption.h"
#include "deal/items/pool_side_records.h"
#include "collateral/run/rundeal_fixture.h"
#include "collateral/run/skip_group_run.h"
#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/items/symvar_table.h"
#include "support/override_asset_host.h"
#include "support/taking_trap.h"

namespace {

using namespace rundeal;

// Termination at deal period 120 (kind 0) sells every pool at par, in the held share of its
// balance after the period, on top of the period's principal; the interest-only pool sells at
// 0. Nothing is posted after it. (Kind 1, the balance before the period, needs the per-period
// loan callback in a full run; cm_redeem_collat's own tests cover it.)
TEST_F(DealRun, TerminationRedeemsInsideTheTerm) {
  const flows f[3] = {level_pay(pools[0], g_cpr[1]), level_pay(pools[1], g_cpr[2]),
                      level_pay(pools[2], g_cpr[3])};
  const int32_t t = 120;
  deal->clock.terminate_date = 20340125;
  deal->clock.terminate_per = t;
  ASSERT_GT(deal_run(), 0) << msg();
  EXPECT_NEAR(gmb(1).mb_vprincipal[t], f[0].principal[t] + f[0].balance[t], 1e-6)
      << "the interest-only pool sells at 0";
  EXPECT_NEAR(gmb(1).mb_vinterest[t], f[0].interest[t] + f[1].interest[t], 1e-6);
  EXPECT_NEAR(gmb(2).mb_vprincipal[t], f[2].principal[t] + f[2].balance[t], 1e-6)
      << "half of the balance is the deal's";
  for (int32_t g = 0; g <= 2; ++g) {
    EXPECT_EQ(gmb(g).mb_vbalance[t], 0.0) << g;
    EXPECT_EQ(gmb(g).mb_vprincipal[t + 1], 0.0) << g;
  }
  EXPECT_NEAR(gmb(1).mb_vprincipal[t - 1], f[0].principal[t - 1], 1e-6) << "the period before";
  deal->clock.terminate_date = deal->clock.terminate_per = 0;
}

// A whole-loan deal sells what its pools still have performing (the calculator's performing
// balance, carried into the collateral periods), in the share the deal holds: without defaults
// that is the whole balance, and nothing is posted as loss or recovery.
TEST_F(DealRun, WholeLoanTerminationSellsThePerformingBalance) {
  const flows f[3] = {level_pay(pools[0], g_cpr[1]), level_pay(pools[1], g_cpr[2]),
                      level_pay(pools[2], g_cpr[3])};
  const int32_t t = 120;
  deal->items.cmo_whole_loan = 1;
  deal->clock.terminate_date = 20340125;
  deal->clock.terminate_per = t;
  ASSERT_GT(deal_run(), 0) << msg();
  EXPECT_NEAR(gmb(1).mb_vprincipal[t], f[0].principal[t] + f[0].balance[t], 1e-6);
  EXPECT_NEAR(gmb(2).mb_vprincipal[t], f[2].principal[t] + f[2].balance[t], 1e-6);
  EXPECT_NEAR(gmb(2).mb_vperforming_bal[t - 1], f[2].balance[t - 1], 1e-6)
      << "the group's performing balance before the sale: the deal's half";
  for (int32_t g = 1; g <= 2; ++g) {
    EXPECT_EQ(gmb(g).mb_vlossprincipal[t], 0.0) << g;
    EXPECT_EQ(gmb(g).mb_vperforming_bal[t], 0.0) << g;
  }
  deal->clock.terminate_date = deal->clock.terminate_per = 0;
  deal->items.cmo_whole_loan = 0;
}

// With the deal's redemption price variable (here 98, in percent) the pools sell at that price
// of their balance at termination; the interest-only pool still sells at 0.
TEST_F(DealRun, TerminationSellsAtTheRedemptionPriceVariable) {
  const flows f[3] = {level_pay(pools[0], g_cpr[1]), level_pay(pools[1], g_cpr[2]),
                      level_pay(pools[2], g_cpr[3])};
  definevar price{};
  price.kind = CMO_DEFVAR_CONSTANT;
  price.value = 98.0;
  price.std_type = -1;
  price.std_override = 1;
  price.symvar_slot = cm_addnew_symvar(deal, "#REDEEM_PRICE", 0.0);
  cm_symvar_entry(deal, price.symvar_slot)->sv_definevar = &price;
  crun().redeem_price_stdvar = price.symvar_slot;
  const int32_t t = 120;
  deal->clock.terminate_date = 20340125;
  deal->clock.terminate_per = t;
  EXPECT_GT(deal_run(), 0) << msg();
  EXPECT_NEAR(gmb(1).mb_vprincipal[t], f[0].principal[t] + 0.98 * f[0].balance[t], 1e-6);
  EXPECT_NEAR(gmb(2).mb_vprincipal[t], f[2].principal[t] + 0.98 * f[2].balance[t], 1e-6)
      << "the price applies to the deal's half";
  EXPECT_EQ(gmb(2).mb_vbalance[t], 0.0);
  deal->clock.terminate_date = deal->clock.terminate_per = 0;
  crun().redeem_price_stdvar = 0;
  cm_symvar_entry(deal, price.symvar_slot)->sv_definevar = nullptr;
}

// A termination after a pool's last period (L3's 240) leaves it unredeemed.
TEST_F(DealRun, TerminationAfterThePoolLeavesIt) {
  deal->clock.terminate_date = 20540125;
  deal->clock.terminate_per = 250;
  ASSERT_GT(deal_run(), 0) << msg();
  const flows f = level_pay(pools[2], g_cpr[3]);
  EXPECT_NEAR(gmb(2).mb_vprincipal[240], f.principal[240], 1e-6);
  const flows f0 = level_pay(pools[0], g_cpr[1]);
  EXPECT_NEAR(gmb(1).mb_vprincipal[250], f0.principal[250] + f0.balance[250], 1e-6)
      << "L1 is sold at 250";
  EXPECT_EQ(gmb(1).mb_vbalance[250], 0.0);
}

// The caller's override pool function: it fills the pool's block from the balance given at
// period 0; the run takes the deal's shares and posts into the groups. An error it raises with
// ocmo_raise_errdie becomes the run's error.
struct HostCase {
  static inline int32_t calls = 0;
  static inline bool fail = false;
  static int32_t fill(OCMO *h, pool *pip, int32_t ith, int32_t month, double *principal,
                      double *interest, double *cashflow, double *balance, int32_t, int32_t) {
    ++calls;
    if (fail) {
      char text[] = "host refused the pool";
      ERRINFO info{text, 2, 0, 0, nullptr};
      ocmo_raise_errdie(h, &info);
      return 0;
    }
    EXPECT_EQ(month, 1) << "the collateral base date is in January";
    EXPECT_EQ(ith, calls);
    for (int32_t p = 1; p <= 4; ++p) {
      principal[p] = balance[0] / 4;
      interest[p] = 100.0;
      cashflow[p] = principal[p] + interest[p];
      balance[p] = balance[0] - p * balance[0] / 4;
    }
    return std::strcmp(pip->pi_pnum, "L3") == 0 ? 2 : 4;
  }
};

TEST_F(DealRun, OverridePoolFunctionFeedsTheGroups) {
  HostCase::calls = 0;
  HostCase::fail = false;
  h->ocmo_override_pool_cf_fcn = reinterpret_cast<ocmo_callback_fcn>(&HostCase::fill);
  ASSERT_EQ(deal_run(), 360) << msg() << " (the terms still bound the run)";
  EXPECT_EQ(HostCase::calls, 3);
  EXPECT_DOUBLE_EQ(gmb(1).mb_vprincipal[1], 5000000.0 / 4) << "the interest-only pool adds none";
  EXPECT_DOUBLE_EQ(gmb(1).mb_vinterest[1], 200.0);
  EXPECT_DOUBLE_EQ(gmb(2).mb_vprincipal[2], 2000000.0 / 4 * 0.5) << "half of L3's principal";
  EXPECT_DOUBLE_EQ(gmb(2).mb_vcashflow[2], 2000000.0 / 4 * 0.5 + 100.0);
  EXPECT_EQ(gmb(2).mb_vprincipal[3], 0.0) << "L3 gave two periods";
  EXPECT_DOUBLE_EQ(gmb(0).mb_vinterest[4], 200.0);

  HostCase::fail = true;
  EXPECT_EQ(deal_run(), -1);
  EXPECT_NE(msg().find("host refused the pool"), std::string::npos) << msg();
  EXPECT_EQ(HostCase::calls, 4) << "the run stops at the first pool";

  // When an error trap takes the host's error, the pool posts nothing and the run goes on.
  TakingTrap trap(deal);
  ASSERT_EQ(deal_run(), 360) << msg();
  EXPECT_EQ(HostCase::calls, 7);
  EXPECT_TRUE(trap.took("host refused the pool"));
  EXPECT_EQ(gmb(0).mb_vinterest[1], 0.0);
  h->ocmo_override_pool_cf_fcn = nullptr;
}

// An override asset (a pool the host's parse-time override took, with no child deal behind it):
// the host's override-asset function supplies its four periods of flows and pay dates; the deal
// holds its shares of them (L3: half of the principal and balance, all of the interest). With a
// CUTOFF on the first pay date, the two supplied dates on or before it are kept on the pool as
// payments before the cutoff, and period 1 (paid before the deal) is dropped, its balance kept.
TEST_F(DealRun, OverrideAssetTakesTheHostsFlows) {
  pool *l3 = pools[2];
  l3->pi_cmop_override = 1;
  h->ocmo_override_asset_cf_fcn = reinterpret_cast<ocmo_callback_fcn>(&AssetHost::supply);
  for (const int32_t cutoff : {0, 20240225}) {
    SCOPED_TRACE(cutoff);
    AssetHost::calls = 0;
    deal->hdr.cutoff_date = cutoff;
    ASSERT_EQ(deal_run(), 360) << msg() << " (the other pools' terms)";
    EXPECT_EQ(AssetHost::calls, 1);
    const bool cut = cutoff != 0;
    for (int32_t p = 1; p <= 4; ++p) {
      SCOPED_TRACE(p);
      const bool dropped = cut && p == 1;
      EXPECT_DOUBLE_EQ(gmb(2).mb_vprincipal[p], dropped ? 0.0 : 250000.0);
      EXPECT_DOUBLE_EQ(gmb(2).mb_vinterest[p], dropped ? 0.0 : 12500.0 - 2500.0 * p);
      EXPECT_DOUBLE_EQ(gmb(2).mb_vbalance[p], (2000000.0 - 500000.0 * p) * 0.5);
    }
    EXPECT_EQ(gmb(2).mb_vprincipal[5], 0.0);
    const cmpiserv *sv = l3->pi_cmpiservp;
    EXPECT_EQ(sv ? sv->cmpiserv_pays_before_cutoff : 0, cut ? 2 : 0);
  }
  deal->hdr.cutoff_date = 0;
  h->ocmo_override_asset_cf_fcn = nullptr;
  l3->pi_cmop_override = 0;
}

// The public vector setter refuses a code outside the vector codes and an asset that is no
// pool record of a deal being run, before anything is written.
TEST_F(DealRun, VectorSetterRefusesWhatItCannotPlace) {
  h->ocmo_return_if_error = 1;
  const double v[2] = {1.0, 2.0};
  pool loose{};
  const struct {
    const char *why;
    void *asset;
    int32_t code;
    const char *error;
  } cases[] = {
      {"a negative code", pools[2], -1, "OCMO_SET_ASSET_VECT: vector code -1 is not one of 0 to 22"},
      {"a code past the last", pools[2], 23, "OCMO_SET_ASSET_VECT: vector code 23 is not one of 0 to 22"},
      {"no asset", nullptr, 1, "OCMO_SET_ASSET_VECT: the asset is not a pool record of a deal being run"},
      {"a record of no deal", &loose, 1, "OCMO_SET_ASSET_VECT: the asset is not a pool record of a deal being run"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    ocmo_ovrdset_asset_vect(h, c.asset, c.code, v, 1);
    EXPECT_EQ(handle_last_error(h).rfind(c.error, 0), 0u) << handle_last_error(h);
  }
}

// A deal that shifts pool periods onto collateral periods: the deal's collateral is paid on the
// 1st and, without a determination day, determined on its pay date; the host's pay dates fall
// on the 25th, after it, so each of its periods moves into the next collateral period. Period 1
// holds nothing but the half of the starting balance the deal holds; the run has five periods.
TEST_F(DealRun, ShiftMovesTheHostsPeriodsPastTheDetermination) {
  pool *l3 = pools[2];
  l3->pi_cmop_override = 1;
  h->ocmo_override_asset_cf_fcn = reinterpret_cast<ocmo_callback_fcn>(&AssetHost::supply);
  deal->run.pool_to_coll_shift = 1;
  int32_t n = -1;
  ASSERT_EQ(run([&] {
    cmo_setup_collat_cf(deal, 1);
    cm_reset_group_option(deal, 1, 1, 361, 1);
    n = cmo_collat_cf_1pool(deal, &constant_cpr, 3, l3, deal->pool_mbp, 1, 0);
  }), 0) << msg();
  EXPECT_EQ(n, 5);
  EXPECT_EQ(gmb(2).mb_vprincipal[1], 0.0);
  EXPECT_EQ(gmb(2).mb_vinterest[1], 0.0);
  EXPECT_DOUBLE_EQ(gmb(2).mb_vbalance[1], 1000000.0);
  for (int32_t p = 2; p <= 5; ++p) {
    SCOPED_TRACE(p);
    EXPECT_DOUBLE_EQ(gmb(2).mb_vprincipal[p], 250000.0);
    EXPECT_DOUBLE_EQ(gmb(2).mb_vinterest[p], 15000.0 - 2500.0 * p);
    EXPECT_DOUBLE_EQ(gmb(2).mb_vbalance[p], (2000000.0 - 500000.0 * (p - 1)) * 0.5);
  }
  EXPECT_EQ(gmb(2).mb_vprincipal[6], 0.0);
  deal->run.pool_to_coll_shift = 0;
  h->ocmo_override_asset_cf_fcn = nullptr;
  l3->pi_cmop_override = 0;
}

// A pool without a balance yields no period and is not posted; a negative balance of a cent or
// more is paid back as principal in period 1.
TEST_F(DealRun, PoolsWithoutBalance) {
  const struct {
    double face;
    int32_t n;
    double principal1;
  } cases[] = {{0.0, 0, 0.0}, {-0.005, 0, 0.0}, {-0.01, 1, -0.01}, {-250.0, 1, -250.0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.face);
    pools[0]->pi_origbal = c.face;
    mb *block = nullptr;
    int32_t n = -1;
    ASSERT_EQ(run([&] {
      cmo_setup_collat_cf(deal, 1);
      cm_reset_group_option(deal, 1, 1, 361, 1);
      block = cmomb_alloc_realloc(deal, nullptr, CMO_MB_POOL, 0);
      n = cmo_collat_cf_1pool(deal, &constant_cpr, 1, pools[0], block, 1, 0);
    }), 0) << msg();
    EXPECT_EQ(n, c.n);
    EXPECT_EQ(gmb(1).mb_vprincipal[1], c.principal1);
    EXPECT_EQ(gmb(1).mb_vbalance[0], c.n ? c.face : 0.0);
    cmo_mb_free_record(deal, &block);
  }
}

// A nonzero answer of the progress function makes the pool's result -1; the pool is posted.
TEST_F(DealRun, ProgressFunctionStops) {
  struct Progress {
    static int32_t answer(OCMO *, pool *pip, int32_t one, int32_t ith, int32_t top, int32_t pv,
                          int32_t, int32_t, int32_t, int32_t) {
      EXPECT_EQ(one, 1);
      EXPECT_EQ(top, 1);
      EXPECT_EQ(pv, 0);
      return ith == 1 && std::strcmp(pip->pi_pnum, "L1") == 0;
    }
  };
  h->ocmo_loan_progress_fcn = reinterpret_cast<ocmo_callback_fcn>(&Progress::answer);
  mb *block = nullptr;
  int32_t n = 0;
  ASSERT_EQ(run([&] {
    cmo_setup_collat_cf(deal, 1);
    block = cmomb_alloc_realloc(deal, nullptr, CMO_MB_POOL, 0);
    n = cmo_collat_cf_1pool(deal, &constant_cpr, 1, pools[0], block, 1, 0);
  }), 0) << msg();
  EXPECT_EQ(n, -1);
  EXPECT_GT(gmb(1).mb_vprincipal[1], 0.0);
  h->ocmo_loan_progress_fcn = nullptr;
  cmo_mb_free_record(deal, &block);
}

} // namespace

namespace {

using namespace rundeal;

// A pool of a skipped group still runs when nothing else needs it, at 100 % SMM: its whole held
// balance is paid in period 1 with a month's interest, and nothing after. The other groups run
// as projected; the pool's speed settings are the run's again afterwards.
TEST_F(DealRun, SkippedGroupPaysOffAtOnce) {
  deal->v_groups[2]->gp_skip_calc_cfs = CMO_GROUP_SKIPPED;
  ASSERT_EQ(deal_run(), 360) << msg();
  const pool *p = pools[2];
  EXPECT_NEAR(gmb(2).mb_vprincipal[1], p->pi_origbal * 0.5, 1e-6) << "half of L3 is the deal's";
  EXPECT_NEAR(gmb(2).mb_vinterest[1], p->pi_origbal * p->pi_wac / 1200.0, 1e-6);
  EXPECT_EQ(gmb(2).mb_vprincipal[2], 0.0);
  EXPECT_EQ(deal->v_groups[2]->gp_last_cf_per, 1);
  const flows f = level_pay(pools[0], g_cpr[1]);
  EXPECT_NEAR(gmb(1).mb_vprincipal[2], f.principal[2], 1e-6) << "group 1 is run as projected";
}

// The skip test: 0 without skipped groups (even for an unknown group), 1 for a pool of a skipped
// group with its pure interest-only mark, the group error for an unknown group otherwise.
TEST_F(DealRun, SkipTest) {
  int32_t io = 0;
  pools[0]->pi_groupno = 9;
  EXPECT_EQ(cm_need_run_100smm_for_skip_group(deal, pools[0], &io), 0);
  deal->v_groups[1]->gp_skip_calc_cfs = CMO_GROUP_SKIPPED;
  EXPECT_NE(run([&] { cm_need_run_100smm_for_skip_group(deal, pools[0], &io); }), 0);
  EXPECT_NE(msg().find("GROUP# 9"), std::string::npos) << msg();
  pools[0]->pi_groupno = 1;
  deal->v_groups[1]->gp_pure_io = 1;
  EXPECT_EQ(cm_need_run_100smm_for_skip_group(deal, pools[0], &io), 1);
  EXPECT_EQ(io, 1);
  EXPECT_EQ(cm_need_run_100smm_for_skip_group(deal, pools[2], &io), 0) << "group 2 is run";
}

} // namespace

namespace {

using namespace rundeal;

// Runs pool i alone into its group (cleared first) from a fresh block; its period count.
int32_t alone(DealRun &t, int32_t i) {
  mb *block = nullptr;
  int32_t n = -1;
  EXPECT_EQ(t.run([&] {
    cmo_setup_collat_cf(t.deal, 1);
    cm_reset_group_option(t.deal, t.pools[i]->pi_groupno, 1, 361, 1);
    block = cmomb_alloc_realloc(t.deal, nullptr, CMO_MB_POOL, 0);
    n = cmo_collat_cf_1pool(t.deal, &constant_cpr, i + 1, t.pools[i], block, 1, 0);
  }), 0) << t.msg();
  cmo_mb_free_record(t.deal, &block);
  return n;
}

// Cash collateral pays its whole balance in period 1 by its two fractions (interest, principal),
// with a month's interest at its rate.
TEST_F(DealRun, CashCollateralPaysInOnePeriod) {
  pool *p = pools[0];
  p->pi_category = CMO_POOL_CAT_CASH;
  double frac[2] = {0.25, 0.75};
  ASSERT_EQ(run([&] { cm_malloc_piservp(deal, p); }), 0) << msg();
  p->pi_cmpiservp->cmpiserv_cash_subaccount_frac = frac;
  EXPECT_EQ(alone(*this, 0), 1);
  const double bal = 5000000.0;
  EXPECT_DOUBLE_EQ(gmb(1).mb_vprincipal[1], bal * 0.75);
  EXPECT_DOUBLE_EQ(gmb(1).mb_vinterest[1], bal * p->pi_wac / 1200.0 + bal * 0.25);
  EXPECT_EQ(gmb(1).mb_vbalance[1], 0.0);
  EXPECT_EQ(gmb(1).mb_vprincipal[2], 0.0);
  p->pi_cmpiservp->cmpiserv_cash_subaccount_frac = nullptr;
}

// A GNMA pool gets its scheduled-factor catch-up in period 1: the face above the scheduled
// factor's, as principal with its month of interest, and in the balance at period 0.
TEST_F(DealRun, GnmaPoolCatchesUpItsScheduledFactor) {
  pool *p = pools[0];
  ASSERT_EQ(alone(*this, 0), 360);
  const double principal = gmb(1).mb_vprincipal[1], interest = gmb(1).mb_vinterest[1];
  const double start = gmb(1).mb_vbalance[0];
  p->pi_agency = CMO_AGENCY_GNMA;
  p->pi_schedfactor_face = 4900000.0;
  ASSERT_EQ(alone(*this, 0), 360);
  EXPECT_NEAR(gmb(1).mb_vprincipal[1], principal + 100000.0, 1e-6);
  EXPECT_NEAR(gmb(1).mb_vinterest[1], interest + 100000.0 * p->pi_wac / 1200.0, 1e-6);
  EXPECT_NEAR(gmb(1).mb_vbalance[0], start + 100000.0, 1e-6);
}

} // namespace

namespace {

using namespace rundeal;

// A feature of the engine run that a later service provides stops the pool before anything is
// projected; when an error trap takes the message, the pool yields no period and posts nothing.
TEST_F(DealRun, MissingServiceTakenByATrapPostsNothing) {
  cm_pars_make_loanattrp(deal, pools[0])->la_n_balloonext = 1;
  TakingTrap trap(deal);
  EXPECT_EQ(alone(*this, 0), 0);
  EXPECT_TRUE(trap.took("Balloon extensions cm_preprocess_poolcf_for_balloon_extension of pool L1 "
                        "is not supported yet"))
      << (trap.messages.empty() ? "" : trap.messages[0]);
  EXPECT_EQ(gmb(1).mb_vprincipal[1], 0.0);
  EXPECT_EQ(gmb(1).mb_vbalance[0], 0.0);
  EXPECT_EQ(crun().pool_run_in_progress, 0) << "the pool-run flag is put back";
  pools[0]->pi_loanattrp->la_n_balloonext = 0;
}

// A deal that uses the collateral WAL-principal item gives each ordinary loan its scheduled-WAL
// vector before the loan runs; its group then sums the balance, and the balance weighted with
// the vector's entry of the period.
TEST_F(DealRun, WalPrincipalItemWeighsTheBalanceWithTheScheduledLife) {
  deal->items.coll_need_flags |= CMO_COLL_SYM_WAL_PRINC;
  // Switched on after the deal was opened: the groups' vectors of the item are made here.
  for (int32_t k = 0; k <= deal->max_groupno; ++k) {
    if (!deal->v_groups[k]) continue;
    cmo_size_vect(deal, deal->v_groups[k]->run.GP_vwal_princ_a, true);
    cmo_size_vect(deal, deal->v_groups[k]->run.GP_vwal_princ_b, true);
  }
  EXPECT_EQ(alone(*this, 0), 360);
  const cmpiserv *serv = pools[0]->pi_cmpiservp;
  ASSERT_NE(serv, nullptr);
  ASSERT_NE(serv->cmpiserv_sched_wals, nullptr);
  const group_run &g = deal->v_groups[1]->run;
  ASSERT_NE(g.GP_vwal_princ_a, nullptr);
  for (int32_t p : {0, 1, 12, 200}) {
    SCOPED_TRACE(p);
    EXPECT_GT(serv->cmpiserv_sched_wals[p], 0.0);
    EXPECT_NEAR(g.GP_vwal_princ_b[p], gmb(1).mb_vbalance[p], 1e-6);
    EXPECT_NEAR(g.GP_vwal_princ_a[p], serv->cmpiserv_sched_wals[p] * g.GP_vwal_princ_b[p], 1e-6);
  }
  EXPECT_GT(serv->cmpiserv_sched_wals[0], serv->cmpiserv_sched_wals[12]);
  deal->items.coll_need_flags &= ~CMO_COLL_SYM_WAL_PRINC;
}

} // namespace
