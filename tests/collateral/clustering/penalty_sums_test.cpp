// The penalty records of a cluster: with penalty detail (the weighted-average-pool build, or
// cluster_prepaypenalty) the representative gets its own copy of the first member's schedule;
// without it a running schedule waits for the balance-weighted sums, and one that has run out
// by the member's age adds nothing unless a further formula keeps it; penalty formulas go with
// the copies, and a months-of-gross-interest formula is averaged.
#include "collateral/clustering/penalty_sums.h"

#include <gtest/gtest.h>

#include <string>

#include "collateral/clustering/clusterable_expr.h"
#include "collateral/clustering/pool_deal_fixture.h"
#include "deal/items/pool_side_records.h"
#include "parser/front/expr_prepare.h"

namespace {

struct PenaltySums : PoolDeal {
  // A 3-period schedule of percentage penalties 5, 4, 3, free from period `free_from`.
  pool *member(double balance, int32_t wala, int32_t free_from, double first_pct) {
    pool *p = make({"L", 1, balance, 1.0, 6.0, 0.5, 360, 360 - wala, wala, 100.0, 100.0});
    ymp *y = p->pi_ymp = cmo_alloc_record<ymp>(deal);
    y->ym_n = 3;
    y->free_from = free_from;
    y->ym_flags = cmo_alloc_vector<int32_t>(deal, 4);
    y->ym_penalties = cmo_alloc_vector<double>(deal, 4);
    const double pcts[] = {first_pct, first_pct, 4.0, 3.0};
    for (int32_t i = 0; i <= 3; ++i) {
      y->ym_flags[i] = CMO_YM_PCT;
      y->ym_penalties[i] = pcts[i];
    }
    return p;
  }
  std::string run_cluster(const std::vector<pool *> &members, pool *&rep) {
    rep = nullptr;
    d.run([&] {
      pclp acc = cm_new_cluster(deal);
      for (pool *p : members) cm_cluster_accum(deal, p, acc);
      rep = cm_new_pip(deal);
      cm_cluster_waccum(deal, acc, rep);
      cm_free_cluster(deal, acc);
    });
    return d.msg();
  }
};

TEST_F(PenaltySums, DetailCopiesTheFirstMembersSchedule) {
  const bool by_settings[] = {false, true};
  for (bool from_settings : by_settings) {
    SCOPED_TRACE(from_settings ? "cluster_prepaypenalty" : "weighted-average-pool build");
    OCMOMISC_CLUSTER c{};
    c.cluster_prepaypenalty = 1;
    OCMOMISC_CLUSTER *own = deal->cluster;
    deal->cluster = from_settings ? &c : nullptr;
    deal->clus.wavg_in_progress = from_settings ? 0 : 1;
    pool *a = member(1e6, 0, 0, 5.0);
    pool *b = member(3e6, 0, 0, 9.0);
    pool *rep = cluster({a, b});
    deal->cluster = own;
    deal->clus.wavg_in_progress = 0;
    ASSERT_NE(rep->pi_ymp, nullptr);
    const ymp *y = rep->pi_ymp;
    EXPECT_EQ(y->ym_n, 3);
    ASSERT_NE(y->ym_penalties, a->pi_ymp->ym_penalties) << "the copy owns its vectors";
    EXPECT_DOUBLE_EQ(y->ym_penalties[1], 5.0);
    EXPECT_DOUBLE_EQ(y->ym_penalties[3], 3.0);
    EXPECT_EQ(y->ym_flags[2], CMO_YM_PCT);
    release({a, b, rep});
  }
}

TEST_F(PenaltySums, WithoutDetailPlainSchedulesAreSummedFromEachAge) {
  struct Member {
    double balance;
    int32_t wala, free_from;
    int32_t flags[4];
    double pcts[4];
  };
  struct Case {
    const char *what;
    std::vector<Member> members;
    int32_t n, type, free_from;
    std::vector<double> pcts;
  };
  const Case cases[] = {
      // Sums from each age: A at 0 adds 1e6 x (5, 5, 4, 3), B at 1 adds 3e6 x (9, 4, 3), giving
      // (32, 17, 13, 3)e6 over W = 4e6. The representative's age is 0.75 rounded to 1: periods 0
      // and 1 take 32 / 4, periods 2 and 3 take 17 / 4 and 13 / 4, its last period 4 is free.
      {"percentages",
       {{1e6, 0, 3, {4, 4, 4, 4}, {5, 5, 4, 3}}, {3e6, 1, 3, {4, 4, 4, 4}, {9, 9, 4, 3}}},
       4, CMO_YM_PCT, 4, {8.0, 8.0, 4.25, 3.25, 0.0}},
      // Yield maintenance counts the balance it applies to: (2, 2, 1, 0)e6 over W = 2e6 at age
      // 0, the age's period 1.
      {"yield maintenance",
       {{1e6, 0, 3, {8, 8, 8, 0}, {0, 0, 0, 0}}, {1e6, 0, 2, {8, 8, 0, 0}, {0, 0, 0, 0}}},
       3, CMO_YM_YM, 3, {1.0, 1.0, 0.5, 0.0}},
      // Without a free tail the first member's schedule is copied as it is.
      {"no free tail",
       {{1e6, 0, 0, {4, 4, 4, 4}, {5, 5, 4, 3}}, {3e6, 0, 0, {4, 4, 4, 4}, {9, 9, 9, 9}}},
       3, CMO_YM_PCT, 0, {5.0, 5.0, 4.0, 3.0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<pool *> pools;
    for (const Member &m : c.members) {
      pool *p = member(m.balance, m.wala, m.free_from, 0.0);
      for (int32_t i = 0; i <= 3; ++i) {
        p->pi_ymp->ym_flags[i] = m.flags[i];
        p->pi_ymp->ym_penalties[i] = m.pcts[i];
      }
      pools.push_back(p);
    }
    pool *rep = nullptr;
    EXPECT_EQ(run_cluster(pools, rep), "");
    ASSERT_NE(rep->pi_ymp, nullptr);
    const ymp *y = rep->pi_ymp;
    ASSERT_EQ(y->ym_n, c.n);
    EXPECT_EQ(y->free_from, c.free_from);
    for (int32_t i = 0; i <= c.n; ++i) {
      EXPECT_EQ(y->ym_flags[i], c.type) << "period " << i;
      EXPECT_DOUBLE_EQ(y->ym_penalties[i], c.pcts[static_cast<size_t>(i)]) << "period " << i;
    }
    pools.push_back(rep);
    release(pools);
  }
}

TEST_F(PenaltySums, AFirstMemberPastItsScheduleStillLetsTheOthersAddTheirSums) {
  // A one-period schedule at age 3 is still running (free from 9) but has nothing left to add;
  // the cluster must still count as sums, so B's 3e6 x (9, 9, 4, 3) reaches the representative
  // over W = 4e6 at the representative's age 1 (0.75 rounded).
  pool *a = member(1e6, 3, 9, 5.0);
  a->pi_ymp->ym_n = 1;
  pool *b = member(3e6, 0, 3, 9.0);
  pool *rep = nullptr;
  EXPECT_EQ(run_cluster({a, b}, rep), "");
  ASSERT_NE(rep->pi_ymp, nullptr);
  const ymp *y = rep->pi_ymp;
  ASSERT_NE(y->ym_penalties, nullptr);
  ASSERT_EQ(y->ym_n, 4);
  const double expected[] = {6.75, 6.75, 6.75, 3.0};
  for (int32_t i = 0; i < 4; ++i)
    EXPECT_DOUBLE_EQ(y->ym_penalties[i], expected[i]) << "period " << i;
  release({a, b, rep});
}

// Members of 1e6 and 3e6 charging 12 months of gross interest at 5.5 and 6 months at 7.0: the
// representative charges (12e6 + 18e6) / 4e6 = 7.5 months at (66e6 + 126e6) / 30e6 = 6.4, which
// is 7.5 months and 48 months x rate, and still gets the summed schedule.
TEST_F(PenaltySums, AMonthsOfGrossInterestFormulaIsAveragedOverTheBalances) {
  pool *a = member(1e6, 0, 3, 5.0);
  pool *b = member(3e6, 0, 3, 5.0);
  ASSERT_EQ(d.run([&] {
    a->pi_ymp->ym_formula = cm_pars_expr_str(deal, "LOANYM(\"MOS_GROSS_INT\",12,5.5)");
    b->pi_ymp->ym_formula = cm_pars_expr_str(deal, "LOANYM(\"MOS_GROSS_INT\",6,7.0)");
  }), 0) << d.msg();
  pool *rep = nullptr;
  EXPECT_EQ(run_cluster({a, b}, rep), "");
  ASSERT_NE(rep->pi_ymp, nullptr);
  int32_t n = 0;
  double values[CM_CLUSTERABLE_NVALUES] = {};
  ASSERT_EQ(cm_expr_is_clusterable(deal, rep->pi_ymp->ym_formula, nullptr, &n, values), 1);
  EXPECT_DOUBLE_EQ(values[0], 7.5);
  EXPECT_DOUBLE_EQ(values[1], 48.0);
  EXPECT_NE(rep->pi_ymp->ym_penalties, nullptr);
  EXPECT_EQ(std::string(a->pi_ymp->ym_formula), "LOANYM(\"MOS_GROSS_INT\",12,5.5)")
      << "the members keep their own formulas";
  release({a, b, rep});
}

// Formulas clustering does not average go with the copy to the representative; a lock-out
// formula keeps a schedule that has run out by the member's age (free from 3 at age 2).
TEST_F(PenaltySums, OtherFormulasGoWithTheCopyAndALockOutKeepsARunOutSchedule) {
  const struct {
    const char *what;
    int32_t wala;
    exprp ymp::*slot;
  } cases[] = {
      {"YM_FORMULA of a running schedule", 0, &ymp::ym_formula},
      {"PREPAY_LOCKOUT_WHEN of a run-out schedule", 2, &ymp::lockout_when},
      {"PREPAY_LIMIT AMOUNT of a run-out schedule", 2, &ymp::limit_amount},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    pool *m = member(1e6, c.wala, 3, 5.0);
    ASSERT_EQ(d.run([&] { m->pi_ymp->*c.slot = cm_pars_expr_str(deal, "CURMONTH>2"); }), 0)
        << d.msg();
    pool *rep = nullptr;
    EXPECT_EQ(run_cluster({m}, rep), "");
    ASSERT_NE(rep->pi_ymp, nullptr);
    EXPECT_EQ(rep->pi_ymp->*c.slot, m->pi_ymp->*c.slot) << "shared, not parsed again";
    EXPECT_EQ(rep->pi_ymp->ym_n, 3);
    release({m, rep});
  }
}

TEST_F(PenaltySums, WithoutDetailAScheduleRunOutByTheAgeAddsNothing) {
  // Free from period 3 at age 2: the penalty has ended (3 is not beyond 2 + 1).
  pool *ended = member(1e6, 2, 3, 5.0);
  pool *rep = nullptr;
  EXPECT_EQ(run_cluster({ended}, rep), "");
  EXPECT_EQ(rep->pi_ymp, nullptr);
  release({ended, rep});
}

} // namespace
