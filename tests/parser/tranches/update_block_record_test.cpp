// The BLOCK record of update files, read through the dispatcher after the deal file's blocks:
// the balance item in its three forms, the keywords of line 2, the per-month reset, the block
// named by tranche, the skipped records, the graded checks with the paid-down date put back,
// the ORIGBAL_REDUCED_TO conversion of amounts, the date line and STAGE_INFO with the IRRs
// that follow a block's stages.
#include "parser/tranches/update_block_record.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "clock/clock_setup.h"
#include "deal/items/irr_records.h"
#include "parser/tranches/tranche_fixture.h"
#include "support/taking_trap.h"

using ::testing::HasSubstr;

namespace {

// Blocks 1 to 3 of 1000 each from the deal file; tranche B holds block 1, tranche A blocks 2
// and 3. The update file of February 2024 is the latest; the stale cut-off is a year earlier.
struct UpdateDeal : TrancheDeal {
  explicit UpdateDeal(int32_t level = 0) : TrancheDeal(level) {
    const int value = dispatch(old_block("1", 5, 1000, 1, "C", "M", 0) +
                               old_block("2", 5, 1000, 1, "C", "M", 0) +
                               old_block("3", 5, 1000, 1, "C", "M", 0));
    EXPECT_EQ(value, 0) << msg();
    trp b = add_tranche(1, "B", 0), a = add_tranche(2, "A", 0);
    deal.items.cmo_blkp_list = made_blocks; // the model's tranches have no blocks of their own
    link_blocks(b, {1});
    link_blocks(a, {2, 3});
    deal.clock.cdu_date = deal.clock.latest_cdu_date = 20240201;
    deal.ref_date = 20230201;
    deal.blocks.cmo_cdu_blocks_read = 1;
  }
  ~UpdateDeal() { cm_free_irrs(&deal); }


  int32_t counted() const { return deal.blocks.cmo_cdu_blocks_read - 1; }
};

// An update record of the written form: the number line, line 2 with its comment, the date line.
std::string cdu_block(const std::string &number_line, const std::string &line2,
                      const std::string &line3 = "20240201     !  Next payment date") {
  return "!\n Block " + number_line + "\n" + line2 + "   !  Current and previous factors\n" +
         line3 + "\n";
}

TEST(UpdateBlockRecord, AnAmountWithPreviousFactorAndCoupon) {
  for (const int agency : {0, 1}) {
    UpdateDeal d;
    d.deal.hdr.agency_pool_deal = static_cast<uint8_t>(agency);
    blkp b = d.nth(1);
    for (double &slot : b->blk_accum_shortfall) slot = 7.0; // last month's values
    b->blk_auw = 5.0;
    b->blk_last_intpay_date = 20240125;
    ASSERT_EQ(d.dispatch_update(cdu_block("1", "AMT 600 PREV 0 COUPON 0")), 0) << d.msg();
    EXPECT_EQ(b->blk_factor, 0.6);
    EXPECT_EQ(b->blk_upd_factor, 0.6);
    EXPECT_EQ(b->blk_curbal, 600.0);
    EXPECT_EQ(b->blk_cdi_factor, agency ? 1.0 : 0.0)
        << "a previous factor of 0 with a positive factor is 1.0 on agency pools only";
    EXPECT_EQ(b->blk_cdu_coupon, 1e-20) << "a coupon of 0 is an explicit zero";
    EXPECT_EQ(b->blk_cdu_idx_date, 20240101) << "the month before the update file";
    for (int k = 0; k < 10; ++k) EXPECT_EQ(b->blk_accum_shortfall[k], 0.0) << "slot " << k;
    EXPECT_EQ(b->blk_accum_shortfall[10], 7.0) << "ALLOCATION stays";
    EXPECT_EQ(b->blk_accum_shortfall[11], 7.0) << "WDBALINT stays";
    EXPECT_EQ(b->blk_auw, 0.0);
    EXPECT_EQ(b->blk_last_intpay_date, 0);
    EXPECT_EQ(d.counted(), 1);
    EXPECT_EQ(d.deal.blocks.cmo_all_factors_one, 0);
    EXPECT_EQ(d.deal.blocks.cmo_factor_blockno, 1);
    EXPECT_EQ(d.nth(2)->blk_factor, 1.0) << "a block not named keeps its state";
  }
}

// Line 2's keywords, each on a fresh deal: (line 2) -> the field it sets. Amounts are on the
// balance of 1000 without a reduced balance, so they are stored as given.
TEST(UpdateBlockRecord, KeywordsOfLineTwo) {
  struct Case {
    const char *line2;
    double block::*field;
    double expect;
    const char *reason;
  } cases[] = {
      {"0.5", &block::blk_factor, 0.5, "a plain factor"},
      {"$ 250", &block::blk_factor, 0.25, "$ is AMT"},
      {"0.5 PREV 1e-20", &block::blk_cdi_factor, 1e-20, "a written true zero stays"},
      {"0.5 PREV 0.75", &block::blk_cdi_factor, 0.75, "a previous factor"},
      {"0.5 PREV AMT 800", &block::blk_cdi_factor, 0.8, "a previous amount"},
      {"0.5 ACCRETING 2.5 0.9", &block::blk_accrete_rate, 2.5, "accretion rate"},
      {"0.5 ACCRETING 2.5 0.9", &block::blk_upd_factor, 0.9, "accretion overrides the factor"},
      {"0.5 COUPONCAPRATE 8", &block::blk_cdu_couponcap_rate, 8.0, "not COUPON's"},
      {"0.5 COUPON 5.25 IDXDATE 20231215", &block::blk_cdu_coupon, 5.25, "a coupon"},
      {"0.5 ACCUM_INT_ON_BALANCE_REDUCTION 3", &block::blk_accum_int_on_balred, 3.0,
       "not ACCUM_INTSHORTFALL"},
      {"0.5 AUW 0", &block::blk_auw, 1e-20, "an AUW of 0 is an explicit zero"},
      {"0.5 AUW 12", &block::blk_auw, 12.0, "an AUW"},
  };
  for (const Case &c : cases) {
    UpdateDeal d;
    ASSERT_EQ(d.dispatch_update(cdu_block("1", c.line2)), 0) << c.line2 << d.msg();
    EXPECT_DOUBLE_EQ(d.nth(1)->*c.field, c.expect) << c.line2 << ": " << c.reason;
  }
}

TEST(UpdateBlockRecord, ShortfallsDatesAndUnknownKinds) {
  UpdateDeal d;
  ASSERT_EQ(d.dispatch_update(cdu_block("1", "0.5 ACCUM_SHORTFALL NSINT 5 "
                                             "ACCUM_SHORTFALL NSINT_FULLPREPAY 7 "
                                    "ACCUM_INTSHORTFALL 4 ACCUM_SHORTFALL WDBALINT 2 "
                                    "ACCUM_NSINTSHORT 9 LAST_INTPAY_DATE 20240125 "
                                    "COUPON 5 IDXDATE 20231215")),
            0)
      << d.msg();
  blkp b = d.nth(1);
  EXPECT_EQ(b->blk_accum_shortfall[5], 7.0) << "NSINT fills slot 5; the later keyword wins";
  EXPECT_EQ(b->blk_accum_shortfall[9], 0.0) << "NSINT has no slot of its own";
  EXPECT_EQ(b->blk_accum_shortfall[1], 4.0);
  EXPECT_EQ(b->blk_accum_shortfall[11], 2.0);
  EXPECT_EQ(b->blk_last_intpay_date, 20240125);
  EXPECT_EQ(b->blk_cdu_idx_date, 20231215);

  UpdateDeal e;
  EXPECT_NE(e.dispatch_update(cdu_block("1", "0.5 ACCUM_SHORTFALL SOMETHING 5")), 0);
  EXPECT_THAT(e.msg(), HasSubstr("Not a valid keyword"));
}

TEST(UpdateBlockRecord, TheSettingsDropIgnoredShortfallKinds) {
  UpdateDeal d;
  cmo_altu_settings altu;
  altu.altu_ignore_block_accum_shortfalls = 0x4 | 0x100; // INTEREST and the NSINT_ kinds
  d.deal.altu = &altu;
  const int value = d.dispatch_update(
      cdu_block("1", "0.5 ACCUM_INTSHORTFALL 4 ACCUM_SHORTFALL NSINT 5 "
                     "ACCUM_SHORTFALL PRINCIPAL 6"));
  d.deal.altu = nullptr;
  ASSERT_EQ(value, 0) << d.msg();
  EXPECT_EQ(d.nth(1)->blk_accum_shortfall[1], 0.0);
  EXPECT_EQ(d.nth(1)->blk_accum_shortfall[5], 0.0);
  EXPECT_EQ(d.nth(1)->blk_accum_shortfall[3], 6.0) << "PRINCIPAL is never ignored";
}

// The block of line 1: the number, or the tranche name after it. (line 1) -> block updated,
// or 0 for a skipped record; the record after it always applies to block 1.
TEST(UpdateBlockRecord, TheBlockNamedOnLineOne) {
  struct Case {
    const char *line1;
    int32_t updated;
    const char *reason;
  } cases[] = {
      {"4 \"A#2\"", 3, "the second block of A, whatever the number says"},
      {"3 \"B\"", 1, "a one-block tranche by its name alone"},
      {"2 ! written for tranche ZZ", 2, "a comment ends the record: the number stands"},
      {"4 \"ZZ\"", 0, "no tranche ZZ: skipped"},
      {"2 \"A\"", 0, "A has two blocks: the name alone designates none"},
      {"2 \"A#3\"", 0, "A has no third block"},
  };
  for (const Case &c : cases) {
    UpdateDeal d;
    const std::string text = cdu_block(c.line1, "0.5") + cdu_block("1", "0.25");
    ASSERT_EQ(d.dispatch_update(text), 0) << c.line1 << d.msg();
    for (int32_t no = 2; no <= 3; ++no)
      EXPECT_EQ(d.nth(no)->blk_factor, no == c.updated ? 0.5 : 1.0) << c.line1 << ": " << c.reason;
    EXPECT_EQ(d.nth(1)->blk_factor, 0.25) << c.line1 << ": the next record is read";
    EXPECT_EQ(d.counted(), c.updated ? 2 : 1) << c.line1 << ": a skipped record is not counted";
  }
}

// A block number outside the deal: reported, or with the reports muted or the error taken the
// record is skipped and no block is touched.
TEST(UpdateBlockRecord, ABadBlockNumber) {
  const std::string text = cdu_block("9", "0.5") + cdu_block("1", "0.25");
  {
    UpdateDeal d;
    EXPECT_NE(d.dispatch_update(text), 0);
    EXPECT_THAT(d.msg(), HasSubstr("Bad block# 9"));
  }
  {
    UpdateDeal d(-1);
    ASSERT_EQ(d.dispatch_update(text), 0) << d.msg();
    EXPECT_EQ(d.nth(1)->blk_factor, 0.25);
    EXPECT_EQ(d.counted(), 1);
    for (int32_t no = 2; no <= 3; ++no) EXPECT_EQ(d.nth(no)->blk_factor, 1.0);
  }
  {
    UpdateDeal d;
    TakingTrap trap(&d.deal);
    ASSERT_EQ(d.dispatch_update(text), 0) << d.msg();
    EXPECT_TRUE(trap.took("Bad block# 9"));
    EXPECT_EQ(d.nth(1)->blk_factor, 0.25);
    EXPECT_EQ(d.counted(), 1);
  }
}

// The negative factor is a check of level L: SERIOUS, or LIGHT for an update file older than
// the stale cut-off. Reported or not, the factor becomes 0.
TEST(UpdateBlockRecord, ANegativeFactor) {
  struct Case {
    int32_t level;
    int32_t cdu_date;
    bool reported;
  } cases[] = {{0, 20240201, false}, {1, 20240201, true}, {1, 20230101, false},
               {20, 20230101, true}};
  for (const Case &c : cases) {
    UpdateDeal d(c.level);
    d.deal.clock.cdu_date = c.cdu_date;
    TakingTrap trap(&d.deal, true);
    ASSERT_EQ(d.dispatch_update(cdu_block("1", "-0.2")), 0) << d.msg();
    EXPECT_EQ(trap.took("Block 1 has negative factor of (-0.200000000000)"), c.reported)
        << c.level << " " << c.cdu_date;
    EXPECT_EQ(d.nth(1)->blk_factor, 0.0);
    EXPECT_EQ(d.nth(1)->blk_upd_factor, 0.0);
  }
}

TEST(UpdateBlockRecord, TheStartBalanceFormula) {
  {
    UpdateDeal d;
    d.nth(1)->blk_cdu_startbal_expr = d.env.expr; // the fixture's expression, not the block's
    const int value = d.dispatch_update(cdu_block("1", "STARTBAL_EXPR"));
    d.nth(1)->blk_cdu_startbal_expr = nullptr;
    ASSERT_EQ(value, 0) << d.msg();
    EXPECT_EQ(d.nth(1)->blk_factor, CMO_STARTBAL_EXPR_FACTOR);
    EXPECT_EQ(d.nth(1)->blk_upd_factor, 0.0);
  }
  {
    UpdateDeal d(1);
    d.deal.deal_name = "D1";
    EXPECT_NE(d.dispatch_update(cdu_block("1", "STARTBAL_EXPR")), 0);
    EXPECT_THAT(d.msg(),
                HasSubstr("For deal D1 block 1 STARTBAL_EXPR used in CDU while CDI has not"));
  }
  {
    UpdateDeal d;
    ASSERT_EQ(d.dispatch_update(cdu_block("1", "STARTBAL_EXPR")), 0) << d.msg();
    EXPECT_EQ(d.nth(1)->blk_factor, 0.0) << "without the formula the factor is 0";
  }
}

TEST(UpdateBlockRecord, AnAmountOfANotionalCouponBalanceBlock) {
  UpdateDeal d(1);
  d.deal.deal_name = "D1";
  d.nth(1)->blk_cpnbal_notional = 1;
  TakingTrap trap(&d.deal, true);
  ASSERT_EQ(d.dispatch_update(cdu_block("1", "AMT 300")), 0) << d.msg();
  EXPECT_TRUE(trap.took(
      "For notional COUPON_BAL block AMOUNT could not be reported in CDU for deal D1 block 1"));
  EXPECT_EQ(d.nth(1)->blk_factor, 0.3) << "the amount is still used";
}

// The deal file flags the deal as paid down in January 2024: a positive factor of February is
// reported at level 12, with the paid-down date cleared while the report runs (or the error
// routine would pass over it) and put back afterwards, also when the report ends the parse.
TEST(UpdateBlockRecord, AFactorAfterThePaidDownDate) {
  struct Case {
    int32_t level;
    uint8_t simulating;
    int32_t paiddown_cdu;
    bool reported;
    const char *reason;
  } cases[] = {
      {12, 0, 20240101, true, "a later update"},
      {12, 0, 20240201, true, "the same month"},
      {12, 0, 20240301, false, "an earlier update"},
      {1, 0, 20240101, false, "below the check's level"},
      {12, 1, 20240101, false, "while the paid-down update is simulated"},
  };
  for (const Case &c : cases) {
    UpdateDeal d(c.level);
    d.deal.paid_down_date = 20240110;
    d.deal.clock.paiddown_cdu_date = c.paiddown_cdu;
    d.deal.hdr.simulating_paiddown = c.simulating;
    const int value = d.dispatch_update(cdu_block("1", "0.5"));
    EXPECT_EQ(value != 0, c.reported) << c.reason;
    if (c.reported) {
      EXPECT_THAT(d.msg(), HasSubstr("Block 1 has non-zero CDU factor of (0.500000000000) for "
                                     "20240201 but deal is flagged as already paid down on "
                                     "20240110 in CDI"));
    }
    EXPECT_EQ(d.deal.paid_down_date, 20240110) << c.reason << ": the date is put back";
    EXPECT_EQ(d.nth(1)->blk_factor, 0.5) << c.reason;
  }
  UpdateDeal d(12);
  d.deal.paid_down_date = 20240110;
  d.deal.clock.paiddown_cdu_date = 20240101;
  TakingTrap trap(&d.deal, true);
  ASSERT_EQ(d.dispatch_update(cdu_block("1", "0.5")), 0) << d.msg();
  EXPECT_TRUE(trap.took("non-zero CDU factor"));
  EXPECT_EQ(d.deal.paid_down_date, 20240110) << "put back after a taken report too";
  EXPECT_EQ(d.nth(1)->blk_factor, 0.5) << "the factor stays as read";
}

// Amounts on the reduced balance basis: divided by the ratio of the entry in force, multiplied
// by the ratio of the entry first applied; a previous amount of a period in which a new entry
// starts divides by the previous month's entry.
TEST(UpdateBlockRecord, AmountsOnTheReducedBalance) {
  pbbr half, quarter, applied;
  half.pbbr_ratio = 0.5;
  quarter.pbbr_ratio = 0.25;
  applied.pbbr_ratio = 0.8;
  applied.pbbr_balance = 800;
  struct Case {
    const char *line2;
    pbbr *in_force, *previous, *first;
    double block::*field;
    double expect;
    const char *reason;
  } cases[] = {
      {"AMT 100", &half, &half, nullptr, &block::blk_factor, 0.2, "100 / 0.5 over 1000"},
      {"AMT 100", &half, &half, &applied, &block::blk_factor, 0.16, "then times 0.8"},
      {"1 PREV AMT 100", &half, &quarter, nullptr, &block::blk_cdi_factor, 0.4,
       "a new entry this period: the previous month's 0.25"},
      {"1 PREV AMT 100", &half, &half, nullptr, &block::blk_cdi_factor, 0.2,
       "the same entry as last month"},
      {"1 PREV 0.3", &half, &quarter, nullptr, &block::blk_cdi_factor, 0.3, "not a factor"},
      {"1 AUW 10", &half, &half, nullptr, &block::blk_auw, 20.0, "AUW"},
      {"1 ACCUM_INTSHORTFALL 10", &half, &half, nullptr, nullptr, 20.0, "shortfalls"},
  };
  for (const Case &c : cases) {
    UpdateDeal d;
    blkp b = d.nth(1);
    b->b_pbbr_cdu = c.in_force;
    b->b_pbbr_cdu_prev = c.previous;
    b->b_pbbr_applied = c.first;
    const int value = d.dispatch_update(cdu_block("1", c.line2));
    const double got = c.field ? b->*c.field : b->blk_accum_shortfall[1];
    b->b_pbbr_cdu = b->b_pbbr_cdu_prev = b->b_pbbr_applied = nullptr;
    ASSERT_EQ(value, 0) << d.msg();
    EXPECT_DOUBLE_EQ(got, c.expect) << c.line2 << ": " << c.reason;
  }
}

// Line 3: (date line) -> the next pay date kept; the record after the block is read next.
TEST(UpdateBlockRecord, TheDateLine) {
  struct Case {
    std::string line3;
    int32_t next;
  } cases[] = {
      {"20240201", 0},
      {"20240201     !  Next payment date", 0},
      {"20240201!", 0},
      {"20240201 20240225", 20240225},
      {"20240201 20240225 !  Next payment date", 20240225},
      {"20240201 20240225\n100 200", 20240225}, // a start-payment line
  };
  for (const Case &c : cases) {
    UpdateDeal d;
    const std::string text = cdu_block("2", "0.5", c.line3) + cdu_block("1", "0.25");
    ASSERT_EQ(d.dispatch_update(text), 0) << c.line3 << d.msg();
    EXPECT_EQ(d.nth(2)->blk_cdu_next_paydate, c.next) << c.line3;
    EXPECT_EQ(d.nth(1)->blk_factor, 0.25) << c.line3;
    EXPECT_EQ(d.counted(), 2) << c.line3;
  }
}

// STAGE_INFO: a block with NEXTSTAGE stages gets its history (the base stage, the stages up to
// the latest update) with the update's stage; an IRR over the block follows with its own
// frequency, the block's own stage keeps the stage's. A block without stages only notes the
// keyword.
struct StageUpdateDeal : UpdateDeal {
  StageUpdateDeal() {
    // The deal file's blocks have set up the deal clock by the time update files are read: an
    // update stage's pay grid counts periods (period 1 pays on 20230125).
    deal.clock.clock_first_paydate = 20230125;
    cm_setup_deal_abs_clock_info(&deal);
    blkp b = nth(1);
    b->blk_base_stage.stage_freq = 1;
    stagep later = cmo_alloc_record<stage>(&deal);
    later->stage_start_date = later->stage_date = 20230601;
    later->stage_freq = 1;
    b->blk_base_stage.stage_next = later;
  }
  static std::vector<int32_t> history(const block &b) {
    std::vector<int32_t> out;
    for (const stage *s = b.blk_hist_stages; s; s = s->stage_next)
      out.push_back(s->stage_start_date);
    return out;
  }
};

TEST(UpdateBlockRecord, StageInfoJoinsTheHistory) {
  StageUpdateDeal d;
  cmo_irr *irr = cm_name_irrp(&d.deal, "IRR1", 1, nullptr);
  ASSERT_TRUE(irr);
  irr->irr_blocks[0] = d.nth(1);
  irr->irr_nblocks = 1;
  irr->irr_freq = 3;
  ASSERT_EQ(d.dispatch_update(cdu_block("1", "0.5 STAGE_INFO ASOF 20240101 COUPON_MARGIN 0.25 "
                                    "END_STAGE_INFO COUPON 4")),
            0)
      << d.msg();
  blkp b = d.nth(1);
  EXPECT_EQ(b->blk_cdu_stage_seen, 1) << "the latest update file";
  EXPECT_EQ(StageUpdateDeal::history(*b), (std::vector<int32_t>{0, 20230601, 20240101}));
  EXPECT_EQ(b->blk_cdu_coupon, 4.0) << "the keywords go on after the stage";
  const stage *added = b->blk_hist_stages->stage_next->stage_next;
  EXPECT_EQ(added->stage_margin.value, 0.25);
  EXPECT_NE(added->stage_freq, 3) << "the block's own stage does not take the IRR's frequency";
  EXPECT_EQ(StageUpdateDeal::history(irr->irr_blk), (std::vector<int32_t>{0, 20240101}));
  EXPECT_EQ(irr->irr_blk.blk_hist_stages->stage_next->stage_freq, 3);
  EXPECT_EQ(irr->irr_blk.blk_hist_stages->stage_next->stage_margin.value, 0.25);
}

TEST(UpdateBlockRecord, StageInfoOfAnOlderFileAndOfABlockWithoutStages) {
  StageUpdateDeal d;
  d.deal.clock.cdu_date = 20240101;
  const std::string stage_info = "0.5 STAGE_INFO 20231201 COUPON_MARGIN 0.25 END_STAGE_INFO";
  ASSERT_EQ(d.dispatch_update(cdu_block("1", stage_info) + cdu_block("2", stage_info)), 0)
      << d.msg();
  EXPECT_EQ(d.nth(1)->blk_cdu_stage_seen, 2) << "an older update file";
  EXPECT_EQ(StageUpdateDeal::history(*d.nth(1)), (std::vector<int32_t>{0, 20230601, 20231201}));
  EXPECT_EQ(d.nth(2)->blk_cdu_stage_seen, 2);
  EXPECT_EQ(d.nth(2)->blk_hist_stages, nullptr) << "a block without stages keeps no history";
}

// The update-file example of the deal-language document.
TEST(UpdateBlockRecord, TheDocumentedExample) {
  UpdateDeal d;
  const char *text = "!\n"
                     " Block 4 \"A#2\"\n"
                     "AMT 600 PREV 1e-20 COUPON 5.25 IDXDATE 20240101"
                     "   !  Current and previous factors\n"
                     "20240201 20240225     !  Next payment date\n"
                     "!\n";
  ASSERT_EQ(d.dispatch_update(text), 0) << d.msg();
  blkp b = d.nth(3);
  EXPECT_EQ(b->blk_factor, 0.6);
  EXPECT_EQ(b->blk_cdi_factor, 1e-20);
  EXPECT_EQ(b->blk_cdu_coupon, 5.25);
  EXPECT_EQ(b->blk_cdu_idx_date, 20240101);
  EXPECT_EQ(b->blk_cdu_next_paydate, 20240225);
}

} // namespace
