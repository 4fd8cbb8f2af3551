// Balance totals, tranche and block original balances and the price/yield factor.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "clock/balance_fixture.h"
#include "clock/origbal_schedule.h"
#include "clock/tranche_balances.h"
#include "support/taking_trap.h"

namespace {

// Five tranches, each showing one rule of the totals; the current date is 20240325.
//   0 the undeclared residual: block (50, current 40, latest update 45)
//   1 two blocks: (1000, 600, 700) and (500, 500, 500) created on 20240601
//   2 excluded from credit support: (300, 100, 150) with FACTOR 2
//   3 an IO tranche: a notional block (2000, 1200, 1300)
//   4 OUTSIDE_OF_DEAL, half of a block (80, 70, 75)
struct TotalsDeal : BalanceDeal {
  TotalsDeal() {
    deal.curdate = 20240325;
    add(add_tranche(0), 50, 40, 45);
    tranche &t1 = add_tranche();
    add(t1, 1000, 600, 700);
    add(t1, 500, 500, 500).blk_creation_date = 20240601;
    tranche &t2 = add_tranche();
    t2.t_cs_flags = 1;
    add(t2, 300, 100, 150).blk_factor_kw = 2.0;
    add(add_tranche(), 2000, 1200, 1300).blk_notional = 1;
    tranche &t4 = add_tranche();
    t4.t_outside_of_deal = 1;
    add(t4, 80, 70, 75, 0.5);
  }
  // Adds a block with no coupon and sets its latest-update balance apart from the current one, so
  // that a total taken on the wrong basis shows up as a different number.
  block &add(tranche &t, double orig, double cur, double latest, double share = 1.0) {
    block &b = add_block(t, orig, cur, 0.0, share);
    b.blk_latest_bal = latest;
    return b;
  }
};

// A tranche's own figure is listed even where the deal total leaves it out. On the current basis
// the list is 40, 1100, 100, 1200, 35, but the total is 1100 + 100 = 1200, without the residual,
// the IO tranche and the outside one. The unsupported part is the amount of tranche 2, which the
// total still includes.
TEST(BalanceTotals, EachBasisWithPerTrancheListsAndPairs) {
  struct Case {
    int32_t basis;
    std::vector<double> per_tranche;
    double total, unsupported;
    size_t slot;
    const char *why;
  } cases[] = {
      {CMO_BALS_ISSUE, {50, 1500, 300, 2000, 40}, 1500 + 300, 300, 0, "originals"},
      {CMO_BALS_BASE_CDU, {45, 1200, 150, 1300, 37.5}, 1200 + 150, 150, 1, "base is the latest"},
      {CMO_BALS_LATEST_CDU, {45, 1200, 150, 1300, 37.5}, 1200 + 150, 150, 2, "latest update"},
      {CMO_BALS_CURRENT, {40, 1100, 100, 1200, 35}, 1100 + 100, 100, 3, "current"},
      {CMO_BALS_ISSUED_BY_NOW, {50, 1000, 600, 2000, 40}, 1000 + 600, 600, 4,
       "the later block counts 0, FACTOR 2 doubles"},
  };
  for (const Case &c : cases) {
    TotalsDeal d;
    // The lists start at 9, a value no case expects, so an entry that was not written would fail
    // the comparison.
    std::vector<int32_t> marks(5, 9);
    std::vector<double> bals(5, 9.0);
    const double got = cmo_calc_bals(&d.deal, CMO_BALS_PER_TRANCHE | CMO_BALS_DEAL_PAIR, c.basis,
                                     marks.data(), bals.data());
    EXPECT_DOUBLE_EQ(got, c.total) << c.why;
    // A mark of 1 does not mean that the balance is in the total: the IO tranche is marked 1 and
    // adds nothing. The residual and the OUTSIDE_OF_DEAL tranche are marked 0.
    EXPECT_EQ(marks, (std::vector<int32_t>{0, 1, 1, 1, 0})) << c.why;
    EXPECT_EQ(bals, c.per_tranche) << c.why;
    // The five bases write to separate slots, so a total on one basis does not replace that of
    // another.
    EXPECT_DOUBLE_EQ(d.deal.clock.bal_totals.total[c.slot], c.total) << c.why;
    EXPECT_DOUBLE_EQ(d.deal.clock.bal_totals.unsupported[c.slot], c.unsupported) << c.why;
  }
}

TEST(BalanceTotals, OriginalsFilledAndPairsOnlyWhenAsked) {
  TotalsDeal d;
  // The -1 is a sentinel: the call below computes a current total, yet this entry must come
  // through unchanged.
  d.deal.clock.bal_totals.unsupported[3] = -1.0;
  EXPECT_DOUBLE_EQ(cmo_calc_bals(&d.deal, 0, CMO_BALS_CURRENT, nullptr, nullptr), 1200.0);
  EXPECT_EQ(d.deal.clock.bal_totals.unsupported[3], -1.0) << "no flag 8: the pair is not kept";
  EXPECT_EQ(d.tranches[1].t_origbal, 0.0) << "no flag 2: originals untouched";

  // Originals can be filled on the issue basis; the refusal test below shows flag 2 turned down
  // with the current basis.
  cmo_calc_bals(&d.deal, CMO_BALS_FILL_ORIGBALS | CMO_BALS_DEAL_PAIR, CMO_BALS_ISSUE, nullptr,
                nullptr);
  const double origs[] = {50, 1500, 300, 2000, 40};
  for (size_t n = 0; n < 5; ++n) EXPECT_DOUBLE_EQ(d.tranches[n].t_origbal, origs[n]) << n;
  // The deal's original is 1500 + 300. The other tranches have their own t_origbal filled, 50,
  // 2000 and 40, but are not part of this sum.
  EXPECT_DOUBLE_EQ(d.deal.clock.bal_totals.deal_orig_bal, 1800.0);
}

TEST(BalanceTotals, RefusedCombinations) {
  struct Case {
    int32_t flags, basis;
    bool older_base;
    const char *message;
  } cases[] = {
      {0, 3, false, "Balance totals basis 3 is not supported yet"},
      {64, CMO_BALS_ISSUE, false, "Balance totals flags 64 is not supported yet"},
      {CMO_BALS_FILL_ORIGBALS, CMO_BALS_CURRENT, false,
       "Balance totals flags 2 with basis 16 is not supported yet"},
      {0, CMO_BALS_BASE_CDU, true,
       "Balance totals of a base update before the latest update is not supported yet"},
  };
  for (const Case &c : cases) {
    TotalsDeal d;
    // A base update older than the latest one is refused, while the earlier totals test, which
    // leaves both dates unset, gets the latest balances for the base.
    if (c.older_base) {
      d.deal.clock.base_cdu_date = 20240101;
      d.deal.clock.latest_cdu_date = 20240301;
    }
    EXPECT_NE(d.run([&] { cmo_calc_bals(&d.deal, c.flags, c.basis, nullptr, nullptr); })
                  .find(c.message),
              std::string::npos)
        << c.message;
  }
}

TEST(BalanceTotals, RefusalComesBackWithoutWriting) {
  TotalsDeal d;
  TakingTrap trap(&d.deal);
  std::vector<int32_t> marks(5, 9);
  std::vector<double> bals(5, 9.0);
  d.deal.clock.bal_totals.total[3] = -1.0;
  // The message names the whole flag word, not just the unknown bit: 64 plus 32 for the
  // per-tranche lists gives 96. The check comes before the first write, so a caller that returns
  // from the error finds its lists and the kept totals as they were, and gets 0.
  EXPECT_EQ(cmo_calc_bals(&d.deal, CMO_BALS_PER_TRANCHE | 64, CMO_BALS_CURRENT, marks.data(),
                          bals.data()),
            0.0);
  EXPECT_TRUE(trap.took("Balance totals flags 96 is not supported yet"));
  EXPECT_EQ(marks, std::vector<int32_t>(5, 9)) << "the lists are left alone";
  EXPECT_EQ(d.deal.clock.bal_totals.total[3], -1.0) << "and the totals too";
  EXPECT_EQ(cmo_calc_bals(&d.deal, 0, 7, nullptr, nullptr), 0.0);
  EXPECT_TRUE(trap.took("Balance totals basis 7 is not supported yet"));
}

TEST(BalanceTotals, LatestUpdateBalancesAreKept) {
  TotalsDeal d;
  // Copies the current balances over the latest ones. Before the call this basis would give 700 +
  // 500 + 150 = 1350; afterwards it gives 600 + 500 + 100 = 1200.
  cm_keep_latest_cdu_bals(&d.deal);
  EXPECT_DOUBLE_EQ(cmo_calc_bals(&d.deal, 0, CMO_BALS_LATEST_CDU, nullptr, nullptr), 1200.0)
      << "the current balances once the latest update is read";
}

// A tranche of block 1 (1000, current 850) reduced to 900 on 20240125 and 800 on 20240325, and
// half of block 2 (400, current 300) without a schedule.
TEST(TrancheOrigBal, ReducedToAtADate) {
  // The last entry dated on or before the asked date decides, the date itself included: 20240201
  // takes the 900 of 20240125, and 20240325 already takes 800. Block 2 has no schedule and adds
  // half of its 400 each time.
  struct Case {
    int32_t date;
    double expected;
    const char *why;
  } cases[] = {
      {0, 1000 + 200, "no date: the originals"},
      {20231201, 1000 + 200, "before the schedule's first entry"},
      {20240201, 900 + 200, "after the first reduction"},
      {20240325, 800 + 200, "on the second"},
  };
  for (const Case &c : cases) {
    BalanceDeal d;
    tranche &t = d.add_tranche();
    block &b = d.add_block(t, 1000.0, 850.0);
    d.add_block(t, 400.0, 300.0, 0.0, 0.5);
    d.reduce_to(b, 20231225, 1000.0);
    d.reduce_to(b, 20240125, 900.0);
    d.reduce_to(b, 20240325, 800.0);
    double cur = 0.0;
    EXPECT_DOUBLE_EQ(cm_get_tr_orig_bal(&d.deal, &t, 1, c.date, c.date, &cur), c.expected)
        << c.why;
    // The current balance does not depend on the date asked for: 850 + 0.5 x 300 in each case.
    EXPECT_DOUBLE_EQ(cur, 850.0 + 150.0) << c.why;
  }
}

// Block of 1000 reduced to 900 on 20240125; the deal's state is at the update of February 2024,
// which pays on 20240225.
TEST(BlockOrigBal, CreationReducedBaseAndFactor) {
  // A block created after the asked date counts 0 unless the creation test is off; the date itself
  // is still in time, and a creation date of 0 sets no limit. FACTOR is applied last, to the
  // reduced or the plain original: 900 x 0.5 = 450 and 1000 x 0.5 = 500.
  struct Case {
    int32_t creation, reduced_base, ignore_creation;
    double factor;
    int32_t cur_cdu;
    double expected;
    const char *why;
  } cases[] = {
      {20240301, 0, 0, 1.0, 20240201, 0.0, "created after the date"},
      {20240301, 0, 1, 1.0, 20240201, 1000.0, "creation test off"},
      {20240201, 0, 0, 1.0, 20240201, 1000.0, "created on the date"},
      {0, 1, 0, 1.0, 20240201, 900.0, "the reduced base at the current update"},
      {0, 1, 0, 0.5, 20240201, 450.0, "times FACTOR"},
      {0, 0, 0, 0.5, 20240201, 500.0, "FACTOR on the original"},
      {0, 1, 0, 1.0, 0, 1000.0, "no current update: the original"},
  };
  for (const Case &c : cases) {
    BalanceDeal d;
    block &b = d.add_block(d.add_tranche(), 1000.0, 700.0);
    d.reduce_to(b, 20231225, 1000.0);
    d.reduce_to(b, 20240125, 900.0);
    b.blk_creation_date = c.creation;
    b.blk_factor_kw = c.factor;
    d.deal.clock.cur_cdu_date = c.cur_cdu;
    // The asked date is the update date 20240201. The reduction of 20240125 lies before the
    // payment of that update, so 900 is the base, but with no current update in the clock the
    // schedule is not used.
    EXPECT_DOUBLE_EQ(cmo_get_blk_orig_bal(&d.deal, &b, c.reduced_base, c.ignore_creation, 20240201),
                     c.expected)
        << c.why;
  }
}

// The tranche's original is used from 0.0005 upwards, even when a far larger price/yield original
// is there: 100 / 0.0005 = 200000, not 100 / 500. Below that the price/yield original is tried,
// and if it is too small as well the factor is 0 rather than a division by almost nothing.
TEST(TranchePyFactor, CurrentOverOriginalOrThePriceYieldBalance) {
  struct Case {
    double orig, py_orig, bal, expected;
    const char *why;
  } cases[] = {
      {1000.0, 0.0, 250.0, 0.25, "current over original"},
      {0.0004, 500.0, 100.0, 0.2, "no original: over the price/yield original"},
      {0.0004, 0.0001, 100.0, 0.0, "neither: 0"},
      {0.0005, 500.0, 100.0, 200000.0, "0.0005 is an original"},
  };
  for (const Case &c : cases) {
    BalanceDeal d;
    tranche &t = d.add_tranche();
    t.t_origbal = c.orig;
    t.t_orig_py_bal = c.py_orig;
    t.t_bal = c.bal;
    EXPECT_DOUBLE_EQ(cm_calc_tranche_py_factor(&d.deal, &t), c.expected) << c.why;
    // The factor is stored on the tranche as well as returned, the 0 included.
    EXPECT_DOUBLE_EQ(t.t_factor, c.expected) << c.why;
  }
}

// Notional balances on the current date 20240325: tranche 1 (original 200) of block 1
// (200, current 100); blocks 2 (60, 30) and 3 (20, 10) of tranche 2; the notional block 4 of
// tranche 3 (original 50, current 45), and schedule 1 "S1": 50 to 20240125, 40 to 20240225,
// 30 to 20240325, 20 to 20240425.
struct NotionalDeal : BalanceDeal {
  cmo_sched sched;
  block *n = nullptr;
  NotionalDeal() {
    deal.curdate = 20240325;
    add_tranche(0);
    tranche &t1 = add_tranche();
    t1.t_origbal = 200.0;
    add_block(t1, 200.0, 100.0);
    tranche &t2 = add_tranche();
    add_block(t2, 60.0, 30.0);
    add_block(t2, 20.0, 10.0);
    tranche &t3 = add_tranche();
    // The schedule message quotes this name, so the text expected further down depends on it.
    std::strcpy(t3.t_name.text, "IO");
    n = &add_block(t3, 50.0, 45.0);
    sched.s_no = 1;
    std::strcpy(sched.s_name.text, "S1");
    // Dates and values are matched by index and must stay equally long. The four different values
    // tell which month was read.
    sched.s_dates = {20240125, 20240225, 20240325, 20240425};
    sched.s_values = {50.0, 40.0, 30.0, 20.0};
    deal.items.schedules = &sched;
    deal.items.n_schedules = 1;
    n->blk_notional_sched = 1;
  }
  // The deal and its block point at things they do not own: the schedule inside this fixture, a
  // static list of block numbers and a test's local char. They are let go here, before the base
  // takes the deal down.
  ~NotionalDeal() {
    deal.items.schedules = nullptr;
    n->blk_notional_list = nullptr;
    n->blk_notional_end = nullptr;
  }
};

TEST(NotionalBalance, ByKind) {
  // The list carries no count; -1 ends it.
  static int32_t blocks_2_3[] = {2, 3, -1};
  // WITH scales the block's own original of 50 by the reference's current over original, while
  // COUPON_BAL takes the reference's balance as it is. For blocks 2 and 3 the sums are 30 + 10 =
  // 40 and 60 + 20 = 80, so prorating gives 50 x 40 / 80 = 25 and not prorating gives 40. For a
  // schedule, asking at the beginning moves the date a month back and BEGIN a month on, so both
  // together cancel and give the 30 of the current date.
  struct Case {
    int32_t kind, with, prorate, begin;
    int32_t ref;      // blk_notional_group: the one reference; -1 the list of blocks 2 and 3
    uint8_t sched_begin; // NOTIONAL WITH SCHEDULE BEGIN
    double expected;
    const char *why;
  } cases[] = {
      {0, 1, 1, 0, 0, 0, 45.0, "NO: the block's own balance"},
      {4, 0, 1, 1, 0, 0, 45.0, "RULES: the block's own balance, at the beginning too"},
      {2, 1, 1, 0, 1, 0, 25.0, "WITH TRANCHE 1: 50 x 100 / 200"},
      {2, 0, 1, 0, 1, 0, 100.0, "COUPON_BAL TRANCHE 1: its balance"},
      {3, 1, 1, 0, 2, 0, 25.0, "WITH BLOCK 2: 50 x 30 / 60"},
      {3, 1, 1, 0, -1, 0, 25.0, "WITH BLOCK 2 3 prorated: 50 x 40 / 80"},
      {3, 1, 0, 0, -1, 0, 40.0, "WITH BLOCK 2 3 not prorated: the sum"},
      {3, 0, 1, 0, -1, 0, 40.0, "COUPON_BAL BLOCK 2 3: the sum"},
      {6, 1, 1, 0, 0, 0, 30.0, "SCHEDULE at the current date"},
      {6, 1, 1, 1, 0, 0, 40.0, "SCHEDULE at the beginning: a month earlier"},
      {6, 1, 1, 0, 0, 1, 20.0, "SCHEDULE BEGIN: a month later"},
      {6, 0, 1, 1, 0, 1, 30.0, "SCHEDULE BEGIN at the beginning: the current date"},
  };
  for (const Case &c : cases) {
    NotionalDeal d;
    // With -1 the group number names no block and the list decides; otherwise the list stays null
    // and the single number is the reference.
    d.n->blk_notional_group = c.ref;
    d.n->blk_notional_list = c.ref < 0 ? blocks_2_3 : nullptr;
    d.n->blk_notional_sched_begin = c.sched_begin;
    EXPECT_DOUBLE_EQ(cm_notional_blkbal2(&d.deal, d.n, c.with, c.prorate, c.begin, c.kind),
                     c.expected)
        << c.why;
    // The call is not a pure query: it overwrites the block's accruing balance with its result, so
    // its callers must expect that field to change.
    EXPECT_DOUBLE_EQ(d.n->blk_accr_bal, c.expected) << c.why << ": kept as the accruing balance";
  }
}

// The block's own kind: NOTIONAL WITH reads blk_notional, COUPON_BAL blk_cpnbal_notional.
TEST(NotionalBalance, OwnKind) {
  // Passing -1 as the kind makes the call read the block's own field, and the WITH argument picks
  // which one. The two fields are set to different kinds here, so reading the wrong one would swap
  // 30 and 100.
  NotionalDeal d;
  d.n->blk_notional = 6;
  d.n->blk_cpnbal_notional = 2;
  d.n->blk_notional_group = 1;
  EXPECT_DOUBLE_EQ(cm_notional_blkbal2(&d.deal, d.n, 1, 1, 0, -1), 30.0) << "the schedule";
  EXPECT_DOUBLE_EQ(cm_notional_blkbal2(&d.deal, d.n, 0, 1, 0, -1), 100.0) << "tranche 1";
}

// A schedule that does not start at the block's original balance is reported at check grade 1
// and above, and its value is still the notional; below grade 1 nothing is said.
TEST(NotionalBalance, ScheduleStartingOffTheOriginal) {
  struct Case {
    int32_t level;
    double origbal;
    bool reported;
  } cases[] = {{1, 60.0, true}, {0, 60.0, false}, {1, 50.0, false}};
  for (const Case &c : cases) {
    NotionalDeal d;
    // Only the comparison with the schedule's first value of 50 sees this change. The notional
    // itself comes straight from the schedule, which is why 30 is expected for an original of 60
    // too.
    d.n->blk_origbal = c.origbal;
    d.err()->errchk_level = c.level;
    TakingTrap trap(&d.deal, true);
    EXPECT_DOUBLE_EQ(cm_notional_blkbal2(&d.deal, d.n, 1, 1, 0, 6), 30.0) << c.level;
    EXPECT_EQ(trap.took("Deal TESTDEAL, schedule S1 has starting value of 50.00 != tranche IO "
                        "block's orig bal of 60.00"),
              c.reported)
        << c.level << " " << c.origbal;
  }
}

// What a notional cannot give yet, and a schedule number outside the parsed schedules.
TEST(NotionalBalance, Refused) {
  // A block with a limit formula is handled as kind 5 even when kind 6 is asked for, so the
  // message names 5. Schedule 2 fails because the deal has one schedule, number 1.
  struct Case {
    int32_t kind, sched;
    bool limit; // a BALANCE_LIMIT formula
    const char *message;
  } cases[] = {
      {1, 1, false, "Notional balance of kind 1 is not supported yet"},
      {5, 1, false, "Notional balance of kind 5 is not supported yet"},
      {9, 1, false, "Notional balance of kind 9 is not supported yet"},
      {6, 1, true, "Notional balance of kind 5 is not supported yet"},
      {6, 2, false, "Bad schedule # 2."},
  };
  for (const Case &c : cases) {
    NotionalDeal d;
    char limit = 0; // a formula is only looked at for being there
    d.n->blk_notional_sched = c.sched;
    if (c.limit) d.n->blk_notional_end = &limit;
    TakingTrap trap(&d.deal);
    // After the trap takes the error the call returns 0, which a caller must not read as a
    // notional that has paid down.
    EXPECT_DOUBLE_EQ(cm_notional_blkbal2(&d.deal, d.n, 1, 1, 0, c.kind), 0.0) << c.message;
    EXPECT_TRUE(trap.took(c.message)) << c.message;
  }
}

} // namespace
