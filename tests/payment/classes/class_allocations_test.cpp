// Class allocations of group collateral: the conversion of an entry's value by its kind, the
// LIMIT that keeps a class's allocation within its room, the refusals, and the tip of bucket.
#include "payment/classes/class_allocations.h"

#include <gtest/gtest.h>

#include <vector>

#include "clock/deal_clock.h"
#include "parser/records/records_fixture.h"
#include "payment/classes/class_tree_fixture.h"
#include "support/taking_trap.h"

namespace {

TEST(ClassAllocations, ValueByKind) {
  struct Case {
    char kind;
    double base, value, fraction, amount;
    const char *why;
  } cases[] = {
      {'F', 1000, 0.25, 0.25, 250, "FRACTION 0.25 of a SCHEDULED 1000.00"},
      {'P', 1000, 25, 0.25, 250, "PERCENT 25 gives the same"},
      {'A', 1000, 250, 0.25, 250, "AMOUNT 250"},
      {'A', 0.0001, 250, 0, 250, "AMOUNT on a base below 0.0005: fraction 0"},
      {'A', -5, 250, 0, 250, "a negative base too"},
  };
  for (const Case &c : cases) {
    ClassTree d;
    prp e;
    double fraction = -1, amount = -1;
    EXPECT_TRUE(cmo_calc_convert_pct(&d.deal, &e, c.kind, c.base, c.value, fraction, amount));
    EXPECT_NEAR(fraction, c.fraction, 1e-12) << c.why;
    EXPECT_NEAR(amount, c.amount, 1e-9) << c.why;
  }
  ClassTree d;
  prp e;
  double fraction = 0, amount = 0;
  TakingTrap trap(&d.deal);
  EXPECT_FALSE(cmo_calc_convert_pct(&d.deal, &e, 'X', 1, 1, fraction, amount));
  EXPECT_TRUE(trap.took("CMO_CALC: Bad Calculate Shiftint type of senior/sub %"));
}

TEST(ClassAllocations, LimitKeepsTheAllocationWithinTheRoom) {
  struct Case {
    double balance, allocated, asked;
    char kind;
    double value;
    uint8_t allow_negative;
    double result;
    const char *why;
  } cases[] = {
      {100, 80, 50, 'A', 50, 0, 20, "room 20 of balance 100 less 80 allocated"},
      {100, 80, 50, 'F', 0.25, 0, 0.1, "the same as a fraction of the base 200"},
      {100, 80, 50, 'P', 25, 0, 10, "and as a percentage"},
      {100, 80, 15, 'A', 15, 0, 15, "within the room: the value unchanged"},
      {100, 120, 50, 'A', 50, 0, 0, "allocated above the balance: no room"},
      {100, 30, -50, 'A', -50, 0, -30, "a negative one takes back at most the 30 allocated"},
      {100, 0, -50, 'A', -50, 0, 0, "nothing allocated: nothing to take back"},
      {100, 30, -50, 'A', -50, 1, -50, "#_SHIFTINT_LIMIT_ALLOW_NEGTIVE"},
  };
  for (const Case &c : cases) {
    ClassTree d;
    classp k = d.ground("K");
    k->class_balance = c.balance;
    k->class_alloc_princ = c.allocated;
    d.deal.items.rules.classes.shiftint_limit_allow_negative = c.allow_negative;
    EXPECT_NEAR(calc_shiftint_limit(&d.deal, k, c.kind, 200, c.asked, c.value), c.result, 1e-12)
        << c.why;
  }
}

TEST(ClassAllocations, AnAllocationNeedsClasses) {
  ClassTree d;
  prp e;
  TakingTrap trap(&d.deal);
  cm_calc_class_allocation(&d.deal, &e);
  EXPECT_TRUE(trap.took("Calculate Shiftint: needs classes"));
  EXPECT_EQ(d.deal.items.rules.classes.bucket_phase, 0);
}

// An entry of value 0 allocates nothing; written with a REDUCE_WHEN test it still keeps its
// class's allocation so far (40) as the one later principal payments are limited to, and puts
// the allocation percentages in force. Class SENIOR (blocks 1, 2) under ROOT; groups 0 and 1.
TEST(ClassAllocations, ReduceWhenPutsThePercentagesInForce) {
  struct Case {
    const char *clause;
    uint8_t on;
    double saved;
    const char *why;
  } cases[] = {
      {"SENIOR SCHEDULED GROUP 1 AMOUNT = 0, REDUCE_WHEN GROUP 1 1 > 0", 1, 40, "with a test"},
      {"SENIOR SCHEDULED GROUP 1 AMOUNT = 0", 0, 0, "without one"},
  };
  for (const Case &c : cases) {
    RecordDeal d;
    d.add_group(0);
    d.add_group(1);
    d.add_tranche(1, "A", 2);
    classp senior = d.add_class("SENIOR", {1, 2});
    d.add_class("ROOT", {1, 2}, {senior});
    cmo_pr_calc first;
    cmo_pr_rule rule{&first};
    d.set(c.clause);
    ASSERT_EQ(d.land([&] { pars_shiftint_info(&d.deal, &rule, &first); }), 0) << d.msg();
    prp entry;
    entry.pr_marker = first.kind;
    entry.pr_alloc = &first;
    senior->class_alloc_princ = 40;
    d.deal.items.rules.classes.bucket_phase = 1;
    d.deal.clock.deal_paiddown_date = CMO_ALL_PERIODS_DATE; // every period pays by the rules
    EXPECT_EQ(d.land([&] { cm_calc_class_allocation(&d.deal, &entry); }), 0) << c.why << d.msg();
    EXPECT_EQ(d.deal.items.rules.run.alloc_pct_on, c.on) << c.why;
    EXPECT_EQ(senior->class_pay.class_alloc_princ_saved, c.saved) << c.why;
    EXPECT_EQ(senior->class_alloc_princ, 40) << c.why << ": nothing allocated";
    EXPECT_EQ(senior->class_period.class_calc_alloc, 1) << c.why;
    cm_free_pr_calcs(&d.deal, &rule, &first);
  }
}

// ROOT (SUBORD) over A (balance 70, allocated 60, an allocation shortfall of 10) and B (50
// allocated of 50); the period's cash is 100. The deal allocates by shifting interest: the
// tip fixes the groups' fractions first (group 1 without any SHIFT% schedule takes the whole
// fraction).
TEST(ClassAllocations, TipOfBucket) {
  ClassTree d;
  d.add_group(0);
  d.add_group(1);
  d.deal.sect.cmo_has_shiftint_rules = 1;
  d.deal.v_groups[1]->shiftint.frac = 0.3;
  classp a = d.ground("A");
  classp b = d.ground("B");
  classp root = d.parent("ROOT", {a, b}, CMO_CS_SUBORD);
  std::vector<classp> tops{root};
  d.deal.items.cmo_vtop_classes = tops.data();
  d.deal.items.cmo_ntop_classes = 1;
  d.deal.items.cmo_root_classp = root;
  // The class-tree refresh of the tip wants pro rata writedowns at the leaves.
  a->class_writedown_bal = b->class_writedown_bal = CMO_WDBAL_PRORATA;
  root->class_writedown_bal = CMO_WDBAL_SUBORD;
  a->class_balance = 70;
  a->class_alloc_princ = 60;
  a->class_carried_shortfalls[CMO_SHORTFALL_ALLOCATION] = 10;
  b->class_balance = b->class_alloc_princ = 50;
  root->class_alloc_princ = 110;
  d.deal.items.rules.classes.custom_alloc_negam_amount = 1;
  d.deal.items.rules.classes.bucket_phase = 1;
  d.run().cmo_deal_cash = 100;
  d.run().cmo_bv = 100;
  d.run().alloc_pct_on = 1;
  cm_calc_allocations_end(&d.deal);
  EXPECT_EQ(d.deal.items.rules.classes.bucket_phase, 2);
  // A's shortfall of 10 fits its room: it expects 70, paid first under SUBORD; B gets the 30
  // left.
  EXPECT_NEAR(a->class_account, 70, 1e-9);
  EXPECT_NEAR(b->class_account, 30, 1e-9);
  EXPECT_NEAR(root->class_account, 0, 1e-9);
  EXPECT_EQ(d.run().cmo_deal_cash, 0);
  EXPECT_EQ(d.run().cmo_bv, 0);
  EXPECT_EQ(root->class_alloc_princ, 0);
  EXPECT_EQ(d.run().alloc_pct_on, 0);
  EXPECT_EQ(d.deal.v_groups[1]->shiftint.frac, 1.0);
  d.deal.items.cmo_vtop_classes = nullptr;
}

TEST(ClassAllocations, WithoutARootClassTheBucketJustCloses) {
  ClassTree d;
  d.ground("A");
  d.deal.items.rules.classes.bucket_phase = 1;
  d.run().cmo_deal_cash = 100;
  cm_calc_allocations_end(&d.deal);
  EXPECT_EQ(d.deal.items.rules.classes.bucket_phase, 2);
  EXPECT_EQ(d.run().cmo_deal_cash, 100);
}

} // namespace
