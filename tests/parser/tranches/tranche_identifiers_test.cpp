// Tranche identifier sections through the dispatcher: the identifier and its checks, the
// second identifier of a deal file, the record date forms, ALL_TRANCHES and the refusals.
#include "parser/tranches/tranche_identifiers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "clock/deal_clock.h"
#include "deal/items/dealrefs.h"
#include "deal/items/lookups.h"
#include "deal/items/tranche_id_records.h"
#include "parser/tranches/tranche_ids_fixture.h"
#include "support/taking_trap.h"

using ::testing::HasSubstr;

namespace {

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

// Keywords of MISCINFO records refused, each with the level its check needs.
TEST(TrancheIdentifiers, RefusedKeywords) {
  struct Case {
    const char *keywords;
    int32_t level;
    const char *message;
  } cases[] = {
      {"CREDIT_SUPPORT XX", 0, "Unknown option following CREDIT_SUPPORT"},
      {"CREDIT_SUPPORT ORIG 5 BASIS 2", 999,
       "CREDIT_SUPPORT ORIG only allowed for tranches with CREATION date - A"},
      {"MUSIP 123456789", 1,
       "MUSIP \"123456789\" should start from letter and should have 'M' at the end for deal "
       "DEAL1."},
      {"MUSIP A1234567X", 1, "should start from letter and should have 'M' at the end"},
      {"USED 037833100", 12, "USED cusip can only be ORVEX fake cusip for deal DEAL1 tr A"},
      {"COMMENT \"one\" COMMENT \"two\"", 12, "Duplicated TRANCHE COMMENT for deal DEAL1 tranche A"},
      {"CINS 037833101", 12, "Bad check digit in CINS \"037833101\" for deal DEAL1 tranche \"A\" "},
      {"CINS 0378331$0", 1, "Incorrect character in CINS \"0378331$0\"  for deal DEAL1 tranche"},
      {"CSI 12345", 0, "CSI requires 6 to 9 digits"},
      {"ISIN US03783310", 0, "ISIN requires 12 digits"},
      {"ALT_CUSIP 03783310", 0, "ALT_CUSIP expected here"},
      {"CORRESPONDING_SERIES_ISSUANCE_TRANCHE SER1 \"A1\"", 1,
       "CORRESPONDING_SERIES_ISSUANCE_TRANCHE requires deal to be tagged as MASTER_TRUST"},
  };
  for (const Case &c : cases) {
    IdDeal d(c.level);
    EXPECT_NE(d.run(std::string("TRANCHE MISCINFO\n\"A\" ") + c.keywords + "\n!\n"), 0)
        << c.keywords;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.keywords;
  }
}

// Below their levels the checks pass: the values are kept, the USED identifier still emptied,
// and CREDIT_SUPPORT ORIG clears the creation mark.
TEST(TrancheIdentifiers, KeywordValues) {
  IdDeal d;
  d.a->t_cs_flags = 0x80;
  ASSERT_EQ(d.run("TRANCHE MISCINFO\n\"A\" ALT_CUSIP 38259P508 ALT_CUSIP 38259P508 "
                  "ALT_CUSIP 037833100 ISIN US0378331005 CINS G0477X103 CSI 123456 "
                  "USED 037833100 COMMENT \"First Lien\" COMMENT \"Senior\" "
                  "FULL_NAME \"Class A Notes\" CREDIT_SUPPORT ORIG 5.5 BASIS 2\n"
                  "\"B\" USED ABC123456 CREDIT_SUPPORT NA\n!\n"),
            0)
      << d.msg();
  const trp a = d.a;
  ASSERT_EQ(a->t_nalt_cusips, 2) << "a repeated value is kept once";
  EXPECT_STREQ(a->t_alt_cusips[0], "38259P508");
  EXPECT_STREQ(a->t_alt_cusips[1], "037833100");
  ASSERT_EQ(a->t_nisins, 1);
  EXPECT_STREQ(a->t_isins[0], "US0378331005");
  ASSERT_EQ(a->t_ncinss, 1);
  EXPECT_STREQ(a->t_cinss[0], "G0477X103");
  ASSERT_EQ(a->t_ncsis, 1);
  EXPECT_STREQ(a->t_csis[0], "123456");
  EXPECT_STREQ(a->t_used_cusip, "") << "a digit-first USED identifier is no fake one";
  EXPECT_STREQ(a->t_comment, "Senior") << "the later comment replaces the earlier";
  EXPECT_STREQ(a->t_full_name, "Class A Notes") << "letter case as written";
  ASSERT_NE(a->t_cs_records[2], nullptr);
  EXPECT_EQ(a->t_cs_records[2]->cs_orig, 5.5);
  EXPECT_EQ(a->t_cs_records[2]->cs_basis, 2.0);
  EXPECT_EQ(a->t_cs_records[2]->cs_flags, 0x8u);
  EXPECT_EQ(a->t_cs_flags, 0) << "ORIG clears the creation mark";
  EXPECT_STREQ(d.b->t_used_cusip, "ABC123456");
  EXPECT_EQ(d.b->t_cs_flags, 0x3) << "NA: out of credit support";
}

// CREDIT_SUPPORT_FROM_CHILD_DEAL links the tranche to the child deal's tranche through one
// child-deal reference of kind 0x40, which a second tranche of the same child shares.
TEST(TrancheIdentifiers, CreditSupportFromChildDeal) {
  IdDeal d;
  ASSERT_EQ(d.run("TRANCHE MISCINFO\n\"A\" CREDIT_SUPPORT_FROM_CHILD_DEAL NO_CHECK CHILD1 \"A1\"\n"
                  "\"B\" CREDIT_SUPPORT_FROM_CHILD_DEAL CHILD1 \"B2\"\n!\n"),
            0)
      << d.msg();
  EXPECT_EQ(d.a->t_cs_flags & 0x100, 0x100);
  EXPECT_EQ(d.deal.blocks.cmo_has_cs_from_child, 1);
  EXPECT_EQ(d.a->t_cs_child_no_check, 1);
  EXPECT_EQ(d.b->t_cs_child_no_check, 0);
  EXPECT_STREQ(d.a->t_cs_childref_trname, "A1");
  EXPECT_STREQ(d.b->t_cs_childref_trname, "B2");
  ASSERT_NE(d.a->t_cs_childref, nullptr);
  EXPECT_EQ(d.a->t_cs_childref, d.b->t_cs_childref) << "one reference per child deal";
  EXPECT_EQ(d.a->t_cs_childref->dr_name, "CHILD1");
  EXPECT_EQ(d.a->t_cs_childref->dr_kinds, 0x40);
  EXPECT_EQ(d.a->t_cs_childref->dr_tranches, (std::vector<std::string>{"A1", "B2"}));
}

// CREDIT_SUPPORT NA marks the tranche's blocks too; an IRR tranche passes the keyword over and
// reads what follows as its next items.
TEST(TrancheIdentifiers, CreditSupportNa) {
  IdDeal d;
  d.b->t_kind = CMO_TK_IRR;
  ASSERT_EQ(d.run("TRANCHE MISCINFO\n\"A\" CREDIT_SUPPORT NA\n"
                  "\"B\" CREDIT_SUPPORT LEGAL_MATURITY 20540101\n!\n"),
            0)
      << d.msg();
  EXPECT_EQ(d.a->t_cs_flags, 0x3);
  EXPECT_EQ(d.blk(1)->blk_flags & 0x3, 0x3);
  EXPECT_EQ(d.b->t_cs_flags, 0);
  EXPECT_EQ(d.b->t_legal_maturity, 20540101);
}

// The corresponding series of a MASTER_TRUST deal; a second one replaces the first after its
// level-12 report.
TEST(TrancheIdentifiers, CorrespondingSeries) {
  {
    IdDeal d;
    d.deal.hdr.master_trust = 1;
    ASSERT_EQ(d.run("TRANCHE MISCINFO\n\"A\" CORRESPONDING_SERIES_ISSUANCE_TRANCHE SER1 \"A1\"\n"
                    "\"A\" CORRESPONDING_SERIES_ISSUANCE_TRANCHE SER2 \"A2\"\n!\n"),
              0)
        << d.msg();
    EXPECT_STREQ(d.a->t_csi_dealname, "SER2");
    EXPECT_STREQ(cm_longname(&d.a->t_csi_trname), "A2");
  }
  IdDeal d(12);
  d.deal.hdr.master_trust = 1;
  EXPECT_NE(d.run("TRANCHE MISCINFO\n\"A\" CORRESPONDING_SERIES_ISSUANCE_TRANCHE SER1 \"A1\"\n"
                  "\"A\" CORRESPONDING_SERIES_ISSUANCE_TRANCHE SER2 \"A2\"\n!\n"),
            0);
  EXPECT_THAT(d.msg(),
              HasSubstr("Duplicated CORRESPONDING_SERIES_ISSUANCE_TRANCHE entry for tranche A"));
}

// The modelling mark of kinds 1, 2 and 15 goes with an identifier of their own: a digit-first
// one read on the record, or ISIN, CINS or CSI.
TEST(TrancheIdentifiers, ModellingMark) {
  struct Case {
    int8_t kind;
    const char *record;
    int8_t modeling;
    const char *reason;
  } cases[] = {
      {1, "TRANCHE CUSIP\n\"A\" 037833100\n", 0, "kind 1, digit-first identifier"},
      {2, "TRANCHE CUSIP\n\"A\" 037833100\n", 0, "kind 2"},
      {15, "TRANCHE MISCINFO\n\"A\" CSI 123456\n", 0, "kind 15, CSI"},
      {1, "TRANCHE CUSIP\n\"A\" ABC123456\n", 1, "a letter-first identifier"},
      {1, "TRANCHE MISCINFO\n\"A\" ALT_CUSIP 037833100\n", 1, "ALT_CUSIP is none of the three"},
      {0, "TRANCHE MISCINFO\n\"A\" ISIN US0378331005\n", 1, "kind 0 keeps its mark"},
  };
  for (const Case &c : cases) {
    IdDeal d;
    d.a->t_kind = c.kind;
    d.a->t_modeling = 1;
    ASSERT_EQ(d.run(std::string(c.record) + "!\n"), 0) << c.reason << d.msg();
    EXPECT_EQ(d.a->t_modeling, c.modeling) << c.reason;
  }
}

// With the M-suffixed identifiers asked for: an identifier read on a record is converted once,
// a MUSIP given on the record replaces it unconverted.
TEST(TrancheIdentifiers, MusipSetting) {
  cmo_altu_settings altu;
  altu.altu_use_musip = 1;
  struct Case {
    const char *records;
    const char *cusip;
    const char *reason;
  } cases[] = {
      {"TRANCHE CUSIP\n\"A\" 037833101\n!\n", "Z7833101M", "a wrong check digit is converted"},
      {"TRANCHE CUSIP\n\"A\" 037833100\n!\n", "037833100", "a valid CUSIP stays"},
      {"TRANCHE CUSIP\n\"A\" 037833100 MUSIP B1234567M\n!\n", "B1234567M", "the MUSIP wins"},
      {"TRANCHE CUSIP\n\"A\" ABC123456\n!\nTRANCHE MISCINFO\n\"A\" LEGAL_MATURITY 20540101\n!\n",
       "AC123456M", "converted once: a later record without identifier leaves it"},
  };
  for (const Case &c : cases) {
    IdDeal d;
    d.deal.cmo_lasting::altu = &altu;
    ASSERT_EQ(d.run(c.records), 0) << c.reason << d.msg();
    d.deal.cmo_lasting::altu = nullptr;
    EXPECT_STREQ(d.a->t_cusip, c.cusip) << c.reason;
    EXPECT_EQ(d.a->t_musip_done, 1) << c.reason;
  }
  // A conversion that fails in the deal file is a level-1 report; the identifier stays.
  IdDeal d(1);
  d.deal.cmo_lasting::altu = &altu;
  TakingTrap trap(&d.deal, true);
  ASSERT_EQ(d.run("TRANCHE CUSIP\n\"A\" 0378331$0\n!\n"), 0) << d.msg();
  d.deal.cmo_lasting::altu = nullptr;
  EXPECT_TRUE(trap.took("Incorrect character in cusip"));
  EXPECT_TRUE(trap.took("Error converting cusip  \"0378331$0\" to musip for deal DEAL1"));
  EXPECT_STREQ(d.a->t_cusip, "0378331$0");
}

// TRANCHE FACTOR records: coupon and factor, or $/AMT and a balance, and a date; the reported
// values go to the reported history at the update file's period. A fourth positional item is
// refused.
TEST(TrancheIdentifiers, FactorRecords) {
  IdDeal d;
  std::memcpy(d.a->t_cusip, "037833100", 10);
  d.a->t_alt_factor = 0.9;
  ASSERT_EQ(d.update("TRANCHE FACTOR\n\"A\" 037833100 5.5 $ 600 20240201 INTPMT 4.5 "
                     "PRINPMT 150 PAYMENT_DATE 20240226\n!\n"),
            0)
      << d.msg();
  EXPECT_EQ(d.a->t_rep_coupon, 5.5);
  EXPECT_EQ(d.a->t_rep_balance, 600.0);
  EXPECT_EQ(d.a->t_alt_factor, 0.9) << "a balance leaves the factor";
  EXPECT_EQ(d.a->t_factor_date, 20240201);
  const int32_t p = cm_cdu_date_to_curper(&d.deal, 20240201);
  ASSERT_GT(d.a->t_nhist_vreported, p);
  const cmo_hist_reported &e = d.a->t_hist_vreported[p];
  EXPECT_EQ(e.vals[0], 4.5);
  EXPECT_EQ(e.vals[1], 150.0);
  EXPECT_EQ(e.vals[2], CMO_NOT_REPORTED);
  EXPECT_EQ(e.pmt_date, 20240226.0);
  EXPECT_EQ(e.prev, nullptr);

  ASSERT_EQ(d.update("TRANCHE FACTOR\n\"A\" 037833100 5.25 0.75\n\"B\" ABC123456 4 AMT 250\n!\n"),
            0)
      << d.msg();
  EXPECT_EQ(d.a->t_rep_coupon, 5.25);
  EXPECT_DOUBLE_EQ(d.a->t_alt_factor, 0.75);
  EXPECT_EQ(d.a->t_rep_balance, 600.0) << "a factor leaves the balance";
  EXPECT_EQ(d.b->t_rep_balance, 250.0);

  IdDeal refused;
  EXPECT_NE(refused.update("TRANCHE FACTOR\n\"A\" 037833100 5.5 0.75 20240201 20240301\n!\n"), 0);
  EXPECT_THAT(refused.msg(), HasSubstr("Unexpected CDI/CDU info"));
}

// The first identifier of an agency-pool deal comes from update files without a report.
TEST(TrancheIdentifiers, AgencyPoolDealsTakeIdentifiersFromUpdates) {
  IdDeal d(1);
  d.deal.hdr.agency_pool_deal = 1;
  ASSERT_EQ(d.update("TRANCHE CUSIP\n\"B\" 38259P508\n!\n"), 0) << d.msg();
  EXPECT_STREQ(d.b->t_cusip, "38259P508");
}

} // namespace
