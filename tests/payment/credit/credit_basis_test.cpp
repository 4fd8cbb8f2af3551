// The credit-support basis of CSBASIS (loans of 6,000,000 in group 1 and 4,000,000 at factor 0.9
// in group 2, tranches A 6,000,000, B 2,500,000 and C 1,500,000 under ROOT): every basis code for
// the original, latest and current modes, the sub-share basis, the performing-balance switch,
// the principal collection account, the capitalized interest of student loans, and the errors
// and seams of the basis.
#include "payment/credit/credit_basis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "api/ocmo_tranchenum.h"
#include "clock/child_updates.h"
#include "deal/threads/thread_access.h"
#include "deal/items/credits.h"
#include "deal/items/dealrefs.h"
#include "deal/items/definevar.h"
#include "deal/items/group_record.h"
#include "deal/items/lookups.h"
#include "deal/items/pool_side_records.h"
#include "deal/items/pools.h"
#include "deal/items/student_loan.h"
#include "payment/credit/basis_amounts.h"
#include "payment/credit/credsupp_state.h"
#include "deal/runstate/period_run_fields.h"
#include "payment/interest/tranche_record.h"
#include "payment/interest/tranche_store.h"
#include "support/reremic_parent.h"
#include "support/taking_trap.h"

namespace {

constexpr double kTol = 1e-6;
constexpr int32_t kOrig = 1, kLatest = 4, kCurrent = 16;

struct CsBasis : OpenedDeal {
  // The deal's clock is put at collateral period 0, where the collateral stands before a run:
  // the opened deal's clock already points at the first period, which no run has filled.
  CsBasis()
      : OpenedDeal("CSBASIS", std::string(OCMO_TEST_DATA) + "/payment/credit " +
                                  std::string(OCMO_TEST_DATA) + "/payment/credit") {
    if (h) deal()->clock.collatper = 0;
  }
  cmop d() const { return deal(); }
  classp cls(const char *name) {
    for (classp c = d()->items.cmo_classp_list; c; c = c->class_next)
      if (std::string(c->class_name.text) == name) return c;
    return nullptr;
  }
  void code(uint16_t c) { d()->credit_model.cmo_credit_support_basis = c; }
  double basis(int32_t g, classp c, int32_t mode) {
    return cm_get_credit_basis(d(), g, c, mode, nullptr);
  }
};

// Every code measured over the collateral at issue (COLLAT_ORIGBAL: 10,000,000 in group 0,
// 6,000,000 in group 1, 4,000,000 in group 2) and now (the loans' balances: 6,000,000 and
// 3,600,000). The AMB bit does not change the collateral codes; SHARE_COLLBAL takes class B's
// share of ROOT (2,500,000 of 10,000,000); POOL_REMIC sums the pools now and has no original
// amount of its own in this deal.
TEST(CreditBasis, EveryCodeOverTheCollateral) {
  CsBasis t;
  ASSERT_NE(t.h, nullptr) << t.settings.ocmomisc_err_msg1;
  classp b = t.cls("B");
  ASSERT_NE(b, nullptr);
  struct Case {
    uint16_t code;
    int32_t group;
    bool with_b;
    double orig, current;
    const char *why;
  } cases[] = {
      {1, -1, false, 10000000.0, 9600000.0, "DEAL: the whole collateral"},
      {5, -1, false, 10000000.0, 9600000.0, "AMB_COLLBAL: the AMB bit aside, the same"},
      {2, 1, false, 6000000.0, 6000000.0, "GROUP_DEAL over group 1"},
      {2, 2, false, 4000000.0, 3600000.0, "GROUP_DEAL over group 2"},
      {6, 2, false, 4000000.0, 3600000.0, "GROUP_AMB over group 2"},
      {10, 2, false, 4000000.0, 3600000.0, "GROUP_CROSSED over group 2"},
      {64, 0, true, 2500000.0, 2400000.0, "SHARE_COLLBAL: a quarter for B"},
      {64, 0, false, 10000000.0, 9600000.0, "SHARE_COLLBAL without a class"},
      {16, -1, false, 0.0, 9600000.0, "POOL_REMIC: the pools' balances now"},
  };
  for (const Case &c : cases) {
    t.code(c.code);
    classp k = c.with_b ? b : nullptr;
    EXPECT_NEAR(t.basis(c.group, k, kOrig), c.orig, kTol) << c.why;
    EXPECT_NEAR(t.basis(c.group, k, kCurrent), c.current, kTol) << c.why;
    EXPECT_NEAR(t.basis(c.group, k, kLatest), c.current, kTol) << c.why << " (latest)";
  }
}

// The record receives the basis and the defeased balance, except under POOL_REMIC, which leaves
// the defeased balance as it was.
TEST(CreditBasis, RecordTakesBasisAndDefeased) {
  CsBasis t;
  ASSERT_NE(t.h, nullptr) << t.settings.ocmomisc_err_msg1;
  struct Case {
    uint16_t code;
    double defeased;
  } cases[] = {{1, 0.0}, {16, 77.0}};
  for (const Case &c : cases) {
    t.code(c.code);
    cmo_credsupp r{};
    r.cs_defeased = 77.0;
    EXPECT_NEAR(cm_get_credit_basis(t.d(), 0, nullptr, kCurrent, &r), 9600000.0, kTol);
    EXPECT_NEAR(r.cs_basis, 9600000.0, kTol) << c.code;
    EXPECT_EQ(r.cs_defeased, c.defeased) << c.code;
  }
}

// FORMULA: the ORIG value at issue (nothing below 0.0005), the formula evaluated now.
TEST(CreditBasis, FormulaBasis) {
  CsBasis t;
  ASSERT_NE(t.h, nullptr) << t.settings.ocmomisc_err_msg1;
  t.code(32);
  cmo_credit_model &m = t.d()->credit_model;
  struct Case {
    double orig, expected;
  } cases[] = {{2500000.0, 2500000.0}, {0.0004, 0.0}, {0.0005, 0.0005}};
  for (const Case &c : cases) {
    m.cmo_csb_orig = c.orig;
    EXPECT_NEAR(t.basis(0, nullptr, kOrig), c.expected, 1e-12) << c.orig;
  }
  EXPECT_EQ(t.basis(0, nullptr, kCurrent), 0.0) << "no formula to evaluate";
}

// A latest-mode basis reads the collateral at period 0 and leaves the collateral period alone.
TEST(CreditBasis, LatestModeKeepsTheCollateralPeriod) {
  CsBasis t;
  ASSERT_NE(t.h, nullptr) << t.settings.ocmomisc_err_msg1;
  t.code(1);
  t.d()->clock.collatper = 3;
  EXPECT_NEAR(t.basis(0, nullptr, kLatest), 9600000.0, kTol);
  EXPECT_EQ(t.d()->clock.collatper, 3);
}

// EXCLUDE_NONPERF_FROM_SUPPORT_BASIS measures the current basis over the performing balance:
// 600,000 of group 2's 3,600,000 stops performing.
TEST(CreditBasis, PerformingBalanceOnly) {
  CsBasis t;
  ASSERT_NE(t.h, nullptr) << t.settings.ocmomisc_err_msg1;
  t.code(2);
  group *g = cm_group_at(t.d(), 2);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->run.gp_mb.mb_vperforming_bal, nullptr);
  ASSERT_FALSE(t.d()->run.cmo_collat_cf_restored) << "period 0 is the vectors' first cell";
  g->run.gp_mb.mb_vperforming_bal[0] = 3000000.0;
  t.d()->settings.exclude_nonperf_from_support_basis = 1;
  EXPECT_NEAR(t.basis(2, nullptr, kCurrent), 3000000.0, kTol);
  EXPECT_NEAR(t.basis(2, nullptr, kOrig), 4000000.0, kTol) << "the original basis stays";
  t.d()->settings.exclude_nonperf_from_support_basis = 0;
  EXPECT_NEAR(t.basis(2, nullptr, kCurrent), 3600000.0, kTol);
}

// The sub-share basis by the full code: the deal balance of the tranches for DEAL (10,000,000 at
// issue; 9,500,000 once C is down to 1,000,000), the group's collateral for the group codes, the
// block balances of the group for the AMB codes.
TEST(CreditBasis, SubShareBasis) {
  CsBasis t;
  ASSERT_NE(t.h, nullptr) << t.settings.ocmomisc_err_msg1;
  blkp c = cmo_blockno_p(t.d(), 3);
  ASSERT_NE(c, nullptr);
  c->blk_curbal = 1000000.0;
  struct Case {
    uint16_t code;
    int32_t group;
    double orig, current;
  } cases[] = {
      {1, 0, 10000000.0, 9500000.0},
      {2, 2, 4000000.0, 3600000.0},
      {5, 0, 10000000.0, 9500000.0},
      {16, 0, 0.0, 9600000.0},
  };
  for (const Case &k : cases) {
    t.code(k.code);
    EXPECT_NEAR(get_sub_share_basis_amt(t.d(), k.group, nullptr, kOrig), k.orig, kTol) << k.code;
    EXPECT_NEAR(get_sub_share_basis_amt(t.d(), k.group, nullptr, kCurrent), k.current, kTol)
        << k.code;
  }
}

// Under CREDIT_SUPPORT_REPORTING LIMITED the principal collection account joins the basis: a
// credit covering collection principal with 50,000 at issue, 40,000 at the latest update and
// 30,000 now. A credit named in a class's SUPPORT_CREDITS is not the account.
TEST(CreditBasis, CollectionAccountUnderLimitedReporting) {
  CsBasis t;
  ASSERT_NE(t.h, nullptr) << t.settings.ocmomisc_err_msg1;
  cmop d = t.d();
  cmo_credit account;
  account.cr_covers_collection[2] = 1;
  account.cr_starting_balance = 50000.0;
  account.cr_cdu_starting_balance = 40000.0;
  credp credits[1] = {&account};
  double balances[1] = {30000.0};
  d->items.credits = credits;
  d->items.n_credits = 1;
  double *saved = d->items.credit.cmo_vcred_balances;
  d->items.credit.cmo_vcred_balances = balances;
  const uint8_t had_cdus = d->clock.has_cdu_files;
  d->clock.has_cdu_files = 1;
  struct Case {
    int32_t mode;
    double account;
  } cases[] = {{kOrig, 50000.0}, {kLatest, 40000.0}, {kCurrent, 30000.0}};
  t.code(1);
  for (const Case &c : cases)
    EXPECT_NEAR(cm_get_principal_collection_account_balance(d, c.mode, 0), c.account, kTol)
        << c.mode;
  d->credit_model.cmo_credit_support_reporting_limited = 1;
  EXPECT_NEAR(t.basis(0, nullptr, kOrig), 10050000.0, kTol);
  EXPECT_NEAR(t.basis(0, nullptr, kCurrent), 9630000.0, kTol);
  account.cred_supports_class = 1;
  EXPECT_NEAR(t.basis(0, nullptr, kCurrent), 9600000.0, kTol) << "a SUPPORT_CREDITS credit";
  d->clock.has_cdu_files = 0;
  account.cred_supports_class = 0;
  EXPECT_NEAR(cm_get_principal_collection_account_balance(d, kLatest, 0), 50000.0, kTol)
      << "without update files the latest balance is the starting one";
  d->credit_model.cmo_credit_support_reporting_limited = 0;
  d->clock.has_cdu_files = had_cdus;
  d->items.credit.cmo_vcred_balances = saved;
  d->items.credits = nullptr;
  d->items.n_credits = 0;
}

// Student-loan collateral adds its capitalized interest: 20,000 by DEFINE STANDARDIZE
// ORIG_CAPITALIZED_INT at issue, the group's CAPITALIZEDINT vector (15,000 at period 0) now.
// Other deals add nothing. The latest amount is nothing while no loan of the group has a
// student-loan record; the records keep none yet.
TEST(CreditBasis, CapitalizedInterestOfStudentLoans) {
  CsBasis t;
  ASSERT_NE(t.h, nullptr) << t.settings.ocmomisc_err_msg1;
  cmop d = t.d();
  t.code(2);
  group *g = cm_group_at(d, 1);
  ASSERT_NE(g, nullptr);
  // Sized as the group's vectors are, with room for the history cells.
  std::vector<double> capint(static_cast<size_t>(d->vect_len) + 64, 0.0);
  capint[0] = 15000.0;
  ASSERT_FALSE(d->run.cmo_collat_cf_restored) << "period 0 is the vectors' first cell";
  double *saved = g->run.GP_vstl[1];
  g->run.GP_vstl[1] = capint.data();
  definevar rec{};
  rec.std_type = 47;
  rec.group = 1;
  rec.std_value = 20000.0;
  d->cmo_standardvars = &rec;
  d->clock.latest_cdu_date = 2402;
  d->clock.issue_cdu_date = 2401;
  EXPECT_NEAR(t.basis(1, nullptr, kOrig), 6000000.0, kTol) << "not a student-loan deal";
  d->hdr.asset_types.insert(d->hdr.asset_types.begin(), 7);
  EXPECT_NEAR(t.basis(1, nullptr, kOrig), 6020000.0, kTol);
  EXPECT_NEAR(t.basis(1, nullptr, kCurrent), 6015000.0, kTol);
  rec.group = 2;
  EXPECT_NEAR(t.basis(1, nullptr, kOrig), 6000000.0, kTol) << "no record for group 1";
  EXPECT_NEAR(t.basis(1, nullptr, kLatest), 6000000.0, kTol) << "no student-loan records";
  pool *l1 = d->run.pools;
  ASSERT_NE(l1, nullptr);
  ASSERT_EQ(l1->pi_groupno, 1);
  ASSERT_NE(cm_malloc_pistlp(d, l1), nullptr);
  {
    TakingTrap trap(d);
    t.basis(1, nullptr, kLatest);
    EXPECT_TRUE(trap.took("Capitalized interest of the collateral's student-loan records "
                          "get_capitalized_int is not supported yet"));
  }
  d->hdr.asset_types.erase(d->hdr.asset_types.begin());
  d->cmo_standardvars = nullptr;
  g->run.GP_vstl[1] = saved;
}

// DEFINE STANDARDIZE ORIG_COLL_AUW takes the AUW off the original basis of its group; group 0
// without a record of its own sums its subgroups' (100,000 + 50,000). At the EXTENDED check
// level a record cannot be checked against the collateral's AUW.
TEST(CreditBasis, OriginalAuw) {
  CsBasis t;
  ASSERT_NE(t.h, nullptr) << t.settings.ocmomisc_err_msg1;
  cmop d = t.d();
  t.code(2);
  definevar auw1{}, auw2{};
  auw1.std_type = auw2.std_type = 53;
  auw1.group = 1;
  auw1.std_value = 100000.0;
  auw2.group = 2;
  auw2.std_value = 50000.0;
  auw1.next_std = &auw2;
  d->cmo_standardvars = &auw1;
  struct Case {
    int32_t group, mode;
    double basis;
  } cases[] = {
      {1, kOrig, 5900000.0},     {2, kOrig, 3950000.0},
      {0, kOrig, 9850000.0},     {1, kCurrent, 6000000.0},
  };
  cmoerrp err = cm_thread_get_cmoerrp(d);
  const int32_t level = err->errchk_level;
  err->errchk_level = 0;
  for (const Case &c : cases)
    EXPECT_NEAR(t.basis(c.group, nullptr, c.mode), c.basis, kTol) << c.group << "/" << c.mode;
  err->errchk_level = CMO_ERRCHK_EXTENDED;
  {
    TakingTrap trap(d);
    t.basis(1, nullptr, kOrig);
    EXPECT_TRUE(trap.took("ORIG_COLL_AUW check against the collateral's AUW "
                          "cm_validate_standardvar_orig_coll_auw is not supported yet"));
  }
  err->errchk_level = level;
  d->cmo_standardvars = nullptr;
}

// A group the deal lacks stops the basis; the notional switch is a seam of its own.
TEST(CreditBasis, ErrorsAndSeams) {
  CsBasis t;
  ASSERT_NE(t.h, nullptr) << t.settings.ocmomisc_err_msg1;
  cmop d = t.d();
  struct Case {
    uint16_t code;
    int32_t group;
    const char *message;
  } cases[] = {
      {1, 7, "can't find GROUP# 7"},
      {2, 1, "INCLUDE_NOTIONAL_IN_SUPPORT_BASIS credit-support basis cm_get_credit_basis is not "
             "supported yet"},
  };
  for (const Case &c : cases) {
    t.code(c.code);
    d->settings.include_notional_in_support_basis = c.code == 2;
    TakingTrap trap(d);
    t.basis(c.group, nullptr, kCurrent);
    EXPECT_TRUE(trap.took(c.message)) << c.message;
  }
  d->settings.include_notional_in_support_basis = 0;
}

// The re-REMIC parent REREMD's pool holds a share of KIDDEAL's tranche A; its other pools add
// their own balances.
struct ChildBacked : ReremicParent {
  ChildBacked() : ReremicParent("C KIDDEAL FNMA A 300000") {}
  pool *backed() const {
    for (pool *pip = deal()->run.pools; pip; pip = pip->pi_next)
      if (pip->pi_cmop == kid()) return pip;
    return nullptr;
  }
  double own_pools() const {
    double sum = 0.0;
    for (const pool *pip = deal()->run.pools; pip; pip = pip->pi_next)
      if (!pip->pi_cmop) sum += pip->pi_curbal;
    return sum;
  }
  double child_part() const {
    return get_credit_basis_pool_remic_amt(deal(), kCurrent) - own_pools();
  }
};

// A child that keeps no balance by period (one that was never run) gives its deal balance as it
// stands, once per child, and nothing for a share that has paid off.
TEST(CreditBasis, PoolRemicTakesTheChildDealsBalance) {
  ChildBacked t;
  ASSERT_NE(t.h, nullptr) << t.error();
  cmop kid = t.kid();
  pool *pip = t.backed();
  ASSERT_NE(pip, nullptr);
  cmo_dealref *ref = cm_find_dealref(t.deal(), "KIDDEAL");
  ASSERT_NE(ref, nullptr);
  ASSERT_EQ(ref->dr_pools[0], pip);
  cm_period_run(kid).deal_bal_v.clear();
  kid->items.rules.run.pay.cmo_deal_bal = 750000.0;
  const double factor = pip->pi_factor;
  pool other{};
  cmpiserv *serv = cm_get_piserv(t.deal(), pip);
  ASSERT_NE(serv, nullptr);
  struct Case {
    double factor;
    pool *first_listed;    // the reference's first pool
    int32_t non_performing; // the pool's NON_PERFORMING mark
    uint8_t exclude;        // EXCLUDE_NONPERF_FROM_SUPPORT_BASIS
    double child_part;
    const char *why;
  } cases[] = {
      {factor, pip, 0, 0, 750000.0, "the child's deal balance"},
      {0.0, pip, 0, 0, 0.0, "a share that has paid off adds nothing"},
      {factor, &other, 0, 0, 0.0, "a pool the reference lists after another does not count the child"},
      {factor, pip, 1, 1, 0.0, "a non-performing pool is left out of the basis when the deal says so"},
      {factor, pip, 1, 0, 750000.0, "a non-performing pool counts when the deal does not say so"},
  };
  for (const Case &c : cases) {
    pip->pi_factor = c.factor;
    ref->dr_pools[0] = c.first_listed;
    serv->cmpiserv_non_performing = c.non_performing;
    t.deal()->settings.exclude_nonperf_from_support_basis = c.exclude;
    EXPECT_NEAR(t.child_part(), c.child_part, kTol) << c.why;
  }
  pip->pi_factor = factor;
  ref->dr_pools[0] = pip;
  serv->cmpiserv_non_performing = 0;
  t.deal()->settings.exclude_nonperf_from_support_basis = 0;
  EXPECT_NEAR(get_credit_basis_pool_remic_amt(t.deal(), kOrig), t.deal()->credit_model.cmo_csb_orig,
              kTol)
      << "the original basis is the stored amount";
}

// The basis's switches: with a child-result switch on, a child that keeps its balance by period
// still gives its balance as it stands; a child flagged to be left out gives nothing; the
// pool-balance switch of a top deal asks for the loan count of the pool's loan record, which no
// record keeps yet.
TEST(CreditBasis, PoolRemicSwitches) {
  ChildBacked t;
  ASSERT_NE(t.h, nullptr) << t.error();
  cmop kid = t.kid();
  ASSERT_NE(t.backed(), nullptr);
  cm_period_run(kid).deal_bal_v.assign(4, 0.0); // by period: nothing anywhere
  kid->items.rules.run.pay.cmo_deal_bal = 750000.0;
  t.deal()->curper = t.deal()->clock.startper + 1;
  cm_credsupp_state &own = cm_credsupp(t.deal());
  struct Case {
    uint8_t result0, result1, skipped, pool_bal;
    double child_part;
    const char *seam; // NULL: none
    const char *why;
  } cases[] = {
      {0, 0, 0, 0, 0.0, nullptr, "by period: the child's balance of the period, none here"},
      {1, 0, 0, 0, 750000.0, nullptr, "the first child-result switch: the balance as it stands"},
      {0, 1, 0, 0, 750000.0, nullptr, "the second one likewise"},
      {1, 0, 1, 0, 0.0, nullptr, "a child flagged to be left out counts nothing"},
      {0, 0, 0, 1, 0.0, "Loan count of a child-backed pool's loan record "
                        "get_credit_basis_pool_remic_amt is not supported yet",
       "the pool-balance switch of a top deal"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    own.pool_remic_child_results[0] = c.result0;
    own.pool_remic_child_results[1] = c.result1;
    cm_credsupp(kid).pool_remic_skipped = c.skipped;
    own.pool_remic_pool_bal = c.pool_bal;
    TakingTrap trap(t.deal());
    EXPECT_NEAR(t.child_part(), c.child_part, kTol);
    if (c.seam) EXPECT_TRUE(trap.took(c.seam));
    else EXPECT_TRUE(trap.messages.empty()) << trap.messages.front();
  }
  own.pool_remic_child_results[0] = own.pool_remic_child_results[1] = 0;
  own.pool_remic_pool_bal = 0;
  cm_credsupp(kid).pool_remic_skipped = 0;
}

// After an ordinary run of the parent the child, which ran through all of its periods first,
// gives its deal balance at the start of the parent's period on the child's clock (the sum of
// its tranches' balances at the end of the period before) while the tranche the pool holds (A)
// still had a balance in that period before; once A is paid off, or past the child's end, the
// pool adds nothing, though B is still outstanding.
TEST(CreditBasis, PoolRemicReadsTheChildsBalanceOfThePeriod) {
  ChildBacked t;
  ASSERT_NE(t.h, nullptr) << t.error();
  double speeds[2] = {0.0, 2.0};
  ocmo_cashflows(t.h, 0, OCMOSPDT_SMM, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
  ASSERT_EQ(handle_last_error(t.h), "");
  cmop deal = t.deal();
  cmop kid = t.kid();
  ASSERT_FALSE(cm_period_run(kid).deal_bal_v.empty()) << "a child keeps its balance by period";
  const int32_t offset = cm_diff_curper_runtime(deal, kid);
  const int32_t a = ocmo_tranchenum(kid->ocmop, "A");
  int32_t while_a = 0, after_a = 0;
  for (int32_t per = deal->clock.startper + 1; per + offset <= kid->clock.endper; ++per) {
    deal->curper = per;
    double tranches = 0.0, a_before = 0.0;
    for (int32_t tr = 1; tr <= kid->items.cmo_ntranches; ++tr) {
      cm_read_tranche_extended(kid, tr, per + offset - 1, 1.0, 0);
      tranches += kid->store.dskio_rec[DSKIOFLD_BALANCE];
      if (tr == a) a_before = kid->store.dskio_rec[DSKIOFLD_BALANCE];
    }
    if (tranches < 1.0) break; // the child is paid down
    const bool a_out = a_before >= 0.0005;
    EXPECT_NEAR(t.child_part(), a_out ? tranches : 0.0, 1e-4) << "parent period " << per;
    ++(a_out ? while_a : after_a);
  }
  EXPECT_GT(while_a, 2);
  EXPECT_GT(after_a, 2) << "B runs on after A is paid off";
  deal->curper = kid->clock.endper - offset + 1;
  EXPECT_NEAR(t.child_part(), 0.0, kTol) << "past the child's last period";
}

} // namespace
