// The checks of a rule block's FROM records and the default FROM rules, on the small fixture
// deal: the sources a writedown block needs, the allowed combinations of FROM records by level,
// the order of ACCRUAL and CLASS, and the default source of a block without FROM records.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "parser/rules/rule_records.h"
#include "parser/validation/rule_block_fixture.h"
#include "parser/validation/rule_from_checks.h"

namespace {

// The code numbers in the case titles are these values read as base-32 digits in record order:
// ACCRUAL, BLOCK gives 1*32 + 5 = 37, and SPREAD, ACCRUAL, BOND_VALUE gives 2*1024 + 1*32 + 0 =
// 2080.
enum : uint8_t {
  BOND_VALUE = 0,
  ACCRUAL = 1,
  SPREAD = 2,
  SUBACCOUNT = 4,
  BLOCK = 5,
  CLASS = 6,
  NOWHERE = 10,
};

// Kinds are listed in the order the FROM records stand in the block, and the level goes to the
// deal's constructor. Only the first message is compared, so a case says nothing about later ones.
struct FromCase {
  const char *what;
  std::vector<uint8_t> kinds;
  int32_t level;
  const char *message; // "" passes
};

TEST(FromChecks, CombinationsByLevel) {
  const std::vector<FromCase> cases = {
      {"SPREAD", {SPREAD}, 1, ""},
      {"BOND_VALUE, SUBACCOUNT (code 4)", {BOND_VALUE, SUBACCOUNT}, 1, ""},
      {"ACCRUAL, BLOCK (code 37)", {ACCRUAL, BLOCK}, 1, ""},
      {"SPREAD, ACCRUAL, BOND_VALUE (code 2080)", {SPREAD, ACCRUAL, BOND_VALUE}, 1, ""},
      {"SPREAD, SPREAD (code 66)", {SPREAD, SPREAD}, 1,
       "Combination of FROM rules is not supported."},
      {"... not checked at level 0", {SPREAD, SPREAD}, 0, ""},
      {"four records", {SPREAD, ACCRUAL, BOND_VALUE, BOND_VALUE}, 1,
       "Combination of FROM rules is not supported."},
      {"BLOCK, NOWHERE", {BLOCK, NOWHERE}, 1, "Combination of FROM rules is not supported."},
      {"ACCRUAL then CLASS", {ACCRUAL, CLASS}, 10, "from:CLASS cannot follow from:ACCRUAL"},
      {"... not checked below level 10", {ACCRUAL, CLASS}, 9,
       "Combination of FROM rules is not supported."},
  };
  // Each case gets a new deal because the check leaves marks in the walk, and a from_spread left
  // by one case would spoil the next.
  for (const FromCase &c : cases) {
    RuleBlockDeal d(c.level);
    std::vector<prp *> records;
    for (uint8_t k : c.kinds) records.push_back(d.record(k, {{{k == CLASS ? 1 : 3}}}));
    prp *head = nullptr;
    // Linking from the back keeps the records in the order of the case: for ACCRUAL, CLASS the
    // CLASS record is linked first and ACCRUAL then goes before it as head. The order matters,
    // since one case is about CLASS following ACCRUAL.
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
      (*it)->pr_next = head;
      head = *it;
    }
    TakingTrap trap(&d.deal, true);
    payrule *b = d.block(d.record(CMO_PAY_SEQUENTIAL, {{{1}}}), head);
    validate_from_rules(&d.deal, b, d.walk);
    EXPECT_EQ(first_message(trap), c.message) << c.what;
    // The spread mark is expected even where the combination is refused, as for SPREAD, SPREAD, so
    // it must not depend on the check passing.
    const bool spread = std::find(c.kinds.begin(), c.kinds.end(), SPREAD) != c.kinds.end();
    EXPECT_EQ(d.walk.from_spread, spread) << c.what;
  }
}

TEST(FromChecks, WritedownBlocksNeedSubaccountOrNowhere) {
  // Level -1 shows that this error is not muted by a low level, unlike the combination check,
  // which is silent at level 0.
  RuleBlockDeal d(-1);
  payrule *b = d.block(d.record(CMO_PAY_PRO_RATA, {{{1}}}, 41));
  b->pb_writedown_pay = 1;
  TakingTrap trap(&d.deal, true);
  validate_from_rules(&d.deal, b, d.walk);
  EXPECT_EQ(first_message(trap),
            "pay:WRITEDOWN/WRITEUP/LOSS_INTEREST requires from:SUBACCOUNT or from:NOWHERE at "
            "line 41")
      << "at any level, naming the first PAY record's line";
  RuleBlockDeal n;
  // A FROM record is present here, so the error comes from its kind and not from a missing source.
  payrule *nb = n.block(n.record(CMO_PAY_PRO_RATA, {{{1}}}), n.record(SPREAD, {{{1}}}));
  nb->pb_notional_pay = 1;
  TakingTrap ntrap(&n.deal, true);
  validate_from_rules(&n.deal, nb, n.walk);
  EXPECT_EQ(first_message(ntrap),
            "pay:NOTIONAL_BALANCE can only have from:SUBACCOUNT or from:NOWHERE");
  RuleBlockDeal ok;
  // NOWHERE alone satisfies the writedown rule; no message may be raised.
  payrule *ob = ok.block(ok.record(CMO_PAY_PRO_RATA, {{{1}}}), ok.record(NOWHERE, {{{1}}}));
  ob->pb_writedown_pay = 1;
  TakingTrap otrap(&ok.deal, true);
  validate_from_rules(&ok.deal, ob, ok.walk);
  EXPECT_TRUE(otrap.messages.empty());
}

TEST(FromChecks, OneSubaccountPerSegment) {
  RuleBlockDeal d(1);
  // Setting the mark by hand stands for the earlier SUBJECT TO check, so the block's single FROM
  // SUBACCOUNT already counts as the second one.
  d.walk.one_subacct = true; // a SUBJECT TO SUBACCOUNT of the same block came first
  payrule *b = d.block(d.record(CMO_PAY_SEQUENTIAL, {{{1}}}),
                       d.record(SUBACCOUNT, {{{PRA_CODE_SYMVAR_FIRST + 1}}}));
  TakingTrap trap(&d.deal, true);
  validate_from_rules(&d.deal, b, d.walk);
  EXPECT_EQ(first_message(trap),
            "Payment rule segment can have only one \"from:SUBACCOUNT\" or \"subject "
            "to:SUBACCOUNT\" statement");
  EXPECT_TRUE(d.walk.one_subacct);
}

TEST(FromChecks, DefaultSourceWithoutClassTree) {
  RuleBlockDeal d;
  payrule *b = d.block(d.record(CMO_PAY_SEQUENTIAL, {{{1}}}));
  cm_build_default_from_rule(&d.deal, b, 0);
  EXPECT_EQ(b->pb_from, nullptr) << "no class tree: no default source";
}

} // namespace
