// Scenarios of the tranche store: the run set-up, slots, keeping or freeing other scenarios,
// saving and restoring a scenario's run settings, and the set-up errors.
#include <gtest/gtest.h>

#include "payment/interest/store_fixture.h"
#include "payment/interest/store_scenarios.h"
#include "payment/interest/tranche_store.h"

namespace {

// Three tranches, a 10-period run from period 1 with room for it, and a memory store.
struct ScenarioDeal : StoreDeal {
  // The horizon is 1 - 1 + 10 and one extra period, 11 in all, well inside the 50 entries of the
  // vectors. The store name has to be set because the set-up refuses a null one in memory mode.
  ScenarioDeal() : StoreDeal("RRR") {
    deal.clock.startper = 1;
    deal.store.coll_nper = 10;
    deal.store.cf_vectsize = 50;
    deal.store.fn_dskio = "MEMORY";
  }
  // Chooses the slot through ith_scen before the set-up reads it, and returns the error text,
  // which is empty on success.
  std::string setup(int32_t scenario) {
    deal.store.ith_scen = scenario;
    return run([&] { cm_init_cmoio(&deal, 0, nullptr); });
  }
  // Writes a record of tranche 1 in period 2 with this principal.
  void write_principal(double amount) {
    // Entry 0 of dskio_rec carries the principal in both directions: it is filled before the
    // write, and read_principal takes its answer from the same entry. Which scenario is meant
    // depends on ith_scen at the time of the call.
    deal.store.dskio_rec[0] = amount;
    cm_write_tranche(&deal, 1, 2);
  }
  double read_principal() {
    cm_read_tranche_extended(&deal, 1, 2, 1.0, 0);
    return deal.store.dskio_rec[0];
  }
};

TEST(StoreScenarios, SlotsGrowAndStartEmpty) {
  ScenarioDeal d;
  // Two slots exist when scenario 3 is set up, so the list has to grow to 3 + 1 = 4. The skipped
  // slot 2 stays null.
  cm_extend_v_scen_dskiop(&d.deal, 2);
  ASSERT_EQ(d.setup(3), "");
  ASSERT_EQ(d.deal.store.n_scen_dskiop, 4);
  ASSERT_EQ(d.deal.store.v_scen_dskiop.size(), 4u);
  EXPECT_EQ(d.deal.store.v_scen_dskiop[2], nullptr);
  EXPECT_NE(d.deal.store.v_scen_dskiop[3], nullptr);
  EXPECT_EQ(d.deal.store.setup_scen, 3);
}

TEST(StoreScenarios, ScenarioStagesOfBlocksGrowWithTheSlots) {
  ScenarioDeal d;
  block &b = d.add_block(d.tranches[1], 100, 100);
  block &without = d.add_block(d.tranches[2], 100, 100);
  stage first_stage;
  // One stage is present before growing to three slots: entry 0 must survive and the added entries
  // must be null.
  b.b_scen_stages = {&first_stage};
  d.deal.store.has_scen_stages = 1;
  cm_extend_v_scen_dskiop(&d.deal, 3);
  ASSERT_EQ(b.b_scen_stages.size(), 3u);
  EXPECT_EQ(b.b_scen_stages[0], &first_stage);
  EXPECT_EQ(b.b_scen_stages[2], nullptr);
  EXPECT_TRUE(without.b_scen_stages.empty()) << "a block without scenario stages gets none";
  b.b_scen_stages.clear(); // the lists are the block's to release; this stage is the test's
}

TEST(StoreScenarios, KeepingScenariosKeepsTheirResults) {
  struct Case {
    int32_t retain;
    double scenario0_after;
    const char *why;
  } cases[] = {
      {1, 100.0, "retained: scenario 0 is read again after switching back"},
      {0, 0.0, "not retained: the second set-up freed scenario 0"},
  };
  for (const Case &c : cases) {
    ScenarioDeal d;
    // Has to be set before the second set-up, since that call decides whether scenario 0's results
    // stay.
    d.handle.ocmo_retain_scenarios = c.retain;
    ASSERT_EQ(d.setup(0), "") << c.why;
    d.write_principal(100.0);
    ASSERT_EQ(d.setup(1), "") << c.why;
    d.write_principal(200.0);
    EXPECT_EQ(d.read_principal(), 200.0) << c.why;
    // Changing ith_scen alone redirects the read; scenario 0 is not set up again. The buffer still
    // holds 200 from the previous read, so an expected 0.0 also proves that reading a freed
    // scenario overwrites it.
    d.deal.store.ith_scen = 0;
    EXPECT_EQ(d.read_principal(), c.scenario0_after) << c.why;
  }
}

TEST(StoreScenarios, RestoreBringsBackTheRunSettingsButNotTheTrancheCount) {
  ScenarioDeal d;
  d.handle.ocmo_retain_scenarios = 1;
  ASSERT_EQ(d.setup(0), "");
  d.deal.store.last_stored_per = 7;
  d.deal.clock.endper = 9;
  d.deal.store.single_trno = 2;
  d.deal.store.pay_tranches_where = CMO_PAY_TRANCHES_NOWHERE;
  d.tranches[1].t_pdwhen_per = 4;
  d.tranches[2].t_entitled_per = 6;
  // The last argument picks the direction: 1 saves into the scenario's slot, 0 restores from it.
  cm_save_restore_cmo_scenario_info(&d.deal, 0, 1);

  // Each saved setting gets a different value here, so the expectations below can be met only by
  // the restore.
  d.deal.store.last_stored_per = 1;
  d.deal.clock.endper = 3;
  d.deal.store.single_trno = 0;
  d.deal.store.pay_tranches_where = CMO_PAY_TRANCHES_MEMORY;
  d.tranches[1].t_pdwhen_per = 0;
  d.tranches[2].t_entitled_per = 0;
  // The tranche count is the highest tranche number: 2 for tranches 0..2, and 3 once this one is
  // added.
  d.add_tranche().t_pdwhen_per = 11; // tranche 3, above the saved count of 2
  cm_save_restore_cmo_scenario_info(&d.deal, 0, 0);

  EXPECT_EQ(d.deal.store.last_stored_per, 7);
  EXPECT_EQ(d.deal.clock.endper, 9);
  EXPECT_EQ(d.deal.store.single_trno, 2);
  EXPECT_EQ(d.deal.store.pay_tranches_where, CMO_PAY_TRANCHES_NOWHERE);
  EXPECT_EQ(d.tranches[1].t_pdwhen_per, 4);
  EXPECT_EQ(d.tranches[2].t_entitled_per, 6);
  EXPECT_EQ(d.tranches[3].t_pdwhen_per, 11) << "a tranche above the saved count is skipped";
  EXPECT_EQ(d.deal.items.cmo_ntranches, 3) << "the tranche count is never restored";
}

TEST(StoreScenarios, RestoreOfAnEmptySlotDoesNothing) {
  ScenarioDeal d;
  cm_extend_v_scen_dskiop(&d.deal, 2);
  d.deal.store.last_stored_per = 5;
  // Slot 1 exists but holds no record, and slot 7 lies past the two slots; both calls must leave
  // the deal as it is.
  cm_save_restore_cmo_scenario_info(&d.deal, 1, 0);
  cm_save_restore_cmo_scenario_info(&d.deal, 7, 0);
  EXPECT_EQ(d.deal.store.last_stored_per, 5);
}

TEST(StoreScenarios, SetUpErrorsAndTheSingleTrancheMode) {
  // A missing store name is an error in memory mode but accepted in single-tranche mode, which is
  // why two rows differ only in the mode and the outcome.
  struct Case {
    int32_t ntranches;
    const char *fn_dskio;
    int8_t where;
    bool dbl_vectors;
    const char *message;
  } cases[] = {
      {0, "MEMORY", CMO_PAY_TRANCHES_MEMORY, false, "CM_INIT_CMOIO: Uninitialized # tranches"},
      {2, nullptr, CMO_PAY_TRANCHES_MEMORY, false, "CM_INIT_CMOIO: Uninitialized fn_dskio"},
      {2, nullptr, CMO_PAY_TRANCHES_SINGLE, false, ""},
      {2, "MEMORY", CMO_PAY_TRANCHES_MEMORY, true,
       "CM_INIT_CMOIO: internal error cmo_ntranches mismatch "},
  };
  for (const Case &c : cases) {
    ScenarioDeal d;
    d.deal.items.cmo_ntranches = c.ntranches;
    d.deal.store.fn_dskio = c.fn_dskio;
    d.deal.store.pay_tranches_where = c.where;
    if (c.dbl_vectors) {
      // Three entries fit tranches 0..2, but the handle's count of 5 disagrees with the deal's 2,
      // and the set-up reports that instead of copying.
      d.deal.store.tr_dbl_a.assign(3, 1.0);
      d.handle.ocmo_ntranches = 5;
    }
    const std::string msg = d.setup(0);
    // Compares only as much of the message as the row gives, because the mismatch text continues
    // after the part listed. An empty prefix would match anything, so the row that expects success
    // needs the separate check below.
    EXPECT_EQ(msg.substr(0, std::string(c.message).size()), c.message) << msg;
    if (!*c.message) {
      EXPECT_TRUE(msg.empty()) << msg;
    }
  }
}

TEST(StoreScenarios, TheSetUpCopiesThePerTrancheValues) {
  ScenarioDeal d;
  d.deal.store.tr_dbl_a = {1.0, 2.0, 3.0};
  d.deal.store.tr_dbl_b = {4.0, 5.0, 6.0};
  d.deal.store.tr_factor = {0.5, 0.25, 1.0};
  // Must equal the deal's own count of 2 while per-tranche vectors are present, or the set-up ends
  // with the mismatch error.
  d.handle.ocmo_ntranches = 2;
  int32_t stride = 0;
  d.deal.store.ith_scen = 0;
  ASSERT_EQ(d.run([&] { cm_init_cmoio(&d.deal, 0, &stride); }), "");
  const scen_dskio &scen = *d.deal.store.v_scen_dskiop[0];
  EXPECT_EQ(scen.scen_tr_dbl_a, (std::vector<double>{1.0, 2.0, 3.0}));
  EXPECT_EQ(scen.scen_tr_dbl_b, (std::vector<double>{4.0, 5.0, 6.0}));
  EXPECT_EQ(scen.scen_tr_factor, (std::vector<double>{0.5, 0.25, 1.0}));
  EXPECT_EQ(stride, 4 * 3) << "the first format's period row: 4 fields of 3 tranche slots";
  EXPECT_EQ(scen.sv_ntranches, 2);
}

// A deal without a factor vector of its own leaves its scenarios' factors at 1.0: factors of 0
// would empty every tranche read through them once the factor switch is set.
TEST(StoreScenarios, ScenarioFactorsStartAtOne) {
  ScenarioDeal d;
  d.handle.ocmo_ntranches = 2;
  d.deal.store.ith_scen = 0;
  ASSERT_EQ(d.run([&] { cm_init_cmoio(&d.deal, 0, nullptr); }), "");
  const scen_dskio &scen = *d.deal.store.v_scen_dskiop[0];
  // Without this check an empty vector would pass, since the loop below would have nothing to
  // compare.
  ASSERT_FALSE(scen.scen_tr_factor.empty());
  for (double x : scen.scen_tr_factor) EXPECT_EQ(x, 1.0);
}

} // namespace
