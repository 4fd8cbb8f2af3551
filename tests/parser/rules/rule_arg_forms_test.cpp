// The fixed argument forms of FROM, SUBJECT, ACTION and PAY rules: the records and segments each
// form reads, the deal and item marks it sets, its fatal messages and its graded checks.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "deal/items/credits.h"
#include "deal/items/dealrefs.h"
#include "deal/items/hedges.h"
#include "parser/rules/rule_arg_fixture.h"
#include "support/taking_trap.h"
#include "util/error_record.h"

namespace {

// Subtype codes of from_list, subject_list, action_list and pay_list; pay-what codes.
enum : int32_t {
  // The prefix tells which rule type a code belongs to: F_ with RT_FROM, S_ with RT_SUBJECT, A_
  // with RT_ACTION, P_ with RT_PAY, while W_ fills the pay-what field. The numbers overlap, so a
  // code means nothing without its type: 9 is F_CASH_ACCOUNT, S_PAYOUT_PCT and P_CONCURRENT. All
  // are plain int32_t values, so the compiler does not notice a code paired with the wrong type.
  F_ACCRUAL = 1, F_SUBACCOUNT = 4, F_BLOCK = 5, F_CLASS = 6, F_CREDIT = 7, F_CASH_ACCOUNT = 9, F_HEDGE = 11,
  S_AMORT_SCHED = 0, S_SUBACCOUNT = 7, S_PAYRULE_OK = 8, S_PAYOUT_PCT = 9,
  A_SPLIT = 0, A_TRANSFER = 2, A_INITIALIZE = 4,
  P_ACCRUE = 1, P_SEQUENTIAL = 2, P_PRO_RATA = 4, P_COUPON = 7, P_CREDIT = 8, P_CONCURRENT = 9,
  P_AS_INTEREST = 11, P_DECREMENT = 12, P_INCREMENT = 13, P_SAMEAS = 16, P_CASH_ACCOUNT = 17,
  P_RECOLLAT = 18, P_BUY_COLLAT = 20, P_EXPENSE = 21, P_HEDGE = 22, P_SELL_COLLAT = 23,
  W_PRINCIPAL = 0, W_NEGAM = 16, W_INTSHORT = 25,
};

// Rows are filled by position, so the order of the fields is part of every table below. The first
// five are the input of FormDeal::run; dump and why are only for the caller's checks, and tests
// that need neither pass "" for them. The strings are borrowed, not owned.
struct Form {
  int32_t type, subtype, paywhat;
  uint8_t cls;
  const char *text;
  const char *dump;
  const char *why;
};

// Expected segments worked out by hand from each form's order of records; the example of the
// "Rule arguments" section of docs/deal-language.md is among them (FROM BLOCK with INTEREST,
// block PRO_RATA with a hold variable, CONCURRENT). The deal: tranche A
// holds blocks 1 and 2, B block 3, C blocks 4 to 6; classes K1 and K2; group 1.
const Form kForms[] = {
    {RT_FROM, F_ACCRUAL, 0, 0, "(5)", "seg 0:\namount amount=5\n", "amount alone"},
    {RT_FROM, F_ACCRUAL, 0, 0, "(5, OF \"B\", \"A#1\")",
     "seg 0:\namount amount=5\nkw:OF\n3 name=B obj\n1 name=A#1 obj\n", "OF and names"},
    {RT_FROM, F_BLOCK, 0, 0, "(5 \"B\")", "seg 0:\nkw:BALANCE\namount amount=5\n3 name=B obj\n",
     "BALANCE when no item keyword, comma optional"},
    {RT_FROM, F_BLOCK, 0, 0, "(INTEREST, V1, \"C\")",
     "seg 0:\nkw:INTEREST\nvar:1\n4 name=C trno=3 obj\n5 name=C trno=3 obj\n6 name=C trno=3 obj\n",
     "a tranche expands into its blocks"},
    {RT_FROM, F_CLASS, 0, 0, "(5, \"K1\"; \"K2\")",
     "seg 0:\namount amount=5\n1 name=K1 obj\nseg 1:\n2 name=K2 obj\n", "class segments"},
    {RT_FROM, F_CREDIT, 0, 0, "(2)", "seg 0:\n2\n", "credit number"},
    {RT_FROM, F_SUBACCOUNT, 0, 0, "(V1, V2, CLASS \"K1\")",
     "seg 0:\nvar:1\nvar:2\nkw:CLASS\n1 name=K1 obj\n", "variables then CLASS"},
    {RT_FROM, F_SUBACCOUNT, 0, 0, "(V1, NOWHERE NOLIMIT)",
     "seg 0:\nvar:1\nkw:NOWHERE\nkw:NOLIMIT\n",
     "NOLIMIT keeps its keyword code"},
    {RT_FROM, F_SUBACCOUNT, 0, 0, "(V1, CASH_ACCOUNT 5)",
     "seg 0:\nvar:1\nkw:CASH_ACCOUNT\namount amount=5\n", "no group without a comma"},
    {RT_FROM, F_SUBACCOUNT, 0, 0, "(V1, CASH_ACCOUNT 5, GROUP 1)",
     "seg 0:\nvar:1\nkw:CASH_ACCOUNT\namount amount=5\nkw:GROUP\n1\n", "group after GROUP"},
    {RT_FROM, F_SUBACCOUNT, 0, 0, "(ACCRUAL 5, OF \"B\")",
     "seg 0:\nkw:ACCRUAL\namount amount=5\nkw:OF\n3 name=B obj\n", "accrual variant"},
    {RT_FROM, F_SUBACCOUNT, 0, 0, "(BOND_VALUE 5)", "seg 0:\nkw:BOND_VALUE\namount amount=5\n",
     "bond-value variant"},
    {RT_SUBJECT, S_SUBACCOUNT, 0, 0, "(V1, V2)", "seg 0:\nvar:1\nvar:2\n", "subaccounts"},
    {RT_SUBJECT, S_PAYRULE_OK, 0, 0, "(BUCKET_TIPPING)", "seg 0:\n0\n", "payrule-ok"},
    {RT_SUBJECT, S_PAYOUT_PCT, 0, 0, "(50)", "seg 0:\namount amount=50\n", "payout percentage"},
    {RT_ACTION, A_SPLIT, 0, 0, "(\"K1\")", "seg 0:\n1 name=K1 obj\n", "ledger split"},
    {RT_ACTION, A_TRANSFER, 0, 0, "(FROM V1, TO V2, 5)", "seg 0:\nvar:1\nvar:2\namount amount=5\n",
     "ledger transfer"},
    {RT_ACTION, A_INITIALIZE, 0, 0, "(V3)", "seg 0:\nvar:3\n", "ledger initialise"},
    {RT_PAY, P_PRO_RATA, W_NEGAM, 0, "(\"A#1\" BALANCE_TO \"B\"; \"B\")",
     "seg 0:\n1 name=A#1 obj\nseg 1:\n3 name=B obj\n", "NEGAM block list with segments"},
    {RT_PAY, P_ACCRUE, W_PRINCIPAL, 1, "(\"K1\")", "seg 0:\n1 name=K1 obj\n", "class ACCRUE"},
    {RT_PAY, P_SEQUENTIAL, W_PRINCIPAL, 1, "(\"K1\", DRF_SCHED, \"K2\", DRF_SCHED)",
     "seg 0:\n1 name=K1 obj\nkw:DRF_SCHED\n2 name=K2 obj\nkw:DRF_SCHED\n",
     "a DRF_SCHED without a comma ends the list"},
    {RT_PAY, P_PRO_RATA, W_INTSHORT, 0, "(HOLD V1 \"A#1\", \"B\"; \"C\")",
     "seg 0:\nkw:HOLD\nvar:1\n1 name=A#1 obj\n3 name=B obj\nseg 1:\n3 name=C trno=3 obj\n",
     "block PRO_RATA with a hold variable"},
    {RT_PAY, P_CONCURRENT, W_PRINCIPAL, 0, "(HOLD V1, \"A#1\"; PRO_RATA \"B\")",
     "seg 0:\nkw:HOLD\nvar:1\n1 name=A#1 obj\nseg 1:\nkw:PRO_RATA\n3 name=B obj\n", "concurrent"},
    {RT_PAY, P_CONCURRENT, W_PRINCIPAL, 0, "(HOLD V1)", "seg 0:\nkw:HOLD\nvar:1\n",
     "a ')' after the hold variable ends the list"},
    {RT_PAY, P_AS_INTEREST, W_PRINCIPAL, 0, "(\"B\")", "seg 0:\n3 name=B obj\n", "AS_INTEREST"},
    {RT_PAY, P_INCREMENT, W_PRINCIPAL, 0, "(BOND_VALUE BY V1)",
     "seg 0:\nkw:BOND_VALUE\nkw:BY\nvar:1\n",
     "BOND_VALUE reads no block"},
    {RT_PAY, P_DECREMENT, W_PRINCIPAL, 0, "(\"B\" INTPMT \"A#1\", \"A#2\")",
     "seg 0:\nkw:BALANCE\n3 name=B obj\nkw:INTPMT\n1 name=A#1 obj\n2 name=A#2 obj\n",
     "BALANCE by default, block list"},
    {RT_PAY, P_RECOLLAT, W_PRINCIPAL, 0, "(1)", "seg 0:\n1\n", "group"},
    {RT_PAY, P_BUY_COLLAT, W_PRINCIPAL, 0, "(\"L1\")", "seg 0:\n0 name=L1 obj\n", "loan alone"},
    {RT_PAY, P_BUY_COLLAT, W_PRINCIPAL, 0, "(\"L1\", REINV_END_DATE NONE, 101.5)",
     "seg 0:\n0 name=L1 date=99999999 obj\namount amount=101.5\n", "no reinvestment end"},
    {RT_PAY, P_BUY_COLLAT, W_PRINCIPAL, 0, "(\"L1\" SYNTHETIC_TBA, 99)",
     "seg 0:\n2 name=L1 obj\namount amount=99\n", "synthetic TBA and a price"},
    {RT_PAY, P_BUY_COLLAT, W_PRINCIPAL, 0, "(\"L1\" REINV_END_DATE 20270115, 98.5)",
     "seg 0:\n0 name=L1 date=20270115 obj\namount amount=98.5\n",
     "a price after the end date without a comma behind the loan"},
    {RT_PAY, P_BUY_COLLAT, W_PRINCIPAL, 0, "(\"L1\" 97)", "seg 0:\n0 name=L1 obj\namount amount=97\n",
     "a price with no comma at all"},
    {RT_PAY, P_SELL_COLLAT, W_PRINCIPAL, 0, "((1+1), 100, 50)",
     "seg 0:\nexpr\namount amount=100\namount amount=50\n", "target, price, percentage"},
    {RT_PAY, P_HEDGE, W_PRINCIPAL, 0, "(\"H1\")", "seg 0:\n0 name=H1 obj\n", "hedge alone"},
};

// Adds to the small item model the names that the rule texts use. Each case builds a new one,
// because a parse leaves marks on the deal, its blocks and its rule that would leak into the next
// case.
struct FormDeal : ArgDeal {
  explicit FormDeal(int32_t level = 0) : ArgDeal(level) {
    add_class("K1", {1});
    add_class("K2", {3});
    add_group(1);
    // Set so that a TBA loan is accepted by default; the test of the REINV_END_DATE message puts
    // it back to 0.
    deal.clock.reinv_end_date = 20300101;
    cm_add_new_hedge(&deal, "H1");
  }
  // Runs ahead of ~ArgDeal, so the hedges are gone before the argument segments, the work vectors
  // and the index marks are freed.
  ~FormDeal() { cm_free_hedges(&deal); }
  // Gives 0 when the parse returned and the jump value when a fatal error left it. After a jump
  // `took` holds -1, because the entry never delivered its result. Only pay-what, class flag and
  // subtype are written to the rule; other fields, such as pr_kind, keep what the test stored
  // there beforehand.
  int run(const Form &c, int *took = nullptr) {
    // Both fields must be in place before form() starts the parse, since they decide which form a
    // subtype has.
    rule.pr_paywhat = static_cast<int8_t>(c.paywhat);
    rule.pr_class = c.cls;
    return form(c.type, c.subtype, c.text, took);
  }
};

TEST(ExplicitForms, Records) {
  for (const Form &c : kForms) {
    FormDeal d;
    int took = 0;
    // Stops the whole test at the first row that jumps, since the segments of an abandoned parse
    // would not be worth comparing.
    ASSERT_EQ(d.run(c, &took), 0) << c.why << ": " << d.msg();
    EXPECT_EQ(took, 1) << c.why;
    // The same name can give different records in different forms. In FROM BLOCK, "C" becomes
    // three records, blocks 4, 5 and 6, each with trno=3; in block PRO_RATA it stays one record
    // whose code is the tranche number 3. "B" has a single block and gives "3 name=B obj" with no
    // trno in both.
    EXPECT_EQ(d.dump(), c.dump) << c.why;
    // An empty rest shows that the closing parenthesis was consumed too, not only the arguments.
    EXPECT_EQ(d.rest_text(), "") << c.why;
  }
}

// A result of 0 tells the caller that the text is still to be read, so the cursor must not have
// moved and no segment may have been made.
TEST(ExplicitForms, SubtypesWithoutAFormConsumeNothing) {
  // Having a form can depend on more than the subtype. P_SEQUENTIAL has one in a class rule (cls 1
  // in kForms) but not here with cls 0, and P_PRO_RATA has one for W_INTSHORT and W_NEGAM but not
  // for W_PRINCIPAL.
  const Form cases[] = {
      {RT_FROM, F_CASH_ACCOUNT, 0, 0, "(5)", "", "FROM CASH_ACCOUNT runs its check only"},
      {RT_SUBJECT, S_AMORT_SCHED, 0, 0, "(5)", "", "schedules use the general reader"},
      {RT_PAY, P_CASH_ACCOUNT, 0, 0, "(5)", "", "PAY CASH_ACCOUNT runs its check only"},
      {RT_PAY, P_SEQUENTIAL, W_PRINCIPAL, 0, "(5)", "", "block SEQUENTIAL"},
      {RT_PAY, P_PRO_RATA, W_PRINCIPAL, 0, "(5)", "",
       "PRO_RATA of a pay-what not paid block pro rata"},
      {RT_WHEN, 0, 0, 0, "(5)", "", "WHEN"},
  };
  for (const Form &c : cases) {
    FormDeal d;
    // Starts at a value other than the expected 0, so that the check below proves that a result
    // was stored.
    int took = 9;
    ASSERT_EQ(d.run(c, &took), 0) << c.why;
    EXPECT_EQ(took, 0) << c.why;
    EXPECT_EQ(d.rest_text(), "(5)") << c.why;
    EXPECT_EQ(d.rule.pr_nsegs, 0) << c.why;
  }
}

// Covers the effects of a form that the dumped segments do not show: flags on the rule, its block,
// the named bond blocks and the deal. The scopes keep each deal apart, so a mark can only come
// from the one rule parsed in it.
TEST(ExplicitForms, Marks) {
  {
    FormDeal d;
    // The row passes cls 0, so the 1 found afterwards was set by the reader itself.
    ASSERT_EQ(d.run({RT_FROM, F_CLASS, 0, 0, "(\"K1\")", "", ""}), 0);
    EXPECT_EQ(d.rule.pr_class, 1) << "FROM CLASS sets the class form";
  }
  {
    FormDeal d;
    ASSERT_EQ(d.run({RT_PAY, P_PRO_RATA, W_INTSHORT, 0, "(HOLD+ V1 \"B\")", "", ""}), 0);
    EXPECT_EQ(d.block.pb_hold, 0) << "HOLD+ does not set the zero-hold flag";
  }
  {
    FormDeal d;
    // The counterpart of the HOLD+ case: a plain HOLD does set the flag.
    ASSERT_EQ(d.run({RT_PAY, P_CONCURRENT, 0, 0, "(HOLD V2, \"B\")", "", ""}), 0);
    EXPECT_EQ(d.block.pb_hold, 1);
  }
  {
    FormDeal d;
    ASSERT_EQ(d.run({RT_PAY, P_INCREMENT, 0, 0, "(INTEREST \"A#1\" BY 5)", "", ""}), 0) << d.msg();
    // "A#1" is block 1, the first block of tranche A. The flag word is masked with 16 so that
    // other bits do not matter.
    EXPECT_EQ(d.blk(1)->blk_incdec_rule, 1);
    EXPECT_EQ(d.blk(1)->blk_int_change_level, 2);
    EXPECT_EQ(d.blk(1)->blk_flags & 16, 16);
  }
  {
    FormDeal d;
    ASSERT_EQ(d.run({RT_PAY, P_DECREMENT, 0, 0, "(PRINCIPAL \"B\" BY 5)", "", ""}), 0);
    EXPECT_EQ(d.blk(3)->blk_incdec_rule, 1);
    EXPECT_EQ(d.blk(3)->blk_flags & 16, 0) << "only interest changes set the flag bit";
  }
  {
    FormDeal d;
    // The rule names this second group, added as a subset, and not group 1 of the fixture.
    d.add_group(2, "", CMO_GROUP_SUBSET);
    ASSERT_EQ(d.run({RT_PAY, P_RECOLLAT, 0, 0, "(2)", "", ""}), 0) << d.msg();
    // RECOLLAT sets bit 1 of collat_trading and BUY_COLLAT bit 2, so each case tests its own bit
    // with a mask.
    EXPECT_EQ(d.deal.items.rules.collat_trading & 1, 1);
    EXPECT_EQ(d.deal.items.rules.args.collat_option2_cleared, 1);
  }
  {
    FormDeal d;
    ASSERT_EQ(d.run({RT_PAY, P_BUY_COLLAT, 0, 0, "(\"L1\")", "", ""}), 0);
    EXPECT_EQ(d.deal.items.rules.collat_trading & 2, 2);
    // With no REINV_END_DATE in the text the record's date stays 0: it is neither filled from the
    // deal's 20300101 nor set to the 99999999 that NONE gives.
    EXPECT_EQ(d.rule.pr_segs[0]->pra_date, 0);
  }
  {
    FormDeal d;
    // The target has to be an expression in parentheses; a bare number in its place, as in "(5,
    // 100)", is fatal.
    ASSERT_EQ(d.run({RT_PAY, P_SELL_COLLAT, 0, 0, "((1), 90)", "", ""}), 0);
    EXPECT_EQ(d.deal.items.rules.sells_collat, 1);
  }
  {
    FormDeal d;
    // SHORTFALL stands before the parenthesis, so it is not an argument: it leaves no record and
    // shows in the rule's kind instead.
    ASSERT_EQ(d.run({RT_PAY, P_HEDGE, 0, 0, "SHORTFALL (\"H1\")", "", ""}), 0);
    EXPECT_EQ(d.rule.pr_kind, 9510);
    EXPECT_EQ(d.deal.items.records.cur_hedge, cm_hedge_namep(&d.deal, "H1"));
  }
}

// The input fields of a Form with the expected message in place of the dump. The message is a
// fragment that is searched for, so the text around it may change freely.
struct Refusal {
  int32_t type, subtype, paywhat;
  uint8_t cls;
  const char *text;
  const char *message;
};

TEST(ExplicitForms, FatalMessages) {
  // Several rows are refused only because of the class flag or the pay-what. "(BOND_VALUE BY V1)"
  // is a valid block INCREMENT in kForms, while BOND_VALUE with cls 1 is an invalid keyword here.
  const Refusal cases[] = {
      {RT_FROM, F_ACCRUAL, 0, 0, "(5, \"B\")", "ACCRUAL: keyword (OF) expected"},
      {RT_FROM, F_BLOCK, 0, 0, "(FACTOR 5 \"B\")",
       "Invalid keyword: \"FACTOR\" in from:BLOCK rule"},
      {RT_FROM, F_SUBACCOUNT, 0, 0, "(V1, \"B\")",
       "Expecting CLASS|CREDIT_ENHANCEMENT|NOWHERE|CASH_ACCOUNT"},
      {RT_FROM, F_SUBACCOUNT, 0, 0, "(V1, CASH_ACCOUNT 5, CLASS \"K1\")",
       "from: SUBACCOUNT ( CASH_ACCOUNT... : keyword (GROUP) expected"},
      {RT_FROM, F_SUBACCOUNT, 0, 0, "(ACCRUAL 5)",
       "from: SUBACCOUNT (ACCRUAL... : keyword (OF) expected"},
      {RT_SUBJECT, S_PAYRULE_OK, 0, 0, "(TIPPING)", "Not a valid keyword"},
      {RT_ACTION, A_TRANSFER, 0, 0, "(FROM V1, V2, 5)", "Expecting: \"TO\""},
      {RT_ACTION, A_SPLIT, 0, 0, "\"K1\"", "Expecting: \"(\""},
      {RT_PAY, P_COUPON, W_NEGAM, 0, "(\"B\")", "pay: NEGAM COUPON ... is not allowed"},
      {RT_PAY, P_CREDIT, 0, 1, "(\"X\")", "pay : CLASS ... CREDIT_ENHANCEMENT ... is not allowed"},
      {RT_PAY, P_AS_INTEREST, 0, 1, "(\"K1\")", "pay : CLASS AS_INTEREST ... is not allowed"},
      {RT_PAY, P_EXPENSE, 0, 1, "(\"K1\")", "pay : CLASS EXPENSE ... is not allowed"},
      {RT_PAY, P_INCREMENT, 0, 0, "(INTEREST \"A#1\")",
       "INCREMENT: keyword (BY,INTPMT,PRINCPMT) expected"},
      {RT_PAY, P_INCREMENT, 0, 0, "(FACTOR \"A#1\" BY 5)", "INCREMENT: invalid keyword - FACTOR"},
      {RT_PAY, P_DECREMENT, 0, 0, "(INTEREST \"A#1\" MIN 5)", "DECREMENT: invalid keyword - MIN"},
      {RT_PAY, P_INCREMENT, 0, 1, "(BOND_VALUE BY 5)", "INCREMENT: invalid keyword - BOND_VALUE"},
      {RT_PAY, P_SAMEAS, 0, 0, "(\"B\" \"X\" OF \"D2\")", "SAMEAS: keyword (BY) expected"},
      {RT_PAY, P_SAMEAS, 0, 0, "(\"B\" BY \"X\" \"D2\")", "SAMEAS: keyword (OF) expected"},
      {RT_PAY, P_SELL_COLLAT, 0, 0, "(5, 100)",
       "pay: SELL_COLLAT requires target_expression as a first argument "},
      {RT_PAY, P_HEDGE, 0, 0, "(\"H1\", \"L1\")", "\"L1\" is not a leg of HEDGE \"H1\""},
  };
  for (const Refusal &c : cases) {
    FormDeal d;
    // No trap is set, so a fatal error jumps out of the reader and the result is not 0. EXPECT is
    // used so that one wrong row does not hide the others.
    EXPECT_NE(d.run({c.type, c.subtype, c.paywhat, c.cls, c.text, "", ""}), 0) << c.text;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.text << ": " << d.msg();
  }
}

TEST(ExplicitForms, FatalMessagesOfTheDealsSettings) {
  {
    FormDeal d;
    // Overrides the date set by the FormDeal constructor; without this the TBA loan would be
    // accepted.
    d.deal.clock.reinv_end_date = 0;
    EXPECT_NE(d.run({RT_PAY, P_BUY_COLLAT, 0, 0, "(\"L1\", TBA)", "", ""}), 0);
    EXPECT_NE(d.msg().find("REINV_END_DATE required for deals with TBA loans "), std::string::npos)
        << d.msg();
  }
  {
    FormDeal d;
    // Any class serves here, since a root class is what makes the deal count as one with a class
    // tree.
    d.deal.items.cmo_root_classp = &d.classes.front();
    EXPECT_NE(d.run({RT_FROM, F_SUBACCOUNT, 0, 0, "(ACCRUAL 5)", "", ""}), 0);
    EXPECT_NE(d.msg().find("Can't use \"from: SUBACCOUNT (ACCRUAL...\" in deal with class tree"),
              std::string::npos)
        << d.msg();
    // The segment array exists by then, but its first list is still empty.
    EXPECT_EQ(d.rule.pr_segs[0], nullptr) << "refused before any record is read";
  }
}

// PAY HEDGE names legs the deal pays, FROM HEDGE legs it receives; a leg a rule names is marked.
TEST(ExplicitForms, HedgeLegDirections) {
  // PAY and FROM expect opposite directions, so each direction is tried with both rule types.
  struct Case {
    int32_t type, subtype, direction;
    const char *message; // NULL: accepted
  } cases[] = {
      {RT_PAY, P_HEDGE, CMO_HLEG_DEAL_PAYS, nullptr},
      {RT_PAY, P_HEDGE, CMO_HLEG_DEAL_RECEIVES,
       "HEDGE (\"H1\", \"L1\") must be DEAL_PAYS to be valid in \"pay:\" rule"},
      {RT_FROM, F_HEDGE, CMO_HLEG_DEAL_RECEIVES, nullptr},
      {RT_FROM, F_HEDGE, CMO_HLEG_DEAL_PAYS,
       "HEDGE (\"H1\", \"L1\") must be DEAL_RECEIVES to be valid in \"from:\" rule"},
  };
  for (const Case &c : cases) {
    FormDeal d;
    // The leg must exist before the parse, or the rule would fail earlier with "is not a leg of
    // HEDGE". The pointer is kept to set the direction and to read the mark afterwards.
    hleg *leg = cm_add_hedge_leg(&d.deal, cm_hedge_namep(&d.deal, "H1"), "L1");
    leg->hl_direction = c.direction;
    const int jumped = d.run({c.type, c.subtype, 0, 0, "(\"H1\", \"L1\")", "", ""});
    if (!c.message) {
      EXPECT_EQ(jumped, 0) << d.msg();
      EXPECT_EQ(leg->hl_flags & CMO_HLEG_IN_PAYRULE, CMO_HLEG_IN_PAYRULE);
    } else {
      EXPECT_NE(jumped, 0);
      EXPECT_NE(d.msg().find(c.message), std::string::npos) << d.msg();
      // A refused leg stays unmarked, so the direction has to be checked before the flag is set.
      EXPECT_EQ(leg->hl_flags & CMO_HLEG_IN_PAYRULE, 0);
    }
  }
}

// PAY SAMEAS records the other deal's tranche in the child-deal reference of kind 8. In open
// mode 1, or once the deal is redeemed as of the update being read, the reference keeps no kinds
// and the deal-name argument names nothing.
TEST(ExplicitForms, SameasChildReference) {
  // A redeem_cdu_date of 0 means no redemption. Otherwise the kinds are kept only while cdu_date
  // lies before it: 20240201 against 20240301 keeps them, and the equal dates of the last row
  // already count as redeemed.
  struct Case {
    uint8_t open_mode;
    int32_t redeem_cdu_date, cdu_date;
    bool kept;
    const char *why;
  } cases[] = {
      {0, 0, 20240101, true, "ordinary"},
      {1, 0, 20240101, false, "open mode 1"},
      {0, 20240301, 20240201, true, "redemption not reached"},
      {0, 20240301, 20240301, false, "redeemed"},
  };
  for (const Case &c : cases) {
    FormDeal d;
    // The mode and the dates are read during the parse, so they must be set before run().
    d.deal.open_mode = c.open_mode;
    d.deal.clock.redeem_cdu_date = c.redeem_cdu_date;
    d.deal.clock.cdu_date = c.cdu_date;
    ASSERT_EQ(d.run({RT_PAY, P_SAMEAS, 0, 0, "(\"B\" BY \"X\" OF \"D2\")", "", ""}), 0)
        << c.why << ": " << d.msg();
    const cmo_dealref *ref = cm_find_dealref(&d.deal, "D2");
    // The reference is made in every case, and the tranche is listed in it even when it keeps no
    // kinds. Only the kinds and the last argument record differ.
    ASSERT_NE(ref, nullptr) << c.why;
    EXPECT_EQ(ref->dr_tranches, std::vector<std::string>{"X"}) << c.why;
    EXPECT_EQ(ref->dr_kinds, c.kept ? CMO_DEALREF_KIND_SAMEAS : 0) << c.why;
    // The deal name is the last argument of the form, so the walk goes to the end of the first
    // segment's list.
    const prap *deal_name = d.rule.pr_segs[0];
    while (deal_name->pra_next) deal_name = deal_name->pra_next;
    EXPECT_EQ(deal_name->pra_objp, c.kept ? ref : nullptr) << c.why;
    EXPECT_STREQ(deal_name->pra_trname.text, c.kept ? "D2" : "") << c.why;
  }
}

TEST(ExplicitForms, SegmentLimit) {
  std::string text = "(\"K1\"";
  // Each semicolon opens a new segment. With the name written before the loop, the 200 passes give
  // 201 segments, one more than the limit.
  for (int i = 1; i < 201; ++i) text += "; \"K1\"";
  text += ")";
  {
    FormDeal d;
    EXPECT_NE(d.run({RT_FROM, F_CLASS, 0, 0, text.c_str(), "", ""}), 0);
    EXPECT_NE(d.msg().find("Too many argument segments"), std::string::npos) << d.msg();
    // The segment that was refused is not counted, so the count stays at the limit.
    EXPECT_EQ(d.rule.pr_nsegs, 200);
  }
  {
    FormDeal d;
    // Cutting at the last semicolon removes the 201st name and the closing parenthesis, which is
    // put back. That leaves exactly 200 segments, the largest number accepted.
    const std::string two_hundred = text.substr(0, text.rfind(';')) + ")";
    ASSERT_EQ(d.run({RT_FROM, F_CLASS, 0, 0, two_hundred.c_str(), "", ""}), 0) << d.msg();
    EXPECT_EQ(d.rule.pr_nsegs, 200);
    // Compared with >= because the capacity may grow past the count.
    EXPECT_GE(d.deal.items.rules.seg_work_cap, 200) << "the work vectors grow with the count";
  }
}

// Unlike a Refusal, a row here never stops the parse: it says which message, if any, the check
// reports at the given level.
struct Graded {
  int32_t level;
  int32_t type, subtype, paywhat;
  uint8_t cls;
  const char *text;
  const char *message; // "" when nothing is reported
  const char *why;
};

// Each check at its level and one below; the parse goes on to the end either way.
TEST(ExplicitForms, GradedChecks) {
  const char *kOneSegment = "pay : ... PRO_RATA has only one argument segment";
  const char *kAsInterest = "pay: AS_INTEREST expect block name, not tranche name";
  const Graded cases[] = {
      {CMO_ERRCHK_SERIOUS, RT_PAY, P_PRO_RATA, W_INTSHORT, 0, "(\"A#1\", \"B\")", kOneSegment,
       "two names in one segment"},
      {CMO_ERRCHK_FATAL, RT_PAY, P_PRO_RATA, W_INTSHORT, 0, "(\"A#1\", \"B\")", "",
       "below SERIOUS"},
      {CMO_ERRCHK_SERIOUS, RT_PAY, P_PRO_RATA, W_INTSHORT, 0, "(\"A#1\"; \"B\")", "",
       "two segments"},
      {CMO_ERRCHK_MODERATE, RT_PAY, P_AS_INTEREST, 0, 0, "(\"A\")", kAsInterest,
       "a tranche of two blocks"},
      {CMO_ERRCHK_SERIOUS, RT_PAY, P_AS_INTEREST, 0, 0, "(\"A\")", "", "below MODERATE"},
      {CMO_ERRCHK_MODERATE, RT_PAY, P_AS_INTEREST, 0, 0, "(\"B\")", "", "a block"},
  };
  for (const Graded &c : cases) {
    FormDeal d(c.level);
    // Takes the reported message so that reading goes on, which is why run() must give 0 even in
    // the rows that report. It is declared after the deal and so is destroyed before it.
    TakingTrap trap(&d.deal, true);
    ASSERT_EQ(d.run({c.type, c.subtype, c.paywhat, c.cls, c.text, "", ""}), 0) << c.why;
    EXPECT_EQ(d.rest_text(), "") << c.why;
    if (c.message[0]) {
      EXPECT_TRUE(trap.took(c.message)) << c.why;
    } else {
      // Stricter than looking for the one message: below its level, or with correct text, the rule
      // must draw no report at all.
      EXPECT_TRUE(trap.messages.empty()) << c.why;
    }
  }
}

// A class tranche named in block PRO_RATA is reported at SERIOUS, first or later in a segment.
TEST(ExplicitForms, ClassTrancheInBlockProRata) {
  const char *kClassInProRata =
      "Class \"C\" used in block PAY: PRO_RATA. Use tranche or block instead";
  struct Case {
    int32_t level;
    const char *text;
    bool reported;
  } cases[] = {{CMO_ERRCHK_SERIOUS, "(\"C\")", true},
               {CMO_ERRCHK_SERIOUS, "(\"B\", \"C\")", true},
               {CMO_ERRCHK_FATAL, "(\"C\")", false},
               {CMO_ERRCHK_SERIOUS, "(\"B\")", false}};
  for (const Case &c : cases) {
    FormDeal d(c.level);
    // The vector counts from 0, so index 2 is tranche number 3, "C".
    d.tranches[2].t_kind = 3; // C stands for a class
    TakingTrap trap(&d.deal, true);
    ASSERT_EQ(d.run({RT_PAY, P_PRO_RATA, W_INTSHORT, 0, c.text, "", ""}), 0) << c.text;
    // Looks only for this message, since two names in one segment, as in "(\"B\", \"C\")", can
    // draw the one-segment report as well.
    EXPECT_EQ(trap.took(kClassInProRata), c.reported) << c.text << " " << c.level;
  }
}

// The comma is refused at level 0 and passes at -1, while semicolons, which give each credit its
// own segment, are accepted.
TEST(ExplicitForms, ReimburseProRataRefusesCommas) {
  struct Case {
    int32_t level;
    const char *text;
    bool refused;
  } cases[] = {{0, "(\"CR1\"; \"CR2\")", false}, {0, "(\"CR1\", \"CR2\")", true},
               {-1, "(\"CR1\", \"CR2\")", false}};
  for (const Case &c : cases) {
    FormDeal d(c.level);
    cmo_credit cr1, cr2;
    cr1.cr_number = 0;
    std::strcpy(cr1.cr_name.text, "CR1");
    cr2.cr_number = 1;
    std::strcpy(cr2.cr_name.text, "CR2");
    // The deal only borrows this array and the two credits, which live on the stack of this loop
    // pass.
    credp credits[] = {&cr1, &cr2};
    d.deal.items.credits = credits;
    d.deal.items.n_credits = 2;
    // Must be set by hand before run(), which leaves pr_kind alone; the comma check applies to
    // this kind.
    d.rule.pr_kind = 9511; // REIMBURSE PRO_RATA
    const int jumped = d.run({RT_PAY, P_CREDIT, 0, 0, c.text, "", ""});
    EXPECT_EQ(jumped != 0, c.refused) << c.text << " " << c.level;
    if (c.refused) {
      EXPECT_NE(d.msg().find("\",\" not allowed in REIMBURSE PRO_RATA CREDIT_ENHANCEMENT rule"),
                std::string::npos);
    }
    // The credits and the array are destroyed before `d`, which was declared first, so the deal
    // must let go of them before its own teardown.
    d.deal.items.credits = nullptr;
    d.deal.items.n_credits = 0;
  }
}

// The root-class check: a FROM or PAY CLASS rule on the root class of the unnamed section before
// the buckets are tipped, at EXTENDED only.
TEST(ExplicitForms, RootClassCheck) {
  const char *kFromRoot = "FROM: CLASS( \"ROOT\" or \"ROOT-LISTED CLASS\" ) statement useless";
  // The first row meets every condition, and each later row changes just one of them: the level,
  // the section name, the tipped state or the class. A missing report can therefore be traced to
  // that one condition.
  struct Case {
    int32_t level;
    bool named_section, tipped;
    const char *text;
    bool reported;
  } cases[] = {
      {CMO_ERRCHK_EXTENDED, false, false, "(\"ROOT\")", true},
      {CMO_ERRCHK_MODERATE, false, false, "(\"ROOT\")", false},
      {CMO_ERRCHK_EXTENDED, true, false, "(\"ROOT\")", false},
      {CMO_ERRCHK_EXTENDED, false, true, "(\"ROOT\")", false},
      {CMO_ERRCHK_EXTENDED, false, false, "(\"K1\")", false},
  };
  for (const Case &c : cases) {
    FormDeal d(c.level);
    classp root = d.add_class("ROOT", {1, 3});
    // Being the root comes from this pointer and not from the name "ROOT", so the pointer has to
    // be set before the parse.
    d.deal.items.cmo_root_classp = root;
    char section[] = "S1";
    d.block.pb_section = c.named_section ? section : nullptr;
    d.deal.items.rules.args.bucket_tipping = c.tipped;
    TakingTrap trap(&d.deal, true);
    ASSERT_EQ(d.run({RT_FROM, F_CLASS, 0, 0, c.text, "", ""}), 0) << d.msg();
    EXPECT_EQ(trap.took(kFromRoot), c.reported) << c.text << " " << c.level;
    // The name is a local array that ends before the deal does, so the rule block must not keep
    // pointing at it.
    d.block.pb_section = nullptr;
  }
}

TEST(ExplicitForms, PikMixCheck) {
  FormDeal d(CMO_ERRCHK_MODERATE);
  classp s1 = d.add_class("S1", {1});
  classp s2 = d.add_class("S2", {3});
  // Only S1 is made PIK and S2 is left as it was, so that their parent P has subclasses of both
  // sorts. The mixture is what the check reports.
  s1->class_shortfalls_earn_int[CMO_SHORTFALL_INTEREST] = 4; // AS_BALANCE: PIK
  d.add_class("P", {1, 3}, {s1, s2});
  TakingTrap trap(&d.deal, true);
  ASSERT_EQ(d.run({RT_PAY, P_PRO_RATA, W_INTSHORT, 1, "(\"P\")", "", ""}), 0) << d.msg();
  EXPECT_TRUE(trap.took(" pay: CLASS INTSHORT on class \"P\" is unclear because some of its "
                        "subclasses are pik"));
}

// A block whose own tranche is not the first tranche that holds its number: changing it by a
// rule reaches the source bond.
TEST(ExplicitForms, SourceBondCheck) {
  FormDeal d(CMO_ERRCHK_MODERATE);
  // Created with no blocks of its own, so that it can be given block 1 of tranche A by hand.
  trp d_tranche = d.add_tranche(4, "D", 0);
  trblk link;
  link.blk_no = 1;
  link.blk = d.blk(1);
  d_tranche->t_blocks = &link;
  d_tranche->t_nblocks = 1;
  // Block 1 is now listed by both A and D and names D as its own tranche. A search in tranche
  // order finds A first, and that difference makes A the source bond named in the message.
  d.blk(1)->blk_trp = d_tranche;
  TakingTrap trap(&d.deal, true);
  ASSERT_EQ(d.run({RT_PAY, P_INCREMENT, 0, 0, "(INTEREST \"A#1\" BY 5)", "", ""}), 0) << d.msg();
  EXPECT_TRUE(trap.took("\nChanging bond A#1's cashflows this way may result in unintended "
                        "effects on it's source bond - A\n"));
  // `link` is on the stack and ends before the deal, so D must drop it before the tranches are
  // torn down.
  d_tranche->t_blocks = nullptr;
}

TEST(ExplicitForms, BucketTippedCheck) {
  FormDeal d(CMO_ERRCHK_EXTENDED);
  d.deal.items.rules.args.bucket_tipping = 1;
  TakingTrap trap(&d.deal, true);
  // PAY CASH_ACCOUNT has no form, so the result must become 0, yet its check still has to run and
  // report.
  int took = 9;
  ASSERT_EQ(d.run({RT_PAY, P_CASH_ACCOUNT, 0, 0, "(5)", "", ""}, &took), 0);
  EXPECT_EQ(took, 0);
  EXPECT_TRUE(trap.took("PAY: CASH_ACCOUNT( ... ) statement useless because it occurs after "
                        "bucket has been tipped"));
}

// Every form cut short at every place ends in a message, never a crash or a leak; with a trap
// that takes the fatal errors, the readers go on after each message and still end.
TEST(ExplicitForms, CutShortFormsEndInAMessage) {
  for (const Form &c : kForms) {
    const std::string text = c.text;
    // Starts with the empty text and stops one short of the full length, so the longest part lacks
    // only its last character. The whole text is left out because it parses without a message.
    for (size_t cut = 0; cut < text.size(); ++cut) {
      const std::string part = text.substr(0, cut);
      for (bool taken : {false, true}) {
        FormDeal d;
        // Optional because only one of the two modes wants a trap. Declared after the deal, it is
        // gone before the deal is destroyed.
        std::optional<TakingTrap> trap;
        if (taken) trap.emplace(&d.deal);
        Form f = c;
        // Points into `part`, which outlives the run; the row itself is const, hence the copy.
        f.text = part.c_str();
        const int jumped = d.run(f);
        if (!taken) {
          EXPECT_NE(jumped, 0) << c.why << " cut at " << cut;
        } else {
          // With the errors taken, the jump value proves nothing, so the sign of a refusal is that
          // at least one message was collected.
          EXPECT_FALSE(trap->messages.empty()) << c.why << " cut at " << cut;
        }
      }
    }
  }
}

} // namespace
