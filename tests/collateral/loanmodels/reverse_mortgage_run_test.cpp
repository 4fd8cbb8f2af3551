// Reverse mortgages through the per-period loan callback: a HECM loan and a PVT loan run a few
// periods of set-up (code 0), period start (code 1), amortisation (code 24) and period end
// (code 13). The test plays the calculator's part of each period the way amortisation type 12
// asks for it: interest on the balance at the period's fractional gross rate, scheduled
// principal = the payment the model left in w_pmt less that interest, the balance less the
// scheduled principal; then the model closes the period. The amounts are worked out below.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "collateral/loanmodels/loan_cb_fixture.h"
#include "collateral/loanmodels/reverse_mortgage_end.h"
#include "collateral/loanmodels/reverse_mortgage_start.h"
#include "collateral/run/loancf_vects.h"
#include "deal/items/reverse_mortgage.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/runstate/groups.h"

namespace {

double smm_of_cpr(double cpr) { return 1.0 - std::pow(1.0 - cpr / 100.0, 1.0 / 12.0); }

// One loan with a reverse-mortgage record, a credit line that draws (a draw term and MAX_DRAW
// arm the engine's draws) at 12 CPR a month, and the loan's group keeping the eight vectors.
struct RmlDeal : LoanDeal {
  pirml *r = nullptr;
  std::vector<double> speeds{0, 12};
  double *interest = block_vector(&mb::mb_vinterest, 0);
  double *principal = block_vector(&mb::mb_vprincipal, 0);
  double *sched = block_vector(&mb::mb_vschedprincipal, 0);
  double *cash = block_vector(&mb::mb_vcashflow, 0);
  double *balance = block_vector(&mb::mb_vbalance, 0);
  double *gv[CMO_RML_NAMOUNTS] = {};

  RmlDeal(int32_t type, double bal) {
    r = static_cast<pirml *>(cm_malloc_pirmlp(&deal, &loan.pl, 0));
    r->pirml_type = type;
    loan.pl.pi_loanattrp = cmo_alloc_record<loanattr>(&deal);
    loan.pl.pi_loanattrp->la_draw_term = 360;
    loan.pl.pi_loanattrp->la_max_draw = 1;
    cfa.cfa_draw_type = CMO_PRP_CPR;
    cfa.cfa_draw_n_rates = 1;
    cfa.cfa_draw_vrates = speeds.data();
    f().w_balance = f().w_balance0 = bal;
    f().w_gross_rate = 6.0;
    f().w_gross_mrate = 0.005;
    f().w_coupon_type = 1;
    f().w_amort_type = 1;
    f().w_pmt_factor = 1.0;
    f().w_unit_factor = 1.0;
    f().w_user_1per_fcn = cm_mb_user_1per_fcn;
    f().w_user_cmop = &deal;
    f().w_user_pip = &loan.pl;
    for (int32_t k = 0; k < CMO_RML_NAMOUNTS; ++k) gv[k] = group_vector(grp(0).run.GP_vrml[k]);
  }
  ~RmlDeal() {
    cm_free_pirml(&deal, serv.cmpiserv_pirmlp);
    cmo_release(&deal, loan.pl.pi_loanattrp);
    cmo_release(&deal, loan.w.w_draw_ppcp);
    cmo_release(&deal, loan.w.w_draw_vec);
  }
  pirml_period_state &st() { return r->pirml_st; }
  // Set-up, then the period start of period p; the fractional gross rate is the one code 1 left.
  void start(int16_t p) {
    if (p == 1) {
      ASSERT_EQ(call(USER_1PER_FCN_INIT, 0), 0) << msg();
    }
    f().w_pmt_factor = 1.0; // the calculator's surviving share of the period starts at 1
    ASSERT_EQ(call(USER_1PER_FCN_CURPER_START, p), 0) << msg();
  }
  // The calculator's amortisation type 12 and the period end.
  void finish(int16_t p) {
    ASSERT_EQ(call(USER_1PER_FCN_CURPER_RML_AMORT, p), 0) << msg();
    const double b = f().w_balance;
    const double i = b * f().w_gross_mrate;
    const double s = f().w_pmt - i;
    interest[p] = i;
    sched[p] = principal[p] = s;
    cash[p] = i + s;
    balance[p] = f().w_balance = b - s;
    ASSERT_EQ(call(USER_1PER_FCN_CURPER_END, p), 0) << msg();
  }
  void define(const char *text) { ASSERT_EQ(dispatch(text), 0) << msg(); }
};

// A HECM loan of 100,000 at 6 % (0.5 % a month) with a maximum claim amount of 104,000, a
// principal limit of 60,000, an open line of 20,000 that grows at the note rate plus the MIP
// (growth rate -1), MIP 1.2 % (0.1 % a month), servicing 30 and a scheduled payment of 500 a
// period, draws of 12 CPR of the open line (basis 2) entering the balance at amortisation
// (no new-balance timing), term 4 periods, and a 25 % FHA put failure share.
//
// Period 1: MIP 100,000 x 0.001 = 100; g = 1.006; limits 60,360 and 20,120; the draw
// 20,000 x smm(12) grown by g; payment -(100 + 30 + 500 + draw); interest 500 is capitalised,
// the fees leave as negative interest. The balance stays below 98 % of 104,000 = 101,920.
// Period 2: the balance passes 101,920: 75 % of it is put (FHA_PUT), the 25 % that failed stays
// kept back, the amount scale, the limits and the maximum claim amount drop to a quarter.
// Period 3: no second put (the loan is past its one stratum); the payment and servicing are a
// quarter. Period 4: the term pays the rest off.
TEST(ReverseMortgageRun, HecmDrawsGrowsIsPutAndPaysOffAtTerm) {
  RmlDeal d(CMO_RML_HECM, 100000);
  pirml &r = *d.r;
  r.pirml_max_claim_amount = 104000;
  r.pirml_principal_limit = 60000;
  r.pirml_available_loc = 20000;
  r.pirml_growth_rate = CMO_RML_NO_GROWTH;
  r.pirml_mip_rate = 1.2;
  r.pirml_servicing_fee = 30;
  r.pirml_sched_pmt = 500;
  r.pirml_sched_pmt_term = 360;
  d.f().w_remterm = 4;
  d.cfa.cfa_draw_basis = 2;
  d.define("DEFINE STANDARDIZE RMTG_FHA_PUT_FAIL_PCT CONSTANT #FAIL = 25\n");
  const double rate = smm_of_cpr(12);

  d.start(1);
  EXPECT_EQ(d.f().w_amort_type, CMO_AMORT_REVERSE_MORTGAGE);
  EXPECT_EQ(d.f().w_def_type, CMO_DEF_NOACTIVITY);
  EXPECT_EQ(d.st().draws_enabled, 1);
  EXPECT_EQ(d.f().w_draw_mode, 0) << "the model raises the draw-rate code itself";
  EXPECT_DOUBLE_EQ(d.st().draw_amt, 20000 * rate);
  EXPECT_DOUBLE_EQ(d.st().mip_amt, 100);
  const double mr = d.f().w_gross_mrate;
  const double g = 1 + mr + 0.001;
  d.finish(1);
  const double draw1 = 20000 * rate * g;
  const double pmt1 = -(100 + 30 + 500 + draw1);
  const double bal1 = 100000 - (pmt1 - 100000 * mr);
  EXPECT_NEAR(d.st().principal_limit, 60000 * g, 1e-9);
  EXPECT_NEAR(d.st().available_loc, 20000 * g - draw1, 1e-9);
  EXPECT_NEAR(d.interest[1], -130, 1e-9) << "fees are the holder's negative interest";
  EXPECT_NEAR(d.principal[1], -(500 + draw1), 1e-9) << "draw and payment are negative principal";
  EXPECT_NEAR(d.cash[1], pmt1, 1e-9);
  EXPECT_NEAR(d.f().w_balance, bal1, 1e-9);
  EXPECT_LT(bal1, 101920);
  EXPECT_EQ(d.st().fha_put, 0);
  const double posted1[] = {100, 30, 500, draw1, 104000, 60000 * g, 20000 * g - draw1, 0};
  for (int32_t k = 0; k < CMO_RML_NAMOUNTS; ++k) EXPECT_NEAR(d.gv[k][1], posted1[k], 1e-9) << k;

  d.start(2);
  const double mr2 = d.f().w_gross_mrate;
  const double g2 = 1 + mr2 + 0.001;
  const double line2 = 20000 * g - draw1;
  const double draw2 = line2 * rate * g2;
  const double pmt2 = -(bal1 * 0.001 + 30 + 500 + draw2);
  d.finish(2);
  const double bal2 = bal1 - (pmt2 - bal1 * mr2);
  ASSERT_GT(bal2, 101920);
  EXPECT_NEAR(d.st().fha_put, bal2 * 0.75, 1e-6);
  EXPECT_NEAR(d.principal[2], -(500 + draw2) + bal2 * 0.75, 1e-6);
  EXPECT_NEAR(d.balance[2], bal2 * 0.25, 1e-6);
  EXPECT_NEAR(d.f().w_balance, bal2 * 0.25, 1e-6);
  EXPECT_DOUBLE_EQ(d.f().w_pmt_scale, 0.25);
  EXPECT_DOUBLE_EQ(d.st().kept_back_frac, 1.0) << "what the failed put left is all kept back";
  EXPECT_EQ(d.st().strata_idx, 1);
  EXPECT_DOUBLE_EQ(d.st().max_claim_amt, 26000);
  EXPECT_NEAR(d.st().principal_limit, 60000 * g * g2 * 0.25, 1e-6);
  EXPECT_NEAR(d.gv[CMO_RML_FHA_PUT][2], bal2 * 0.75, 1e-6);

  d.start(3);
  EXPECT_DOUBLE_EQ(d.st().sched_pmt, 125);
  EXPECT_DOUBLE_EQ(d.st().serv_amt, 7.5);
  d.finish(3);
  EXPECT_EQ(d.st().fha_put, 0) << "a loan is put once";
  EXPECT_GT(d.f().w_balance, 0);

  d.start(4);
  d.finish(4);
  EXPECT_EQ(d.f().w_balance, 0);
  EXPECT_EQ(d.balance[4], 0);
  EXPECT_DOUBLE_EQ(d.f().w_pmt_scale, 0);
}

// A PVT loan of 50,000 whose draws and scheduled payment enter the balance at the period's start
// (RMTG_NEW_BALANCE_TIMING 1): an initial period of 2 periods pays 1,000 a period and caps the
// draws at 300 in all; later the payment is 200; draws of 12 CPR of the maximum claim amount
// of 40,000 (basis 0), a line of 5,000 growing at 2.4 % a year (0.2 % a month), no MIP, no
// servicing; term 3. A PVT loan is never put.
TEST(ReverseMortgageRun, PvtInitialPeriodCapsAndStartOfPeriodBalance) {
  RmlDeal d(CMO_RML_PVT, 50000);
  pirml &r = *d.r;
  r.pirml_max_claim_amount = 40000; // below the balance: a HECM loan would be put
  r.pirml_principal_limit = CMO_RML_UNSET;
  r.pirml_available_loc = 5000;
  r.pirml_growth_rate = 2.4;
  r.pirml_sched_pmt = 200;
  r.pirml_sched_pmt_term = 360;
  r.pirml_init_per_len = 2;
  pirml_terms *init = cm_malloc_pirmlp(&d.deal, &d.loan.pl, 1);
  init->pirml_sched_pmt = 1000;
  init->pirml_available_loc = 300;
  d.f().w_remterm = 3;
  d.define("DEFINE STANDARDIZE RMTG_NEW_BALANCE_TIMING CONSTANT #T = 1\n");
  const double draw = 40000 * smm_of_cpr(12); // 423.8: above the initial cap of 300

  d.start(1);
  EXPECT_EQ(d.st().new_bal_timing, 1);
  EXPECT_DOUBLE_EQ(d.st().draw_amt, 300) << "the initial period's allowance caps the draw";
  EXPECT_DOUBLE_EQ(d.st().sched_pmt, 1000);
  EXPECT_DOUBLE_EQ(d.f().w_balance, 51300) << "the draw and payment entered at the start";
  EXPECT_EQ(d.st().init_draw_limit, 0);
  EXPECT_DOUBLE_EQ(d.st().available_loc, 4700);
  const double mr = d.f().w_gross_mrate;
  d.finish(1);
  EXPECT_DOUBLE_EQ(d.f().w_pmt, 0) << "no fees; the start amounts are already in the balance";
  EXPECT_NEAR(d.f().w_balance, 51300 * (1 + mr), 1e-9);
  EXPECT_NEAR(d.principal[1], -1300, 1e-9);
  EXPECT_NEAR(d.cash[1], -1300, 1e-9);
  EXPECT_NEAR(d.interest[1], 0, 1e-9);
  EXPECT_NEAR(d.st().available_loc, 4700 * 1.002, 1e-9);
  EXPECT_EQ(d.st().fha_put, 0);

  d.start(2);
  EXPECT_DOUBLE_EQ(d.st().draw_amt, 0) << "the initial allowance is used up";
  d.finish(2);
  d.start(3);
  EXPECT_DOUBLE_EQ(d.st().sched_pmt, 200);
  EXPECT_NEAR(d.st().draw_amt, draw, 1e-9) << "past the initial period only the line caps";
  const double before = d.f().w_balance;
  d.finish(3);
  EXPECT_NEAR(d.principal[3], -(200 + draw) + before * (1 + mr), 1e-6) << "paid off at the term";
  EXPECT_EQ(d.f().w_balance, 0);
  EXPECT_NEAR(d.gv[CMO_RML_DRAW_AMT][1] + d.gv[CMO_RML_DRAW_AMT][3], 300 + draw, 1e-9);
}

// The maximum-claim strata of a HECM loan: crossing two strata at once puts both, and the
// maximum claim amount then averages only the stratum left; without their weights it is 0.
TEST(ReverseMortgageRun, StrataArePutInOrderAndLeaveTheirMean) {
  RmlDeal d(CMO_RML_HECM, 100000);
  pirml &r = *d.r;
  double values[] = {90000, 100000, 200000};
  double weights[] = {0.2, 0.3, 0.5};
  cmo_loan_strat strat{3, values, weights};
  r.pirml_strat = &strat;
  r.pirml_max_claim_amount = 170000; // the strata's mean, as the parser leaves it
  ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << d.msg();
  d.f().w_per = 1;
  cm_rml_handle_force_prepay(&d.deal, &d.loan.pl, &d.loan.block, &d.loan.w);
  EXPECT_EQ(d.st().strata_idx, 2) << "98,000 and 88,200 are both reached";
  EXPECT_DOUBLE_EQ(d.f().w_balance, 50000) << "half the loan's weight is put";
  EXPECT_DOUBLE_EQ(d.st().fha_put, 50000);
  EXPECT_DOUBLE_EQ(cm_rml_cur_max_claim_amt(&d.deal, &d.loan.pl, &d.loan.w, r, d.st()),
                   200000 * 0.5);
  weights[2] = 0;
  EXPECT_EQ(cm_rml_cur_max_claim_amt(&d.deal, &d.loan.pl, &d.loan.w, r, d.st()), 0);
  r.pirml_strat = nullptr;
}

// The group, subset groups and per-loan vectors at the period end: a group past its last
// period, or a run that keeps no group totals, takes nothing, while the per-loan vectors still
// hold the period's values; a plain subset group takes by the loan's membership code (1 all
// eight, 2 the five flows, 3 the three levels) and a band strip its share of all eight.
TEST(ReverseMortgageRun, PostingsFollowGroupsAndMemberships) {
  struct Case {
    int32_t last_per, run_kind;
    bool group_takes;
  } cases[] = {{0, 0, true}, {1, 0, false}, {0, 2, false}};
  for (const Case &c : cases) {
    RmlDeal d(CMO_RML_PVT, 1000);
    d.r->pirml_servicing_fee = 10;
    d.r->pirml_max_claim_amount = 5000;
    d.r->pirml_available_loc = 700;
    d.r->pirml_sched_pmt_term = 0;
    d.start(1);
    d.start(2);
    cm_alloc_loancf_vects_mbp(&d.deal, nullptr, nullptr, 0, 0);
    cmo_loancf_vects &lv = *cm_collat_run(&d.deal).ovrd.loancf;
    for (std::vector<double> &v : lv.rml) v.assign(CMO_LOANCF_VECTSIZE, 0.0);
    d.grp(0).gp_stl_per = c.last_per;
    d.m().wad_run_kind = c.run_kind;
    d.finish(2);
    const double expect = c.group_takes ? 10 : 0;
    EXPECT_DOUBLE_EQ(d.gv[CMO_RML_SERV_AMT][2], expect) << c.last_per << c.run_kind;
    EXPECT_DOUBLE_EQ(lv.rml[CMO_RML_SERV_AMT][2], 10);
    EXPECT_DOUBLE_EQ(lv.rml[CMO_RML_MAX_CLAIM_AMT][2], 5000);
  }
}

TEST(ReverseMortgageRun, SubsetGroupsTakeByMembership) {
  struct SubsetRml : SubsetLoanDeal {
    pirml *r = static_cast<pirml *>(cm_malloc_pirmlp(&deal, &loan.pl, 0));
    ~SubsetRml() { cm_free_pirml(&deal, serv.cmpiserv_pirmlp); }
  } d;
  d.r->pirml_type = CMO_RML_PVT;
  d.r->pirml_servicing_fee = 10;
  d.r->pirml_max_claim_amount = 5000;
  d.f().w_balance = 1000;
  d.f().w_remterm = 24;
  d.f().w_pmt_factor = 1.0;
  double *v[7][CMO_RML_NAMOUNTS] = {};
  for (int32_t no = 0; no <= 6; ++no)
    for (int32_t k = 0; k < CMO_RML_NAMOUNTS; ++k) v[no][k] = d.group_vector(d.grp(no).run.GP_vrml[k]);
  ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << d.msg();
  ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_START, 1), 0) << d.msg();
  ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_END, 1), 0) << d.msg();
  struct Case {
    int32_t no;
    double serv, mca;
  } cases[] = {
      {0, 10, 5000},      // the loan's group
      {2, 10, 5000},      // code 1: all eight
      {3, 10, 0},         // code 2: the flows only
      {4, 0, 5000},       // code 3: the levels only
      {5, 0, 0},          // code 0: not a member
      {6, 7, 3500},       // band strip at the loan's band-2 fraction 0.7
  };
  for (const Case &c : cases) {
    EXPECT_DOUBLE_EQ(v[c.no][CMO_RML_SERV_AMT][1], c.serv) << c.no;
    EXPECT_DOUBLE_EQ(v[c.no][CMO_RML_MAX_CLAIM_AMT][1], c.mca) << c.no;
  }
}

} // namespace
