// Prepayment curves for the loan calculator, the per-period callback set-up and the small
// loan queries.
#include "deal/runstate/prepay_curves.h"

#include <cstdio>
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "deal/runstate/assumptions.h"
#include "deal/items/group_record.h"
#include "deal/runstate/group_copies.h"
#include "collateral/calculator/loan_callback.h"
#include "deal/runstate/loan_work.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/items/pools.h"
#include "deal/items/symvar_table.h"
#include "deal/runstate/run_fixture.h"
#include "api/foundation/entry_shell.h"
#include "api/utility/reremic_tree.h"

namespace {

struct PrepayCurves : RunFixture {
  group g0{}, g1{};
  group *table[2] = {&g0, &g1};
  cfassum cfa{};
  void SetUp() override {
    RunFixture::SetUp();
    deal->v_groups = table;
    deal->top_groupno = deal->max_groupno = 1;
    deal->run.ocmo_cfassump = &cfa;
  }
  void TearDown() override {
    // A loan step may have given the groups period vectors (code 22 posts into them).
    for (group *g : table) cm_free_group_run(deal, g->run);
    deal->v_groups = nullptr;
    deal->top_groupno = deal->max_groupno = -1;
    deal->run.ocmo_cfassump = nullptr;
  }
};

TEST_F(PrepayCurves, CurveCopiesByStartPeriod) {
  double ramp[5] = {1, 2, 3, 4, 5};
  struct Case {
    int32_t rise;
    double *ramp;
    int32_t startper;
    int32_t periods;
    double start, step, first, second;
    const char *reason;
  } cases[] = {
      {10, nullptr, 4, 7, 3.5, 0.5, 0, 0, "three periods of the rise are behind"},
      {10, nullptr, 12, 1, 9.0, 0.0, 0, 0, "the rise is over: the end rate"},
      {5, ramp, 6, 2, 0, 0, 5, 5, "ramp entries 3 and 4, the first overwritten"},
      {5, ramp, 3, 3, 0, 0, 4, 4, "ramp entries 2 to 4"},
      {1, ramp, 1, 2, 0, 0, 1, 1, "a ramp of one period is taken twice"},
  };
  for (const Case &c : cases) {
    ppc curve{c.rise, 2.0, 9.0, 0.5, 0.0, nullptr, c.ramp, 12, 1};
    deal->clock.startper = c.startper;
    mbppc copy{};
    cm_ppcp_to_mbppcp(deal, &curve, &copy);
    EXPECT_EQ(copy.mbppc_periods, c.periods) << c.reason;
    if (c.ramp) {
      EXPECT_EQ(copy.mbppc_ramp[0], c.first) << c.reason;
      EXPECT_EQ(copy.mbppc_ramp[1], c.second) << c.reason;
      EXPECT_EQ(entries(copy.mbppc_ramp), c.periods);
    } else {
      EXPECT_DOUBLE_EQ(copy.mbppc_start, c.start) << c.reason;
      EXPECT_EQ(copy.mbppc_step, c.step) << c.reason;
    }
    cm_mbppc_free_parts(deal, &copy);
  }
}

TEST_F(PrepayCurves, PoolCurvesAndTheirUnits) {
  ppc prepay{3, 1.0, 6.0, 1.0, 0.0, nullptr, nullptr, 12, 0};
  g0.run.gp_ppcp = &prepay;
  pool p{};
  p.pi_groupno = 1;
  uint8_t type = CMO_PRP_PPC | CMO_SPEED_DRAW_BIT;
  double speed = 0;
  mbppc *copy = nullptr;
  ASSERT_EQ(d.run([&] { copy = cmo_ppc_to_mbppc(deal, &p, nullptr, &type, &speed, nullptr); }), 0);
  ASSERT_NE(copy, nullptr) << "a draw forecast without a draw curve takes group 0's PPC";
  EXPECT_EQ(type, CMO_PRP_PPC) << "the draw bit is cleared";
  EXPECT_EQ(copy->mbppc_end, 6.0);
  type = CMO_PRP_CPR;
  EXPECT_EQ(cmo_ppc_to_mbppc(deal, &p, copy, &type, &speed, nullptr), nullptr) << "freed";
  fnmps_speed fs{1.0, 7.0, 4.9, 150.0};
  type = CMO_SPEED_FNMPS;
  ASSERT_EQ(d.run([&] { copy = cmo_ppc_to_mbppc(deal, &p, nullptr, &type, &speed, &fs); }), 0);
  EXPECT_EQ(copy->mbppc_periods, 4);
  EXPECT_DOUBLE_EQ(copy->mbppc_step, 2.0);
  EXPECT_EQ(type, CMO_SPEED_PPC_ALIAS);
  EXPECT_EQ(speed, 150.0);
  cm_mbppc_free(deal, &copy);
  type = CMO_PRP_HDC;
  ppc hdc{};
  deal->run.hdc_ppcp = &hdc;
  EXPECT_NE(d.run([&] { cmo_ppc_to_mbppc(deal, &p, nullptr, &type, &speed, nullptr); }), 0);
  EXPECT_NE(d.msg().find("HDC can only be used as unit for Draw forecast"), std::string::npos);
  deal->run.hdc_ppcp = nullptr;
  type = CMO_PRP_HPC;
  EXPECT_NE(d.run([&] { cmo_ppc_to_mbppc(deal, &p, nullptr, &type, &speed, nullptr); }), 0);
  EXPECT_NE(d.msg().find("HPC can only be used on Reverse Mortgage deals"), std::string::npos);
}

// Pools of the top deal take their own group's curve; a deal without a parent too.
TEST_F(PrepayCurves, TopDealPoolCurve) {
  ppc own{3, 1.0, 6.0, 1.0, 0.0, nullptr, nullptr, 12, 0};
  g1.run.gp_ppcp = &own;
  pool p{};
  p.pi_groupno = 1;
  ppc *found = nullptr;
  ASSERT_EQ(d.run([&] { found = cm_find_ppcp(deal, &p, 0); }), 0) << d.msg();
  EXPECT_EQ(found, &own);
}

// In the three-deal tree, MIDDEAL's pool of BOTDEAL's tranche A (group 1) feeds TOPDEAL's pool
// of MIDDEAL's A (TOPDEAL group 1), its pool G2 (group 2) feeds TOPDEAL's pool of MIDDEAL's B
// (TOPDEAL group 2, B's block takes every pool); a pool without a handle feeds none. Each
// group of both deals has a curve of its own, so the curve found names the group it came from.
TEST(ChildDealPrepayCurves, TheTopDealsPoolDecides) {
  ReremicTree tree;
  ASSERT_NE(tree.h, nullptr) << tree.error();
  const cmop top = tree.top(), mid = tree.deal("MIDDEAL");
  ASSERT_NE(mid, nullptr);
  ASSERT_NE(mid->parent, nullptr);
  ppc curves[2][3] = {};
  for (int k = 0; k < 3; ++k) {
    top->v_groups[k]->run.gp_ppcp = &curves[0][k];
    mid->v_groups[k]->run.gp_ppcp = &curves[1][k];
  }
  pool orphan{};
  orphan.pi_groupno = 2;
  struct Case {
    pool *pip;
    int32_t curve_use;
    ppc *want;
    const char *why;
  } cases[] = {
      {tree.pool_of("MIDDEAL", 0), 0, &curves[0][1], "feeds TOPDEAL's group-1 pool"},
      {tree.pool_of("MIDDEAL", 1), 0, &curves[0][2], "feeds TOPDEAL's group-2 pool"},
      {&orphan, 0, &curves[1][2], "feeds no pool of TOPDEAL: its own group"},
      {tree.pool_of("MIDDEAL", 1), 1, &curves[1][2], "the assumptions ask for its own curve"},
  };
  for (const Case &c : cases) {
    ASSERT_NE(c.pip, nullptr) << c.why;
    cfassum *cfa = cm_active_cfassump(mid);
    ASSERT_NE(cfa, nullptr);
    cfa->cfa_ppc_curve_use = c.curve_use;
    ppc *found = nullptr;
    ASSERT_EQ(ocmo_entry(tree.h, "TEST", [&] { found = cm_find_ppcp(mid, c.pip, 0); }), 0)
        << tree.error();
    EXPECT_EQ(found, c.want) << c.why;
  }
  // With the block of MIDDEAL's B taken away, G2 lies in no group of B and the query over the
  // pools' own groups finds nothing; the query over all pools lists both TOPDEAL pools, and the
  // first (group 1) gives the curve.
  trp b = mid->items.cmo_trp_list;
  while (b && std::strcmp(b->t_name.text, "B") != 0) b = b->t_next;
  ASSERT_NE(b, nullptr);
  trblk *blocks = std::exchange(b->t_blocks, nullptr);
  cm_active_cfassump(mid)->cfa_ppc_curve_use = 0;
  ppc *found = nullptr;
  pool *g2 = tree.pool_of("MIDDEAL", 1);
  EXPECT_EQ(ocmo_entry(tree.h, "TEST", [&] { found = cm_find_ppcp(mid, g2, 0); }), 0)
      << tree.error();
  EXPECT_EQ(found, &curves[0][1]) << "the first pool found over all pools";
  b->t_blocks = blocks;
  for (int k = 0; k < 3; ++k)
    top->v_groups[k]->run.gp_ppcp = mid->v_groups[k]->run.gp_ppcp = nullptr;
}

// The per-period callback is installed for the calculator to call; a block without its work
// record is refused rather than read, and with it the step runs.
TEST_F(PrepayCurves, PerPeriodCallbackNeedsTheWorkRecord) {
  pool p{};
  std::snprintf(p.pi_pnum, sizeof p.pi_pnum, "%s", "LN-7");
  mb block{};
  mb_work work{};
  double value = 0;
  EXPECT_NE(d.run([&] { cm_mb_user_1per_fcn(deal, &p, &block, 13, &value, 0); }), 0);
  EXPECT_EQ(d.msg(), "CM_MB_USER_1PER_FCN: NULL mbp->mb_workp");
  block.mb_workp = &work;
  EXPECT_EQ(d.run([&] { cm_mb_user_1per_fcn(deal, &p, &block, 22, &value, 0); }), 0) << d.msg();
  cm_free_wadp(deal, &work.w_wadp, 0);
}

TEST_F(PrepayCurves, CallbackInstalledOnlyWhenNeeded) {
  mb block{};
  pool p{};
  int32_t needed = 0;
  cm_check_to_setup_mb_user_1per_fcn(deal, &p, &block, &needed);
  EXPECT_EQ(needed, 0);
  EXPECT_EQ(block.hd.mb_user_1per_fcn, nullptr);
  EXPECT_EQ(block.hd.mb_user_cmop, deal);
  EXPECT_EQ(block.hd.mb_user_pip, nullptr);
  struct Case {
    void (*set)(cmop, pool &, cfassum &);
    const char *reason;
  } cases[] = {
      {[](cmop, pool &, cfassum &a) { a.cfa_non_performing_n_flags = 2; }, "non-performing flags"},
      {[](cmop, pool &q, cfassum &) { q.pi_category = CMO_POOL_CAT_REVENUE; }, "REVENUE pool"},
      {[](cmop dl, pool &, cfassum &) { dl->clock.terminate_bal_flag = 1; }, "termination balance"},
      {[](cmop, pool &, cfassum &a) { a.cfa_v_cfadj[2].cfadj_nfrac = 1; }, "cash-flow adjustment"},
  };
  for (const Case &c : cases) {
    pool q{};
    cfassum saved = cfa;
    c.set(deal, q, cfa);
    needed = 0;
    cm_check_to_setup_mb_user_1per_fcn(deal, &q, &block, &needed);
    EXPECT_EQ(needed, 1) << c.reason;
    EXPECT_EQ(block.hd.mb_user_1per_fcn, cm_mb_user_1per_fcn) << c.reason;
    EXPECT_EQ(block.hd.mb_user_pip, &q) << c.reason;
    cfa = saved;
    deal->clock.terminate_bal_flag = 0;
  }
  cfa.cfa_v_cfadj[OCMOCFADJ_ADDL_LOSS].cfadj_nfrac = 1;
  needed = 0;
  cm_check_to_setup_mb_user_1per_fcn(deal, &p, &block, &needed);
  EXPECT_EQ(needed, 0) << "the loss adjustment counts only in a whole-loan deal";
}

// Payments a year, the cycle position and the months to the next payment; frequencies that do
// not divide 12 (26 and 52 a year) make every month a payment month.
TEST_F(PrepayCurves, PaymentFrequency) {
  struct Case {
    int32_t per_year, period, startper, accrual;
    int32_t want_freq, want_cycle, want_months;
  } cases[] = {
      {4, 7, 10, 0, 4, 1, 3}, {4, 7, 2, 0, 4, 1, 2}, {4, 7, 10, 1, 4, 1, 0},
      {26, 7, 10, 0, 26, 1, 1}, {52, 3, 10, 0, 52, 1, 1}, {5, 3, 10, 0, 5, 1, 2},
      {0, 3, 10, 0, 12, 0, 0},
  };
  for (const Case &c : cases) {
    cmpiserv stage{};
    stage.cmpiserv_pmts_per_year = c.per_year;
    pool p{};
    p.pi_cmpiservp = &stage;
    deal->clock.startper = c.startper;
    deal->run.first_collat_accrual = c.accrual;
    int16_t cycle = -1, months = -1;
    EXPECT_EQ(cmo_pi_to_freq(deal, &p, c.period, &cycle, &months), c.want_freq) << c.per_year;
    EXPECT_EQ(cycle, c.want_cycle) << c.per_year;
    EXPECT_EQ(months, c.want_months) << c.per_year;
  }
}

TEST_F(PrepayCurves, NegativeAmortisation) {
  struct Case {
    int32_t pay_lead, rate_lead, pay_per, rate_per;
    double cap, l, m;
    int want;
    const char *reason;
  } cases[] = {
      {12, 12, 60, 12, 0, 100, 0, 1, "rate resets between payment resets"},
      {12, 12, 12, 60, 0, 100, 0, 0, "every rate reset is a payment reset"},
      {18, 12, 12, 12, 0, 100, 0, 1, "first payment reset after the first rate reset"},
      {6, 12, 12, 12, 0, 100, 0, 1, "leads 6 months apart"},
      {12, 12, 12, 12, 1, 100, 0, 1, "a payment cap"},
      {12, 12, 12, 12, 0, 110, 0, 1, "a limit L other than 100"},
      {12, 12, 0, 12, 0, 100, 0, 0, "no payment reset period"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(cm_can_negam(deal, c.cap, 0, 0, c.pay_lead, c.rate_lead, c.pay_per, c.rate_per, c.l,
                           c.m),
              c.want)
        << c.reason;
}

TEST_F(PrepayCurves, AmortisationScheduleGetsAZeroHead) {
  deal->clock.issue_cdu_date = 20240101;
  sched_amort sap{2, cmo_alloc_vector<int32_t>(deal, 2), cmo_alloc_vector<double>(deal, 2)};
  sap.sa_dates[0] = 20240401;
  sap.sa_dates[1] = 20240501;
  sap.sa_amounts[0] = 10;
  sap.sa_amounts[1] = 20;
  mb block{};
  cm_mb_amort_sched_from_sap(deal, &block, &sap, 0);
  EXPECT_EQ(sap.sa_n, 4);
  EXPECT_EQ(sap.sa_dates[0], 20240201);
  EXPECT_EQ(sap.sa_dates[1], 20240301);
  EXPECT_EQ(block.hd.mb_amort_lastidx, 4);
  EXPECT_EQ(block.hd.mb_amort_vamounts[1], 0.0);
  EXPECT_EQ(block.hd.mb_amort_vamounts[2], 0.0);
  EXPECT_EQ(block.hd.mb_amort_vamounts[3], 10.0);
  cmo_release(deal, sap.sa_dates);
  cmo_release(deal, sap.sa_amounts);
}

// The make-CDU date: yyyymm01 from the variable's year and month (truncated toward zero), a value
// of 0 or less as it stands; 0 outside make-CDU mode, without the variable, and for a value whose
// date no 32-bit yyyymmdd holds.
TEST(MakeCduDate, FromTheYearAndMonthVariable) {
  const struct {
    uint8_t mode;
    bool has_var;
    double value;
    int32_t expected;
  } cases[] = {
      {0, true, 202103, 0},         {1, false, 0, 0},        {1, true, 202103, 20210301},
      {1, true, 202103.9, 20210301}, {1, true, 1, 101},      {1, true, 0.5, 0},
      {1, true, 0, 0},              {1, true, -5.7, -5},     {1, true, 1e12, 0},
  };
  for (const auto &c : cases) {
    OCMOMISC settings = zero_settings();
    OpenedDeal d;
    ASSERT_EQ(d.setup(&settings), 0) << d.msg();
    d.deal->run.makecdu_mode = c.mode;
    if (c.has_var) cm_addnew_symvar(d.deal, "#_MAKECDU_YYYYMM", c.value);
    EXPECT_EQ(cm_get_makecdu_cdu_date(d.deal), c.expected) << c.value << " mode " << int{c.mode};
  }
}

} // namespace
