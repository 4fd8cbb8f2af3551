// The store a run's storage code chooses, the caller's tranche-vector selection and the scenario
// switch, on the plain fixture deal opened through the public interface.
#include "api/support/results_store.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/ocmo_cashflows.h"
#include "payment/interest/store_scenarios.h"
#include "support/taking_trap.h"

namespace {

using Opened = OpenedDeal;

// The cases run one after another on the same opened deal, so each also shows that a new code
// replaces the store chosen before it. The order of the table matters: its last row leaves the
// single-tranche selector in place, and the rerun after the loop expects to find exactly that.
TEST(ResultsStore, StorageCodesChooseTheStore) {
  Opened o;
  ASSERT_NE(o.h, nullptr);
  struct Case {
    int32_t code;
    int8_t selector;
    const char *name;
    uint8_t only_collat;
  } cases[] = {
      {OCMOCFS_NOWHERE, CMO_PAY_TRANCHES_NOWHERE, "FakeMemStore", 0},
      {OCMOCFS_MEMSTORE, CMO_PAY_TRANCHES_MEMORY, "MemStore", 0},
      {OCMOCFS_SINGLE, CMO_PAY_TRANCHES_SINGLE, "FakeMemStore", 0},
      {OCMOCFS_ONLYCOLLAT, CMO_PAY_TRANCHES_MEMORY, "MemStore", 1},
      {2, CMO_PAY_TRANCHES_SINGLE, "FakeMemStore", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    const cmo_store_choice choice = cm_setup_pay_tranches_where(o.deal(), c.code);
    EXPECT_EQ(o.deal()->store.pay_tranches_where, c.selector);
    EXPECT_STREQ(o.deal()->store.fn_dskio, c.name);
    EXPECT_EQ(choice.only_collat, c.only_collat);
    EXPECT_EQ(choice.only_tranches, 0);
    EXPECT_EQ(choice.requested, c.code);
    // Under the single-tranche selector the code itself is kept as the tranche number: code 2
    // leaves single_trno at 2. The other selectors make no promise about single_trno, so it is not
    // looked at for them.
    if (c.selector == CMO_PAY_TRANCHES_SINGLE) {
      EXPECT_EQ(o.deal()->store.single_trno, c.code);
    }
  }
  // After a store was chosen, a tranche-only rerun keeps the store and the requested code.
  const cmo_store_choice rerun = cm_setup_pay_tranches_where(o.deal(), OCMOCFS_ONLYTRANCHES);
  EXPECT_EQ(rerun.only_tranches, 1);
  EXPECT_EQ(rerun.requested, 0);
  EXPECT_EQ(o.deal()->store.pay_tranches_where, CMO_PAY_TRANCHES_SINGLE);
}

// The two refusals come from different states of one deal: first no store has been chosen yet,
// then a store exists but the handle asks for scenario 1. The accepted memory-store call between
// them adds no message, which is why two messages are expected in the end.
TEST(ResultsStore, TrancheOnlyRerunRefusals) {
  Opened o;
  ASSERT_NE(o.h, nullptr);
  TakingTrap trap(o.deal());
  // The first refusal depends on this: with a store name already set, the rerun would count as a
  // reuse of earlier cashflows.
  ASSERT_EQ(o.deal()->store.fn_dskio, nullptr);
  cm_setup_pay_tranches_where(o.deal(), OCMOCFS_ONLYTRANCHES);
  // Gives the deal a store, so that the next rerun can fail on its scenario number alone.
  cm_setup_pay_tranches_where(o.deal(), OCMOCFS_MEMSTORE);
  o.h->ocmo_ith_scenario = 1;
  const cmo_store_choice c = cm_setup_pay_tranches_where(o.deal(), OCMOCFS_ONLYTRANCHES);
  // A refused rerun also shows in the returned choice, whose only_tranches stays 0.
  EXPECT_EQ(c.only_tranches, 0);
  ASSERT_EQ(trap.messages.size(), 2u);
  EXPECT_EQ(trap.messages[0], "OCMO_CASHFLOWS with OCMOCFS_ONLYTRANCHES could be called only for "
                              "reuse previously calculated cashflows ");
  EXPECT_EQ(trap.messages[1],
            "OCMO_CASHFLOWS:  multiple scenarios not allow for OCMOCFS_ONLYTRANCHES mode");
}

// The values -1 to 2 are stored as given, and 21701 is stored as 1 with either sign. Its neighbour
// 21700 and the value 3 are refused, so neither range is open-ended.
TEST(ResultsStore, VectorDefaultSelection) {
  struct Case {
    int32_t given;
    int32_t stored; // -100: refused
  } cases[] = {{21701, 1}, {-21701, 1}, {-1, -1}, {0, 0}, {1, 1}, {2, 2}, {3, -100}, {21700, -100}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.given);
    Opened o;
    ASSERT_NE(o.h, nullptr);
    // Vector 5 is selected for the run, while vector 6 only carries a leftover level. An accepted
    // call must raise the first to 3 and clear the second to 0, whatever default was given, so old
    // levels do not survive into the next run.
    o.deal()->run.select_ocmot_vectors[5] = 1;
    o.deal()->store.vect_level[6] = 2;
    o.h->ocmo_select_ocmot_vect_default = c.given;
    TakingTrap trap(o.deal());
    cm_ocmoio_set(o.h, OCMOCFS_NOWHERE);
    // For a refused value just the message is checked; the levels and the default are left open.
    if (c.stored == -100) {
      ASSERT_EQ(trap.messages.size(), 1u);
      EXPECT_EQ(trap.messages[0], "bad ocmo_select_ocmot_vect_default value");
      continue;
    }
    EXPECT_TRUE(trap.messages.empty());
    EXPECT_EQ(o.deal()->store.vect_default, c.stored);
    EXPECT_EQ(o.deal()->store.vect_level[5], 3);
    EXPECT_EQ(o.deal()->store.vect_level[6], 0);
  }
}

// No run has been made on this deal, so scenario 1 is refused as a first run. Scenario -99 is the
// one negative number that can pass, and only while the model type is set, which is why each case
// sets that switch anew.
TEST(ResultsStore, ScenarioChecks) {
  Opened o;
  ASSERT_NE(o.h, nullptr);
  struct Case {
    int32_t ith;
    bool model;
    const char *message; // nullptr: accepted
  } cases[] = {
      {0, false, nullptr},
      {1, false, "for first cashflows run ocmo_ith_scenario(1) must be 0"},
      {-1, false, "for cashflows run ocmo_ith_scenario(-1) must be >=0"},
      {-99, false, "For cashflows run ocmo_ith_scenario=OCMO_CASHFLOWS_PPMDL_BASE_CASE_SCENARIO "
                   "could be used only if ocmomisc_alteruse.altu_ppmdl_type is set"},
      {-99, true, nullptr},
  };
  ASSERT_NE(o.deal()->altu, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.ith);
    o.deal()->altu->altu_ppmdl_type = c.model ? 1 : 0;
    // A new trap for each case keeps the messages apart, so the count of one belongs to this case
    // alone.
    TakingTrap trap(o.deal());
    EXPECT_EQ(cmoi_check_ith_scenario(o.deal(), c.ith), c.message ? 0 : 1);
    if (c.message) {
      ASSERT_EQ(trap.messages.size(), 1u);
      EXPECT_EQ(trap.messages[0], c.message);
    } else {
      EXPECT_TRUE(trap.messages.empty());
    }
  }
  // The base case changes nothing and has no stored data.
  o.deal()->altu->altu_ppmdl_type = 1;
  const double *surplus = nullptr;
  // The null start value matters here: it shows that the call left the out-pointer alone.
  EXPECT_EQ(cmoi_ith_scenario(o.deal(), -99, &surplus), nullptr);
  EXPECT_EQ(surplus, nullptr);
  EXPECT_EQ(o.deal()->store.ith_scen, 0);
}

// The scenario's surplus vector becomes the deal's residual cash flow, the out-pointer at its
// entry of the base period, the period before the run's first; a store that keeps one bond
// tranche leaves it unattached and shows the zero vector; freeing the scenario detaches it.
TEST(ResultsStore, TheScenariosSurplusVectorIsTheDealsResidualCashFlow) {
  Opened o;
  ASSERT_NE(o.h, nullptr);
  cmop deal = o.deal();
  cmo_store_fields &s = deal->store;
  // The scenario record is built by hand; the slot and the count have to agree for scenario 0 to
  // be found.
  s.v_scen_dskiop.resize(1);
  s.n_scen_dskiop = 1;
  s.v_scen_dskiop[0] = std::make_unique<scen_dskio>();
  std::vector<double> &vect = s.v_scen_dskiop[0]->scen_surplus;
  vect.assign(12, 0.0);
  // A run starting in period 5 has base period 4, so the attached out-pointer must be &vect[4],
  // well inside the 12 entries.
  deal->clock.startper = 5;
  // Held by reference, so every check below reads the deal's present span and not a copy from
  // before the call.
  const std::span<double> &attached = deal->items.rules.classes.residual_cf;
  struct Case {
    int32_t code;
    bool attached;
  } cases[] = {{OCMOCFS_MEMSTORE, true}, {1, false}, {OCMOCFS_MEMSTORE, true}};
  // Memory, single tranche 1, memory again: the middle case has to detach a vector that was
  // attached, and the last has to attach it once more.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.code);
    cm_setup_pay_tranches_where(deal, c.code);
    const double *surplus = nullptr;
    cmoi_ith_scenario(deal, 0, &surplus);
    ASSERT_NE(surplus, nullptr);
    // Addresses are compared, because the values are 0.0 whether the pointer leads into the
    // scenario's vector or to the zero vector.
    EXPECT_EQ(surplus == &vect[4], c.attached);
    EXPECT_EQ(attached.data() == vect.data(), c.attached);
    EXPECT_EQ(attached.size(), c.attached ? vect.size() : 0u);
    EXPECT_EQ(*surplus, 0.0);
  }
  // The last case left the vector attached, so an empty span can only come from this call. vect
  // refers into the scenario's record and must not be used from here on.
  cm_free_scen_dskio(deal, 0);
  EXPECT_TRUE(attached.empty());
}

} // namespace
