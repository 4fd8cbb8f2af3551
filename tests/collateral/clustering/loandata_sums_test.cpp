// The loan data of a cluster: a balance-weighted item, a summed one and a text kept from the
// first member, worked out by hand over two members; items not required for clustering stay
// with the members; and the clustering keys members apart by their texts.
#include "collateral/clustering/loandata_sums.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "collateral/clustering/cluster_pools.h"
#include "collateral/clustering/pool_deal_fixture.h"
#include "deal/items/loan_data.h"
#include "deal/items/loandata_requests.h"
#include "deal/items/pool_cluster.h"

namespace {

// Every loan carries all four items, and the level and code given in SetUp decide what the
// representative gets. NOI is weighted by balance, UNITS summed and TENANT kept as text. NOTE has
// level 1 where the others have 3, so it stays with the members.
struct LoandataSums : PoolDeal {
  int32_t noi = -1, units = -1, tenant = -1, note = -1;

  void SetUp() override {
    PoolDeal::SetUp();
    noi = item("NOI", 3, 2);
    units = item("UNITS", 3, 1);
    tenant = item("TENANT", 3, 0);
    note = item("NOTE", 1, 0);
  }
  // Returns the item's number, which value() later needs for its lookup. The clustering code is
  // written straight into the request's entry.
  int32_t item(const char *name, int8_t level, uint8_t code) {
    int32_t no = -1;
    EXPECT_EQ(d.run([&] { no = cmo_add_req_loandata(deal, name, level); }), 0) << d.msg();
    deal->loandata.entries[no].ld_cluster_flag = code;
    return no;
  }
  // A null text makes the item numeric; otherwise the text is interned in the deal and the item is
  // marked as not numeric.
  void set(pool *p, const char *name, double value, const char *text = nullptr) {
    ASSERT_EQ(d.run([&] {
      cmo_loandata_item *it = cmo_addto_pi_loandata_ext_list(deal, p, name);
      it->ld.ld_value = value;
      it->ld.ld_numeric = text ? 0 : 1;
      it->ld.ld_strval = text ? cm_intern_loandata_text(deal, text) : nullptr;
    }), 0) << d.msg();
  }
  const cmo_loandata_item *value(const pool *p, int32_t no) {
    const cmo_loandata_item *it = nullptr;
    EXPECT_EQ(d.run([&] { it = cmo_find_pi_loandatap(deal, p, no, nullptr); }), 0) << d.msg();
    return it;
  }
  pool *loan(const char *name, double balance, double noi_value, double units_value,
             const char *tenant_text) {
    pool *p = make({name, 1, balance, 1.0, 6.0, 0.5, 360, 300, 60, 100.0, 100.0});
    set(p, "NOI", noi_value);
    set(p, "UNITS", units_value);
    set(p, "TENANT", 0.0, tenant_text);
    set(p, "NOTE", 0.0, name);
    return p;
  }
};

TEST_F(LoandataSums, ItemsFollowTheirClusteringCodes) {
  pool *a = loan("A", 1e6, 100.0, 4.0, "ACME");
  pool *b = loan("B", 3e6, 200.0, 6.0, "OTHER");
  std::vector<pool *> pools = {a, b};
  pool *rep = cluster(pools);
  const cmo_loandata_item *v = value(rep, noi);
  ASSERT_NE(v, nullptr);
  // (1e8 + 6e8) / 4e6 = 175, where a plain mean would give 150.
  EXPECT_DOUBLE_EQ(v->ld.ld_value, (100.0 * 1e6 + 200.0 * 3e6) / 4e6);
  ASSERT_NE(v = value(rep, units), nullptr);
  EXPECT_DOUBLE_EQ(v->ld.ld_value, 10.0);
  ASSERT_NE(v = value(rep, tenant), nullptr);
  EXPECT_STREQ(v->ld.ld_strval, "ACME");
  EXPECT_EQ(value(rep, note), nullptr) << "an item not required for clustering";
  pools.push_back(rep);
  release(pools);
}

TEST_F(LoandataSums, TheClusteringKeysMembersByTheirTexts) {
  deal->cluster->cluster_with_details = 1;
  // cm_cluster_pools takes only the deal, so the loans must be linked into its pool list first.
  // With no last pool, the loan becomes the head.
  auto append = [&](pool *p) {
    (last ? last->pi_next : deal->run.pools) = p;
    last = p;
  };
  append(loan("A", 1e6, 100.0, 4.0, "ACME"));
  append(loan("B", 1e6, 200.0, 6.0, "OTHER"));
  append(loan("C", 1e6, 300.0, 8.0, "ACME"));
  ASSERT_EQ(d.run([&] { cm_cluster_pools(deal); }), 0) << d.msg();
  // A and C share a cluster although their NOI, UNITS and NOTE differ; only the TENANT text parts
  // B from them.
  EXPECT_EQ(cluster_members(), (std::vector<std::string>{"CA", "B"}));
  free_pool_list();
}

} // namespace
