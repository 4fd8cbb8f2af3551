// A deal opened with the demonstration model runs end to end through ocmo_cashflows: the
// base-case scenario installs the model's prepayment function and projects nothing; a run with
// the model's speed type projects every pool at the model's monthly rates (the same records as a
// run of the deal without a model at the rates the formula gives, handed over by a caller's
// speed callback), and afterwards the caller's own speeds are back on the handle. The run hooks'
// refusals and the restore of the caller's vectors.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_index_set.h"
#include "collateral/prepaymodels/demo_model.h"
#include "collateral/prepaymodels/run_hooks.h"
#include "deal/items/pools.h"
#include "model_deal.h"
#include "api/handle/plain_runs.h"

namespace {

void give_cmt7(OCMO *h, int32_t index) {
  std::vector<double> rates(CMO_PPMDL_NMONTHS + 1, 0.0);
  const std::vector<double> path = test_cmt7_path();
  std::copy(path.begin(), path.end(), rates.begin() + 1);
  if (index == 7) {
    ocmo_index_set(h, index, CMO_PPMDL_NMONTHS, rates.data());
  } else {
    double flat[2] = {5.0, 5.0};
    ocmo_index_set(h, index, 1, flat);
  }
}

// The caller's speeds of the model run: 100 % of the model in month 1, 80 % afterwards.
const std::vector<double> kCallerSpeeds = {0.0, 100.0, 80.0};

// The rates the model gives a pool, from the formula, for a run whose handle month is `month`.
std::vector<double> expected_rates(const pool &p, int32_t month) {
  const DemoPool dp{p.pi_wac + p.pi_servfee, p.pi_wala, p.pi_origterm, p.pi_remterm, 1.1};
  return demo_rates(dp, test_cmt7_path(), month, CMO_PPMDL_NMONTHS, kCallerSpeeds);
}

// A caller's speed callback that hands each pool its expected rates as SMM.
void formula_speeds(OCMO *h, void *pool_record, int32_t, int32_t month, int32_t n, double *v) {
  const std::vector<double> want = expected_rates(*static_cast<pool *>(pool_record), month);
  for (int32_t t = 1; t <= n && t < static_cast<int32_t>(want.size()); ++t) v[t] = want[static_cast<size_t>(t)];
  (void)h;
}

void run(ModelDeal &d, int32_t speed_type, std::vector<double> speeds, ocmo_prepay_fcn_t fcn = nullptr) {
  ocmo_cashflows(d.h, 0, speed_type, static_cast<int32_t>(speeds.size()) - 1, speeds.data(), fcn,
                 give_cmt7, OCMOCFS_MEMSTORE, nullptr);
}

TEST(PrepayModelRun, DemonstrationModelRunsEndToEnd) {
  ModelDeal d(OCMOSPDT_PPMDL_DEMO);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  d.h->ocmo_ith_scenario = OCMO_CASHFLOWS_PPMDL_BASE_CASE_SCENARIO;
  run(d, OCMOSPDT_PPMDL_DEMO, {0.0, 100.0});
  EXPECT_EQ(d.last_error(), "");
  EXPECT_EQ(d.record()->prepay_fcn, &wrap_demo_prepay_fcn) << "installed by the base case";
  EXPECT_EQ(d.h->ocmo_run_stage, 1) << "no cash flows: the handle is as after the opening";
  EXPECT_FALSE(d.record()->multiplier.set) << "the base case takes no copies";

  d.h->ocmo_ith_scenario = 0;
  run(d, OCMOSPDT_PPMDL_DEMO, kCallerSpeeds);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  const std::vector<double> model_records = stored_records(d.deal());
  EXPECT_GT(largest_balance(model_records), 0.0);
  // The caller's speeds are back: count 2 and the values in the vector the handle holds.
  const cfassum &a = d.h->ocmo_cfassum;
  EXPECT_EQ(a.cfa_speed_type, OCMOSPDT_SMM);
  EXPECT_EQ(a.cfa_n_speeds, 2);
  EXPECT_EQ(a.cfa_vspeeds[1], 100.0);
  EXPECT_EQ(a.cfa_vspeeds[2], 80.0);
  EXPECT_EQ(d.record()->multiplier.count, 2);

  ModelDeal plain(0);
  ASSERT_NE(plain.h, nullptr) << plain.open_error();
  std::vector<double> zeros(CMO_PPMDL_NMONTHS + 1, 0.0);
  run(plain, OCMOSPDT_SMM, zeros, formula_speeds);
  ASSERT_EQ(plain.h->ocmo_run_stage, 4) << plain.last_error();
  const std::vector<double> formula_records = stored_records(plain.deal());
  ASSERT_EQ(model_records.size(), formula_records.size());
  for (size_t k = 0; k < model_records.size(); ++k)
    ASSERT_NEAR(model_records[k], formula_records[k], 1e-6) << k;
}

// A run with a model's speed type that does not match, or with a caller's own speed callback
// beside the model, or on a deal without a model, is refused with its message.
TEST(PrepayModelRun, RefusedRuns) {
  struct Case {
    int32_t model, speed_type;
    bool callback;
    const char *message;
  } cases[] = {
      {0, OCMOSPDT_PPMDL_DEMO, false,
       "OCMO_CASHFLOWS (OCMO_PPMDL): to use OCMO's built-in prepay models, your application must "
       "call ocmo_deal() with ocmomisc_alteruse to init Prepay model and its index dependencies"},
      {OCMOSPDT_PPMDL_DEMO, OCMOSPDT_PPMDL_ESPIEL, false,
       "OCMO_CASHFLOWS (PPMDL): can't select another OCMO built-in Prepay model;  call "
       "ocmo_deal() with ocmomisc_alteruse to init Prepay model and its index dependencies"},
      {OCMOSPDT_PPMDL_DEMO, OCMOSPDT_PPMDL_DEMO, true,
       "OCMO_CASHFLOWS (PPMDL): your application's Prepay model interferes with built-in Prepay "
       "model"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    ModelDeal d(c.model);
    ASSERT_NE(d.h, nullptr) << d.open_error();
    run(d, c.speed_type, {0.0, 100.0}, c.callback ? formula_speeds : nullptr);
    EXPECT_EQ(d.last_error().substr(0, std::string(c.message).size()), c.message);
    EXPECT_NE(d.h->ocmo_run_stage, 4);
  }
}

// A run at an ordinary speed type leaves the model alone: no loan records, no copies.
TEST(PrepayModelRun, OrdinarySpeedTypeLeavesTheModelAlone) {
  ModelDeal d(OCMOSPDT_PPMDL_DEMO);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  run(d, OCMOSPDT_CPR, {0.0, 6.0});
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  EXPECT_TRUE(d.record()->loans.empty());
  EXPECT_FALSE(d.record()->multiplier.set);
  EXPECT_EQ(d.h->ocmo_cfassum.cfa_speed_type, OCMOSPDT_CPR);
}

// The insert swaps in the model's speeds and keeps the caller's; the restore writes them back
// (and no more than the 361 values the record's own vector holds).
TEST(PrepayModelRun, InsertAndRestoreOfTheCallerVectors) {
  ModelDeal d(OCMOSPDT_PPMDL_DEMO);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  std::vector<double> caller(401, 50.0);
  double defaults[3] = {0.0, 2.0, 3.0};
  cfassum &a = d.h->ocmo_cfassum;
  a.cfa_loss_n_defaults = 2;
  a.cfa_loss_vdefaults = defaults;
  int32_t st = OCMOSPDT_PPMDL_DEMO, n = 400;
  double *v = caller.data();
  ocmo_prepay_fcn_t pf = nullptr;
  ppmdl_3rd_party_insert(d.h, &st, &n, &v, &pf);
  EXPECT_EQ(st, OCMOSPDT_SMM);
  EXPECT_EQ(n, 360);
  EXPECT_EQ(v, d.record()->speed_vect.data());
  EXPECT_EQ(pf, nullptr) << "no base case ran yet";
  EXPECT_EQ(d.record()->loans.size(), 2u) << "every pool got its loan record";
  a.cfa_vspeeds = v;
  a.cfa_n_speeds = n;
  defaults[1] = 9.0;
  ppmdl_restore_cfassum(d.h);
  EXPECT_EQ(a.cfa_n_speeds, 360) << "the record's vector holds no more";
  EXPECT_EQ(v[360], 50.0);
  EXPECT_EQ(defaults[1], 2.0) << "the saved default vector is written back";
  a.cfa_n_speeds = 7;
  ppmdl_restore_cfassum(d.h);
  EXPECT_EQ(a.cfa_n_speeds, 7) << "a second restore has no copies of its own run";
  a.cfa_loss_vdefaults = nullptr;
  a.cfa_loss_n_defaults = 0;
}

} // namespace
