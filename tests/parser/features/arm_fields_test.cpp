// The ARM statement (ARM, NEXTARM, NEXTSTAGE) and the single ARM term readers: the positional
// terms with their options, stage starts and their order, the frequency a NEXTSTAGE stage
// takes, and the checks of the terms with their texts.
#include "parser/features/arm_fields.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/pool_side_records.h"
#include "parser/collateral/arm_line_fixture.h"
#include "parser/features/arm_stages.h"
#include "deal/items/group_setup.h"
#include "support/taking_trap.h"
#include "util/business_days.h"
#include "util/daycount.h"

namespace {

constexpr double kUnset = CMO_PI_UNSET_DBL;
constexpr double kNone = CMO_ARM_NO_LIMIT;

// The terms of one ARM record after the statement.
struct Terms {
  int32_t index, ntill, freq, pmt_ntill, pmt_freq, lookback;
  double mult, margin, life_cap, reset_cap, reset_floor, life_floor, max_negam;
};

void expect_terms(const pi_arm *a, const Terms &t, const std::string &label) {
  ASSERT_NE(a, nullptr) << label;
  EXPECT_EQ(a->piarm_index_code, t.index) << label;
  EXPECT_EQ(a->piarm_ntill_intreset, t.ntill) << label;
  EXPECT_EQ(a->piarm_intreset_freq, t.freq) << label;
  EXPECT_EQ(a->piarm_ntill_pmtreset, t.pmt_ntill) << label;
  EXPECT_EQ(a->piarm_pmtreset_freq, t.pmt_freq) << label;
  EXPECT_EQ(a->piarm_lookback, t.lookback) << label;
  EXPECT_DOUBLE_EQ(a->piarm_index_mult, t.mult) << label;
  EXPECT_DOUBLE_EQ(a->piarm_margin, t.margin) << label;
  EXPECT_DOUBLE_EQ(a->piarm_life_cap, t.life_cap) << label;
  EXPECT_DOUBLE_EQ(a->piarm_reset_cap, t.reset_cap) << label;
  EXPECT_DOUBLE_EQ(a->piarm_reset_floor, t.reset_floor) << label;
  EXPECT_DOUBLE_EQ(a->piarm_life_floor, t.life_floor) << label;
  EXPECT_DOUBLE_EQ(a->piarm_max_negam, t.max_negam) << label;
}

TEST(ArmStatement, PositionalTermsAndOptions) {
  struct Case {
    const char *text;
    Terms first;
    const char *reason;
  } cases[] = {
      {"ARM DUMMY; 2.5 SYNC_PAYDATE SYNC_INT NO_CAPFLRS 6",
       {-999, -998, -998, -998, -998, 6, kUnset, 2.5, kNone, kNone, kNone, 0.0, 0.0},
       "the options stand for their terms"},
      {"ARM LIBOR_6MO 2.25 0 6 0 6 12 1 5 0 45",
       {kLibor6mo, 1, 6, 1, 6, 45, kUnset, 2.25, 12, 1, kUnset, 5, 0},
       "a first reset of 0 is month 1; a payment reset of 0 follows the rate reset; a plain "
       "reset cap is no floor"},
      {"ARM LIBOR_6MO 2.25 3 6 3 12 12 1:2 5 125 0",
       {kLibor6mo, 3, 6, 3, 12, 0, kUnset, 2.25, 12, 1, 2, 5, 125}, "a floor after ':'"},
      {"ARM 1.5*LIBOR_1MO 2 3 6 SYNC_INT 0 1 0 99999 0",
       {kLibor1mo, 3, 6, 3, 6, 0, 1.5, 2, kNone, 1, kUnset, 0, kNone},
       "a multiplier; a life cap of 0 is none"},
  };
  for (const Case &c : cases) {
    ArmLine l(c.text);
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    expect_terms(l.arm(), c.first, c.reason);
  }
}

TEST(ArmStatement, NextarmStagesInOrder) {
  ArmLine l("ARM LIBOR_6MO 2 3 6 3 6 12 1 5 0 0 NEXTARM 60 CMT_1YR 2.5 0 12 SYNC_INT 10 2 3 0 0 "
            "NEXTARM 84 CMT_1YR 2.5 0 12 SYNC_INT 10 2 3 0 0 NEXTARM 120 DUMMY 1 1 1 1 1 1 1 1 0 0");
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_EQ(l.arm()->piarm_stage_start, 1);
  EXPECT_EQ(l.arm(1)->piarm_stage_start, 60);
  EXPECT_EQ(l.arm(1)->piarm_ntill_intreset, 0) << "only the first record raises 0 to 1";
  EXPECT_EQ(l.arm(1)->piarm_index_code, kCmt1yr);
  EXPECT_EQ(l.arm(2)->piarm_stage_start, 84);
  EXPECT_EQ(l.arm(3)->piarm_stage_start, 120);
  EXPECT_EQ(l.arm(3)->piarm_index_code, -999);
  EXPECT_EQ(l.arm(4), nullptr);
  ASSERT_NE(l.pip->pi_cmpiservp, nullptr);
  EXPECT_TRUE(l.pip->pi_cmpiservp->cmpiserv_flags & CMO_SERV_NEXTARM);
}

// NEXTSTAGE without ARM reads only its start, on the internal block's chain; a loan paying
// quarterly gives the stage a servicing record of its own with that frequency.
TEST(ArmStatement, NextstageWithoutArmTakesTheLoansFrequency) {
  ArmLine l("NEXTSTAGE 24 NEXTSTAGE 36");
  cm_malloc_piservp(&l.deal, l.pip);
  l.pip->pi_cmpiservp->cmpiserv_pmts_per_year = 4;
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_EQ(l.pip->pi_armp, nullptr);
  const pi_arm *stage = l.pip->pi_internalp->pint_stages;
  ASSERT_NE(stage, nullptr);
  EXPECT_EQ(stage->piarm_stage_start, 24);
  ASSERT_NE(stage->piarm_cmpiservp, nullptr);
  EXPECT_EQ(stage->piarm_cmpiservp->cmpiserv_pmts_per_year, 4);
  EXPECT_EQ(stage->piarm_cmpiservp->cmpiserv_freqmos, 3);
  ASSERT_NE(stage->piarm_next, nullptr);
  EXPECT_EQ(stage->piarm_next->piarm_stage_start, 36);
  EXPECT_EQ(stage->piarm_next->piarm_cmpiservp->cmpiserv_pmts_per_year, 4) << "from the stage before";
}

// NEXTSTAGE copies the loan's day count and both business-day conventions into the stage's own
// record, as its own copies (the stage's DAYCOUNT may replace them without touching the loan's).
TEST(ArmStatement, NextstageCopiesTheConventions) {
  ArmLine l("FREQ Q DAYCOUNT ACTUAL365 MFOLLOWING PRECEDING NEXTSTAGE 24 NEXTSTAGE 36");
  ASSERT_EQ(l.run(), 0) << l.msg();
  const cmpiserv *loan = l.pip->pi_cmpiservp;
  ASSERT_NE(loan, nullptr);
  ASSERT_NE(loan->cmpiserv_daycount, nullptr);
  for (const pi_arm *stage = l.pip->pi_internalp->pint_stages; stage; stage = stage->piarm_next) {
    const cmpiserv *own = stage->piarm_cmpiservp;
    ASSERT_NE(own, nullptr) << stage->piarm_stage_start;
    EXPECT_EQ(own->cmpiserv_pmts_per_year, 4) << stage->piarm_stage_start;
    ASSERT_NE(own->cmpiserv_daycount, nullptr) << stage->piarm_stage_start;
    EXPECT_NE(own->cmpiserv_daycount.get(), loan->cmpiserv_daycount.get()) << "a copy";
    EXPECT_EQ(own->cmpiserv_daycount->method, DC_ACTUAL365) << stage->piarm_stage_start;
    ASSERT_NE(own->cmpiserv_businessday, nullptr) << stage->piarm_stage_start;
    EXPECT_EQ(own->cmpiserv_businessday->convention, BD_MFOLLOWING) << stage->piarm_stage_start;
    ASSERT_NE(own->cmpiserv_businessday2, nullptr) << stage->piarm_stage_start;
    EXPECT_EQ(own->cmpiserv_businessday2->convention, BD_PRECEDING) << stage->piarm_stage_start;
  }
}

// Terms written as formulas keep them in the servicing record of the record being filled: the
// loan's own for its first ARM record, the stage's own for a NEXTARM stage; the record's field
// takes the formula's value now (CURMONTH is 0 while the deal file is read). The ";" ends the
// index: a bracket right after an index name is its sub-name.
TEST(ArmStatement, FormulaTermsAreKeptWhereTheyBelong) {
  constexpr const char *kFormulaTerms =
      "2*LIBOR_6MO; (CURMONTH+2.25) 3 (CURMONTH+6) 3 (CURMONTH+12) (CURMONTH+11) "
      "(CURMONTH+1):(CURMONTH+0.5) (CURMONTH+4) 0 0";
  struct Case {
    std::string text;
    int stage; // the record filled by the formula terms: 0 the first ARM record, 1 a NEXTARM
  } cases[] = {
      {std::string("ARM ") + kFormulaTerms, 0},
      {std::string("ARM LIBOR_6MO 2 3 6 3 6 12 1 5 0 0 NEXTARM 60 ") + kFormulaTerms, 1},
  };
  constexpr char *cmpiserv::*kSlots[] = {
      &cmpiserv::cmpiserv_expr_margin,     &cmpiserv::cmpiserv_expr_resetper,
      &cmpiserv::cmpiserv_expr_paym_resetper,
      &cmpiserv::cmpiserv_expr_caplife,    &cmpiserv::cmpiserv_expr_capresetper,
      &cmpiserv::cmpiserv_expr_flrresetper, &cmpiserv::cmpiserv_expr_flrlife,
  };
  for (const Case &c : cases) {
    ArmLine l(c.text.c_str());
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    const pi_arm *a = l.arm(c.stage);
    expect_terms(a, {kLibor6mo, 3, 6, 3, 12, 0, 2, 2.25, 11, 1, 0.5, 4, 0}, c.text);
    const cmpiserv *holder = c.stage ? a->piarm_cmpiservp : l.pip->pi_cmpiservp;
    ASSERT_NE(holder, nullptr) << c.text;
    for (char *cmpiserv::*slot : kSlots) EXPECT_NE(holder->*slot, nullptr) << c.text;
    if (c.stage) {
      const cmpiserv *loan = l.pip->pi_cmpiservp;
      ASSERT_NE(loan, nullptr);
      EXPECT_EQ(loan->cmpiserv_expr_margin, nullptr) << "the loan's record keeps none";
    }
  }
}

// "N" (no limit) stands for a cap or a floor and is passed over: the next term is read after it.
TEST(ArmStatement, NoLimitWords) {
  ArmLine l("ARM LIBOR_6MO 2 3 6 3 6 N N N 125 0 FACTOR 0.5");
  ASSERT_EQ(l.run(), 0) << l.msg();
  expect_terms(l.arm(), {kLibor6mo, 3, 6, 3, 6, 0, kUnset, 2, 999999.0, 999999.0, kUnset, 0, 125},
               "N for life cap, reset cap and life floor");
  EXPECT_DOUBLE_EQ(l.pip->pi_factor, 0.5);
}

// A reset floor given after the floor a formula reset cap left (a reset-floor formula of the
// loan) replaces it without the once-only message; after a plain floor the message comes.
TEST(ArmStatement, ResetFloorAfterAFloorFormula) {
  struct Case {
    const char *caps;
    bool reported;
  } cases[] = {{"12 (CURMONTH+1) 5 0 0", false}, {"12 1:0.25 5 0 0", true}};
  for (const Case &c : cases) {
    const std::string text =
        std::string("ARM LIBOR_6MO 2 3 6 3 6 ") + c.caps + " INTRESET_FLOOR 0.5";
    ArmLine l(text.c_str(), CMO_ERRCHK_SERIOUS);
    TakingTrap trap(&l.deal, true);
    ASSERT_EQ(l.run(), 0) << text << ": " << l.msg();
    EXPECT_EQ(trap.took("ARM RESET FLOOR set too late or twice"), c.reported) << text;
    EXPECT_DOUBLE_EQ(l.arm()->piarm_reset_floor, 0.5) << text;
  }
}

// ARM terms cannot follow a gross-rate formula (SERIOUS); NEXTSTAGE without ARM has none.
TEST(ArmStatement, GrossRateFormulaRefusesArmTerms) {
  struct Case {
    const char *text;
    int32_t level;
    bool reported;
  } cases[] = {
      {"WAC (CURMONTH+5) ARM LIBOR_6MO 2 3 6 3 6 12 1 5 0 0", CMO_ERRCHK_SERIOUS, true},
      {"WAC (CURMONTH+5) ARM LIBOR_6MO 2 3 6 3 6 12 1 5 0 0", CMO_ERRCHK_FATAL, false},
      {"WAC (CURMONTH+5) NEXTSTAGE 24", CMO_ERRCHK_SERIOUS, false},
      {"WAC 5 ARM LIBOR_6MO 2 3 6 3 6 12 1 5 0 0", CMO_ERRCHK_SERIOUS, false},
  };
  for (const Case &c : cases) {
    ArmLine l(c.text, c.level);
    l.pip->pi_coupon_type = 1; // a gross coupon: WAC may be a formula
    TakingTrap trap(&l.deal, true);
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    EXPECT_EQ(trap.took("Couldn't combine ARM with grossrate formula."), c.reported) << c.text;
  }
}

// The checks of the statement and of its terms, each with its level and exact text.
TEST(ArmStatement, Checks) {
  constexpr const char *kArm = "ARM LIBOR_6MO 2 3 6 3 6 12 1 5 0 0 ";
  struct Case {
    std::string text;
    int32_t level;
    uint8_t file_kind;
    int32_t cdu_date;
    bool net_lifecap;
    const char *message; // nullptr: none
  } cases[] = {
      {std::string(kArm) + "NEXTARM 60 DUMMY 1 1 1 1 1 1 1 1 0 0 NEXTARM 60 DUMMY 1 1 1 1 1 1 1 1 0 0",
       0, CMO_PARSE_DEAL_FILE, 0, false,
       "For deal D1 loan P1 NEXTSTAGE or NEXTARM start month (60) is not increasing (previous=60)"},
      {std::string(kArm) + "NEXTARM 60 DUMMY 1 1 1 1 1 1 1 1 0 0 NEXTSTAGE 70", 0,
       CMO_PARSE_DEAL_FILE, 0, false,
       "For deal D1 loan P1 NEXTARM could not be combined with NEXTSTAGE"},
      {"NEXTSTAGE 24 NEXTARM 30", 0, CMO_PARSE_DEAL_FILE, 0, false,
       "For deal D1 loan P1 NEXTARM could not be combined with NEXTSTAGE"},
      {std::string(kArm) + "NEXTARM 60 DUMMY 1 1 1 1 1 1 1 1 0 3", 0, CMO_PARSE_DEAL_FILE, 0, false,
       "For deal D1 loan P1 NEXTSTAGE with ARM or NEXTARM lookback (3) could not change "
       "(previous=0)"},
      {std::string(kArm) + "NEXTSTAGE 60 ARM DUMMY 1 1 1 1 1 1 1 1 0 3", 0, CMO_PARSE_DEAL_FILE, 0,
       false, nullptr},
      {std::string(kArm) + "NEXTARM 24 DUMMY 1 1 1 1 1 1 1 1 0 0", 12, CMO_PARSE_DEAL_FILE, 0,
       false,
       "For deal D1 loan P1  NEXTSTAGE or NEXTARM start month (24) should be greater than loan "
       "age(30) in CDI "},
      {std::string(kArm) + "NEXTARM 24 DUMMY 1 1 1 1 1 1 1 1 0 0", 10, CMO_PARSE_DEAL_FILE, 0,
       false, nullptr},
      {"ARM 0*LIBOR_1MO 2 3 6 3 6 12 1 5 0 0", 10, CMO_PARSE_DEAL_FILE, 0, false,
       "ARM Index Multiplier 0. is not allowed "},
      {"ARM 0*LIBOR_1MO 2 3 6 3 6 12 1 5 0 0", 1, CMO_PARSE_DEAL_FILE, 0, false, nullptr},
      {"ARM LIBOR_6MO 2 3 6 3 6 12 1 5 50 0", 1, CMO_PARSE_DEAL_FILE, 0, false,
       "For deal D1 loan P1 ARM's max negam (50.00000) should be a percentage >= 100."},
      {"ARM LIBOR_6MO 2 3 6 3 6 12 1 5 10000 0", 1, CMO_PARSE_DEAL_FILE, 0, false,
       "For deal D1 loan P1 ARM's max negam (10000.00000) should be a percentage >= 100."},
      {"ARM LIBOR_6MO 2 3 6 3 6 12 1 5 50 0", 1, CMO_PARSE_UPDATE_FILE, 19950101, false, nullptr},
      {"ARM LIBOR_6MO 2 3 6 3 6 60 1 5 0 0", 12, CMO_PARSE_UPDATE_FILE, 20040401, true,
       "Loan P1 lifecap 60.00 is too high for a deal using COLL_NET_LIFECAP. The limit is 50. "
       "Please check if collateral should have lower lifecaps."},
      {"ARM LIBOR_6MO 2 3 6 3 6 60 1 5 0 0", 12, CMO_PARSE_UPDATE_FILE, 20040331, true, nullptr},
      {"ARM LIBOR_6MO 2 3 6 3 6 60 1 5 0 0", 999, CMO_PARSE_UPDATE_FILE, 20040331, true,
       "Loan P1 lifecap 60.00 is too high for a deal using COLL_NET_LIFECAP. The limit is 50. "
       "Please check if collateral should have lower lifecaps."},
      {"ARM LIBOR_6MO 2 3 6 3 6 60 1 5 0 0", 999, CMO_PARSE_UPDATE_FILE, 20050101, false, nullptr},
  };
  for (const Case &c : cases) {
    ArmLine l(c.text.c_str(), c.level, c.file_kind);
    l.deal.deal_name = "D1";
    l.deal.clock.cdu_date = c.cdu_date;
    if (c.net_lifecap) l.deal.items.coll_need_flags |= CMO_COLL_SYM_NET_LIFECAP;
    l.pip->pi_wala = 30;
    TakingTrap trap(&l.deal, true);
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    expect_first_message(trap, c.message, c.text);
  }
}

// A maximum negative amortisation of an old update file is set to 0 without a message; a value
// that passes its check is kept.
TEST(ArmStatement, MaxNegamOfOldUpdateFiles) {
  struct Case {
    const char *negam;
    double stored;
  } cases[] = {{"50", 0.0}, {"125", 125.0}, {"99999", 99999.0}, {"-1", -1.0}};
  for (const Case &c : cases) {
    const std::string text = std::string("ARM LIBOR_6MO 2 3 6 3 6 12 1 5 ") + c.negam + " 0";
    ArmLine l(text.c_str(), 1, CMO_PARSE_UPDATE_FILE);
    l.deal.clock.cdu_date = 19950731;
    ASSERT_EQ(l.run(), 0) << text << ": " << l.msg();
    EXPECT_DOUBLE_EQ(l.arm()->piarm_max_negam, c.stored) << text;
  }
}

// A refused record (NEXTARM in the merge pass) keeps nothing, and the line goes on after the
// statement's terms.
TEST(ArmStatement, RefusedRecordReadsIntoNothing) {
  ArmLine l("NEXTARM 60 DUMMY 1 1 1 1 1 1 1 1 0 0 FACTOR 0.5");
  l.deal.deal_name = "D1";
  cm_malloc_pi_armp(&l.deal, l.pip, 1, 0);
  TakingTrap trap(&l.deal);
  ASSERT_EQ(l.run(CMO_PK_MODE_PLAIN, 'M', 0), 0) << l.msg();
  EXPECT_TRUE(trap.took("NEXTSTAGE or NEXTARM in CDU is not supported"));
  EXPECT_EQ(l.arm(1), nullptr);
  EXPECT_DOUBLE_EQ(l.pip->pi_factor, 0.5);
}

} // namespace
