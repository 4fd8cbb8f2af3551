// Tranche pay dates on a monthly deal clock paying on the 25th (2005): the base period of the
// deal, of a tranche and of other numbers; the first block's pay day, stages and business-day
// rule; the bond-deal pay day; the deal's forced settings; the terminate-date hold; and the
// look-up errors of tranches and their first blocks.
#include <gtest/gtest.h>

#include <deque>

#include "clock/tranche_dates.h"
#include "clock/clock_fixture.h"

namespace {

// Run period 3 is the deal's month 1 and period 2 the first after settlement. Tranche 1 starts
// in period 4 with a block paying on the 30th, rolled FOLLOWING, and from July on the 30th
// rolled PRECEDING; tranche 2 starts in period 2 with a block on the 10th without a business-day
// rule, linked by number only; tranche 0 has no blocks and starts in period 5.
struct TrancheClock : ClockDeal {
  block late, tenth;
  stage july;
  businessday following, preceding;
  std::deque<tranche> tranches;
  std::deque<trblk> links;

  TrancheClock() : ClockDeal(20050125) {
    deal.clock.startper = 3;
    deal.clock.settle_per = 2;
    following.convention = BD_FOLLOWING;
    preceding.convention = BD_PRECEDING;
    make_block(late, 1, 20050130, &following);
    july.stage_start_date = 20050701;
    july.stage_date = 20050701;
    july.stage_payday = 30;
    july.stage_freq = 1;
    july.stage_busday = std::make_unique<businessday>(preceding);
    late.blk_base_stage.stage_next = &july;
    make_block(tenth, 7, 20050110, nullptr);
    late.blk_next = &tenth;
    deal.items.cmo_blkp_list = &late;
    add_tranche(0, 5, nullptr, 0);
    add_tranche(1, 4, &late, late.blk_no);
    add_tranche(2, 2, nullptr, tenth.blk_no);
  }

  void make_block(block &b, int32_t no, int32_t first, businessday *rule) {
    b.blk_no = no;
    b.blk_base_stage.stage_nextpay = first;
    b.blk_base_stage.stage_payday = static_cast<uint8_t>(first % 100);
    if (rule) b.blk_base_stage.stage_busday = std::make_unique<businessday>(*rule);
    b.blk_cur_busday = b.blk_base_stage.stage_busday.get();
    cm_setup_block_abs_clock_info(&deal, &b);
  }

  // A tranche whose first block link holds `blk` (NULL: only the number; 0: no link at all).
  void add_tranche(int32_t no, int16_t first_per, blkp blk, int32_t blk_no) {
    tranche &t = tranches.emplace_back();
    t.t_trno = no;
    t.t_settle_per = first_per;
    if (blk_no) {
      trblk &l = links.emplace_back();
      l.blk = blk;
      l.blk_no = blk_no;
      t.t_blocks = &l;
    }
    if (tranches.size() > 1) tranches[tranches.size() - 2].t_next = &t;
    deal.items.cmo_trp_list = &tranches.front();
    deal.items.cmo_ntranches = no;
  }

  int32_t coupdate(int32_t trno, int32_t k, int32_t no_adjust = 0) {
    int32_t date = -1;
    const std::string m = run([&] { date = cm_tr_coupdate(&deal, trno, k, no_adjust); });
    EXPECT_EQ(m, "");
    return date;
  }
};

TEST(TrancheDates, PayDatesOfDealAndTrancheMonths) {
  TrancheClock t;
  struct Case {
    int32_t trno, k, no_adjust, expected;
    const char *reason;
  };
  const Case cases[] = {
      {-1, 1, 0, 20050325, "the deal's month 1 is run period 3"},
      {9, 1, 0, 20050225, "another number counts from the period after settlement"},
      {0, 1, 0, 20050525, "a tranche without blocks: the deal pay date of its first period"},
      {1, 1, 0, 20050502, "Saturday 30 April rolled FOLLOWING to Monday"},
      {1, 1, 1, 20050430, "no-adjust keeps the block's pay date"},
      {1, 2, 0, 20050530, "day 30 on a Monday stays"},
      {1, -1, 0, 20050228, "the block's 30th lowered to the end of February"},
      {1, 4, 0, 20050729, "the July stage rolls Saturday the 30th PRECEDING"},
      {2, 1, 0, 20050210, "tranche 2 starts in period 2: its block's 10th"},
      {2, 3, 0, 20050410, "no business-day rule: Sunday 10 April stays"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(t.coupdate(c.trno, c.k, c.no_adjust), c.expected) << c.reason;
    EXPECT_EQ(t.late.blk_cur_stage, &t.late.blk_base_stage) << c.reason << ": stage restored";
    EXPECT_EQ(t.late.blk_cur_busday, t.late.blk_base_stage.stage_busday.get())
        << c.reason << ": rule restored";
  }
  int32_t deal_month = 0;
  t.run([&] { deal_month = cmo_coupdate(&t.deal, 2); });
  EXPECT_EQ(deal_month, 20050425) << "cmo_coupdate counts the deal's months";
}

TEST(TrancheDates, BondDealsAndForcedSettings) {
  TrancheClock t;
  t.deal.conv.no_roll = 1;
  EXPECT_EQ(t.coupdate(1, 1), 20050430) << "no-roll under 30/360: FOLLOWING does not roll";
  t.deal.conv.no_roll = 0;
  t.deal.items.deal_name_kind = 6;
  EXPECT_EQ(t.coupdate(2, 1), 20050225) << "a bond deal pays on the deal pay date";
  EXPECT_EQ(t.tenth.b_payday, 25) << "and takes its day as the block's pay day";
}

TEST(TrancheDates, TerminateDateHoldsLatePayDates) {
  TrancheClock t;
  // The late block's 30 June extends the last period of a 27 June termination.
  t.deal.clock.terminate_date = 20050627;
  struct Case {
    int32_t date, unadjusted;
    uint8_t extension_off;
    int32_t expected;
    const char *reason;
  };
  const Case cases[] = {
      {20050627, 20050625, 0, 20050627, "not after the terminate date"},
      {20050630, 20050630, 0, 20050627, "later in the terminate month: held"},
      {20050801, 20050730, 0, 20050627, "one month later while the last period is extended"},
      {20050801, 20050730, 1, 20050801, "one month later, no extension needed: stays"},
      {20050830, 20050830, 0, 20050830, "two months later: stays"},
  };
  for (const Case &c : cases) {
    t.deal.clock.no_terminate_extension = c.extension_off;
    int32_t got = 0;
    EXPECT_EQ(t.run([&] { got = cmo_adjust_terminate_date(&t.deal, c.date, c.unadjusted); }), "");
    EXPECT_EQ(got, c.expected) << c.reason;
  }
  t.deal.clock.no_terminate_extension = 0;
  EXPECT_EQ(t.coupdate(1, 3), 20050627) << "tranche 1's 30 June is held at the termination";
  EXPECT_EQ(t.coupdate(1, 3, 1), 20050630) << "no-adjust leaves the terminate date alone";
  t.deal.clock.terminate_date = 0;
  EXPECT_EQ(t.coupdate(1, 3), 20050630) << "without a terminate date";
}

TEST(TrancheDates, LookUpErrors) {
  struct Case {
    int32_t trno, link_no;
    const char *expected;
    const char *reason;
  };
  const Case cases[] = {
      {3, 7, "Bad tranche# 3 ", "beyond the deal's last tranche"},
      {-2, 7, "Bad tranche# -2 ", "a negative number"},
      {2, 42, "Bad block# 42 ", "the first block link names no block"},
  };
  for (const Case &c : cases) {
    TrancheClock t;
    t.links.back().blk_no = c.link_no;
    EXPECT_EQ(t.run([&] {
      if (trp tr = cm_tr_lookup(&t.deal, c.trno)) cm_tr_first_block(&t.deal, tr);
    }),
              c.expected)
        << c.reason;
  }
  TrancheClock t;
  t.links.back().blk_no = 42;
  EXPECT_EQ(t.run([&] { cm_tr_coupdate(&t.deal, 2, 1, 0); }), "Bad block# 42 ")
      << "cm_tr_coupdate reports the bad block of its tranche";
}

} // namespace
