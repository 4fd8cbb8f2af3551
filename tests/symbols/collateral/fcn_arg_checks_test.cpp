// Tests of the argument-count check, the collateral-context check and the LAGMON codes.
#include "symbols/collateral/fcn_arg_checks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "deal/items/pool_record.h"
#include "parser/front/front_fixture.h"
#include "symbols/functions/args_chk.h"

namespace {

using ::testing::HasSubstr;

// The function number that makes cmsym_args_chk name LOAN() in its messages.
constexpr int32_t kLoanFcn = 1;

// The numbers after the deal are the count passed, the least and the most allowed. Both bounds are
// inclusive, so 2 arguments pass against a maximum of 2.
TEST(FcnArgChecks, CountOutsideTheRange) {
  FrontDeal d;
  EXPECT_NE(d.land([&] { cmsym_args_chk(&d.deal, 0, 1, 2, kLoanFcn); }), 0);
  EXPECT_THAT(d.msg(), HasSubstr("LOAN() expects at least 1 args, but only 0 passed"));
  EXPECT_NE(d.land([&] { cmsym_args_chk(&d.deal, 3, 1, 2, kLoanFcn); }), 0);
  EXPECT_THAT(d.msg(), HasSubstr("LOAN() expects at most 2 args, but 3 passed"));
  EXPECT_EQ(d.land([&] { cmsym_args_chk(&d.deal, 2, 1, 2, kLoanFcn); }), 0);
}

TEST(FcnArgChecks, LagCodes) {
  struct Case {
    // A lag of 0 or more encodes as 9001 + lag and a negative one as 9500 - lag, so 12 gives 9013
    // and -5 gives 9505.
    int32_t lag, code;
  } cases[] = {{0, 9001}, {12, 9013}, {-1, 9501}, {499, 9500}, {-5, 9505}};
  for (const Case &c : cases) {
    EXPECT_EQ(cm_encode_lagmon(nullptr, c.lag), c.code) << c.lag;
    EXPECT_EQ(cm_decode_lagmon(nullptr, c.code), c.lag) << c.code;
  }
  // 9001 + 500 is 9501, already the code of -1, so 499 is the largest lag that survives the round
  // trip.
  EXPECT_EQ(cm_decode_lagmon(nullptr, cm_encode_lagmon(nullptr, 500)), -1)
      << "a lag of 500 falls into the negative lags";
}

TEST(FcnArgChecks, CollateralContext) {
  FrontDeal d;
  d.deal.syms.orig_notional = 1;
  int32_t skip = -1;
  EXPECT_EQ(d.land([&] { skip = cmsymbl_collat_check(&d.deal, -2, 1); }), 0);
  EXPECT_EQ(skip, 1) << "while the original notional balances are computed";
  d.deal.syms.orig_notional = 0;
  EXPECT_NE(d.land([&] { cmsymbl_collat_check(&d.deal, -2, 1); }), 0);
  EXPECT_THAT(d.msg(), HasSubstr("Symbol/func can only be used in expr evaluated at run-time "
                                 "COLL. Collateral section in CDI not yet parsed."));
  // A pool list on the deal is enough for the check to return 0; it is detached again before the
  // pool is freed.
  pool *pip = cm_new_pip(&d.deal);
  d.deal.run.pools = pip;
  EXPECT_EQ(cmsymbl_collat_check(&d.deal, 10, 1), 0);
  d.deal.run.pools = nullptr;
  cm_free_pip(&d.deal, pip);
}

TEST(FcnArgChecks, InLoanFunction) {
  FrontDeal d;
  d.deal.items.cur_fcn_no = 1;
  EXPECT_EQ(cm_in_loan_function(&d.deal), 1);
  d.deal.items.cur_fcn_no = 10;
  EXPECT_EQ(cm_in_loan_function(&d.deal), 0);
  d.deal.items.cur_fcn_no = -1;
  EXPECT_EQ(cm_in_loan_function(&d.deal), 0);
}

} // namespace
