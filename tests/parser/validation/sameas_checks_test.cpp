// The check of PAY SAMEAS rules on the rules fixture (tranche A of two blocks, B of one) paying
// like tranche X of a child deal D2, which is hand-built when the case has it parsed.
#include "parser/validation/sameas_checks.h"

#include <gtest/gtest.h>

#include <string>

#include "deal/items/dealrefs.h"
#include "deal/items/item_model.h"
#include "deal/items/lookups.h"
#include "parser/rules/rules_fixture.h"
#include "parser/validation/rule_pay_checks.h"
#include "parser/validation/rule_validation.h"
#include "support/taking_trap.h"

namespace {

struct SameasDeal : RuleDeal {
  ItemModel child;
  int parsed = 0;
  explicit SameasDeal(const char *own) {
    child.deal.deal_name = "D2";
    child.add_tranche(4, "W", 1);
    child.add_tranche(7, "X", 1);
    parsed = rules(std::string("----\nPAY: SAMEAS(\"") + own + "\" BY \"X\" OF \"D2\")\n");
  }
  prp *rule() { return main()->ps_blocks->pb_pay; }
  cmo_dealref *ref() { return cm_find_dealref(&deal, "D2"); }
};

TEST(SameasChecks, TheArgumentsAndTheChildTranche) {
  struct Case {
    const char *own;
    bool child_parsed;
    const char *child_name; // the child's tranche renamed from X; nullptr keeps it
    int32_t item;           // the third argument's item afterwards
    const char *message;    // "" none
  } cases[] = {
      {"B", true, nullptr, 7, ""},
      {"B", false, nullptr, 0, ""},
      {"A", true, nullptr, 7, "pay:SAMEAS expect single block tranche - A"},
      {"B", true, "Y", 0, "Bad tranche name in pay rule argument X"},
  };
  for (const Case &c : cases) {
    SameasDeal d(c.own);
    ASSERT_EQ(d.parsed, 0) << d.msg();
    const cmo_sameas_args args = cm_sameas_args(d.rule());
    ASSERT_NE(args.child_ref, nullptr);
    EXPECT_EQ(args.child_ref, d.ref());
    EXPECT_STREQ(cm_prap_name(args.child_tranche), "X");
    if (c.child_parsed) d.ref()->dr_child = &d.child.deal;
    if (c.child_name) ItemModel::set_name(d.child.tranches.back().t_name, c.child_name);
    args.child_tranche->pra_code = 0;
    TakingTrap trap(&d.deal, true);
    validate_pay_sameas_rules(&d.deal, d.rule());
    const std::string got = trap.messages.empty() ? "" : trap.messages.front();
    EXPECT_EQ(got.empty(), !*c.message) << c.own << ": " << got;
    EXPECT_NE(got.find(c.message), std::string::npos) << c.own << ": " << got;
    EXPECT_EQ(args.child_tranche->pra_code, c.item) << c.own;
  }
}

// The deal's rule validation runs the check for its SAMEAS rules.
TEST(SameasChecks, RunByTheRuleValidation) {
  SameasDeal d("A");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  EXPECT_NE(d.land([&] { cm_validate_rules(&d.deal, 0); }), 0);
  EXPECT_NE(d.msg().find("pay:SAMEAS expect single block tranche - A"), std::string::npos) << d.msg();
}

// A SAMEAS rule pays its own tranche's block principal: the validation marks that block (3, of
// tranche 2) and no other. The own tranche's argument carries the tranche's number, which here
// is also the number of A's second block; that block stays unmarked.
TEST(SameasChecks, TheValidationMarksThePaidBlocksPrincipal) {
  SameasDeal d("B");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  d.ref()->dr_child = &d.child.deal;
  EXPECT_EQ(d.land([&] { cm_validate_rules(&d.deal, 0); }), 0) << d.msg();
  const int32_t marked[] = {0, 0, 0, 1};
  for (int32_t no = 1; no <= 3; ++no)
    EXPECT_EQ(cmo_blockno_p(&d.deal, no)->blk_princ_paid_by_rules, marked[no]) << "block " << no;
}

// The EXCHANGE test of the rule's block takes the same block: with tranche A an EXCHANGE
// tranche, the rule paying B pays no EXCHANGE tranche (A's second block bears B's number).
TEST(SameasChecks, TheExchangeTestTakesThePaidBlock) {
  SameasDeal d("B");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  d.tranches[0].t_kind = CMO_TK_EXCHANGE;
  TakingTrap trap(&d.deal, true);
  EXPECT_EQ(validate_pay_exchange_rules(&d.deal, d.main()->ps_blocks), 0);
  EXPECT_TRUE(trap.messages.empty()) << trap.messages.front();
}

} // namespace
