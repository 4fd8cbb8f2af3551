// Several runs of the plain fixture deal on one handle through the public interface: a run
// leaves the same records, bit for bit, whatever ran on the handle before it; the scenarios the
// handle keeps stay readable through the stored-scenario selection, and those it drops are gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/handle/plain_runs.h"
#include "api/handle/cashflows_scenarios.h"

namespace {

// The handle's per-tranche results of the last run, tranche 0 to the highest number.
std::vector<double> handle_results(const OCMO *h) {
  std::vector<double> out;
  for (int32_t t = 0; t <= h->ocmo_max_trancheno; ++t) {
    out.push_back(h->ocmo_tr_start_bal[t]);
    out.push_back(h->ocmo_tr_accrued[t]);
    for (const int32_t *v : {h->ocmo_tr_vfirst_per, h->ocmo_tr_vlast_prin_per,
                             h->ocmo_tr_vlast_int_per, h->ocmo_tr_vlast_cf_per,
                             h->ocmo_tr_vlast_prin_dealper, h->ocmo_tr_vlast_int_dealper})
      out.push_back(v[t]);
  }
  return out;
}

// The first run at 6 CPR against a run at 6 CPR after the others of the case on the same handle.
TEST(CashflowsRepeat, RunsAtOneSpeedLeaveBitIdenticalRecords) {
  struct Case {
    const char *name;
    std::vector<double> between; // runs at these speeds come between the two compared
    int32_t between_storage;
  } cases[] = {
      {"straight after", {}, OCMOCFS_MEMSTORE},
      {"after faster and slower runs", {25.0, 0.0}, OCMOCFS_MEMSTORE},
      {"after a run that stores nothing", {12.0}, OCMOCFS_NOWHERE},
      {"after a run that stores one tranche", {12.0}, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PlainRun d;
    ASSERT_NE(d.h, nullptr);
    d.run(6.0);
    ASSERT_EQ(d.last_error(), "");
    ASSERT_EQ(d.h->ocmo_run_stage, 4);
    const std::vector<double> first = stored_records(d.deal());
    const std::vector<double> first_results = handle_results(d.h);
    const int32_t first_ncfper = d.h->ocmo_ncfper;
    ASSERT_GT(largest_balance(first), 1e6);
    for (double cpr : c.between) {
      d.run(cpr, c.between_storage);
      ASSERT_EQ(d.last_error(), "") << cpr;
    }
    d.run(6.0);
    ASSERT_EQ(d.last_error(), "");
    EXPECT_EQ(d.h->ocmo_run_stage, 4);
    EXPECT_TRUE(same_bits(stored_records(d.deal()), first));
    EXPECT_EQ(handle_results(d.h), first_results);
    EXPECT_EQ(d.h->ocmo_ncfper, first_ncfper);
  }
}

// With ocmo_retain_scenarios the handle keeps scenario 0 at 6 CPR and scenario 1 at 20 CPR side
// by side; selecting either shows its own records. A later scenario-0 run without keeping
// scenarios drops scenario 1.
TEST(CashflowsRepeat, KeptScenariosStayReadableAndDroppedOnesAreGone) {
  PlainRun d;
  ASSERT_NE(d.h, nullptr);
  d.h->ocmo_retain_scenarios = 1;
  d.run(6.0);
  ASSERT_EQ(d.last_error(), "");
  const std::vector<double> slow = stored_records(d.deal());
  d.h->ocmo_ith_scenario = 1;
  d.run(20.0);
  ASSERT_EQ(d.last_error(), "");
  ASSERT_EQ(d.h->ocmo_run_stage, 4);
  const std::vector<double> fast = stored_records(d.deal());
  ASSERT_FALSE(same_bits(slow, fast));

  struct Read {
    int32_t scenario;
    const std::vector<double> *records;
  } reads[] = {{0, &slow}, {1, &fast}, {0, &slow}};
  for (const Read &r : reads) {
    SCOPED_TRACE(r.scenario);
    d.h->ocmo_ith_scenario = r.scenario;
    EXPECT_EQ(ocmo_memstore_ith_scenario(d.h, 1), 0);
    EXPECT_EQ(d.deal()->store.ith_scen, r.scenario);
    EXPECT_TRUE(same_bits(stored_records(d.deal()), *r.records));
  }

  d.h->ocmo_retain_scenarios = 0;
  d.h->ocmo_ith_scenario = 0;
  d.run(6.0);
  ASSERT_EQ(d.last_error(), "");
  EXPECT_TRUE(same_bits(stored_records(d.deal()), slow));
  d.h->ocmo_ith_scenario = 1;
  EXPECT_EQ(ocmo_memstore_ith_scenario(d.h, 1), 1) << "scenario 1 was dropped";
  EXPECT_EQ(largest_balance(stored_records(d.deal())), 0.0);
}

// The scenario numbers a handle cannot run: their messages, and the handle left at its stage.
TEST(CashflowsRepeat, ScenarioNumbersRefusedWithTheirMessages) {
  struct Case {
    const char *name;
    bool run_first; // a scenario-0 run comes before
    int32_t scenario;
    const char *message;
  } cases[] = {
      {"scenario 1 before any run", false, 1,
       "for first cashflows run ocmo_ith_scenario(1) must be 0"},
      {"base case without a prepayment model", false, OCMO_CASHFLOWS_PPMDL_BASE_CASE_SCENARIO,
       "For cashflows run ocmo_ith_scenario=OCMO_CASHFLOWS_PPMDL_BASE_CASE_SCENARIO could be used "
       "only if ocmomisc_alteruse.altu_ppmdl_type is set"},
      {"base case after a run", true, OCMO_CASHFLOWS_PPMDL_BASE_CASE_SCENARIO,
       "For cashflows run ocmo_ith_scenario=OCMO_CASHFLOWS_PPMDL_BASE_CASE_SCENARIO could be used "
       "only if ocmomisc_alteruse.altu_ppmdl_type is set"},
      {"negative scenario after a run", true, -2,
       "for cashflows run ocmo_ith_scenario(-2) must be >=0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    PlainRun d;
    ASSERT_NE(d.h, nullptr);
    std::vector<double> before;
    if (c.run_first) {
      d.run(6.0);
      ASSERT_EQ(d.last_error(), "");
      before = stored_records(d.deal());
    }
    const int32_t stage = d.h->ocmo_run_stage;
    d.h->ocmo_ith_scenario = c.scenario;
    d.run(6.0);
    EXPECT_EQ(d.last_error(), c.message);
    EXPECT_EQ(d.h->ocmo_run_stage, stage);
    if (c.run_first) {
      d.h->ocmo_ith_scenario = 0;
      EXPECT_EQ(ocmo_memstore_ith_scenario(d.h, 1), 0);
      EXPECT_TRUE(same_bits(stored_records(d.deal()), before)) << "the earlier run's records";
    }
  }
}

} // namespace
