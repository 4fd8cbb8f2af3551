// The per-tranche factors of stored scenarios: each kept scenario keeps the factors the deal had
// when it ran, and selecting a scenario puts its factors in use; without a stored set the deal's
// own factors are in use.
#include <gtest/gtest.h>

#include <vector>

#include "api/handle/cashflows_scenarios.h"
#include "api/handle/plain_runs.h"
#include "payment/interest/tranche_factors.h"

namespace {

// The deal's factor vector with tranche 1 at x and every other tranche at 1.0.
std::vector<double> factors_with_tranche1(const cmo *deal, double x) {
  std::vector<double> v(static_cast<size_t>(deal->items.cmo_ntranches) + 1, 1.0);
  v[1] = x;
  return v;
}

TEST(CashflowsScenarios, SelectingAStoredScenarioPutsItsFactorsInUse) {
  PlainRun d;
  ASSERT_NE(d.h, nullptr);
  cmo *deal = d.deal();
  deal->store.tr_factor_on = 1;
  d.h->ocmo_retain_scenarios = 1;
  deal->store.tr_factor = factors_with_tranche1(deal, 0.5);
  d.run(6.0);
  ASSERT_EQ(d.last_error(), "");
  d.h->ocmo_ith_scenario = 1;
  deal->store.tr_factor = factors_with_tranche1(deal, 0.25);
  d.run(20.0);
  ASSERT_EQ(d.last_error(), "");
  // The deal's own vector changes after both runs: only a read without a stored set sees it.
  deal->store.tr_factor = factors_with_tranche1(deal, 0.75);

  struct Read {
    int32_t scenario;
    int32_t found; // ocmo_memstore_ith_scenario's answer
    double x;
    const char *why;
  } reads[] = {
      {0, 0, 0.5, "scenario 0 ran with tranche 1 at one half"},
      {1, 0, 0.25, "scenario 1 ran with tranche 1 at one quarter"},
      {0, 0, 0.5, "back to scenario 0: its own copy, not the last run's"},
      {3, 1, 0.75, "a scenario that never ran: the deal's own factors"},
  };
  for (const Read &r : reads) {
    SCOPED_TRACE(r.why);
    d.h->ocmo_ith_scenario = r.scenario;
    EXPECT_EQ(ocmo_memstore_ith_scenario(d.h, 1), r.found);
    EXPECT_EQ(cm_tr_factor(deal, 1), r.x);
    EXPECT_EQ(cm_tr_factor(deal, 2), 1.0) << "another tranche keeps its factor of 1.0";
  }
}

} // namespace
