// The tranche and block vectors, the links they complete, and the common group of a tranche.
#include "deal/items/record_vectors.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "deal/items/item_model.h"
#include "deal/record/deal_alloc.h"
#include "support/taking_trap.h"

using ::testing::HasSubstr;

namespace {

// The vectors are the deal's own; the model's records are not.
struct VectorModel : ItemModel {
  // This body runs before the ItemModel base is destroyed, so the deal is still there to take both
  // vectors back.
  ~VectorModel() {
    cmo_release(&deal, deal.items.cmo_vtranches);
    cmo_release(&deal, deal.items.cmo_blkp_vect);
  }
};

TEST(RecordVectors, TranchesFromTheResidualAndRebuiltOnlyWhenTheCountChanged) {
  VectorModel m;
  m.add_tranche(0, "R", 0);
  m.add_tranche(1, "A1", 1);
  // The count leaves out the residual, tranche 0: two records with a count of 1 fill entries 0 and
  // 1 of the vector.
  m.deal.items.cmo_ntranches = 1;
  make_vtranches(&m.deal);
  trp *first = m.deal.items.cmo_vtranches;
  ASSERT_TRUE(first);
  EXPECT_EQ(first[0], &m.tranches[0]);
  EXPECT_EQ(first[1], &m.tranches[1]);
  EXPECT_EQ(m.deal.items.cmo_nvtranches, 1);
  make_vtranches(&m.deal);
  // Only the count decides on a rebuild, so the kept vector is the same block of memory and
  // pointers taken from it stay good.
  EXPECT_EQ(m.deal.items.cmo_vtranches, first) << "same count: kept";
  m.add_tranche(2, "A2", 1);
  m.deal.items.cmo_ntranches = 2;
  make_vtranches(&m.deal);
  ASSERT_EQ(m.deal.items.cmo_nvtranches, 2);
  EXPECT_EQ(m.deal.items.cmo_vtranches[2], &m.tranches[2]);
}

TEST(RecordVectors, BlocksFromOneAndTheLinksTheyComplete) {
  VectorModel m;
  m.add_tranche(1, "A1", 2);
  m.add_tranche(2, "A2", 1);
  m.deal.items.cmo_nblocks = 3;
  // The model's links already point at their blocks; clearing them makes the last check prove that
  // make_vblocks filled them from blk_no.
  for (trblk &l : m.links) l.blk = nullptr;
  make_vblocks(&m.deal);
  blkp *v = m.deal.items.cmo_blkp_vect;
  ASSERT_TRUE(v);
  EXPECT_EQ(v[0], nullptr);
  for (int32_t k = 1; k <= 3; ++k) EXPECT_EQ(v[k], m.blk(k)) << k;
  EXPECT_EQ(m.deal.items.cmo_nblkp_vect, 3);
  for (const trblk &l : m.links) EXPECT_EQ(l.blk, m.blk(l.blk_no)) << l.blk_no;
}

TEST(RecordVectors, ABadBlockNumberOfALink) {
  // The two numbers lie just outside the valid range of 1 to 3, one on each side.
  for (int32_t bad : {0, 4}) {
    VectorModel m;
    m.add_tranche(1, "A1", 3);
    m.deal.items.cmo_nblocks = 3;
    m.links[1].blk = nullptr;
    m.links[1].blk_no = bad;
    EXPECT_NE(m.land([&] { make_vblocks(&m.deal); }), 0);
    EXPECT_THAT(m.msg(), HasSubstr("Bad block# " + std::to_string(bad))) << bad;
  }
}

// Group 0 counts as a group like the others, so {0, 3} is mixed and gives -999. A tranche without
// blocks gives 0, the same answer as one lying wholly in group 0.
TEST(RecordVectors, CommonGroupOfATranche) {
  struct Case {
    std::vector<int16_t> groups;
    int32_t expected;
  } cases[] = {{{}, 0}, {{2}, 2}, {{2, 2}, 2}, {{2, 3}, -999}, {{0, 3}, -999}};
  for (const Case &c : cases) {
    VectorModel m;
    m.add_tranche(0, "R", 0);
    trp t = m.add_tranche(1, "A1", static_cast<int>(c.groups.size()));
    m.deal.items.cmo_ntranches = 1;
    m.deal.items.cmo_nblocks = static_cast<int32_t>(c.groups.size());
    for (size_t i = 0; i < c.groups.size(); ++i) m.blk(static_cast<int32_t>(i + 1))->blk_groupno = c.groups[i];
    // No vector has been built here and the links are empty, so cm_tranche_groupno has to get them
    // completed before it can compare groups.
    for (trblk *l = t->t_blocks; l; l = l->next) l->blk = nullptr;
    EXPECT_EQ(cm_tranche_groupno(&m.deal, 1), c.expected) << c.groups.size();
  }
}

TEST(RecordVectors, ABadTrancheNumberGivesNoGroup) {
  VectorModel m;
  m.add_tranche(0, "R", 0);
  m.deal.items.cmo_ntranches = 0;
  EXPECT_NE(m.land([&] { cm_tranche_groupno(&m.deal, 1); }), 0);
  EXPECT_THAT(m.msg(), HasSubstr("Bad tranche# 1"));
  // The first call is left through land, so its return value is never seen. With the trap in place
  // the error is taken and control comes back, which lets the next line check the value returned
  // after a report.
  TakingTrap trap(&m.deal);
  EXPECT_EQ(cm_tranche_groupno(&m.deal, -1), 0) << "the error came back: no group";
  EXPECT_TRUE(trap.took("Bad tranche# -1"));
}

} // namespace
