// The pass-down of queued class payments one level down a class tree, the FROM CLASS source it
// pays from, the allocation shortfall payback and the spreading of an allocation over dummy
// subclasses. Every amount is worked out in the comments.
#include "payment/classes/class_passdown.h"

#include <gtest/gtest.h>

#include "payment/classes/class_payments.h"
#include "payment/classes/class_tree_fixture.h"
#include "payment/rules/expectations.h"
#include "payment/rules/source_deduction.h"
#include "support/taking_trap.h"

namespace {

// ROOT (the rule's source, account 1000) over P, which passes payments on (PROPAGATE_PAYMENT
// TRUE) to A and B; A expects principal 60, B 50, P 110.
struct PassDeal : ClassTree {
  // Declaration order matters here too: a and b are made by their initialisers before the
  // constructor body links them under P.
  classp a = ground("A");
  classp b = ground("B");
  classp p;
  classp root;
  explicit PassDeal(uint8_t mode) {
    p = parent("P", {a, b}, mode);
    root = parent("ROOT", {p});
    p->class_propagate_payment = 1;
    // The loop covers P as well, so P has to be set back to 1 after it. Only A and B keep 3, with
    // which a principal payment stops at them.
    for (classp c : {a, b, p}) c->class_propagate_payment = 3;
    p->class_propagate_payment = 1;
    a->class_balance = a->class_alloc_princ = 60;
    b->class_balance = b->class_alloc_princ = 50;
    // P expects the sum of its subclasses, 60 + 50, so a payment P can take in full also fits
    // below it.
    p->class_balance = p->class_alloc_princ = 110;
    // 1000 is far more than any payment in these tests, so the source never limits one.
    source(root, 1000);
  }
};

TEST(ClassPassDown, QueuedPrincipalGoesOneLevelDown) {
  struct Case {
    uint8_t mode;
    double paid, a, b;
    const char *why;
  } cases[] = {
      {CMO_CS_SUBORD, 100, 60, 40, "A gets what it expects before B"},
      {CMO_CS_PRORATA, 55, 30, 25, "55 of 110 expected: half each"},
  };
  for (const Case &c : cases) {
    PassDeal d(c.mode);
    // The result is the part left unpaid, here 0. The cash now sits in P's account and the amount
    // is queued on P; A and B get nothing until the pass-down.
    EXPECT_NEAR(pay_one_class(&d.deal, nullptr, d.p, c.paid, CMO_PW_PRINCIPAL), 0, 1e-9) << c.why;
    ASSERT_EQ(d.deal.items.rules.classes.pending_classes.size(), 1u) << c.why;
    EXPECT_NEAR(d.p->class_pay.class_pending[CMO_PW_PRINCIPAL], c.paid, 1e-9) << c.why;
    // Taken after the payment to P and before the pass, so the comparison below shows the effect
    // of the pass alone.
    const double total_before = d.src_total();
    // A and B are CLASSIC ground classes: principal does not propagate further.
    EXPECT_EQ(cm_class_pass_payment(&d.deal, d.p), 0) << c.why;
    EXPECT_NEAR(d.a->class_account, c.a, 1e-9) << c.why;
    // SUBORD gives B what is left after A, 100 - 60 = 40; PRORATA gives 55/110 of its 50, which is
    // 25.
    EXPECT_NEAR(d.b->class_account, c.b, 1e-9) << c.why;
    EXPECT_NEAR(d.p->class_account, 0, 1e-9) << c.why << ": P's account paid it";
    EXPECT_NEAR(d.root->class_account, 1000 - c.paid, 1e-9) << c.why;
    // The rule that queued the payment goes on with its own sources.
    EXPECT_EQ(d.src_total(), total_before) << c.why;
    // The pass pays out of P's account but must put the rule's own source back, or the rule's next
    // payment would draw on the wrong class.
    EXPECT_EQ(d.run().src.src_class_account, 1000 - c.paid) << c.why;
    EXPECT_EQ(d.p->class_pay.class_pending_flag, CMO_PENDING_PASSED) << c.why;
    EXPECT_EQ(d.p->class_pay.class_pending_max, -1) << c.why;
    // The queued amount must be cleared with the flag, otherwise a second pass would pay the same
    // cash again.
    EXPECT_EQ(d.p->class_pay.class_pending[CMO_PW_PRINCIPAL], 0) << c.why;
  }
}

TEST(ClassPassDown, ReportsASubclassThatBecamePending) {
  PassDeal d(CMO_CS_SUBORD);
  // A now passes payments on as well, so its share is queued in turn. It has to be set before the
  // pass.
  d.a->class_propagate_payment = 1;
  pay_one_class(&d.deal, nullptr, d.p, 100, CMO_PW_PRINCIPAL);
  // The result 1 tells the caller that the level below has something to pass on too.
  EXPECT_EQ(cm_class_pass_payment(&d.deal, d.p), 1);
  EXPECT_EQ(d.a->class_pay.class_pending_flag, CMO_PENDING_QUEUED);
  EXPECT_NEAR(d.a->class_pay.class_pending[CMO_PW_PRINCIPAL], 60, 1e-9);
  const auto &pending = d.deal.items.rules.classes.pending_classes;
  // P stays in the list and A is added behind it. B received 40 but keeps its setting of 3, so it
  // is not queued.
  ASSERT_EQ(pending.size(), 2u);
  EXPECT_EQ(pending[1], d.a);
}

TEST(ClassPassDown, NothingToPass) {
  PassDeal d(CMO_CS_SUBORD);
  // Not pending: nothing happens.
  EXPECT_EQ(cm_class_pass_payment(&d.deal, d.p), 0);
  // A class that was never queued must not be marked passed.
  EXPECT_EQ(d.p->class_pay.class_pending_flag, CMO_PENDING_NONE);
  // Pending without a queued kind: marked passed without a payment.
  d.p->class_pay.class_pending_flag = CMO_PENDING_QUEUED;
  // The flag was set by hand and no amount was queued, so the pass only moves the flag on and A's
  // account stays at 0.
  EXPECT_EQ(cm_class_pass_payment(&d.deal, d.p), 0);
  EXPECT_EQ(d.p->class_pay.class_pending_flag, CMO_PENDING_PASSED);
  EXPECT_EQ(d.a->class_account, 0);
}

TEST(ClassPassDown, PenaltiesNoBlockExpectsEndInTheFirstBlock) {
  ClassTree d(2);
  classp g = d.ground("G", CMO_CS_PRORATA, {1, 2});
  classp root = d.parent("ROOT", {g});
  d.source(root, 100);
  d.deal.clock.curper_anchor_date = 20240125; // pay dates for the blocks' first principal
  // No block expects a penalty: their pro rata shares are nothing and the first block takes
  // the whole payment.
  cm_class_pass_one_payment(&d.deal, g, 5, CMO_PW_PREPAYPENALTY);
  // The payment is handed to the class directly, without the queue. With no expected penalties
  // there are no weights to divide 5 by, so it goes whole to block 1 and none of it is lost.
  EXPECT_NEAR(d.blk(1)->blk_ppen_paid, 5, 1e-9);
  EXPECT_EQ(d.blk(2)->blk_ppen_paid, 0);
  EXPECT_EQ(d.src_total(), 100) << "the FROM state is put back";
}

// ---- The FROM CLASS source ----

TEST(ClassSource, SectionsGiveTheirSharesOfThePayment) {
  ClassTree d;
  classp a = d.ground("A");
  classp b = d.ground("B");
  a->class_account = 30;
  b->class_account = 70;
  // FROM CLASS: two sections, A with a share of 30 and B with 70.
  prap pct, arg_a, arg_b;
  // The first section opens with an amount argument and its class comes second, while the other
  // section starts with the class itself. Both forms must lead to the class and its share.
  pct.pra_code = PRA_CODE_AMOUNT;
  pct.pra_next = &arg_a;
  arg_a.pra_code = a->class_no;
  arg_a.pra_dblval = 30;
  arg_b.pra_code = b->class_no;
  arg_b.pra_dblval = 70;
  argsect sections[] = {&pct, &arg_b};
  prp clause;
  clause.pr_nsegs = 2;
  clause.pr_segs = sections;
  struct Case {
    int32_t kind;
    double a, b, negam_a;
    const char *why;
  } cases[] = {
      {CMO_DEDUCT_INTEREST, 15, 35, 0, "50 of 100: each section half its share"},
      {CMO_DEDUCT_CLASS_UNCHARGED, 30, 70, 0, "uncharged: accounts keep their cash"},
      {CMO_DEDUCT_NEGAM, 30, 70, -15, "NEGAM: the deposits pay"},
  };
  for (const Case &c : cases) {
    // A deduction changes the accounts, the shares and the source state, so all of them are set
    // again for each kind.
    a->class_account = 30;
    b->class_account = 70;
    a->class_negam_avail = 0;
    arg_a.pra_dblval = 30;
    arg_b.pra_dblval = 70;
    d.run().src = {};
    d.run().src.src_class_clause = &clause;
    d.run().src.src_class_account = 100;
    // The source amount equals the sum of the shares, 30 + 70. Taking 50 is therefore half of each
    // share: 15 from A and 35 from B.
    d.run().cmo_from_amt = 100;
    EXPECT_NEAR(deduct_from_source(&d.deal, nullptr, 50, 50, c.kind, 0), 50, 1e-9) << c.why;
    EXPECT_NEAR(a->class_account, c.a, 1e-9) << c.why;
    EXPECT_NEAR(b->class_account, c.b, 1e-9) << c.why;
    // The deposits start at 0 and go down to -15, A's part of the 50, while its cash account stays
    // at 30.
    EXPECT_NEAR(a->class_negam_avail, c.negam_a, 1e-9) << c.why;
    EXPECT_NEAR(arg_a.pra_dblval, 15, 1e-9) << c.why << ": the share falls by what it gave";
    EXPECT_NEAR(d.run().src.src_class_account, 50, 1e-9) << c.why;
    // The source total falls by 50 for every kind, also where the accounts are not charged.
    EXPECT_NEAR(d.src_total(), 50, 1e-9) << c.why;
  }
}

TEST(ClassSource, BadSections) {
  struct Case {
    int32_t first_code;
    const char *message;
  } cases[] = {
      {PRA_CODE_SYMVAR_FIRST + 1, "DEDUCT_FROM_SOURCE: bad from:subaccount"},
      {PRA_CODE_AMOUNT, "DEDUCT_FROM_SOURCE: bad from_class_list"},
  };
  for (const Case &c : cases) {
    ClassTree d;
    d.ground("A");
    // The section's only argument: either a code that names no class, or an amount with no class
    // behind it.
    prap only;
    only.pra_code = c.first_code;
    argsect sections[] = {&only};
    prp clause;
    clause.pr_nsegs = 1;
    clause.pr_segs = sections;
    d.run().src.src_class_clause = &clause;
    d.run().src.src_class_account = 100;
    d.run().cmo_from_amt = 100;
    TakingTrap trap(&d.deal);
    // A section that cannot be resolved reports the error and deducts nothing, so the caller sees
    // 0 paid.
    EXPECT_EQ(deduct_from_source(&d.deal, nullptr, 50, 50, CMO_DEDUCT_INTEREST, 0), 0);
    EXPECT_TRUE(trap.took(c.message)) << c.message;
  }
}

// ---- Allocation shortfall payback and dummy subclasses ----

TEST(AllocShortfallPayback, UpToTheRoomLeft) {
  struct Case {
    double shortfall, balance, alloc;
    uint8_t payback;
    double alloc_after, shortfall_after;
    const char *why;
  } cases[] = {
      {15, 100, 80, CMO_PAYBACK_TRUE, 95, 0, "all of it fits"},
      {50, 100, 80, CMO_PAYBACK_TRUE, 100, 0, "only the room of 20; the rest is dropped"},
      {50, 100, 120, CMO_PAYBACK_TRUE, 120, 0, "no room: nothing, and the shortfall cleared"},
      {50, 100, 80, CMO_PAYBACK_FALSE, 80, 50, "FALSE: neither paid back nor cleared"},
  };
  for (const Case &c : cases) {
    ClassTree d;
    classp g = d.ground("G");
    // H carries no shortfall; it only gives ROOT a second subclass beside G.
    classp other = d.ground("H");
    classp root = d.parent("ROOT", {g, other});
    g->class_carried_shortfalls[CMO_SHORTFALL_ALLOCATION] = c.shortfall;
    g->class_shortfalls_payback[CMO_SHORTFALL_ALLOCATION] = c.payback;
    g->class_balance = c.balance;
    g->class_alloc_princ = c.alloc;
    // Called on ROOT, the payback walks down to G. It adds the smaller of the shortfall and the
    // room, balance less allocation and not below 0: 15 of a room of 20, then 20 of 50, then 0.
    payback_allocshort_tree(&d.deal, root);
    EXPECT_NEAR(g->class_alloc_princ, c.alloc_after, 1e-9) << c.why;
    // The period's sum takes up only what was paid back, 15 or 20, and not the 80 allocated
    // before.
    EXPECT_NEAR(g->class_pay.class_alloc_princ_sum, c.alloc_after - c.alloc, 1e-9) << c.why;
    EXPECT_NEAR(g->class_carried_shortfalls[CMO_SHORTFALL_ALLOCATION], c.shortfall_after, 1e-9)
        << c.why;
  }
}

TEST(AllocShortfallPayback, AClassOverDummiesSpreadsItsPayback) {
  ClassTree d;
  classp x = d.ground("X");
  classp y = d.ground("Y");
  classp g = d.parent("G", {x, y});
  // The dummy role makes G spread its allocation over X and Y; their balances of 60 and 40 are the
  // weights.
  x->class_role_bits = y->class_role_bits = CMO_CLASS_DUMMY;
  g->class_balance = 100;
  x->class_balance = 60;
  y->class_balance = 40;
  g->class_alloc_princ = 30;
  // G has room for 100 - 30 = 70, so the whole 20 is paid back before the spreading.
  g->class_carried_shortfalls[CMO_SHORTFALL_ALLOCATION] = 20;
  payback_allocshort_tree(&d.deal, g);
  // 30 + 20 = 50 spread by balance, 60/100 and 40/100.
  EXPECT_NEAR(g->class_alloc_princ, 50, 1e-9);
  EXPECT_NEAR(x->class_alloc_princ, 30, 1e-9);
  EXPECT_NEAR(y->class_alloc_princ, 20, 1e-9);
  // The share is also kept as the saved allocation, so both fields of a dummy must agree.
  EXPECT_NEAR(y->class_pay.class_alloc_princ_saved, 20, 1e-9);
  EXPECT_EQ(g->class_distrib_class, CMO_CS_RULES);
}

} // namespace
