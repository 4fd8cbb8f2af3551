// The tranche attribute vector (request 122) on the floating fixture deal: A pays one-month
// LIBOR plus 0.5 from one block, B and C are fixed. Block, stage and class settings are changed
// in place to reach each entry's other values, and put back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/float_deal.h"
#include "api/ocmo_addl_info.h"
#include "deal/items/blocks.h"
#include "deal/items/classes.h"

namespace {

constexpr int32_t kA = 1, kB = 2;

struct AttribDeal : FloatDeal {
  // The seven entries for the tranche, or an empty list with the message when the request fails.
  std::vector<int32_t> ask(int32_t trno) {
    if (ocmo_addl_info(h, OCMOADDLINFO_TR_ATTRIB, trno) != 0) return {};
    const int32_t *v = h->ocmo_addl_infop->retval_vint;
    return std::vector<int32_t>(v, v + 7);
  }
  std::string msg() const {
    const char *m = h->ocmo_addl_infop->retval_msg;
    const std::string text = m ? m : "";
    return text.substr(0, text.find('\n'));
  }
};

TEST(TrancheAttributes, FloaterAndFixedTranche) {
  AttribDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  // A: ordinary tranche, principal basis, no suggested index, no declared lag (reported as 0 with
  // an index offset of 1), no floor in its only stage, no class that propagates.
  EXPECT_EQ(d.ask(kA), (std::vector<int32_t>{0, 1, 0, -1, 0, 0, 0}));
  EXPECT_EQ(d.ask(kB), (std::vector<int32_t>{0, 1, 0, -1, 0, 0, 0}));
  blkp a = d.block_of(kA);
  const int32_t declared = a->blk_index_lag;
  a->blk_index_lag = 3; // a declared lag of 3 months reports 3 - 1
  EXPECT_EQ(d.ask(kA)[OCMOADDLINFO_RETVAL_TR_ATTRIB_INDEX_LAG], 2);
  a->blk_index_lag = declared;
  trp b = cmo_trancheno_p(d.deal(), kB);
  const int32_t dm = b->t_dm_index;
  b->t_dm_index = 4;
  EXPECT_EQ(d.ask(kB)[OCMOADDLINFO_RETVAL_TR_ATTRIB_DISC_MARGIN_INDEX], 4);
  b->t_dm_index = dm;
}

// Entry 1 is 2 for a WAC_IO type, for blocks that are all WAC_IO, or a NOTIONAL_BAL basis.
TEST(TrancheAttributes, NotionalPriceYieldBasis) {
  AttribDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  trp t = cmo_trancheno_p(d.deal(), kA);
  blkp a = d.block_of(kA);
  t->t_wac_io = 1;
  EXPECT_EQ(d.ask(kA)[OCMOADDLINFO_RETVAL_TR_ATTRIB_PY_BASIS], 2) << "type";
  t->t_wac_io = 0;
  a->blk_wac_io = 1;
  EXPECT_EQ(d.ask(kA)[OCMOADDLINFO_RETVAL_TR_ATTRIB_PY_BASIS], 2) << "every block";
  a->blk_wac_io = 0;
  const int8_t kind = t->t_py_basis_kind;
  t->t_py_basis_kind = 2;
  EXPECT_EQ(d.ask(kA)[OCMOADDLINFO_RETVAL_TR_ATTRIB_PY_BASIS], 2) << "NOTIONAL_BAL";
  t->t_py_basis_kind = kind;
}

// Entry 5 over the floater's stages: a floor in every stage 2, in some 1, in none 0; the stage in
// force is put back. A fixed tranche's floor, even when given, does not count.
TEST(TrancheAttributes, FloorStateOverTheStages) {
  AttribDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  blkp a = d.block_of(kA);
  stage later;
  struct Case {
    double base_floor;
    bool with_later;
    double later_floor;
    int32_t expected;
  } cases[] = {
      {1.5, false, 0.0, 2}, {1.5, true, 2.0, 2}, {1.5, true, 0.0, 1},
      {0.0, true, 2.0, 1},  {0.0, true, 0.0, 0},
  };
  stage *const in_force = a->blk_cur_stage;
  for (const Case &c : cases) {
    a->blk_base_stage.stage_index_floor = c.base_floor;
    later.stage_index_floor = c.later_floor;
    a->blk_base_stage.stage_next = c.with_later ? &later : nullptr;
    EXPECT_EQ(d.ask(kA)[OCMOADDLINFO_RETVAL_TR_ATTRIB_FLOOR_STATE], c.expected)
        << c.base_floor << " " << c.with_later << " " << c.later_floor;
    EXPECT_EQ(a->blk_cur_stage, in_force);
  }
  a->blk_base_stage.stage_next = nullptr;
  a->blk_base_stage.stage_index_floor = 0.0;
  blkp b = d.block_of(kB);
  b->blk_base_stage.stage_index_floor = 1.5;
  EXPECT_EQ(d.ask(kB)[OCMOADDLINFO_RETVAL_TR_ATTRIB_FLOOR_STATE], 0);
  b->blk_base_stage.stage_index_floor = 0.0;
}

// Entry 6: the classes of every linked block propagate scheduled and unscheduled principal; a
// class pseudo tranche asks its own class, and a class number outside the deal fails.
TEST(TrancheAttributes, PropagationThroughClasses) {
  AttribDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  blkp a = d.block_of(kA);
  cmo_class *kept = a->blk_classp;
  cmo_class own;
  a->blk_classp = &own;
  for (uint8_t setting : {1, 2, 0}) {
    own.class_propagate_sched_unsched = setting;
    EXPECT_EQ(d.ask(kA)[OCMOADDLINFO_RETVAL_TR_ATTRIB_PROPAGATE], setting == 1 ? 1 : 0)
        << int(setting);
  }
  a->blk_classp = kept;
  trp b = cmo_trancheno_p(d.deal(), kB);
  const int8_t kind = b->t_kind;
  const int32_t classno = b->t_class_no;
  b->t_kind = CMO_TK_CLASS;
  b->t_class_no = 99;
  EXPECT_TRUE(d.ask(kB).empty());
  EXPECT_EQ(d.msg().rfind("Bad class# 99", 0), 0u) << d.msg();
  b->t_kind = kind;
  b->t_class_no = classno;
}

// Every request of the family names its tranche by number and refuses one past the last.
TEST(TrancheAttributes, RefusedTrancheNumber) {
  AttribDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  for (int32_t type :
       {OCMOADDLINFO_TR_ATTRIB, OCMOADDLINFO_GET_TR_INFO, OCMOADDLINFO_SET_TR_INFO}) {
    d.h->ocmo_addl_infop->inpval_int = 1;
    EXPECT_EQ(ocmo_addl_info(d.h, type, 99), 1) << type;
    EXPECT_EQ(d.msg(), "Invalid trnum passed - 99") << type;
  }
}

// Entry 2 hands the tranche's mark to the caller unchanged.
TEST(TrancheAttributes, MarkPassedThrough) {
  AttribDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  cmo_trancheno_p(d.deal(), kA)->t_info_mark = 7;
  EXPECT_EQ(d.ask(kA)[OCMOADDLINFO_RETVAL_TR_ATTRIB_MARK], 7);
}

} // namespace
