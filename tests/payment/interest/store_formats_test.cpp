// The format list of a scenario's tranche store: which fields are kept for which tranches.
#include <gtest/gtest.h>

#include <functional>

#include "payment/interest/store_fixture.h"
#include "payment/interest/tranche_record.h"

namespace {

// Builds small deals from kind letters, raises the levels of some output vectors, and checks which
// fields the scenario's format list keeps for which tranches. StoreDeal's build makes the list
// from the kinds, levels and deal switches as they stand at that call, so a test sets them first.
// The list opens with fields 0..3 over the full slot range, and formats with ranges of their own
// follow. The first three tests compare the text from describe, which divides run offsets by 8 to
// get field numbers; the last reads strides, kept marks and output vectors directly.
TEST(StoreFormats, WantedVectorsGiveTheFormats) {
  // Tranche kinds by number (R regular, C collateral, K credit, P price/yield, A coupon cap).
  const std::string plain = "RRRRRRRRRRRR";
  // Collateral sits at tranches 5..7 and again at 10..11, so the expected 5+3 also shows that the
  // second range gets no format.
  const std::string collat = "RRRRRCCCRRCC";
  struct Case {
    std::string kinds;
    std::function<void(StoreDeal &)> set;
    int32_t slots;
    std::string formats;
    const char *why;
  } cases[] = {
      {plain, [](StoreDeal &) {}, 12, "0+12:0-3", "nothing beyond the first four: one format"},
      {plain, [](StoreDeal &d) { d.want({4, 14, 12, 20, 8}); }, 12, "0+12:0-3 | 0+12:4-6,10-11",
       "fields 4, 5, 6, 10, 11 make two runs"},
      {collat, [](StoreDeal &d) { d.want({0, 1, 2, 3, 4, 54}); }, 12,
       "0+12:0-3 | 0+12:4 | 5+3:5",
       "collateral range 5..7 only; field 4 and fields 0..3 not repeated"},
      {collat, [](StoreDeal &d) { d.want({131, 140}); }, 12, "0+12:0-3 | 5+3:64,70",
       "additional vectors 131 and 140 keep fields 64 and 70"},
      {"RRRKKRRRK", [](StoreDeal &d) {
         // The letter K only sets t_credp; the deal's count is a separate condition, and with it
         // left alone the same tranches get no credit format.
         d.deal.items.n_credits = 1;
         d.want({111, 4});
       }, 9, "0+9:0-3 | 0+9:4", "credit field 4 is already kept by the regular format"},
      {"RRRKKRRRK", [](StoreDeal &d) {
         d.deal.items.n_credits = 1;
         d.want({118});
       }, 9, "0+9:0-3 | 3+2:6", "credit: the first range from tranche 1 only"},
      {"RRRKKRRRK", [](StoreDeal &d) { d.want({118}); }, 9, "0+9:0-3",
       "no credit format while the deal has no enhancements"},
      {"RRPPRRPR", [](StoreDeal &d) {
         // Unlike collateral and credit, a second separate range is not dropped here: tranches
         // 2..3 and tranche 6 each get a format with the same field.
         d.deal.store.has_py_basis = 1;
         d.want({45});
       }, 8, "0+8:0-3 | 2+2:91 | 6+1:91", "price/yield tranches 2..3 and 6: two formats"},
      {"RRPPRRPR", [](StoreDeal &d) { d.want({45}); }, 8, "0+8:0-3",
       "no price/yield format while the deal declares no basis"},
      {"AARRRRAR", [](StoreDeal &d) {
         d.deal.store.has_cpcap_tranches = 1;
         d.want({46});
       }, 8, "0+8:0-3 | 0+2:92 | 6+1:92", "coupon-cap ranges are looked for from tranche 0"},
      {"RRAARRAR", [](StoreDeal &d) {
         d.deal.store.has_cpcap_tranches = 1;
         d.deal.store.vect_level[46] = 0;
       }, 8, "0+8:0-3", "coupon-cap rate not wanted"},
      {plain, [](StoreDeal &d) { d.deal.blocks.has_anchor_blocks = 1; }, 12, "0+12:0-3 | 0+12:39",
       "anchor blocks keep the reset-rate interest"},
      {"RRRRRCCC", [](StoreDeal &d) {
         d.deal.store.has_stl = 1;
         d.want({146});
       }, 8, "0+8:0-3 | 5+3:94-105", "student-loan status fields: 94..105, never 106 and 107"},
      {"RRRRRCCC", [](StoreDeal &d) { d.want({146}); }, 8, "0+8:0-3",
       "no student-loan format without student-loan collateral"},
  };
  for (const Case &c : cases) {
    StoreDeal d(c.kinds);
    c.set(d);
    EXPECT_EQ(StoreDeal::describe(d.build(c.slots, 10)), c.formats) << c.why;
  }
}

// With one slot the first format is 0+1 whichever tranche is selected, while a kind range keeps
// the real tranche number: 5..7 narrowed to tranche 6 becomes 6+1.
TEST(StoreFormats, SingleTrancheModeShrinksOrDropsKindRanges) {
  struct Case {
    int32_t single;
    std::string formats;
    const char *why;
  } cases[] = {
      {2, "0+1:0-3", "the single tranche is regular: no collateral format"},
      {6, "0+1:0-3 | 6+1:5", "the single tranche is collateral: its range shrinks to it"},
  };
  for (const Case &c : cases) {
    StoreDeal d("RRRRRCCCRRCC");
    d.deal.store.pay_tranches_where = CMO_PAY_TRANCHES_SINGLE;
    d.deal.store.single_trno = c.single;
    d.want({54});
    EXPECT_EQ(StoreDeal::describe(d.build(1, 10)), c.formats) << c.why;
  }
}

// Blocks are numbered in the order of the C letters, so tranches 5, 6 and 7 own blocks 0, 1 and 2.
// Moving block 1 into a subset group takes tranche 6 out of the range 5..7 and leaves 5+1 and 7+1.
TEST(StoreFormats, SubsetGroupsBreakTheStudentLoanRanges) {
  StoreDeal d("RRRRRCCC");
  group *subset = cm_setup_group(&d.deal, 2);
  ASSERT_NE(subset, nullptr);
  subset->gp_kind = CMO_GROUP_SUBSET;
  d.blocks[1].blk_groupno = 2; // the block of tranche 6
  d.deal.store.has_stl = 1;
  d.want({146});
  EXPECT_EQ(StoreDeal::describe(d.build(8, 10)), "0+8:0-3 | 5+1:94-105 | 7+1:94-105");
  EXPECT_EQ(cm_is_collat_tr_non_subset(&d.deal, &d.tranches[5]), 1);
  EXPECT_EQ(cm_is_collat_tr_non_subset(&d.deal, &d.tranches[6]), 0);
  EXPECT_EQ(cm_is_collat_tr_non_subset(&d.deal, &d.tranches[1]), 0) << "regular tranche";
}

TEST(StoreFormats, SizesKeptMarksAndOutputVectors) {
  StoreDeal d("RRRCC");
  d.want({0, 1, 2, 3, 4, 14, 21, 54});
  const scen_dskio &scen = d.build(5, 9);
  // The head of the list is the format of fields 0..3, so the regular fields are in the second
  // one.
  const dskiofmt *regular = scen.scen_fmts->fmt_next.get();
  ASSERT_NE(regular, nullptr);
  // Fields 4, 5 and 21: two runs, width 3, five tranches, ten periods.
  EXPECT_EQ(regular->fmt_width, 3);
  // One period row holds 3 fields x 5 tranches = 15 values, and periods 0..9 make 10 rows, hence
  // 150 in the store.
  EXPECT_EQ(regular->fmt_per_stride, 15);
  EXPECT_EQ(regular->fmt_total, 150);
  EXPECT_EQ(regular->fmt_store.size(), 150u);
  EXPECT_EQ(scen.scen_fmts->fmt_per_stride, 20) << "first format: 4 x 5 tranche slots";
  for (int32_t f : {0, 1, 2, 3, 4, 5, 21}) EXPECT_EQ(scen.scen_fld_kept[f], 1) << f;
  EXPECT_EQ(scen.scen_fld_kept[6], 0);
  EXPECT_EQ(scen.scen_fld_vect[DSKIOFLD_EXCESSDEFINT], cZEROVECT) << "field 21 shares the zero vector";
  ASSERT_NE(scen.scen_fld_vect[4], nullptr);
  // The 30 is the cf_vectsize that StoreDeal sets. Being kept and having a vector are separate:
  // fields 0..3 are marked kept but have none.
  EXPECT_EQ(scen.scen_fld_own[4].size(), 30u + 21u) << "cf_vectsize + 21";
  EXPECT_EQ(scen.scen_fld_vect[0], nullptr) << "fields 0..3 get no vector";
  EXPECT_EQ(scen.scen_fld_vect[6], nullptr);
}

} // namespace
