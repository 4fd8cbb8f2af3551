// The servicer's compensation of a group's interest shortfalls in a period and what is left of
// them: compensation within one cap shared by the kinds in order, the uncompensated rest taken
// from the group's cash flow, the PRO_RATA rest gathered in the group's pool of its kind.
#include "payment/period/group_intshorts.h"

#include <gtest/gtest.h>

#include "collateral/groups/posting_fixture.h"
#include "deal/items/group_setup.h"
#include "deal/items/section_records.h"
#include "deal/runstate/group_copies.h"
#include "deal/runstate/groups.h"
#include "expr/expr_messages.h"
#include "expr/parseval.h"

namespace {

constexpr int32_t kP = 2;         // the collateral period
constexpr double kCash = 1000.0;  // the group's cash flow of the period before the shortfalls

struct Kind {
  uint8_t compensation, allocation;
  double shortfall;
};

struct Intshorts : PoolPosting {
  char msg[EXPR_MSG_MAX + 1] = {};

  // Group 1 back to no rules and no shortfall records (the deal's teardown releases the last).
  void clear() {
    for (int32_t k = 0; k < CMO_GP_NINTSHORT; ++k) {
      cmo_intshort_rule *&r = g1->sect.grp_intshort_rules[k];
      if (r) free_expr_slot(r->amount);
      cmo_release(deal, r);
      r = nullptr;
      cm_free_intshort(deal, &g1->run.gp_intshort[k]);
      g1->gp_ns_intshort[k] = 0.0;
    }
  }
  // Group 1 with the kinds' rules, each compensated within an AMOUNT of 100, and the kinds'
  // shortfalls of the period.
  void declare(std::initializer_list<Kind> kinds, uint8_t intshort_on = 1) {
    deal->clock.collatper = kP;
    g1->grp_has_intshort = intshort_on;
    int32_t k = 0;
    for (const Kind &x : kinds) {
      cmo_intshort_rule *r = cmo_alloc_record<cmo_intshort_rule>(deal);
      r->compensation = x.compensation;
      r->allocation = x.allocation;
      int32_t pos = 0;
      r->amount = pars_expr_full("100", nullptr, nullptr, msg, &pos, "100", nullptr, nullptr);
      g1->sect.grp_intshort_rules[k++] = r;
    }
    cm_make_group_intshort_records(deal, g1);
    k = 0;
    for (const Kind &x : kinds) {
      cmo_intshort_rec *r = g1->run.gp_intshort[k++];
      r->is_v = cmo_alloc_vector<double>(deal, kCells);
      r->is_v[kP] = x.shortfall;
    }
    double *&cf = g1->run.gp_mb.mb_vcashflow;
    if (!cf) cf = cmo_alloc_vector<double>(deal, kCells);
    cf[kP] = kCash;
  }
  double left(int32_t k) const { return g1->run.gp_intshort[k]->is_total[0]; }
  double cash() const { return g1->run.gp_mb.mb_vcashflow[kP]; }
};

TEST_F(Intshorts, TheServicerCompensatesTheKindsInOrderWithinOneCap) {
  declare({{CMO_INTSHORT_BY_AMOUNT, CMO_INTSHORT_PRO_RATA, 70},
           {CMO_INTSHORT_BY_AMOUNT, CMO_INTSHORT_PRO_RATA, 50}});
  ASSERT_EQ(d.run([&] { cm_handle_intshorts_group(deal, 1); }), 0) << d.msg();
  EXPECT_DOUBLE_EQ(left(0), 0.0) << "the first kind wholly compensated";
  EXPECT_DOUBLE_EQ(left(1), 20.0) << "the second within the 30 left of the cap";
  EXPECT_DOUBLE_EQ(g1->gp_intshort_total, 100.0) << "the compensation paid";
  EXPECT_DOUBLE_EQ(cash(), kCash - 20.0);
  EXPECT_DOUBLE_EQ(g1->gp_ns_intshort[1], 20.0) << "the pro-rata rest in the pool";
  EXPECT_DOUBLE_EQ(g1->run.gp_intshort[1]->is_total[1], 20.0);
}

TEST_F(Intshorts, EachRuleDecidesWhatIsLeftAndWhere) {
  struct Case {
    Kind kind;
    uint8_t intshort_on;
    double left, cash, pool;
    const char *why;
  } cases[] = {
      {{CMO_INTSHORT_ALL_COMPENSATE, CMO_INTSHORT_PRO_RATA, 70}, 1, 0, kCash, 0,
       "ALL_COMPENSATE leaves nothing and deducts nothing"},
      {{CMO_INTSHORT_NO_COMPENSATE, CMO_INTSHORT_SUBORDINATED, 70}, 1, 70, kCash - 70, 0,
       "a SUBORDINATED rest is taken from the cash flow only"},
      {{CMO_INTSHORT_NO_COMPENSATE, CMO_INTSHORT_PRO_RATA, -30}, 1, -30, kCash + 30, -30,
       "a negative shortfall adds to the cash flow"},
      {{CMO_INTSHORT_BY_AMOUNT, CMO_INTSHORT_PRO_RATA, 70}, 0, 70, kCash - 70, 0,
       "a group without its own handling deducts without compensating or pooling"},
  };
  for (const Case &c : cases) {
    clear();
    declare({c.kind}, c.intshort_on);
    ASSERT_EQ(d.run([&] { cm_handle_intshorts_group(deal, 1); }), 0) << d.msg();
    EXPECT_DOUBLE_EQ(left(0), c.left) << c.why;
    EXPECT_DOUBLE_EQ(cash(), c.cash) << c.why;
    EXPECT_DOUBLE_EQ(g1->gp_ns_intshort[0], c.pool) << c.why;
  }
}

TEST_F(Intshorts, TheResetClearsThePeriodAndTheVectorCell) {
  declare({{CMO_INTSHORT_NO_COMPENSATE, CMO_INTSHORT_PRO_RATA, 70}});
  ASSERT_EQ(d.run([&] { cm_handle_intshorts_group(deal, 1); }), 0) << d.msg();
  ASSERT_EQ(d.run([&] { cm_resetg_collat_intshort(deal, 1, 0, kP); }), 0) << d.msg();
  EXPECT_EQ(left(0), 0.0);
  EXPECT_EQ(g1->gp_ns_intshort[0], 0.0);
  EXPECT_EQ(g1->run.gp_intshort[0]->is_v[kP], 0.0);
}

// The period's handling walks the tree from group 0 and rebuilds group 0 from its subgroups:
// group 1 handles its own shortfalls and keeps its figures, group 0 gathers their pools.
TEST_F(Intshorts, TheTreeIsHandledAndTheParentGathersThePools) {
  declare({{CMO_INTSHORT_BY_AMOUNT, CMO_INTSHORT_PRO_RATA, 70},
           {CMO_INTSHORT_BY_AMOUNT, CMO_INTSHORT_PRO_RATA, 50}});
  group *g0 = nullptr;
  ASSERT_EQ(d.run([&] { g0 = cm_setup_group(deal, 0); }), 0) << d.msg();
  g0->gp_vsubgroups = cmo_alloc_vector<int16_t>(deal, 2);
  g0->gp_vsubgroups[0] = 1;
  g0->gp_vsubgroups[1] = 2;
  g0->gp_nsubgroups = 2;
  for (group *g : {g1, g2}) g->gp_skip |= 2; // ground groups: the refresh leaves them alone
  deal->intshort_mode = 1;
  ASSERT_EQ(d.run([&] { cm_handle_interest_shortfalls(deal); }), 0) << d.msg();
  EXPECT_DOUBLE_EQ(left(1), 20.0) << "group 1 compensated as on its own";
  EXPECT_DOUBLE_EQ(g1->gp_ns_intshort[1], 20.0) << "and kept its figures";
  EXPECT_DOUBLE_EQ(g0->gp_ns_intshort[1], 20.0) << "group 0 gathers its subgroups' pools";
  EXPECT_DOUBLE_EQ(g0->gp_intshort_total, 100.0) << "and their compensation";
}

} // namespace

