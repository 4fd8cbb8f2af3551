// The per-tranche factor in force: the switch, the vector in use (a selected scenario's copy or
// the deal's own) and the tranche number.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "payment/interest/tranche_factors.h"

namespace {

TEST(TrancheFactors, TheFactorInForce) {
  struct Case {
    uint8_t on;
    std::vector<double> own;      // the deal's own vector
    std::vector<double> scenario; // scenario 1's copy; empty: the slot holds no record
    int32_t selected;             // tr_factor_scen
    int32_t trno;
    double x;
    const char *why;
  } cases[] = {
      {0, {1.0, 0.5}, {}, -1, 1, 1.0, "switch off: every tranche whole"},
      {1, {1.0, 0.5}, {}, -1, 1, 0.5, "switch on: the deal's entry"},
      {1, {}, {}, -1, 1, 1.0, "no vector: whole"},
      {1, {1.0, 0.5}, {}, -1, 2, 1.0, "a tranche past the vector's end: whole, no read past it"},
      {1, {1.0, 0.5}, {}, -1, -1, 1.0, "no tranche number: whole"},
      {1, {1.0, 0.5}, {1.0, 0.25}, 1, 1, 0.25, "the selected scenario's copy"},
      {0, {1.0, 0.5}, {1.0, 0.25}, 1, 1, 1.0, "the selected scenario's copy, switch off"},
      {1, {1.0, 0.5}, {}, 1, 1, 0.5, "the selected scenario's record is gone: the deal's own"},
      {1, {1.0, 0.5}, {}, 7, 1, 0.5, "a selected slot past the slots: the deal's own"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    auto deal = std::make_unique<cmo>();
    deal->store.tr_factor_on = c.on;
    deal->store.tr_factor = c.own;
    deal->store.v_scen_dskiop.resize(2);
    deal->store.n_scen_dskiop = 2;
    if (!c.scenario.empty()) {
      deal->store.v_scen_dskiop[1] = std::make_unique<scen_dskio>();
      deal->store.v_scen_dskiop[1]->scen_tr_factor = c.scenario;
    }
    deal->store.tr_factor_scen = c.selected;
    EXPECT_EQ(cm_tr_factor(deal.get(), c.trno), c.x);
  }
}

} // namespace
