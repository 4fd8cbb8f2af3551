// The deal-tree stages of the driver: a deal that names no other deal passes each of them; a
// deal with child deals, exchange rates or a group with subgroups (at the light check level)
// stops with the stage's name.
#include "parser/driver/deal_tree_stages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "deal/input/reader_fixture.h"
#include "deal/items/dealrefs.h"
#include "deal/items/group_record.h"
#include "deal/runstate/forex.h"
#include "parser/driver/stage_cases.h"
#include "util/error_record.h"

namespace {

void add_child(cmo &d) { d.coll.dealrefs.push_back(std::make_unique<cmo_dealref>()); }

} // namespace

TEST(DealTreeStages, PassWithoutChildDealsAndStopWithThem) {
  expect_stage_cases(
      {
          {"tree post-processing", &cm_drive_deal_tree_post, "DEAL_TREE_POST", add_child},
          {"top clean-up", &cm_drive_top_cleanup, "TOP_CLEANUP", add_child},
          {"pass-through handling", &cm_drive_pass_thru_reremic, "PASS_THRU_REREMIC", add_child},
          {"nesting levels", &cm_drive_tree_sublevels, "TREE_SUBLEVELS", add_child},
          {"pool workers' copies", &cm_drive_poolscf_parse, "POOLSCF_PARSE", add_child},
      },
      CMO_ERRCHK_LIGHT);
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

// Child deals are not parsed, so a child deal's own check cannot be made.
TEST(DealTreeStages, ChildCheckRefused) {
  ReaderDeal r;
  EXPECT_NE(r.land([&] { cm_drive_child_checks(&r.deal); }), 0);
  EXPECT_NE(r.msg().find("Stage CHILD_CHECKS is not supported yet"), std::string::npos)
      << r.msg();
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
