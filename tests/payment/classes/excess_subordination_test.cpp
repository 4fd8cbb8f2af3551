// Excess subordination of a period over a SUBORD class tree R over A, B and C (most junior),
// C over D: the period's paydown of group 0 less the principal the tree expects is the target
// that walks up from C; a class whose balance the target passes gives up principal allocation.
// Every amount is worked out in the comments.
#include "payment/classes/excess_subordination.h"

#include <gtest/gtest.h>

#include "collateral/groups/coll_queries.h"
#include "deal/runstate/engine_services.h"
#include "payment/classes/class_tree_fixture.h"
#include "support/taking_trap.h"

namespace {

constexpr int32_t kPer = 2;

// Group 0 paid down 300 this period (1000 to 700); the tree expects 260 of principal: A 200,
// B 40, C 20, so the walk starts with a target of 40. The collection account holds R's entire
// expectation plus `extra`.
struct SubordDeal : ClassTree {
  classp a, b, c, d, r;
  SubordDeal(double c_bal, double b_bal, double extra) {
    deal.vect_len = 10;
    group *g0 = add_group(0);
    g0->run.gp_mb.mb_vbalance[kPer - 1] = 1000.0;
    g0->run.gp_mb.mb_vbalance[kPer] = 700.0;
    deal.clock.collatper = kPer;
    a = ground("A");
    b = ground("B");
    d = ground("D");
    c = parent("C", {d});
    r = parent("R", {a, b, c});
    r->class_writedown_bal = CMO_WDBAL_SUBORD;
    for (classp x : {a, b, d}) x->class_writedown_bal = CMO_WDBAL_PRORATA;
    set(a, 500.0, 200.0);
    set(b, b_bal, 40.0);
    set(c, c_bal, 20.0);
    set(d, c_bal, 20.0);
    set(r, 500.0 + b_bal + c_bal, 260.0);
    deal.items.cmo_root_classp = r;
    deal.items.cmo_vtop_classes = &r;
    deal.items.cmo_ntop_classes = 1;
    deal.coll_cash_total = get_class_expect_pmt_prp(&deal, r, CMO_PW_ENTIRETY, nullptr) + extra;
    deal.excess_sub_mode = 1;
  }
  ~SubordDeal() { deal.items.cmo_vtop_classes = nullptr; }
  static void set(classp x, double balance, double principal) {
    x->class_balance = balance;
    x->class_alloc_princ = principal;
  }
  double group0() { return deal.v_groups[0]->gp_excess_sub_amt; }
};

TEST(ExcessSubordination, TargetWalksUpFromTheMostJuniorClass) {
  struct Case {
    double c_bal, b_bal;
    uint8_t b_no_excess;
    double extra, total, from_c, from_b;
    const char *why;
  } cases[] = {
      {60, 100, 0, 0, 0, 0, 0, "C: target 40 + 20 does not pass its balance 60"},
      {50, 100, 0, 0, 10, 10, 0,
       "C: 60 passes 50 by 10, C gives 10 of its 20; B: 0 + 40 stays below its 100"},
      {30, 40, 0, 0, 30, 20, 10,
       "C: 60 passes 30 by 30, C gives all its 20, 10 goes on; B: 10 + 40 passes 40 by 10"},
      {30, 40, 1, 0, 20, 20, 0, "B's NO_EXCESS_SUB stops the walk; what C gave stays"},
      {30, 40, 0, 5, 25, 20, 5,
       "5 of excess cash lowers the target to 35: C gives 20, 5 goes on; B: 5 + 40 - 40 = 5"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.why);
    SubordDeal t(k.c_bal, k.b_bal, k.extra);
    t.b->class_no_excess_sub = k.b_no_excess;
    cm_calc_excess_sub_amt(&t.deal);
    EXPECT_EQ(t.deal.excess_sub_mode, 2);
    EXPECT_NEAR(t.group0(), k.total, 1e-9);
    EXPECT_NEAR(t.c->class_excess.class_excess_sub_amt, k.from_c, 1e-9);
    EXPECT_NEAR(t.b->class_excess.class_excess_sub_amt, k.from_b, 1e-9);
    EXPECT_NEAR(t.c->class_alloc_princ, 20.0 - k.from_c, 1e-9) << "C's allocation falls by what it gave";
    if (k.from_c > 0) {
      EXPECT_NEAR(t.c->class_pay.class_alloc_princ_saved, 20.0 - k.from_c, 1e-9);
    }
    EXPECT_NEAR(t.c->class_pay.class_alloc_princ_sum, -k.from_c, 1e-9);
    EXPECT_NEAR(t.b->class_alloc_princ, 40.0 - k.from_b, 1e-9);
    EXPECT_NEAR(t.a->class_alloc_princ, 200.0, 1e-9) << "A's balance 500 is never passed";
    EXPECT_EQ(t.r->class_excess.class_excess_sub_state, k.total > 0 ? CMO_EXCESS_SUB_COLLECTED : CMO_EXCESS_SUB_NONE);
    EXPECT_NEAR(t.r->class_excess.class_excess_sub_amt, k.total, 1e-9);
    EXPECT_EQ(t.d->class_excess.class_excess_sub_state, k.from_c > 0 ? CMO_EXCESS_SUB_BELOW : CMO_EXCESS_SUB_NONE)
        << "the class below a collecting class";
  }
}

// The collateral item EXCESS_SUB_AMT computes the pass once per period and then answers the
// group's amount; without the service the item names what is missing.
TEST(ExcessSubordination, CollateralItemRunsThePassOnce) {
  SubordDeal t(50, 100, 0);
  cm_engine_services &table = cm_engine_services_table();
  const auto saved = table.calc_excess_sub_amt;
  table.calc_excess_sub_amt = nullptr;
  {
    TakingTrap trap(&t.deal);
    cm_coll_p_misc(&t.deal, CMO_COLL_P_EXCESS_SUB_AMT, 0, 0);
    EXPECT_TRUE(trap.took("Excess subordination cm_calc_excess_sub_amt is not supported yet"));
  }
  table.calc_excess_sub_amt = cm_calc_excess_sub_amt;
  EXPECT_NEAR(cm_coll_p_misc(&t.deal, CMO_COLL_P_EXCESS_SUB_AMT, 0, 0), 10.0, 1e-9);
  t.c->class_alloc_princ = 20.0; // a second query reads the amount, it does not walk again
  EXPECT_NEAR(cm_coll_p_misc(&t.deal, CMO_COLL_P_EXCESS_SUB_AMT, 0, 0), 10.0, 1e-9);
  EXPECT_NEAR(t.c->class_alloc_princ, 20.0, 1e-9);
  table.calc_excess_sub_amt = saved;
}

} // namespace
