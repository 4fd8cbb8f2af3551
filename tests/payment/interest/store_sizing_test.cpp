// Sizing of a run's tranche store: the horizon, the period cap and the vector levels.
#include <gtest/gtest.h>

#include <functional>

#include "deal/runstate/assumptions.h"
#include "payment/interest/store_choice.h"
#include "payment/interest/store_fixture.h"
#include "payment/interest/store_sizing.h"

namespace {

// A monthly deal without history starting at period 5, with 360 periods of collateral and a
// longest pool life to period 300: basic horizon 5 - 1 + 360 = 364.
struct SizingDeal : StoreDeal {
  cfassum assumptions{};
  cfa_stl stl{};
  SizingDeal() : StoreDeal("RRR") {
    deal.clock.startper = 5;
    deal.store.coll_nper = 360;
    deal.store.max_life_per = 300;
    deal.run.ocmo_cfassump = &assumptions;
  }
};

TEST(StoreSizing, HorizonAndPeriodCount) {
  // The expected count follows from the last period: last - startper + 1, so 365 - 5 + 1 = 361.
  // With history the 6 earlier periods are added back: 359 - 5 + 1 + 6 = 361.
  struct Case {
    std::function<void(SizingDeal &)> set;
    int32_t last, nper;
    const char *why;
  } cases[] = {
      {[](SizingDeal &) {}, 365, 361, "basic 364 plus 1"},
      {[](SizingDeal &d) { d.deal.store.deal_freq_mos = 3; }, 368, 364, "quarterly: 3 + 1 more"},
      {[](SizingDeal &d) { d.deal.store.hist_npers = 6; }, 359, 361,
       "history: 364 - 6 + 1, the count includes the 6 history periods"},
      {[](SizingDeal &d) { d.deal.store.max_life_per = 400; }, 401, 397, "the longest pool life"},
      {[](SizingDeal &d) {
         // With several switches on, their extra periods add up instead of the largest one
         // winning: 30 periods beyond the basic 364.
         d.deal.store.blk_freq_mode = 1;
         d.deal.store.pool_freq_mos = 3;
         d.deal.store.has_bond_value = 1;
         d.deal.run.pool_to_coll_shift = 1;
       }, 364 + 12 + 3 + 12 + 2 + 1, 361 + 29, "every extra: 12 + 3 + 12 + 2 + 1"},
      {[](SizingDeal &d) {
         // Buying for 100 periods into pools of up to 360 gives 100 + 360 = 460 periods, which
         // replaces the collateral's 360 because it is longer.
         d.deal.store.buy_end_nper = 100;
         d.deal.store.buy_max_term = 360;
         d.deal.store.max_pool_remterm = 360;
       }, 4 + 460 + 1, 461, "buying window past the longest term"},
      {[](SizingDeal &d) {
         d.deal.store.with_losses = 1;
         d.deal.store.recov_lag_npers = 12;
       }, 364 + 12 + 1, 361 + 12, "losses add the recovery lag"},
      {[](SizingDeal &d) {
         // The lag of 12 is raised to 36, so the run ends at 364 + 36 + 1 = 401.
         d.deal.store.with_losses = 1;
         d.deal.store.recov_lag_npers = 12;
         d.deal.store.in_child_run = 1;
         d.deal.store.user_max_cf_vectsize = 500;
       }, 364 + 36 + 1, 361 + 36, "a child run with a vector ceiling: at least 36 lag periods"},
      {[](SizingDeal &d) {
         // The loan term counts from startper: 5 + 480 + 11 + 1 = 497 as the last period, and 497
         // - 4 = 493 periods, more than the collateral alone needs.
         d.deal.store.has_stl = 1;
         d.stl.cfastl_word = -1;
         d.assumptions.cfa_stlp = &d.stl;
       }, 5 + 480 + 11 + 1, 5 + 480 + 11 + 1 - 4, "student loans: month count -1 is 480 months"},
      {[](SizingDeal &d) {
         // A fixed length takes no extra period: 5 - 1 + 200 = 204. In the next row 5 - 1 + 1300 =
         // 1304 is cut to 1200.
         d.deal.store.coll_override_nper = 1;
         d.deal.store.cf_vectsize = 200;
       }, 204, 200, "fixed length: cf_vectsize periods from startper"},
      {[](SizingDeal &d) {
         d.deal.store.coll_override_nper = 1;
         d.deal.store.cf_vectsize = 1300;
       }, 1200, 1196, "fixed length never past 1200"},
      {[](SizingDeal &d) { d.deal.store.coll_nper = 1300; }, 1200, 1196, "capped at 1200"},
  };
  for (const Case &c : cases) {
    SizingDeal d;
    c.set(d);
    int32_t nper = 0;
    // The last period is the return value and the period count comes back through the pointer, so
    // both are checked from one call.
    EXPECT_EQ(cm_calc_cmoio_ncoups(&d.deal, &nper), c.last) << c.why;
    EXPECT_EQ(nper, c.nper) << c.why;
  }
}

TEST(StoreSizing, TheCapCutsTheRunAndLowersItsEnd) {
  SizingDeal d;
  d.deal.store.coll_nper = 1300;
  // A child's offset lowers the ceiling: 1200 - 10 = 1190. The uncut run would end at 4 + 1300 + 1
  // = 1305, and an endper of 1250 is pulled down to the same 1190.
  d.deal.store.child_per_offset = 10;
  d.deal.clock.endper = 1250;
  int32_t nper = 0;
  EXPECT_EQ(cm_calc_cmoio_ncoups(&d.deal, &nper), 1190);
  EXPECT_EQ(d.deal.store.cut_nper, 1190 + 1 - 5 - 1) << "projected periods less the extra one";
  EXPECT_EQ(d.deal.clock.endper, 1190);
}

TEST(StoreSizing, MorePeriodsThanTheMaximumAreRefused) {
  SizingDeal d;
  // With the cap off the horizon is not trimmed to 1200, so a run one period too long reaches the
  // check and is refused with an error.
  d.deal.store.no_horizon_cap = 1;
  d.deal.store.coll_nper = 1196; // 5 - 1 + 1196 + 1 = 1201
  d.deal.store.cf_vectsize = 2000;
  d.deal.store.ith_scen = 0;
  scen_dskio scen;
  const std::string msg = d.run([&] { cm_setup_dskiofmt(&d.deal, &scen, 0); });
  EXPECT_EQ(msg, "For deal TESTDEAL total number of periods (1201) required to run for given "
                 "scenario(0) exceeds maximum (1200)");
  EXPECT_EQ(scen.scen_fmts, nullptr) << "no format is built";
}

TEST(StoreSizing, SetUpRaisesTheLevelsAndSizesTheRun) {
  SizingDeal d;
  // Longer than the 361 periods needed, so this set-up does not have to grow the vectors.
  d.deal.store.cf_vectsize = 400;
  d.deal.store.vect_default = 0;
  d.deal.store.blk_accr_days = 1;
  // Level 3 stands for the caller's own selection, while the set-up raises codes to 2. Code 8 is
  // at 2 below because of this line.
  d.deal.store.vect_level[38] = 3; // the caller selected COUPON
  scen_dskio scen;
  ASSERT_EQ(d.run([&] { cm_setup_dskiofmt(&d.deal, &scen, 0); }), "");
  const int8_t *level = d.deal.store.vect_level;
  EXPECT_EQ(level[0], 2) << "default mode 0 returns the first four";
  EXPECT_EQ(level[24], 2) << "and SURPLUS";
  EXPECT_EQ(level[37], 2) << "block accrual days";
  EXPECT_EQ(level[8], 2) << "NOTIONAL_BAL follows a selected COUPON";
  EXPECT_EQ(level[4], 0);
  EXPECT_EQ(d.deal.store.store_lastper, 365);
  EXPECT_EQ(d.deal.store.store_nper, 361);
  EXPECT_EQ(d.handle.ocmo_ncoups, 361);
  ASSERT_NE(scen.scen_fmts, nullptr);
  EXPECT_EQ(scen.scen_fmts->fmt_lastper, 365);
  EXPECT_EQ(scen.scen_fmts->fmt_ntr, 3);
}

// Most modes are checked from both sides, with a code they raise and one they must leave at 0.
// Mode 2 reaches 100 but not 127; mode 1 reaches 50 but not 100. With a default of 0,
// collateral-tranche mode 3 still raises 112.
TEST(StoreSizing, DefaultModesRaiseTheirCodes) {
  struct Case {
    int32_t mode;
    int8_t collat_tranche_mode;
    int32_t code;
    int8_t level;
    const char *why;
  } cases[] = {
      {2, 0, 100, 2, "mode 2: every code"},
      {2, 0, 127, 0, "mode 2 leaves the tax codes"},
      {1, 0, 50, 2, "mode 1: 47..64"},
      {1, 0, 100, 0, "mode 1 not 100"},
      {0, 3, 112, 2, "a collateral-tranche mode 3 makes the default at least 1"},
      {5, 0, 24, 0, "another mode adds nothing"},
  };
  for (const Case &c : cases) {
    SizingDeal d;
    d.deal.store.cf_vectsize = 400;
    d.deal.store.vect_default = c.mode;
    d.deal.store.collat_tranche_mode = c.collat_tranche_mode;
    scen_dskio scen;
    ASSERT_EQ(d.run([&] { cm_setup_dskiofmt(&d.deal, &scen, 0); }), "") << c.why;
    EXPECT_EQ(d.deal.store.vect_level[c.code], c.level) << c.why;
  }
}

TEST(StoreSizing, AChildRunKeepsItsVectorLength) {
  SizingDeal d;
  // The projected 361 periods would not fit in 100 entries, but a child run is held to its vector
  // length instead of growing, so it ends at 5 - 1 + 100 = 104.
  d.deal.store.in_child_run = 1;
  d.deal.store.cf_vectsize = 100;
  scen_dskio scen;
  ASSERT_EQ(d.run([&] { cm_setup_dskiofmt(&d.deal, &scen, 0); }), "");
  EXPECT_EQ(d.deal.store.store_nper, 100);
  EXPECT_EQ(d.deal.store.store_lastper, 5 - 1 + 100);
}

// A scenario longer than the vectors grows the collateral vectors to the store's new length.
TEST(StoreSizing, GrowingTheStoreGrowsTheCollateralVectors) {
  SizingDeal d;
  d.deal.store.cf_vectsize = 100;
  scen_dskio scen;
  ASSERT_EQ(d.run([&] { cm_setup_dskiofmt(&d.deal, &scen, 0); }), "");
  EXPECT_GT(d.deal.store.cf_vectsize, 100);
  // The three lengths have to agree after growing; one left at 100 would describe vectors shorter
  // than the run.
  EXPECT_EQ(d.deal.vect_len, d.deal.store.cf_vectsize);
  EXPECT_EQ(d.deal.alloc_vect_len, d.deal.vect_len);
}

// A deal of the tree whose store no longer holds the run is set up again, keeping every tranche
// in memory for its parents (the single backing tranche is not chosen).
TEST(StoreSizing, AShortChildStoreIsSetUpAgainForEveryTranche) {
  SizingDeal top;
  SizingDeal child;
  // The parent already has room for its 361 periods, so only the child, with 100 entries, is too
  // short. The set-up is called on the parent and finds the child through next_in_tree.
  top.deal.store.cf_vectsize = 400;
  top.deal.next_in_tree = &child.deal;
  child.deal.store.cf_vectsize = 100;
  child.deal.store.pay_tranches_where = CMO_PAY_TRANCHES_SINGLE;
  child.deal.store.single_trno = 1;
  scen_dskio scen;
  ASSERT_EQ(top.run([&] { cm_setup_dskiofmt(&top.deal, &scen, 0); }), "");
  EXPECT_EQ(child.deal.store.pay_tranches_where, CMO_PAY_TRANCHES_MEMORY);
  EXPECT_STREQ(child.deal.store.fn_dskio, CMO_STORE_MEMSTORE);
  // No tranche is singled out any more; the 1 set above must not survive the change to memory
  // mode.
  EXPECT_EQ(child.deal.store.single_trno, -2);
  EXPECT_GE(child.deal.store.store_lastper, 365) << "the child's store now holds the run";
  // The child is declared after the parent and so destroyed first; without this the parent would
  // be torn down while still pointing at a dead deal.
  top.deal.next_in_tree = nullptr;
}

} // namespace
