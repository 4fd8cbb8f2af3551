// The groups a tranche is associated with: worked out on a small deal of four tranches whose
// five blocks lie in groups 2, 1, 2, 3 and 4 (tranche 1 holds blocks 1 to 3, tranche 2 block 4,
// tranche 3 block 5), with a credit and a hedge whose coverage lists are set case by case; then
// the opening of INDEPGRP, a deal of two INDEPENDENT groups, which associates each tranche with
// its own group.
#include "parser/validation/tranche_assoc_groups.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "deal/input/reader_fixture.h"
#include "deal/items/classes.h"
#include "deal/items/hedges.h"
#include "support/taking_trap.h"

namespace {

using groupnos = std::vector<int16_t>;

struct CoverageDeal {
  ReaderDeal r;
  block b[5];
  tranche t0, t1, t2, t3, pseudo;
  trblk links[5] = {{nullptr, 1, &b[0]}, {nullptr, 2, &b[1]}, {nullptr, 3, &b[2]},
                    {nullptr, 4, &b[3]}, {nullptr, 5, &b[4]}};
  trp vtranches[4] = {&t0, &t1, &t2, &t3};
  cmo_class k;
  blkp class_blocks[2] = {&b[4], &b[1]};
  classp vclasses[2] = {nullptr, &k};
  cmo_credit credit;
  hedge h;
  hleg leg, stray_leg;
  std::vector<uint8_t> kinds;
  std::vector<int32_t> values;

  CoverageDeal() {
    const int32_t groups[5] = {2, 1, 2, 3, 4};
    for (int i = 0; i < 5; ++i) {
      b[i].blk_no = i + 1;
      b[i].blk_groupno = groups[i];
      b[i].blk_next = i < 4 ? &b[i + 1] : nullptr;
    }
    links[0].next = &links[1];
    links[1].next = &links[2];
    t1.t_blocks = &links[0];
    t2.t_blocks = &links[3];
    t3.t_blocks = &links[4];
    t0.t_next = &t1;
    t1.t_next = &t2;
    t2.t_next = &t3;
    t3.t_next = &pseudo;
    k.class_no = 1;
    k.class_nblocks = 2;
    k.class_vblocks = class_blocks;
    h.hg_legs = &leg;
    cmo_items &it = r.deal.items;
    it.cmo_trp_list = &t0;
    it.cmo_blkp_list = &b[0];
    it.cmo_nblocks = 5;
    it.cmo_ntranches = 3;
    it.cmo_vtranches = vtranches;
    it.cmo_nclasses = it.cmo_nvclasses = 1;
    it.cmo_vclasses = vclasses;
    r.deal.top_groupno = 4;
  }
  ~CoverageDeal() {
    cmo_items &it = r.deal.items;
    it.cmo_trp_list = nullptr;
    it.cmo_blkp_list = nullptr;
    it.cmo_vtranches = nullptr;
    it.cmo_vclasses = nullptr;
    it.cmo_nclasses = it.cmo_nvclasses = 0;
    k.class_vblocks = nullptr;
    for (cmo_credit *c : {&credit}) c->cr_on_types = nullptr, c->cr_on_numbers = nullptr;
    h.hg_on_types = nullptr;
    h.hg_on_numbers = nullptr;
    h.hg_legs = nullptr;
    r.deal.top_groupno = -1;
  }
  // The coverage (kind, value) pairs on both records.
  void cover(std::initializer_list<std::pair<uint8_t, int32_t>> items) {
    kinds.clear();
    values.clear();
    for (auto [kind, value] : items) kinds.push_back(kind), values.push_back(value);
    credit.cr_n_on = h.hg_n_on = static_cast<int32_t>(kinds.size());
    credit.cr_on_types = h.hg_on_types = kinds.data();
    credit.cr_on_numbers = h.hg_on_numbers = values.data();
  }
};

} // namespace

// A tranche with blocks takes their groups, each once in the order met; the rebuild gives the
// same vector.
TEST(TrancheAssocGroups, BlocksGiveTheirGroupsOnce) {
  CoverageDeal d;
  d.t1.t_assoc_groupnos = {9, 9, 9}; // left over from an earlier build
  cm_set_v_tr_assoc_groupnos(&d.r.deal, &d.t1);
  EXPECT_EQ(d.t1.t_assoc_groupnos, (groupnos{2, 1}));
  cm_set_v_tr_assoc_groupnos(&d.r.deal, &d.t1);
  EXPECT_EQ(d.t1.t_assoc_groupnos, (groupnos{2, 1}));
  cm_set_v_tr_assoc_groupnos(&d.r.deal, &d.t0);
  EXPECT_TRUE(d.t0.t_assoc_groupnos.empty()) << "no blocks, no credit, no hedge";
}

// The coverage kinds on a credit's and on a hedge's tranche: groups, blocks, classes and
// tranches, in list order and without repeats; unknown kinds are passed over.
TEST(TrancheAssocGroups, CoverageListsOfCreditsAndHedges) {
  struct Case {
    const char *what;
    std::initializer_list<std::pair<uint8_t, int32_t>> items;
    groupnos want;
  } cases[] = {
      {"group 3 and tranche 2 (block in group 3) then tranche 3 (group 4)",
       {{CMO_ON_COLLAT, 3}, {CMO_ON_TRANCHE, 2}, {CMO_ON_TRANCHE, 3}}, {3, 4}},
      {"block 2 then group 7", {{CMO_ON_BLOCK, 2}, {CMO_ON_COLLAT, 7}}, {1, 7}},
      {"class 1: blocks 5 and 2 in the class's order", {{CMO_ON_CLASS, 1}}, {4, 1}},
      {"tranche 1's blocks", {{CMO_ON_TRANCHE, 1}}, {2, 1}},
      {"kind 7 is skipped", {{7, 3}, {CMO_ON_COLLAT, 2}}, {2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CoverageDeal d;
    d.cover(c.items);
    d.pseudo.t_credp = &d.credit;
    cm_set_v_tr_assoc_groupnos(&d.r.deal, &d.pseudo);
    EXPECT_EQ(d.pseudo.t_assoc_groupnos, c.want) << "credit";
    d.pseudo.t_credp = nullptr;
    d.pseudo.t_hedgep = &d.h;
    cm_set_v_tr_assoc_groupnos(&d.r.deal, &d.pseudo);
    EXPECT_EQ(d.pseudo.t_assoc_groupnos, c.want) << "hedge";
  }
}

// Without a class or tranche table those kinds add nothing.
TEST(TrancheAssocGroups, ClassAndTrancheKindsNeedTheirTables) {
  CoverageDeal d;
  d.cover({{CMO_ON_CLASS, 1}, {CMO_ON_TRANCHE, 3}, {CMO_ON_COLLAT, 2}});
  d.r.deal.items.cmo_vclasses = nullptr;
  d.r.deal.items.cmo_vtranches = nullptr;
  d.pseudo.t_credp = &d.credit;
  cm_set_v_tr_assoc_groupnos(&d.r.deal, &d.pseudo);
  EXPECT_EQ(d.pseudo.t_assoc_groupnos, (groupnos{2}));
}

// A leg's tranche without a hedge record finds the hedge that lists its leg through the
// tranches; a leg no hedge lists gives nothing.
TEST(TrancheAssocGroups, HedgeLegTranches) {
  CoverageDeal d;
  d.cover({{CMO_ON_COLLAT, 4}});
  d.t3.t_hedgep = &d.h; // the hedge's own tranche
  d.pseudo.t_hedge_legp = &d.leg;
  cm_set_v_tr_assoc_groupnos(&d.r.deal, &d.pseudo);
  EXPECT_EQ(d.pseudo.t_assoc_groupnos, (groupnos{4}));
  d.pseudo.t_hedge_legp = &d.stray_leg;
  cm_set_v_tr_assoc_groupnos(&d.r.deal, &d.pseudo);
  EXPECT_TRUE(d.pseudo.t_assoc_groupnos.empty());
  d.t3.t_hedgep = nullptr;
}

// Numbers outside the tables raise the record's error.
TEST(TrancheAssocGroups, BadNumbersRaiseTheirErrors) {
  struct Case {
    uint8_t kind;
    int32_t value;
    const char *message;
  } cases[] = {
      {CMO_ON_BLOCK, 0, "Bad block# 0"},
      {CMO_ON_BLOCK, 6, "Bad block# 6"},
      {CMO_ON_CLASS, 2, "Bad class# 2"},
      {CMO_ON_TRANCHE, 4, "Bad tranche# 4"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    CoverageDeal d;
    d.cover({{c.kind, c.value}});
    TakingTrap trap(&d.r.deal);
    std::vector<int16_t> out;
    EXPECT_EQ(cm_get_v_cred_on_groupnos(&d.r.deal, &d.credit, out), 0);
    EXPECT_TRUE(trap.took(c.message));
  }
}

// A deal of two INDEPENDENT groups opens, and each tranche is associated with its own group.
TEST(TrancheAssocGroups, IndependentGroupsDealOpens) {
  OpenSlots slots;
  QuietSettings s;
  OCMO *h = open_fixture(&s, "INDEPGRP");
  ASSERT_NE(h, nullptr) << (s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "");
  std::string got;
  for (trp t = h->ocmo_cmop->items.cmo_trp_list; t; t = t->t_next) {
    got += std::string(t->t_name.text) + ":";
    for (int16_t g : t->t_assoc_groupnos) got += " " + std::to_string(g);
    got += ";";
  }
  EXPECT_NE(got.find("A: 1;"), std::string::npos) << got;
  EXPECT_NE(got.find("B: 2;"), std::string::npos) << got;
  ocmo_free(&h);
}
