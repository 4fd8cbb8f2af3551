// The ORIGBAL_REDUCED_TO entries in force: the entry of a date, and the update step in its two
// modes, on a block of 1000 with the schedule 20231225/1000, 20240125/900, 20240325/800 and a
// deal clock paying on the 25th from 20240125 (update month m pays on the 25th of month m).
#include <gtest/gtest.h>

#include "clock/balance_fixture.h"
#include "clock/clock_fixture.h"
#include "clock/origbal_schedule.h"
#include "clock/pbbr_entries.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/teardown.h"

namespace {

struct ScheduleClock : ClockDeal {
  block b;
  pbbrp head = nullptr, at_jan = nullptr, at_mar = nullptr;

  ScheduleClock() : ClockDeal(20240125) {
    b.blk_no = 1;
    b.blk_origbal = 1000.0;
    head = add(20231225, 1000.0);
    at_jan = add(20240125, 900.0);
    at_mar = add(20240325, 800.0);
    deal.items.cmo_blkp_list = &b;
  }
  ~ScheduleClock() {
    deal.items.cmo_blkp_list = nullptr;
    cmo_free_blkp_elements(&deal, &b);
  }
  pbbrp add(int32_t date, double balance) { return append_pbbr_entry(&deal, b, date, balance); }
};

TEST(OrigbalSchedule, EntryInForceAtADate) {
  ScheduleClock d;
  struct Case {
    int32_t date;
    pbbrp ScheduleClock::*expected; // nullptr: no entry
    const char *why;
  } cases[] = {
      {20231224, nullptr, "before the head"},
      {20231225, &ScheduleClock::head, "on the head"},
      {20240124, &ScheduleClock::head, "the day before the first reduction"},
      {20240125, &ScheduleClock::at_jan, "on an entry"},
      {20240225, &ScheduleClock::at_jan, "between entries"},
      {20240324, &ScheduleClock::at_jan, "the day before the last"},
      {20240325, &ScheduleClock::at_mar, "on the last"},
      {20991231, &ScheduleClock::at_mar, "long after the last"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cm_get_pbbrp(&d.deal, &d.b, c.date), c.expected ? d.*c.expected : nullptr) << c.why;
  block none;
  EXPECT_EQ(cm_get_pbbrp(&d.deal, &none, 20240125), nullptr) << "a block without a schedule";
}

TEST(OrigbalSchedule, UpdateDatePointers) {
  struct Case {
    int32_t cdu_date;
    pbbrp ScheduleClock::*cdu;
    pbbrp ScheduleClock::*prev;
    const char *why;
  } cases[] = {
      {20231201, &ScheduleClock::head, nullptr, "pays 20231225; a month before: no entry"},
      {20240101, &ScheduleClock::at_jan, &ScheduleClock::head, "the reduction month"},
      {20240201, &ScheduleClock::at_jan, &ScheduleClock::at_jan, "between reductions"},
      {20240301, &ScheduleClock::at_mar, &ScheduleClock::at_jan, "the second reduction"},
  };
  for (const Case &c : cases) {
    ScheduleClock d;
    cm_apply_block_origbal_reduced_to(&d.deal, c.cdu_date, CMO_PBBR_SET_CDU);
    EXPECT_EQ(d.b.b_pbbr_cdu, c.cdu ? d.*c.cdu : nullptr) << c.why;
    EXPECT_EQ(d.b.b_pbbr_cdu_prev, c.prev ? d.*c.prev : nullptr) << c.why;
    EXPECT_EQ(d.b.b_pbbr_applied, nullptr) << c.why << ": bit 1 alone applies nothing";
    EXPECT_DOUBLE_EQ(d.b.blk_origbal, 1000.0) << c.why;
  }
}

TEST(OrigbalSchedule, OriginalBalanceOncePerBlock) {
  struct Case {
    int32_t first_cdu, second_cdu;
    double origbal;
    const char *why;
  } cases[] = {
      {20240201, 20240301, 900.0, "the first application holds; the second changes nothing"},
      {20240301, 20240101, 800.0, "an earlier update date afterwards changes nothing either"},
      {20231201, 20240301, 1000.0, "the head entry keeps the declared balance"},
  };
  for (const Case &c : cases) {
    ScheduleClock d;
    cm_apply_block_origbal_reduced_to(&d.deal, c.first_cdu, CMO_PBBR_SET_ORIGBAL);
    const pbbrp applied = d.b.b_pbbr_applied;
    cm_apply_block_origbal_reduced_to(&d.deal, c.second_cdu, CMO_PBBR_SET_ORIGBAL);
    EXPECT_EQ(d.b.b_pbbr_applied, applied) << c.why;
    EXPECT_DOUBLE_EQ(d.b.blk_origbal, c.origbal) << c.why;
    EXPECT_EQ(d.b.b_pbbr_cdu, nullptr) << c.why << ": bit 2 alone sets no update pointers";
  }
}

TEST(OrigbalSchedule, ZeroBalanceEntryKeepsTheOriginalBalance) {
  ScheduleClock d;
  pbbrp zero = d.add(20240425, 0.0);
  cm_apply_block_origbal_reduced_to(&d.deal, 20240401, CMO_PBBR_SET_CDU | CMO_PBBR_SET_ORIGBAL);
  EXPECT_EQ(d.b.b_pbbr_applied, zero);
  EXPECT_EQ(d.b.b_pbbr_cdu, zero);
  EXPECT_EQ(d.b.b_pbbr_cdu_prev, d.at_mar);
  EXPECT_DOUBLE_EQ(d.b.blk_origbal, 1000.0) << "only a positive balance replaces it";
}

// The entry one month back is never taken from before the base update's pay date.
TEST(OrigbalSchedule, PreviousEntryNotBeforeTheBase) {
  struct Case {
    int32_t base_cdu, cdu_date;
    pbbrp ScheduleClock::*prev;
    const char *why;
  } cases[] = {
      {20240301, 20240301, &ScheduleClock::at_mar, "a month back is 20240225, before the base"},
      {20240201, 20240301, &ScheduleClock::at_jan, "a month back is the base's pay date"},
      {20231201, 20240101, &ScheduleClock::head, "the base lies further back: no limit"},
  };
  for (const Case &c : cases) {
    ScheduleClock d;
    d.deal.clock.base_cdu_date = c.base_cdu;
    cm_apply_block_origbal_reduced_to(&d.deal, c.cdu_date, CMO_PBBR_SET_CDU);
    EXPECT_EQ(d.b.b_pbbr_cdu_prev, d.*c.prev) << c.why;
  }
}

// The block's original balance for totals: the creation test, the reduced balance at the
// current update, and the FACTOR.
TEST(OrigbalSchedule, BlockOriginalBalance) {
  struct Case {
    int32_t creation, cur_cdu;
    double factor;
    int32_t reduced, ignore_creation, date;
    double expected;
    const char *why;
  } cases[] = {
      {0, 20240201, 1.0, 0, 0, 20240125, 1000.0, "the declared balance"},
      {0, 20240201, 1.0, 1, 0, 20240125, 900.0, "reduced: the entry in force at 20240225"},
      {0, 20240301, 0.5, 1, 0, 20240125, 400.0, "reduced at 20240325, times FACTOR 0.5"},
      {0, 0, 1.0, 1, 0, 20240125, 1000.0, "no current update: the declared balance"},
      {20240301, 20240201, 1.0, 0, 0, 20240125, 0.0, "created after the date"},
      {20240301, 20240201, 1.0, 0, 1, 20240125, 1000.0, "creation ignored"},
      {20240125, 20240201, 1.0, 0, 0, 20240125, 1000.0, "created on the date"},
  };
  for (const Case &c : cases) {
    ScheduleClock d;
    d.b.blk_creation_date = c.creation;
    d.b.blk_factor_kw = c.factor;
    d.deal.clock.cur_cdu_date = c.cur_cdu;
    EXPECT_DOUBLE_EQ(cmo_get_blk_orig_bal(&d.deal, &d.b, c.reduced, c.ignore_creation, c.date),
                     c.expected)
        << c.why;
  }
}

// A tranche whose blocks share one schedule is reduced to zero at the start of the run when
// the entry in force at the current update has balance 0.
TEST(OrigbalSchedule, TrancheReducedToZeroAtStart) {
  struct Case {
    int8_t kind; // t_pbbr_kind
    int32_t cur_cdu;
    int32_t expected;
    const char *why;
  } cases[] = {
      {1, 20240401, 1, "the zero entry of 20240425 is in force"},
      {1, 20240301, 0, "800 is in force"},
      {2, 20240401, 0, "the blocks' schedules differ"},
      {1, 0, 0, "no current update"},
  };
  for (const Case &c : cases) {
    ScheduleClock d;
    d.add(20240425, 0.0);
    trblk link{};
    link.blk = &d.b;
    tranche t;
    t.t_blocks = &link;
    t.t_pbbr_kind = c.kind;
    d.deal.clock.cur_cdu_date = c.cur_cdu;
    EXPECT_EQ(cm_tr_reduced_to_zero_start(&d.deal, &t), c.expected) << c.why;
    t.t_blocks = nullptr;
  }
}

// The tranche-level schedule of a tranche whose two blocks share one schedule (1000 in full and
// 400 at half, reduced by 10% on 20240125 and 20% on 20240325): the head is the tranche's
// original balance 1000 + 200 = 1200 in force from the start, and each later entry keeps its
// pay date, EFFECT date and timing with 1200 times its ratio. The first block's own original
// balance already reduced by the update step does not change the head.
TEST(OrigbalSchedule, TrancheLevelSchedule) {
  BalanceDeal d;
  tranche &t = d.add_tranche();
  block &b1 = d.add_block(t, 1000.0, 850.0);
  block &b2 = d.add_block(t, 400.0, 300.0, 0.0, 0.5);
  for (block *b : {&b1, &b2}) {
    const double orig = b->blk_origbal;
    append_pbbr_entry(&d.deal, *b, 20231225, orig);
    append_pbbr_entry(&d.deal, *b, 20240125, 0.9 * orig, 20240110)->pbbr_timing = 1;
    append_pbbr_entry(&d.deal, *b, 20240325, 0.8 * orig);
  }
  b1.blk_origbal = 800.0;
  t.t_pbbr_kind = 1;
  const pbbrp list = cm_tr_pbbr_list(&d.deal, &t);
  struct Entry {
    int32_t date, effect, timing;
    double balance, ratio;
  } const want[] = {
      {0, 0, 0, 1200.0, 1.0},
      {20240125, 20240110, 1, 1080.0, 0.9},
      {20240325, 0, 0, 960.0, 0.8},
  };
  pbbrp e = list;
  for (const Entry &w : want) {
    ASSERT_NE(e, nullptr) << w.date;
    EXPECT_EQ(e->pbbr_date, w.date);
    EXPECT_EQ(e->pbbr_effect_date, w.effect) << w.date;
    EXPECT_EQ(e->pbbr_timing, w.timing) << w.date;
    EXPECT_NEAR(e->pbbr_balance, w.balance, 1e-9) << w.date;
    EXPECT_NEAR(e->pbbr_ratio, w.ratio, 1e-12) << w.date;
    e = e->pbbr_next;
  }
  EXPECT_EQ(e, nullptr) << "one copy per entry";
  EXPECT_EQ(b1.blk_pbbr_list->pbbr_date, 20231225) << "the block's schedule is left alone";
  EXPECT_EQ(cm_tr_pbbr_list(&d.deal, &t), list) << "built once, then kept";
}

// No tranche-level schedule: differing schedules, no schedule on the first block, no blocks.
TEST(OrigbalSchedule, NoTrancheLevelSchedule) {
  struct Case {
    int8_t kind;
    bool first_has_schedule, with_blocks;
    const char *why;
  } cases[] = {
      {2, true, true, "the blocks' schedules differ"},
      {0, true, true, "no shared schedule"},
      {1, false, true, "the first block has none"},
      {1, true, false, "a tranche without blocks"},
  };
  for (const Case &c : cases) {
    BalanceDeal d;
    tranche &t = d.add_tranche();
    t.t_pbbr_kind = c.kind;
    if (c.with_blocks) {
      block &b = d.add_block(t, 1000.0, 900.0);
      if (c.first_has_schedule) append_pbbr_entry(&d.deal, b, 20231225, 1000.0);
    }
    EXPECT_EQ(cm_tr_pbbr_list(&d.deal, &t), nullptr) << c.why;
    EXPECT_EQ(t.t_pbbr_list, nullptr) << c.why;
  }
}

} // namespace
