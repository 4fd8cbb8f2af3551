// A deal with groups 1 and 2 and hand-filled pool blocks for the posting tests: pool k of a
// test has balance 1000 k - 100 p, principal 100, scheduled principal 60, interest on the start
// balance at its coupon, cash flow principal + interest and a servicing fee of 1 each period.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "collateral/groups/pool_posting.h"
#include "collateral/groups/quarterly_deal.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/pools.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/memory_blocks.h"

inline constexpr int32_t kCells = 31;
inline constexpr int32_t kPeriods = 5; // posted periods 0 to 4

struct TestPool {
  pool pip{};
  mb blk{};
  double coupon = 0.0;
};

struct PoolPosting : QuarterlyDeal {
  group *g1 = nullptr, *g2 = nullptr;
  std::vector<std::unique_ptr<TestPool>> pools;

  void SetUp() override {
    QuarterlyDeal::SetUp();
    ASSERT_EQ(d.run([&] {
      g1 = cm_setup_group(deal, 1);
      g2 = cm_setup_group(deal, 2);
    }), 0) << d.msg();
  }
  void TearDown() override {
    for (auto &t : pools)
      for (double *mb::*v : block_vectors()) cmo_release(deal, t->blk.*v);
    QuarterlyDeal::TearDown();
  }
  static std::vector<double *mb::*> block_vectors() {
    return {&mb::mb_vbalance,      &mb::mb_vprincipal, &mb::mb_vinterest,  &mb::mb_vcashflow,
            &mb::mb_vschedprincipal, &mb::mb_vservfeeamt, &mb::mb_vnotional, &mb::mb_vmargin,
            &mb::mb_vcoupon,       &mb::mb_vprepaypenalty};
  }
  double *vect(TestPool &t, double *mb::*v) {
    if (!(t.blk.*v)) t.blk.*v = cmo_alloc_vector<double>(deal, kCells);
    return t.blk.*v;
  }
  // A pool of group `groupno` with `k` thousand start balance at `coupon`, servicing `serv`.
  TestPool &add_pool(int32_t groupno, int32_t k, double coupon, double serv) {
    TestPool *t = pools.emplace_back(std::make_unique<TestPool>()).get();
    std::snprintf(t->pip.pi_pnum, sizeof t->pip.pi_pnum, "P%zu", pools.size());
    t->pip.pi_groupno = groupno;
    t->pip.pi_wac = coupon;
    t->pip.pi_servfee = serv;
    t->pip.pi_pct = t->pip.pi_int_pct = 100.0;
    t->pip.pi_remterm = 360;
    t->pip.pi_internalp = &CMO_PI_INTERNAL_DUMMY_SUBSET_GROUPS_SETUP;
    t->coupon = coupon;
    double *bal = vect(*t, &mb::mb_vbalance);
    for (int32_t p = 0; p < kCells; ++p) bal[p] = 1000.0 * k - 100.0 * p;
    for (int32_t p = 1; p < kCells; ++p) {
      vect(*t, &mb::mb_vprincipal)[p] = 100.0;
      vect(*t, &mb::mb_vschedprincipal)[p] = 60.0;
      vect(*t, &mb::mb_vinterest)[p] = bal[p - 1] * coupon / 1200.0;
      vect(*t, &mb::mb_vcashflow)[p] = 100.0 + t->blk.mb_vinterest[p];
      vect(*t, &mb::mb_vservfeeamt)[p] = 1.0;
    }
    return *t;
  }
  // Groups 3 to 2 + n as the deal's subset groups.
  std::vector<group *> subset_groups(int32_t n) {
    std::vector<group *> subs(n, nullptr);
    EXPECT_EQ(d.run([&] {
      for (int32_t k = 0; k < n; ++k) subs[k] = cm_setup_group(deal, 3 + k);
    }), 0) << d.msg();
    deal->grp.cmo_nsubset_groups = n;
    return subs;
  }
  void post(TestPool &t, int32_t p, group *own, int32_t subset = 1) {
    ASSERT_EQ(d.run([&] { cm_pool_to_coll_1per(deal, p, &t.pip, &t.blk, &t.blk, own, subset, 0, 0); }), 0)
        << d.msg();
  }
  void post_all() {
    for (int32_t p = 0; p < kPeriods; ++p)
      for (auto &t : pools) post(*t, p, t->pip.pi_groupno == 1 ? g1 : g2);
  }
};

