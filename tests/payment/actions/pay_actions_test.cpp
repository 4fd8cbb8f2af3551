// The block pay actions through the dispatcher, one rule at a time with hand-set funds: what
// each action pays every block, and that the funds are conserved (paid + left = available, the
// bond value and the period's cash lower by exactly what was paid).
#include "payment/actions/dispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "deal/items/independent_groups.h"
#include "deal/items/symvar_table.h"
#include "deal/items/waterfall_records.h"
#include "deal/record/deal_alloc.h"
#include "payment/actions/block_cleanup.h"
#include "payment/actions/pay_fixture.h"
#include "support/taking_trap.h"

namespace {

constexpr double kTol = 1e-9;

struct Case {
  const char *rules;
  double funds;
  std::function<void(PayDeal &)> setup; // before the rules run; may be empty
  double paid[3];                       // principal paid to blocks 1, 2, 3
  const char *reason;
};

void check_conserved(PayDeal &d, const Case &c) {
  double paid = 0;
  for (int32_t n = 1; n <= 3; ++n) {
    EXPECT_NEAR(d.prin(n), c.paid[n - 1], kTol) << c.reason << ": block " << n;
    paid += d.prin(n);
  }
  EXPECT_NEAR(paid + d.run().cmo_bv, c.funds, kTol) << c.reason << ": paid + left = available";
  EXPECT_NEAR(d.run().cmo_deal_cash, c.funds - paid, kTol) << c.reason << ": the cash gave the same";
}

TEST(PayActions, PrincipalActionsConserveTheFunds) {
  const Case cases[] = {
      {"PAY: SEQUENTIAL(\"A#1\", \"A#2\", \"B\")", 1000, nullptr, {100, 60, 40},
       "SEQUENTIAL pays each block its whole balance in turn"},
      {"PAY: SEQUENTIAL(\"A#1\", \"A#2\", \"B\")", 130, nullptr, {100, 30, 0},
       "SEQUENTIAL pays A#1 until its balance is 0, then A#2, and stops when the funds are gone"},
      {"PAY: PRO_RATA(\"A#1\", \"A#2\", \"B\")", 100, nullptr, {50, 30, 20},
       "PRO_RATA of one section by current balances 100, 60, 40 of 200"},
      {"PAY: PRO_RATA(\"A#1\", \"A#2\", \"B\")", 100,
       [](PayDeal &d) {
         for (int32_t n = 1; n <= 3; ++n) d.blk(n)->blk_curbal = 0;
       },
       {0, 0, 0}, "PRO_RATA over blocks without balance pays nothing and raises nothing"},
      {"PAY: ORIGINAL_RATIO(\"A#1\", \"A#2\", \"B\")", 120, nullptr, {60, 20, 40},
       "ORIGINAL_RATIO of one section by original balances 300, 100, 200 of 600"},
      {"PAY: ORIGINAL_RATIO(\"A#1\", \"A#2\"; \"B\")", 120, nullptr, {80, 0, 40},
       "ORIGINAL_RATIO of two sections: 400/600 and 200/600 of 120; within a section in turn"},
      {"PAY: CONSTANT_RATIO(\"A#1\", \"A#2\" OVER \"A#1\", \"A#2\")", 80, nullptr, {60, 20, 0},
       "CONSTANT_RATIO over the base section's original balances 300 + 100"},
      {"PAY: CONSTANT_RATIO(\"A#1\", \"A#2\")", 80,
       [](PayDeal &d) { d.deal.clock.bal_totals.deal_orig_bal = 800; },
       {30, 10, 0}, "CONSTANT_RATIO without a base section over the deal's original balance 800"},
      {"PAY: CURRENT CONSTANT_RATIO(\"A#1\", \"A#2\" OVER \"A#1\", \"A#2\")", 80, nullptr,
       {80 * 100 / 160.0, 80 * 60 / 160.0, 0},
       "CONSTANT_RATIO CURRENT over the base section's current balances 100 + 60"},
      {"PAY: CURRENT CONSTANT_RATIO(\"A#1\", \"A#2\")", 80, nullptr,
       {80 * 100 / 200.0, 80 * 60 / 200.0, 0},
       "CONSTANT_RATIO CURRENT without a base section over the deal's current balance 200"},
      {"PAY: CURRENT CONSTANT_RATIO(\"A#1\", \"A#2\" OVER \"A#1\", \"A#2\")", 80,
       [](PayDeal &d) { d.blk(2)->blk_curbal = 0; }, {80, 0, 0},
       "CONSTANT_RATIO CURRENT gives a block without balance 0, and no error"},
      {"PAY: RATIO_PAY(60, \"A#1\"; 40, \"B\")", 1000,
       [](PayDeal &d) {
         d.blk(1)->blk_curbal = 300;
         d.blk(3)->blk_curbal = 1000;
       },
       {300, 0, 200}, "RATIO 60/40 with 300 of balance in the first section limits the total to 500"},
      {"SUBJECT TO: PROPORTION(\"B\"; \"A#1\")\nPAY: ENFORCE CONCURRENT(\"A#1\"; \"B\")", 250,
       [](PayDeal &d) {
         d.blk(1)->blk_curbal = 40;
         d.blk(3)->blk_curbal = 1000;
       },
       {40, 0, 60},
       "CONCURRENT ENFORCE: proportions 200 and 300 of 500 give A#1 0.4, 100 of the 250; its "
       "capacity 40 (its balance) at ratio 0.4 limits the payment to 100"},
      {"PAY: SEQUENTIAL(\"A#1\", \"A#2\")", 0.00004, nullptr, {0, 0, 0},
       "below 5e-5 of funds a SEQUENTIAL record is skipped"},
      {"PAY: SEQUENTIAL(\"A#1\", \"A#2\")", 0.00005, nullptr, {0.00005, 0, 0},
       "at exactly 5e-5 the record runs"},
  };
  for (const Case &c : cases) {
    PayDeal d(c.rules);
    ASSERT_EQ(d.parsed, 0) << c.reason << ": " << d.msg();
    d.funds(c.funds);
    if (c.setup) c.setup(d);
    ASSERT_EQ(d.pay(), 0) << c.reason << ": " << d.msg();
    check_conserved(d, c);
  }
}

// LOSS_INTEREST is paid block pro rata by what each block expects (its interest due and paid):
// 100 over 30, 50 and 40 of expectations; with 200 each gets exactly what it expects.
TEST(PayActions, BlockProRataByExpectations) {
  struct ProRataCase {
    double funds;
    double loss[3];
  } cases[] = {
      {100, {100 * 30 / 120.0, 100 * 50 / 120.0, 100 * 40 / 120.0}},
      {200, {30, 50, 40}},
  };
  for (const ProRataCase &c : cases) {
    PayDeal d("PAY: LOSS_INTEREST PRO_RATA(\"A#1\"; \"A#2\"; \"B\")", true);
    ASSERT_EQ(d.parsed, 0) << d.msg();
    d.funds(c.funds);
    const double due[] = {30, 50, 40};
    for (int32_t n = 1; n <= 3; ++n) d.blk(n)->blk_int_due = due[n - 1];
    ASSERT_EQ(d.pay(), 0) << d.msg();
    double paid = 0;
    for (int32_t n = 1; n <= 3; ++n) {
      EXPECT_NEAR(d.blk(n)->blk_loss_int, c.loss[n - 1], kTol) << c.funds << " block " << n;
      EXPECT_NEAR(d.blk(n)->blk_int_due, due[n - 1] - c.loss[n - 1], kTol);
      paid += d.blk(n)->blk_loss_int;
    }
    EXPECT_NEAR(paid + d.run().cmo_bv, c.funds, kTol);
  }
}

// A tranche argument of block pro rata shares its section's amount among its blocks by their
// expectations: A (30 and 50 due) is one section of 80 out of 120 expected.
TEST(PayActions, BlockProRataSharesATrancheAmongItsBlocks) {
  PayDeal d("PAY: LOSS_INTEREST PRO_RATA(\"A\"; \"B\")", true);
  ASSERT_EQ(d.parsed, 0) << d.msg();
  d.funds(60);
  const double due[] = {30, 50, 40};
  for (int32_t n = 1; n <= 3; ++n) d.blk(n)->blk_int_due = due[n - 1];
  ASSERT_EQ(d.pay(), 0) << d.msg();
  EXPECT_NEAR(d.blk(1)->blk_loss_int, 60 * 30 / 120.0, kTol);
  EXPECT_NEAR(d.blk(2)->blk_loss_int, 60 * 50 / 120.0, kTol);
  EXPECT_NEAR(d.blk(3)->blk_loss_int, 60 * 40 / 120.0, kTol);
}

TEST(PayActions, NowhereAndCashAccount) {
  {
    PayDeal d("FROM: BOND_VALUE(100)\nPAY: NOWHERE(500)");
    ASSERT_EQ(d.parsed, 0) << d.msg();
    d.funds(200);
    ASSERT_EQ(d.pay(), 0) << d.msg();
    EXPECT_NEAR(d.run().cmo_bv, 0, kTol) << "NOWHERE 500 with 200 available deducts 200";
    EXPECT_NEAR(d.run().cmo_from_amt, 0, kTol);
  }
  {
    PayDeal d("PAY: CASH_ACCOUNT(1)");
    ASSERT_EQ(d.parsed, 0) << d.msg();
    d.funds(300);
    ASSERT_EQ(d.pay(), 0) << d.msg();
    EXPECT_NEAR(d.run().cmo_bv, 0, kTol) << "the whole bond value goes to the cash account";
    EXPECT_NEAR(d.run().cmo_deal_cash, 300, kTol)
        << "without a root class the deposit stays in the period's cash";
  }
}

// NEGAM paid to A#1 (30 of interest due) with its balance going to B: the 40 of bond value
// offsets the 30 due and takes 10 back from A#1's interest paid (50), which returns to the
// period's cash; B's balance rises from 40 to 80 and A#1's stays at 100.
TEST(PayActions, NegamBalanceToAnotherBlock) {
  PayDeal d("FROM: BOND_VALUE(100)\nPAY: NEGAM SEQUENTIAL(\"A#1\" BALANCE_TO \"B\")");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  d.funds(40);
  d.blk(1)->blk_int_due = 30;
  d.blk(1)->blk_int_paid = 50;
  ASSERT_EQ(d.pay(), 0) << d.msg();
  EXPECT_NEAR(d.blk(3)->blk_curbal, 80, kTol);
  EXPECT_NEAR(d.blk(1)->blk_curbal, 100, kTol);
  EXPECT_NEAR(d.blk(1)->blk_int_due, 0, kTol);
  EXPECT_NEAR(d.blk(1)->blk_int_paid, 40, kTol);
  EXPECT_NEAR(d.run().cmo_bv, 0, kTol) << "the whole bond value was drawn";
  EXPECT_NEAR(d.run().cmo_deal_cash, 40 - 40 + 10, kTol) << "the 10 taken back returns to the cash";
}

// NOWHERE and CASH_ACCOUNT note their record's report action as the block payments do: the
// period's source balance keeps the largest from-amount seen (the deal's collection cash of 200
// before the deduction), and what was deducted goes to the action's amount of the period and
// into the record's variable V1 (which held 5).
TEST(PayActions, NowhereAndCashAccountNoteTheirRecord) {
  struct NoteCase {
    const char *rules;
    double paid;
  } cases[] = {
      {"FROM: BOND_VALUE(100)\nPAY: NOWHERE(150)", 150},
      {"FROM: BOND_VALUE(100)\nPAY: CASH_ACCOUNT(1)", 200},
  };
  for (const NoteCase &c : cases) {
    PayDeal d(c.rules);
    ASSERT_EQ(d.parsed, 0) << c.rules << ": " << d.msg();
    d.funds(200);
    d.deal.clock.startper = 1; // the period's slot is curper - startper + 1 = 1
    cm_symvar_entry(&d.deal, 1)->sv_value = 5;
    double from_bals[2] = {0, 0}, amounts[2] = {0, 0};
    wtrap w;
    w.from_bals = from_bals;
    w.amounts = amounts;
    cm_append_wtrf(&d.deal, &w.from_list, CMO_WTRF_GROUP, 0, nullptr);
    prp *record = d.block(0)->pb_pay;
    record->pr_wtrap = &w;
    record->pr_var = 1;
    const int err = d.pay();
    record->pr_wtrap = nullptr;
    cm_free_wtrf_list(&d.deal, &w.from_list);
    ASSERT_EQ(err, 0) << c.rules << ": " << d.msg();
    EXPECT_EQ(from_bals[1], 200) << c.rules;
    EXPECT_NEAR(amounts[1], c.paid, kTol) << c.rules;
    EXPECT_NEAR(cm_symvar_entry(&d.deal, 1)->sv_value, 5 + c.paid, kTol) << c.rules;
  }
}

TEST(PayActions, SequentialHoldsInsteadOfPaying) {
  struct HoldCase {
    const char *hold;
    double before, after;
  } cases[] = {
      {"HOLD+", 5, 165}, {"HOLD", 5, 160}, {"HOLD-", 5, -155},
  };
  for (const HoldCase &c : cases) {
    PayDeal d(std::string("PAY: SEQUENTIAL(") + c.hold + " V1, \"A#1\", \"A#2\")");
    ASSERT_EQ(d.parsed, 0) << c.hold << ": " << d.msg();
    d.funds(1000);
    cm_symvar_entry(&d.deal, 1)->sv_value = c.before;
    ASSERT_EQ(d.pay(), 0) << c.hold << ": " << d.msg();
    EXPECT_NEAR(cm_symvar_entry(&d.deal, 1)->sv_value, c.after, kTol)
        << c.hold << " of A's expected principal 100 + 60";
    EXPECT_EQ(d.prin(1) + d.prin(2), 0) << c.hold << ": nothing is paid";
    EXPECT_NEAR(d.run().cmo_bv, 1000, kTol) << c.hold << ": the sources are not drawn on";
  }
}

// The refusals of the dispatcher and the actions: each with its message, before anything is paid.
TEST(PayActions, RefusalsPayNothing) {
  struct Refusal {
    const char *rules;
    const char *message;
    std::function<void(PayDeal &)> setup;
  } cases[] = {
      {"PAY: ORIGINAL_RATIO(\"A#1\", \"A#2\")", "ORIGINAL_RATIO balance sum = $0",
       [](PayDeal &d) { d.blk(1)->blk_origbal = d.blk(2)->blk_origbal = 0; }},
      {"PAY: ORIGINAL_RATIO(\"A#1\", \"A#2\"; \"B\")", "ORIGINAL_RATIO all $0 sections",
       [](PayDeal &d) {
         for (int32_t n = 1; n <= 3; ++n) d.blk(n)->blk_origbal = 0;
       }},
      {"PAY: CONCURRENT(\"A#1\", \"A#2\"; \"B\")", "CONCURRENT_PAY prerequisite=    subject to: PROPORTION", nullptr},
      {"SUBJECT TO: PROPORTION(\"A#1\"; \"A#2\"; \"B\")\nPAY: CONCURRENT(\"A#1\", \"A#2\"; \"B\")",
       "CONCURRENT_PAY # of proportions conflict", nullptr},
      {"PAY: RATIO_PAY(0, \"A#1\", \"A#2\"; 100, \"B\")", "RATIO_PAY 0% must be last argsect", nullptr},
      {"PAY: RATIO_PAY(60, \"A#1\", \"A#2\"; 30, \"B\")", "RATIO_PAY pct's don't add up to 100%", nullptr},
      {"PAY: CONSTANT_RATIO(\"A#1\", \"A#2\" OVER \"A#1\", \"A#2\")", "CONSTANT_RATIO origbal = $0",
       [](PayDeal &d) { d.blk(1)->blk_origbal = 0; }},
      {"PAY: CLASS COUPON(\"A#1\", \"A#2\")", "Can't use payrule with CLASS modifier (7)", nullptr},
  };
  for (const Refusal &c : cases) {
    PayDeal d(c.rules);
    ASSERT_EQ(d.parsed, 0) << c.rules << ": " << d.msg();
    d.funds(100);
    if (c.setup) c.setup(d);
    EXPECT_NE(d.pay(), 0) << c.rules;
    EXPECT_NE(d.msg().find(c.message), std::string::npos) << c.rules << ": " << d.msg();
    for (int32_t n = 1; n <= 3; ++n) EXPECT_EQ(d.prin(n), 0) << c.rules << ": block " << n;
  }
  // When a trap takes the error the action comes back and still pays nothing.
  for (const Refusal &c : cases) {
    PayDeal d(c.rules);
    ASSERT_EQ(d.parsed, 0) << c.rules << ": " << d.msg();
    d.funds(100);
    if (c.setup) c.setup(d);
    TakingTrap trap(&d.deal);
    EXPECT_EQ(d.pay(), 0) << c.rules << ": " << d.msg();
    EXPECT_TRUE(trap.took(c.message)) << c.rules;
    for (int32_t n = 1; n <= 3; ++n) EXPECT_EQ(d.prin(n), 0) << c.rules << ": block " << n;
    EXPECT_NEAR(d.run().cmo_bv, 100, kTol) << c.rules << ": the sources gave nothing";
  }
}

// The pay types that accrue or change balances run even below 5e-5 of funds: ACCRUE accretes
// A#1's 10 of interest of the period all the same.
TEST(PayActions, SmallCashStillRunsAccrual) {
  PayDeal d("PAY: ACCRUE(\"A#1\", \"A#2\")");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  d.funds(0.00004);
  d.blk(1)->blk_int_paid = 10;
  EXPECT_EQ(d.pay(), 0) << d.msg();
  EXPECT_NEAR(d.blk(1)->blk_curbal, 110, kTol);
  EXPECT_NEAR(d.prin(1), -10, kTol);
}

// A RATIO whose last section is 0% needs no 100% total and cleans nothing up.
TEST(PayActions, RatioWithALastZeroSection) {
  PayDeal d("PAY: RATIO_PAY(60, \"A#1\"; 30, \"A#2\"; 0, \"B\")");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  d.funds(100);
  ASSERT_EQ(d.pay(), 0) << d.msg();
  EXPECT_NEAR(d.prin(1), 60, kTol);
  EXPECT_NEAR(d.prin(2), 30, kTol);
  EXPECT_EQ(d.prin(3), 0);
}

// After the records the pending class payments are passed down until a whole pass passes
// nothing; the listed classes' pending marks are then cleared and the list emptied. Here the
// two classes have nothing left to pass.
TEST(PayActions, PendingClassesAreSweptAfterTheRecords) {
  PayDeal d("PAY: SEQUENTIAL(\"B\")");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  d.funds(10);
  cmo_class a, b;
  a.class_pay.class_pending_flag = b.class_pay.class_pending_flag = CMO_PENDING_QUEUED;
  d.deal.items.rules.classes.pending_classes = {&a, &b};
  ASSERT_EQ(d.pay(), 0) << d.msg();
  EXPECT_NEAR(d.prin(3), 10, kTol) << "the record ran first";
  EXPECT_TRUE(d.deal.items.rules.classes.pending_classes.empty());
  EXPECT_EQ(a.class_pay.class_pending_flag + b.class_pay.class_pending_flag, CMO_PENDING_NONE);
}

// HOLD sections of the PAY records are emptied before a rule that holds runs.
TEST(PayActions, HoldVariablesAreZeroedFirst) {
  PayDeal d("PAY: SEQUENTIAL(HOLD V2, \"A#1\", \"A#2\")");
  ASSERT_EQ(d.parsed, 0) << d.msg();
  cm_symvar_entry(&d.deal, 2)->sv_value = 77;
  ASSERT_EQ(d.land([&] { cmo_zero_out_pay_hold_vars(&d.deal, d.block(0)->pb_pay, 1); }), 0) << d.msg();
  EXPECT_EQ(cm_symvar_entry(&d.deal, 2)->sv_value, 0);
}

} // namespace

namespace {

// Gives the record a clean-up list naming the blocks, as the rule validation builds it.
void add_cleanup(PayDeal &d, prp *record, std::initializer_list<int32_t> blocks) {
  prcleanup **tail = &record->pr_cleanup;
  for (int32_t n : blocks) {
    prcleanup *e = cmo_alloc_record<prcleanup>(&d.deal);
    int32_t *no = cmo_alloc_vector<int32_t>(&d.deal, 1);
    *no = n;
    e->block = no;
    *tail = e;
    tail = &e->next;
  }
}

// What RATIO leaves over goes to the record's clean-up blocks in turn; with clean-ups off the
// list is dropped and nothing more is paid.
TEST(PayActions, RatioLeftoversGoToTheCleanupBlocks) {
  struct CleanupCase {
    int8_t cleanup_mode;
    double a2_paid, left;
  } cases[] = {{0, 60, 440}, {1, 0, 500}};
  for (const CleanupCase &c : cases) {
    PayDeal d("PAY: RATIO_PAY(60, \"A#1\"; 40, \"B\")");
    ASSERT_EQ(d.parsed, 0) << d.msg();
    d.funds(1000);
    d.blk(1)->blk_curbal = 300;
    d.blk(3)->blk_curbal = 1000;
    d.blk(2)->blk_paydown_tol = 100; // a balance of 60 is no surprise to the clean-up
    prp *record = d.block(0)->pb_pay;
    add_cleanup(d, record, {2});
    d.run().pay.cleanup_mode = c.cleanup_mode;
    ASSERT_EQ(d.pay(), 0) << d.msg();
    EXPECT_NEAR(d.prin(1), 300, kTol);
    EXPECT_NEAR(d.prin(3), 200, kTol);
    EXPECT_NEAR(d.prin(2), c.a2_paid, kTol) << int(c.cleanup_mode);
    EXPECT_NEAR(d.run().cmo_bv, c.left, kTol) << int(c.cleanup_mode);
    EXPECT_EQ(record->pr_cleanup == nullptr, c.cleanup_mode != 0);
  }
}

// A block marked for clean-up is paid out of the bond value after the action: at most what bond
// value is left, unless the final walk advances the rest (raising bond value, cash and the
// run's adjustment by the excess).
TEST(PayActions, MarkedBlocksAreCleanedUpFromBondValue) {
  struct WalkCase {
    int32_t final;
    double paid, bv_after, adjust;
    uint8_t state_after;
  } cases[] = {{0, 30, 0, 0, CMO_CLEANUP_NOW}, {1, 100, 0, 70, CMO_CLEANUP_NONE}};
  for (const WalkCase &c : cases) {
    PayDeal d("PAY: SEQUENTIAL(\"B\")");
    ASSERT_EQ(d.parsed, 0) << d.msg();
    d.funds(30);
    d.blk(1)->blk_cleanup_state = CMO_CLEANUP_NOW;
    d.run().pay.cmo_cleanup_count = 1;
    ASSERT_EQ(d.land([&] { cm_cleanup_blocks_with_bv(&d.deal, c.final); }), 0) << d.msg();
    EXPECT_NEAR(d.prin(1), c.paid, kTol) << c.final;
    EXPECT_NEAR(d.run().cmo_bv, c.bv_after, kTol) << c.final;
    EXPECT_NEAR(d.run().pay.cmo_bv_adjust_total, c.adjust, kTol) << c.final;
    EXPECT_NEAR(d.run().cmo_deal_cash, 30 + c.adjust - c.paid, kTol) << c.final;
    EXPECT_EQ(d.blk(1)->blk_cleanup_state, c.state_after) << c.final;
    EXPECT_EQ(d.run().pay.cmo_cleanup_count, c.state_after ? 1 : 0) << c.final;
  }
}

// With INDEPENDENT groups only the final walk cleans up, and a run for one tranche leaves out
// the blocks of groups independent of that tranche's groups.
TEST(PayActions, IndependentGroupsLimitTheCleanUp) {
  struct IndependentCase {
    int32_t final;
    int32_t single_trno; // 0: every tranche
    double paid;
    uint8_t state_after;
  } cases[] = {{0, 0, 0, CMO_CLEANUP_NOW}, {1, 0, 100, CMO_CLEANUP_NONE},
               {1, 2, 0, CMO_CLEANUP_NONE}, {1, 1, 100, CMO_CLEANUP_NONE}};
  for (const IndependentCase &c : cases) {
    PayDeal d("PAY: SEQUENTIAL(\"B\")");
    ASSERT_EQ(d.parsed, 0) << d.msg();
    d.add_group(1);
    d.add_group(2);
    d.blk(1)->blk_groupno = 1; // tranche A
    d.blk(3)->blk_groupno = 2; // tranche B
    d.deal.grp.has_independent_groups = 1;
    for (int16_t g : {1, 2}) cm_set_assoc_groups(&d.deal, 1, &g);
    if (c.single_trno) {
      d.deal.store.pay_tranches_where = CMO_PAY_TRANCHES_SINGLE;
      d.deal.store.single_trno = c.single_trno;
    }
    d.funds(30);
    d.blk(1)->blk_cleanup_state = CMO_CLEANUP_NOW;
    d.run().pay.cmo_cleanup_count = 1;
    ASSERT_EQ(d.land([&] { cm_cleanup_blocks_with_bv(&d.deal, c.final); }), 0) << d.msg();
    EXPECT_NEAR(d.prin(1), c.paid, kTol) << c.final << " " << c.single_trno;
    EXPECT_EQ(d.blk(1)->blk_cleanup_state, c.state_after) << c.final << " " << c.single_trno;
    EXPECT_EQ(d.run().pay.cmo_cleanup_count, c.state_after ? 1 : 0) << c.single_trno;
  }
}

} // namespace
