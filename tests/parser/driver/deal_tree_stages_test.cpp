// The deal-tree stages of the driver: a deal without child deals passes each of them; the tree's
// nesting levels and period windows; the checks of a child deal; and what still stops a stage
// (exchange rates, a group with subgroups at the light check level).
#include "parser/driver/deal_tree_stages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "deal/input/reader_fixture.h"
#include "deal/items/dealrefs.h"
#include "deal/items/group_record.h"
#include "deal/runstate/forex.h"
#include "parser/children/collat_reprocess.h"
#include "parser/children/deal_tree_links.h"
#include "util/error_record.h"

namespace {

void add_child(cmo &d) { d.coll.dealrefs.push_back(std::make_unique<cmo_dealref>()); }

} // namespace

// A reference whose child is not parsed makes no tree: the tree's stages have nothing to do.
TEST(DealTreeStages, PassWithoutChildDeals) {
  void (*const stages[])(cmop) = {&cm_drive_deal_tree_post, &cm_drive_top_cleanup,
                                  &cm_drive_pass_thru_reremic, &cm_drive_tree_sublevels,
                                  &cm_drive_poolscf_parse};
  for (auto stage : stages) {
    ReaderDeal r(CMO_ERRCHK_LIGHT);
    cmo_altu_settings altu;
    r.deal.altu = &altu;
    add_child(r.deal);
    EXPECT_EQ(r.land([&] { stage(&r.deal); }), 0) << r.msg();
    r.deal.altu = nullptr;
  }
}

// A tree built by hand: TOP references A and B, A references B (so B is reached by paths of
// two lengths), and C sits on the chain without any reference reaching it.
struct HandTree {
  ReaderDeal top;
  TestDeal a{"A"}, b{"B"}, c{"C"};
  HandTree() {
    top.deal.deal_name = "TOP";
    // Every clock starts in the same month: every offset is 0.
    for (cmo *d : {&top.deal, &a.deal, &b.deal, &c.deal}) d->clock.curper_anchor_date = 20240125;
    top.deal.next_in_tree = &a.deal;
    a.deal.next_in_tree = &b.deal;
    b.deal.next_in_tree = &c.deal;
    for (cmo *d : {&a.deal, &b.deal, &c.deal}) {
      d->matriarch = &top.deal;
      d->parent = &top.deal;
      d->ocmop = top.deal.ocmop; // a child carries its parent's handle
    }
    link(top.deal, a.deal);
    link(top.deal, b.deal);
    link(a.deal, b.deal);
  }
  ~HandTree() {
    for (cmo *d : {&top.deal, &a.deal, &b.deal, &c.deal}) {
      d->next_in_tree = nullptr;
      d->parent = nullptr;
      d->matriarch = d;
      d->coll.dealrefs.clear();
    }
    for (TestDeal *d : {&a, &b, &c}) d->deal.ocmop = &d->handle;
  }
  static void link(cmo &parent, cmo &child) {
    add_child(parent);
    parent.coll.dealrefs.back()->dr_name = child.deal_name;
    parent.coll.dealrefs.back()->dr_child = &child;
  }
};

// The top deal is level 0; a child is one below the deepest parent that reaches it; a deal no
// reference reaches stays 0, and a retired reference reaches nothing.
TEST(DealTreeStages, NestingLevelsFollowTheDeepestPath) {
  HandTree t;
  t.c.deal.sub_level = 7;
  cm_calc_dealtree_sublevels(&t.top.deal);
  EXPECT_EQ(t.top.deal.sub_level, 0);
  EXPECT_EQ(t.a.deal.sub_level, 1);
  EXPECT_EQ(t.b.deal.sub_level, 2) << "through A";
  EXPECT_EQ(t.c.deal.sub_level, 0) << "not reached";
  t.a.deal.coll.dealrefs.front()->dr_inactive = 1;
  cm_calc_dealtree_sublevels(&t.b.deal);
  EXPECT_EQ(t.b.deal.sub_level, 1) << "only TOP reaches B now";
}

// The credit support that tranches take from child deals is not recomputed yet: a tree with it
// stops at the levels' stage, naming the first deal of the chain that declares it; a tree
// without it passes with its levels set.
TEST(DealTreeStages, CreditSupportFromChildDealsStopsTheTree) {
  for (const bool declared : {false, true}) {
    SCOPED_TRACE(declared);
    HandTree t;
    t.b.deal.blocks.cmo_has_cs_from_child = declared ? 1 : 0;
    t.c.deal.blocks.cmo_has_cs_from_child = declared ? 1 : 0;
    EXPECT_EQ(t.top.land([&] { cm_drive_tree_sublevels(&t.top.deal); }) != 0, declared);
    EXPECT_EQ(t.b.deal.sub_level, 2);
    if (declared) {
      EXPECT_NE(t.top.msg().find("Credit support from child deals of B is not supported yet"),
                std::string::npos)
          << t.top.msg();
    }
  }
}

// Every reference keeps its child's period offset; a chained child that no reference reaches
// stops the reprocessing.
TEST(DealTreeStages, ReprocessingFindsEveryChildReached) {
  HandTree t;
  cm_calc_dealtree_sublevels(&t.top.deal);
  t.c.deal.parent = nullptr; // C is no child: the windows of A and B come from TOP
  cm_curper_windows w;
  EXPECT_EQ(t.top.land([&] { w = cm_reprocess_collat_info(&t.top.deal, 1); }), 0);
  EXPECT_EQ(w[&t.top.deal].highest, 0);
  EXPECT_EQ(w[&t.a.deal].highest, 0);
  EXPECT_EQ(w[&t.b.deal].lowest, 0);
  t.c.deal.parent = &t.top.deal;
  EXPECT_NE(t.top.land([&] { cm_reprocess_collat_info(&t.top.deal, 1); }), 0);
  EXPECT_NE(t.top.msg().find("Deal C parsed but not referenced in any parent deal"),
            std::string::npos)
      << t.top.msg();
}

// The child-deals stage parses a child only for a reference that needs one: DEFINE DEALREF alone
// and IMPORT alone do not, and at a depth limit of 1 none is parsed; the deal then carries
// skipped collateral.
TEST(DealTreeStages, ChildDealsStageParsesOnlyNeededChildren) {
  struct Case {
    int32_t kinds;
    int32_t depth;
    uint8_t skipped;
  };
  const Case cases[] = {{0, 0, 0}, {2, 0, 0}, {4, 0, 0}, {1, 1, 1}, {6, 1, 1}};
  for (const Case &c : cases) {
    ReaderDeal r;
    cmo_altu_settings altu;
    r.deal.altu = &altu;
    r.deal.topdeal_only = c.depth;
    add_child(r.deal);
    r.deal.coll.dealrefs.back()->dr_name = "CHILD";
    r.deal.coll.dealrefs.back()->dr_kinds = c.kinds;
    EXPECT_EQ(r.land([&] { cm_drive_child_deals(&r.deal); }), 0) << c.kinds << " " << r.msg();
    r.deal.altu = nullptr;
    EXPECT_EQ(r.deal.coll.dealrefs.back()->dr_child, nullptr) << c.kinds;
    EXPECT_EQ(r.deal.coll.collat_skipped, c.skipped) << c.kinds;
  }
}

// The top clean-up of a lone deal with exchange rates, and the group balance check of the
// pass-through handling, which only runs at the light level.
TEST(DealTreeStages, ExchangeRatesAndSubgroupBalances) {
  {
    ReaderDeal r;
    forex_deal_node node{};
    r.deal.run.forex_deal_lists[1] = &node;
    EXPECT_NE(r.land([&] { cm_drive_top_cleanup(&r.deal); }), 0);
    r.deal.run.forex_deal_lists[1] = nullptr;
    EXPECT_NE(r.msg().find("Stage TOP_CLEANUP is not supported yet"), std::string::npos)
        << r.msg();
  }
  for (int32_t level : {CMO_ERRCHK_EXTENDED, CMO_ERRCHK_LIGHT}) {
    ReaderDeal r(level);
    group g{};
    g.gp_nsubgroups = 1;
    g.gp_orig_bal = 100.0;
    group *table[] = {&g};
    r.deal.v_groups = table;
    r.deal.top_groupno = 0;
    const int jumped = r.land([&] { cm_drive_pass_thru_reremic(&r.deal); });
    r.deal.v_groups = nullptr;
    r.deal.top_groupno = -1;
    g.gp_nsubgroups = 0;
    EXPECT_EQ(jumped != 0, level == CMO_ERRCHK_LIGHT) << level << " " << r.msg();
  }
}

// A pure re-REMIC child that charges a master servicing fee fails an extended check whose message
// is not settled: only that case stops.
TEST(DealTreeStages, ChildCheckOfPureReremics) {
  struct Case {
    int32_t level;
    uint8_t all_on_children, master_fee;
    bool stops;
  };
  const Case cases[] = {{CMO_ERRCHK_EXTENDED, 1, 1, true},
                        {CMO_ERRCHK_MODERATE, 1, 1, false},
                        {CMO_ERRCHK_EXTENDED, 0, 1, false},
                        {CMO_ERRCHK_EXTENDED, 1, 0, false}};
  for (const Case &c : cases) {
    ReaderDeal r(c.level);
    r.deal.clus.all_collat_on_children = c.all_on_children;
    r.deal.sect.cmo_has_master_serv_fee = c.master_fee;
    EXPECT_EQ(r.land([&] { cm_drive_child_checks(&r.deal); }) != 0, c.stops) << r.msg();
    if (c.stops) {
      EXPECT_NE(r.msg().find("Master servicing fee check of pure re-REMIC child deal TESTDEAL is "
                             "not supported yet"),
                std::string::npos)
          << r.msg();
    }
  }
}

// The references a deal makes to itself for its pool workers' copies name no child deal: the
// stages pass.
TEST(DealTreeStages, WorkerCopyReferencesAreNoChildDeals) {
  void (*const stages[])(cmop) = {&cm_drive_child_deals, &cm_drive_deal_tree_post,
                                  &cm_drive_pass_thru_reremic, &cm_drive_tree_sublevels,
                                  &cm_drive_poolscf_parse};
  for (auto stage : stages) {
    ReaderDeal r;
    auto ref = std::make_unique<cmo_dealref>();
    ref->dr_kinds = CMO_DEALREF_KIND_POOLSCF;
    ref->dr_inactive = 1;
    r.deal.coll.dealrefs.push_back(std::move(ref));
    EXPECT_EQ(r.land([&] { stage(&r.deal); }), 0) << r.msg();
  }
}
