// The clock set-up functions and the clock's states: the absolute clock information from the
// first block, the collateral clock, block and tranche settlement clocks, the settlement reset,
// cm_date0 / cm_date1 / cm_next_month, and the termination and reinvestment end dates with their
// hand-over to a child deal.
#include <gtest/gtest.h>

#include <string>

#include "clock/block_dates.h"
#include "clock/deal_clock.h"
#include "clock/clock_fixture.h"

namespace {

// Each test builds a deal in memory, writes the clock inputs by hand, calls one of the set-up or
// stepping functions and checks the fields it leaves behind. The absolute clock comes first,
// because the collateral, settlement and state functions read the anchor and the months per period
// from it. A ClockDeal built from a date has already run that step; one built without arguments
// has not, so a test can still change inputs before calling it. Later inputs such as the start
// period are written between the two steps. Case tables carry a reason that is printed when a
// check fails.
TEST(ClockSetup, AbsoluteClockFromTheFirstBlock) {
  ClockDeal t;
  block b;
  b.blk_base_stage.stage_nextpay = 20050325;
  // The list takes the address of the test's own block. With no first pay date on the clock
  // itself, this block is where the set-up finds one.
  t.deal.items.cmo_blkp_list = &b;
  // Zero in both fields means that nothing was given, so the set-up has to supply the 1 expected
  // below for each.
  t.deal.clock.clock_months = 0;
  t.deal.clock.dci.dci_freq = 0;
  // A second segment from period 7 with rules every 6 periods. At one month per period the primary
  // segment gives 1 month and this one 6, which is why the primary frequency stays 1 while the
  // last and the largest become 6.
  auto seg = std::make_unique<deal_clock_info>();
  seg->dci_start_per = 7;
  seg->dci_freq = 6;
  t.deal.clock.dci.dci_next = std::move(seg);
  cm_setup_deal_abs_clock_info(&t.deal);
  const cmo_clock &c = t.deal.clock;
  EXPECT_EQ(c.curper_anchor_date, 20050325) << "the first block's NEXT date is period 1";
  EXPECT_EQ(c.first_paydate, 20050325);
  EXPECT_EQ(c.first_pay_per, 1);
  EXPECT_EQ(t.deal.deal_payday, 25);
  EXPECT_EQ(c.clock_info_kind, CMO_CLOCK_INFO_DEFAULT);
  EXPECT_EQ(c.explicit_paydd, 0) << "no DEAL_FIRSTPAY_DATE";
  EXPECT_EQ(c.clock_months, 1) << "defaulted";
  EXPECT_EQ(c.dci.dci_freq, 1) << "defaulted";
  EXPECT_EQ(c.dci.dci_start_per, 1);
  EXPECT_EQ(c.dci.dci_first_payrule_per, 1);
  EXPECT_EQ(c.clock_payrule_freq, 1);
  EXPECT_EQ(c.last_payrule_freq, 6);
  EXPECT_EQ(c.max_clock_months, 6);
  EXPECT_EQ(c.coll_payday, 1);
  EXPECT_EQ(c.abs_clock_set, 1);

  ClockDeal explicit_clock(20050415, 3, 2);
  EXPECT_EQ(explicit_clock.deal.clock.explicit_paydd, 1);
  EXPECT_EQ(explicit_clock.deal.clock.clock_payrule_freq, 6) << "FREQ 2 of 3-month periods";
}

// FREQ counts periods and is read as any integer; its length in months must still be a number.
TEST(ClockSetup, PayRuleFrequencyBeyondTheMonthRange) {
  // The product of months per period and FREQ must fit in 32 signed bits, whose largest value is
  // 2147483647. 12 times 178956970 is 2147483640 and fits; one period more gives 2147483652 and
  // does not. In the third case the primary segment is only 3 months long, so the refusal has to
  // come from the segment that starts in period 7.
  struct Case {
    int32_t months, freq, segment_freq;
    bool refused;
    const char *reason;
  } cases[] = {
      {12, 178956970, 1, false, "2147483640 months still count"},
      {12, 178956971, 1, true, "the primary segment's months overflow"},
      {3, 1, 2147483647, true, "a named segment's months overflow"},
  };
  for (const Case &c : cases) {
    ClockDeal t;
    t.deal.clock.clock_first_paydate = 20050415;
    t.deal.clock.clock_months = c.months;
    t.deal.clock.dci.dci_freq = c.freq;
    auto seg = std::make_unique<deal_clock_info>();
    seg->dci_start_per = 7;
    seg->dci_freq = c.segment_freq;
    t.deal.clock.dci.dci_next = std::move(seg);
    // The deal was built without a date, so the set-up runs for the first time here, inside the
    // shell, and a refusal comes back as text.
    const std::string message = t.run([&] { cm_setup_deal_abs_clock_info(&t.deal); });
    // One comparison serves both outcomes: the text must be present when the case is refused and
    // absent when it is accepted. Only this part of the message is pinned, so the rest may vary.
    EXPECT_EQ(message.find("bad DEAL_CLOCK: FREQ") != std::string::npos, c.refused)
        << c.reason << ": " << message;
  }
}

TEST(ClockSetup, CollateralClock) {
  ClockDeal t;
  cmo_clock &c = t.deal.clock;
  c.clock_first_paydate = 20050125;
  // The collateral first pays on 1 December and the deal on 25 January, a lag of one month. With
  // the start period paying in May, collateral period 1 is April's payment and period 0 March's,
  // which gives the base date expected below.
  c.cci.cci_first_paydate = 20041201;
  cm_setup_deal_abs_clock_info(&t.deal);
  c.startper = 5;
  c.latest_cdu_date = 20050601;
  c.base_cdu_date = 20050401;
  // Both lists are filled beforehand to show that the set-up empties them. Dates kept for
  // collateral periods belong to one start period and would be wrong after it moves.
  c.coll_paydates = {0, 20041201};
  c.determ_dates = {0, 20041215};
  cm_setup_coll_clock_info(&t.deal);
  EXPECT_EQ(c.coll_per1_paydate, 20050525) << "the start period's pay date";
  EXPECT_EQ(c.coll_base_paydate, 20050301) << "collateral period 0 pays in March";
  EXPECT_EQ(c.cci.cci_first_per, 1) << "the first collateral payment goes out in period 1";
  EXPECT_EQ(c.allowed_extension, 3) << "5 - 1 - 1";
  EXPECT_EQ(c.cdu_months_after_base, 2);
  EXPECT_TRUE(c.coll_paydates.empty());
  EXPECT_TRUE(c.determ_dates.empty());
}

// 30/360 days of the deal (diff_yyyymmdd): 25 February to 10 March is 15 days.
TEST(ClockSetup, BlockSettlementClocks) {
  ClockDeal t(20050125);
  struct Case {
    int32_t first, settle, settle_per, paydate, to_next, accrual, accrued;
    const char *reason;
  };
  // The days to the next payment are calendar days, while the accrual and accrued days are 30/360,
  // so the two parts need not add up to the whole. In the second case 20 March to 15 April is 26
  // calendar days, and 15 to 20 March is 5 accrued days, together 31 against an accrual of 30. The
  // settlement period there is still 3, the deal's own period paying on 25 March, although the
  // block next pays in April. In the third case accrual runs from 25 December, a month before the
  // first payment, so 1 January has 6 days accrued.
  const Case cases[] = {
      {20050125, 20050310, 3, 20050325, 15, 30, 15, "monthly on the 25th"},
      {20050115, 20050320, 3, 20050415, 26, 30, 5, "paid on the 15th before settlement"},
      {20050125, 20050101, 1, 20050125, 24, 30, 6, "settling before the first pay date"},
  };
  for (const Case &c : cases) {
    block b;
    b.blk_base_stage.stage_nextpay = c.first;
    // The block gets its absolute clock from its own first date, which may differ from the deal's,
    // before the settlement figures are asked for.
    cm_setup_block_abs_clock_info(&t.deal, &b);
    cm_setup_block_settle_clock_info(&t.deal, &b, c.settle);
    EXPECT_EQ(b.b_settle_per, c.settle_per) << c.reason;
    EXPECT_EQ(b.b_settle_paydate, c.paydate) << c.reason;
    EXPECT_EQ(b.b_days_to_next_pay, c.to_next) << c.reason;
    EXPECT_EQ(b.b_accrual_days, c.accrual) << c.reason;
    EXPECT_EQ(b.b_days_accrued, c.accrued) << c.reason;
  }
}

// A block without a FREQ of its own pays every period before its stages: a WHEN stage's FREQ 3
// raises the block's interval to 3 while the block is parsed, but the base stage's grid is
// monthly. Without stages a base stage without FREQ pays every period too: no FREQ means every
// period whatever interval the block holds.
TEST(ClockSetup, ABlockWithoutFreqPaysEveryPeriodBeforeItsStages) {
  ClockDeal t(20050125);
  struct Case {
    uint8_t base_freq; // 0: no frequency at all; 1: the block keywords' default
    bool when_stage;   // a WHEN stage with FREQ 3
    const char *pays;  // periods 1 to 4: 1 pays
    const char *reason;
  };
  const Case cases[] = {
      {0, true, "1111", "no frequency: every period, not the WHEN stage's quarterly grid"},
      {1, true, "1111", "the keywords' monthly default"},
      {0, false, "1111", "no stages: every period too, not the block's interval of 3"},
  };
  // Its address merely serves as a pointer that is not null; no expression stands behind it.
  char when_mark = 0;
  for (const Case &c : cases) {
    block b;
    stage when;
    when.stage_freq = 3;
    when.stage_when_expr = reinterpret_cast<exprp>(&when_mark); // only compared with NULL here
    b.blk_base_stage.stage_nextpay = 20050125;
    b.blk_base_stage.stage_freq = c.base_freq;
    // Set in every case, stages or not. A pay test that used this interval would give 1001 over
    // the four periods, since only 1 and 4 lie on a quarterly grid from period 1.
    b.blk_cur_freq = 3;
    if (c.when_stage) b.blk_base_stage.stage_next = &when;
    EXPECT_EQ(t.run([&] { cm_setup_block_abs_clock_info(&t.deal, &b); }), "") << c.reason;
    std::string pays;
    for (int32_t p = 1; p <= 4; ++p) pays += cm_is_block_nominal_pay_per(&t.deal, &b, p) ? '1' : '0';
    EXPECT_EQ(pays, c.pays) << c.reason;
    // Both pointers lead to locals of this test, so they are cleared before the block and the
    // stage go out of scope and nothing can follow them.
    when.stage_when_expr = nullptr;
    b.blk_base_stage.stage_next = nullptr;
  }
}

TEST(ClockSetup, TrancheSettlementClocks) {
  ClockDeal t(20050125);
  t.deal.settle_date = 20050310;
  t.deal.clock.endper = 360;
  block b;
  b.blk_no = 1;
  b.blk_base_stage.stage_nextpay = 20050125;
  cm_setup_block_abs_clock_info(&t.deal, &b);
  t.deal.items.cmo_blkp_list = &b;
  // The link carries only the block's number, so the block must already be in the deal's list when
  // the tranche is set up.
  trblk link;
  link.blk_no = 1; // looked up by number
  tranche with_block;
  with_block.t_blocks = &link;
  cm_setup_tr_settle_clock_info(&t.deal, &with_block);
  EXPECT_EQ(with_block.t_settle_per, 3);
  EXPECT_EQ(with_block.t_days_to_next_pay, 15);
  EXPECT_EQ(with_block.t_accrual_days, 30);
  EXPECT_EQ(with_block.t_days_accrued, 15);
  // Both ends count: periods 3 to 360 are 360 - 3 + 1 = 358.
  EXPECT_EQ(with_block.t_n_cf_pers, 358);
  EXPECT_EQ(with_block.t_last_cf_per, 360);
  EXPECT_EQ(with_block.t_maturity_pers, 358) << "no legal maturity";

  // A tranche without blocks takes its settlement period and next pay date from the deal. No block
  // supplies an accrual, so its accrual days stay 0. January 2035 is 360 months after the anchor
  // month, hence period 361, and 361 - 3 + 1 gives 359.
  tranche bare;
  bare.t_legal_maturity = 20350125;
  cm_setup_tr_settle_clock_info(&t.deal, &bare);
  EXPECT_EQ(bare.t_settle_per, 3);
  EXPECT_EQ(bare.t_days_to_next_pay, 15) << "calendar days to the deal's next pay date";
  EXPECT_EQ(bare.t_accrual_days, 0);
  EXPECT_EQ(bare.t_maturity_pers, 359) << "periods 3 to 361";
}

TEST(ClockSetup, SettlementReset) {
  struct Case {
    int32_t settle, latest, settle_per, base, startper;
    const char *reason;
  };
  // The base update is the month of the last pay date on or before settlement, capped by the
  // latest update, and the start period is the one after it. Settling on 10 March looks back to 25
  // February, so the base is February and the start period 3; with January as the latest update
  // they fall to January and 2. Settling on 25 March itself counts that payment as made, so the
  // next one, period 4, is both the settlement and the start period.
  const Case cases[] = {
      {20050310, 20050601, 3, 20050201, 3, "the update of the pay date before settlement"},
      {20050310, 20050101, 3, 20050101, 2, "never after the latest update"},
      {20050325, 20050601, 4, 20050301, 4, "settling on a pay date"},
  };
  for (const Case &c : cases) {
    ClockDeal t(20050125);
    t.deal.settle_date = c.settle;
    t.deal.clock.latest_cdu_date = c.latest;
    cm_reset_settle_info(&t.deal);
    EXPECT_EQ(t.deal.clock.settle_per, c.settle_per) << c.reason;
    EXPECT_EQ(t.deal.clock.base_cdu_date, c.base) << c.reason;
    EXPECT_EQ(t.deal.clock.startper, c.startper) << c.reason;
    EXPECT_EQ(t.deal.clock.coll_per1_paydate, cm_curper_to_deal_paydate(&t.deal, c.startper))
        << c.reason << ": the collateral clock follows";
  }
}

TEST(ClockSetup, SettlementFirstAndNextPeriods) {
  // The settlement state: the period before the start (5) while the collateral's first period
  // lies at or after it, else the collateral's first period; the settlement period plays no part.
  struct Case {
    int32_t collat_first_per, settle_per, curper;
    const char *reason;
  };
  const Case cases[] = {
      {6, 0, 4, "collateral lag -2: the start period minus 1"},
      {4, 6, 4, "no collateral lag, a later settlement period: the start period minus 1"},
      {2, 5, 2, "collateral lag 2: the collateral's first period"},
  };
  for (const Case &c : cases) {
    ClockDeal t(20050125);
    t.deal.clock.startper = 5;
    t.deal.clock.settle_per = c.settle_per;
    t.deal.clock.cci.cci_first_per = c.collat_first_per;
    // The collateral set-up is not run here, so the test fills in the extension by the same rule:
    // start period minus 1 minus the collateral's first period. The three cases give -2, 0 and 2,
    // and only the positive one moves the state back, from period 4 to 2.
    t.deal.clock.allowed_extension = 5 - 1 - c.collat_first_per;
    EXPECT_EQ(cm_settlement_state_per(&t.deal), c.curper) << c.reason;
    cm_date0(&t.deal);
    EXPECT_EQ(t.deal.curper, c.curper) << c.reason;
    EXPECT_EQ(t.deal.curdate, cm_curper_to_deal_paydate(&t.deal, c.curper)) << c.reason;
    // Collateral periods count from 1 at the start period 5, so the difference is 4: period 4 is
    // collateral period 0, and period 2 is -2.
    EXPECT_EQ(t.deal.clock.collatper, c.curper - 4) << c.reason;
    EXPECT_EQ(t.deal.clock.run_per, c.curper - 4) << c.reason;
  }

  ClockDeal t(20050125);
  t.deal.clock.startper = 5;
  cm_date1(&t.deal);
  EXPECT_EQ(t.deal.curper, 5);
  EXPECT_EQ(t.deal.curdate, 20050525);
  EXPECT_EQ(t.deal.clock.collatper, 1);
  EXPECT_EQ(t.deal.clock.run_per, 1) << "the run period counter follows the clock";
  cm_next_month(&t.deal);
  EXPECT_EQ(t.deal.curper, 6);
  EXPECT_EQ(t.deal.curdate, 20050625);
  EXPECT_EQ(t.deal.clock.collatper, 2);
  EXPECT_EQ(t.deal.clock.run_per, 2);

  // From the end of February, an explicit pay day of 31 comes back; a date keeps its day.
  ClockDeal explicit_day(20050131);
  // The state is placed by hand at the end of February, where the day has already been lowered to
  // 28. The step must take 31 from the clock and not from the current date.
  explicit_day.deal.curper = 2;
  explicit_day.deal.curdate = 20050228;
  cm_next_month(&explicit_day.deal);
  EXPECT_EQ(explicit_day.deal.curdate, 20050331);
  // The same dates, but the first pay date comes from a block and not from the clock's own field.
  // The pay day is then not explicit, and the step carries the 28 over into March.
  ClockDeal kept_day;
  block b;
  b.blk_base_stage.stage_nextpay = 20050131;
  kept_day.deal.items.cmo_blkp_list = &b;
  cm_setup_deal_abs_clock_info(&kept_day.deal);
  kept_day.deal.curper = 2;
  kept_day.deal.curdate = 20050228;
  cm_next_month(&kept_day.deal);
  EXPECT_EQ(kept_day.deal.curdate, 20050328);

  ClockDeal quarterly(20050315, 3);
  quarterly.deal.clock.startper = 1;
  cm_date1(&quarterly.deal);
  cm_next_month(&quarterly.deal);
  EXPECT_EQ(quarterly.deal.curdate, 20050615) << "three months per period";
}

TEST(ClockSetup, TerminationAndReinvestmentReachChildDeals) {
  ClockDeal top(20050125), child(20050125);
  top.deal.next_in_tree = &child.deal;
  child.deal.parent = &top.deal;
  child.deal.matriarch = &top.deal;
  // Set on the top deal alone before the call, so finding it on the child shows that the flag is
  // handed down together with the date.
  top.deal.clock.terminate_bal_flag = 1;

  // The period goes by the month: 27 June lies after the pay date of the 25th but still belongs to
  // period 6.
  EXPECT_EQ(cm_set_deal_terminate_date(&top.deal, 20050627, 1), 1);
  EXPECT_EQ(top.deal.clock.terminate_per, 6);
  EXPECT_EQ(top.deal.clock.orig_terminate_per, 6);
  EXPECT_EQ(top.deal.clock.terminate_from_callback, 1);
  EXPECT_EQ(child.deal.clock.terminate_date, 20050627);
  EXPECT_EQ(child.deal.clock.terminate_per, 6);
  EXPECT_EQ(child.deal.clock.terminate_bal_flag, 1);
  // The return value tells whether the date changed. The callback mark is written even when it did
  // not, as the next check shows.
  EXPECT_EQ(cm_set_deal_terminate_date(&top.deal, 20050627, 0), 0) << "unchanged";
  EXPECT_EQ(top.deal.clock.terminate_from_callback, 0);
  EXPECT_EQ(cm_set_deal_terminate_date(&top.deal, 20050825, 0), 1);
  EXPECT_EQ(top.deal.clock.terminate_per, 8);
  EXPECT_EQ(top.deal.clock.orig_terminate_per, 6) << "the first termination period is kept";
  // A zero date removes the termination, and its period goes back to 0.
  EXPECT_EQ(cm_set_deal_terminate_date(&top.deal, 0, 0), 1);
  EXPECT_EQ(top.deal.clock.terminate_per, 0);

  EXPECT_EQ(cm_set_deal_reinv_end_date(&top.deal, 20070101), 1);
  EXPECT_EQ(child.deal.clock.reinv_end_date, 20070101);
  EXPECT_EQ(cm_set_deal_reinv_end_date(&top.deal, 20070101), 0);
  EXPECT_EQ(cm_set_deal_reinv_end_date(&child.deal, 20080101), 1);
  EXPECT_EQ(top.deal.clock.reinv_end_date, 20070101) << "a child does not pass it upward";
}

} // namespace
