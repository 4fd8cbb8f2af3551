// The reverse-mortgage sums of a cluster: amounts of the lines of credit totalled, rates and
// terms balance-weighted, unset limits and note-rate growth kept as markers, the initial period
// totalled from the first member that has one; HECM loans bucketed by claim ratio into the
// representative's maximum-claim strata.
#include "collateral/clustering/reverse_mortgage_sums.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collateral/clustering/pool_deal_fixture.h"
#include "deal/items/pool_side_records.h"

namespace {

// One member: its balance and its REVERSE_MORTGAGE terms; init_pmt below 0: no initial period.
struct RmlMember {
  double balance;
  int32_t type;
  double sched_pmt, serv_amt, max_claim, available_loc, principal_limit;
  double mip_rate, growth_rate;
  int32_t init_per_len, sched_pmt_term;
  double init_pmt, init_loc;
};

struct ReverseMortgageSums : PoolDeal {
  pool *member(const RmlMember &m) {
    pool *p = make({"L", 1, 1e6, m.balance / 1e6, 6.0, 0.5, 360, 360, 0, 100.0, 100.0});
    EXPECT_EQ(d.run([&] {
      pirml *r = static_cast<pirml *>(cm_malloc_pirmlp(deal, p, 0));
      r->pirml_type = m.type;
      r->pirml_sched_pmt = m.sched_pmt;
      r->pirml_servicing_fee = m.serv_amt;
      r->pirml_max_claim_amount = m.max_claim;
      r->pirml_available_loc = m.available_loc;
      r->pirml_principal_limit = m.principal_limit;
      r->pirml_mip_rate = m.mip_rate;
      r->pirml_growth_rate = m.growth_rate;
      r->pirml_init_per_len = m.init_per_len;
      r->pirml_sched_pmt_term = m.sched_pmt_term;
      if (m.init_pmt < 0.0) return;
      pirml_terms *ip = cm_malloc_pirmlp(deal, p, 1);
      *ip = *r;
      ip->pirml_sched_pmt = m.init_pmt;
      ip->pirml_available_loc = m.init_loc;
    }), 0) << d.msg();
    return p;
  }
  // The representative's record of a cluster of the members; `pools` receives the members and
  // the representative.
  const pirml *clustered(const std::vector<RmlMember> &members, std::vector<pool *> &pools) {
    for (const RmlMember &m : members) pools.push_back(member(m));
    pool *rep = cluster(pools);
    pools.push_back(rep);
    return rep->pi_cmpiservp ? rep->pi_cmpiservp->cmpiserv_pirmlp : nullptr;
  }
};

constexpr double U = CMO_RML_UNSET;
constexpr double G = CMO_RML_NO_GROWTH;

TEST_F(ReverseMortgageSums, AmountsAreTotalledAndRatesAndTermsWeighted) {
  struct Case {
    const char *what;
    std::vector<RmlMember> members;
    // The representative: the five amounts, the rates, the terms; the initial period's payment
    // and line of credit (init_pmt below 0: none).
    RmlMember expected;
  };
  const Case cases[] = {
      // W = 4e6: MIP (0.5 x 1e6 + 1.0 x 3e6) / 4e6 = 0.875, growth (2 x 1e6 + 3 x 3e6) / 4e6 =
      // 2.75, INIT_PER_LEN (12 x 1e6 + 24 x 3e6) / 4e6 = 21, SCHED_PMT_TERM (120 + 240 x 3) / 4
      // = 210. The initial period starts from the first member's own 100 and 2e5 and adds the
      // second's initial 50 and 1e5.
      {"two lines",
       {{1e6, CMO_RML_PVT, 100, 10, 5e5, 2e5, 3e5, 0.5, 2.0, 12, 120, -1, 0},
        {3e6, CMO_RML_PVT, 300, 20, 1.5e6, 6e5, 9e5, 1.0, 3.0, 24, 240, 50, 1e5}},
       {0, CMO_RML_PVT, 400, 30, 2e6, 8e5, 1.2e6, 0.875, 2.75, 21, 210, 150, 3e5}},
      // An unset principal limit and a growth rate left to the note rate stay so; a paid-down
      // member adds its amounts but not its principal limit, and no weight.
      {"markers and a paid-down member",
       {{2e6, CMO_RML_PVT, 100, 10, 5e5, 2e5, U, 0.5, 2.0, 12, 120, -1, 0},
        {2e6, CMO_RML_PVT, 100, 10, 5e5, 2e5, 4e5, 0.5, G, 12, 120, -1, 0},
        {0.0, CMO_RML_PVT, 7, 7, 7, 7, 7, 9.0, 9.0, 99, 99, -1, 0}},
       {0, CMO_RML_PVT, 207, 27, 1e6 + 7, 4e5 + 7, U, 0.5, G, 12, 120, -1, 0}},
      // An unset line of credit of a member without an initial period leaves the initial
      // period's unset too.
      {"an unset line of credit",
       {{1e6, CMO_RML_PVT, 100, 10, 5e5, U, 3e5, 0.5, 2.0, 12, 120, -1, 0},
        {1e6, CMO_RML_PVT, 100, 10, 5e5, 2e5, 3e5, 0.5, 2.0, 12, 120, 40, 1e5}},
       {0, CMO_RML_PVT, 200, 20, 1e6, U, 6e5, 0.5, 2.0, 12, 120, 140, U}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<pool *> pools;
    const pirml *r = clustered(c.members, pools);
    ASSERT_NE(r, nullptr);
    const RmlMember &e = c.expected;
    EXPECT_EQ(r->pirml_type, e.type);
    EXPECT_DOUBLE_EQ(r->pirml_sched_pmt, e.sched_pmt);
    EXPECT_DOUBLE_EQ(r->pirml_servicing_fee, e.serv_amt);
    EXPECT_DOUBLE_EQ(r->pirml_max_claim_amount, e.max_claim);
    EXPECT_DOUBLE_EQ(r->pirml_available_loc, e.available_loc);
    EXPECT_DOUBLE_EQ(r->pirml_principal_limit, e.principal_limit);
    EXPECT_DOUBLE_EQ(r->pirml_mip_rate, e.mip_rate);
    EXPECT_DOUBLE_EQ(r->pirml_growth_rate, e.growth_rate);
    EXPECT_EQ(r->pirml_init_per_len, e.init_per_len);
    EXPECT_EQ(r->pirml_sched_pmt_term, e.sched_pmt_term);
    if (e.init_pmt < 0.0) {
      EXPECT_EQ(r->pirml_initp, nullptr);
    } else {
      ASSERT_NE(r->pirml_initp, nullptr);
      EXPECT_DOUBLE_EQ(r->pirml_initp->pirml_sched_pmt, e.init_pmt);
      EXPECT_DOUBLE_EQ(r->pirml_initp->pirml_available_loc, e.init_loc);
      EXPECT_DOUBLE_EQ(r->pirml_initp->pirml_max_claim_amount, e.max_claim) << "the rest is the "
                                                                               "line's own";
      EXPECT_EQ(r->pirml_initp->pirml_init_per_len, e.init_per_len);
    }
    release(pools);
  }
}

TEST(ClaimRatioKey, NamesTheBucketOfARatio) {
  const struct {
    double q;
    const char *key;
  } cases[] = {{0.0, "0."},      {-2.0, "0."},          {0.0004, "0.000"}, {1.23456, "1.235"},
               {100.0, "100.000"}, {100.0001, "100."}, {1e9, "100."}};
  for (const auto &c : cases) EXPECT_EQ(cm_cluster_claim_ratio_key(c.q), c.key) << c.q;
}

TEST_F(ReverseMortgageSums, HECMLoansGiveStrataByClaimRatio) {
  struct Case {
    const char *what;
    std::vector<RmlMember> members;
    std::vector<double> values, fractions;
  };
  // Members by balance and maximum claim; the other terms do not matter here.
  const auto hecm = [](double balance, double claim, int32_t type = CMO_RML_HECM) {
    return RmlMember{balance, type, 0, 0, claim, 0, 0, 0, 0, 0, 0, -1, 0};
  };
  const Case cases[] = {
      // Ratios 1.5, 1.5 and 1.2: buckets "1.500" {4.5e6, 3e6} and "1.200" {1.2e6, 1e6}; the
      // paid-down member is in none. T = 4e6; by ratio: 1.2 x 4e6 with 1/4, 1.5 x 4e6 with 3/4.
      {"two buckets",
       {hecm(1e6, 1.5e6), hecm(2e6, 3e6), hecm(0.0, 7.0), hecm(1e6, 1.2e6)},
       {4.8e6, 6e6},
       {0.25, 0.75}},
      // Ratios 200 and 300 share "100." {5e6, 2e4}, ratio 250; no claim goes to "0.", ratio 0,
      // which sorts first. T = 1.02e6.
      {"the top and the zero bucket",
       {hecm(1e4, 2e6), hecm(1e4, 3e6), hecm(1e6, 0.0)},
       {0.0, 250.0 * 1.02e6},
       {1e6 / 1.02e6, 2e4 / 1.02e6}},
      {"no HECM member", {hecm(1e6, 1.5e6, CMO_RML_PVT)}, {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<pool *> pools;
    const pirml *r = clustered(c.members, pools);
    ASSERT_NE(r, nullptr);
    if (c.values.empty()) {
      EXPECT_EQ(r->pirml_strat, nullptr);
    } else {
      ASSERT_NE(r->pirml_strat, nullptr);
      ASSERT_EQ(r->pirml_strat->n, static_cast<int32_t>(c.values.size()));
      for (size_t i = 0; i < c.values.size(); ++i) {
        EXPECT_DOUBLE_EQ(r->pirml_strat->values[i], c.values[i]) << i;
        EXPECT_DOUBLE_EQ(r->pirml_strat->fractions[i], c.fractions[i]) << i;
      }
    }
    release(pools);
  }
}

} // namespace
