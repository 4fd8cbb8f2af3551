// The caller's collateral cash-flow callbacks through the public interface: ocmo_get_collat_cf
// on PLAINRUN (pools L1, 6,000,000 over 360 months, and L2, 4,000,000 over 300), a whole run at
// 6 CPR, and the drivers called from the caller's own code between runs.
#include "api/ocmo_collat_cf.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"

namespace {

// What the host's pool callback saw at one call.
struct Seen {
  std::string pool;
  int32_t value, period, nper, stage;
  double first_balance, last_balance, principal_sum;
  bool in_pool_cf;      // the pool's deal marked as inside the pool callback
  bool notional, wd;    // hand-over vectors shown
  bool loan_vectors;    // any loan-level hand-over vector shown
};

std::vector<Seen> &seen() {
  static std::vector<Seen> calls;
  return calls;
}

void host_pool_cf(OCMO *h, pool *pip, int32_t value, double *principal, double *, double *,
                  double *balance, int32_t period, int32_t, int32_t) {
  Seen s{pip->pi_pnum, value, period, h->ocmo_poolcf_nper, h->ocmo_poolcf_stage, balance[0],
         balance[h->ocmo_poolcf_nper], 0.0,
         cm_collat_run(h->ocmo_cmop).ovrd.in_pool_cf == 1, h->ocmo_poolcf_vnotional_bal != nullptr,
         h->ocmo_poolcf_vunreal_wdaccum != nullptr, h->ocmo_poolcf_vloancf_extra != nullptr};
  for (int32_t p = 1; p <= h->ocmo_poolcf_nper; ++p) s.principal_sum += principal[p];
  for (double *v : h->ocmo_poolcf_vrml) s.loan_vectors = s.loan_vectors || v;
  for (double *v : h->ocmo_poolcf_vstl) s.loan_vectors = s.loan_vectors || v;
  for (double *v : h->ocmo_poolcf_vaddl) s.loan_vectors = s.loan_vectors || v;
  seen().push_back(s);
}

int32_t host_coll_cf(OCMO *, pool *, int32_t, double *, double *, double *, double *, int32_t,
                     int32_t, int32_t) {
  return 0;
}

void run(OpenedDeal &d) {
  double speeds[2] = {0.0, 6.0};
  ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
}

// Installed, the pool callback sees each pool once per whole run, after the pool was run: period
// 0 with the whole vectors, the pool's position, the period count and stage 1 (4 added: the
// handle asks for transactions too), while the deal marks the pool callback as running. The
// vectors are the pool's: its principal adds up to what its balance lost. Removed, it sees none.
TEST(CollatCfEntry, ThePoolCallbackSeesEachPoolOfAWholeRunUntilRemoved) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  struct Case {
    int32_t mode; // ocmo_get_collat_cf_mode
    int32_t stage;
  } cases[] = {{0, 1}, {2, 5}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    seen().clear();
    d.h->ocmo_get_collat_cf_mode = c.mode;
    ocmo_get_collat_cf(d.h, &host_pool_cf, nullptr);
    ASSERT_EQ(d.last_error(), "");
    run(d);
    ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
    ASSERT_EQ(seen().size(), 2u);
    const double start[] = {6'000'000.0, 4'000'000.0};
    for (size_t i = 0; i < 2; ++i) {
      const Seen &s = seen()[i];
      SCOPED_TRACE(s.pool);
      EXPECT_EQ(s.pool, i == 0 ? "L1" : "L2");
      EXPECT_EQ(s.value, static_cast<int32_t>(i + 1)) << "its position in the pool list";
      EXPECT_EQ(s.period, 0) << "a whole run hands the whole vectors once";
      EXPECT_GT(s.nper, 12);
      EXPECT_EQ(s.stage, c.stage);
      EXPECT_NEAR(s.first_balance, start[i], 1e-6);
      EXPECT_NEAR(s.principal_sum, s.first_balance - s.last_balance, 1e-4);
      EXPECT_TRUE(s.in_pool_cf);
      EXPECT_FALSE(s.notional) << "a pool without a notional balance";
      EXPECT_FALSE(s.wd) << "a pool without writedowns";
      EXPECT_FALSE(s.loan_vectors) << "no run allocates the per-loan vectors";
    }
    EXPECT_EQ(cm_collat_run(d.deal()).ovrd.in_pool_cf, 0) << "only while the callback runs";
  }
  seen().clear();
  ocmo_get_collat_cf(d.h, nullptr, nullptr);
  run(d);
  ASSERT_EQ(d.h->ocmo_run_stage, 4) << d.last_error();
  EXPECT_TRUE(seen().empty());
  EXPECT_EQ(cm_collat_run(d.deal()).ovrd.ipool_cf_fcn, nullptr);
}

// Called by the caller between runs, the pool driver calls nothing and records its error for the
// caller to read; a collateral callback cannot be installed yet (no collateral run hands the
// total collateral to a host), and the pool callback stays as it was.
TEST(CollatCfEntry, DriversOutsideARunAndTheCollateralCallback) {
  OpenedDeal d("PLAINRUN");
  ASSERT_NE(d.h, nullptr) << (d.settings.ocmomisc_err_msg1 ? d.settings.ocmomisc_err_msg1 : "");
  ocmo_get_collat_cf(d.h, &host_pool_cf, nullptr);
  seen().clear();
  double v[4] = {};
  ocmo_pool_cf_driver(d.h, d.deal()->run.pools, 1, v, v, v, v, 0);
  EXPECT_TRUE(seen().empty());
  EXPECT_EQ(d.last_error(), "OCMO_POOL_CF_DRIVER: call must be within OCMO_CASHFLOWS");

  ocmo_get_collat_cf(d.h, &host_pool_cf, &host_coll_cf);
  EXPECT_EQ(d.last_error(), "Collateral cash-flow callback of the collateral runs "
                            "cmo_icoll_cf_fcn is not supported yet");
  EXPECT_NE(cm_collat_run(d.deal()).ovrd.ipool_cf_fcn, nullptr);
  ocmo_get_collat_cf(d.h, nullptr, nullptr);
}

} // namespace
