// A reverse mortgage under the loan calculator itself: the calculator runs its periods in
// amortisation type 12 and raises a callback that hands codes 0, 1, 24 and 13 to the model, so
// that the balance the calculator carries is the one the model grows.
#include <gtest/gtest.h>

#include <cmath>

#include "collateral/calculator/calcflows.h"
#include "collateral/calculator/loan_callback.h"
#include "collateral/calculator/loan_fixture.h"
#include "collateral/loanmodels/loan_cb_fixture.h"
#include "collateral/loanmodels/reverse_mortgage_end.h"
#include "collateral/loanmodels/reverse_mortgage_start.h"
#include "deal/runstate/groups.h"

namespace {

int32_t rml_engine(cmop deal, pool *pip, mb *block, int32_t code, double *, int32_t) {
  mb_work *w = block->mb_workp;
  switch (code) {
  case 0: cm_rml_init_wp(deal, pip, w); break;
  case CMBS_CB_PER_START: cm_rml_curper_start(deal, pip, block, w); break;
  case CMBS_CB_REVERSE_PMT: cm_rml_curper_amort(deal, pip, w); break;
  case CMBS_CB_PER_END: cm_rml_curper_end(deal, pip, block, w); break;
  default: break;
  }
  return 0;
}

// The calculator's loan of 100,000 at 6.5 % gross (0.5 % of it servicing) as a PVT reverse
// mortgage: MIP 1.2 % a year, servicing 30 and a scheduled payment of 500 a period, an open line
// of 40,000 growing at the note rate plus the MIP. Each period the balance B grows to
// B x (1 + 6.5/1200) + MIP + 30 + 500 (MIP = B x 0.001); the holder's cash flow is the fees and
// the payment out, and the calculator's servicing strip B x 0.5/1200 besides; the fees are the
// negative interest; the line grows by 1 + 6.5/1200 + 0.001 a period.
TEST(ReverseMortgageCalculator, CalculatorCarriesTheGrowingBalance) {
  LoanDeal d;
  pirml *r = static_cast<pirml *>(cm_malloc_pirmlp(&d.deal, &d.loan.pl, 0));
  r->pirml_type = CMO_RML_PVT;
  r->pirml_max_claim_amount = 200000;
  r->pirml_available_loc = 40000;
  r->pirml_growth_rate = CMO_RML_NO_GROWTH;
  r->pirml_mip_rate = 1.2;
  r->pirml_servicing_fee = 30;
  r->pirml_sched_pmt = 500;
  r->pirml_sched_pmt_term = 360;
  double *loc = d.group_vector(d.grp(0).run.GP_vrml[CMO_RML_AVAILABLE_LOC]);
  loan_test::Loan loan;
  loan.block.mb_vlossprincipal = loan.vect();
  loan.block.mb_vrecovprincipal = loan.vect();
  loan.block.hd.mb_user_1per_fcn = rml_engine;
  loan.block.hd.mb_user_cmop = &d.deal;
  loan.block.hd.mb_user_pip = &d.loan.pl;
  cmbs__calcflows_limited(&loan.block, 3, 4);
  EXPECT_EQ(loan.work.fx.w_amort_type, CMO_AMORT_REVERSE_MORTGAGE);
  const double g = 1 + 6.5 / 1200 + 0.001;
  double b = 100000;
  for (int p = 1; p <= 3; ++p) {
    SCOPED_TRACE(p);
    const double mip = b * 0.001, strip = b * 0.5 / 1200;
    EXPECT_NEAR(loan.block.mb_vinterest[p], -(mip + 30), 1e-6);
    EXPECT_NEAR(loan.block.mb_vprincipal[p], -(500 + strip), 1e-6);
    EXPECT_NEAR(loan.block.mb_vcashflow[p], -(mip + 30 + 500 + strip), 1e-6);
    b = b * (1 + 6.5 / 1200) + mip + 30 + 500;
    EXPECT_NEAR(loan.block.mb_vbalance[p], b, 1e-6);
    EXPECT_NEAR(loc[p], 40000 * std::pow(g, p), 1e-6);
  }
  cm_free_pirml(&d.deal, d.serv.cmpiserv_pirmlp);
}

} // namespace
