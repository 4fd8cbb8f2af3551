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
    m().wad_beg_bal = 1000;
  }
  ~ArrearsDeal() {
    cm_free_arrearage_pipe(&deal, arr);
    cmo_release(&deal, arr);
    serv.cmpiserv_arrearagep = nullptr;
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
  d.f().w_prp_type = 0;
  d.f().w_def_type = 1;
  d.f().w_rec_lag = 2;
  d.f().w_sev_type = 1;
  d.f().w_severity = 0.4;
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
