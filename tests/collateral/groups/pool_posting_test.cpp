// One pool period into its groups: three pools posted into two groups equal the in-test sums of
// their cells times their weights (SHORT pools subtract, FOR_REF_ONLY pools add nothing), the
// group rate amounts give the balance-weighted coupon and servicing rates, membership codes 1
// to 3 of a subset group, the monthly factor of IO and half-principal pools, ARM margin and life
// cap, negative amortisation, pure-IO checks, interest shortfalls at the period end, groups tied
// to pass-through notes, and the refusals.
//
// The pools of the fixture (posting_fixture.h) are filled by hand.
#include "collateral/groups/pool_posting.h"

#include <gtest/gtest.h>

#include <vector>

#include "collateral/groups/posting_fixture.h"
#include "deal/items/group_setup.h"
#include "deal/items/pik_terms.h"
#include "deal/runstate/assumptions.h"
#include "deal/threads/thread_access.h"
#include "support/taking_trap.h"

namespace {

// Every group cell is the sum of its pools' cells times their weights; the group's rate
// amounts over its start balance give the balance-weighted coupon and servicing rates.
TEST_F(PoolPosting, GroupsHoldTheWeightedSumsOfTheirPools) {
  TestPool &a = add_pool(1, 1, 6.0, 0.25);
  TestPool &b = add_pool(1, 3, 8.0, 0.5);
  TestPool &c = add_pool(2, 2, 7.0, 0.375);
  post_all();
  for (int32_t p = 0; p < kPeriods; ++p) {
    SCOPED_TRACE(p);
    const mb &m1 = g1->run.gp_mb;
    for (double *mb::*v : {&mb::mb_vbalance, &mb::mb_vprincipal, &mb::mb_vinterest, &mb::mb_vcashflow,
                           &mb::mb_vschedprincipal, &mb::mb_vservfeeamt}) {
      EXPECT_DOUBLE_EQ((m1.*v)[p], (a.blk.*v)[p] + (b.blk.*v)[p]);
      EXPECT_DOUBLE_EQ((g2->run.gp_mb.*v)[p], (c.blk.*v)[p]);
    }
    const double sa = a.blk.mb_vbalance[p < 1 ? 0 : p - 1], sb = b.blk.mb_vbalance[p < 1 ? 0 : p - 1];
    const double start = p < 1 ? m1.mb_vbalance[0] : m1.mb_vbalance[p - 1];
    EXPECT_DOUBLE_EQ(g1->run.GP_vnetrate_amt[p] / start * 1200.0, (sa * 6.0 + sb * 8.0) / (sa + sb))
        << "the balance-weighted coupon";
    EXPECT_DOUBLE_EQ(g1->run.GP_vservcash[p] / start * 1200.0, (sa * 0.25 + sb * 0.5) / (sa + sb))
        << "the balance-weighted servicing rate";
  }
}

// SHORT pools subtract (times the swap rate of a CURRENCY line), FOR_REF_ONLY pools add
// nothing: principal and the rate amount of period 2.
TEST_F(PoolPosting, ShortAndReferencePools) {
  deal->coll.collat_adjust = 1;
  TestPool &a = add_pool(1, 1, 6.0, 0.0);
  TestPool &s = add_pool(1, 2, 6.0, 0.0);
  TestPool &r = add_pool(1, 3, 6.0, 0.0);
  cmpiserv short_serv{}, ref_serv{};
  short_serv.cmpiserv_ref_kind = 2;
  short_serv.cmpiserv_swap_currency = 1;
  short_serv.cmpiserv_swap_rate = 0.5;
  ref_serv.cmpiserv_ref_kind = 1;
  s.pip.pi_cmpiservp = &short_serv;
  r.pip.pi_cmpiservp = &ref_serv;
  for (TestPool *t : {&a, &s, &r}) post(*t, 2, g1);
  const mb &m = g1->run.gp_mb;
  EXPECT_DOUBLE_EQ(m.mb_vprincipal[2], 100.0 - 0.5 * 100.0);
  EXPECT_DOUBLE_EQ(m.mb_vbalance[2], 800.0 - 0.5 * 1800.0);
  EXPECT_DOUBLE_EQ(g1->run.GP_vnetrate_amt[2], 900.0 * 6 / 1200 - 0.5 * 1900.0 * 6 / 1200);
  s.pip.pi_cmpiservp = r.pip.pi_cmpiservp = nullptr;
}

// Membership codes of a subset group: 1 takes everything, 2 the flows without the balances,
// 3 the balances without the flows; 0 never enters the list.
TEST_F(PoolPosting, SubsetMembershipCodes) {
  const std::vector<group *> subs = subset_groups(4);
  ASSERT_FALSE(HasFailure());
  TestPool &a = add_pool(1, 1, 6.0, 0.0);
  double *notional = vect(a, &mb::mb_vnotional);
  for (int32_t p = 0; p < kCells; ++p) notional[p] = 50.0;
  int16_t groupnos[5] = {-1, 3, 4, 5, 6};
  int8_t codes[5] = {0, 1, 2, 3, 0};
  pi_subset_list list{4, groupnos, codes};
  pi_internal internal{};
  internal.pint_subset_groups = &list;
  a.pip.pi_internalp = &internal;
  post(a, 2, g1);
  struct Case {
    int32_t k;
    double principal, interest, balance, notional;
  } cases[] = {
      {0, 100, 4.5, 800, 50}, {1, 100, 4.5, 0, 0}, {2, 0, 0, 800, 50}, {3, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.k);
    const mb &m = subs[c.k]->run.gp_mb;
    EXPECT_DOUBLE_EQ(m.mb_vprincipal[2], c.principal);
    EXPECT_DOUBLE_EQ(m.mb_vinterest[2], c.interest);
    EXPECT_DOUBLE_EQ(m.mb_vbalance[2], c.balance);
    if (m.mb_vnotional) {
      EXPECT_DOUBLE_EQ(m.mb_vnotional[2], c.notional);
    }
  }
  EXPECT_EQ(groupnos[0], 2) << "the list is stamped with the period";
  EXPECT_DOUBLE_EQ(g1->run.gp_mb.mb_vprincipal[2], 100.0) << "the own group";
  a.pip.pi_internalp = &CMO_PI_INTERNAL_DUMMY_SUBSET_GROUPS_SETUP;
}

// The payment-in-kind vectors reach the groups only when the deal reads a COLL PIK item and
// the pool pays in kind. Membership code 2 takes the payment and amount without the two
// balances, code 3 the balances without the flows.
TEST_F(PoolPosting, PaymentInKindVectors) {
  const std::vector<group *> subs = subset_groups(3);
  ASSERT_FALSE(HasFailure());
  const std::vector<double *mb::*> pik = {&mb::mb_vpikcurbal, &mb::mb_vpikdefbal,
                                          &mb::mb_vpikcurpmt, &mb::mb_vpikcuramt};
  const double cells[4] = {500.0, 20.0, 7.0, 9.0};
  struct Case {
    const char *what;
    bool reads_pik, pays_in_kind;
    // Expected cell of period 2 for the own group and the subsets of codes 1, 2 and 3, by
    // vector (balance, defaulted balance, payment, amount).
    double own[4], code2[4], code3[4];
  } cases[] = {
      {"read and paid in kind", true, true, {500, 20, 7, 9}, {0, 0, 7, 9}, {500, 20, 0, 0}},
      {"no COLL PIK item", false, true, {}, {}, {}},
      {"no pays-in-kind flag", true, false, {}, {}, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TestPool &a = add_pool(1, 1, 6.0, 0.0);
    for (size_t v = 0; v < pik.size(); ++v)
      for (int32_t p = 0; p < kCells; ++p) vect(a, pik[v])[p] = cells[v];
    cmpiserv serv{};
    serv.cmpiserv_flags = c.pays_in_kind ? CMO_SERV_PAYS_IN_KIND : 0;
    a.pip.pi_cmpiservp = &serv;
    int16_t groupnos[4] = {-1, 3, 4, 5};
    int8_t codes[4] = {0, 1, 2, 3};
    pi_subset_list list{3, groupnos, codes};
    pi_internal internal{};
    internal.pint_subset_groups = &list;
    a.pip.pi_internalp = &internal;
    if (c.reads_pik)
      deal->items.coll_need_flags |= CMO_COLL_SYM_PIK;
    else
      deal->items.coll_need_flags &= ~CMO_COLL_SYM_PIK;
    std::vector<group *> targets = {g1, subs[0], subs[1], subs[2]};
    for (group *g : targets)
      for (double *mb::*v : pik) {
        cmo_release(deal, g->run.gp_mb.*v);
        g->run.gp_mb.*v = cmo_alloc_vector<double>(deal, kCells);
      }
    post(a, 2, g1);
    for (size_t v = 0; v < pik.size(); ++v) {
      SCOPED_TRACE(v);
      EXPECT_DOUBLE_EQ((g1->run.gp_mb.*pik[v])[2], c.own[v]);
      EXPECT_DOUBLE_EQ((subs[0]->run.gp_mb.*pik[v])[2], c.own[v]) << "code 1 takes all";
      EXPECT_DOUBLE_EQ((subs[1]->run.gp_mb.*pik[v])[2], c.code2[v]);
      EXPECT_DOUBLE_EQ((subs[2]->run.gp_mb.*pik[v])[2], c.code3[v]);
    }
    for (double *mb::*v : pik) cmo_release(deal, a.blk.*v);
    a.pip.pi_cmpiservp = nullptr;
    a.pip.pi_internalp = &CMO_PI_INTERNAL_DUMMY_SUBSET_GROUPS_SETUP;
  }
  deal->items.coll_need_flags &= ~CMO_COLL_SYM_PIK;
}

// A subset group tied to pass-through notes takes the whole of a loan none of whose notes it
// names, and nothing at all (interest included) of a loan whose note it names or of a note pool.
TEST_F(PoolPosting, NoteGroupEntries) {
  group *notes = nullptr;
  ASSERT_EQ(d.run([&] { notes = cm_setup_group(deal, 3); }), 0) << d.msg();
  deal->grp.cmo_nsubset_groups = 1;
  char tag_b[] = "B", tag_a[] = "A";
  char *names[] = {tag_b};
  notes->gp_pnote_assoc_mode = 1;
  notes->gp_pnote_names = names;
  notes->gp_npnote_names = 1;
  TestPool &a = add_pool(1, 1, 6.0, 0.0);
  int16_t groupnos[2] = {-1, 3};
  int8_t codes[2] = {0, 1};
  pi_subset_list list{1, groupnos, codes};
  pi_internal internal{};
  internal.pint_subset_groups = &list;
  a.pip.pi_internalp = &internal;
  pool note_pool{};
  loanattr attr{};
  cmo_pnote note_a{nullptr, tag_a, &note_pool, &a.pip, 0, 0};
  cmo_pnote note_b{nullptr, tag_b, &note_pool, &a.pip, 0, 0};
  cmo_pnote own{nullptr, tag_b, &a.pip, &a.pip, 0, 0};
  a.pip.pi_loanattrp = &attr;
  struct Case {
    cmo_pnote *first;
    bool taken;
    const char *why;
  } cases[] = {
      {nullptr, true, "a loan without notes"},
      {&note_a, true, "a note the group does not name"},
      {&note_b, false, "the group's note stands for the loan"},
      {&own, false, "a note pool counts through its loan"},
  };
  int32_t p = 1;
  for (const Case &c : cases) {
    attr.la_pnote_list = c.first;
    post(a, p, g1);
    const mb &m = notes->run.gp_mb;
    EXPECT_DOUBLE_EQ(m.mb_vprincipal ? m.mb_vprincipal[p] : 0.0, c.taken ? 100.0 : 0.0) << c.why;
    EXPECT_DOUBLE_EQ(m.mb_vinterest ? m.mb_vinterest[p] : 0.0, c.taken ? a.blk.mb_vinterest[p] : 0.0)
        << c.why;
    EXPECT_DOUBLE_EQ(g1->run.gp_mb.mb_vprincipal[p], 100.0) << "the own group: " << c.why;
    ++p;
  }
  a.pip.pi_loanattrp = nullptr;
  a.pip.pi_internalp = &CMO_PI_INTERNAL_DUMMY_SUBSET_GROUPS_SETUP;
  notes->gp_pnote_names = nullptr;
  notes->gp_npnote_names = 0;
}

// The monthly factor: an IO pool on its notional balance is not rescaled; a pool with half its
// principal on its balance doubles the factor. Period 0 reads cell 0.
TEST_F(PoolPosting, MonthlyFactor) {
  TestPool &io = add_pool(1, 1, 6.0, 0.0);
  io.pip.pi_pct = 0.0;
  double *notional = vect(io, &mb::mb_vnotional);
  for (int32_t p = 0; p < kCells; ++p) notional[p] = 400.0;
  TestPool &half = add_pool(2, 1, 6.0, 0.0);
  half.pip.pi_pct = 50.0;
  post(io, 3, g1);
  post(half, 3, g2);
  post(half, 0, g2);
  EXPECT_DOUBLE_EQ(g1->run.GP_vnetrate_amt[3], 400.0 / 1200 * 6.0);
  EXPECT_DOUBLE_EQ(g2->run.GP_vnetrate_amt[3], 800.0 * 2 / 1200 * 6.0);
  EXPECT_DOUBLE_EQ(g2->run.GP_vnetrate_amt[0], 1000.0 * 2 / 1200 * 6.0);
}

// An ARM step's margin amount (none without an index), and its net life cap: uncapped from 90
// on, else the cap less the servicing difference.
TEST_F(PoolPosting, ArmMarginAndLifeCap) {
  deal->items.coll_need_flags = CMO_COLL_SYM_NET_LIFECAP;
  ASSERT_EQ(d.run([&] { cm_setup_group(deal, 1); }), 0) << d.msg();
  TestPool &a = add_pool(1, 12, 6.0, 0.5);
  pi_arm arm{};
  arm.piarm_margin = 2.5;
  a.pip.pi_armp = &arm;
  struct Case {
    int32_t index;
    double cap, margin_amt, lifecap_amt;
  } cases[] = {
      {5, 95.0, 11900.0 / 1200 * 2.5, 11900.0 / 1200 * 6.0},
      {-999, 95.0, 0.0, 11900.0 / 1200 * 6.0},
      {-1, 8.0, 0.0, 11900.0 / 1200 * 8.0},
  };
  for (const Case &c : cases) {
    arm.piarm_index_code = c.index;
    arm.piarm_life_cap = c.cap;
    g1->run.GP_vnetrate_due_amt[2] = g1->run.GP_vnetlifecap_amt[2] = 0.0;
    post(a, 2, g1);
    EXPECT_DOUBLE_EQ(g1->run.GP_vnetrate_due_amt[2], c.margin_amt) << c.index;
    EXPECT_DOUBLE_EQ(g1->run.GP_vnetlifecap_amt[2], c.lifecap_amt) << c.cap;
  }
  a.pip.pi_armp = nullptr;
}

// Of a chain of ARM steps the one in force is the last that has started by the period: the
// loan's age at parse plus the period. The margin amount follows that step, and a step without
// an index has none. (11900 is the start balance of period 2.)
TEST_F(PoolPosting, ArmStepInForce) {
  TestPool &a = add_pool(1, 12, 6.0, 0.5);
  pi_arm later{};
  later.piarm_stage_start = 12;
  later.piarm_margin = 3.5;
  pi_arm first{};
  first.piarm_margin = 2.5;
  first.piarm_index_code = 5;
  first.piarm_next = &later;
  a.pip.pi_armp = &first;
  struct Case {
    int32_t wala;
    int32_t later_index;
    double margin_amt;
    const char *why;
  } cases[] = {
      {9, 5, 11900.0 / 1200 * 2.5, "age 11 at period 2: the first step"},
      {10, 5, 11900.0 / 1200 * 3.5, "age 12: the later step has started"},
      {40, 5, 11900.0 / 1200 * 3.5, "the last step that has started"},
      {CMO_PI_UNSET_INT, 5, 11900.0 / 1200 * 2.5, "an unset age counts as 0"},
      {10, -1, 0.0, "the later step follows no index"},
  };
  for (const Case &c : cases) {
    a.pip.pi_wala = c.wala;
    later.piarm_index_code = c.later_index;
    g1->run.GP_vnetrate_due_amt[2] = 0.0;
    post(a, 2, g1);
    EXPECT_DOUBLE_EQ(g1->run.GP_vnetrate_due_amt[2], c.margin_amt) << c.why;
  }
  a.pip.pi_armp = nullptr;
}

// Negative scheduled principal by the group's mode: moved into negative amortisation, kept as
// negative scheduled principal, or reported at level 12 from -0.01 on.
TEST_F(PoolPosting, NegativeAmortisation) {
  deal->uses_group_negam = 1;
  TestPool &a = add_pool(1, 1, 6.0, 0.0);
  struct Case {
    int32_t mode;
    double n, sched, negam;
    bool reported;
  } cases[] = {
      {0, -500, 0, 500, false}, {1, -500, -500, 0, false}, {2, -0.005, -0.005, 0, false}, {2, -500, -500, 0, true},
  };
  cm_thread_get_cmoerrp(deal)->errchk_level = 12;
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " n " << c.n);
    g1->gp_negam_mode = static_cast<int8_t>(c.mode);
    a.blk.mb_vschedprincipal[2] = c.n;
    g1->run.gp_mb.mb_vschedprincipal[2] = g1->run.GP_vnegam[2] = 0.0;
    TakingTrap trap(deal, true);
    cm_pool_to_coll_1per(deal, 2, &a.pip, &a.blk, &a.blk, g1, 1, 0, 0);
    EXPECT_DOUBLE_EQ(g1->run.gp_mb.mb_vschedprincipal[2], c.sched);
    EXPECT_DOUBLE_EQ(g1->run.GP_vnegam[2], c.negam);
    EXPECT_EQ(trap.took("group 1 does not expect negam, but loan P1 has negam of 500.00"), c.reported);
  }
}

// A pure-IO group: a pool without a notional vector and with principal draws both messages
// at check level 1, neither at level 0.
TEST_F(PoolPosting, PureIoChecks) {
  g1->gp_pure_io = 1;
  TestPool &a = add_pool(1, 1, 6.0, 0.0);
  for (int32_t level : {0, 1}) {
    cm_thread_get_cmoerrp(deal)->errchk_level = level;
    TakingTrap trap(deal, true);
    cm_pool_to_coll_1per(deal, 2, &a.pip, &a.blk, &a.blk, g1, 1, 0, 0);
    EXPECT_EQ(trap.took("CMO_POOL_TO_COLL_1PER: GRP 1 is pure io, but mb_vnotional is NULL"), level == 1);
    EXPECT_EQ(trap.took("CMO_POOL_TO_COLL_1PER: GRP 1 is pure io, but mb_vprincipal is $100.00"), level == 1);
  }
}

// The period end of a whole-loan deal: prepayments in full paid on day 10 lose 20 days of
// interest into the group's shortfall record; without whole-loan data nothing is handed on.
TEST_F(PoolPosting, PrepaymentShortfallAtThePeriodEnd) {
  cfassum assum{};
  assum.cfa_loss_unsched_pay_dd = 10;
  deal->run.top_cfassump = &assum;
  deal->intshort_mode = 1;
  g1->run.gp_intshort[INTSHORT_FULLPREPAY] = cmo_alloc_record<cmo_intshort_rec>(deal);
  TestPool &a = add_pool(1, 1, 6.0, 0.0);
  post(a, 2, g1);
  EXPECT_EQ(g1->run.gp_intshort[INTSHORT_FULLPREPAY]->is_v, nullptr) << "not a whole-loan deal";
  deal->items.cmo_whole_loan = 1;
  post(a, 2, g1);
  ASSERT_NE(g1->run.gp_intshort[INTSHORT_FULLPREPAY]->is_v, nullptr);
  EXPECT_DOUBLE_EQ(g1->run.gp_intshort[INTSHORT_FULLPREPAY]->is_v[2], 40.0 * 20 * 6 / 36000)
      << "prepaid 100 - 60 at 6 % for 20 days";
  deal->run.top_cfassump = nullptr;
}

// Refusals: a list that would reach more than 384 groups, a period past the vectors, and the
// sources not taken yet.
TEST_F(PoolPosting, Refusals) {
  TestPool &a = add_pool(1, 1, 6.0, 0.0);
  deal->grp.cmo_nsubset_groups = 1;
  std::vector<int16_t> groupnos(CMO_GROUP_LIMIT + 1, 2);
  std::vector<int8_t> codes(CMO_GROUP_LIMIT + 1, 1);
  groupnos[0] = -1;
  pi_subset_list list{static_cast<int16_t>(CMO_GROUP_LIMIT), groupnos.data(), codes.data()};
  pi_internal internal{};
  internal.pint_subset_groups = &list;
  a.pip.pi_internalp = &internal;
  {
    TakingTrap trap(deal);
    cm_pool_to_coll_1per(deal, 2, &a.pip, &a.blk, &a.blk, g1, 1, 0, 0);
    EXPECT_TRUE(trap.took("CMO_POOL_TO_COLL_1PER: asset P1 would reach more than 384 groups in one period"));
  }
  EXPECT_EQ(g1->run.gp_mb.mb_vprincipal[2], 0.0) << "nothing is added after the refusal";
  a.pip.pi_internalp = &CMO_PI_INTERNAL_DUMMY_SUBSET_GROUPS_SETUP;
  struct Case {
    int32_t p;
    void (*setup)(pool &);
    const char *message;
  } cases[] = {
      {30, [](pool &) {}, "CMO_POOL_TO_COLL_1PER: period 30 lies outside the collateral vectors"},
      {2, [](pool &x) { x.pi_category = CMO_POOL_CAT_PSEUDO; }, "Collateral posting of pseudo pool P1 is not supported yet"},
  };
  for (const Case &c : cases) {
    c.setup(a.pip);
    TakingTrap trap(deal);
    cm_pool_to_coll_1per(deal, c.p, &a.pip, &a.blk, &a.blk, g1, 1, 0, 0);
    EXPECT_TRUE(trap.took(c.message)) << c.message;
  }
}

} // namespace
