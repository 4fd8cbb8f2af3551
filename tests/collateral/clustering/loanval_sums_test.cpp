// The loan-value define-variables of a cluster: three STATIC LOANVAL variables summed, weighted
// and kept from the last member, and a weighted COLLAT LOANVAL variable, over two members with
// values and one without, worked out by hand.
#include "collateral/clustering/loanval_sums.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "deal/items/definevar.h"
#include "deal/items/loanval_store.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "collateral/clustering/cluster_pools.h"
#include "collateral/clustering/pool_deal_fixture.h"
#include "deal/items/pool_cluster.h"

namespace {

struct LoanvalSums : PoolDeal {
  definevar *last_var = nullptr;

  void SetUp() override {
    PoolDeal::SetUp();
    ASSERT_EQ(d.run([&] {
      deal->define.definevar_staticloanval_anchor = cm_new_loanval_anchor(deal, 3, 1);
      deal->define.definevar_loanval_anchor = cm_new_loanval_anchor(deal, 1, 4);
    }), 0) << d.msg();
    variable(CMO_DEFVAR_STATIC, CMO_STATIC_LOANVAL, 0, CMO_LOANVAL_CLUSTER_SUM);
    variable(CMO_DEFVAR_STATIC, CMO_STATIC_LOANVAL, 1, CMO_LOANVAL_CLUSTER_WAVG);
    variable(CMO_DEFVAR_STATIC, CMO_STATIC_LOANVAL, 2, CMO_LOANVAL_CLUSTER_SEPARATE);
    variable(CMO_DEFVAR_COLLAT, CMO_COLLAT_LOANVAL, 0, CMO_LOANVAL_CLUSTER_WAVG);
  }
  void variable(uint8_t kind, uint8_t subkind, int32_t slot, uint8_t method) {
    definevar *v = cmo_alloc_record<definevar>(deal);
    v->kind = kind;
    v->subkind = subkind;
    v->dv_count = slot;
    v->cluster_method = method;
    (last_var ? last_var->next : deal->definevars) = v;
    last_var = v;
  }
  // A member of balance `w` with its three STATIC values and its COLLAT value.
  pool *member(double w, const double (&statics)[3], double collat) {
    pool *p = make({"L", 1, w, 1.0, 6.0, 0.5, 360, 360, 0, 100.0, 100.0});
    EXPECT_EQ(d.run([&] {
      for (int32_t id = 0; id < 3; ++id) cm_set_static_loanval_definevar(deal, p, id, &statics[id]);
      cm_access_collat_loanval_definevar(deal, nullptr, 0, 0, &collat, 1, p);
    }), 0) << d.msg();
    return p;
  }
};

TEST_F(LoanvalSums, ValuesFollowEachVariablesClusterMethod) {
  pool *a = member(1e6, {2.0, 4.0, 7.0}, 10.0);
  pool *b = member(3e6, {3.0, 8.0, 9.0}, 30.0);
  // A member without loan values counts with its balance and adds no value.
  pool *c = make({"C", 1, 2e6, 1.0, 6.0, 0.5, 360, 360, 0, 100.0, 100.0});
  std::vector<pool *> pools = {a, b, c};
  pool *rep = cluster(pools);
  double statics[3] = {}, collat = 0.0;
  ASSERT_EQ(d.run([&] {
    for (int32_t id = 0; id < 3; ++id) statics[id] = cm_get_static_loanval_definevar(deal, rep, id);
    collat = cm_access_pip_collat_loanval_definevar(deal, rep, 0, 0);
  }), 0) << d.msg();
  EXPECT_DOUBLE_EQ(statics[0], 5.0);                          // 2 + 3
  EXPECT_DOUBLE_EQ(statics[1], (4.0 * 1e6 + 8.0 * 3e6) / 6e6); // over all three balances
  EXPECT_DOUBLE_EQ(statics[2], 9.0);                          // the last member's
  EXPECT_DOUBLE_EQ(collat, (10.0 * 1e6 + 30.0 * 3e6) / 6e6);
  // The members keep their own values.
  double own = 0.0;
  ASSERT_EQ(d.run([&] { own = cm_get_static_loanval_definevar(deal, a, 2); }), 0) << d.msg();
  EXPECT_DOUBLE_EQ(own, 7.0);
  pools.push_back(rep);
  release(pools);
}

TEST_F(LoanvalSums, TheClusteringKeepsApartLoansWhoseSeparateValuesDiffer) {
  // The third STATIC variable is declared CLUSTER SEPARATE: 7, 9 and 7 give two clusters; the
  // summed and weighted ones do not part loans.
  deal->cluster->cluster_with_details = 1;
  pool *loans[] = {member(1e6, {2.0, 4.0, 7.0}, 10.0), member(1e6, {3.0, 8.0, 9.0}, 30.0),
                   member(1e6, {5.0, 1.0, 7.0}, 20.0)};
  const char *names[] = {"A", "B", "C"};
  pool *tail = nullptr;
  for (int i = 0; i < 3; ++i) {
    std::strcpy(loans[i]->pi_pnum, names[i]);
    (tail ? tail->pi_next : deal->run.pools) = loans[i];
    tail = loans[i];
  }
  ASSERT_EQ(d.run([&] { cm_cluster_pools(deal); }), 0) << d.msg();
  EXPECT_EQ(cluster_members(), (std::vector<std::string>{"CA", "B"}));
  free_pool_list();
}

TEST_F(LoanvalSums, MembersWithoutValuesGiveTheRepresentativeNone) {
  pool *c = make({"C", 1, 2e6, 1.0, 6.0, 0.5, 360, 360, 0, 100.0, 100.0});
  ASSERT_EQ(d.run([&] { cm_malloc_piservp(deal, c); }), 0) << d.msg();
  std::vector<pool *> pools = {c};
  pool *rep = cluster(pools);
  ASSERT_NE(rep->pi_cmpiservp, nullptr);
  EXPECT_EQ(rep->pi_cmpiservp->cmpiserv_loanvalp, nullptr);
  pools.push_back(rep);
  release(pools);
}

} // namespace
