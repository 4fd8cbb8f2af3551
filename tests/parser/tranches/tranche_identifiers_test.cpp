// Tranche identifier sections through the dispatcher: the identifier and its checks, the
// second identifier of a deal file, the record date forms, ALL_TRANCHES and the refusals.
#include "parser/tranches/tranche_identifiers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "parser/tranches/tranche_fixture.h"
#include "support/taking_trap.h"

using ::testing::HasSubstr;

namespace {

// Tranche A over one block paying on the 25th; tranche B without blocks.
struct IdDeal : TrancheDeal {
  explicit IdDeal(int32_t level = 0) : TrancheDeal(level) {
    deal.deal_name = "DEAL1";
    a = add_tranche(1, "A", 1);
    blk(1)->blk_base_stage.stage_nextpay = 20240125;
    b = add_tranche(2, "B", 0);
  }
  // The dispatcher over the text; the blocks are the model's own, not the deal's to release.
  int run(const std::string &text) {
    const int value = dispatch(text);
    made_blocks = nullptr;
    return value;
  }
  trp a = nullptr;
  trp b = nullptr;
};

// 037833100 is a published CUSIP whose check digit is 0 (the double-add-double rule: the
// doubled digits 0,3,7,8,3,3,1,0 sum to 40, check digit 0).
TEST(TrancheIdentifiers, TheIdentifierIsStoredAndTheDateRead) {
  IdDeal d;
  ASSERT_EQ(d.run("TRANCHE CUSIP\n\"A\" 037833100 20240301\n!\n"), 0) << d.msg();
  EXPECT_STREQ(d.a->t_cusip, "037833100");
  EXPECT_EQ(d.a->t_factor_date, 20240301);
  EXPECT_STREQ(d.b->t_cusip, "");
}

TEST(TrancheIdentifiers, AWrongCheckDigitIsACheckOfLevelTwelve) {
  {
    IdDeal d(12);
    EXPECT_NE(d.run("TRANCHE CUSIP\n\"A\" 037833101\n!\n"), 0);
    EXPECT_THAT(d.msg(), HasSubstr("Bad check digit in cusip \"037833101\" for deal DEAL1 "
                                   "tranche \"A\" "));
  }
  IdDeal d(11);
  ASSERT_EQ(d.run("TRANCHE CUSIP\n\"A\" 037833101\n!\n"), 0) << d.msg();
  EXPECT_STREQ(d.a->t_cusip, "037833101");
}

TEST(TrancheIdentifiers, RefusedRecords) {
  struct Case {
    const char *text;
    int32_t level;
    const char *message;
  } cases[] = {
      {"\"A\" 037833100\n\"A\" 037833100\n", 0,
       "Cusip for tranche \"A\" appears twice in CDI"},
      {"\"Z\" 037833100\n", 0, "Not a tranche name: Z"},
      {"\"A\" 0378331$0\n", 1, "Incorrect character in cusip \"0378331$0\"  for deal DEAL1"},
      {"\"A\" XXXXXXXXX\n", 20, "XXXXXXXXX not allowed as cusip for deal DEAL1 tr A"},
      {"\"A\" 037833100 20240301 20240401\n", 0, "Unexpected CDI/CDU info"},
      {"\"A\" 037833100 RATING\n", 0, "TRANCHE record keyword RATING is not supported yet"},
  };
  for (const Case &c : cases) {
    IdDeal d(c.level);
    EXPECT_NE(d.run(std::string("TRANCHE CUSIP\n") + c.text + "!\n"), 0) << c.text;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.text;
  }
}

TEST(TrancheIdentifiers, MiscinfoTakesKeywordsOnly) {
  IdDeal d;
  EXPECT_NE(d.run("TRANCHE MISCINFO\n\"A\" 037833100\n!\n"), 0);
  EXPECT_THAT(d.msg(), HasSubstr("Unexpected CDI/CDU info - token not parsed is 037833100"));
}

// Pay day p = 25: PREV_MONTH d gives p - 1 + 30 - min(d, 30), CUR_MONTH d gives p - 1 - min(d,
// 30), PAYDATE - n gives n - 1, PREV_PAYDATE - n gives n + 29.
TEST(TrancheIdentifiers, RecordDateForms) {
  struct Case {
    const char *form;
    int32_t delay;
  } cases[] = {
      {"PREV_MONTH LASTDAY", 24}, {"PREV_MONTH 5", 49}, {"CUR_MONTH 10", 14},
      {"PAYDATE - 1", 0},         {"PREV_PAYDATE - 2", 31},
  };
  for (const Case &c : cases) {
    IdDeal d(1);
    ASSERT_EQ(d.run(std::string("TRANCHE MISCINFO\n\"A\" RECORD_DATE ") + c.form + "\n!\n"),
              0)
        << c.form << d.msg();
    EXPECT_EQ(d.a->t_delay, c.delay) << c.form;
  }
}

TEST(TrancheIdentifiers, ARecordDateBeforeThePayDateIsReported) {
  {
    IdDeal d(1);
    EXPECT_NE(d.run("TRANCHE MISCINFO\n\"A\" RECORD_DATE CUR_MONTH 30\n!\n"), 0);
    EXPECT_THAT(d.msg(), HasSubstr("RECORD_DATE can't be earlier than paydate"));
  }
  IdDeal d(0);
  ASSERT_EQ(d.run("TRANCHE MISCINFO\n\"A\" RECORD_DATE CUR_MONTH 30\n!\n"), 0) << d.msg();
  EXPECT_EQ(d.a->t_delay, -6);
}

TEST(TrancheIdentifiers, AMonthFormNeedsABlock) {
  IdDeal d;
  EXPECT_NE(d.run("TRANCHE MISCINFO\n\"B\" RECORD_DATE CUR_MONTH 10\n!\n"), 0);
  EXPECT_THAT(d.msg(), HasSubstr("Tranche \"B\" has no block, so can't have record date"));
}

// ALL_TRANCHES reaches A (blocks and a name) but not B (no blocks).
TEST(TrancheIdentifiers, AllTranchesSkipsTranchesWithoutBlocks) {
  IdDeal d;
  ASSERT_EQ(d.run("TRANCHE MISCINFO\nALL_TRANCHES LEGAL_MATURITY 20540125 $ 99.5\n!\n"), 0)
      << d.msg();
  EXPECT_EQ(d.a->t_legal_maturity, 20540125);
  EXPECT_EQ(d.a->t_stat_a, 99.5);
  EXPECT_EQ(d.b->t_legal_maturity, 0);
}

// The example of the deal-language notes.
TEST(TrancheIdentifiers, TheDocumentedExample) {
  IdDeal d;
  ASSERT_EQ(d.run("TRANCHE CUSIP\n\"A\" 037833100 20240301\n!\nTRANCHE MISCINFO\n"
                  "ALL_TRANCHES LEGAL_MATURITY 20540125 $ 99.5\n"
                  "\"A\" RECORD_DATE PREV_MONTH LASTDAY\n!\n"),
            0)
      << d.msg();
  EXPECT_STREQ(d.a->t_cusip, "037833100");
  EXPECT_EQ(d.a->t_legal_maturity, 20540125);
  EXPECT_EQ(d.a->t_delay, 24);
}

// An update file: an unknown name is skipped, a repeated identifier keeps the deal file's, a
// first identifier is stored after its level-1 report (which level 0 skips).
TEST(TrancheIdentifiers, UpdateFiles) {
  {
    IdDeal d;
    std::memcpy(d.a->t_cusip, "037833100", 10);
    ASSERT_EQ(d.dispatch_update("TRANCHE CUSIP\n\"Z\" 037833101\n\"A\" 38259P508\n"
                                "\"B\" 38259P508\n!\n"),
              0)
        << d.msg();
    d.made_blocks = nullptr;
    EXPECT_STREQ(d.a->t_cusip, "037833100");
    EXPECT_STREQ(d.b->t_cusip, "38259P508");
  }
  IdDeal d(1);
  EXPECT_NE(d.dispatch_update("TRANCHE CUSIP\n\"B\" 38259P508\n!\n"), 0);
  d.made_blocks = nullptr;
  EXPECT_THAT(d.msg(), HasSubstr("Cusip for tranche \"B\" in CDU, but not in CDI for deal DEAL1"));
}

// Taken errors: the second identifier leaves the first in place and the section goes on; an
// unknown deal-file name and a month form without a block leave the record's tranche alone.
TEST(TrancheIdentifiers, TakenErrorsLeaveTheTranchesSound) {
  IdDeal d;
  TakingTrap trap(&d.deal);
  ASSERT_EQ(d.run("TRANCHE CUSIP\n\"A\" 037833100\n\"A\" 38259P508\n\"Z\" 38259P508\n"
                  "\"B\" 38259P508 RECORD_DATE CUR_MONTH 10\n!\n"),
            0)
      << d.msg();
  EXPECT_TRUE(trap.took("appears twice in CDI"));
  EXPECT_TRUE(trap.took("Not a tranche name: Z"));
  EXPECT_TRUE(trap.took("has no block"));
  EXPECT_STREQ(d.a->t_cusip, "037833100");
  EXPECT_STREQ(d.b->t_cusip, "38259P508");
  EXPECT_EQ(d.b->t_delay, 0);
}

// The reported values in their slots, in the order INTPMT, PRINPMT, WRITEDOWN, INTSHORT,
// COUPONCAPSHORT; PAYMENT_DATE marks the payment date given.
TEST(TrancheIdentifiers, ReportedValues) {
  IdDeal d;
  ASSERT_EQ(d.run("TRANCHE MISCINFO\n\"A\" COUPONCAPSHORT 5 INTSHORT 4 WRITEDOWN 3 PRINPMT 2 "
                  "INTPMT 1 PAYMENT_DATE 20240226\n!\n"),
            0)
      << d.msg();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d.a->t_reported[i], i + 1.0) << i;
  EXPECT_EQ(d.a->t_pmt_date, 20240226.0);
  EXPECT_EQ(d.a->t_has_pmt_date, 1);
}

} // namespace
