// Block stages: NEXTSTAGE dated and WHEN stages through the block keywords, their messages, the
// COUPON_FIX rewrite inside a stage, the update-file stage (mode 1) and the forecast stage
// inserted by date (mode 2), and the stage copy in its three modes. Also the two shared
// keyword checks (permission and pay day).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "deal/items/block_records.h"
#include "parser/tranches/block_keywords.h"
#include "parser/tranches/block_stages.h"
#include "parser/tranches/keyword_checks.h"
#include "parser/tranches/tranche_fixture.h"

using ::testing::HasSubstr;

namespace {

// A floating block 1 of tranche "A1" on LIBOR_1MO + 0.5 with a floor of 1 and a cap of 9.
struct StageDeal : TrancheDeal {
  blkp b = nullptr;
  // The level is passed on to TrancheDeal and decides which graded checks raise. The tests leave
  // it at 0 for plain parsing and give 10 or 12 where a graded message is expected.
  explicit StageDeal(int32_t level = 0) : TrancheDeal(level) {
    trp t = add_tranche(1, "A1", 0);
    b = add_tranche_block(t, 1);
    deal.items.cmo_trp_list = t;
    b->blk_delay = 0;
    b->blk_float = 1;
    stage &s = b->blk_base_stage;
    // Index 0 is a real index here, LIBOR_1MO. A block without one carries CMO_INDEX_NONE, so 0
    // must not be read as unset.
    s.stage_index = 0;
    s.stage_multiplier = 1;
    s.stage_margin.value = 0.5;
    s.stage_floor.value = 1;
    s.stage_ceiling.value = 9;
    s.stage_freq = 1;
    s.stage_nextpay = 20240125;
    s.stage_payday = 25;
  }
  // Parses the text as block keywords up to its end. The result is 0 on success and nonzero once
  // an error is raised; stages made on the way hang off the base stage, where list() finds them.
  int keys(const std::string &text) {
    set(text.c_str());
    return land([&] { cmo_pars_blk_keys(&deal, b, nullptr, nullptr, BLK_KEYS_TO_END); });
  }
  // Calls the stage parser without the keyword loop. What head must hold on entry depends on the
  // mode: null for an update file, which builds a separate list, and the block's base stage for a
  // forecast, which inserts into the existing one.
  int stages(const std::string &text, stagep *head, int32_t mode) {
    set(text.c_str());
    return land([&] { cmo_pars_blk_stages(&deal, b, nullptr, head, mode); });
  }
  // The base stage is left out, so element 0 is the first NEXTSTAGE. The pointers still belong to
  // the block's list.
  std::vector<stagep> list() {
    std::vector<stagep> out;
    for (stagep s = b->blk_base_stage.stage_next; s; s = s->stage_next)
      out.push_back(s);
    return out;
  }
};

TEST(BlockStages, ADatedStageCopiesThePreviousAndChangesWhatItGives) {
  StageDeal d;
  ASSERT_EQ(d.keys("NEXTSTAGE 20250115 COUPON_MARGIN 0.75"), 0) << d.msg();
  const std::vector<stagep> stages = d.list();
  ASSERT_EQ(stages.size(), 1u);
  const stage &s = *stages[0];
  EXPECT_EQ(s.stage_date, 20250115);
  EXPECT_EQ(s.stage_start_date, 20250101) << "in force from the first of its month";
  EXPECT_DOUBLE_EQ(s.stage_margin.value, 0.75);
  EXPECT_EQ(s.stage_index, 0) << "copied from the base stage";
  EXPECT_EQ(s.stage_multiplier, 1.0);
  EXPECT_EQ(s.stage_floor.value, 1.0);
  EXPECT_EQ(s.stage_ceiling.value, 9.0);
  EXPECT_EQ(s.stage_payday, 25);
  EXPECT_EQ(d.b->blk_base_stage.stage_triggered, 1);
  EXPECT_EQ(d.deal.blocks.cmo_has_nextstage, 1);
}

TEST(BlockStages, DatedAndWhenStagesWithCouponFix) {
  StageDeal d;
  // The dated stage has to come first: a dated stage after a WHEN stage is refused, as
  // StageMessages shows.
  ASSERT_EQ(d.keys("NEXTSTAGE 20250115 COUPON_INDEX LIBOR_3MO COUPON_MARGIN 0.5 NEXTSTAGE "
                   "\"STEP\" WHEN (1) COUPON_FIX 7"),
            0)
      << d.msg();
  const std::vector<stagep> stages = d.list();
  ASSERT_EQ(stages.size(), 2u);
  EXPECT_EQ(stages[0]->stage_index, 1);
  EXPECT_EQ(stages[0]->stage_multiplier, 1.0) << "COUPON_INDEX without multiplier: 1";
  const stage &when = *stages[1];
  EXPECT_STREQ(when.stage_name, "STEP");
  EXPECT_NE(when.stage_when_expr, nullptr);
  EXPECT_EQ(when.stage_date, 0) << "a WHEN stage takes nothing from the one before";
  // The fixed rate is stored in floater terms: with multiplier 0 the index drops out, and 0 *
  // index + 7 leaves the margin as the coupon. That is why stage_fixed_cpn stays 0 although
  // stage_fix_rate holds 7.
  EXPECT_EQ(when.stage_index, CMO_INDEX_DUMMY) << "COUPON_FIX 7 reads as COUPON_INDEX DUMMY";
  EXPECT_EQ(when.stage_margin.value, 7.0);
  EXPECT_EQ(when.stage_multiplier, 0.0);
  EXPECT_EQ(when.stage_fixed_cpn, 0);
  EXPECT_EQ(when.stage_fix_rate, 7.0);
}

TEST(BlockStages, StageMessages) {
  // The not-increasing case compares start dates, not the dates as written: 20250115 and 20250120
  // both start on 20250101, and an equal start counts as not increasing.
  struct Case {
    const char *text;
    int32_t level;
    const char *message;
  } cases[] = {
      {"NEXTSTAGE \"A\" WHEN (1) COUPON_FIX 6 NEXTSTAGE 20250115 COUPON_FIX 5", 0,
       "NEXTSTAGE WHEN should be after last NEXSTAGE with date"},
      {"NEXTSTAGE WHEN (1) COUPON_FIX 6", 0, "NEXTSTAGE requires \"name\" before WHEN"},
      {"NEXTSTAGE 20250115 COUPON_FIX 6 NEXTSTAGE 20250120 COUPON_FIX 5", 10,
       "NEXTSTAGE start date (20250101) is not increasing (previous=20250101)"},
      {"NEXTSTAGE 20250115 COUPON_FIX 6 COUPON_INDEX LIBOR_1MO", 10,
       "NEXTSTAGE COUPON_INDEX could not be combined with COUPON_FIX"},
      {"NEXTSTAGE 20250115 COUPON_MARGIN 1 COUPON_MARGIN 2", 10,
       "NEXTSTAGE has duplicated keyword COUPON_MARGIN"},
      {"NEXTSTAGE 20250115 BOGUS 1", 0, "not a valid keyword BOGUS  within NEXTSTAGE"},
      {"NEXTSTAGE 20250115 COUPON_FLOOR -200", 12,
       "has NEXTSTAGE COUPON_FLOOR -200. SHOULD use -9999 for NO LIMIT"},
      {"NEXTSTAGE \"A\" 20250115 COUPON_FIX 6 NEXTSTAGE \"A\" 20260115 COUPON_FIX 5", 10,
       "duplicated NEXTSTAGE name \"A\""},
  };
  for (const Case &c : cases) {
    // A new deal for each case, because the duplicate-name and start-date checks look at earlier
    // stages and would otherwise see those of the case before.
    StageDeal d(c.level);
    EXPECT_NE(d.keys(c.text), 0) << c.text;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.text;
  }
}

TEST(BlockStages, AFixedBlockBecomesAFloaterThroughItsStage) {
  StageDeal d(10);
  // Turns the fixture's floater into a fixed 4.5 block. The float mark covers the whole block, so
  // once a later stage brings an index, the base stage needs its own fixed-coupon mark and rate to
  // keep paying 4.5.
  d.b->blk_float = 0;
  d.b->blk_origcpn = 4.5;
  d.b->blk_base_stage.stage_index = CMO_INDEX_NONE;
  ASSERT_EQ(d.keys("NEXTSTAGE 20250115 COUPON_INDEX LIBOR_1MO"), 0) << d.msg();
  EXPECT_EQ(d.b->blk_float, 1);
  EXPECT_EQ(d.b->blk_base_stage.stage_fixed_cpn, 1) << "the base stage pays the block's coupon";
  EXPECT_EQ(d.b->blk_base_stage.stage_fix_rate, 4.5);
  EXPECT_EQ(d.b->blk_base_stage.stage_index, CMO_INDEX_DUMMY);
}

TEST(BlockStages, AnUpdateFileStageIsOneStageOfItsOwnList) {
  StageDeal d;
  stagep head = nullptr;
  // The text starts at the date, without a leading NEXTSTAGE, and END_STAGE_INFO closes it.
  ASSERT_EQ(
      d.stages("20240301 COUPON_MARGIN 0.6 NEXTSTAGE END_STAGE_INFO", &head, STAGES_UPDATE_FILE), 0)
      << d.msg();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->stage_next, nullptr) << "NEXTSTAGE has no effect in an update file";
  EXPECT_EQ(head->stage_date, 20240301);
  EXPECT_DOUBLE_EQ(head->stage_margin.value, 0.6);
  EXPECT_TRUE(d.list().empty()) << "the block's own list is untouched";
  // The stage is on no block's list, so the caller has to free it.
  cmo_free_stages_list(&d.deal, head);
  stagep when = nullptr;
  EXPECT_NE(d.stages("\"X\" WHEN (1)", &when, STAGES_UPDATE_FILE), 0);
  EXPECT_THAT(d.msg(), HasSubstr("NEXTSTAGE WHEN not allowed in CDU"));
  // Freed after the refusal too, so that a stage made before the error was raised is not leaked.
  cmo_free_stages_list(&d.deal, when);
}

TEST(BlockStages, AForecastStageIsInsertedByDate) {
  StageDeal d;
  ASSERT_EQ(d.keys("NEXTSTAGE 20250115 COUPON_MARGIN 1 NEXTSTAGE 20270115 COUPON_MARGIN 3"), 0)
      << d.msg();
  stagep head = &d.b->blk_base_stage;
  // The new start 20260201 falls between 20250101 and 20270101, so the stage lands in the middle.
  // Its margin must be the 1 of the 2025 stage, neither the base's 0.5 nor the later 3, while its
  // own floor of 2 replaces the inherited 1.
  ASSERT_EQ(d.stages("NEXTSTAGE 20260201 COUPON_FLOOR 2", &head, STAGES_FORECAST), 0) << d.msg();
  const std::vector<stagep> stages = d.list();
  ASSERT_EQ(stages.size(), 3u);
  const stage &mid = *stages[1];
  EXPECT_EQ(mid.stage_inserted, 1);
  EXPECT_EQ(mid.stage_start_date, 20260201);
  EXPECT_EQ(mid.stage_margin.value, 1.0) << "the earlier stage's terms before its own";
  EXPECT_EQ(mid.stage_floor.value, 2.0);
  EXPECT_EQ(stages[2]->stage_margin.value, 3.0);
}

// Copy modes: a source that gave only COUPON_MARGIN and FREQ, onto a target with its own terms.
TEST(BlockStages, CopyModes) {
  struct Case {
    int32_t mode;
    double margin, multiplier;
    uint8_t freq;
    int32_t nextpay;
    int32_t anchor_date;
  } cases[] = {
      {STAGE_COPY_OVERLAY, 0.9, 2.0, 3, 20240125, 20230101},
      {STAGE_COPY_FULL, 0.9, 1.5, 3, 20240225, 0},
      {STAGE_COPY_UPDATE, 0.9, 2.0, 3, 20240225, 20230101},
  };
  // Overlay and update take only the terms marked as given, so the multiplier stays 2.0; full
  // takes 1.5 as well. The next pay date moves to 20240225 in full and update but not in overlay.
  // The anchor date is the reverse of full: overlay and update bring over 20230101, full leaves
  // the target at 0.
  for (const Case &c : cases) {
    StageDeal d;
    stage target, source;
    target.stage_margin.value = 0.1;
    target.stage_multiplier = 2.0;
    target.stage_freq = 1;
    target.stage_nextpay = 20240125;
    target.stage_anchor_date = 0;
    source.stage_margin.value = 0.9;
    source.stage_margin_given = 1;
    // No given mark goes with this value, unlike the margin and the frequency, which is what
    // separates full from the other two modes.
    source.stage_multiplier = 1.5;
    source.stage_freq = 3;
    source.stage_freq_given = 1;
    source.stage_nextpay = 20240225;
    source.stage_anchor_date = 20230101;
    source.stage_start_date = 20240201;
    cm_copy_block_stage(&d.deal, &target, &source, c.mode);
    EXPECT_EQ(target.stage_margin.value, c.margin) << c.mode;
    EXPECT_EQ(target.stage_multiplier, c.multiplier) << c.mode;
    EXPECT_EQ(target.stage_freq, c.freq) << c.mode;
    EXPECT_EQ(target.stage_nextpay, c.nextpay) << c.mode;
    EXPECT_EQ(target.stage_anchor_date, c.anchor_date) << c.mode;
    EXPECT_EQ(target.stage_start_date, 20240201) << "dates always";
  }
}

TEST(KeywordChecks, PermissionAndPayDay) {
  // A -1 ends the list, so the 5 behind it is not allowed; a list that starts with -1 allows
  // nothing.
  const int32_t allowed[] = {1, 2, -1, 5};
  const int32_t none[] = {-1, 5};
  struct Case {
    int32_t level, code;
    const int32_t *list;
    int expect;
  } cases[] = {{10, 2, allowed, 0}, {10, 5, allowed, 1}, {9, 5, allowed, 0}, {10, 5, none, 1}};
  // Code 5 is refused at level 10 and passes at level 9, because the check is called with 10 as
  // the level from which it applies.
  for (const Case &c : cases) {
    TrancheDeal d(c.level);
    // Lets the refusal come back as the return value 1 with land still giving 0, so r can be
    // compared.
    d.skip_non_fatal();
    // Neither of the expected results, so a call that never assigned r would show.
    int r = -1;
    ASSERT_EQ(d.land([&] {
      r = cmo_check_keyword_allowed(&d.deal, nullptr, c.code, "K", c.list, 10, 1, nullptr);
    }),
              0);
    EXPECT_EQ(r, c.expect) << c.level << " " << c.code;
  }
  // An MFEOM block needs a business-day convention on the deal's first pay date. This deal has
  // none set and fails; the next one has BD_FOLLOWING, a different convention from the block's,
  // and that is enough.
  TrancheDeal deal_clock(12);
  businessday mfeom;
  mfeom.convention = BD_MFEOM;
  EXPECT_NE(deal_clock.land([&] {
    cm_deal_clock_info_deal_paydd_businessdayp_qa(&deal_clock.deal, nullptr, &mfeom);
  }),
            0);
  EXPECT_THAT(deal_clock.msg(), HasSubstr("DEAL_CLOCK_INFO DEAL_FIRSTPAY_DATE businessday required "
                                          "for deal with block using MFEOM method"));
  TrancheDeal with_clock(12);
  with_clock.deal.clock.dci.dci_firstpay_busday.convention = BD_FOLLOWING;
  EXPECT_EQ(with_clock.land([&] {
    cm_deal_clock_info_deal_paydd_businessdayp_qa(&with_clock.deal, nullptr, &mfeom);
  }),
            0);
}

} // namespace

namespace {

// The block keywords of the deal-language document's example.
TEST(BlockStages, TheDocumentedExample) {
  StageDeal d;
  // The fixture's floating terms are cleared so that FLOAT and COUPON_INDEX in the text have to
  // supply them. The multiplier of 1 checked below therefore comes from COUPON_INDEX given without
  // one, not from the fixture.
  d.b->blk_float = 0;
  d.b->blk_base_stage.stage_index = CMO_INDEX_NONE;
  d.b->blk_base_stage.stage_multiplier = 0;
  ASSERT_EQ(d.keys("DELAY 0 FLOAT COUPON_INDEX LIBOR_1MO COUPON_MARGIN 0.5 NEXTSTAGE 20250115 "
                   "COUPON_MARGIN 0.75 NEXTSTAGE \"STEP\" WHEN (1) COUPON_FIX 7"),
            0)
      << d.msg();
  const stage &base = d.b->blk_base_stage;
  EXPECT_EQ(base.stage_index, 0);
  EXPECT_EQ(base.stage_multiplier, 1.0);
  const std::vector<stagep> stages = d.list();
  ASSERT_EQ(stages.size(), 2u);
  EXPECT_EQ(stages[0]->stage_start_date, 20250101);
  EXPECT_DOUBLE_EQ(stages[0]->stage_margin.value, 0.75);
  EXPECT_EQ(stages[0]->stage_index, 0);
  EXPECT_STREQ(stages[1]->stage_name, "STEP");
  EXPECT_EQ(stages[1]->stage_margin.value, 7.0);
}

} // namespace
