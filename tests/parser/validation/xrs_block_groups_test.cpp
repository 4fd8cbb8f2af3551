// The XRS group of every block, and the test whether an XRS pseudo group stands over a band.
#include "parser/validation/xrs_block_groups.h"

#include <gtest/gtest.h>

#include <vector>

#include "deal/items/exchanges.h"
#include "deal/items/group_record.h"
#include "parser/lexer/keywords.h"
#include "parser/tranches/tranche_fixture.h"
#include "parser/validation/xrs_bands.h"

namespace {

// Group 1 with the default strips 0, 6.5 and 8 and group 2 with the bands 0 and 6.5, each band
// with its automatic pseudo group (XRS_<band>_<group>) and each group its WACIO group.
struct StripDeal : TrancheDeal {
  StripDeal() {
    deal.deal_category = CMO_CATEGORY_WL; // strip groups are subset groups: whole-loan deals
    add_group(0);
    add_group(1);
    add_group(2);
    run("GROUP 1 6.5 XRS_IO_RATE 8.0");
    run("GROUP 2 0 6.5");
    EXPECT_EQ(land([&] { cm_setup_default_xrs(&deal); }), 0) << msg();
  }
  void run(const char *record) {
    set(record);
    EXPECT_EQ(land([&] { cm_pars_passthru(&deal, 0); }), 0) << msg();
  }
  int32_t no(const char *name) {
    const group *g = named_group(name);
    EXPECT_NE(g, nullptr) << name;
    return g ? g->gp_no : -1;
  }
  xrs_band *band(int32_t groupno, int32_t n) { return deal.v_groups[groupno]->gp_vxrs[n - 1]; }
};

TEST(XrsBlockGroups, EachBlockFindsItsStrip) {
  StripDeal d;
  trp t = d.add_tranche(1, "S", 8, 1);
  std::vector<xrs_band *> one_band{d.band(1, 2)};
  std::vector<xrs_band *> group2_band{d.band(2, 1)};
  struct Case {
    int8_t selector;
    uint8_t wac_io, is_xrs;
    int16_t groupno;
    std::vector<xrs_band *> *bands;
    const char *expect; // the pseudo group's name; NULL: 0
    const char *why;
  } cases[] = {
      {-1, 0, 0, 1, nullptr, "XRS_1_1", "PO strip: first band"},
      {-2, 0, 0, 1, nullptr, "XRS_3_1", "IO strip: last band"},
      {0, 1, 0, 1, nullptr, "XRS_WACIO_1", "WAC_IO block: the WACIO group"},
      {0, 0, 1, 2, nullptr, "XRS_2_2", "an XRS block in a group of two bands: the last"},
      {0, 0, 1, 1, nullptr, nullptr, "an XRS block in a group of three bands: none"},
      {0, 0, 0, 1, nullptr, nullptr, "a plain block"},
      {2, 0, 1, 1, &one_band, "XRS_2_1", "its own band"},
      {1, 0, 1, 2, &group2_band, "XRS_1_2", "its own band of another group"},
  };
  int32_t i = 0;
  for (trblk *l = t->t_blocks; l; l = l->next, ++i) {
    const Case &c = cases[i];
    l->blk->blk_xrs_strip = c.selector;
    l->blk->blk_wac_io = c.wac_io;
    l->blk->blk_is_xrs = c.is_xrs;
    l->blk->blk_groupno = c.groupno;
    if (c.bands) {
      l->blk->blk_xrs_bands = c.bands->data();
      l->blk->blk_nxrs_bands = static_cast<int32_t>(c.bands->size());
    }
  }
  ASSERT_EQ(d.land([&] { cm_setup_block_xrs_groupno(&d.deal); }), 0) << d.msg();
  i = 0;
  for (trblk *l = t->t_blocks; l; l = l->next, ++i) {
    SCOPED_TRACE(cases[i].why);
    EXPECT_EQ(l->blk->blk_xrs_groupno, cases[i].expect ? d.no(cases[i].expect) : 0);
    l->blk->blk_xrs_bands = nullptr;
  }
}

// An exchange block outside the pay classes takes the strip of the tranches it is made of
// (settled in the first pass); a class's blocks take the strip of the classes it combines.
TEST(XrsBlockGroups, ExchangesAndCombinedClasses) {
  StripDeal d;
  trp po = d.add_tranche(1, "PO", 1, 1);
  trp ex = d.add_tranche(2, "EX", 1, 1);
  trp plain = d.add_tranche(3, "P", 1, 1);
  d.add_tranche(4, "C", 1, 1);
  po->t_blocks->blk->blk_xrs_strip = -1;
  ex->t_blocks->blk->blk_tr_kind = CMO_TK_EXCHANGE;
  plain->t_blocks->blk->blk_xrs_strip = -2;
  cmo_exchange x;
  x.xd_kind = 1;
  x.xd_vright = {1};
  x.xd_vleft = {2};
  d.deal.pseudo.cmo_exchange_list = &x;
  classp under = d.add_class("UNDER", {3});
  classp combined = d.add_class("COMB", {4});
  classp members[] = {under};
  combined->class_vcombine = members;
  combined->class_ncombine = 1;
  ASSERT_EQ(d.land([&] { cm_setup_block_xrs_groupno(&d.deal); }), 0) << d.msg();
  EXPECT_EQ(ex->t_blocks->blk->blk_xrs_groupno, d.no("XRS_1_1"));
  EXPECT_EQ(d.blk(4)->blk_xrs_groupno, d.no("XRS_3_1"));
  combined->class_vcombine = nullptr;
  combined->class_ncombine = 0;
  d.deal.pseudo.cmo_exchange_list = nullptr;

  // A REFI exchange does not count; nor does a block under the pay classes.
  StripDeal r;
  trp rpo = r.add_tranche(1, "PO", 1, 1);
  trp rex = r.add_tranche(2, "EX", 1, 1);
  rpo->t_blocks->blk->blk_xrs_strip = -1;
  rex->t_blocks->blk->blk_tr_kind = CMO_TK_EXCHANGE;
  cmo_exchange refi;
  refi.xd_kind = CMO_EXCHANGE_REFI;
  refi.xd_vright = {1};
  refi.xd_vleft = {2};
  r.deal.pseudo.cmo_exchange_list = &refi;
  ASSERT_EQ(r.land([&] { cm_setup_block_xrs_groupno(&r.deal); }), 0) << r.msg();
  EXPECT_EQ(rex->t_blocks->blk->blk_xrs_groupno, 0);
  r.deal.pseudo.cmo_exchange_list = nullptr;
}

TEST(XrsBlockGroups, GroupBackedByBand) {
  StripDeal d;
  const int32_t s2 = d.no("XRS_2_1"), io = d.no("XRS_WACIO_1");
  EXPECT_EQ(xrs_group_backed_by_group(&d.deal, s2, 1, 1), 1);
  EXPECT_EQ(xrs_group_backed_by_group(&d.deal, s2, 1, 0), 0) << "another band";
  EXPECT_EQ(xrs_group_backed_by_group(&d.deal, s2, 2, 1), 0) << "another group";
  EXPECT_EQ(xrs_group_backed_by_group(&d.deal, io, 1, 2), 0) << "a WACIO group is not XRS";
  EXPECT_EQ(xrs_group_backed_by_group(&d.deal, 1, 1, 1), 0) << "an ordinary group";
  // A group made of XRS groups answers through its members.
  group *over = d.add_group(20, "OVER", CMO_GROUP_XRS, {static_cast<int16_t>(d.no("XRS_1_2")),
                                                        static_cast<int16_t>(s2)});
  EXPECT_EQ(xrs_group_backed_by_group(&d.deal, over->gp_no, 1, 1), 1);
  EXPECT_EQ(xrs_group_backed_by_group(&d.deal, over->gp_no, 2, 0), 1);
  EXPECT_EQ(xrs_group_backed_by_group(&d.deal, over->gp_no, 2, 1), 0);
}

} // namespace
