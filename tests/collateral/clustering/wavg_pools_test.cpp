// The weighted-average pools of a deal with two groups of fixed-rate pools of different rates,
// fees, terms, ages and principal and interest percentages, built by the clustering driver: every
// group's pool and the deal's match the balance-weighted means worked out here from the pools'
// figures, a history speed without value (99999) stays without value, and the group coupon
// fields hold the interest-weighted coupon and fee.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "collateral/agencypools/agency_pool_record.h"
#include "collateral/agencypools/mbspool_connection.h"
#include "collateral/clustering/cluster_collat.h"
#include "collateral/clustering/int_dbldiv.h"
#include "collateral/clustering/wavg_pools.h"
#include "deal/items/loanstat_buckets.h"
#include "deal/items/pool_cluster.h"
#include "deal/items/pool_side_records.h"
#include "collateral/clustering/pool_deal_fixture.h"
#include "support/taking_trap.h"

namespace {

const FixedPool kPools[] = {
    {"A1", 1, 1000000.0, 0.8, 5.5, 0.25, 360, 300, 58, 100.0, 100.0},
    {"B1", 1, 500000.0, 0.6, 6.0, 0.5, 360, 340, 19, 100.0, 50.0},
    {"C2", 2, 2000000.0, 0.5, 4.0, 0.375, 180, 120, 61, 0.0, 100.0},
    {"D2", 2, 300000.0, 0.9, 7.0, 0.5, 240, 230, 9, 60.0, 100.0},
};
constexpr float kNoValue = 99999.0f;

// A pool's PSA history: its own base speed plus 10 per slot; D2's 6-month speed has no value.
float psa(size_t pool, int slot) {
  if (pool == 3 && slot == 2) return kNoValue;
  return static_cast<float>(100.0 * (pool + 1) + 10.0 * slot);
}
float cpr(size_t pool, int slot) { return static_cast<float>(pool + 1 + slot); }

// The balance-weighted means of the pools of a group (0: all of them), worked out from their
// figures: weight = original balance x factor.
struct Means {
  double balance = 0, origbal = 0, gross_w = 0, gross_io_w = 0, fee_io_w = 0;
  double net_w = 0, fee_w = 0, po_w = 0, rem_w = 0, orig_w = 0, wala_w = 0;
  double psa_w[6] = {}, cpr_w[6] = {};
  bool psa_none[6] = {};
  explicit Means(int32_t groupno) {
    for (size_t i = 0; i < std::size(kPools); ++i) {
      const FixedPool &p = kPools[i];
      if (groupno != 0 && p.groupno != groupno) continue;
      const double w = p.origbal * p.factor;
      const double gross = p.wac + p.servfee;
      balance += w;
      origbal += p.origbal;
      gross_w += gross * w;
      gross_io_w += gross * w * p.io_pct;
      fee_io_w += p.servfee * p.io_pct * w;
      net_w += p.wac * w;
      fee_w += p.servfee * w;
      po_w += p.po_pct * w;
      rem_w += p.remterm * w;
      orig_w += p.origterm * w;
      wala_w += p.wala * w;
      for (int k = 0; k < 6; ++k) {
        psa_none[k] = psa_none[k] || psa(i, k) == kNoValue;
        psa_w[k] += psa(i, k) * w;
        cpr_w[k] += cpr(i, k) * w;
      }
    }
  }
  // The interest percentage weighs each pool's by its gross coupon and balance.
  double io_pct() const { return gross_io_w / gross_w; }
  double fee_io() const { return fee_io_w / balance / io_pct(); }
};

struct WavgDeal : PoolDeal {
  void SetUp() override {
    PoolDeal::SetUp();
    for (size_t i = 0; i < std::size(kPools); ++i) {
      pool *p = add(kPools[i]);
      for (int k = 0; k < 6; ++k) {
        p->pi_psa_hist[k] = psa(i, k);
        p->pi_cpr_hist[k] = cpr(i, k);
      }
    }
  }
};

// The pool's histories are the balance-weighted ones; a slot some pool had no value for has none.
void expect_histories(const pool *w, const Means &m) {
  for (int k = 0; k < 6; ++k) {
    if (m.psa_none[k])
      EXPECT_EQ(w->pi_psa_hist[k], kNoValue) << "slot " << k;
    else
      EXPECT_NEAR(w->pi_psa_hist[k], m.psa_w[k] / m.balance, 1e-2) << "slot " << k;
    EXPECT_NEAR(w->pi_cpr_hist[k], m.cpr_w[k] / m.balance, 1e-4) << "slot " << k;
  }
}

void expect_means(const pool *w, const group *g, int32_t groupno, const char *pnum) {
  SCOPED_TRACE("group " + std::to_string(groupno));
  const Means m(groupno);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->pi_groupno, groupno);
  EXPECT_STREQ(w->pi_pnum, pnum);
  EXPECT_DOUBLE_EQ(w->pi_curbal, m.balance);
  EXPECT_DOUBLE_EQ(w->pi_origbal, m.origbal);
  EXPECT_DOUBLE_EQ(w->pi_factor, m.balance / m.origbal);
  EXPECT_NEAR(w->pi_pct, m.po_w / m.balance, 1e-12);
  EXPECT_NEAR(w->pi_int_pct, m.io_pct(), 1e-9);
  // The pool's coupon and fee are the plain balance-weighted ones; the group's coupon fields
  // keep the interest-weighted pair of the averaging.
  EXPECT_NEAR(w->pi_wac, m.net_w / m.balance, 1e-12);
  EXPECT_NEAR(w->pi_servfee, m.fee_w / m.balance, 1e-12);
  EXPECT_NEAR(g->gp_wavg_servfee, m.fee_io(), 1e-9);
  EXPECT_NEAR(g->gp_wavg_coupon, m.gross_w / m.balance - m.fee_io(), 1e-9);
  EXPECT_EQ(w->pi_remterm, int_dbldiv(m.rem_w, m.balance));
  EXPECT_EQ(w->pi_remterm2, int_dbldiv(m.rem_w, m.balance));
  EXPECT_EQ(w->pi_origterm, int_dbldiv(m.orig_w, m.balance));
  EXPECT_EQ(w->pi_wala, int_dbldiv(m.wala_w, m.balance));
  expect_histories(w, m);
}

TEST_F(WavgDeal, TheDriverBuildsBalanceWeightedPoolsOfEveryGroupAndTheDeal) {
  TakingTrap trap(deal); // the period-0 posting is not joined yet
  ASSERT_EQ(d.run([&] { cm_cluster_collat(deal, CM_CLUSTER_MODE_NONE, 1); }), 0) << d.msg();
  expect_means(groups[0]->gp_wavg_pip, groups[0], 0, "000000");
  expect_means(groups[1]->gp_wavg_pip, groups[1], 1, "000000");
  expect_means(groups[2]->gp_wavg_pip, groups[2], 2, "000000");
  EXPECT_EQ(deal->clus.cmo_wavg_pip, groups[0]->gp_wavg_pip) << "the deal's pool is group 0's";
  EXPECT_EQ(deal->clus.wavg_in_progress, 0);
}

TEST_F(WavgDeal, OnePoolKeepsItsNameAndOneGroupCanBeBuiltAlone) {
  ASSERT_EQ(d.run([&] { cm_make_wavg_pips(deal, nullptr, nullptr); }), 0) << d.msg();
  pool *deal_pool = deal->clus.cmo_wavg_pip;
  // Only group 1 again, from a vector of its first pool alone.
  pool *only[] = {deal->run.pools, nullptr};
  const int32_t one = 1;
  ASSERT_EQ(d.run([&] { cm_make_wavg_pips(deal, &one, only); }), 0) << d.msg();
  EXPECT_EQ(deal->clus.cmo_wavg_pip, deal_pool) << "building one group leaves the deal's pool";
  const pool *w = groups[1]->gp_wavg_pip;
  EXPECT_STREQ(w->pi_pnum, "A1");
  EXPECT_STREQ(w->pi_pooltype, "00");
  EXPECT_EQ(w->pi_remterm, 300);
  EXPECT_EQ(w->pi_wala, 58);
  EXPECT_DOUBLE_EQ(w->pi_curbal, 800000.0);
}

// A deal run for a partial list of groups (an update file PARTIAL FOR group 1) averages only
// the pools of the listed groups into the deal's pool.
TEST_F(WavgDeal, TheDealsPoolOfAPartialRunAveragesTheListedGroupsOnly) {
  deal->hdr.cdu.partial = 1;
  deal->hdr.cdu.n_partial_groups = 1;
  deal->hdr.cdu.partial_groups[0] = 1;
  ASSERT_EQ(d.run([&] { cm_make_wavg_pips(deal, nullptr, nullptr); }), 0) << d.msg();
  const Means m(1);
  const pool *w = groups[0]->gp_wavg_pip;
  ASSERT_NE(w, nullptr);
  EXPECT_DOUBLE_EQ(w->pi_curbal, m.balance);
  EXPECT_NEAR(w->pi_wac, m.net_w / m.balance, 1e-12);
  EXPECT_EQ(w->pi_remterm, int_dbldiv(m.rem_w, m.balance));
  EXPECT_DOUBLE_EQ(groups[2]->gp_wavg_pip->pi_curbal, Means(2).balance)
      << "group 2's own pool still holds its pools";
}

TEST_F(WavgDeal, AGroupWhosePoolsHaveNoPrincipalIsMarkedAllInterestOnly) {
  deal->run.pools->pi_pct = 0.0;             // A1
  deal->run.pools->pi_next->pi_pct = 0.0;    // B1
  ASSERT_EQ(d.run([&] { cm_make_wavg_pips(deal, nullptr, nullptr); }), 0) << d.msg();
  const pool *w1 = groups[1]->gp_wavg_pip;
  ASSERT_NE(w1->pi_clusterp, nullptr);
  EXPECT_EQ(w1->pi_clusterp->picl_all_io, 1);
  EXPECT_EQ(w1->pi_pct, 0.0);
  EXPECT_EQ(groups[2]->gp_wavg_pip->pi_clusterp, nullptr) << "D2 has principal";
}

// A pool below the zero-balance line adds nothing balance-weighted but counts and adds its
// original balance; with the paid-down collateral ignored it is left out entirely.
TEST_F(PoolDeal, PaidDownPoolsCountUnlessIgnored) {
  add({"L1", 1, 100000.0, 0.5, 6.0, 0.5, 360, 300, 60, 100.0, 100.0});
  add({"Z1", 1, 1000.0, 0.0000004, 9.0, 0.5, 360, 100, 260, 100.0, 100.0});
  for (int ignore : {0, 1}) {
    deal->alteropt->alto_ignore_paiddown_collat = ignore;
    ASSERT_EQ(d.run([&] { cm_make_wavg_pips(deal, nullptr, nullptr); }), 0) << d.msg();
    const pool *w = groups[1]->gp_wavg_pip;
    EXPECT_DOUBLE_EQ(w->pi_curbal, 50000.0) << ignore;
    EXPECT_DOUBLE_EQ(w->pi_origbal, ignore ? 100000.0 : 101000.0) << ignore;
    EXPECT_STREQ(w->pi_pnum, ignore ? "L1" : "000000") << ignore;
    EXPECT_EQ(w->pi_remterm, 300) << ignore;
    EXPECT_DOUBLE_EQ(w->pi_wac, 6.0) << ignore;
  }
}

// A synthetic subset group over groups 1 and 2 takes their sums, so its pool is averaged over all
// four pools as group 0's is; its coupon fields are its own pool's interest-weighted pair.
TEST_F(WavgDeal, ASyntheticGroupIsAveragedFromItsComponentsSums) {
  group *synthetic = nullptr;
  ASSERT_EQ(d.run([&] { synthetic = cm_setup_group(deal, 3); }), 0) << d.msg();
  synthetic->gp_kind = CMO_GROUP_SUBSET;
  synthetic->gp_synthetic = 1;
  synthetic->gp_nsubgroups = 2;
  synthetic->gp_vsubgroups = cmo_alloc_vector<int16_t>(deal, 2);
  synthetic->gp_vsubgroups[0] = 1;
  synthetic->gp_vsubgroups[1] = 2;
  ASSERT_EQ(d.run([&] { cm_make_wavg_pips(deal, nullptr, nullptr); }), 0) << d.msg();
  const pool *w = synthetic->gp_wavg_pip;
  const Means m(0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->pi_groupno, 3);
  EXPECT_STREQ(w->pi_pnum, "000000");
  EXPECT_DOUBLE_EQ(w->pi_curbal, m.balance);
  EXPECT_DOUBLE_EQ(w->pi_origbal, m.origbal);
  EXPECT_NEAR(w->pi_pct, m.po_w / m.balance, 1e-12);
  EXPECT_NEAR(w->pi_int_pct, m.io_pct(), 1e-9);
  EXPECT_NEAR(w->pi_servfee, m.fee_io(), 1e-9);
  EXPECT_NEAR(w->pi_wac, m.gross_w / m.balance - m.fee_io(), 1e-9);
  EXPECT_DOUBLE_EQ(synthetic->gp_wavg_servfee, w->pi_servfee);
  EXPECT_DOUBLE_EQ(synthetic->gp_wavg_coupon, w->pi_wac);
  EXPECT_EQ(w->pi_remterm, int_dbldiv(m.rem_w, m.balance));
  EXPECT_EQ(w->pi_wala, int_dbldiv(m.wala_w, m.balance));
  expect_histories(w, m);
}

// The HMBS group over group 1 sums A1 and B1 as contribution type 9: at their net rates with no
// servicing of their own; its original balance is the group's, and its pool carries the type.
TEST_F(WavgDeal, TheHMBSGroupsPoolHasTheGroupsOriginalBalanceAndNoServicing) {
  group *hmbs = nullptr;
  ASSERT_EQ(d.run([&] { hmbs = cm_setup_group(deal, 3); }), 0) << d.msg();
  hmbs->gp_kind = CMO_GROUP_HMBS;
  hmbs->gp_nsubgroups = 1;
  hmbs->gp_vsubgroups = cmo_alloc_vector<int16_t>(deal, 1);
  hmbs->gp_vsubgroups[0] = 1;
  hmbs->gp_orig_bal = 4e6;
  ASSERT_EQ(d.run([&] { cm_make_wavg_pips(deal, nullptr, nullptr); }), 0) << d.msg();
  const pool *w = hmbs->gp_wavg_pip;
  ASSERT_NE(w, nullptr);
  // A1 8e5 at 5.5, B1 3e5 at 6.0.
  EXPECT_DOUBLE_EQ(w->pi_curbal, 1.1e6);
  EXPECT_DOUBLE_EQ(w->pi_origbal, 4e6);
  EXPECT_DOUBLE_EQ(w->pi_factor, 1.1e6 / 4e6);
  EXPECT_NEAR(w->pi_wac, (5.5 * 8e5 + 6.0 * 3e5) / 1.1e6, 1e-12);
  EXPECT_EQ(w->pi_servfee, 0.0);
  ASSERT_NE(w->pi_cmpiservp, nullptr);
  EXPECT_EQ(w->pi_cmpiservp->cmpiserv_ref_kind, 9);
  EXPECT_DOUBLE_EQ(hmbs->gp_wavg_coupon, w->pi_wac) << "the HMBS coupon is not re-averaged";
}

// The deal's pool of a deal opened from one agency pool takes its CPR speeds from the deal's
// factor history. The history is worked out here backwards from the pool's balance at a
// constant 6 CPR: a month earlier the balance was B / ((1 - SMM) (1 - a)), a being the share of
// a level payment that is principal at 6% gross over the terms left then. So every span the
// history gives reads close to 6 CPR; a month not reported (0), or unchanged (1.0, not an FHLMC
// deal named "FHL#" and a digit), or beyond the history has no value; a deal that is not an
// agency pool deal keeps the averaged speeds.
TEST_F(PoolDeal, AnAgencyPoolDealsPoolTakesItsSpeedsFromTheFactorHistory) {
  constexpr double kCpr = 6.0, kBalance = 800000.0, kRate = 6.0 / 1200.0;
  constexpr int32_t kRemterm = 340, kAge = 20;
  const double smm = 1.0 - std::pow(1.0 - kCpr / 100.0, 1.0 / 12.0);
  std::vector<double> back{kBalance}; // the balance t months back
  for (int32_t t = 1; t <= kAge; ++t) {
    const double a = kRate / (std::pow(1.0 + kRate, kRemterm + t) - 1.0);
    back.push_back(back.back() / ((1.0 - smm) * (1.0 - a)));
  }
  const double origbal = back[kAge];
  const struct {
    const char *what;
    uint8_t kind;
    std::vector<int32_t> zero, unchanged; // months reported as 0 and as 1.0
    size_t months;                        // length of the history
    std::vector<int> no_value;            // slots 0 (since issue) and 1-5 (1, 3, 6, 9, 12 months)
  } cases[] = {
      {"a full history", 2, {}, {}, 25, {}},
      {"unreported and unchanged months", 4, {3}, {6}, 25, {2, 3}},
      {"a history of 7 months", 5, {}, {}, 7, {4, 5}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    pool *p = add({"P", 1, origbal, kBalance / origbal, 5.5, 0.5, 360, kRemterm, kAge, 100.0,
                   100.0});
    p->pi_bv_wala = kAge;
    deal->coll.mbs_pool_mode = c.kind;
    std::vector<double> &f = cm_deal_mbspool(deal).mbspool_vfactor;
    f.assign(c.months, 0.0);
    for (size_t k = 0; k < c.months && k < back.size(); ++k) f[k] = back[k] / origbal;
    for (int32_t k : c.zero) f[static_cast<size_t>(k)] = 0.0;
    for (int32_t k : c.unchanged) f[static_cast<size_t>(k)] = 1.0;
    ASSERT_EQ(d.run([&] { cm_make_wavg_pips(deal, nullptr, nullptr); }), 0) << d.msg();
    const pool *w = groups[0]->gp_wavg_pip;
    ASSERT_NE(w, nullptr);
    for (int slot = 0; slot < 6; ++slot) {
      SCOPED_TRACE(slot);
      const bool none = std::find(c.no_value.begin(), c.no_value.end(), slot) != c.no_value.end();
      if (none) {
        EXPECT_EQ(w->pi_cpr_hist[slot], kNoValue);
        EXPECT_EQ(w->pi_psa_hist[slot], kNoValue);
      } else {
        EXPECT_NEAR(w->pi_cpr_hist[slot], kCpr, 0.05);
        EXPECT_GT(w->pi_psa_hist[slot], 0.0f);
        EXPECT_NE(w->pi_psa_hist[slot], kNoValue);
      }
    }
    free_pool_list();
  }
  deal->coll.mbs_pool_mode = 0;
  pool *p = add({"P", 1, origbal, kBalance / origbal, 5.5, 0.5, 360, kRemterm, kAge, 100.0, 100.0});
  p->pi_cpr_hist[1] = 7.0f;
  ASSERT_EQ(d.run([&] { cm_make_wavg_pips(deal, nullptr, nullptr); }), 0) << d.msg();
  EXPECT_NEAR(groups[0]->gp_wavg_pip->pi_cpr_hist[1], 7.0f, 1e-4) << "not an agency pool deal";
}

TEST_F(PoolDeal, FeaturesNotBuiltStopTheBuildWithTheirNames) {
  pool *p = add({"LST", 1, 100000.0, 1.0, 6.0, 0.5, 360, 300, 60, 100.0, 100.0});
  p->pi_gtpm_kind = 4; // prefunded, with prefund months of its servicing record
  ASSERT_EQ(d.run([&] { cm_malloc_piservp(deal, p)->cmpiserv_prefund_nmos = 3; }), 0) << d.msg();
  TakingTrap trap(deal);
  ASSERT_EQ(d.run([&] { cm_make_wavg_pips(deal, nullptr, nullptr); }), 0) << d.msg();
  EXPECT_TRUE(trap.took(
      "Prefunded cluster members with servicing prefund months for deal TESTDEAL is not supported yet"));
  EXPECT_NE(groups[1]->gp_wavg_pip, nullptr) << "the plain sums are still made";
}

// Which pools count for a group: group 0 takes every pool, another group those in it at the
// current collateral period; a pseudo pool counts as the same pool would.
TEST_F(WavgDeal, WhichPoolsCountForAGroup) {
  pool *a1 = deal->run.pools, *c2 = a1->pi_next->pi_next;
  ASSERT_STREQ(c2->pi_pnum, "C2");
  const struct {
    pool *pip;
    bool pseudo;
    int32_t groupno;
    int want;
  } cases[] = {
      {a1, false, 0, 1}, {a1, false, 1, 1}, {a1, false, 2, 0}, {c2, false, 2, 1},
      {a1, true, 0, 1},  {a1, true, 1, 1},  {a1, true, 2, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.pip->pi_pnum) + (c.pseudo ? " pseudo" : "") + " group " +
                 std::to_string(c.groupno));
    const int8_t category = c.pip->pi_category;
    if (c.pseudo) c.pip->pi_category = CMO_POOL_CAT_PSEUDO;
    int got = -1;
    ASSERT_EQ(d.run([&] { got = cm_need_to_accum_pool_in_group(deal, c.pip, c.groupno); }), 0)
        << d.msg();
    c.pip->pi_category = category;
    EXPECT_EQ(got, c.want);
  }
}

} // namespace
