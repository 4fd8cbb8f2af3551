// The look-up of a pool by the name another line gives it: by reference name, in the composite
// "deal-tranche" form of a pool backed by a child deal, by name and by long name; the first
// match in list order; the plain name of a child-backed pool, which needs a mark that the deal
// tree does not keep yet.
#include "parser/collateral/pool_lookup.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/collateral/keyword_line_fixture.h"
#include "parser/collateral/pool_liveness.h"

namespace {

// The deal's pool list for the test: the pools in the order given, freed at the end.
struct PoolList {
  KeywordLine l{""};
  std::vector<pool *> pools;
  pool *add(const char *pnum, const char *second = "00") {
    pool *p = cm_new_pip(&l.deal);
    std::strcpy(p->pi_pnum, pnum);
    std::strcpy(p->pi_pooltype, second);
    if (!pools.empty()) pools.back()->pi_next = p;
    else l.deal.run.pools = p;
    pools.push_back(p);
    return p;
  }
  // A name of more than 20 characters, kept as the pool's long name behind the "@" mark.
  pool *add_long(const char *name) {
    pool *p = add("@1234567");
    p->pi_pnum_long = cmo_copy_text(&l.deal, name);
    return p;
  }
  void ref_id(pool *p, const char *id) {
    cm_malloc_piservp(&l.deal, p);
    p->pi_cmpiservp->cmpiserv_ref_id = cmo_copy_text(&l.deal, id);
  }
  // A C line: its child deal's name, the child tranche as its second name.
  pool *add_child_line(const char *child, const char *tranche) {
    pool *p = add(child, tranche);
    p->pi_category = CMO_POOL_CAT_REMIC;
    p->pi_cftype = CMO_CFTYPE_CHILD;
    return p;
  }
  ~PoolList() {
    l.deal.run.pools = nullptr;
    for (pool *p : pools) {
      p->pi_next = nullptr;
      cm_free_pip(&l.deal, p);
    }
  }
};

TEST(PoolLookup, FindsThePoolByEachForm) {
  PoolList d;
  pool *plain = d.add("L1");
  pool *by_ref = d.add("L2");
  d.ref_id(by_ref, "ASSET-7");
  pool *twin = d.add("L1"); // a second pool of the same name
  pool *longp = d.add_long("A_LOAN_NAME_OF_25_CHARS__");
  pool *child = d.add_child_line("CHILD1", "A1");
  pool *remic = d.add("RM1", "B2");
  remic->pi_category = CMO_POOL_CAT_REMIC; // a REMIC pool that no child deal backs
  struct Case {
    const char *name;
    pool *want;
    const char *why;
  } cases[] = {
      {"L1", plain, "first match in list order"},
      {"ASSET-7", by_ref, "by its reference name"},
      {"L2", nullptr, "a pool with a reference name is not found by its own name"},
      {"A_LOAN_NAME_OF_25_CHARS__", longp, "a long name against the pool's long name"},
      {"CHILD1-A1", child, "a child tranche by deal and tranche"},
      {"CHILD1-X-A1", child, "the composite form ends with the tranche"},
      {"CHILD1-A2", nullptr, "another tranche of the same child deal"},
      {"CHILD1A1", nullptr, "no \"-\" after the deal name"},
      {"RM1-B2", remic, "a REMIC pool in the composite form"},
      {"RM1", nullptr, "a REMIC pool is not found by its plain name"},
      {"L9", nullptr, "no such pool"},
  };
  for (const Case &c : cases) {
    pool *found = nullptr;
    ASSERT_EQ(d.l.land([&] { found = cm_pnum_to_pip(&d.l.deal, c.name); }), 0) << c.why;
    EXPECT_EQ(found, c.want) << c.name << ": " << c.why;
  }
  EXPECT_NE(twin, plain);
}

// A pool backed by a child deal named by its plain name: allowed only when its child deal is
// marked to be named so, which the deal tree cannot tell yet.
TEST(PoolLookup, PlainNameOfAChildBackedPoolIsNotSupportedYet) {
  PoolList d;
  d.add_child_line("CHILD1", "A1");
  EXPECT_NE(d.l.land([&] { cm_pnum_to_pip(&d.l.deal, "CHILD1"); }), 0);
  EXPECT_EQ(d.l.text(),
            "Pool look-up by the plain name of child-deal pool CHILD1 is not supported yet");
}

} // namespace
