// The class-tree refresh as the parse driver's stage and the post-parse set-up reach it, and the
// credit amounts that the waterfall report's set-up asks, through the engine's service table.
#include <gtest/gtest.h>


#include "deal/items/class_refresh_masks.h"
#include "deal/items/credit_available_seam.h"
#include "deal/items/credits.h"
#include "deal/record/deal_alloc.h"
#include "deal/items/item_model.h"
#include "deal/record/test_deal.h"
#include "deal/runstate/engine_services.h"
#include "parser/driver/class_tree_stage.h"
#include "payment/support/payment_services.h"
#include "support/taking_trap.h"

namespace {

// Block 1 (current 80, original 100) in leaf class L, the deal's one class; the stage gives it
// its defaults and makes it the deal's top class.
struct StageDeal : ItemModel {
  classp leaf;
  StageDeal() {
    add_tranche(1, "A", 1);
    build_vblocks(1);
    blk(1)->blk_curbal = 80;
    blk(1)->blk_origbal = 100;
    leaf = add_class("L", {1});
  }
  ~StageDeal() { cmo_release(&deal, deal.items.cmo_vtop_classes); } // the stage built it
};

// The table is the process's: this test program installs into it and restores it.
TEST(ClassTreeStage, RunsThroughTheServiceTable) {
  cm_engine_services &table = cm_engine_services_table();
  const auto saved = table.refresh_class_trees;
  table.refresh_class_trees = nullptr;
  {
    StageDeal d;
    TakingTrap trap(&d.deal);
    cm_drive_refresh_class_trees(&d.deal);
    ASSERT_EQ(trap.messages.size(), 1u);
    EXPECT_EQ(trap.messages[0], "Class-tree refresh cm_refresh_class_trees is not supported yet");
    ASSERT_EQ(d.deal.items.cmo_ntop_classes, 1);
    EXPECT_EQ(d.deal.items.cmo_vtop_classes[0], d.leaf);
    EXPECT_EQ(d.leaf->class_writedown_bal, CMO_WDBAL_PRORATA) << "a ground class's default";
    EXPECT_EQ(d.leaf->class_writedown_prorata_basis, 1) << "CURBAL, as a top class";
  }
  {
    ItemModel e;
    TakingTrap trap(&e.deal);
    cm_drive_refresh_class_trees(&e.deal);
    EXPECT_TRUE(trap.messages.empty()) << "a deal without classes has nothing to refresh";
  }
  cm_install_payment_services();
  {
    StageDeal d;
    d.leaf->class_period.class_coll_p_alloc = 9;
    cm_drive_refresh_class_trees(&d.deal);
    EXPECT_DOUBLE_EQ(d.leaf->class_curbal, 80);
    EXPECT_DOUBLE_EQ(d.leaf->class_origbal, 100);
    EXPECT_DOUBLE_EQ(d.leaf->class_period.class_coll_p_alloc, 9) << "mask 3 keeps the period";
    EXPECT_DOUBLE_EQ(d.leaf->class_saved_support_curbal, 0);
    cm_refresh_deal_class_trees(&d.deal, CMO_REFRESH_POST_PARSE);
    EXPECT_DOUBLE_EQ(d.leaf->class_period.class_coll_p_alloc, 0);
    EXPECT_DOUBLE_EQ(d.leaf->class_saved_support_curbal, 80);
  }
  table.refresh_class_trees = saved;
}

// A reserve fund of 500 at the start (its balance now 0: no balances kept) and a letter of
// credit without limits: the set-up's question reaches the credit layer once it is installed.
TEST(CreditAmountsService, TheSetUpAsksTheCreditLayerThroughTheTable) {
  cm_engine_services &table = cm_engine_services_table();
  const auto saved = table.credit_available;
  cmo_credit fund, unlimited;
  fund.cr_starting_balance = 500.0;
  unlimited.cr_kind = CMO_CRED_LETTER_OF_CREDIT;
  table.credit_available = nullptr;
  {
    TestDeal d;
    TakingTrap trap(&d.deal);
    EXPECT_EQ(cm_engine_credit_available(&d.deal, &fund, 1), 0.0);
    EXPECT_TRUE(trap.took("Amount of a credit enhancement cm_credit_available is not supported yet"));
  }
  cm_install_payment_services();
  {
    TestDeal d;
    TakingTrap trap(&d.deal);
    EXPECT_EQ(cm_engine_credit_available(&d.deal, &fund, 1), 500.0) << "as of the start";
    EXPECT_EQ(cm_engine_credit_available(&d.deal, &unlimited, 1), 1e16) << "no limit";
    EXPECT_TRUE(trap.messages.empty());
  }
  table.credit_available = saved;
}

} // namespace
