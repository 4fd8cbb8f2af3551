// The amortisation sums of a cluster: the members' amortisation records become one record on
// the representative (payments and interest-only amounts summed, terms balance-weighted), and
// their SCHEDULE AMORT vectors one schedule counted from each member's age.
#include "collateral/clustering/amort_record_sums.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "collateral/clustering/pool_deal_fixture.h"
#include "deal/items/pool_side_records.h"

namespace {

struct AmortMember {
  double balance;
  double constant_pmt, io_amount;
  int32_t cur_remterm, maturity_term;
  const char *clause;
};

struct AmortSums : PoolDeal {
  pool *member(double balance, int32_t remterm, int32_t wala) {
    pool *p = make({"L", 1, balance, 1.0, 6.0, 0.5, 360, remterm, wala, 100.0, 100.0});
    EXPECT_EQ(d.run([&] { cm_malloc_piservp(deal, p); }), 0) << d.msg();
    return p;
  }
  pool *with_record(const AmortMember &m) {
    pool *p = member(m.balance, 360, 0);
    amort_info *a = p->pi_cmpiservp->cmpiserv_amortp = cmo_alloc_record<amort_info>(deal);
    a->constant_pmt = m.constant_pmt;
    a->io_amount = m.io_amount;
    a->constant_pmt_remterm = m.cur_remterm;
    a->maturity_term = m.maturity_term;
    a->clause_text = cmo_copy_text(deal, m.clause);
    if (m.io_amount > 0) a->io_formula_text = cmo_copy_text(deal, "(1.000000);");
    a->no_negam = 1;
    return p;
  }
  // A SCHEDULE AMORT vector by loan month, entries 1 to its length.
  pool *with_schedule(int32_t remterm, int32_t wala, const std::vector<double> &by_month) {
    pool *p = member(1e6, remterm, wala);
    p->pi_amort_type = CMO_AMORT_SCHEDULE;
    cmpiserv *s = p->pi_cmpiservp;
    s->serv_amort_sched_len = static_cast<int32_t>(by_month.size());
    s->serv_amort_sched = cmo_alloc_vector<double>(deal, s->serv_amort_sched_len + 1);
    for (size_t i = 0; i < by_month.size(); ++i) s->serv_amort_sched[i + 1] = by_month[i];
    return p;
  }
};

TEST_F(AmortSums, PaymentsAreSummedAndTermsBalanceWeighted) {
  struct Case {
    const char *what;
    AmortMember a, b;
    double constant_pmt, io_amount;
    int32_t cur_remterm, maturity_term;
  };
  const Case cases[] = {
      // W = 4e6: CUR_REMTERM (100 x 1e6 + 200 x 3e6) / 4e6 = 175, TO_MATURITY (120 x 1e6 + 240
      // x 3e6) / 4e6 = 210; the payments and the interest-only amount are plain sums.
      {"unequal balances", {1e6, 5000, 2e5, 100, 120, "first"}, {3e6, 15000, 0, 200, 240, "second"},
       20000, 2e5, 175, 210},
      // 100.5 is kept as 100: the stored term adds 0.4999 before truncating; 101.5 gives 101.
      {"a half month", {1e6, 10, 0, 100, 101, "first"}, {1e6, 10, 0, 101, 102, "second"}, 20, 0,
       100, 101},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    pool *a = with_record(c.a);
    pool *b = with_record(c.b);
    pool *rep = cluster({a, b});
    ASSERT_NE(rep->pi_cmpiservp, nullptr);
    const amort_info *r = rep->pi_cmpiservp->cmpiserv_amortp;
    ASSERT_NE(r, nullptr);
    EXPECT_DOUBLE_EQ(r->constant_pmt, c.constant_pmt);
    EXPECT_DOUBLE_EQ(r->io_amount, c.io_amount);
    EXPECT_EQ(r->constant_pmt_remterm, c.cur_remterm);
    EXPECT_EQ(r->maturity_term, c.maturity_term);
    EXPECT_STREQ(r->clause_text, "first");
    EXPECT_EQ(r->no_negam, 1);
    if (c.io_amount > 0) {
      EXPECT_STREQ(r->io_formula_text, "(200000.000000);");
    }
    // The members keep their own records.
    EXPECT_DOUBLE_EQ(a->pi_cmpiservp->cmpiserv_amortp->constant_pmt, c.a.constant_pmt);
    EXPECT_STREQ(b->pi_cmpiservp->cmpiserv_amortp->clause_text, "second");
    release({a, b, rep});
  }
}

TEST_F(AmortSums, SchedulesAreSummedFromEachMembersAge) {
  // Member a, age 2, has months 3 to 5 left (30, 40, 50); member b, age 0, months 1 and 2 (1,
  // 2). Past the age: 31, 42, 50. The representative's age is (2 + 0) / 2 = 1, so its schedule
  // holds them at loan months 2 to 4.
  pool *a = with_schedule(360, 2, {10, 20, 30, 40, 50});
  pool *b = with_schedule(360, 0, {1, 2});
  pool *rep = cluster({a, b});
  ASSERT_EQ(rep->pi_wala, 1);
  const cmpiserv *s = rep->pi_cmpiservp;
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->serv_amort_sched_len, 4);
  const double want[] = {0, 0, 31, 42, 50};
  for (int32_t m = 1; m <= 4; ++m) EXPECT_DOUBLE_EQ(s->serv_amort_sched[m], want[m]) << m;
  EXPECT_EQ(rep->pi_remterm, 360);
  release({a, b, rep});
}

TEST_F(AmortSums, ARemainingTermShorterThanTheScheduleIsRaised) {
  pool *a = with_schedule(1, 0, {10, 20, 30});
  pool *b = with_schedule(1, 0, {5});
  pool *rep = cluster({a, b});
  EXPECT_EQ(rep->pi_remterm, 3);
  release({a, b, rep});
}

TEST_F(AmortSums, MixedAmortisationTypesGiveNoSchedule) {
  pool *a = with_schedule(360, 0, {10, 20});
  pool *b = member(1e6, 360, 0); // regular amortisation
  pool *rep = cluster({a, b});
  ASSERT_NE(rep->pi_cmpiservp, nullptr);
  EXPECT_EQ(rep->pi_cmpiservp->serv_amort_sched, nullptr);
  release({a, b, rep});
}

} // namespace
