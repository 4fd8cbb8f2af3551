// The block information list of ocmo_tranche_blocks on the floater fixture BLKINFO: the coupon
// terms in force, the codings a record reports (schedules, missing index floors, missing
// indexes, frequency-relative lags), the stage transitions with their change flags and trigger
// marks, the list's modes, and the release of the previous list by every call.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "api/handle/opened_deal.h"
#include "api/ocmo_blockinfo.h"
#include "api/ocmo_dates.h"
#include "api/support/block_info.h"
#include "clock/tranche_dates.h"
#include "deal/items/lookups.h"
#include "deal/record/index_registry.h"
#include "parser/front/expr_prepare.h"

namespace {

struct Floater : OpenedDeal {
  Floater() : OpenedDeal("BLKINFO") {
    if (!h) ADD_FAILURE() << (settings.ocmomisc_err_msg1 ? settings.ocmomisc_err_msg1 : "");
  }
  blockinfo *blocks(int32_t tranche) {
    return static_cast<blockinfo *>(ocmo_tranche_blocks(h, tranche));
  }
  blkp block(int32_t n) { return cmo_blockno_p(deal(), n); }
};

int32_t list_length(const blockinfo *info) {
  int32_t n = 0;
  for (; info; info = info->bi_next) ++n;
  return n;
}

} // namespace

TEST(TrancheBlocks, CouponTermsOfEachTranche) {
  Floater d;
  ASSERT_NE(d.h, nullptr);
  struct Case {
    int32_t tranche;
    int32_t index;         // -1 none
    const char *name;      // index name; NULL: the environment's name of the index
    double multiplier, margin, index_floor, floor, cap;
    int32_t pay_per_year;
    const char *why;
  };
  const Case cases[] = {
      {1, 0, nullptr, 1.0, 0.5, 0.25, 1.5, 9.0, 12,
       "index floor 0.25 + margin 0.5 stays below the stage floor 1.5, which holds"},
      {2, CMO_INDEX_DUMMY, "NONAME", 0.0, 1.0, OCMO_BLOCKINFO_NO_INDEX_FLOOR, 0.0, 9999.0, 4,
       "a floater over no index (COUPON_FIX)"},
      {2, 1, nullptr, 1.0, 1.0, OCMO_BLOCKINFO_NO_INDEX_FLOOR, 0.0, 9999.0, 4,
       "no index floor: 8888888.0, and the floor is the stage's"},
      {3, CMO_INDEX_NONE, "NONAME", 0.0, 0.0, OCMO_BLOCKINFO_NO_INDEX_FLOOR, 0.0, 9999.0, 12,
       "a fixed coupon has no index"},
  };
  // One deal for the table: a row that writes an index into a stage comes after the rows that
  // read that stage as declared.
  for (const Case &c : cases) {
    // The fixture's floaters float over no index, so that opening needs no index file; an
    // index is written into the stage as COUPON_INDEX would have left it.
    const bool indexed = c.index >= 0 && c.index != CMO_INDEX_DUMMY;
    if (indexed) {
      d.block(c.tranche)->blk_base_stage.stage_index = c.index;
      d.block(c.tranche)->blk_base_stage.stage_multiplier = 1.0;
    }
    const blockinfo *info = d.blocks(c.tranche);
    ASSERT_NE(info, nullptr) << c.why << ": " << d.last_error();
    EXPECT_EQ(info->bi_next, nullptr) << c.why;
    EXPECT_EQ(info->bi_blockno, c.tranche) << c.why;
    EXPECT_EQ(info->bi_index, indexed ? c.index : -1) << c.why;
    const std::string name = c.name ? c.name : cm_env_index_name(d.deal(), c.index);
    EXPECT_EQ(info->bi_index_name, name) << c.why;
    EXPECT_DOUBLE_EQ(info->bi_multiplier, c.multiplier) << c.why;
    EXPECT_DOUBLE_EQ(info->bi_margin, c.margin) << c.why;
    EXPECT_EQ(info->bi_margin_sched, 0) << c.why;
    EXPECT_DOUBLE_EQ(info->bi_index_floor, c.index_floor) << c.why;
    EXPECT_DOUBLE_EQ(info->bi_floor, c.floor) << c.why;
    EXPECT_DOUBLE_EQ(info->bi_cap, c.cap) << c.why;
    EXPECT_EQ(info->bi_pay_per_year, c.pay_per_year) << c.why;
    EXPECT_EQ(info->bi_pay_per_year2, c.pay_per_year) << c.why;
    EXPECT_DOUBLE_EQ(info->bi_prin_share, 1.0) << c.why;
    EXPECT_DOUBLE_EQ(info->bi_origbal, d.block(c.tranche)->blk_origbal) << c.why;
    EXPECT_EQ(info->bi_settle, 20240130) << c.why;
    EXPECT_EQ(info->bi_is_floater, c.tranche < 3 ? 1 : 0) << c.why;
    EXPECT_EQ(info->bi_nstages, c.tranche == 1 ? 2 : 0) << c.why;
  }
  EXPECT_EQ(d.blocks(1)->bi_pays_first, 1) << "A pays on the deal's first pay date";
}

// Codings of margins, index ceilings and index floors, written into the base stage of B.
TEST(TrancheBlocks, ScheduleAndFloorCodings) {
  struct Case {
    double margin, index_ceiling, index_floor;
    double want_margin, want_ceiling;
    int32_t want_margin_sched, want_ceiling_sched;
    double want_index_floor, want_floor;
    const char *why;
  };
  const Case cases[] = {
      {1e7 + 12, 7.0, 0.0, 0.0, 7.0, 12, 0, OCMO_BLOCKINFO_NO_INDEX_FLOOR, 0.0,
       "margin 1e7 + 12 names schedule 12"},
      {1.0, 1e7 + 3, 0.0, 1.0, 0.0, 0, 3, OCMO_BLOCKINFO_NO_INDEX_FLOOR, 0.0,
       "index ceiling 1e7 + 3 names schedule 3"},
      {1e7, 5.0, 0.0, 1e7, 5.0, 0, 0, OCMO_BLOCKINFO_NO_INDEX_FLOOR, 0.0,
       "exactly 1e7 is still a rate"},
      {1.0, 5.0, 2.0, 1.0, 5.0, 0, 0, 2.0, 3.0, "index floor 2 + margin 1 is the floor"},
      {1e7 + 4, 5.0, 2.0, 0.0, 5.0, 4, 0, 2.0, 0.0, "a scheduled margin leaves the stage floor"},
  };
  for (const Case &c : cases) {
    Floater d;
    ASSERT_NE(d.h, nullptr);
    stage &s = d.block(2)->blk_base_stage;
    s.stage_margin.value = c.margin;
    s.stage_index_ceiling = c.index_ceiling;
    s.stage_index_floor = c.index_floor;
    const blockinfo *info = d.blocks(2);
    ASSERT_NE(info, nullptr) << c.why << ": " << d.last_error();
    EXPECT_DOUBLE_EQ(info->bi_margin, c.want_margin) << c.why;
    EXPECT_EQ(info->bi_margin_sched, c.want_margin_sched) << c.why;
    EXPECT_DOUBLE_EQ(info->bi_index_ceiling, c.want_ceiling) << c.why;
    EXPECT_EQ(info->bi_index_ceiling_sched, c.want_ceiling_sched) << c.why;
    EXPECT_DOUBLE_EQ(info->bi_index_floor, c.want_index_floor) << c.why;
    EXPECT_DOUBLE_EQ(info->bi_floor, c.want_floor) << c.why;
  }
}

TEST(TrancheBlocks, CapFloorScheduleLastEntry) {
  Floater d;
  ASSERT_NE(d.h, nullptr);
  blkp b = d.block(2);
  capflr_entry entries[2];
  entries[0].capflr_cap = 8.0;
  entries[0].capflr_floor = 1.0;
  entries[1].capflr_cap_prev = 1;
  entries[1].capflr_floor = 2.0;
  b->blk_capflr = entries;
  b->blk_n_capflr = 2;
  const blockinfo *info = d.blocks(2);
  b->blk_capflr = nullptr; // the entries are the test's
  b->blk_n_capflr = 0;
  ASSERT_NE(info, nullptr) << d.last_error();
  EXPECT_DOUBLE_EQ(info->bi_cap, -1.0) << "the last entry takes its cap from the previous coupon";
  EXPECT_DOUBLE_EQ(info->bi_floor, 2.0);
  EXPECT_EQ(info->bi_capfloor_n, 2);
  EXPECT_EQ(info->bi_capfloor, static_cast<const void *>(entries));
}

// Lags of 8800 and more count from the pay frequency; the deal's index month offset (1 by
// default) moves every lag by offset - 1.
TEST(TrancheBlocks, IndexLagAsReported) {
  struct Case {
    int32_t lag, offset, want;
    const char *why;
  };
  const Case cases[] = {
      {10003, 1, 0, "10003 on a quarterly stage: 10003 - (10000 + 3)"},
      {10003, 0, -1, "the same less (1 - offset 0)"},
      {10000, 1, -3, "10000: three months back from the quarterly frequency"},
      {CMO_NO_INDEX_LAG, 1, 0, "undeclared: lag 1, less 1"},
      {2, 1, 1, "a plain lag less 1"},
      {2, 3, 3, "offset 3 adds 2"},
  };
  for (const Case &c : cases) {
    Floater d;
    ASSERT_NE(d.h, nullptr);
    d.block(2)->blk_index_lag = c.lag;
    d.deal()->clock.dci.dci_idx_deal_offset = c.offset;
    const blockinfo *info = d.blocks(2);
    ASSERT_NE(info, nullptr) << c.why << ": " << d.last_error();
    EXPECT_EQ(info->bi_index_lag, c.want) << c.why;
  }
}

TEST(TrancheBlocks, StageTransitionsWithTheirChanges) {
  Floater d;
  ASSERT_NE(d.h, nullptr);
  const blockinfo *info = d.blocks(1);
  ASSERT_NE(info, nullptr) << d.last_error();
  ASSERT_EQ(info->bi_nstages, 2);
  ASSERT_NE(info->bi_vstages, nullptr);
  EXPECT_EQ(info->bi_vstages[2], nullptr) << "the vector ends with NULL";

  const blockinfo_stage *dated = info->bi_vstages[0];
  EXPECT_EQ(dated->bis_name, nullptr);
  EXPECT_EQ(dated->bis_date, 20240615);
  EXPECT_EQ(dated->bis_trigger, nullptr);
  EXPECT_EQ(dated->bis_flags[OCMO_BIS_COUPON_INDEX], OCMO_BIS_CHANGES)
      << "COUPON_FIX: no index, so no new value in the record";
  EXPECT_EQ(dated->bis_info->bi_index, -1);
  EXPECT_STREQ(dated->bis_info->bi_index_name, "NONAME");
  EXPECT_EQ(dated->bis_flags[OCMO_BIS_COUPON_MARGIN], OCMO_BIS_CHANGES | OCMO_BIS_IN_INFO);
  EXPECT_DOUBLE_EQ(dated->bis_info->bi_margin, 7.0);
  EXPECT_EQ(dated->bis_flags[OCMO_BIS_COUPON_INDEX_FLOOR], 0);

  const blockinfo_stage *when = info->bi_vstages[1];
  EXPECT_STREQ(when->bis_name, "DOWN");
  EXPECT_NE(when->bis_trigger, nullptr) << "a WHEN stage carries its condition";
  EXPECT_EQ(when->bis_triggered, 0) << "not entered yet";
  EXPECT_EQ(when->bis_flags[OCMO_BIS_COUPON_INDEX_FLOOR], OCMO_BIS_CHANGES | OCMO_BIS_IN_INFO);
  EXPECT_DOUBLE_EQ(when->bis_info->bi_index_floor, 2.0);
  for (int32_t item = OCMO_BIS_DAYCOUNT; item < OCMO_BIS_COUPON_INDEX_FLOOR; ++item)
    EXPECT_EQ(when->bis_flags[item], 0) << "item " << item << " does not change";
}

// Mode 0 marks a stage entered by its trigger, mode 1 (declared terms) never; mode 2 reports
// each block whole; any other mode builds nothing. Every call frees the list it replaces, also
// when the tranche (here the residual) has no blocks.
TEST(TrancheBlocks, ModesOfTheBuilder) {
  Floater d;
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.deal();
  stagep down = d.block(1)->blk_base_stage.stage_next->stage_next;
  down->stage_triggered = 1;
  cm_tr_lookup(deal, 1)->t_blocks->prin_share = 0.5;

  blockinfo *head = nullptr;
  struct Case {
    int32_t mode, count;
    uint8_t triggered;
    double prin_share;
  };
  const Case cases[] = {{0, 1, 1, 0.5}, {1, 1, 0, 0.5}, {2, 1, 1, 1.0}, {3, 0, 0, 0.0}};
  for (const Case &c : cases) {
    EXPECT_EQ(cmo_make_tranche_block_list(deal, 1, c.mode, 0, &head, 0), c.count) << c.mode;
    EXPECT_EQ(list_length(head), c.count) << c.mode;
    if (!head) continue;
    EXPECT_EQ(head->bi_vstages[1]->bis_triggered, c.triggered) << c.mode;
    EXPECT_DOUBLE_EQ(head->bi_prin_share, c.prin_share) << c.mode;
  }
  EXPECT_EQ(head, nullptr) << "mode 3 freed the mode 2 list";
  ASSERT_EQ(cmo_make_tranche_block_list(deal, 1, 0, 0, &head, 0), 1);
  EXPECT_EQ(cmo_make_tranche_block_list(deal, 0, 0, 0, &head, 0), 0)
      << "the residual keeps no blocks";
  EXPECT_EQ(head, nullptr) << "the tranche 1 list was freed";
  cmo_free_tranche_block_list(deal, nullptr);
}

TEST(TrancheBlocks, EachCallReplacesTheHandlesList) {
  Floater d;
  ASSERT_NE(d.h, nullptr);
  ASSERT_NE(d.blocks(1), nullptr) << d.last_error();
  EXPECT_EQ(d.h->ocmo_blockinfo_list, d.blocks(2)) << "the handle holds the latest list";
  EXPECT_EQ(d.blocks(4), nullptr);
  EXPECT_EQ(d.last_error(), "OCMO_TRANCHE_BLOCKS:  bad tranche#");
  ASSERT_NE(d.blocks(3), nullptr) << "a list left for ocmo_free to release";
}

// With the linear-formula switch, a floater whose coupon formula is a × COLL_NETRATE + b reports
// the collateral-rate index code, a and b; without the switch, or for a formula of another shape,
// the stage's index terms stand.
TEST(TrancheBlocks, LinearCollateralRateCoupon) {
  Floater d;
  ASSERT_NE(d.h, nullptr);
  cmop deal = d.deal();
  stage &s = *d.block(2)->blk_cur_stage;
  blockinfo *head = nullptr;
  // The stage's index terms, as a record without a formula reports them.
  ASSERT_EQ(cmo_make_tranche_block_list(deal, 2, 1, 1, &head, 0), 1);
  const int32_t index = head->bi_index;
  const double multiplier = head->bi_multiplier;
  struct Case {
    const char *formula;
    int32_t linear;
    bool reported; // as a multiplier and margin over the collateral rate
  };
  const Case cases[] = {
      {"1.5 * COLL_NETRATE + 0.25", 1, true},
      {"1.5 * COLL_NETRATE + 0.25", 0, false},
      {"1.5 * COLL_GROSSRATE + 0.25", 1, false},
  };
  for (const Case &c : cases) {
    s.stage_formula = cm_pars_expr_str(deal, c.formula);
    ASSERT_NE(s.stage_formula, nullptr) << c.formula;
    ASSERT_EQ(cmo_make_tranche_block_list(deal, 2, 1, c.linear, &head, 0), 1) << c.formula;
    const std::string why = std::string(c.formula) + ", switch " + std::to_string(c.linear);
    EXPECT_EQ(head->bi_index, c.reported ? OCMO_BLOCKINFO_LINEAR_COLLAT_INDEX : index) << why;
    EXPECT_DOUBLE_EQ(head->bi_multiplier, c.reported ? 1.5 : multiplier) << why;
    EXPECT_DOUBLE_EQ(head->bi_margin, c.reported ? 0.25 : 0.0) << why << ": a formula has none";
    free_expr_unlink(s.stage_formula);
    s.stage_formula = nullptr;
  }
  cmo_free_tranche_block_list(deal, &head);
}
