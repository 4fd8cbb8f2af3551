// The run-time values of payment-rule arguments, the subaccount limit of FROM SUBACCOUNT, and
// the claim buckets that claim arguments read and book.
#include "payment/rules/rule_arguments.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/credits.h"
#include "deal/items/definevar.h"
#include "deal/items/symvar_table.h"
#include "parser/rules/rule_arg_fixture.h"
#include "support/taking_trap.h"

namespace {

// Gives a reference into the deal's variable table, so a test can both set and read a value. The
// entry is dereferenced unchecked: the slot must exist.
double &var(ArgDeal &d, int32_t slot) { return cm_symvar_entry(&d.deal, slot)->sv_value; }

// The code of the argument decides which field is read. Variable codes are 9700 plus the slot, so
// 9704 reads slot 4, while 10200 would be slot 500, which this table does not have, and falls back
// to the number itself.
TEST(ArgumentValue, ByCode) {
  ArgDeal d;
  var(d, 4) = 7.25;
  struct Case {
    int32_t code;
    double amount;
    int32_t date;
    double value;
    const char *why;
  } cases[] = {
      {PRA_CODE_DATE, 0, 20200115, 20200115.0, "a date counts as its number"},
      {PRA_CODE_AMOUNT, 12.5, 0, 12.5, "amount (NOLIMIT is parsed as the amount 1e20)"},
      {PRA_CODE_EMPTY, 0, 0, 1e21, "unlimited"},
      {9629, 0, 0, 1e20, "NOLIMIT as a keyword"},
      {9704, 0, 0, 7.25, "variable V4 as it stands"},
      {3, 0, 0, 3.0, "a block number"},
      {9607, 0, 0, 9607.0, "another keyword is its code"},
      {9700 + 500, 0, 0, 10200.0, "a variable code beyond the table is its code"},
  };
  for (const Case &c : cases) {
    prap pra;
    pra.pra_code = c.code;
    pra.pra_amount = c.amount;
    pra.pra_date = c.date;
    EXPECT_EQ(cm_arg_dblval(&d.deal, &pra), c.value) << c.why;
  }
  // An expression argument goes through the real parser, because its value comes from evaluating
  // pra_expr and not from a code, amount or date set by hand.
  d.set("(2*3)");
  prap expr;
  ASSERT_EQ(d.land([&] { pars_rule_arg(&d.deal, &d.block, &d.rule, &expr, RT_PAY, -1); }), 0);
  EXPECT_EQ(cm_arg_dblval(&d.deal, &expr), 6.0);
  // Released only after the last read, since cm_arg_dblval evaluates the expression through the
  // argument.
  free_expr_unlink(expr.pra_expr);
}

// A variable from 10 on is brought up to date through its definition at every read; V0..V9 are
// read as they stand even with a definition.
TEST(ArgumentValue, DefinedVariablesAreEvaluatedAtEachRead) {
  ArgDeal d;
  const int32_t slot = cm_addnew_symvar(&d.deal, "#RATE", 1.0);
  // The slot must lie outside V0..V9, or the reads below would take the stored value and not the
  // definition.
  ASSERT_GE(slot, 10);
  definevar def{};
  def.kind = CMO_DEFVAR_CONSTANT;
  def.value = 4.5;
  // Both entries point at the same local definition, so the only difference between the two reads
  // is the slot number.
  cm_symvar_entry(&d.deal, slot)->sv_definevar = &def;
  cm_symvar_entry(&d.deal, 3)->sv_definevar = &def;
  var(d, 3) = 2.0;
  prap pra;
  pra.pra_code = 9700 + slot;
  EXPECT_EQ(cm_arg_dblval(&d.deal, &pra), 4.5);
  // Only the definition changes here, not the stored value, so a result of 6.0 can come only from
  // a new evaluation.
  def.value = 6.0;
  EXPECT_EQ(cm_arg_dblval(&d.deal, &pra), 6.0) << "evaluated again";
  pra.pra_code = 9703;
  EXPECT_EQ(cm_arg_dblval(&d.deal, &pra), 2.0) << "V3 is not evaluated";
  // def is declared after d and is destroyed before it; without these resets the table would hold
  // dangling pointers while the deal is torn down.
  cm_symvar_entry(&d.deal, slot)->sv_definevar = nullptr;
  cm_symvar_entry(&d.deal, 3)->sv_definevar = nullptr;
}

// The error is met in two ways: first it jumps out to land, then the trap takes it and the call
// returns. In the second case the caller gets 0.0 and must not mistake it for a real argument
// value.
TEST(ArgumentValue, MissingArgumentIsRefused) {
  ArgDeal d;
  EXPECT_NE(d.land([&] { cm_arg_dblval(&d.deal, nullptr); }), 0);
  EXPECT_NE(d.msg().find("Floating-point pay rule argument is missing"), std::string::npos);
  TakingTrap trap(&d.deal);
  EXPECT_EQ(cm_arg_dblval(&d.deal, nullptr), 0.0);
  EXPECT_TRUE(trap.took("Floating-point pay rule argument is missing"));
}

// The variable number is the code less 9700, accepted only if the table has that slot. With a last
// argument of 0 a bad code quietly gives -1; with 1 it raises an error.
TEST(Subaccounts, ArgumentToVariableNumber) {
  ArgDeal d;
  const int32_t slot = cm_addnew_symvar(&d.deal, "#POT", 0.0);
  prap pra;
  // The line number is used only in the error text, where it appears as "line# 41" after the
  // deal's name.
  pra.pra_lineno = 41;
  struct Case {
    int32_t code;
    int32_t expect;
    const char *why;
  } cases[] = {
      {9700, 0, "V0"},
      {9709, 9, "V9"},
      {9700 + slot, slot, "any DEFINE variable, not only V0..V9"},
      {9700 + slot + 1, -1, "beyond the table"},
      {9699, -1, "a keyword"},
      {3, -1, "an item number"},
  };
  for (const Case &c : cases) {
    pra.pra_code = c.code;
    EXPECT_EQ(prap_to_subacct(&d.deal, &pra, 0), c.expect) << c.why;
  }
  EXPECT_EQ(prap_to_subacct(&d.deal, nullptr, 0), -1);
  pra.pra_code = 3;
  d.deal.deal_name = "DEALX";
  EXPECT_NE(d.land([&] { prap_to_subacct(&d.deal, &pra, 1); }), 0);
  EXPECT_NE(d.msg().find("FROM: SUBACCOUNT not V0..V9"), std::string::npos) << d.msg();
  EXPECT_NE(d.msg().find("DEALX.CDI line# 41"), std::string::npos) << d.msg();
}

// FROM SUBACCOUNT: the amount is limited by the subaccounts and taken from each.
TEST(Subaccounts, LimitAndDeduct) {
  // The limit is the subaccount's value, times the payout fraction if that is in force: 0.5 x 300
  // = 150, so 500 becomes 150 and V1 keeps 150. With V2 as well, the limit is min(300, 100) = 100
  // and both lose 100. In the classic mode V1 alone limits to 300, so V2 ends at 100 - 300 = -200.
  struct Case {
    double amount;
    int32_t src;         // FROM SUBACCOUNT; -1 none
    int32_t fallback;
    bool more_v2;        // a further subaccount V2
    bool classic;        // CLASSIC_SUBACCOUNT
    double payout_frac;  // 0: PAYOUT_PCT not in force
    double v1, v2;       // before
    double amount_after, v1_after, v2_after;
    const char *why;
  } cases[] = {
      {500, 1, -1, false, false, 0.5, 300, 100, 150, 150, 100, "PAYOUT_PCT 50 of V1 = 300"},
      {500, 1, -1, true, false, 0, 300, 100, 100, 200, 0, "V1 V2: the smaller limits, both lose it"},
      {500, 1, -1, true, true, 0, 300, 100, 300, 0, -200,
       "CLASSIC_SUBACCOUNT: only V1 limits, V2 still loses the amount"},
      {200, 1, -1, false, false, 0, 300, 100, 200, 100, 100, "within the subaccount"},
      {0, 1, -1, true, false, 0, 300, 100, 0, 300, 100, "a zero amount changes nothing"},
      {-5, 1, -1, true, false, 0, 300, 100, -5, 300, 100, "a negative amount changes nothing"},
      {500, -1, 2, false, false, 0, 300, 100, 100, 300, 0, "the fallback subaccount"},
      {500, -1, -1, false, false, 0, 300, 100, 500, 300, 100, "no subaccount at all"},
      {500, 1, -1, false, false, 0, -40, 100, 0, -40, 100, "an overdrawn subaccount gives 0"},
  };
  for (const Case &c : cases) {
    ArgDeal d;
    var(d, 1) = c.v1;
    var(d, 2) = c.v2;
    // Further subaccounts are a linked list of arguments. The walk ends at the first one that is
    // not a variable, so the keyword behind V2 must neither limit the amount nor be booked.
    prap v2;
    v2.pra_code = 9702;
    prap stop; // a keyword after the subaccounts ends them
    stop.pra_code = 9603;
    v2.pra_next = &stop;
    d.deal.items.rules.run.src.src_subacct = c.src;
    d.deal.items.rules.run.src.src_more_subaccts = c.more_v2 ? &v2 : nullptr;
    d.deal.items.rules.run.classic_subaccount = c.classic;
    d.deal.items.rules.run.payout_pct_on = c.payout_frac > 0;
    d.deal.items.rules.run.payout_frac = c.payout_frac;
    // The amount is passed by reference and cut in place, so a copy is used and the case keeps its
    // input.
    double a = c.amount;
    limit_to_subacct(&d.deal, a, c.fallback, "principal");
    EXPECT_EQ(a, c.amount_after) << c.why;
    EXPECT_EQ(var(d, 1), c.v1_after) << c.why;
    EXPECT_EQ(var(d, 2), c.v2_after) << c.why;
  }
}

// Drawing on a flagged variable also records that fact in the run state, while the deduction stays
// the usual one: 50 - 10 = 40.
TEST(Subaccounts, FlaggedSubaccountAndBadNumber) {
  ArgDeal d;
  var(d, 1) = 50;
  cm_symvar_entry(&d.deal, 1)->sv_subacct_flag = 1;
  d.deal.items.rules.run.src.src_subacct = 1;
  double a = 10;
  limit_to_subacct(&d.deal, a, -1, "interest");
  EXPECT_EQ(d.deal.items.rules.run.subacct_flag_seen, 1);
  EXPECT_EQ(var(d, 1), 40);

  // Slot 4000 lies beyond the variable table. The error must come before anything is changed,
  // which the checks after the trapped call confirm: the amount is still 10 and V1 still 40.
  d.deal.items.rules.run.src.src_subacct = 4000;
  a = 10;
  EXPECT_NE(d.land([&] { limit_to_subacct(&d.deal, a, -1, "interest"); }), 0);
  EXPECT_NE(d.msg().find("Bad SUBACCT bv pay"), std::string::npos);
  TakingTrap trap(&d.deal);
  limit_to_subacct(&d.deal, a, -1, "interest");
  EXPECT_TRUE(trap.took("Bad SUBACCT bv pay"));
  EXPECT_EQ(a, 10) << "nothing changes when the error comes back";
  EXPECT_EQ(var(d, 1), 40);
}

// The argument's code picks the part of the bucket, and pra_objp leads to the bucket itself.
// Capping comes first and only reads; booking then moves the amount.
TEST(ClaimBuckets, CapAndBook) {
  ArgDeal d;
  cmo_claim_bucket b;
  b.cbt_deferred = 80;
  b.cbt_deferred_int = 30;
  prap pra;
  pra.pra_objp = &b;
  // Deferred claims are capped at what the bucket still carries, 80 of old claim and 30 of
  // interest. A new claim has no carried amount to be held to, so 500 passes whole.
  struct Case {
    int32_t kind;
    double asked, capped;
  } caps[] = {
      {CMO_CLAIM_NEWCLAIM, 500, 500},
      {CMO_CLAIM_DEFERCLAIM_OLD, 500, 80},
      {CMO_CLAIM_DEFERCLAIM_OLD, 50, 50},
      {CMO_CLAIM_DEFERCLAIM_INT, 500, 30},
  };
  for (const Case &c : caps) {
    pra.pra_code = c.kind;
    EXPECT_EQ(cm_get_cbtp_prapval(&d.deal, &pra, c.asked), c.capped) << c.kind;
  }
  // An argument without a bucket passes the amount through unchanged, and booking on it still
  // reports 1.
  prap plain;
  EXPECT_EQ(cm_get_cbtp_prapval(&d.deal, &plain, 500), 500) << "no bucket";
  EXPECT_EQ(cm_set_cbtp_prapval(&d.deal, &plain, 500), 1);

  pra.pra_code = CMO_CLAIM_NEWCLAIM;
  EXPECT_EQ(cm_set_cbtp_prapval(&d.deal, &pra, 25), 1);
  EXPECT_EQ(b.cbt_new_claim, 25);
  // Booking an old claim moves it from deferred to paid: 80 - 60 = 20 stays deferred and 60 is
  // paid.
  pra.pra_code = CMO_CLAIM_DEFERCLAIM_OLD;
  EXPECT_EQ(cm_set_cbtp_prapval(&d.deal, &pra, 60), 1);
  EXPECT_EQ(b.cbt_deferred, 20);
  EXPECT_EQ(b.cbt_paid_old, 60);
  // A return of 0 does not mean that nothing was booked: deferred interest still falls from 30 to
  // 20 and the paid part rises to 10.
  pra.pra_code = CMO_CLAIM_DEFERCLAIM_INT;
  EXPECT_EQ(cm_set_cbtp_prapval(&d.deal, &pra, 10), 0) << "interest not live: reported 0";
  EXPECT_EQ(b.cbt_deferred_int, 20) << "the amount still moves";
  EXPECT_EQ(b.cbt_paid_int, 10);
  // With the interest live the same booking reports 1, and the paid part adds up over calls: 10 +
  // 5 = 15.
  b.cbt_int_live = 1;
  EXPECT_EQ(cm_set_cbtp_prapval(&d.deal, &pra, 5), 1);
  EXPECT_EQ(b.cbt_paid_int, 15);
}

} // namespace
