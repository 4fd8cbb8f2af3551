// The demonstration model: loan types, the base case's spread (fixed pools and the ARM step in
// effect at the pool's age), the prepayment function's rates against the model's formula worked
// out in the test, and the indexes adjustable-rate pools declare at set-up.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "collateral/prepaymodels/arm_indexes.h"
#include "collateral/prepaymodels/demo_model.h"
#include "collateral/prepaymodels/pool_walk.h"
#include "collateral/prepaymodels/run_hooks.h"
#include "model_deal.h"

namespace {

// A deal with the demonstration model, its pools' loan records made, its rate vector of index
// 7 holding the test path.
struct DemoDeal : ModelDeal {
  std::vector<double> cmt7 = test_cmt7_path();
  DemoDeal() : ModelDeal(OCMOSPDT_PPMDL_DEMO) {
    if (!h) return;
    ppmdl_count_npools(h, ppmdl_3rd_party_loan_setup);
    std::copy(cmt7.begin(), cmt7.end(), record()->rate_vects[7]->begin());
  }
  pool *first() const { return deal()->run.pools; }
};

TEST(DemoModel, LoanTypesByArmSteps) {
  pool fixed{};
  pi_arm conv{}, plain{};
  conv.piarm_convertible = 1;
  conv.piarm_next = &plain;
  pool convertible{}, adjustable{};
  convertible.pi_armp = &conv;
  adjustable.pi_armp = &plain;
  struct Case {
    pool *p;
    int32_t type;
    const char *why;
  } cases[] = {
      {&fixed, 0, "no ARM steps"},
      {&convertible, 1, "first step convertible (a later one is not)"},
      {&adjustable, 2, "first step not convertible"},
  };
  for (const Case &c : cases) {
    int32_t type = -1, cls = -1;
    wrap_demo_pip_to_loan_type(nullptr, c.p, &type, &cls);
    EXPECT_EQ(type, c.type) << c.why;
    EXPECT_EQ(cls, 0) << c.why;
  }
}

TEST(DemoModel, BaseCaseSpreadIsFixedOrTheCurrentMarginPlusServicing) {
  DemoDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  ppmdl_3rd_party_base_case(d.h);
  EXPECT_EQ(d.record()->prepay_fcn, &wrap_demo_prepay_fcn);
  for (pool *p = d.first(); p; p = p->pi_next) EXPECT_EQ(ppmdl_loan_of(*d.record(), p)->cc_spread, 1.1);

  // An ARM pool of age 40: the step that starts at 36 is in effect, not the first or the one
  // starting at 60.
  pool arm = *d.first();
  arm.pi_next = nullptr;
  pi_arm s0{}, s36{}, s60{};
  s0.piarm_margin = 2.0;
  s0.piarm_next = &s36;
  s36.piarm_stage_start = 36;
  s36.piarm_margin = 2.75;
  s36.piarm_next = &s60;
  s60.piarm_stage_start = 60;
  s60.piarm_margin = 3.5;
  arm.pi_armp = &s0;
  arm.pi_wala = 40;
  arm.pi_servfee = 0.375;
  ppmdl_3rd_party_loan_setup(d.h, "", &arm, 1, 0, 0);
  wrap_demo_loan_base_case(d.h, "", &arm, 1, 0, 0);
  EXPECT_DOUBLE_EQ(ppmdl_loan_of(*d.record(), &arm)->cc_spread, 2.75 + 0.375);
  d.record()->loans.erase(&arm);
}

// The rates of a pool against the formula, over the cases that exercise each of its parts.
TEST(DemoModel, PrepaymentRatesFollowTheFormula) {
  DemoDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  pool &p = *d.first();
  ppmdl_loan &loan = *ppmdl_loan_of(*d.record(), &p);
  loan.cc_spread = 1.1;
  struct Case {
    int32_t wala, origterm, remterm, month;
    std::vector<double> speeds; // the caller's vector, element 0 not a month; empty: none
    const char *why;
  } cases[] = {
      {10, 360, 350, 6, {}, "age 10 in June: period 1 seasoned 11/30 at the summer factor 1.2"},
      {-999, 360, 300, 1, {}, "no age given: 60 months from the terms, seasoned from period 1"},
      {0, 120, 120, 12, {}, "December then January: 0.8 twice; only 120 months written"},
      {5, 360, 355, 3, {0.0, 150.0, 50.0}, "caller's 150 then 50: the last scales the rest"},
      {29, 360, 331, 9, {0.0, 100.0}, "autumn factor just above 1; seasoned from period 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    p.pi_wala = c.wala;
    p.pi_origterm = c.origterm;
    p.pi_remterm = c.remterm;
    ppmdl_saved_vect &mult = d.record()->multiplier;
    mult.clear();
    if (!c.speeds.empty()) mult.take(static_cast<int32_t>(c.speeds.size()) - 1, c.speeds.data());
    std::vector<double> speed(361, -1.0);
    wrap_demo_prepay_fcn(d.h, &p, 0, c.month, 360, speed.data());
    const DemoPool dp{p.pi_wac + p.pi_servfee, c.wala, c.origterm, c.remterm, 1.1};
    const std::vector<double> want = demo_rates(dp, d.cmt7, c.month, 360, c.speeds);
    EXPECT_EQ(speed[0], -1.0) << "element 0 is not a month";
    for (int32_t t = 1; t <= 360; ++t) {
      const double expected = t < static_cast<int32_t>(want.size()) ? want[static_cast<size_t>(t)] : -1.0;
      ASSERT_DOUBLE_EQ(speed[static_cast<size_t>(t)], expected) << t;
    }
  }
  d.record()->multiplier.clear();
}

// At the S-curve's centre (gross coupon 1.273 times the proxy rate) a seasoned pool in April
// with no caller speeds prepays 30.62 % a year: 30.62 / 12 a month.
TEST(DemoModel, CentreOfTheSCurve) {
  DemoDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  pool &p = *d.first();
  ppmdl_loan_of(*d.record(), &p)->cc_spread = 1.1;
  p.pi_wala = 60;
  const double gross = p.pi_wac + p.pi_servfee;
  // A flat path whose proxy (path + spread) makes the ratio exactly 1.273.
  d.record()->rate_vects[7]->fill(gross / 1.273 - 1.1);
  double speed[361] = {};
  wrap_demo_prepay_fcn(d.h, &p, 0, 4, 1, speed);
  EXPECT_NEAR(speed[1], 30.62 / 12, 1e-9);
}

TEST(DemoModel, ArmStepsDeclareTheirIndexesOnce) {
  DemoDeal d;
  ASSERT_NE(d.h, nullptr) << d.open_error();
  pool arm{};
  pi_arm a5{}, a8{}, dummy{}, again7{};
  a5.piarm_index_code = 5;
  a5.piarm_next = &a8;
  a8.piarm_index_code = 8;
  a8.piarm_next = &dummy;
  dummy.piarm_index_code = -999;
  dummy.piarm_next = &again7;
  again7.piarm_index_code = 7;
  arm.pi_armp = &a5;
  ppmdl_vect *seven = d.record()->rate_vects[7].get();
  const uint8_t state = d.deal()->run.prepay_def_setup;
  ppmdl_arm_index_setup(d.h, "", &arm, 1, 0, 0);
  std::set<int32_t> declared;
  for (int32_t i = 0; i < 40; ++i)
    if (ocmo_ppmdl_index_dep(d.h, i)) declared.insert(i);
  EXPECT_EQ(declared, (std::set<int32_t>{5, 7, 8}));
  EXPECT_NE(d.record()->rate_vects[5], nullptr);
  EXPECT_NE(d.record()->rate_vects[8], nullptr);
  EXPECT_EQ(d.record()->rate_vects[7].get(), seven) << "the model's own index keeps its vector";
  EXPECT_EQ(d.deal()->run.prepay_def_setup, state) << "the state ends where it was";
}

} // namespace
