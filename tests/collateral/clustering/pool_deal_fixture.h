// A set-up deal with collateral groups and fixed-rate pools made by hand, for the tests of the
// weighted-average pools and the run-start information: group 0 is the parent of groups 1 and
// 2, which hold their pools directly; the deal has cash-flow assumptions and a pool memory block
// so that its pools can be converted for the loan engine.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "collateral/clustering/pool_accumulator.h"
#include "collateral/clustering/weighted_average.h"

#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/items/pool_cluster.h"
#include "deal/items/pool_record.h"
#include "deal/record/deal_alloc.h"
#include "deal/runstate/assumptions.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/runstate/run_fixture.h"

struct FixedPool {
  const char *pnum;
  int32_t groupno;
  double origbal, factor, wac, servfee; // net coupon and servicing fee
  int32_t origterm, remterm, wala;
  double po_pct, io_pct;
};

struct PoolDeal : RunFixture {
  cfassum cfa{};
  group *groups[3] = {};
  pool *last = nullptr;

  void SetUp() override {
    RunFixture::SetUp();
    deal->run.ocmo_cfassump = &cfa;
    deal->clock.startper = 1;
    deal->vect_len = 400;
    deal->coll.max_remterm = deal->coll.max_origterm = 360;
    ASSERT_EQ(d.run([&] {
      for (int32_t n = 0; n < 3; ++n) groups[n] = cm_setup_group(deal, n);
      deal->pool_mbp = cmomb_alloc_realloc(deal, deal->pool_mbp, CMO_MB_POOL, 0);
    }), 0) << d.msg();
    deal->grp.cmo_root_group = groups[0];
    groups[1]->gp_skip = groups[2]->gp_skip = CMO_GP_GROUND_LINES;
    groups[0]->gp_nsubgroups = 2;
    groups[0]->gp_vsubgroups = cmo_alloc_vector<int16_t>(deal, 2);
    groups[0]->gp_vsubgroups[0] = 1;
    groups[0]->gp_vsubgroups[1] = 2;
    for (int32_t n : {1, 2}) {
      groups[n]->gp_nparents = 1;
      groups[n]->gp_vparents = cmo_alloc_vector<int16_t>(deal, 1);
      groups[n]->gp_vparents[0] = 0;
    }
  }
  void TearDown() override { deal->run.ocmo_cfassump = nullptr; }

  // Appends a pool to the deal's list.
  pool *add(const FixedPool &f) {
    pool *p = make(f);
    (last ? last->pi_next : deal->run.pools) = p;
    last = p;
    ++deal->run.n_pools;
    return p;
  }
  // A pool of the deal that is on no list.
  pool *make(const FixedPool &f) {
    pool *p = cm_new_pip(deal);
    std::strcpy(p->pi_pnum, f.pnum);
    std::strcpy(p->pi_pooltype, "00");
    p->pi_agency = 1; // FNMA
    p->pi_groupno = f.groupno;
    p->pi_origbal = f.origbal;
    p->pi_factor = f.factor;
    p->pi_curbal = f.origbal * f.factor;
    p->pi_wac = f.wac;
    p->pi_servfee = f.servfee;
    p->pi_origterm = f.origterm;
    p->pi_remterm = p->pi_remterm2 = f.remterm;
    p->pi_wala = p->pi_pars_wala = f.wala;
    p->pi_pct = f.po_pct;
    p->pi_int_pct = f.io_pct;
    p->pi_balloon_sched = CMO_BALLOON_NOT_BALLOON;
    return p;
  }

  // Clusters the members into a fresh representative, in an accumulator of the contribution type.
  pool *cluster(const std::vector<pool *> &members, int8_t contrib_type = 0) {
    pool *rep = nullptr;
    EXPECT_EQ(d.run([&] {
      pclp acc = cm_new_cluster(deal);
      acc->pcl_contrib_type = contrib_type;
      for (pool *p : members) cm_cluster_accum(deal, p, acc);
      rep = cm_new_pip(deal);
      cm_cluster_waccum(deal, acc, rep);
      cm_free_cluster(deal, acc);
    }), 0) << d.msg();
    return rep;
  }
  void release(std::vector<pool *> pools) {
    for (pool *&p : pools) cm_free_pip(deal, p);
  }
  // The member names of each pool of the deal's list that is a cluster, newest first.
  std::vector<std::string> cluster_members() const {
    std::vector<std::string> out;
    for (const pool *p = deal->run.pools; p; p = p->pi_next) {
      std::string names;
      if (p->pi_clusterp)
        for (const pool *m = p->pi_clusterp->picl_members; m; m = m->pi_next) names += m->pi_pnum;
      out.push_back(names);
    }
    return out;
  }
  // Frees every pool of the deal's list.
  void free_pool_list() {
    while (pool *p = deal->run.pools) {
      deal->run.pools = p->pi_next;
      cm_free_pip(deal, p);
    }
    last = nullptr;
  }
};
