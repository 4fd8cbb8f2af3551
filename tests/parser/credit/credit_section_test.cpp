// RESERVE_FUND, LETTER_OF_CREDIT and FINANCIAL_GUARANTY records of deal and update files: the
// fields they fill, their defaults, the covered-block marks, claim buckets and their messages.
#include "parser/credit/credit_section.h"

#include <gtest/gtest.h>

#include <string>

#include "parser/credit/credit_fixture.h"
#include "parser/credit/credit_items.h"
#include "parser/features/daycount_rates.h"
#include "support/taking_trap.h"

namespace {

// Each record is read alone into a fresh deal; the dump is written from the record's text.
TEST(CreditSection, DealFileRecordsFillTheirFields) {
  // The expected text is the whole dump compared as one string. Its parts therefore follow the
  // order in which dump prints them, not the order of keywords in the record, and the labels on,
  // losses and shortfalls stand there even when nothing follows. For example, FUNDING_FROM B#1
  // REAL gives "from 4 INTEREST", because the only block of B is block 4, and FOR TRANCHE A#2
  // gives "NSINT[2]", a block number in the brackets that dump puts around a FOR list.
  struct Case {
    const char *text, *expected, *reason;
  } cases[] = {
      {"RESERVE_FUND RF ON TRANCHE B STARTING_BALANCE 1000000 FUNDING_FROM INTEREST COLLAT "
       "COVERS INTEREST SHORTFALLS BALANCE_CAP 2000000 EXCESS_TO CASH",
       "kind 0 from 9890 on BLOCK:4 losses shortfalls INTEREST loss-cover start 1e+06 cap 2e+06 "
       "excess 9892",
       "the documented example; COLLAT is a source code, so no pay-what is recorded"},
      {"RESERVE_FUND RF ON TRANCHE A",
       "kind 0 from 9892 on BLOCK:1 BLOCK:2 BLOCK:3 losses DELINQ shortfalls NSINT_FULLPREPAY "
       "NSINT_PARTPREPAY NSINT_LOSS NSINT_SSRA NSINT",
       "without COVERS: DELINQ losses and the NSINT kinds; a tranche of three blocks is three "
       "items; CASH funds by default"},
      {"LETTER_OF_CREDIT LOC_1 ON A COVERS LOSSES", "kind 1 from 9892 on BLOCK:1 BLOCK:2 BLOCK:3 "
       "losses DELINQ shortfalls loss-cover",
       "COVERS LOSSES alone is DELINQ; a LOC name on a letter of credit is fine"},
      {"FINANCIAL_GUARANTY FG COVERS HAZARD LOSSES",
       "kind 2 from 9892 on losses HAZARD shortfalls loss-cover", "the loss kind named"},
      {"RESERVE_FUND RF ON TRANCHE A COVERS NSINT SHORTFALLS FOR TRANCHE A#2",
       "kind 0 from 9892 on BLOCK:1 BLOCK:2 BLOCK:3 losses shortfalls NSINT_FULLPREPAY "
       "NSINT_PARTPREPAY NSINT_LOSS NSINT_SSRA NSINT[2] loss-cover",
       "NSINT sets its four kinds; the FOR list keeps block 2"},
      {"RESERVE_FUND RF COVERS COLLECTION", "kind 0 from 9892 on losses shortfalls collection "
       "INTEREST loss-cover", "COLLECTION alone covers interest collections"},
      {"RESERVE_FUND RF COVERS PRINCIPAL COLLECTION", "kind 0 from 9892 on losses shortfalls "
       "collection PRINCIPAL loss-cover", "the account type named"},
      {"RESERVE_FUND RF ON B COVERS INTEREST ROUNDING 1000 FUNDING_FROM B#1 REAL",
       "kind 0 from 4 INTEREST on BLOCK:4 losses shortfalls rounding INTEREST 1000 loss-cover",
       "rounding with its unit; a block source records its pay-what (INTEREST by default)"},
      {"RESERVE_FUND RF ON A COVERS TRANCHE MATURITY_BAL",
       "kind 0 from 9892 on BLOCK:1 BLOCK:2 BLOCK:3 losses shortfalls maturity 1 loss-cover",
       "maturity balance coverage"},
      {"RESERVE_FUND RF COVERS ANYTHING RULES FUNDING_FROM RULES",
       "kind 0 from 9893 on losses shortfalls rules", "RULES checks no sub-kind"},
      {"RESERVE_FUND RF FUNDING_AT 5 FUNDING_AT 6", "kind 0 from 9892 on losses DELINQ "
       "shortfalls NSINT_FULLPREPAY NSINT_PARTPREPAY NSINT_LOSS NSINT_SSRA NSINT fund_at 6",
       "a plain number given twice: the second wins"},
      {"RESERVE_FUND RF ON COLLAT", "kind 0 from 9892 on COLLAT:0 losses DELINQ shortfalls "
       "NSINT_FULLPREPAY NSINT_PARTPREPAY NSINT_LOSS NSINT_SSRA NSINT",
       "ON COLLAT without a group is group 0"},
      {"RESERVE_FUND RF FUNDING_FROM PRINCIPAL IO", "kind 0 from 5 PRINCIPAL on losses DELINQ "
       "shortfalls NSINT_FULLPREPAY NSINT_PARTPREPAY NSINT_LOSS NSINT_SSRA NSINT",
       "a tranche of one notional block may fund"},
  };
  // Nearly every case names its record RF, and a second declaration of a name in one deal is
  // fatal, so each case needs its own deal.
  for (const Case &c : cases) {
    CreditDeal d;
    // Group 0 is added before the dispatch, and the ON COLLAT case expects its item as COLLAT:0.
    d.add_group(0);
    // A record that fails to parse ends the whole test here, so the cases after it in the table
    // are not run.
    ASSERT_EQ(d.dispatch(c.text), 0) << c.reason << ": " << d.msg();
    // The name is found by searching the record's text, with a leading blank so that only the
    // start of a word matches. A case that declares any other name falls through to RF and would
    // look up the wrong record, so extend this chain along with the table.
    const std::string name = std::string(c.text).find(" LOC_1") != std::string::npos ? "LOC_1"
                             : std::string(c.text).find(" FG") != std::string::npos  ? "FG"
                                                                                      : "RF";
    // When the lookup finds no record, dump returns "none", so a missing credit shows up as a text
    // mismatch instead of a null access.
    EXPECT_EQ(CreditDeal::dump(d.credit(name.c_str())), c.expected) << c.reason;
  }
}

// Coverage leaves marks on the blocks as well as in the credit record. An NSINT FOR list narrows
// the marks to the blocks it names, while maturity coverage without such a list marks the blocks
// of the ON list.
TEST(CreditSection, CoveredBlocksAreMarked) {
  CreditDeal d;
  ASSERT_EQ(d.dispatch("RESERVE_FUND RF ON TRANCHE A COVERS NSINT SHORTFALLS FOR A#1 + A#3\n"
                       "RESERVE_FUND R2 ON B COVERS TRANCHE MATURITY_BAL"),
            0)
      << d.msg();
  // The number after # counts blocks within the tranche. A holds blocks 1 to 3, so A#1 + A#3 marks
  // blocks 1 and 3 and must skip block 2, although ON TRANCHE A includes it.
  EXPECT_EQ(d.blk(1)->blk_nsint_covered, 1);
  EXPECT_EQ(d.blk(2)->blk_nsint_covered, 0) << "not in the FOR list";
  EXPECT_EQ(d.blk(3)->blk_nsint_covered, 1);
  EXPECT_EQ(d.blk(4)->blk_maturity_cover, 9999);
  EXPECT_EQ(d.blk(4)->blk_maturity_cover_bits, 1);
  EXPECT_EQ(d.blk(5)->blk_maturity_cover, 0) << "not on R2's ON list";
  // Besides the marks on the blocks, one deal-wide flag records that some credit covers maturity.
  EXPECT_EQ(d.deal.items.credit.cmo_has_cred_maturity, 1);
}

// A tranche that funds a credit, and a block that receives its excess, are marked on the deal's
// side too. RF shows both marks, and R2 shows how REAL turns off the funding ones.
TEST(CreditSection, FundingAndExcessBlocksAreMarked) {
  CreditDeal d;
  ASSERT_EQ(d.dispatch("RESERVE_FUND RF FUNDING_FROM PRINCIPAL IO EXCESS_TO A#2\n"
                       "RESERVE_FUND R2 FUNDING_FROM B REAL"),
            0)
      << d.msg();
  // The pay-what is stored one higher than its index, so that 0 can stand for a block that funds
  // nothing, as block 4 shows below.
  EXPECT_EQ(d.blk(5)->blk_fund_paywhat, 1) << "PRINCIPAL (0) plus 1";
  EXPECT_EQ(d.tranches[3].t_funds_credit, 1) << "IO funds a credit enhancement";
  // Only the bit with value 2 is tested, so other bits set in the same field do not disturb the
  // test.
  EXPECT_EQ(d.blk(2)->blk_special_pay & 2, 2);
  EXPECT_EQ(d.blk(2)->blk_special_pay_level, 3);
  EXPECT_EQ(d.deal.items.credit.cmo_has_cred_excess_block, 1);
  // B has a balance, and without REAL such a source is refused with "Bad ECE funding from real
  // tranche B". REAL lets the record through but leaves the block and its tranche unmarked.
  EXPECT_EQ(d.blk(4)->blk_fund_paywhat, 0) << "with REAL neither the check nor the marks";
  EXPECT_EQ(d.tranches[2].t_funds_credit, 0);
}

TEST(CreditSection, RoundingTakesItsFundingBlockAsSource) {
  CreditDeal d;
  // The fixture gives block 4 a balance of 4000. Clearing it and setting a notional makes B a
  // single notional block, which may then fund a credit without the word REAL.
  d.blk(4)->blk_origbal = 0.0;
  d.blk(4)->blk_notional = 2;
  // The funding source comes after the coverage: the marks are made at the record's end.
  ASSERT_EQ(d.dispatch("RESERVE_FUND R3 ON IO COVERS INTEREST ROUNDING 100 FUNDING_FROM B\n"
                       "RESERVE_FUND R4 ON A#1 COVERS INTEREST ROUNDING 100"),
            0)
      << d.msg();
  // R3 is on IO, which is block 5, and is funded from B, which is block 4. The covered block thus
  // stores the number of the funding block.
  EXPECT_EQ(d.blk(5)->blk_rounding_source, 4);
  // The link also runs the other way, as the funding block points to the credit record itself. The
  // pointers are compared, so an equal copy of the record would not pass.
  EXPECT_EQ(d.blk(4)->blk_rounding_cred, d.credit("R3"));
  // R4 names no funding source and so takes cash. Its rounding source is nevertheless the
  // collateral code 9890, not the cash code 9892 that dump shows for a credit funded that way.
  EXPECT_EQ(d.blk(1)->blk_rounding_source, 9890) << "funded from cash: the collateral code";
  EXPECT_EQ(d.deal.items.credit.cmo_has_cred_rounding, 1);
}

TEST(CreditSection, FatalMessagesAreVerbatim) {
  // Each message is searched for as a part of the reported text, so whatever surrounds it does not
  // matter. Within the message every character counts, including double and trailing blanks, so do
  // not tidy the strings.
  struct Case {
    const char *text, *message;
  } cases[] = {
      {"RESERVE_FUND RF\nRESERVE_FUND RF", "Credit_enhancement \"RF\" already declared"},
      {"RESERVE_FUND LOCAL", "Credit enhancement named \"LOC\" should be LETTER_OF_CREDIT"},
      {"LETTER_OF_CREDIT L1 STARTING_BALANCE 5",
       "Credit enhancement parameter only valid for RESERVE_FUND Probably want BALANCE_CAP"},
      {"FINANCIAL_GUARANTY F1 STARTING_BALANCE 5",
       "Credit enhancement parameter only valid for RESERVE_FUND Probably want TOTAL_PAYOUT_CAP"},
      {"FINANCIAL_GUARANTY F1 BALANCE_CAP 5", "Credit enhancement parameter only valid for "
       "RESERVE_FUND or LETTER_OF_CREDIT Probably want TOTAL_PAYOUT_CAP"},
      {"LETTER_OF_CREDIT L1 EXCESS_TO CASH", "Credit enhancement parameter only valid for "
       "RESERVE_FUND Keyword should probably be removed"},
      {"RESERVE_FUND RF STARTING_BALANCE (0 * 5)",
       "RESERVE_FUND init balance formula evaluates to $0 RF"},
      {"RESERVE_FUND RF FUNDING_FROM RULES FUNDING_AT 5",
       "Credit enhancement: FUND_FROM RULES can't have FUND_AT or FUND_AMOUNT"},
      {"RESERVE_FUND RF FUNDING_AT 5 FUNDING_AMOUNT 6",
       "Credit enhancement: can't use both FUND_AT and FUND_AMOUNT"},
      {"RESERVE_FUND RF FUNDING_FROM A",
       "CREDIT component only works with a single item. Tranche has more than one block A"},
      {"RESERVE_FUND RF FUNDING_FROM NOPE", "CREDIT component with a tranche not yet defined. "
       "Move  ! CREDIT  after definition of tranche NOPE "},
      {"RESERVE_FUND RF FUNDING_FROM B",
       "Bad ECE funding from real tranche B Tranche must be single notional block"},
      {"RESERVE_FUND RF ON A ON B", "Credit enhancement parameter only valid for ON TRANCHE has "
       "already been declared.  Please remove duplicate or combine on the same line so ON "
       "TRANCHE is used only once"},
      {"RESERVE_FUND RF ON CLASS NOCLASS", "class not yet defined. NOCLASS"},
      {"RESERVE_FUND RF COVERS INTEREST SHORTFALLS FOR A",
       "For Credit enhancement RF Tranche list in COVERS SHORTFALLS FOR requires ON TRANCHE list"},
      {"RESERVE_FUND RF ON B COVERS INTEREST SHORTFALLS FOR A#2",
       "For Credit enhancement RF Tranche A#2 referenced by COVERS SHORTFALLS FOR should be "
       "presented in ON TRANCHE list"},
      {"RESERVE_FUND RF ON B COVERS INTEREST ROUNDING FOR B 100",
       "For Credit enhancement RF  COVERS ROUNDING FOR is not supported "},
      {"RESERVE_FUND RF EXCESS_RELEASE_WHEN (1) EXCESS_RELEASE_WHEN (1)",
       "EXCESS_RELEASE_WHEN duplicated for \"RF\""},
      {"FINANCIAL_GUARANTY FG CLAIM_BUCKET \"X\" CLAIM_BUCKET \"X\"",
       "CLAIM_BUCKET \"X\" for \"FG\" already declared"},
      {"RESERVE_FUND RF COVERS LOSSES SOMETHING", "Not a valid keyword"},
  };
  for (const Case &c : cases) {
    // The deal is built at the default level 0, so these errors must be raised without any help
    // from a higher checking level.
    CreditDeal d;
    // EXPECT rather than ASSERT lets the remaining cases run when one fails, and the record's text
    // is printed to tell them apart.
    EXPECT_NE(d.dispatch(c.text), 0) << c.text;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.text << "\n" << d.msg();
  }
}

// Graded checks: made at their level, and a skipped one lets the record go on.
TEST(CreditSection, GradedChecksFireOnlyAtTheirLevel) {
  struct Case {
    const char *text;
    // This is the lowest level at which the check is made. A case with level 10 must be refused at
    // 10 and accepted at 9, and one with level 12 refused at 12 and accepted at 11.
    int32_t level;
    const char *message;
  } cases[] = {
      {"RESERVE_FUND RF COVERS PRINCIPAL SHORTFALLS", 10,
       " For deal CREDDEAL Credit enhancement RF : COVERS PRINCIPAL SHORTFALLS is not "
       "implemented "},
      {"RESERVE_FUND RF CLAIM_BUCKET \"B\"", 10,
       "CLAIM_BUCKET not allowed on \"RF\", which is not a FINANCIAL_GUARANTY"},
      {"RESERVE_FUND RF TOTAL_PAYOUT_ACCUM -5", 12, "TOTAL_PAYOUT_ACCUM (-5.00) can't be negative"},
      {"RESERVE_FUND RF COVERS INTEREST_SHORTFALL", 12,
       "INTEREST_SHORTFALL is deprecated. Use NSINT SHORTFALLS or INTEREST SHORTFALLS."},
      {"RESERVE_FUND RF FUNDING_AT (V1 * 2) FUNDING_AT 6", 10, "FUNDING_AT duplicated for \"RF\""},
  };
  // The last case gives FUNDING_AT as a formula and then again as a number, which is refused from
  // level 10. At level 0, where two plain numbers are tested above, the second simply wins.
  for (const Case &c : cases) {
    {
      CreditDeal d(c.level);
      EXPECT_NE(d.dispatch(c.text), 0) << c.text;
      EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.text << "\n" << d.msg();
    }
    // The same text one level lower must be read to its end with no error, which pins the exact
    // threshold and not just the existence of the check.
    CreditDeal below(c.level - 1);
    EXPECT_EQ(below.dispatch(c.text), 0) << c.text << ": " << below.msg();
    // Success alone would not prove that the record was kept, so it is looked up as well.
    ASSERT_NE(below.credit("RF"), nullptr) << c.text;
  }
  // Skipping a check does not mean that the value is stored as written. At level 0 the amount -5
  // passes without a message but ends up as 0.
  CreditDeal d;
  ASSERT_EQ(d.dispatch("RESERVE_FUND RF TOTAL_PAYOUT_ACCUM -5"), 0);
  EXPECT_EQ(d.credit("RF")->cr_total_payout_accum, 0.0) << "a negative amount is stored as 0";
  CreditDeal p;
  ASSERT_EQ(p.dispatch("RESERVE_FUND RF COVERS PRINCIPAL SHORTFALLS"), 0);
  EXPECT_EQ(p.credit("RF")->cr_covers_shortfalls[CMO_SHORTFALL_PRINCIPAL], 1)
      << "the flag stays set";
}

// A claim bucket reads the keywords that belong to it and hands the first other word back to the
// credit record. That word may be a credit keyword, or CLAIM_BUCKET again, which opens the next
// bucket.
TEST(CreditSection, ClaimBucketsTakeTheirKeywordsAndLeaveTheRest) {
  CreditDeal d;
  ASSERT_EQ(d.dispatch("FINANCIAL_GUARANTY FG CLAIM_BUCKET \"Senior\" AT 5 FOR A#1 & B "
                       "DEFERCLAIM_INT_PAYAS_WITHDRAW NO_BUILD_TRANCHE CLAIM_BUCKET \"Junior\""),
            0)
      << d.msg();
  const credp fg = d.credit("FG");
  ASSERT_NE(fg, nullptr);
  EXPECT_EQ(fg->cr_no_build_tranche, 1) << "the word after the bucket is a credit keyword";
  const cbtp senior = fg->cr_claim_buckets;
  ASSERT_NE(senior, nullptr);
  EXPECT_STREQ(senior->cbt_name, "Senior") << "the name keeps its letter case";
  // Buckets are numbered from 1 in the order of the record and chained in that order through
  // cbt_next, so Senior is 1 and Junior is 2.
  EXPECT_EQ(senior->cbt_number, 1);
  EXPECT_EQ(senior->cbt_rate->value.value, 5.0);
  EXPECT_EQ(senior->cbt_payas_withdraw, 1);
  // The FOR list is flattened to blocks: A#1 gives block 1 and B gives its single block 4, hence
  // two entries. They point to the deal's own blocks, and each such block carries a mark too.
  ASSERT_EQ(senior->cbt_n_for_blocks, 2);
  EXPECT_EQ(senior->cbt_for_blocks[0], d.blk(1));
  EXPECT_EQ(senior->cbt_for_blocks[1], d.blk(4));
  EXPECT_EQ(d.blk(4)->blk_has_claim_bucket, 1);
  ASSERT_NE(senior->cbt_next, nullptr);
  EXPECT_EQ(senior->cbt_next->cbt_number, 2);
  // Without ACCUM_DEFERCLAIM the accumulated amount starts at 1e-20 and not at 0. The update file
  // test below relies on this value to tell that a bucket was left unchanged.
  EXPECT_EQ(senior->cbt_accum_deferclaim, 1e-20);
}

// An update file adds no credits or buckets. An unknown credit name is ignored, whereas an unknown
// bucket of a known credit is an error, and the amounts that are accepted depend in part on the
// file's date.
TEST(CreditSection, UpdateFilesChangeOnlyAsOfValues) {
  CreditDeal d;
  ASSERT_EQ(d.dispatch("RESERVE_FUND RF STARTING_BALANCE 100\n"
                       "FINANCIAL_GUARANTY FG CLAIM_BUCKET \"B\""),
            0)
      << d.msg();
  // The file being read is dated before the latest update file. The bucket's accumulated amounts
  // are taken only when the two dates agree, which the second dispatch arranges.
  d.deal.clock.latest_cdu_date = 20200301;
  d.deal.clock.cdu_date = 20200201;
  ASSERT_EQ(d.dispatch("RESERVE_FUND NEVER_DEFINED COVERS WHATEVER\n"
                       "RESERVE_FUND RF STARTING_BALANCE 70 TOTAL_PAYOUT_ACCUM 12\n"
                       "FINANCIAL_GUARANTY FG CLAIM_BUCKET \"B\" ACCUM_DEFERCLAIM 9",
                       CMO_PARSE_UPDATE_FILE),
            0)
      << d.msg();
  EXPECT_EQ(d.credit("NEVER_DEFINED"), nullptr) << "an unknown name is passed over silently";
  const credp rf = d.credit("RF");
  // The starting balance of the deal file stays as it was, and the amount of the update file goes
  // to a field of its own. In contrast, TOTAL_PAYOUT_ACCUM is written to its usual field even from
  // this older file.
  EXPECT_EQ(rf->cr_starting_balance, 100.0);
  EXPECT_EQ(rf->cr_cdu_starting_balance, 70.0);
  EXPECT_EQ(rf->cr_total_payout_accum, 12.0);
  EXPECT_EQ(d.credit("FG")->cr_claim_buckets->cbt_accum_deferclaim, 1e-20)
      << "not the latest update file";
  // Now the file is the latest one, so the same ACCUM_DEFERCLAIM 9 that was passed over above
  // replaces the default.
  d.deal.clock.cdu_date = 20200301;
  ASSERT_EQ(d.dispatch("FINANCIAL_GUARANTY FG CLAIM_BUCKET \"B\" ACCUM_DEFERCLAIM 9 "
                       "ACCUM_DEFERCLAIM_INT 2",
                       CMO_PARSE_UPDATE_FILE),
            0)
      << d.msg();
  EXPECT_EQ(d.credit("FG")->cr_claim_buckets->cbt_accum_deferclaim, 9.0);
  EXPECT_EQ(d.credit("FG")->cr_claim_buckets->cbt_accum_deferclaim_int, 2.0);

  struct Case {
    const char *text, *message;
  } refused[] = {
      {"FINANCIAL_GUARANTY FG CLAIM_BUCKET \"NEW\"", "CLAIM_BUCKET \"NEW\" for \"FG\" unknown"},
  };
  for (const Case &c : refused) {
    EXPECT_NE(d.dispatch(c.text, CMO_PARSE_UPDATE_FILE), 0) << c.text;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.text << "\n" << d.msg();
  }
  // A refused bucket must not stay linked behind B, nor be counted, so both the chain and the
  // deal's count are checked.
  EXPECT_EQ(d.credit("FG")->cr_claim_buckets->cbt_next, nullptr)
      << "the refused bucket is not kept";
  EXPECT_EQ(d.deal.items.credit.cmo_n_claim_buckets, 1);
}

// The rule that only a reserve fund may have EXCESS_TO is not limited to deal files. The credit is
// declared first, because an update record for an unknown name would be passed over without any
// message.
TEST(CreditSection, LetterOfCreditExcessIsRefusedInUpdateFilesToo) {
  CreditDeal d;
  ASSERT_EQ(d.dispatch("LETTER_OF_CREDIT LOC1"), 0) << d.msg();
  EXPECT_NE(d.dispatch("LETTER_OF_CREDIT LOC1 EXCESS_TO CASH", CMO_PARSE_UPDATE_FILE), 0);
  EXPECT_NE(d.msg().find("Keyword should probably be removed"), std::string::npos) << d.msg();
}

// When a trap takes a fatal error the record stops there and leaves the records sound.
TEST(CreditSection, TakenErrorsLeaveSoundRecords) {
  // Each text fails at a different point: in the funding source, in a FOR list, at a repeated
  // bucket, and in an ON list whose first class is unknown. The words after the error show that a
  // record may stop halfway.
  const char *texts[] = {
      "RESERVE_FUND RF FUNDING_FROM A COVERS LOSSES",
      "RESERVE_FUND RF ON B COVERS INTEREST SHORTFALLS FOR A#2 + A#3",
      "FINANCIAL_GUARANTY FG CLAIM_BUCKET \"X\" CLAIM_BUCKET \"X\" AT 4",
      "RESERVE_FUND RF ON CLASS NONE + B",
  };
  for (const char *text : texts) {
    CreditDeal d;
    // The trap is built after the deal it refers to, so it is destroyed first. Keep this order.
    TakingTrap trap(&d.deal);
    // The result is not checked, since the trap takes the error. The messages it has collected
    // show that the error was raised.
    d.dispatch(text);
    EXPECT_FALSE(trap.messages.empty()) << text;
    // The credit must still be found by name after the error. At the end of each pass the deal's
    // destructor also releases everything, so a half-read record has to be in a state that can be
    // released.
    ASSERT_NE(d.credit(text[0] == 'F' ? "FG" : "RF"), nullptr) << text;
  }
}

TEST(CreditSection, ReinvestmentSettings) {
  CreditDeal d;
  d.add_group(0);
  d.add_group(2);
  ASSERT_EQ(d.dispatch("RESERVE_FUND RF REINVEST_AT AS_COLLECTION GROUP 2\n"
                       "RESERVE_FUND R2 REINVEST_AT 4.5\n"
                       "RESERVE_FUND R3 REINVEST_AT AS_COLLECTION"),
            0)
      << d.msg();
  // Group 2 is stored as 3, which keeps group 0 apart from an unset 0. R3 names no group and is
  // stored as -1.
  EXPECT_EQ(d.credit("RF")->cr_reinvest_as_collection, 3) << "group number plus 1";
  EXPECT_EQ(d.credit("R3")->cr_reinvest_as_collection, -1);
  ASSERT_NE(d.credit("R2")->cr_reinvest_rate, nullptr);
  EXPECT_EQ(d.credit("R2")->cr_reinvest_rate->value.value, 4.5);
  EXPECT_EQ(d.deal.items.credit.cmo_has_cred_reinvest_as_collection, 1);
}

TEST(CreditSection, NamesDeclaredByDefineAreDefinedByTheirFirstRecord) {
  CreditDeal d;
  cmo_itemname field;
  CreditDeal::set_name(field, "RF");
  // The credit is created directly with the declared kind, which stands for a name that is known
  // before any record has defined it.
  credp declared = cm_add_new_credit(&d.deal, &field, CMO_CRED_DECLARED);
  ASSERT_EQ(d.dispatch("RESERVE_FUND RF COVERS LOSSES"), 0) << d.msg();
  // The first record fills the existing object instead of adding a second one, so pointers taken
  // before it stay valid and the count stays at 1.
  EXPECT_EQ(d.credit("RF"), declared) << "the declared record is kept";
  EXPECT_EQ(declared->cr_kind, CMO_CRED_RESERVE_FUND);
  EXPECT_EQ(d.deal.items.n_credits, 1);
  // The kind is no longer the declared one, so a second record of the same name is now an ordinary
  // duplicate and is refused.
  EXPECT_NE(d.dispatch("RESERVE_FUND RF"), 0);
  EXPECT_NE(d.msg().find("Credit_enhancement \"RF\" already declared"), std::string::npos)
      << d.msg();
}

TEST(CreditSection, ReinvestmentPseudoBlockNeedsABlockFirst) {
  {
    // The tranches of CreditDeal supply the real blocks that must exist before a pseudo block can
    // be made.
    CreditDeal d;
    ASSERT_EQ(d.dispatch("RESERVE_FUND RF REINVEST_AT PSEUDO_BLOCK [ FREQ Q ] ASSUMED 4.5"), 0)
        << d.msg();
    const credp rf = d.credit("RF");
    ASSERT_NE(rf->cr_pseudo_block, nullptr);
    // What stands in the brackets goes to the pseudo block, while the rate after them belongs to
    // the credit record.
    EXPECT_EQ(rf->cr_pseudo_block->blk_base_stage.stage_freq, 3);
    EXPECT_EQ(rf->cr_reinvest_rate->value.value, 4.5);
  }
  // The plain base fixture lacks the tranches that CreditDeal adds, so the same kind of record is
  // refused here.
  RecordDeal empty;
  EXPECT_NE(empty.dispatch("RESERVE_FUND RF REINVEST_AT PSEUDO_BLOCK [ FREQ Q ] 4.5"), 0);
  EXPECT_NE(empty.msg().find("REINVEST_AT PSEUDO_BLOCK can only be defined after first real "
                             "tranche declaration"),
            std::string::npos)
      << empty.msg();
}

} // namespace
