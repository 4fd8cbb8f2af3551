// Notional lists (one name or up to 99), the check of targets whose notional formula has no END
// formula, the notional balance formulas, the intrinsic balance ratio and currency codes.
#include "parser/tranches/notional_lists.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deal/runstate/currencies.h"
#include "parser/lexer/currency_codes.h"
#include "parser/tranches/expense_fixture.h"
#include "support/taking_trap.h"

using ::testing::HasSubstr;

namespace {

// Tranches A1, A2, A3 with one block each (blocks 1, 2, 3).
struct NotionalDeal : ExpenseDeal {
  // A1 and its block 1, reached as d.b, are already there from the base fixture; the loop adds the
  // other two. Tranche and block numbers are the same, so a target named "A2" is number 2 under
  // either kind.
  explicit NotionalDeal(int32_t level = 0) : ExpenseDeal(level) {
    for (int32_t no : {2, 3}) {
      trp t2 = add_model_tranche(no, ("A" + std::to_string(no)).c_str());
      add_tranche_block(t2, no)->blk_trp = t2;
    }
  }
  // Reads the text as the notional list of the given block. As with the fixture's other calls, 0
  // means the parser came back normally and nonzero that it raised an error.
  int list(const char *text, int32_t kind, int32_t on_block = 1) {
    return on(text, [&] { cm_pars_notional_list(&deal, nth(on_block), kind); });
  }
  // Copies the list up to its closing -1. A block with no list gives an empty vector, which is
  // also the result for a single target, since that is kept in blk_notional_group alone.
  std::vector<int32_t> stored(int32_t on_block = 1) {
    std::vector<int32_t> out;
    for (const int32_t *p = nth(on_block)->blk_notional_list; p && *p != -1; ++p) out.push_back(*p);
    return out;
  }
};

TEST(NotionalLists, Targets) {
  struct Case {
    const char *text;
    int32_t kind;
    int32_t group;
    std::vector<int32_t> list;
    const char *why;
  } cases[] = {
      {"\"A2\"", CMO_NOTIONAL_LIST_BLOCKS, 2, {}, "one block"},
      {"\"A3\"", CMO_NOTIONAL_LIST_TRANCHES, 3, {}, "one tranche"},
      {"\"A2\" + \"A3\"", CMO_NOTIONAL_LIST_BLOCKS, -1, {2, 3}, "a list with +"},
      {"\"A2\", \"A3\" & \"A1\"", CMO_NOTIONAL_LIST_TRANCHES, -1, {2, 3, 1}, ", and &"},
      {"\"A1\" + \"A2\"", CMO_NOTIONAL_LIST_BLOCKS, -1, {1, 2}, "itself among others"},
  };
  // One name puts the target's number in blk_notional_group and makes no list. With several names
  // the group is -1 and the numbers go to the list in the order written. Block 1 may name itself
  // there, which it may not do alone.
  for (const Case &c : cases) {
    NotionalDeal d;
    ASSERT_EQ(d.list(c.text, c.kind), 0) << c.why << ": " << d.msg();
    EXPECT_EQ(d.b->blk_notional_group, c.group) << c.why;
    EXPECT_EQ(d.stored(), c.list) << c.why;
  }
}

// A list holds 99 names and the -1 that ends it; a 100th name is refused.
TEST(NotionalLists, LongestList) {
  // Builds n names: "A2" once, then "A3" n - 1 times. Repeats are not merged, so the names written
  // and the numbers stored are equal in count.
  auto names = [](int n) {
    std::string text = "\"A2\"";
    for (int i = 1; i < n; ++i) text += " + \"A3\"";
    return text;
  };
  NotionalDeal d;
  ASSERT_EQ(d.list(names(99).c_str(), CMO_NOTIONAL_LIST_BLOCKS), 0) << d.msg();
  EXPECT_EQ(d.stored().size(), 99u);
  // Index 99 follows the 99 numbers at 0 to 98, so the stored vector needs 100 elements.
  EXPECT_EQ(d.b->blk_notional_list[99], -1);
  NotionalDeal l;
  EXPECT_NE(l.list(names(100).c_str(), CMO_NOTIONAL_LIST_BLOCKS), 0);
  EXPECT_THAT(l.msg(), HasSubstr("For deal TESTDEAL tranche/block A1 NOTIONAL WITH list has more "
                                 "than 99 names"));
  // The names are counted before anything is put on the block, so a refused list leaves no partial
  // one behind.
  EXPECT_EQ(l.b->blk_notional_list, nullptr);
}

// Under an error trap that takes fatal errors a refused list or ratio leaves the block as it was.
TEST(NotionalLists, TakenErrorsLeaveTheBlock) {
  std::string names = "\"A2\"";
  // One name plus 99 more makes 100, one over the limit.
  for (int i = 1; i < 100; ++i) names += " + \"A3\"";
  NotionalDeal d;
  TakingTrap trap(&d.deal);
  // The trap takes the error, so the call returns 0 as if it had succeeded; only the trap's record
  // and the untouched block show the refusal.
  ASSERT_EQ(d.list(names.c_str(), CMO_NOTIONAL_LIST_BLOCKS), 0);
  EXPECT_TRUE(trap.took("NOTIONAL WITH list has more than 99 names"));
  EXPECT_EQ(d.b->blk_notional_list, nullptr);
  ASSERT_EQ(d.list("\"A1\"", CMO_NOTIONAL_LIST_BLOCKS), 0);
  EXPECT_TRUE(trap.took("is not allowed to be NOTIONAL WITH itself"));
  ASSERT_EQ(d.on("CONSTANT 0.5", [&] { cm_pars_intrinsic_balratio(&d.deal, d.b); }), 0);
  ASSERT_EQ(d.on("CONSTANT 2", [&] { cm_pars_intrinsic_balratio(&d.deal, d.b); }), 0);
  EXPECT_TRUE(trap.took("INTRINSIC_BALANCE_RATIO already defined for block 1"));
  EXPECT_DOUBLE_EQ(d.b->blk_intrinsic_balratio->ibr_constant, 0.5) << "the first one stays";
  // Block 2 is used because block 1 already has a ratio and would be refused for that reason
  // first. This test does not turn accept_currency on, so the currency itself is what fails.
  ASSERT_EQ(d.on("EXCHANGE_RATE [USD,USD]", [&] { cm_pars_intrinsic_balratio(&d.deal, d.nth(2)); }),
            0);
  EXPECT_TRUE(trap.took("Deal contains CURRENCY references"));
  EXPECT_EQ(d.nth(2)->blk_intrinsic_balratio, nullptr) << "no ratio without its currencies";
}

TEST(NotionalLists, NotWithItself) {
  NotionalDeal d;
  EXPECT_NE(d.list("\"A1\"", CMO_NOTIONAL_LIST_BLOCKS), 0);
  EXPECT_THAT(d.msg(), HasSubstr("For deal TESTDEAL tranche/block A1 is not allowed to be "
                                 "NOTIONAL WITH itself"));
  // Under the tranche kind the 1 of "A1" is a tranche number. It equals the number of the block
  // being read but must not be taken for it.
  NotionalDeal t;
  EXPECT_EQ(t.list("\"A1\"", CMO_NOTIONAL_LIST_TRANCHES), 0) << "tranche numbers are no block";
}

// At level 12 a target with a notional FORMULA and no END formula is reported.
TEST(NotionalLists, TargetFormulaWithoutEnd) {
  const char *kReport = "For deal TESTDEAL tranche/block A1 is NOTIONAL WITH tranche or block that "
                        "contains a NOTIONAL FORMULA BEGIN but without NOTIONAL FORMULA END.  "
                        "Must provide END FORMULA in target block.";
  struct Case {
    const char *text;
    int32_t kind;
    int32_t level;
    bool with_end;
    bool reported;
  } cases[] = {
      {"\"A2\"", CMO_NOTIONAL_LIST_BLOCKS, 12, false, true},
      {"\"A2\"", CMO_NOTIONAL_LIST_TRANCHES, 12, false, true},
      {"\"A3\" + \"A2\"", CMO_NOTIONAL_LIST_BLOCKS, 12, false, true},
      {"\"A2\"", CMO_NOTIONAL_LIST_BLOCKS, 11, false, false},
      {"\"A2\"", CMO_NOTIONAL_LIST_BLOCKS, 12, true, false},
      {"\"A3\"", CMO_NOTIONAL_LIST_BLOCKS, 12, false, false},
  };
  // Only block 2 carries a formula. The row "A3" + "A2" has it in second place, so the check has
  // to look at each name and not just the first. The rows at levels 11 and 12 mark where the
  // report starts.
  for (const Case &c : cases) {
    NotionalDeal d(c.level);
    blkp target = d.nth(2);
    // The value 5 marks a block whose notional balance comes from a formula; block 3 is left
    // without it and serves as the target that is not reported.
    target->blk_notional = 5;
    char formula[] = "1";
    if (c.with_end) target->blk_notional_end = formula;
    const int jump = d.list(c.text, c.kind);
    // formula is a local array, so the block must let go of it before the deal is torn down.
    target->blk_notional_end = nullptr;
    EXPECT_EQ(jump != 0, c.reported) << c.text << " " << d.msg();
    if (c.reported) {
      EXPECT_THAT(d.msg(), HasSubstr(kReport));
    }
  }
  // This deal has level 0 and the function still answers 1: it only looks at the target, and the
  // level is weighed by the list parser that calls it.
  NotionalDeal d;
  d.nth(2)->blk_notional = 5;
  EXPECT_EQ(cm_is_notional_formula_begin_no_end_trblk(&d.deal, 2, CMO_NTL_TARGET_TRANCHE), 1);
  EXPECT_EQ(cm_is_notional_formula_begin_no_end_trblk(&d.deal, 2, CMO_NTL_TARGET_BLOCK), 1);
  EXPECT_EQ(cm_is_notional_formula_begin_no_end_trblk(&d.deal, 3, CMO_NTL_TARGET_BLOCK), 0);
  EXPECT_EQ(cm_is_notional_formula_begin_no_end_trblk(&d.deal, 2, 1), 0) << "other kinds";
  // There is no tranche 9, and an unknown number gives 0 instead of an error.
  EXPECT_EQ(cm_is_notional_formula_begin_no_end_trblk(&d.deal, 9, CMO_NTL_TARGET_TRANCHE), 0);
}

TEST(NotionalLists, BalanceFormulas) {
  struct Case {
    const char *text;
    int32_t end_default;
    bool begin, end;
    const char *rest;
  } cases[] = {
      {"BEGIN 1 END 2", 1, true, true, ""},
      {"BEGIN 1", 1, true, false, ""},
      {"END 2 FRAC", 1, false, true, "FRAC"},
      {"5", 1, false, true, ""},
      {"5", 0, true, false, ""},
  };
  // end_default only decides where a formula without a keyword goes: "5" becomes the END formula
  // with 1 and the BEGIN formula with 0. After a written BEGIN or END the keyword decides, so
  // "BEGIN 1" sets no END even with 1.
  for (const Case &c : cases) {
    NotionalDeal d;
    ASSERT_EQ(d.on(c.text, [&] { cm_pars_blk_notional_balance_formula(&d.deal, d.b, c.end_default); }),
              0)
        << c.text << d.msg();
    EXPECT_EQ(d.b->blk_notional_begin != nullptr, c.begin) << c.text;
    EXPECT_EQ(d.b->blk_notional_end != nullptr, c.end) << c.text;
    // The unread text must begin with the expected word: a formula stops before a word that does
    // not belong to it, here FRAC.
    EXPECT_EQ(d.rest().find(c.rest), 0u) << c.text;
  }
}

TEST(IntrinsicBalanceRatio, Kinds) {
  NotionalDeal d;
  // Must be set before EXCHANGE_RATE is read, because its two currency codes are refused while the
  // flag is off.
  d.deal.accept_currency = 1;
  ASSERT_EQ(d.on("CONSTANT 0.5", [&] { cm_pars_intrinsic_balratio(&d.deal, d.b); }), 0) << d.msg();
  ASSERT_NE(d.b->blk_intrinsic_balratio, nullptr);
  EXPECT_EQ(d.b->blk_intrinsic_balratio->ibr_kind, 1);
  EXPECT_DOUBLE_EQ(d.b->blk_intrinsic_balratio->ibr_constant, 0.5);
  // A block takes one ratio only. From here on the test needs other blocks, since block 1 would be
  // refused whatever the text says.
  EXPECT_NE(d.on("CONSTANT 2", [&] { cm_pars_intrinsic_balratio(&d.deal, d.b); }), 0);
  EXPECT_THAT(d.msg(), HasSubstr("INTRINSIC_BALANCE_RATIO already defined for block 1"));
  blkp other = d.nth(2);
  ASSERT_EQ(d.on("EXCHANGE_RATE [USD,USD]", [&] { cm_pars_intrinsic_balratio(&d.deal, other); }),
            0)
      << d.msg();
  ASSERT_NE(other->blk_intrinsic_balratio, nullptr);
  // ibr_kind is 1 for CONSTANT, which fills ibr_constant, and 2 for EXCHANGE_RATE, which fills the
  // two currency pointers.
  EXPECT_EQ(other->blk_intrinsic_balratio->ibr_kind, 2);
  ASSERT_NE(other->blk_intrinsic_balratio->ibr_from_currency, nullptr);
  EXPECT_STREQ(other->blk_intrinsic_balratio->ibr_to_currency->code, "USD");
  struct Case {
    const char *text;
    const char *message;
  } cases[] = {
      {"RATIO 2", "Not a valid keyword"},
      {"EXCHANGE_RATE USD,USD]", "Expecting: \"[\""},
      {"EXCHANGE_RATE [USD USD]", "Expecting: \",\""},
      {"EXCHANGE_RATE [USD,USD", "Expecting: \"]\""},
  };
  for (const Case &c : cases) {
    // The rows share block 3. That works only because each refusal leaves it without a ratio;
    // otherwise the next row would fail with "already defined" and not with its own message.
    blkp third = d.nth(3);
    EXPECT_NE(d.on(c.text, [&] { cm_pars_intrinsic_balratio(&d.deal, third); }), 0) << c.text;
    EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.text;
    EXPECT_EQ(third->blk_intrinsic_balratio, nullptr) << c.text;
  }
}

TEST(CurrencyCodes, Codes) {
  struct Case {
    const char *text;
    int accept;
    const char *message; // "" accepted
  } cases[] = {
      {"USD", 1, ""},
      {"EURO", 1, "Invalid currency code"},
      {"EU", 1, "Invalid currency code"},
      {"EUROPE", 1, "Invalid currency code"},
      {"XYZ", 1, "Currency XYZ in TESTDEAL not found in currency file(s)."},
      {"USD", 0,
       "Deal contains CURRENCY references. You must set ocmomisc_accept_currency to TRUE before "
       "parsing"},
  };
  // Codes of two, four and six letters fail on their form. XYZ has the right length and fails only
  // at the lookup, so it gets a different message, one that names the code and the deal.
  for (const Case &c : cases) {
    ExpenseDeal d;
    d.deal.accept_currency = static_cast<uint8_t>(c.accept);
    // Assigned only if the parser returns normally; after an error it is still null, so it is read
    // in the accepted branch alone, behind the ASSERT.
    currency_rec *got = nullptr;
    const int jump = d.on(c.text, [&] { got = cm_pars_currency(&d.deal); });
    if (*c.message) {
      EXPECT_NE(jump, 0) << c.text;
      EXPECT_THAT(d.msg(), HasSubstr(c.message)) << c.text;
    } else {
      ASSERT_EQ(jump, 0) << d.msg();
      EXPECT_STREQ(got->code, "USD");
    }
  }
}

// The deal keeps the index of the one currency it names, and each index once in its lists.
TEST(CurrencyCodes, DealCurrencies) {
  ExpenseDeal d;
  d.deal.accept_currency = 1;
  EXPECT_EQ(d.deal.run.cmo_single_currency, CMO_NO_SINGLE_CURRENCY)
      << "none yet: a value no currency index takes, 0 being the first currency's index";
  currency_rec *usd = nullptr;
  // The same code is read twice. The single currency stays USD, and both counts below must be 1
  // and not 2.
  ASSERT_EQ(d.on("USD USD", [&] {
              usd = cm_pars_currency(&d.deal);
              cm_pars_currency(&d.deal);
            }),
            0)
      << d.msg();
  EXPECT_EQ(d.deal.run.cmo_single_currency, usd->index);
  EXPECT_EQ(d.deal.run.cmo_ncurrencies[0], 1);
  EXPECT_EQ(d.deal.run.cmo_ncurrencies[1], 1);
  // A second currency (the euro, as a currency file would add it) makes the deal one of several
  // currencies; the lists hold each currency once.
  currency_rec *head = cmo_alloc_vector<currency_rec>(&d.deal, 1);
  head->code = orvexsys_cpymalloc("EUR", &d.deal.ctx);
  // EUR has to be merged before it is parsed, or it would be refused as not found in the currency
  // files.
  cmo_merge_currency_list(&d.deal, &head);
  ASSERT_EQ(d.on("EUR USD", [&] {
              cm_pars_currency(&d.deal);
              cm_pars_currency(&d.deal);
            }),
            0)
      << d.msg();
  // USD was counted above, so reading EUR and then USD again brings both counts from 1 to 2, not
  // 3. With two currencies no single index fits, and the field becomes -1.
  EXPECT_EQ(d.deal.run.cmo_single_currency, -1);
  EXPECT_EQ(d.deal.run.cmo_ncurrencies[0], 2);
  EXPECT_EQ(d.deal.run.cmo_ncurrencies[1], 2);
}

} // namespace
