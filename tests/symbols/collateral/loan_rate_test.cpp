// Tests of the loan's coupon rate in and out of a run, its age at parse, its optimal interest,
// the pre-modification ARM rates and the scheduled-amortisation codes.
#include "symbols/collateral/loan_rate.h"

#include <gtest/gtest.h>

#include "deal/items/pool_record.h"
#include "parser/collateral/cur_age_at_pars.h"
#include "symbols/collateral/loan_fixture.h"

namespace {

// The last two arguments of cm_eval_pool_rate ask for the gross rate and for the terms before
// modification. Null block and work pointers make it read the pool record.
TEST(LoanRate, OutsideARunFromThePoolRecord) {
  LoanDeal l;
  l.pip->pi_wac = CMO_PI_UNSET_DBL;
  l.pip->pi_servfee = 0.25;
  EXPECT_EQ(cm_eval_pool_rate(&l.deal, l.pip, nullptr, nullptr, 0, 0), 0);
  // The call writes to the pool record, so evaluating a rate is not free of side effects.
  EXPECT_EQ(l.pip->pi_wac, 0) << "an unset net coupon without a formula is stored as 0";
  l.pip->pi_wac = 5.0;
  EXPECT_DOUBLE_EQ(cm_eval_pool_rate(&l.deal, l.pip, nullptr, nullptr, 1, 0), 5.25);
  // The terms before modification: net 5.0 and servicing 0.5, the loan's own servicing 0.25.
  pool *um = cm_new_pip(&l.deal);
  um->pi_wac = 5.0;
  um->pi_servfee = 0.5;
  l.serv->serv_unmodified_pip = um;
  l.pip->pi_wac = 4.0;
  // The net rate before modification is the old gross less the loan's present servicing, 5.0 + 0.5
  // - 0.25 = 5.25, not the old net coupon of 5.0.
  EXPECT_DOUBLE_EQ(cm_eval_pool_rate(&l.deal, l.pip, nullptr, nullptr, 0, 1), 5.25);
  EXPECT_DOUBLE_EQ(cm_eval_pool_rate(&l.deal, l.pip, nullptr, nullptr, 1, 1), 5.5);
  // Without the pre-modification flag the linked record is ignored and the pool's own 4.0 is
  // returned.
  EXPECT_DOUBLE_EQ(cm_eval_pool_rate(&l.deal, l.pip, nullptr, nullptr, 0, 0), 4.0);
}

TEST(LoanRate, InsideARunFromTheWorkRecord) {
  // The interest reduction comes off the gross rate, which is floored at 0 before servicing is
  // subtracted. In the second case 1.0 - 1.5 becomes 0 and then 0 - 0.25 gives -0.25, where a
  // floor left out would give -0.75.
  struct Case {
    double gross, serv, premod_gross, ratemod_red, int_red;
    int32_t gross_flag, premod;
    double rate;
  } cases[] = {
      {1.0, 0.25, CMO_PI_UNSET_DBL, 0, 1.5, 1, 0, 0},     // floored at 0
      {1.0, 0.25, CMO_PI_UNSET_DBL, 0, 1.5, 0, 0, -0.25}, // the net rate is not floored
      {6.0, 0.25, CMO_PI_UNSET_DBL, 0, 0, 0, 0, 5.75},
      {6.0, 0.25, 7.0, 0, 0, 1, 1, 7.0},
      {6.0, 0.25, CMO_PI_UNSET_DBL, 0.5, 0.25, 1, 1, 6.25}, // 6 + 0.5 - 0.25
  };
  for (const Case &c : cases) {
    LoanDeal l;
    l.work.fx.w_gross_rate = c.gross;
    l.work.fx.w_serv_rate = c.serv;
    l.work.fx.w_premod_gross_rate = c.premod_gross;
    l.d.wad_ratemod_red = c.ratemod_red;
    l.d.wad_int_red = c.int_red;
    EXPECT_DOUBLE_EQ(cm_eval_pool_rate(&l.deal, l.pip, &l.block, &l.work, c.gross_flag, c.premod),
                     c.rate)
        << c.gross << " " << c.int_red;
  }
}

TEST(LoanRate, ChildBackedPoolReadsTheBlocksCouponVector) {
  LoanDeal l;
  // The fixture's destructor clears this pointer before it frees the pool.
  l.pip->pi_cmop = &l.deal; // stands for a loaded child deal
  l.work.fx.w_per = 2;
  // With no coupon vector in the block the rate is 0, not an error.
  EXPECT_EQ(cm_eval_pool_rate(&l.deal, l.pip, &l.block, &l.work, 1, 0), 0);
  // The period in the work record, 2, picks the third entry.
  l.vect(&mb::mb_vcoupon, {0, 0, 4.5});
  EXPECT_EQ(cm_eval_pool_rate(&l.deal, l.pip, &l.block, &l.work, 1, 0), 4.5);
  EXPECT_EQ(cm_eval_pool_rate(&l.deal, l.pip, &l.block, &l.work, 0, 0), 4.5);
}

TEST(LoanRate, AgeAtParse) {
  // Kind 4 subtracts the prefunding months from the age, 10 - 3 = 7, while kind 0 ignores them. An
  // unset age counts as 0, and the result may go negative, as 0 - 3 = -3 shows.
  struct Case {
    int32_t wala, bv_wala;
    uint8_t bv_terms, kind;
    int32_t prefund, age;
  } cases[] = {
      {10, 0, 0, 4, 3, 7},
      {CMO_PI_UNSET_INT, 0, 0, 4, 3, -3},
      {10, 0, 0, 0, 3, 10},
      {10, 25, 1, 0, 0, 25}, // bond-value collateral terms read the book-value age
  };
  for (const Case &c : cases) {
    LoanDeal l;
    l.pip->pi_wala = c.wala;
    l.pip->pi_bv_wala = c.bv_wala;
    l.deal.run.bondval_terms = c.bv_terms;
    l.pip->pi_gtpm_kind = c.kind;
    l.pip->pi_prefund_mos = c.prefund;
    EXPECT_EQ(cm_cur_age_at_pars(&l.deal, l.pip), c.age) << c.wala;
    // The unset age is also replaced by 0 in the pool record.
    if (c.wala == CMO_PI_UNSET_INT) {
      EXPECT_EQ(l.pip->pi_wala, 0);
    }
  }
}

// Without an optimal-interest vector the figure is built from the period's interest and its
// adjustments; once the vector exists, its entry is returned as it stands.
TEST(LoanRate, OptimalInterest) {
  LoanDeal l;
  l.deal.losses_flag = 1;
  l.vect(&mb::mb_vinterest, {0, 100});
  l.vect(&mb::mb_vprepaypenalty, {0, 5});
  l.vect(&mb::mb_vlossinterest, {0, 8});
  l.vect(&mb::mb_vdeferint, {0, 2});
  l.work.fx.w_fpmt_flags = 4;
  l.d.wad_addl_pmt = 3;
  l.d.wad_fpmt2 = 1;
  l.work.fx.w_int_adj = 0.5;
  // 100 - 5 + 8 - 2 - 3 - 1 - 0.5
  EXPECT_DOUBLE_EQ(cmsymbl_loan_optint(&l.deal, &l.block, &l.work, 1, 0), 96.5);
  l.vect(&mb::mb_voptimalinterest, {0, 90});
  EXPECT_DOUBLE_EQ(cmsymbl_loan_optint(&l.deal, &l.block, &l.work, 1, 0), 90)
      << "the vector ignores every adjustment";
  // A request for the pre-modification figure falls back to the ordinary vector until the block
  // has one of its own.
  EXPECT_DOUBLE_EQ(cmsymbl_loan_optint(&l.deal, &l.block, &l.work, 1, 1), 90);
  l.vect(&mb::mb_voptimalinterest_premod, {0, 91});
  EXPECT_DOUBLE_EQ(cmsymbl_loan_optint(&l.deal, &l.block, &l.work, 1, 1), 91);
}

// The return value tells whether the code was handled: 0 means that the caller gets no rate from
// this call, 1 that the rate is in out.
TEST(LoanRate, PreModificationArmRatesAndSchamCodes) {
  LoanDeal l;
  double out = -1;
  EXPECT_EQ(cm_eval_loan_arm_premod(&l.deal, l.pip, &l.work, 176, &out), 0);
  l.d.wad_arm_premod = 1;
  l.d.wad_premod_gross = 6.0;
  l.d.wad_premod_serv = 0.5;
  EXPECT_EQ(cm_eval_loan_arm_premod(&l.deal, l.pip, &l.work, 176, &out), 1);
  EXPECT_EQ(out, 6.0);
  // Code 176 gives the gross rate and 177 the net, 6.0 - 0.5 = 5.5.
  EXPECT_EQ(cm_eval_loan_arm_premod(&l.deal, l.pip, &l.work, 177, &out), 1);
  EXPECT_EQ(out, 5.5);
  // Other codes are declined even when the pre-modification terms are present.
  EXPECT_EQ(cm_eval_loan_arm_premod(&l.deal, l.pip, &l.work, 60, &out), 0);
  // The sweep covers the codes in between too, so adding a code to the scheduled-amortisation
  // kinds fails here until the list below is extended.
  for (int32_t code = 0; code <= 184; ++code) {
    const bool scham = code == 7 || code == 8 || code == 9 || code == 14 || code == 21 ||
                       code == 79 || code == 80 || code == 141 || code == 142;
    EXPECT_EQ(cm_loansym_scham_type(code), scham ? 1 : 0) << code;
  }
}

} // namespace
