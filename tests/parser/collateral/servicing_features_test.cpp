// Servicing feature keywords: formulas with their flags and the INDEX mark, lockouts, the flag
// keywords, reference and short lines, XLINK, REF_ID, NON_PERFORMING, CASH_SUBACCOUNT_FRAC, the
// special servicing fee rate and N_UNITS; and random damage to lines of every keyword family
// here, which must end in a message or success, never a crash or a leak.
#include "parser/collateral/servicing_features.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/collateral/keyword_line_fixture.h"
#include "parser/features/daycount_rates.h"
#include "support/taking_trap.h"

namespace {

// The flag words each keyword leaves on a fresh record.
TEST(ServicingFeatures, FlagsByKeyword) {
  // The two flag words are compared whole, so a row fails on an extra bit as well as on a missing
  // one. A keyword that comes to set a further flag needs its row changed here.
  struct Case {
    const char *text;
    uint32_t flags, flags2;
    // This field holds one value, so of SHORT and FOR_REF_ONLY the later word on the line wins.
    // The 0x10 flag is not withdrawn: "FOR_REF_ONLY SHORT" ends with CMO_REF_SHORT and still has
    // 0x10, while SHORT alone leaves the flags at 0.
    int8_t ref_kind;
    // A mark on the deal, not on the servicing record. The rows with a reference kind raise it;
    // CLUSTER_INDEPENDENT shares their 0x10 flag but leaves it at 0.
    uint8_t collat_adjust;
  } cases[] = {
      {"REDEEM_WITH_ACCRUEDINT", 0x20, 0, 0, 0},
      {"EXTENDED_PENALTY_PERIOD", 0x40, 0, 0, 0},
      {"PENALTIES_ON_BALLOON_AMT", 0x80, 0, 0, 0},
      {"CLUSTER_INDEPENDENT", 0x10, 0x200, 0, 0},
      {"FOR_REF_ONLY", 0x10, 0, CMO_REF_ONLY, 1},
      {"SHORT", 0, 0, CMO_REF_SHORT, 1},
      {"FOR_REF_ONLY SHORT", 0x10, 0, CMO_REF_SHORT, 1},
      {"SHORT FOR_REF_ONLY", 0x10, 0, CMO_REF_ONLY, 1},
      {"NON_PERFORMING", 0x4, 0, 0, 0},
      {"INTRATESWAP 0.5", 0x4 | 0x10000, 0, 0, 0},
      {"ADDL_PMT 100", 0x4 | 0x10000, 0, 0, 0},
      {"DEFAULT_LOCKOUT_WHEN 1", 0x4, 0, 0, 0},
      {"DRAW_LOCKOUT_WHEN 1", 0x4, 0, 0, 0},
      {"REF_ID ABC", 0x4, 0, 0, 0},
      {"N_UNITS 3", 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    // Each row gets its own line and deal, since flags and deal marks would otherwise carry over
    // from the row before.
    KeywordLine l(c.text);
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    const cmpiserv *s = l.pip->pi_cmpiservp;
    // N_UNITS leaves both flag words at 0, so for that row this is what shows that a record was
    // made.
    ASSERT_NE(s, nullptr) << c.text;
    EXPECT_EQ(s->cmpiserv_flags, c.flags) << c.text;
    EXPECT_EQ(s->cmpiserv_flags2, c.flags2) << c.text;
    EXPECT_EQ(s->cmpiserv_ref_kind, c.ref_kind) << c.text;
    EXPECT_EQ(l.deal.coll.collat_adjust, c.collat_adjust) << c.text;
  }
}

TEST(ServicingFeatures, FormulasAndDealMarks) {
  // The comma ends each formula. A repeated ADDL_BALRED is accepted without an error, and the
  // constant 0 of DRAW_LOCKOUT_WHEN is still kept as a formula, not treated as absent.
  KeywordLine l("ADDL_BALRED 1, ADDL_BALRED 2, DEFAULT_LOCKOUT_WHEN 1, DRAW_LOCKOUT_WHEN 0, "
                "INTRATESWAP 3");
  ASSERT_EQ(l.run(), 0) << l.msg();
  const cmpiserv *s = l.pip->pi_cmpiservp;
  EXPECT_NE(s->cmpiserv_expr_addl_balred, nullptr);
  // Balance reductions and additional payments have separate slots, so ADDL_BALRED must not fill
  // this one.
  EXPECT_EQ(s->cmpiserv_expr_addl_pmt, nullptr);
  EXPECT_NE(s->cmpiserv_expr_default_lockout, nullptr);
  EXPECT_NE(s->cmpiserv_expr_draw_lockout, nullptr);
  EXPECT_NE(s->cmpiserv_expr_intrateswap, nullptr);
  EXPECT_EQ(l.deal.coll.has_addl_formulas, 1);
  EXPECT_EQ(l.deal.coll.has_default_lockout, 1);

  // The count is stored as a double, so a fractional number of units is kept unrounded; the
  // keyword also marks the deal.
  KeywordLine n("N_UNITS 12.5");
  ASSERT_EQ(n.run(), 0) << n.msg();
  EXPECT_DOUBLE_EQ(n.pip->pi_cmpiservp->cmpiserv_n_units, 12.5);
  EXPECT_EQ(n.deal.coll.units_word, 1);
}

TEST(ServicingFeatures, NonPerforming) {
  // The type is 1 for the bare keyword, 2 with DEFAULTED and 3 with DEFERRING. DEFERINT does not
  // change it: "NON_PERFORMING DEFERINT 250" stores 250 and stays type 1.
  struct Case {
    const char *text;
    int32_t type;
    double deferint;
  } cases[] = {
      {"NON_PERFORMING", 1, 0.0},
      {"NON_PERFORMING DEFAULTED", 2, 0.0},
      {"NON_PERFORMING DEFERRING DEFERINT 1000", 3, 1000.0},
      {"NON_PERFORMING DEFERINT 250", 1, 250.0},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text);
    ASSERT_EQ(l.run(), 0) << c.text << ": " << l.msg();
    EXPECT_EQ(l.pip->pi_cmpiservp->cmpiserv_non_performing, c.type) << c.text;
    EXPECT_DOUBLE_EQ(l.pip->pi_cmpiservp->cmpiserv_nonperf_deferint, c.deferint) << c.text;
  }
}

// Fractions not named keep their value; a word that is no sub-account is a syntax error.
TEST(ServicingFeatures, CashSubaccountFractions) {
  // Values are stored as they are read, so the list with no closing parenthesis reports an error
  // but has already set interest to 0.1. In the row with two lists, the second sets principal to
  // 0.5 and leaves the 0.25 of the first.
  struct Case {
    const char *text;
    double interest, principal;
    const char *message;
  } cases[] = {
      {"CASH_SUBACCOUNT_FRAC ( )", 0, 0, nullptr},
      {"CASH_SUBACCOUNT_FRAC ( PRINCIPAL 0.4 )", 0, 0.4, nullptr},
      {"CASH_SUBACCOUNT_FRAC (INTEREST 0.25 PRINCIPAL 0.75)", 0.25, 0.75, nullptr},
      {"CASH_SUBACCOUNT_FRAC (INTEREST 0.25) CASH_SUBACCOUNT_FRAC (PRINCIPAL 0.5)", 0.25, 0.5,
       nullptr},
      {"CASH_SUBACCOUNT_FRAC (FEES 0.1)", 0, 0, "Not a valid keyword"},
      {"CASH_SUBACCOUNT_FRAC INTEREST 0.1", 0, 0, "Expecting: \"(\""},
      {"CASH_SUBACCOUNT_FRAC (INTEREST 0.1", 0.1, 0, "Not a valid keyword"},
  };
  for (const Case &c : cases) {
    KeywordLine l(c.text);
    // The trap takes the error, which lets the refused rows go on to the same checks of the stored
    // fractions as the accepted ones.
    TakingTrap trap(&l.deal);
    l.run();
    EXPECT_TRUE(took_as_expected(trap, c.message)) << c.text;
    const double *f = l.pip->pi_cmpiservp->cmpiserv_cash_subaccount_frac;
    // The array is expected even for the empty list and the refused lines, with 0 for a fraction
    // that was not read. Index 0 is interest and index 1 is principal.
    ASSERT_NE(f, nullptr) << c.text;
    EXPECT_DOUBLE_EQ(f[0], c.interest) << c.text;
    EXPECT_DOUBLE_EQ(f[1], c.principal) << c.text;
  }
}

// XLINK with descriptive attributes ignored reads its number and makes no attribute record.
TEST(ServicingFeatures, Xlink) {
  KeywordLine l("XLINK 42");
  ASSERT_EQ(l.run(), 0) << l.msg();
  ASSERT_NE(l.pip->pi_loanattrp, nullptr);
  EXPECT_EQ(l.pip->pi_loanattrp->la_xlink, 42);
  EXPECT_EQ(l.pip->pi_cmpiservp, nullptr);

  KeywordLine i("XLINK 42");
  OCMOMISC_ALTEROPT opt{};
  opt.alto_ignore_descriptive_info = 1;
  i.deal.alteropt = &opt;
  EXPECT_EQ(i.run(), 0) << i.msg();
  // The number must be consumed even though it is dropped, or 42 would be left to be read as the
  // next keyword.
  EXPECT_EQ(i.rest(), "");
  EXPECT_EQ(i.pip->pi_loanattrp, nullptr);
  // The options are declared after the line and so are destroyed before it; clearing the pointer
  // keeps the deal from holding a dangling one while it is torn down.
  i.deal.alteropt = nullptr;
}

TEST(ServicingFeatures, ReferenceId) {
  KeywordLine l("REF_ID SWAP_LEG_1");
  ASSERT_EQ(l.run(), 0) << l.msg();
  EXPECT_STREQ(l.pip->pi_cmpiservp->cmpiserv_ref_id, "SWAP_LEG_1");

  // This name has 37 characters and must be stored whole, not cut at twenty.
  KeywordLine longer("REF_ID A_NAME_OF_MORE_THAN_TWENTY_CHARACTERS");
  ASSERT_EQ(longer.run(), 0) << longer.msg();
  EXPECT_STREQ(longer.pip->pi_cmpiservp->cmpiserv_ref_id,
               "A_NAME_OF_MORE_THAN_TWENTY_CHARACTERS");

  // A second one is fatal; when an error trap takes it the first is kept.
  KeywordLine twice("REF_ID A REF_ID B");
  TakingTrap trap(&twice.deal);
  twice.run();
  EXPECT_TRUE(trap.took("CM_REF_ID duplicated"));
  EXPECT_STREQ(twice.pip->pi_cmpiservp->cmpiserv_ref_id, "A");
}

TEST(ServicingFeatures, SpecialServicingFeeRate) {
  // The day count comes before the rate and is stored with the fee's own record, beside the value.
  KeywordLine l("SPECIAL_SERVICING_FEE_RATE DAYCOUNT ACTUAL360 0.25");
  ASSERT_EQ(l.run(), 0) << l.msg();
  const cmpiserv *s = l.pip->pi_cmpiservp;
  ASSERT_NE(s->cmpiserv_special_servfee, nullptr);
  EXPECT_DOUBLE_EQ(s->cmpiserv_special_servfee->value.value, 0.25);
  ASSERT_NE(s->cmpiserv_special_servfee->daycount, nullptr);
  EXPECT_EQ(s->cmpiserv_special_servfee->daycount->method, DC_ACTUAL360);
  EXPECT_TRUE(s->cmpiserv_flags & CMO_SERV_INFO);

  KeywordLine twice("SPECIAL_SERVICING_FEE_RATE 0.25 SPECIAL_SERVICING_FEE_RATE 0.5");
  TakingTrap trap(&twice.deal);
  twice.run();
  EXPECT_TRUE(trap.took("asset special servfee already defined"));
  ASSERT_NE(twice.pip->pi_cmpiservp->cmpiserv_special_servfee, nullptr);
  // The refused second rate must not overwrite the first, so 0.25 stays and not 0.5.
  EXPECT_DOUBLE_EQ(twice.pip->pi_cmpiservp->cmpiserv_special_servfee->value.value, 0.25);
}

TEST(ServicingFeatures, SwapReferencesNeedASwapAsset) {
  for (const char *word : {"REF_PNUM", "REF_ASSET", "REF_PCT"}) {
    // Each word gets an argument of a fitting form, a number for REF_PCT and a name for the
    // others, so that the asset check is what fails and not a missing argument.
    const std::string text = std::string(word) + (std::string(word) == "REF_PCT" ? " 50" : " P0");
    KeywordLine l(text.c_str());
    EXPECT_NE(l.run(), 0) << text;
    EXPECT_EQ(l.text(), "\"" + std::string(word) + "\" can only be used with SWAP asset") << text;
  }
}

// Lines of every family here, cut short and with bytes changed at random, run through the
// dispatcher with every error taken: each run ends (in a message or not), and the pool and its
// records are freed without a leak (the sanitizer build checks that).
TEST(ServicingFeatures, MutatedLines) {
  const std::string lines[] = {
      "MASTER_SERV ACTUAL360 FOLLOWING 0.02 TRUSTEE 0.01 ACCRUAL_LAG 3 FREQ Q VAR_SCHEDCF",
      "DAYCOUNT ACTUAL365 MFOLLOWING PRECEDING PAY_DAY 15 CASH_DAY 20 INT_RESET_DAY 1",
      "YM_FLAG 3 FOR 12 YM FOR 24 MAX_YM_OR_1 FOR 6 0; YM_FORMULA 1, PREPAY_LIMIT AMOUNT 2,",
      "DRAW_TERM 24 MAX_DRAW NON_REVOLVING PCT 10 CUR_DRAW PCT 5 TBA BOUGHT XLINK 7",
      "CASH_SUBACCOUNT_FRAC (INTEREST 0.25 PRINCIPAL 0.75) NON_PERFORMING DEFERRING DEFERINT 9",
      "REF_ID R1 SPECIAL_SERVICING_FEE_RATE DAYCOUNT ACTUAL360 0.25 N_UNITS 3 FOR_REF_ONLY",
      "ADDL_BALRED 1, ADDL_PMT 2, INTRATESWAP 3, DEFAULT_LOCKOUT_WHEN 0, CLUSTER_INDEPENDENT",
  };
  // The fixed seed repeats the same generator output on each run, so a failure can be reproduced
  // with the same standard library; the distributions may map that output differently in another
  // one.
  std::mt19937 gen(20261227);
  const std::string bytes = " ()0123456789.,;-@\"ABDEFINOPQRSTUY_";
  for (const std::string &line : lines)
    for (int round = 0; round < 60; ++round) {
      std::string text = line;
      // Odd rounds cut the line at a random length, from empty up to the whole line.
      if (round % 2) text.resize(std::uniform_int_distribution<size_t>(0, text.size())(gen));
      // Zero, one or two bytes are changed, by the round modulo 3. Rounds divisible by 6 are
      // neither cut nor changed, so each line also runs intact 10 times in its 60 rounds. The test
      // for empty text is needed because size() - 1 would wrap to a huge index.
      for (int k = round % 3; k > 0 && !text.empty(); --k)
        text[std::uniform_int_distribution<size_t>(0, text.size() - 1)(gen)] =
            bytes[std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(gen)];
      // The level alternates with the cutting: cut lines run at 20, uncut ones at 0.
      KeywordLine l(text.c_str(), round % 2 ? 20 : 0);
      l.skip_non_fatal();
      TakingTrap trap(&l.deal, true);
      // The result is not checked, because damaged text may still be valid; the test is that the
      // run returns and that the cleanup at the end of the round succeeds.
      l.run();
    }
}

} // namespace
