// Switching a deal's scenario activity off for a no-activity run and putting it back: every
// handled count and the block's speed type come back exactly, the speeds and other
// assumptions are never touched, nested runs unwind to their own starting values, and the
// deal's own record only carries its marker.
#include <gtest/gtest.h>

#include "api/ocmo_cfassum.h"
#include "deal/runstate/memory_blocks.h"
#include "parser/define/define_fixture.h"
#include "symbols/collateral/no_activity.h"

namespace {

// Gives the deal its own set of assumptions in which the handled counts all differ from one
// another, so a count put back into the wrong field shows up as a wrong number.
struct NoActDeal : DefineDeal {
  cfassum cfa{};
  NoActDeal() : DefineDeal(0) {
    deal.run.ocmo_cfassump = &cfa;
    cfa.cfa_ratemod.cfaratemod_nrate = 1;
    cfa.cfa_int_reduce_nrate = 2;
    cfa.cfa_cash_reduce_nfrac = 3;
    cfa.cfa_n_delinq_rates = 4;
    cfa.cfa_n_delinq_recov_frac = 0; // a count already 0 stays 0
    cfa.cfa_draw_n_rates = 6;
    cfa.cfa_non_performing_n_flags = 7;
    cfa.cfa_forb_recov.cfaforb_recov_nfrac = 8;
    cfa.cfa_spserv_collect_nfrac = 9;
    for (int k = 0; k < CMO_N_CFADJ; ++k) cfa.cfa_v_cfadj[k].cfadj_nfrac = 10 + k;
    cfa.cfa_n_speeds = 11;
    cfa.cfa_loss_n_defaults = 12;
  }
  // The base part of the fixture is destroyed after cfa, so the pointer is cleared here; otherwise
  // the deal would still point at a dead member during that teardown.
  ~NoActDeal() { deal.run.ocmo_cfassump = nullptr; }
  // The order must match want in expect_counts, which is compared index by index. The pointers
  // lead into this object's own cfa, so a copied fixture would still look at the original's
  // counts.
  int32_t *handled[CMO_NOACT_NCOUNTS] = {
      &cfa.cfa_ratemod.cfaratemod_nrate, &cfa.cfa_int_reduce_nrate, &cfa.cfa_cash_reduce_nfrac,
      &cfa.cfa_n_delinq_rates, &cfa.cfa_n_delinq_recov_frac, &cfa.cfa_draw_n_rates,
      &cfa.cfa_non_performing_n_flags, &cfa.cfa_forb_recov.cfaforb_recov_nfrac,
      &cfa.cfa_spserv_collect_nfrac};
  // With on true the starting values are expected, with on false zeros. Index 4 starts at 0 and so
  // reads 0 either way, while the speed and default counts must hold 11 and 12 in both states.
  void expect_counts(bool on) {
    const int32_t want[CMO_NOACT_NCOUNTS] = {1, 2, 3, 4, 0, 6, 7, 8, 9};
    for (int i = 0; i < CMO_NOACT_NCOUNTS; ++i) EXPECT_EQ(*handled[i], on ? want[i] : 0) << i;
    for (int k = 0; k < CMO_N_CFADJ; ++k)
      EXPECT_EQ(cfa.cfa_v_cfadj[k].cfadj_nfrac, on ? 10 + k : 0) << k;
    EXPECT_EQ(cfa.cfa_n_speeds, 11) << "speeds are never touched";
    EXPECT_EQ(cfa.cfa_loss_n_defaults, 12) << "defaults are never touched";
  }
};

TEST(NoActivity, SwitchOffAndRestoreWithTheBlocksSpeedType) {
  NoActDeal d;
  mb block{};
  block.hd.mb_speed_type = 12;
  cmo_noact_save save;
  cmo_noact_block_save block_save;
  cmo_reset_assum_no_activity(&d.deal, &block, CMO_NOACT_SAVE_AND_ZERO, &save, &block_save);
  EXPECT_EQ(save.saved, 1);
  d.expect_counts(false);
  EXPECT_EQ(block.hd.mb_speed_type, 0);
  cmo_reset_assum_no_activity(&d.deal, &block, CMO_NOACT_RESTORE_ONLY, &save, &block_save);
  EXPECT_EQ(save.saved, 0);
  d.expect_counts(true);
  EXPECT_EQ(block.hd.mb_speed_type, 12);
  // Without a block, only the assumptions change.
  cmo_reset_assum_no_activity(&d.deal, nullptr, CMO_NOACT_SAVE_AND_ZERO, &save, nullptr);
  EXPECT_EQ(block.hd.mb_speed_type, 12);
  // The same save record is used a second time here, after the earlier restore took its marker
  // back to 0.
  cmo_reset_assum_no_activity(&d.deal, nullptr, CMO_NOACT_RESTORE, &save, nullptr);
  d.expect_counts(true);
}

TEST(NoActivity, NestedRunsEndWithTheirStartingValues) {
  NoActDeal d;
  cmo_noact_save outer, inner;
  cmo_reset_assum_no_activity(&d.deal, nullptr, CMO_NOACT_SAVE_AND_ZERO, &outer, nullptr);
  // The inner save is taken while the counts are already 0, so restoring it leaves them at 0 and
  // only the outer save brings back the starting values. The restores therefore run in the reverse
  // order of the saves.
  cmo_reset_assum_no_activity(&d.deal, nullptr, CMO_NOACT_SAVE_AND_ZERO, &inner, nullptr);
  cmo_reset_assum_no_activity(&d.deal, nullptr, CMO_NOACT_RESTORE_ONLY, &inner, nullptr);
  d.expect_counts(false);
  cmo_reset_assum_no_activity(&d.deal, nullptr, CMO_NOACT_RESTORE_ONLY, &outer, nullptr);
  d.expect_counts(true);
}

TEST(NoActivity, CopyTakesTheCountsAndLeavesTheMarker) {
  NoActDeal d;
  cmo_noact_save save;
  cmo_copy_cfassum_no_activity(&d.deal, &save);
  EXPECT_EQ(save.saved, 0);
  EXPECT_EQ(save.counts[8], 9);
  // Element 6 started as 10 + 6 = 16.
  EXPECT_EQ(save.cfadj_nfrac[6], 16);
}

TEST(NoActivity, TheDealsRecordCarriesOnlyItsMarker) {
  NoActDeal d;
  cmo_noact_settings &rec = d.deal.noact_saved;
  // Unlike the save-and-zero mode, this one sets the marker to 1 and leaves the counts at their
  // starting values.
  cmo_reset_assum_no_activity(&d.deal, nullptr, CMO_NOACT_SAVE, &rec, nullptr);
  EXPECT_EQ(rec.saved, 1);
  d.expect_counts(true);
  cmo_reset_assum_no_activity(&d.deal, nullptr, CMO_NOACT_RESTORE, &rec, nullptr);
  EXPECT_EQ(rec.saved, 0);
  d.expect_counts(true);
}

} // namespace
