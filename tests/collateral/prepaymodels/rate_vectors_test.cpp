// The models' index-rate vectors: a forecast shorter than the horizon repeats its last value to
// month 360, a longer one is cut at 360, an index without a forecast takes its current value in
// every month; only declared indexes get a vector, and a model that needs an undeclared index
// ends the process naming it.
#include <gtest/gtest.h>

#include <vector>

#include "api/ocmo_index_set.h"
#include "collateral/prepaymodels/demo_model.h"
#include "collateral/prepaymodels/pool_walk.h"
#include "collateral/prepaymodels/rate_vectors.h"
#include "model_deal.h"

namespace {

// Rates 1 to n as the by-period forecast of the index: 5.00, 5.01, 5.02, ...
std::vector<double> forecast(int32_t n) {
  std::vector<double> v(static_cast<size_t>(n) + 1, 0.0);
  for (int32_t t = 1; t <= n; ++t) v[static_cast<size_t>(t)] = 5.0 + 0.01 * (t - 1);
  return v;
}

TEST(PrepayModelRates, ForecastsFillTheHorizon) {
  struct Case {
    int32_t n;
    const char *why;
  } cases[] = {
      {12, "months 13 to 360 repeat the twelfth"},
      {360, "exactly the horizon"},
      {500, "only the first 360 are taken"},
  };
  ModelDeal d(OCMOSPDT_PPMDL_DEMO);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<double> rates = forecast(c.n);
    ocmo_index_set(d.h, 7, c.n, rates.data());
    ppmdl_get_required_index_vect_vals(d.h);
    const ppmdl_vect &v = *d.record()->rate_vects[7];
    for (int32_t t = 1; t <= CMO_PPMDL_NMONTHS; ++t)
      ASSERT_EQ(v[static_cast<size_t>(t - 1)], rates[static_cast<size_t>(std::min(t, c.n))]) << t;
    std::vector<double> out(CMO_PPMDL_NMONTHS, 0.0);
    EXPECT_EQ(ppmdl_get_index_vect_vals(d.h, 7, out.data(), 0), std::min(c.n, 360))
        << "unextended: the count of the forecast";
  }
}

TEST(PrepayModelRates, IndexWithoutForecastTakesItsCurrentValue) {
  ModelDeal d(OCMOSPDT_PPMDL_DEMO);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  std::vector<double> &current = d.deal()->clock.cmih_vals;
  current.resize(8, 0.0);
  current[7] = 5.25;
  std::vector<double> out(CMO_PPMDL_NMONTHS, 0.0);
  EXPECT_EQ(ppmdl_get_index_vect_vals(d.h, 7, out.data(), 0), 1);
  EXPECT_EQ(out[0], 5.25);
  ppmdl_get_required_index_vect_vals(d.h);
  const ppmdl_vect &v = *d.record()->rate_vects[7];
  for (size_t t = 0; t < CMO_PPMDL_NMONTHS; ++t) ASSERT_EQ(v[t], 5.25) << t;
  EXPECT_EQ(ppmdl_get_index_vect_vals(d.h, 100000, out.data(), 1), 0) << "an unknown index";
}

TEST(PrepayModelRatesDeathTest, UndeclaredIndexEndsTheProcess) {
  ModelDeal d(OCMOSPDT_PPMDL_DEMO);
  ASSERT_NE(d.h, nullptr) << d.open_error();
  ppmdl_count_npools(d.h, ppmdl_3rd_party_loan_setup);
  d.record()->rate_vects[7].reset();
  double speeds[361] = {};
  EXPECT_EXIT(
      {
        stdout_to_stderr();
        wrap_demo_prepay_fcn(d.h, d.deal()->run.pools, 0, 1, 360, speeds);
      },
              testing::ExitedWithCode(1), "Prepay fcn wants unestablished CMT_7YR");
}

} // namespace
