// The scenario's cash-flow adjustments of a loan period (codes 20, 25, 26 and 29) and the
// period end's cash reduction, interest reduction and adjustment postings, on one loan with
// hand-computed amounts.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "collateral/loanmodels/gross_serv_fractions.h"
#include "collateral/loanmodels/loan_cb_fixture.h"
#include "collateral/run/loancf_vects.h"
#include "deal/runstate/collat_run_fields.h"
#include "expr/parseval.h"
#include "parser/front/expr_prepare.h"
#include "parser/tranches/group_declarations.h"

namespace {

constexpr int32_t kWholeLoan = 2;

// A loan of balance 1,000 (original 2,000, payment 50, 0.8 of it outstanding on a performing
// fraction of 0.5) with 300 of principal available after its scheduled principal.
struct AdjDeal : LoanDeal {
  std::vector<std::vector<double>> fracs;
  AdjDeal() {
    deal.run.deal_category = kWholeLoan;
    f().w_balance = 1000;
    f().w_orig_bal = 2000;
    f().w_pmt = 50;
    f().w_pmt_scale = 0.8;
    f().w_perf_frac = 0.5;
    m().wad_sched_bal = 300;
  }
  // Adjustment `kind` with the one fraction `frac` for every period, of basis `basis`.
  void adjust(int32_t kind, double frac, int32_t basis) {
    std::vector<double> &v = fracs.emplace_back(2, frac);
    cfa.cfa_v_cfadj[kind] = {1, v.data(), basis};
  }
};

// Amounts by basis: 1 the balance, 2 the original balance times the share outstanding, 3 the
// original balance, 4 none (the period end fills it), 5 the payment. The loss joins the balance
// reduction within the principal available, and only in a loan-level deal; an ADDL_BALRED
// formula comes first.
TEST(CashFlowAdjustments, PeriodAmountsAndTheBalanceReduction) {
  struct Case {
    const char *why;
    int32_t kind, basis;
    double frac;
    bool whole_loan;
    const char *balred;
    double amount, reduction;
  } cases[] = {
      {"loss on the balance", OCMOCFADJ_ADDL_LOSS, 1, 0.01, true, nullptr, 10, 10},
      {"loss in a deal that is not loan-level", OCMOCFADJ_ADDL_LOSS, 1, 0.01, false, nullptr, 0, 0},
      {"loss beyond the principal available", OCMOCFADJ_ADDL_LOSS, 1, 0.5, true, nullptr, 300, 300},
      {"ADDL_BALRED 500 takes the 300 available, none left for the loss", OCMOCFADJ_ADDL_LOSS, 1,
       0.01, true, "500", 0, 300},
      {"principal on basis 2: 2,000 x 0.8 / 0.5", OCMOCFADJ_ADDL_PRINC, 2, 0.1, true, nullptr, 320, 0},
      {"principal on basis 3", OCMOCFADJ_ADDL_PRINC, 3, 0.1, true, nullptr, 200, 0},
      {"miscellaneous interest on basis 4 waits for the period end", OCMOCFADJ_ADDL_MISCINT, 4,
       0.1, true, nullptr, 0, 0},
      {"miscellaneous interest on the payment", OCMOCFADJ_ADDL_MISCINT, 5, 0.1, false, nullptr, 5, 0},
      {"an unknown basis", OCMOCFADJ_ADDL_ADVANCE, 9, 0.1, true, nullptr, 0, 0},
  };
  for (const Case &c : cases) {
    AdjDeal d;
    if (!c.whole_loan) d.deal.run.deal_category = 0;
    d.adjust(c.kind, c.frac, c.basis);
    exprp e = c.balred ? cm_pars_expr_str(&d.deal, c.balred) : nullptr;
    d.serv.cmpiserv_expr_addl_balred = e;
    ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_PRINC_ADJ, 3), 0) << d.msg();
    EXPECT_DOUBLE_EQ(d.m().wad_cfadj[c.kind], c.amount) << c.why;
    EXPECT_DOUBLE_EQ(d.m().wad_liq_add, c.reduction) << c.why;
    EXPECT_DOUBLE_EQ(d.m().wad_addl_balred, c.reduction) << c.why;
    d.serv.cmpiserv_expr_addl_balred = nullptr;
    if (e) free_expr_unlink(e);
  }
}

// A negative ADDL_FORB recovers forborne balance: -1000.5 re-bases on the period's forborne 200
// and recovers 0.5 of it; a later -0.25 acts on the kept base; -3 on a base of 100 recovers no
// more than the 100 forborne. A positive one is limited to the principal available and joins
// the reduction only with forbearance treated as loss.
TEST(CashFlowAdjustments, ForbearanceAdjustments) {
  AdjDeal d;
  d.adjust(OCMOCFADJ_ADDL_FORB, -1000.5, 1);
  d.m().wad_prev_forb_accum = 200;
  ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_PRINC_ADJ, 3), 0) << d.msg();
  EXPECT_DOUBLE_EQ(d.m().wad_adj_base, 200);
  EXPECT_DOUBLE_EQ(d.m().wad_cfadj[OCMOCFADJ_ADDL_FORB], -100);
  d.fracs.back()[1] = -0.25;
  ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_PRINC_ADJ, 4), 0) << d.msg();
  EXPECT_DOUBLE_EQ(d.m().wad_cfadj[OCMOCFADJ_ADDL_FORB], -50);
  d.fracs.back()[1] = -3.0;
  d.m().wad_prev_forb_accum = d.m().wad_adj_base = 100;
  ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_PRINC_ADJ, 5), 0) << d.msg();
  EXPECT_DOUBLE_EQ(d.m().wad_cfadj[OCMOCFADJ_ADDL_FORB], -100);
  EXPECT_DOUBLE_EQ(d.m().wad_liq_add, 0) << "a recovery reduces nothing";
  d.fracs.back()[1] = 0.5; // 500 of the balance, 300 available
  for (uint8_t mode : {1, 2}) {
    d.f().w_cb_on[0] = mode;
    ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_PRINC_ADJ, 6), 0) << d.msg();
    EXPECT_DOUBLE_EQ(d.m().wad_cfadj[OCMOCFADJ_ADDL_FORB], 300) << int(mode);
    EXPECT_DOUBLE_EQ(d.m().wad_liq_add, mode == 1 ? 300 : 0) << int(mode);
    EXPECT_DOUBLE_EQ(d.m().wad_addl_balred_forb, mode == 1 ? 300 : 0) << int(mode);
  }
}

// Code 25 takes the loss share out of the reduction beyond the loss, the additional payment,
// the amounts of basis 1 and 2 and a forbearance recovery; advances and the other bases stay.
// The reduction is limited again to the principal the calculator hands in.
TEST(CashFlowAdjustments, LossShareReducesTheAdjustments) {
  struct Case {
    double share, principal;
    double loss, reduction, addl_pmt, forb;
  } cases[] = {
      {1.0, 100, 0, 0, 0, 0},   // all of it lost
      {0.5, 12, 2, 12, 4, -20}, // reduction 20 x 0.5 = 10, then the loss 5 within the 2 left
  };
  for (const Case &c : cases) {
    AdjDeal d;
    d.adjust(OCMOCFADJ_ADDL_LOSS, 0.01, 1);
    d.adjust(OCMOCFADJ_ADDL_MISCINT, 0.1, 5);
    d.adjust(OCMOCFADJ_ADDL_PRINC, 0.01, 3);
    d.adjust(OCMOCFADJ_ADDL_ADVANCE, 0.01, 1);
    double *a = d.m().wad_cfadj;
    a[OCMOCFADJ_ADDL_LOSS] = 10;
    a[OCMOCFADJ_ADDL_MISCINT] = 5;
    a[OCMOCFADJ_ADDL_PRINC] = 20;
    a[OCMOCFADJ_ADDL_FORB] = -40;
    a[OCMOCFADJ_ADDL_ADVANCE] = 7;
    d.m().wad_liq_add = 30;
    d.m().wad_addl_pmt = 8;
    double io[2] = {c.share, c.principal};
    ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_CFADJ_REDUCE, 3, io), 0) << d.msg();
    EXPECT_DOUBLE_EQ(a[OCMOCFADJ_ADDL_LOSS], c.loss) << c.share;
    EXPECT_DOUBLE_EQ(d.m().wad_liq_add, c.reduction) << c.share;
    EXPECT_DOUBLE_EQ(d.m().wad_addl_pmt, c.addl_pmt) << c.share;
    EXPECT_DOUBLE_EQ(a[OCMOCFADJ_ADDL_FORB], c.forb) << c.share;
    EXPECT_DOUBLE_EQ(a[OCMOCFADJ_ADDL_MISCINT], 5) << "basis 5 stays";
    EXPECT_DOUBLE_EQ(a[OCMOCFADJ_ADDL_PRINC], 20) << "basis 3 stays";
    EXPECT_DOUBLE_EQ(a[OCMOCFADJ_ADDL_ADVANCE], 7) << "advances stay";
  }
}

// Code 29 rescales the amounts of basis 5 only; code 26 gives 1, 1, 1, 0, 1 without recovery
// vectors, the scenario's fraction for all five with one, each kind's own where it has one.
TEST(CashFlowAdjustments, PaymentScaleAndForbearanceRecovery) {
  AdjDeal d;
  d.adjust(OCMOCFADJ_ADDL_MISCINT, 0.1, 5);
  d.adjust(OCMOCFADJ_ADDL_PRINC, 0.1, 1);
  d.m().wad_cfadj[OCMOCFADJ_ADDL_MISCINT] = 5;
  d.m().wad_cfadj[OCMOCFADJ_ADDL_PRINC] = 100;
  double scale = 0;
  ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_CFADJ_SCALE, 3, &scale), 0) << d.msg();
  EXPECT_DOUBLE_EQ(d.m().wad_cfadj[OCMOCFADJ_ADDL_MISCINT], 0);
  EXPECT_DOUBLE_EQ(d.m().wad_cfadj[OCMOCFADJ_ADDL_PRINC], 100);

  double io[5] = {-1, 1, 1, 0, 1};
  ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_FORB_RECOV, 3, io), 0) << d.msg();
  EXPECT_THAT(io, ::testing::ElementsAre(1, 1, 1, 0, 1));
  std::vector<double> all{0, 0.3}, prepaid{0, 0.6};
  d.cfa.cfa_forb_recov = {1, all.data()};
  cfaforb_recov_rec prepaid_rec{1, prepaid.data()};
  cfaforb_recov_rec *kinds[3] = {nullptr, &prepaid_rec, nullptr};
  d.cfa.cfa_v_addl_forb_recovp = kinds;
  ASSERT_EQ(d.call(USER_1PER_FCN_CURPER_FORB_RECOV, 3, io), 0) << d.msg();
  EXPECT_THAT(io, ::testing::ElementsAre(0.3, 0.6, 0.3, 0.3, 0.3));
  d.cfa.cfa_v_addl_forb_recovp = nullptr;
}

// A period-end deal: interest 10, servicing 1, scheduled principal 100 (20 of it the additional
// payment's) and cash flow 200 in every period.
struct EndDeal : LoanDeal {
  std::vector<double> frac{0, 0};
  double *interest = block_vector(&mb::mb_vinterest, 10);
  double *cash = block_vector(&mb::mb_vcashflow, 200);
  double *sched = block_vector(&mb::mb_vschedprincipal, 100);
  double *serv_fee = block_vector(&mb::mb_vservfeeamt, 1);
  EndDeal() { m().wad_addl_pmt_parts[1] = 20; }
  int end(int16_t per) { return call(USER_1PER_FCN_CURPER_END, per); }
  // The per-loan vectors a host's pool callback would read.
  cmo_loancf_vects &loan_vectors() {
    cm_alloc_loancf_vects_mbp(&deal, nullptr, nullptr, 0, 0);
    return *cm_collat_run(&deal).ovrd.loancf;
  }
};

// The cash reduction takes its share of interest, servicing and the scheduled principal that
// is not the additional payment's off the cash flow (the interest and principal stay) and posts
// it in the loan's group; the share is held to 0..1.
TEST(PeriodEndReductions, CashReduction) {
  struct Case {
    double frac, cut;
  } cases[] = {{0.1, 1.1 + 8}, {1.5, 11 + 80}, {-0.2, 0}};
  for (const Case &c : cases) {
    EndDeal d;
    d.frac[1] = c.frac;
    d.cfa.cfa_cash_reduce_nfrac = 1;
    d.cfa.cfa_cash_reduce_vfrac = d.frac.data();
    double *posted = d.group_vector(d.grp(0).run.GP_vcash_reduction);
    ASSERT_EQ(d.end(3), 0) << d.msg();
    EXPECT_DOUBLE_EQ(d.cash[3], 200 - c.cut) << c.frac;
    EXPECT_DOUBLE_EQ(posted[3], c.cut) << c.frac;
    EXPECT_DOUBLE_EQ(d.interest[3], 10) << c.frac;
    EXPECT_DOUBLE_EQ(d.sched[3], 100) << c.frac;
  }
}

// Coupon 6, servicing 0.5: a reduction of 1 takes 1 / 5.5 of the interest; 7 is cut to the net
// rate 5.5 and takes all of it. The kept net rate falls with it, never below -0.5.
TEST(PeriodEndReductions, InterestReduction) {
  struct Case {
    double rate, net_rate_before, cut, net_rate_after;
  } cases[] = {{1.0, 5.5, 10, 4.5}, {7.0, 5.5, 55, 0}, {7.0, 2.0, 55, -0.5}};
  for (const Case &c : cases) {
    EndDeal d;
    d.interest[3] = 55;
    d.f().w_gross_rate = 6.0;
    d.f().w_serv_rate = 0.5;
    d.f().w_gross_mrate = 6.0 / 1200;
    d.f().w_serv_mrate = 0.5 / 1200;
    d.f().w_rec_coupons = 1;
    double *net = d.block_vector(&mb::mb_vcoupon, c.net_rate_before);
    d.frac[1] = c.rate;
    d.cfa.cfa_int_reduce_nrate = 1;
    d.cfa.cfa_int_reduce_vrate = d.frac.data();
    double *posted = d.group_vector(d.grp(0).run.GP_vint_reduction);
    ASSERT_EQ(d.end(3), 0) << d.msg();
    EXPECT_NEAR(d.interest[3], 55 - c.cut, 1e-9) << c.rate;
    EXPECT_NEAR(d.cash[3], 200 - c.cut, 1e-9) << c.rate;
    EXPECT_NEAR(posted[3], c.cut, 1e-9) << c.rate;
    EXPECT_DOUBLE_EQ(d.m().wad_addl_pmt_parts[0], std::min(c.rate, 5.5)) << c.rate;
    EXPECT_NEAR(net[3], c.net_rate_after, 1e-12) << c.rate;
  }
  EndDeal d;
  EXPECT_EQ(cm_calc_cfa_int_reduce_rate(&d.deal, &d.cfa, &d.loan.pl, &d.loan.block, &d.loan.w, 3,
                                        nullptr),
            0.0)
      << "no reduction vector";
}

// Miscellaneous interest of the interest basis (0.05 of 40) joins interest and cash flow and is
// posted with the period's other amounts into the loan's group; a loan that ended in the period,
// or a group past its redemption period, takes no postings; a loan without adjustments nothing.
// The loan's own per-loan vector stores the amount whatever the group takes, in place of what an
// earlier loan left there; a loan without adjustments leaves it alone.
TEST(PeriodEndReductions, AdjustmentAmountsIntoInterestAndTheGroup) {
  struct Case {
    const char *why;
    uint8_t calls;
    int32_t status, redeemed, per;
    double interest, posted, stored;
  } cases[] = {
      {"posted", 4, 0, 0, 3, 42, 2, 2},
      {"up to the group's redemption period", 4, 0, 12, 12, 42, 2, 2},
      {"after the group's redemption period", 4, 0, 12, 13, 42, 0, 2},
      {"the loan's cash flow ended", 4, 2, 0, 3, 42, 0, 2},
      {"no adjustments armed: the pool's projection empties the vectors", 0, 0, 0, 3, 40, 0, 9},
  };
  for (const Case &c : cases) {
    EndDeal d;
    cmo_loancf_vects &loan = d.loan_vectors();
    loan.cfadj[OCMOCFADJ_ADDL_MISCINT][c.per] = 9; // what an earlier loan left
    d.interest[c.per] = 40;
    d.serv_fee[c.per] = 0;
    d.frac[1] = 0.05;
    d.cfa.cfa_v_cfadj[OCMOCFADJ_ADDL_MISCINT] = {1, d.frac.data(), 4};
    d.f().w_cb_flags = c.calls;
    d.m().wad_per_result = c.status;
    d.grp(0).gp_stl_per = c.redeemed;
    double *posted = d.group_vector(d.grp(0).GP_vloancb[OCMOCFADJ_ADDL_MISCINT]);
    ASSERT_EQ(d.end(static_cast<int16_t>(c.per)), 0) << d.msg();
    EXPECT_DOUBLE_EQ(d.interest[c.per], c.interest) << c.why;
    EXPECT_DOUBLE_EQ(d.cash[c.per], 200 + c.interest - 40) << c.why;
    EXPECT_DOUBLE_EQ(posted[c.per], c.posted) << c.why;
    EXPECT_DOUBLE_EQ(loan.cfadj[OCMOCFADJ_ADDL_MISCINT][c.per], c.stored) << c.why;
    EXPECT_DOUBLE_EQ(loan.cfadj[OCMOCFADJ_ADDL_PRINC][c.per], 0.0) << c.why;
  }
}

// The loan's subset groups take the adjustment amounts by its membership: group 2's formula
// holds, group 3's does not. The loan had no internal block, so the list made for the walk goes
// with it.
TEST(PeriodEndReductions, AdjustmentsOfSubsetGroups) {
  EndDeal d;
  d.interest[3] = 40;
  d.serv_fee[3] = 0;
  d.frac[1] = 0.05;
  d.cfa.cfa_v_cfadj[OCMOCFADJ_ADDL_MISCINT] = {1, d.frac.data(), 4};
  d.f().w_cb_flags = 4;
  double *in[2] = {};
  for (int32_t no : {2, 3}) {
    group *s = d.add_group(no, "", CMO_GROUP_SUBSET);
    s->gp_formula = cm_pars_expr_str(&d.deal, no == 2 ? "1" : "0");
    cm_addto_vsubsetgroups(&d.deal, &d.grp(0), no);
    in[no - 2] = d.group_vector(s->GP_vloancb[OCMOCFADJ_ADDL_MISCINT]);
  }
  d.deal.grp.cmo_nsubset_groups = 2;
  ASSERT_EQ(d.end(3), 0) << d.msg();
  EXPECT_DOUBLE_EQ(in[0][3], 2);
  EXPECT_DOUBLE_EQ(in[1][3], 0);
  EXPECT_EQ(d.loan.pl.pi_internalp, nullptr);
}

} // namespace
