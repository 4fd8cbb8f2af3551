// Tests of the balance-order check entry points: nothing is collected or reported, and every
// formula's balance order is 0 without its being evaluated.
#include "parser/front/balance_order_check.h"

#include <gtest/gtest.h>

#include "parser/front/expr_prepare.h"
#include "parser/front/front_fixture.h"

namespace {

TEST(BalanceOrderCheck, NothingIsCheckedAndEveryOrderIsZero) {
  FrontDeal d("", CMO_ERRCHK_EXPRNOISE);
  exprp e = cm_pars_expr_str(&d.deal, "DBAL:=1");
  const size_t served = d.served.size();
  cm_add_asset_expr_BO_check(&d.deal, nullptr, e, "CURPMT", 0, 0);
  cm_asset_expr_BO_check(&d.deal, 0, 0, 0);
  EXPECT_EQ(EVAL_BO_cm_eval_expr(&d.deal, e), 0.0) << "not evaluated: DBAL can not be assigned";
  EXPECT_EQ(EVAL_BO_cm_eval_expr(&d.deal, nullptr), 0.0);
  EVAL_BO_cm_eval_expr_errdie_fcn();
  EXPECT_EQ(d.served.size(), served) << "nothing allocated";
  EXPECT_EQ(d.msg(), "");
  free_expr_unlink(e);
}

} // namespace
