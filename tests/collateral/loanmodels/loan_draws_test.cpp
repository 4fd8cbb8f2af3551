// Draws of a loan on its credit line: the draw curve built from the deal's DRAW_PPC curve into
// the work record (once, owning its values, copied with the record), the draw rate of a period
// (code 3) under the deal's draw-rate type, and the set-up that arms draws (code 0).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "collateral/loanmodels/loan_cb_fixture.h"
#include "collateral/loanmodels/loan_draws.h"
#include "deal/runstate/prepay_curves.h"

namespace {

using ::testing::ElementsAre;

double smm_of_cpr(double cpr) { return 1.0 - std::pow(1.0 - cpr / 100.0, 1.0 / 12.0); }

// A drawing loan with a credit line of 1,000 of which half is still open, and draw speeds of
// 12, 24 and 36 CPR for periods 1, 2 and 3 on.
struct DrawDeal : LoanDeal {
  std::vector<double> speeds{0, 12, 24, 36};
  DrawDeal() {
    f().w_draw_mode = 1;
    f().w_draw_factor = 1000;
    f().w_limit_factor = 0.5;
    cfa.cfa_draw_type = CMO_PRP_CPR;
    cfa.cfa_draw_n_rates = 3;
    cfa.cfa_draw_vrates = speeds.data();
  }
  ~DrawDeal() {
    cmo_release(&deal, loan.w.w_draw_ppcp);
    cmo_release(&deal, loan.w.w_draw_vec);
  }
  // The group's DRAW_PPC curve: a ramp of 1, 2 and 3 CPR in units of CPR.
  void draw_curve() {
    ppc *c = cmo_alloc_record<ppc>(&deal);
    c->ppc_name = cmo_copy_text(&deal, "D1");
    c->ppc_rise_pers = 3;
    c->ppc_speed_type = CMO_PRP_CPR;
    c->ppc_ramp = cmo_alloc_vector<double>(&deal, 3);
    for (int i = 0; i < 3; ++i) c->ppc_ramp[i] = i + 1;
    grp(0).run.gp_draw_ppcp = c;
  }
  double draw_rate(int16_t per, double in) {
    double io = in;
    EXPECT_EQ(call(USER_1PER_FCN_CURPER_DRAW_RATE, per, &io), 0) << msg();
    return io;
  }
};

// The curve record takes the block curve's values over (its first entry repeats the second, as
// every block curve does), keeps the work record's own prepayment mode and curve, is not built
// again for the same curve, and a copy of the work record views its own copy of the values.
TEST(Draws, DrawCurveIsBuiltOnceAndOwnsItsValues) {
  DrawDeal d;
  d.draw_curve();
  mbs_ppc *in_use = d.loan.w.w_ppcp;
  const uint8_t mode = d.f().w_prp_type;
  cm_setup_w_draw_ppc(&d.deal, &d.loan.pl, &d.loan.w, CMO_PRP_PPC);
  const mbs_ppc *curve = d.loan.w.w_draw_ppcp;
  ASSERT_NE(curve, nullptr);
  ASSERT_NE(d.loan.w.w_draw_vec, nullptr);
  EXPECT_EQ(curve->ppc_type, CMO_PRP_PPC);
  EXPECT_EQ(curve->ppc_vec, d.loan.w.w_draw_vec);
  ASSERT_EQ(curve->ppc_n, 3);
  EXPECT_THAT(std::vector<double>(curve->ppc_vec, curve->ppc_vec + 3), ElementsAre(2, 2, 3));
  EXPECT_EQ(d.f().w_prp_type, mode);
  EXPECT_EQ(d.loan.w.w_ppcp, in_use);
  const double *values = d.loan.w.w_draw_vec;
  cm_setup_w_draw_ppc(&d.deal, &d.loan.pl, &d.loan.w, CMO_PRP_PPC);
  EXPECT_EQ(d.loan.w.w_draw_vec, values) << "the same curve is not built again";

  mb_work *copy = cmo_cpymalloc_mbworkp(&d.deal, nullptr, &d.loan.w, 0);
  ASSERT_NE(copy->w_draw_vec, nullptr);
  EXPECT_NE(copy->w_draw_vec, values);
  EXPECT_EQ(copy->w_draw_ppcp->ppc_vec, copy->w_draw_vec);
  EXPECT_THAT(std::vector<double>(copy->w_draw_vec, copy->w_draw_vec + 3), ElementsAre(2, 2, 3));
  cmombwork_free(&d.deal, &copy);
}

// The period's draw rate: the draw vector's entry of the period (the last one past its end)
// converted under the draw-rate type; basis 1 restates a share of the open line (500) as a
// share of the balance handed in. Past the draw term, or without draws, the rate is 0. The
// loan's own prepayment state is the same after every call.
TEST(Draws, DrawRateOfAPeriod) {
  struct Case {
    const char *why;
    int16_t per;
    int32_t basis;
    double in, rate;
    int32_t draw_term;
    uint8_t draws;
  } cases[] = {
      {"first entry", 1, 0, 800, smm_of_cpr(12), 0, 1},
      {"a vector of three in period 10", 10, 0, 800, smm_of_cpr(36), 0, 1},
      {"basis 1 with nothing handed in", 2, 1, 0, smm_of_cpr(24), 0, 1},
      {"basis 1: a share of the line 500 on 250", 2, 1, 250, 2 * smm_of_cpr(24), 0, 1},
      {"basis 3", 2, 3, 800, smm_of_cpr(24), 0, 1},
      {"an unknown basis", 2, 7, 800, 0, 0, 1},
      {"past the draw term", 10, 0, 800, 0, 5, 1},
      {"no draws", 2, 0, 800, 0, 0, 0},
  };
  for (const Case &c : cases) {
    DrawDeal d;
    d.cfa.cfa_draw_basis = c.basis;
    d.f().w_draw_mode = c.draws;
    if (c.draw_term > 0) {
      d.loan.pl.pi_loanattrp = cmo_alloc_record<loanattr>(&d.deal);
      d.loan.pl.pi_loanattrp->la_draw_term = c.draw_term;
    }
    d.f().w_smm = 0.01;
    mbs_ppc *in_use = d.loan.w.w_ppcp;
    EXPECT_NEAR(d.draw_rate(c.per, c.in), c.rate, 1e-15) << c.why;
    EXPECT_DOUBLE_EQ(d.f().w_smm, 0.01) << c.why;
    EXPECT_EQ(d.f().w_prp_type, CMBS_PRP_CPR) << c.why;
    EXPECT_DOUBLE_EQ(d.f().w_prp_rate, 10.0) << c.why;
    EXPECT_EQ(d.loan.w.w_ppcp, in_use) << c.why;
    cmo_release(&d.deal, d.loan.pl.pi_loanattrp);
  }
}

// Draw speeds as percentages of the deal's DRAW_PPC curve: the first call builds the curve, the
// loan's age reads it (100 percent of 2 CPR in period 1, of the last 3 CPR from period 2 on).
TEST(Draws, DrawRateThroughTheDrawCurve) {
  DrawDeal d;
  d.draw_curve();
  d.speeds = {0, 100};
  d.cfa.cfa_draw_n_rates = 1;
  d.cfa.cfa_draw_vrates = d.speeds.data();
  d.cfa.cfa_draw_type = CMO_PRP_PPC;
  EXPECT_NEAR(d.draw_rate(1, 0), smm_of_cpr(2), 1e-15);
  EXPECT_EQ(d.f().w_draw_curve_id, CMO_PRP_PPC);
  EXPECT_NEAR(d.draw_rate(5, 0), smm_of_cpr(3), 1e-15);
}

// The set-up arms draws for a loan with a draw term and a credit line: its line is MAX_DRAW,
// the level payment becomes the drawing one, the curve is the deal's draw-rate type, and a
// NON_REVOLVING line shrinks with prepayments too. A loan without a draw term does not draw.
TEST(Draws, SetUpArmsDraws) {
  DrawDeal d;
  d.f().w_draw_mode = 0;
  d.f().w_amort_type = 1;
  d.serv.cmpiserv_flags2 = CMO_SERV2_NON_REVOLVING;
  d.loan.pl.pi_loanattrp = cmo_alloc_record<loanattr>(&d.deal);
  d.loan.pl.pi_loanattrp->la_draw_term = 60;
  d.loan.pl.pi_loanattrp->la_max_draw = 5000;
  ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << d.msg();
  EXPECT_EQ(d.f().w_draw_mode, 1);
  EXPECT_EQ(d.f().w_draws_seen, 1);
  EXPECT_DOUBLE_EQ(d.f().w_draw_factor, 5000);
  EXPECT_EQ(d.f().w_amort_type, 8);
  EXPECT_EQ(d.f().w_draw_curve_id, CMO_PRP_CPR);
  EXPECT_EQ(d.f().w_draw_net_of_prepay, 1);
  d.loan.pl.pi_loanattrp->la_draw_term = 0;
  ASSERT_EQ(d.call(USER_1PER_FCN_INIT, 0), 0) << d.msg();
  EXPECT_EQ(d.f().w_draw_mode, 0);
  cmo_release(&d.deal, d.loan.pl.pi_loanattrp);
}

} // namespace
