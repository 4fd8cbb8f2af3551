// Reduced handles of child deals, on child records made in the test: depth and chain position,
// the three fill kinds and a bad one, removal with re-parenting, and the refusals.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "api/handle/rump_handles.h"
#include "deal/items/blocks.h"
#include "deal/record/test_deal.h"
#include "parser/derivation/collat_terms.h"
#include "support/taking_trap.h"

namespace {

// A top deal with its handle at the head of the chain, and children hung below it on demand.
struct Tree {
  TestDeal top{"TOPDEAL"};
  std::unique_ptr<TestDeal> kids[3];
  Tree() { top.handle.ocmo_topmost_ocmop = &top.handle; }
  // A child of `parent` with its reduced handle.
  TestDeal &child(int i, TestDeal &parent) {
    kids[i] = std::make_unique<TestDeal>(("CHILD" + std::to_string(i)).c_str());
    TestDeal &c = *kids[i];
    c.deal.parent = &parent.deal;
    c.deal.matriarch = &top.deal;
    c.deal.ocmop = nullptr;
    cmoi_init_rump_ocmop(&c.deal);
    return c;
  }
};

} // namespace

TEST(RumpHandles, ChildrenAreChainedBehindTheTopmostHandle) {
  Tree t;
  TestDeal &a = t.child(0, t.top);
  TestDeal &b = t.child(1, a);
  TestDeal &c = t.child(2, t.top);
  struct Row {
    TestDeal *deal;
    TestDeal *parent;
    int32_t depth;
    int32_t index;
  };
  const Row rows[] = {{&a, &t.top, 1, 1}, {&b, &a, 2, 2}, {&c, &t.top, 1, 3}};
  for (const Row &r : rows) {
    OCMO *h = r.deal->deal.ocmop;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->ocmo_magic, 13579);
    EXPECT_EQ(h->ocmo_cmop, &r.deal->deal);
    EXPECT_EQ(h->ocmo_topmost_ocmop, &t.top.handle);
    EXPECT_EQ(h->ocmo_parent_ocmop, r.parent->deal.ocmop);
    EXPECT_EQ(h->ocmo_handle_depth, r.depth);
    EXPECT_EQ(h->ocmo_handle_index, r.index);
    EXPECT_EQ(h->ocmo_cfassum.cfa_ratemod.cfaratemod_applyto, 255);
  }
  EXPECT_EQ(t.top.handle.ocmo_next_ocmop, a.deal.ocmop);
  EXPECT_EQ(a.deal.ocmop->ocmo_next_ocmop, b.deal.ocmop);
  EXPECT_EQ(b.deal.ocmop->ocmo_next_ocmop, c.deal.ocmop);
  for (TestDeal *d : {&b, &c, &a}) cmoi_remove_rump_ocmop(&d->deal);
  EXPECT_EQ(t.top.handle.ocmo_next_ocmop, nullptr);
}

TEST(RumpHandles, RemovalReparentsTheChildrenOfTheRemovedHandle) {
  Tree t;
  TestDeal &a = t.child(0, t.top);
  TestDeal &b = t.child(1, a);
  OCMO *bh = b.deal.ocmop;
  // b's own deal no longer names a as its parent once a goes: b moves up to a's parent.
  b.deal.parent = &t.top.deal;
  cmoi_remove_rump_ocmop(&a.deal);
  EXPECT_EQ(a.deal.ocmop, nullptr) << "the handle and its record are freed";
  EXPECT_EQ(t.top.handle.ocmo_next_ocmop, bh) << "the chain closes over the removed handle";
  EXPECT_EQ(bh->ocmo_parent_ocmop, &t.top.handle);
  cmoi_remove_rump_ocmop(&b.deal);
  cmoi_remove_rump_ocmop(&b.deal); // a deal without a handle: nothing to do
}

TEST(RumpHandles, FillKinds) {
  Tree t;
  TestDeal &a = t.child(0, t.top);
  tranche residual;
  residual.t_trno = 0;
  residual.t_origbal = 250.0;
  residual.t_bal = 200.0;
  a.deal.items.cmo_trp_list = &residual;
  a.deal.coll.max_remterm = 120;
  cm_setup_collat_terms(&a.deal, 0); // the collateral terms as the open sizes them
  OCMO *h = a.deal.ocmop;

  cmoi_fill_rump_ocmop(&a.deal, CMOI_FILL_RUMP_TRANCHES);
  EXPECT_EQ(h->ocmo_max_trancheno, 0);
  EXPECT_STREQ(h->ocmo_tranche_names[0], "R");
  EXPECT_EQ(h->ocmo_tr_orig_face[0], 250.0);
  EXPECT_EQ(h->ocmo_dealname, nullptr) << "kind 2 fills the tranche information only";

  cmoi_fill_rump_ocmop(&a.deal, CMOI_FILL_RUMP_ALL);
  EXPECT_STREQ(h->ocmo_dealname, "CHILD0");
  EXPECT_EQ(h->ocmo_ncfper, 120);
  EXPECT_EQ(h->ocmo_tr_cur_bal[0], 200.0);
  EXPECT_EQ(h->ocmo_run_stage, 1) << "the complete fill ends with the handle defaults";

  int marker = 0;
  a.deal.run.pools = reinterpret_cast<pool *>(&marker);
  cmoi_fill_rump_ocmop(&a.deal, CMOI_FILL_RUMP_POOLS);
  EXPECT_EQ(h->ocmo_poolsp, &marker);
  a.deal.run.pools = nullptr;

  {
    TakingTrap trap(&a.deal);
    cmoi_fill_rump_ocmop(&a.deal, 3);
    EXPECT_TRUE(trap.took("CMOI_FILL_RUMP_OCMOP: bad fill_all type (3)"));
  }
  a.deal.items.cmo_trp_list = nullptr;
  cmoi_remove_rump_ocmop(&a.deal);
}

TEST(RumpHandles, TopDealHandleCannotBeRemoved) {
  Tree t;
  TakingTrap trap(&t.top.deal);
  cmoi_remove_rump_ocmop(&t.top.deal);
  EXPECT_TRUE(trap.took("Can't remove top most ocmop"));
  EXPECT_EQ(t.top.deal.ocmop, &t.top.handle);
}

TEST(RumpHandles, ChildOfADealWithoutHandleIsNotChained) {
  TestDeal parent{"PARENT"};
  parent.deal.ocmop = nullptr;
  TestDeal c{"LONE"};
  c.deal.parent = &parent.deal;
  c.deal.matriarch = &parent.deal;
  c.deal.ocmop = nullptr;
  OCMO *h = cmoi_init_rump_ocmop(&c.deal);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->ocmo_parent_ocmop, nullptr);
  EXPECT_EQ(h->ocmo_handle_index, 0);
  cmoi_remove_rump_ocmop(&c.deal);
}
