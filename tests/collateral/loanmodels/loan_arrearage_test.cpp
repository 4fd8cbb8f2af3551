// The arrears of a loan (ARREARAGE) through the per-period loan callback: prepared at set-up
// (code 0) and run at each period end (code 13), where what they pay joins the loan's interest
// and cash flow; the amounts are hand-computed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "collateral/loanmodels/loan_arrearage.h"
#include "collateral/loanmodels/loan_cb_fixture.h"
#include "deal/items/arrearage_pipe.h"

namespace {

// Arrears of 1,200 paying 100 a period over 12 periods (pay base 50) on a loan that prepays
// 1 percent a period and does not default.
struct ArrearsDeal : LoanDeal {
  cmpiserv_arrearage *arr = cmo_alloc_record<cmpiserv_arrearage>(&deal);
  double *interest = block_vector(&mb::mb_vinterest, 5);
  double *cash = block_vector(&mb::mb_vcashflow, 20);
  double *deferred = block_vector(&mb::mb_vdeferint, 0);
  ArrearsDeal() {
    arr->arr_curbal = 1200;
    arr->arr_curpmt = 100;
    arr->arr_orig_pi = 50;
    arr->arr_remterm = 12;
    serv.cmpiserv_arrearagep = arr;
    f().w_balance = 1000;
    m().wad_prevbal = 1000;
  }
  ~ArrearsDeal() {
    cm_free_arrearage_pipe(&deal, arr);
    cmo_release(&deal, arr);
    serv.cmpiserv_arrearagep = nullptr;
  }
  // The loan defaults instead of prepaying, with a recovery lag of 2 and severity 0.4.
  void defaulting() {
    f().w_prp_type = 0;
    f().w_def_type = 1;
    f().w_rec_lag = 2;
    f().w_def_unit = 1;
    f().w_severity = 0.4;
  }
  int end(int16_t per, double smm, double mdr) {
    f().w_smm = smm;
    f().w_mdr = mdr;
    return call(USER_1PER_FCN_CURPER_END, per);
  }
};

// Each period pays 100 on the surviving part and prepays 1 percent of the survivors' balance:
// period 1 pays 100 + 11 (balance 1,100 x 0.99 left), period 2 pays 99 + 9.9 (980.1 left).
// A period is computed once.
TEST(Arrears, PaymentsAndPrepayments) {
  ArrearsDeal d;
  ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << d.msg();
  ASSERT_EQ(d.end(1, 0.01, 0), 0) << d.msg();
  EXPECT_DOUBLE_EQ(d.arr->arr_sched_pmt, 100);
  EXPECT_DOUBLE_EQ(d.arr->arr_prep_pmt, 11);
  EXPECT_DOUBLE_EQ(d.arr->arr_cur_bal, 1089);
  EXPECT_DOUBLE_EQ(d.interest[1], 5 + 111);
  EXPECT_DOUBLE_EQ(d.cash[1], 20 + 111);
  EXPECT_DOUBLE_EQ(d.deferred[1], 111);
  ASSERT_EQ(d.end(2, 0.01, 0), 0) << d.msg();
  EXPECT_DOUBLE_EQ(d.arr->arr_sched_pmt, 99);
  EXPECT_NEAR(d.arr->arr_prep_pmt, 9.9, 1e-12);
  EXPECT_NEAR(d.arr->arr_cur_bal, 980.1, 1e-9);
  EXPECT_NEAR(d.arr->arr_tot_pmt, 108.9, 1e-12);
  cm_calc_arr_cfs(&d.deal, &d.loan.pl, d.arr, 2, 0.5, 0, 0, 0);
  EXPECT_NEAR(d.arr->arr_cur_bal, 980.1, 1e-9) << "period 2 is not computed twice";
}

// Defaults of 10 percent in period 1 with a recovery lag of 2 and severity 0.4: the defaulted
// part waits in the pipeline (its 120 still counted in the arrears' balance) and is liquidated in
// period 3, recovering 120 - 1,200 x 0.4 x 0.1 = 72. The loan's term reaches the arrears' term.
TEST(Arrears, DefaultsWaitForTheirLiquidation) {
  ArrearsDeal d;
  d.defaulting();
  d.f().w_remterm = 6;
  ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << d.msg();
  EXPECT_EQ(d.f().w_remterm, 12);
  EXPECT_DOUBLE_EQ(d.f().w_old_remterm, 6);
  ASSERT_EQ(d.end(1, 0, 0.1), 0) << d.msg();
  EXPECT_DOUBLE_EQ(d.arr->arr_sched_pmt, 90);
  EXPECT_DOUBLE_EQ(d.arr->arr_pipe_bal, 120);
  EXPECT_DOUBLE_EQ(d.arr->arr_cur_bal, 1100 * 0.9 + 120);
  ASSERT_EQ(d.end(2, 0, 0), 0) << d.msg();
  EXPECT_DOUBLE_EQ(d.arr->arr_cur_bal, 1000 * 0.9 + 120);
  EXPECT_DOUBLE_EQ(d.arr->arr_recover, 0);
  ASSERT_EQ(d.end(3, 0, 0), 0) << d.msg();
  EXPECT_DOUBLE_EQ(d.arr->arr_liquidate, 120);
  EXPECT_DOUBLE_EQ(d.arr->arr_recover, 72);
  EXPECT_DOUBLE_EQ(d.arr->arr_cur_bal, 900 * 0.9);
  EXPECT_DOUBLE_EQ(d.arr->arr_tot_pmt, 90 + 72);
  EXPECT_DOUBLE_EQ(d.arr->arr_pipe_frac, 0);
}

// The arrears take their severity from the calculator's severity kind: a fraction for kinds 0
// and 1, none for the loss-amount kind 2 and all for the recovery-amount kinds 3 and 4, so the
// liquidation of 120 in period 3 recovers 120 - 1,200 x severity x 0.1.
TEST(Arrears, SeverityFollowsTheCalculatorsSeverityKind) {
  const struct {
    uint32_t kind;
    double recover;
  } cases[] = {{0, 72}, {1, 72}, {2, 120}, {3, 0}, {4, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.kind);
    ArrearsDeal d;
    d.defaulting();
    d.f().w_def_unit = c.kind;
    ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << d.msg();
    ASSERT_EQ(d.end(1, 0, 0.1), 0) << d.msg();
    ASSERT_EQ(d.end(2, 0, 0), 0) << d.msg();
    ASSERT_EQ(d.end(3, 0, 0), 0) << d.msg();
    EXPECT_DOUBLE_EQ(d.arr->arr_liquidate, 120);
    EXPECT_NEAR(d.arr->arr_recover, c.recover, 1e-9);
  }
}

// With the payment copy the defaulted arrears keep paying the arrears' 100 a period on their
// share of 0.1 while they wait: 10 a period, so the pipeline holds 1,100 x 0.1 after period 1
// and 1,000 x 0.1 after period 2, and the liquidation in period 3 takes 100 and recovers
// 100 - 1,200 x 0.4 x 0.1 = 52.
TEST(Arrears, DefaultedArrearsPayTheCopiedSchedule) {
  ArrearsDeal d;
  d.defaulting();
  d.f().w_arr_pmt_copy = 1;
  ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << d.msg();
  struct Step {
    double mdr, sched, pipe, cur_bal, liquidate, recover;
  };
  const Step steps[] = {
      {0.1, 90 + 10, 110, 1100 * 0.9 + 110, 0, 0},
      {0, 90 + 10, 100, 1000 * 0.9 + 100, 0, 0},
      {0, 90, 0, 900 * 0.9, 100, 52},
  };
  int16_t per = 0;
  for (const Step &s : steps) {
    ASSERT_EQ(d.end(++per, 0, s.mdr), 0) << d.msg();
    SCOPED_TRACE(per);
    EXPECT_DOUBLE_EQ(d.arr->arr_sched_pmt, s.sched);
    EXPECT_DOUBLE_EQ(d.arr->arr_pipe_bal, s.pipe);
    EXPECT_DOUBLE_EQ(d.arr->arr_cur_bal, s.cur_bal);
    EXPECT_DOUBLE_EQ(d.arr->arr_liquidate, s.liquidate);
    EXPECT_DOUBLE_EQ(d.arr->arr_recover, s.recover);
  }
}

// Under the deal's override the arrears pay their given 100 on their given 1,200 in every
// period, repeated calls included, and none of the run's bookkeeping moves.
TEST(Arrears, OverridePaysTheGivenSchedule) {
  ArrearsDeal d;
  d.deal.run.arrearage_override = 1;
  ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << d.msg();
  for (int16_t per : {1, 2, 2}) {
    ASSERT_EQ(d.end(per, 0.01, 0), 0) << d.msg();
    EXPECT_DOUBLE_EQ(d.arr->arr_tot_pmt, 100) << per;
    EXPECT_DOUBLE_EQ(d.arr->arr_sched_pmt, 100) << per;
    EXPECT_DOUBLE_EQ(d.arr->arr_cur_bal, 1200) << per;
  }
  EXPECT_DOUBLE_EQ(d.interest[1], 5 + 100);
  EXPECT_EQ(d.arr->arr_last_per, 0);
  EXPECT_DOUBLE_EQ(d.arr->arr_prep_pmt, 0);
}

// At the arrears' term the whole balance is paid; a paid-off loan whose arrears still run stays
// alive for them; a recovery lag beyond 60 months is refused.
TEST(Arrears, TermPaidOffLoanAndLongLag) {
  ArrearsDeal d;
  d.f().w_prp_type = 0;
  d.arr->arr_remterm = 2;
  ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << d.msg();
  ASSERT_EQ(d.end(1, 0, 0), 0) << d.msg();
  d.f().w_balance = 0;
  ASSERT_EQ(d.end(2, 0, 0), 0) << d.msg();
  EXPECT_DOUBLE_EQ(d.f().w_balance, 1e-10) << "arrears of 1,100 were still running";
  EXPECT_DOUBLE_EQ(d.arr->arr_sched_pmt, 1100);
  EXPECT_DOUBLE_EQ(d.arr->arr_cur_bal, 0);

  ArrearsDeal lagged;
  lagged.f().w_def_type = 1;
  lagged.f().w_rec_lag = 61;
  EXPECT_NE(lagged.call(USER_1PER_FCN_INIT, 0), 0);
  EXPECT_THAT(lagged.msg(), ::testing::StartsWith("For deal DEFDEAL recovery lag may not exceed "
                                                  "60 months on assets with arrearage"));
}

} // namespace
