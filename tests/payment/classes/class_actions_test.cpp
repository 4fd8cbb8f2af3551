// The class pay actions: SEQUENTIAL, PRO_RATA (with the basis pro rata of BALANCE and
// WRITEDOWN) and CONCURRENT payments to classes out of a class source, with paid + left =
// available in every case. Every amount is worked out in the comments.
#include "payment/classes/class_actions.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "deal/record/deal_alloc.h"
#include "payment/classes/class_tree_fixture.h"
#include "payment/rules/expectations.h"
#include "payment/support/class_tree_refresh.h"
#include "support/taking_trap.h"

namespace {

// Classes A and B under ROOT, the source of `available`; a CLASS clause whose sections list
// the classes by 'A' and 'B'.
struct ActionDeal : ClassTree {
  // The members are initialised in the order they are declared, after the ClassTree base: a and b
  // have to come before root, whose initialiser links them as its subclasses.
  classp a = ground("A");
  classp b = ground("B");
  classp root = parent("ROOT", {a, b});
  // The section chains hold addresses of these arguments. A deque does not move its elements when
  // it grows at the end; a vector would, and the links would dangle.
  std::deque<prap> args;
  std::vector<argsect> heads;
  prp pay;

  // Each string is one section and each letter one class in it: {"AB"} is a single section of two
  // classes in turn, {"A", "B"} two sections of one class. A letter other than 'A' selects B.
  ActionDeal(int32_t paywhat, std::initializer_list<const char *> sections, int32_t nblocks = 0)
      : ClassTree(nblocks) {
    for (const char *section : sections) {
      heads.push_back(nullptr);
      // tail points at the slot the next argument goes into, first the section's head and then the
      // last argument's pra_next, so the first one needs no special case. It is taken afresh for
      // each section because push_back can move the heads.
      prap **tail = &heads.back();
      for (const char *n = section; *n; ++n) {
        prap &arg = args.emplace_back();
        arg.pra_code = (*n == 'A' ? a : b)->class_no;
        *tail = &arg;
        tail = &arg.pra_next;
      }
    }
    pay.pr_class = 1;
    pay.pr_paywhat = static_cast<int8_t>(paywhat);
    // The count and the pointer are taken only after the loop, when heads has stopped growing; an
    // earlier data() could point at freed storage.
    pay.pr_nsegs = static_cast<int32_t>(heads.size());
    pay.pr_segs = heads.data();
    // The two work vectors need a slot per section before a test writes through amounts() or
    // ratios(); the destructor releases both.
    cm_grow_segment_work_vectors(&deal, pay.pr_nsegs);
  }
  ~ActionDeal() {
    cmo_release(&deal, deal.items.rules.seg_work1);
    cmo_release(&deal, deal.items.rules.seg_work2);
  }
  // Indexed by section, not by class. The concurrent payment reads its set-up amounts here and its
  // ratios from the second vector.
  double *amounts() { return deal.items.rules.seg_work1; }
  double *ratios() { return deal.items.rules.seg_work2; }
  // Paid + left = available: what the classes got (cash, or for writedowns their losses) and
  // what the source still has.
  void expect_paid(double available, double pa, double pb, const char *why, bool cash = true) {
    const double got_a = cash ? a->class_account : a->class_princ_loss;
    const double got_b = cash ? b->class_account : b->class_princ_loss;
    EXPECT_NEAR(got_a, pa, 1e-9) << why;
    EXPECT_NEAR(got_b, pb, 1e-9) << why;
    EXPECT_NEAR(pa + pb + src_total(), available, 1e-9) << why;
    if (cash) {
      EXPECT_NEAR(root->class_account, available - pa - pb, 1e-9) << why;
    }
  }
};

TEST(ClassActions, SequentialPaysEachClassWhatItExpectsInTurn) {
  struct Case {
    double available, pa, pb;
    const char *why;
  } cases[] = {
      {100, 60, 40, "A's 60 in full, then 40 of B's 50"},
      {200, 60, 50, "both in full; 90 left"},
      {30, 30, 0, "A takes everything"},
  };
  for (const Case &c : cases) {
    // Both classes stand in one section, so their order in the string is the order of payment.
    ActionDeal d(CMO_PW_PRINCIPAL, {"AB"});
    // Balance and expected principal are equal, so the limit is the same whichever of the two
    // applies: with 100 available A takes 60 and B 40 of its 50.
    d.a->class_balance = d.a->class_alloc_princ = 60;
    d.b->class_balance = d.b->class_alloc_princ = 50;
    d.source(d.root, c.available);
    class_sequential_pay(&d.deal, &d.pay);
    d.expect_paid(c.available, c.pa, c.pb, c.why);
  }
}

TEST(ClassActions, ProRataOfExpectations) {
  struct Case {
    double available, pa, pb;
    const char *why;
  } cases[] = {
      {20, 15, 5, "20 of the 40 expected: half of 30 and of 10"},
      {50, 30, 10, "both in full"},
  };
  for (const Case &c : cases) {
    ActionDeal d(CMO_PW_INTEREST, {"A", "B"});
    // For interest the shares come from class_alloc_int: 20 available over 30 + 10 expected is a
    // half, so 15 and 5.
    d.a->class_alloc_int = 30;
    d.b->class_alloc_int = 10;
    d.source(d.root, c.available);
    class_prorata_pay(&d.deal, &d.pay);
    d.expect_paid(c.available, c.pa, c.pb, c.why);
  }
}

TEST(ClassActions, BasisProRataOfBalancePayments) {
  struct Case {
    int32_t paywhat;
    uint8_t basis;
    double beg_a, beg_b;
    uint8_t asis;
    double available, pa, pb;
    const char *why;
  } cases[] = {
      {CMO_PW_BALANCE, 1, 0, 0, 0, 200, 50, 150, "CURBAL 100 and 300: a quarter and three"},
      {CMO_PW_BALANCE, 2, 300, 100, 0, 200, 100, 100,
       "BEGBAL 300 and 100 give 150 and 50; A is capped at its balance 100 and the 50 above goes "
       "to B"},
      {CMO_PW_BALANCE, 2, 0, 0, 0, 100, 50, 50, "all shares 0: equal halves, each under its cap"},
      {CMO_PW_WRITEDOWN, 2, 300, 100, 1, 200, 100, 50,
       "PAYRULE_WRITEDOWN_PRORATA_ASIS: A cut to its balance, the excess not spread"},
      {CMO_PW_WRITEDOWN, 2, 300, 100, 0, 200, 100, 100, "writedowns spread the excess too"},
  };
  for (const Case &c : cases) {
    ActionDeal d(c.paywhat, {"A", "B"});
    d.a->class_balance = 100;
    d.b->class_balance = 300;
    d.a->class_begbal = c.beg_a;
    d.b->class_begbal = c.beg_b;
    // Both basis fields get the same value, so one set-up serves the BALANCE and the WRITEDOWN
    // rows.
    for (classp k : {d.a, d.b}) k->class_balpay_prorata_basis = k->class_writedown_prorata_basis = c.basis;
    // In the WRITEDOWN rows 200 splits 150 and 50 and A is cut to 100. With the flag at 1 B stays
    // at 50 and 50 remains in the source; with 0 the excess of 50 raises B to 100.
    d.deal.items.rules.classes.writedown_prorata_asis = c.asis;
    d.source(d.root, c.available);
    class_prorata_pay(&d.deal, &d.pay);
    // Only BALANCE pays cash; the WRITEDOWN rows are checked against the classes' principal
    // losses.
    d.expect_paid(c.available, c.pa, c.pb, c.why, c.paywhat == CMO_PW_BALANCE);
  }
}

// In a run the class balances are never set by hand: they come from the member blocks when the
// class tree's current amounts are refreshed. A over block 1 (balance 100, original 80), B over
// block 2 (balance 300, original 400).
TEST(ClassActions, BasisProRataReadsTheRefreshedMemberBalances) {
  struct Case {
    int32_t paywhat;
    uint8_t basis;
    double available, pa, pb;
    const char *why;
  } cases[] = {
      {CMO_PW_BALANCE, 1, 200, 50, 150, "CURBAL 100 and 300: a quarter and three"},
      {CMO_PW_BALANCE, 3, 190, 40, 150, "MIN_CURBAL_ORIGBAL 80 and 300: 190 x 80/380, 190 x 300/380"},
      {CMO_PW_WRITEDOWN, 1, 40, 10, 30, "writedowns by CURBAL"},
  };
  for (const Case &c : cases) {
    ActionDeal d(c.paywhat, {"A", "B"}, 2);
    // The smaller of the two amounts is the original one for A (80) and the current one for B
    // (300), so a basis that read just one of them would give other shares than 40 and 150.
    const double cur[] = {100, 300}, orig[] = {80, 400};
    const classp members[] = {d.a, d.b};
    // class_vblocks points into these vectors, so they have to outlive the refresh and the
    // payment.
    std::vector<blkp> vblocks[2];
    for (int32_t i = 0; i < 2; ++i) {
      classp k = members[i];
      blkp b = d.blk(i + 1);
      b->blk_curbal = b->blk_begbal = cur[i];
      b->blk_classp = k;
      vblocks[i] = {b};
      k->class_vblocks = vblocks[i].data();
      k->class_nblocks = 1;
      k->class_origbal = orig[i];
      k->class_writedown_bal = CMO_WDBAL_PRORATA;
      k->class_balpay_prorata_basis = k->class_writedown_prorata_basis = c.basis;
    }
    // The refresh has to come before the payment: it turns the block balances into class balances,
    // 100 for A and 100 + 300 = 400 for ROOT, and the basis is read from those.
    cm_refresh_class_trees(&d.deal, d.root, CMO_REFRESH_CUR);
    EXPECT_EQ(d.a->class_balance, 100) << c.why;
    EXPECT_EQ(d.root->class_balance, 400) << c.why;
    d.source(d.root, c.available);
    class_prorata_pay(&d.deal, &d.pay);
    d.expect_paid(c.available, c.pa, c.pb, c.why, c.paywhat == CMO_PW_BALANCE);
  }
}

// A NOTIONAL_WITH_RULES class takes its notional balance from its notional blocks, and a
// refresh that leaves the current amounts alone leaves the payment balances alone.
TEST(ClassActions, RefreshStartsThePaymentBalancesOnlyWithTheCurrentAmounts) {
  ClassTree d(2);
  classp n = d.ground("N", CMO_CS_RULES, {1, 2});
  n->class_writedown_bal = CMO_WDBAL_PRORATA;
  n->class_notional_kind = 4;
  // Block 1 carries the class's notional kind, so its 250 goes to class_notional; block 2 has none
  // and its 70 goes to the balance.
  d.blk(1)->blk_notional = 4;
  d.blk(1)->blk_curbal = 250;
  d.blk(2)->blk_curbal = 70;
  cm_refresh_class_trees(&d.deal, n, CMO_REFRESH_CUR);
  EXPECT_EQ(n->class_notional, 250);
  EXPECT_EQ(n->class_balance, 70) << "the notional block adds nothing to the balance";
  n->class_balance = n->class_notional = 5; // lowered by payments of the period
  // Without CMO_REFRESH_CUR the refresh must keep the 5s; starting again from the blocks would
  // bring back 250 and 70 and undo the period's payments.
  cm_refresh_class_trees(&d.deal, n, CMO_REFRESH_PERIOD | CMO_REFRESH_SHORTFALL);
  EXPECT_EQ(n->class_balance, 5);
  EXPECT_EQ(n->class_notional, 5);
}

TEST(ClassActions, BasisAllocationSpreadsExcessOverOpenSections) {
  ClassTree d;
  double shares[] = {10, 10, 20};
  double caps[] = {5, 100, 100};
  // 80 by 10:10:20 is 20, 20, 40; the first is capped at 5 and its 15 spread 1:2 over the
  // others.
  cm_alloc_prorata_basis(&d.deal, 80, 3, shares, caps, 1);
  // The function works in place: shares goes in as weights and comes out as amounts. The 15 taken
  // from the first adds 5 and 10 to the others, and 5 + 25 + 50 is still 80.
  EXPECT_NEAR(shares[0], 5, 1e-9);
  EXPECT_NEAR(shares[1], 25, 1e-9);
  EXPECT_NEAR(shares[2], 50, 1e-9);
  EXPECT_EQ(caps[0], -1.0) << "closed";
}

TEST(ClassActions, ConcurrentHoldsTheRatios) {
  struct Case {
    int32_t key;
    double ratio_a, ratio_b, setup_a, setup_b, pa, pb;
    const char *why;
  } cases[] = {
      {CMO_PRK_ENFORCE, 0.5, 0.5, 100, 40, 40, 40, "B's 40 at ratio 0.5 limits the total to 80"},
      {CMO_PRK_ENFORCE, 0, 0, 100, 40, 0, 0, "no section has a ratio: nothing"},
      {CMO_PRK_ASIS, 0.5, 0.5, 100, 40, 100, 40, "ASIS: the set-up amounts"},
      {0, 0.5, 0.5, 100, 0.005, 0, 0, "a set-up amount below 0.01: nothing"},
  };
  for (const Case &c : cases) {
    ActionDeal d(CMO_PW_PRINCIPAL, {"A", "B"});
    // 500 is above every set-up amount, so what the classes expect never limits the payment and
    // only the amounts and ratios decide it.
    d.a->class_balance = d.a->class_alloc_princ = 500;
    d.b->class_balance = d.b->class_alloc_princ = 500;
    d.pay.pr_kind = c.key;
    d.source(d.root, 1000);
    // Under ENFORCE a section's amount over its ratio is the total it could support: 100 / 0.5 =
    // 200 for A, 40 / 0.5 = 80 for B. The smaller total, 80, gives 40 to each. In the last row B's
    // 0.005 also stops A's 100.
    d.amounts()[0] = c.setup_a;
    d.amounts()[1] = c.setup_b;
    d.ratios()[0] = c.ratio_a;
    d.ratios()[1] = c.ratio_b;
    class_concurrent_pay(&d.deal, &d.pay);
    d.expect_paid(1000, c.pa, c.pb, c.why);
  }
}

TEST(ClassActions, Refusals) {
  ActionDeal d(CMO_PW_BALANCE, {"A"});
  d.source(d.root, 100);
  // The trap collects the reported errors, so the test can go on after each refusal and look for
  // its text.
  TakingTrap trap(&d.deal);
  // A class without a pro-rata basis cannot take part in a basis pro rata.
  class_prorata_pay(&d.deal, &d.pay);
  EXPECT_TRUE(trap.took("bad class prbasis"));
  // With pr_class at 0 both actions must refuse the rule before they touch the source.
  d.pay.pr_class = 0;
  class_sequential_pay(&d.deal, &d.pay);
  class_prorata_pay(&d.deal, &d.pay);
  EXPECT_TRUE(trap.took("CLASS_SEQUENTIAL_PAY: not a class rule!"));
  EXPECT_TRUE(trap.took("CLASS_PRORATA_PAY: not a class rule!"));
  // Checked once after all three refusals: the source must still hold the whole 100.
  d.expect_paid(100, 0, 0, "nothing paid");
}

TEST(ClassActions, PrincipalLimitUnderAllocationPercentages) {
  ClassTree d(1);
  classp g = d.ground("G", CMO_CS_RULES, {1});
  g->class_alloc_princ = 70;
  prp pay;
  pay.pr_paywhat = CMO_PW_PRINCIPAL;
  double amount = 100;
  // amount is passed by reference and carried from call to call, so the limits build on each
  // other: 100 stays, falls to 70, then to 40.
  limit_to_class_princ_amt(&d.deal, &pay, d.blk(1), amount);
  EXPECT_EQ(amount, 100) << "no allocation percentages in force";
  d.run().alloc_pct_on = 1;
  d.run().cmo_deal_cash = 90;
  limit_to_class_princ_amt(&d.deal, &pay, d.blk(1), amount);
  EXPECT_EQ(amount, 70) << "the class's allocation 70 under the cash 90";
  d.run().cmo_deal_cash = 40;
  limit_to_class_princ_amt(&d.deal, &pay, d.blk(1), amount);
  EXPECT_EQ(amount, 40) << "the period's cash";
}

} // namespace
