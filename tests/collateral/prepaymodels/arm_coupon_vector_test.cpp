// The ARM coupon vector of an adjustable-rate pool: the calculator's reset rule over the model's
// rate path of the current step's index (resets at the step's months, later months of a short
// remaining term repeating the last coupon), a current step without an index, and a step whose
// index the model holds no rate vector for.
#include <gtest/gtest.h>

#include <vector>

#include "collateral/prepaymodels/arm_coupon_vector.h"
#include "collateral/prepaymodels/arm_indexes.h"
#include "collateral/prepaymodels/pool_walk.h"
#include "model_deal.h"

namespace {

// The test's ARM steps hang on a pool of the fixture deal for the length of a scope (the deal's
// teardown would free them as its own otherwise).
struct ArmSteps {
  pool *p;
  pi_arm *kept;
  ArmSteps(pool *pool_, pi_arm *first) : p(pool_), kept(pool_->pi_armp) { p->pi_armp = first; }
  ~ArmSteps() { p->pi_armp = kept; }
};

// A step on index 5 with margin 2, first reset after 6 months and then every 12, no caps,
// floors or rounding; a later step from age 400 that the pool never reaches.
struct ArmDeal : ModelDeal {
  pi_arm current{}, later{};
  pool *p = nullptr;
  ArmDeal() : ModelDeal(OCMOSPDT_PPMDL_DEMO) {
    if (!h) return;
    current.piarm_index_code = 5;
    current.piarm_margin = 2.0;
    current.piarm_ntill_intreset = 6;
    current.piarm_intreset_freq = 12;
    current.piarm_reset_cap = current.piarm_reset_floor = 99999;
    current.piarm_next = &later;
    later.piarm_index_code = 8;
    later.piarm_stage_start = 400;
    later.piarm_margin = 9.0;
    p = deal()->run.pools->pi_next; // L2: 300 months remaining
  }
};

// Index 5 rises by a basis point a month from 3 %.
void fill_index_path(ppi_pmdl &r) {
  for (size_t t = 0; t < CMO_PPMDL_NMONTHS; ++t) (*r.rate_vects[5])[t] = 3.0 + 0.01 * t;
}

TEST(ArmCouponVector, ResetsFollowTheIndexPathAndTheLastCouponRepeats) {
  ArmDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  const ArmSteps steps(d.p, &d.current);
  ppmdl_arm_index_setup(d.h, "", d.p, 1, 0, 0);
  ppmdl_count_npools(d.h, ppmdl_3rd_party_loan_setup);
  fill_index_path(*d.record());
  ASSERT_EQ(d.p->pi_remterm, 300);
  ppmdl_arm_coup_vector(d.h, d.p);
  const ppmdl_loan *loan = ppmdl_loan_of(*d.record(), d.p);
  ASSERT_NE(loan->arm_coup_vect, nullptr);
  const ppmdl_vect &v = *loan->arm_coup_vect;
  const double gross_now = d.p->pi_wac + d.p->pi_servfee;
  struct Case {
    size_t month;
    double gross;
    const char *why;
  } cases[] = {
      {0, gross_now, "month 0 is today's coupon"},
      {5, gross_now, "no reset before month 6"},
      {6, 3.06 + 2.0 + d.p->pi_servfee, "first reset: index of month 6 plus the margin"},
      {17, 3.06 + 2.0 + d.p->pi_servfee, "held until the next reset"},
      {18, 3.18 + 2.0 + d.p->pi_servfee, "yearly resets"},
      {294, 5.94 + 2.0 + d.p->pi_servfee, "the last reset within the term"},
      {299, 5.94 + 2.0 + d.p->pi_servfee, "the last month of the term"},
      {300, 5.94 + 2.0 + d.p->pi_servfee, "beyond the term the last coupon repeats"},
      {359, 5.94 + 2.0 + d.p->pi_servfee, "to the end of the projection"},
  };
  for (const Case &c : cases) EXPECT_NEAR(v[c.month], c.gross, 1e-12) << c.why;

  // A second computation over another path overwrites the same vector.
  const double *before = v.data();
  for (double &x : *d.record()->rate_vects[5]) x = 4.0;
  ppmdl_arm_coup_vector(d.h, d.p);
  EXPECT_EQ(loan->arm_coup_vect->data(), before);
  EXPECT_NEAR(v[6], 6.0 + d.p->pi_servfee, 1e-12);
  d.record()->loans.clear(); // the vector goes with the record, as at teardown
}

TEST(ArmCouponVector, CurrentStepWithoutIndexKeepsTheCouponFlat) {
  ArmDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  d.current.piarm_index_code = -1; // e.g. the fixed period of a hybrid before its first index
  const ArmSteps steps(d.p, &d.current);
  ppmdl_count_npools(d.h, ppmdl_3rd_party_loan_setup);
  ppmdl_arm_coup_vector(d.h, d.p);
  const ppmdl_vect &v = *ppmdl_loan_of(*d.record(), d.p)->arm_coup_vect;
  for (size_t t : {0u, 6u, 359u}) EXPECT_DOUBLE_EQ(v[t], d.p->pi_wac + d.p->pi_servfee) << t;
}

TEST(ArmCouponVectorDeathTest, IndexWithoutRateVectorEndsTheProcess) {
  ArmDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  d.current.piarm_index_code = 13; // nothing declared CMT_6MO
  const ArmSteps steps(d.p, &d.current);
  ppmdl_count_npools(d.h, ppmdl_3rd_party_loan_setup);
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        ppmdl_arm_coup_vector(d.h, d.p);
      },
      testing::ExitedWithCode(1), "quitting due to: Prepay fcn wants unestablished CMT_6MO");
}

} // namespace
