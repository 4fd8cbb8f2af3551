// The hand-over of a pool's transaction to the pool cash-flow hook of ocmo_get_collat_cf: when it
// is handed at all, the period it fills and what that period shows; on the fixture deal RUNDEAL
// (collateral/run/rundeal_fixture.h) after a whole run, with the deal's pool block at period 5
// holding a pool's standing balances.
#include "collateral/run/transact_handover.h"

#include <vector>

#include "collateral/calculator/advancing.h"
#include "collateral/run/rundeal_fixture.h"
#include "deal/items/pik_terms.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/loan_work.h"
#include "parser/collateral/pool_paydate.h"
#include "util/restore_on_exit.h"

namespace {

using namespace rundeal;

constexpr int32_t kPer = 5;

struct seen {
  int32_t pool_no, period, stage;
  double balance, performing, principal, interest, cashflow;
};

struct Hook {
  static inline std::vector<seen> calls;
  static inline cmop deal = nullptr;
  static int32_t record(OCMO *, mb *block, int32_t pool_no, pool *, int32_t p, int32_t) {
    calls.push_back({pool_no, p, cm_collat_run(deal).ovrd.poolcf_stage, block->mb_vbalance[p],
                     block->mb_vperforming_bal ? block->mb_vperforming_bal[p] : -1.0,
                     block->mb_vprincipal[p], block->mb_vinterest[p], block->mb_vcashflow[p]});
    return 0;
  }
};

struct TransactHandover : DealRun {
  void SetUp() override {
    DealRun::SetUp();
    ASSERT_EQ(deal_run(), 360) << msg();
    Hook::deal = deal;
    deal->clock.collatper = kPer;
    prime();
  }
  // The hook installed, nothing handed yet, and the block's period as the pool's run left it.
  void prime() {
    Hook::calls.clear();
    crun().ovrd.ipool_cf_fcn = &Hook::record;
    mb *block = deal->pool_mbp;
    block->mb_vbalance[kPer] = 750'000.0;
    if (block->mb_vperforming_bal) block->mb_vperforming_bal[kPer] = 700'000.0;
    block->mb_vprincipal[kPer] = 9'999.0;
    block->mb_vinterest[kPer] = 8'888.0;
  }
};

// Handed with mode bit value 2 only, never to a deal run as a child of its parent, nor for a cash
// pool whose transaction carries its own interest. A handed transaction fills the current
// collateral period (status 4): the flows are the transaction's, the cash flow their sum, the
// standing balances stay unless the pool leaves the deal by it. Position 0 is looked up.
TEST_F(TransactHandover, WhenAndWhatTheHostIsHanded) {
  const struct Case {
    const char *what;
    int32_t mode, child_flags, pool_no;
    bool cash_pool, closed, interest_given, handed;
    int32_t expect_no;
    double balance;
  } cases[] = {
      {"no transactions asked for", 1, 0, 0, false, false, false, false, 0, 0.0},
      {"a child run (bit 4)", 2, 4, 0, false, false, false, false, 0, 0.0},
      {"a child run (bit 8)", 3, 8, 0, false, false, false, false, 0, 0.0},
      {"a cash pool's own interest", 2, 0, 0, true, false, true, false, 0, 0.0},
      {"a cash pool", 2, 0, 0, true, false, false, true, 1, 750'000.0},
      {"position looked up", 2, 0, 0, false, false, true, true, 1, 750'000.0},
      {"position given", 3, 0, 7, false, false, false, true, 7, 750'000.0},
      {"the pool leaves", 2, 0, 0, false, true, false, true, 1, 0.0},
  };
  const int8_t category = pools[0]->pi_category;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    prime();
    h->ocmo_get_collat_cf_mode = c.mode;
    crun().ovrd.child_run_flags = c.child_flags;
    pools[0]->pi_category = c.cash_pool ? CMO_POOL_CAT_CASH : category;
    transact_pool_cf trx;
    trx.tpc_closed = c.closed;
    trx.tpc_interest_given = c.interest_given;
    trx.tpc_principal = -500'000.0;
    trx.tpc_interest = 1'250.0;
    ASSERT_EQ(run([&] { cm_provide_transact_pool_cashflows(deal, pools[0], c.pool_no, trx); }), 0)
        << msg();
    if (!c.handed) {
      EXPECT_TRUE(Hook::calls.empty());
      EXPECT_EQ(deal->pool_mbp->mb_vprincipal[kPer], 9'999.0) << "the block is left as it was";
    } else {
      ASSERT_EQ(Hook::calls.size(), 1u);
      const seen &got = Hook::calls[0];
      EXPECT_EQ(got.pool_no, c.expect_no);
      EXPECT_EQ(got.period, kPer);
      EXPECT_EQ(got.stage, 4);
      EXPECT_EQ(got.balance, c.balance);
      if (got.performing >= 0.0) {
        EXPECT_EQ(got.performing, c.closed ? 0.0 : 700'000.0);
      }
      EXPECT_EQ(got.principal, -500'000.0);
      EXPECT_EQ(got.interest, 1'250.0);
      EXPECT_EQ(got.cashflow, -498'750.0);
    }
    pools[0]->pi_category = category;
  }
}

// A cash pool keeps an engine work record in any run, and its transaction fills the current
// period from the block all the same. Any other pool of a run paid period by period stands where
// its engine's work record says, in the engine's current pool period: its balance with the
// defaulted amounts (here 640,000 + 30,000 + 5,000), its performing balance, at the deal's
// principal share; a record left from such a run does not count in a whole run, and accrued
// interest changes none of the balances.
TEST_F(TransactHandover, APoolRunPeriodByPeriodStandsWhereItsEngineSays) {
  const struct Case {
    const char *what;
    bool cash_pool, interest_given, pmt2pmt, accrued;
    double pct;
    int32_t period;
    double balance, performing; // -1: not handed
    const char *error;          // the start of the error raised, or "" for none
  } cases[] = {
      {"a cash pool", true, false, true, false, 100.0, kPer, 750'000.0, 700'000.0, ""},
      {"a cash pool's own interest", true, true, true, false, 100.0, kPer, -1.0, -1.0, ""},
      {"a pool run period by period", false, false, true, false, 100.0, kPer - 1, 675'000.0,
       640'000.0, ""},
      {"half of its principal", false, false, true, false, 50.0, kPer - 1, 337'500.0, 320'000.0,
       ""},
      {"a record left from such a run", false, false, false, false, 100.0, kPer, 750'000.0,
       700'000.0, ""},
      {"with accrued interest", false, false, true, true, 100.0, kPer - 1, 675'000.0, 640'000.0,
       ""},
  };
  h->ocmo_get_collat_cf_mode = 2;
  const int8_t category = pools[0]->pi_category;
  const cm_restore_on_exit<double> pct(pools[0]->pi_pct, pools[0]->pi_pct);
  mb_work work{};
  work.fx.w_per = kPer - 1;
  work.fx.w_balance = 640'000.0;
  work.fx.w_def_bal[0] = 30'000.0;
  work.fx.w_def_bal[1] = 5'000.0;
  const cm_restore_on_exit<mb_work *> attached(pools[0]->run.pi_workp, &work);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    prime();
    const cm_restore_on_exit<uint8_t> mode(deal->pmt2pmt_mode, c.pmt2pmt ? 1 : 0);
    pools[0]->pi_category = c.cash_pool ? CMO_POOL_CAT_CASH : category;
    pools[0]->pi_pct = c.pct;
    work.fx.w_accrued_int = c.accrued ? 12.0 : 0.0;
    transact_pool_cf trx;
    trx.tpc_interest_given = c.interest_given;
    trx.tpc_principal = -500'000.0;
    const int rc = run([&] { cm_provide_transact_pool_cashflows(deal, pools[0], 0, trx); });
    pools[0]->pi_category = category;
    EXPECT_EQ(rc != 0, *c.error != '\0');
    EXPECT_EQ(msg().rfind(c.error, 0), 0u) << msg();
    if (c.balance < 0.0) {
      EXPECT_TRUE(Hook::calls.empty());
      continue;
    }
    ASSERT_EQ(Hook::calls.size(), 1u);
    const seen &got = Hook::calls[0];
    EXPECT_EQ(got.period, c.period);
    EXPECT_DOUBLE_EQ(got.balance, c.balance);
    if (got.performing >= 0.0) {
      EXPECT_DOUBLE_EQ(got.performing, c.performing);
    }
    EXPECT_EQ(got.principal, -500'000.0);
  }
}

// The clearing of the period takes the notional balance too; it is shown again only for an
// interest-only share (no principal held), where it is the balance the interest is paid on, and
// never when the pool leaves the deal.
TEST_F(TransactHandover, TheNotionalStaysOnlyForAnInterestOnlyShare) {
  const struct Case {
    const char *what;
    double principal_pct;
    bool closed;
    double notional;
  } cases[] = {
      {"interest-only share", 0.0, false, 400'000.0},
      {"interest-only share leaving", 0.0, true, 0.0},
      {"whole pool", 100.0, false, 0.0},
      {"part of the principal", 50.0, false, 0.0},
  };
  h->ocmo_get_collat_cf_mode = 2;
  mb *block = deal->pool_mbp;
  if (!block->mb_vnotional)
    block->mb_vnotional = cmo_alloc_vector<double>(deal, block->hd.mb_vectsize + CMO_VECT_TAIL);
  const cm_restore_on_exit<double> pct(pools[0]->pi_pct, pools[0]->pi_pct);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    prime();
    block->mb_vnotional[kPer] = 400'000.0;
    pools[0]->pi_pct = c.principal_pct;
    transact_pool_cf trx;
    trx.tpc_closed = c.closed;
    trx.tpc_interest = 2'000.0;
    ASSERT_EQ(run([&] { cm_provide_transact_pool_cashflows(deal, pools[0], 0, trx); }), 0) << msg();
    ASSERT_EQ(Hook::calls.size(), 1u);
    EXPECT_EQ(block->mb_vnotional[kPer], c.notional);
    EXPECT_EQ(block->mb_vbalance[kPer], c.closed ? 0.0 : 750'000.0);
  }
}

// A loan run period by period also shows, in its transaction's period, the further amounts its
// engine's work record carries: the period's defaulting amount, the accrued unpaid interest at
// the deal's interest share, the payment-in-kind balance with its defaulted part (only for a
// pool with PIK terms) and the accumulated forbearance with its defaulted part, those at the
// principal share. A pool that leaves the deal shows none of them, and the period's old cells
// never stay.
TEST_F(TransactHandover, ALoanRunPeriodByPeriodShowsItsFurtherAmounts) {
  const struct Case {
    const char *what;
    double principal_pct, interest_pct;
    bool pik, closed;
    double defaulting, accrued, pik_bal, pik_def, forborne;
  } cases[] = {
      {"the whole pool", 100.0, 100.0, true, false, 2'000.0, 1'200.0, 3'400.0, 400.0, 6'500.0},
      {"half its principal, 60% of its interest", 50.0, 60.0, true, false, 1'000.0, 720.0,
       1'700.0, 200.0, 3'250.0},
      {"an interest-only share", 0.0, 100.0, true, false, 0.0, 1'200.0, 0.0, 0.0, 0.0},
      {"no PIK terms", 100.0, 100.0, false, false, 2'000.0, 1'200.0, 0.0, 0.0, 6'500.0},
      {"the pool leaves", 100.0, 100.0, true, true, 0.0, 0.0, 0.0, 0.0, 0.0},
  };
  h->ocmo_get_collat_cf_mode = 2;
  const cm_restore_on_exit<uint8_t> mode(deal->pmt2pmt_mode, 1);
  const cm_restore_on_exit<double> pct(pools[0]->pi_pct, pools[0]->pi_pct);
  const cm_restore_on_exit<double> int_pct(pools[0]->pi_int_pct, pools[0]->pi_int_pct);
  mb_work work{};
  work.fx.w_per = kPer;
  work.fx.w_balance = 640'000.0;
  work.fx.w_def_amt = 2'000.0;
  work.fx.w_accrued_int = 1'200.0;
  work.fx.w_rate_frac_bal = 3'000.0;
  work.fx.w_rate_frac_def = 400.0;
  work.fx.w_cb_amt[0] = 6'000.0;
  work.fx.w_cb_def[0] = 500.0;
  const cm_restore_on_exit<mb_work *> attached(pools[0]->run.pi_workp, &work);
  mb *block = deal->pool_mbp;
  const int32_t n = block->hd.mb_vectsize + CMO_VECT_TAIL;
  for (double *mb::*v : {&mb::mb_vdefaultamt, &mb::mb_vaccrued_unpaid_int, &mb::mb_vpikcurbal,
                         &mb::mb_vpikdefbal})
    if (!(block->*v)) block->*v = cmo_alloc_vector<double>(deal, n);
  double *&forb = block->mb_vaddl[CMBS_ADDL_FORB_ACCUM];
  if (!forb) forb = cmo_alloc_vector<double>(deal, n);
  block->mb_addlvect_mask |= 1u << CMBS_ADDL_FORB_ACCUM;
  if (!pools[0]->pi_cmpiservp) cm_malloc_piservp(deal, pools[0]);
  cmpiserv *serv = pools[0]->pi_cmpiservp;
  ASSERT_NE(serv, nullptr);
  ASSERT_EQ(cm_pool_pik(serv), nullptr) << "the fixture's pool has no PIK terms of its own";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    prime();
    for (double *v : {block->mb_vdefaultamt, block->mb_vaccrued_unpaid_int, block->mb_vpikcurbal,
                      block->mb_vpikdefbal, forb})
      v[kPer] = 77.0;
    pools[0]->pi_pct = c.principal_pct;
    pools[0]->pi_int_pct = c.interest_pct;
    if (c.pik) {
      ASSERT_NE(cm_make_pik(deal, serv), nullptr);
    } else {
      cm_free_pik(deal, serv);
    }
    transact_pool_cf trx;
    trx.tpc_closed = c.closed;
    trx.tpc_principal = 10'000.0;
    ASSERT_EQ(run([&] { cm_provide_transact_pool_cashflows(deal, pools[0], 0, trx); }), 0) << msg();
    ASSERT_EQ(Hook::calls.size(), 1u);
    EXPECT_DOUBLE_EQ(block->mb_vdefaultamt[kPer], c.defaulting);
    EXPECT_DOUBLE_EQ(block->mb_vaccrued_unpaid_int[kPer], c.accrued);
    EXPECT_DOUBLE_EQ(block->mb_vpikcurbal[kPer], c.pik_bal);
    EXPECT_DOUBLE_EQ(block->mb_vpikdefbal[kPer], c.pik_def);
    EXPECT_DOUBLE_EQ(forb[kPer], c.forborne);
  }
  cm_free_pik(deal, serv);
}

// Without the host's hook nothing is handed and the block is left as it was.
TEST_F(TransactHandover, WithoutAHookNothingIsHanded) {
  crun().ovrd.ipool_cf_fcn = nullptr;
  h->ocmo_get_collat_cf_mode = 2;
  ASSERT_EQ(run([&] { cm_provide_transact_pool_cashflows(deal, pools[0], 0, transact_pool_cf{}); }),
            0)
      << msg();
  EXPECT_TRUE(Hook::calls.empty());
  EXPECT_EQ(deal->pool_mbp->mb_vprincipal[kPer], 9'999.0);
}

// With pool periods moved onto collateral periods, a transaction fills the pool period whose cash
// arrives in the current collateral period: the next one when the pool's period of the same
// number falls into the collateral period before (its pay date is on or before that period's
// determination date), else the current one, also when that pool period's cash arrives a period
// later. The cases set the deal's cached determination dates around the pool's pay date.
TEST_F(TransactHandover, AShiftedDealFillsThePoolPeriodWhoseCashArrivesNow) {
  const int32_t paydate = cm_coll_paydate_after_base(deal, kPer);
  const struct Case {
    const char *what;
    bool shift;
    int32_t prev_determ, determ; // determination dates of collateral periods kPer - 1 and kPer
    int32_t expect;
  } cases[] = {
      {"no shift", false, paydate, paydate - 1, kPer},
      {"pool period in its own collateral period", true, paydate - 20, paydate + 5, kPer},
      {"pool period in the collateral period before", true, paydate, paydate + 5, kPer + 1},
      {"pool period in the collateral period after", true, paydate - 20, paydate - 1, kPer},
  };
  h->ocmo_get_collat_cf_mode = 2;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    prime();
    deal->run.pool_to_coll_shift = c.shift;
    std::vector<int32_t> &determ = deal->clock.determ_dates;
    if (static_cast<int32_t>(determ.size()) <= kPer) determ.resize(kPer + 1, 0);
    determ[kPer - 1] = c.prev_determ;
    determ[kPer] = c.determ;
    ASSERT_EQ(cm_transact_period(deal, pools[0]), c.expect);
    transact_pool_cf trx;
    trx.tpc_principal = 250'000.0;
    ASSERT_EQ(run([&] { cm_provide_transact_pool_cashflows(deal, pools[0], 0, trx); }), 0) << msg();
    ASSERT_EQ(Hook::calls.size(), 1u);
    EXPECT_EQ(Hook::calls[0].period, c.expect);
    EXPECT_EQ(deal->pool_mbp->mb_vprincipal[c.expect], 250'000.0);
  }
}

} // namespace
