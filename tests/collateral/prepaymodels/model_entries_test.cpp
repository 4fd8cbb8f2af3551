// The public entry points of the prepayment models and the re-declaration of the pools' ARM
// indexes after a replacement of the collateral list: an error of a model step lands at the
// caller through the entry shell (the handle returns with the message recorded); bad handles stay
// fatal with the step's own message; a replacement of an agency-pool deal's list declares the
// index of a new ARM step unless the caller skipped the re-set-up.
#include <gtest/gtest.h>

#include "api/ocmo_collat_utility.h"
#include "model_deal.h"

namespace {

TEST(PrepayModelEntries, ErrorsLandAtTheCaller) {
  ModelDeal d(OCMOSPDT_PPMDL_DEMO);
  ASSERT_NE(d.h, nullptr) << d.open_error();

  // Another model's speed type: the insert step's error returns to the caller, run settings
  // untouched because the step ended at its error.
  int32_t st = OCMOSPDT_PPMDL_ESPIEL, n = 1;
  double speeds[2] = {0.0, 100.0};
  double *v = speeds;
  ocmo_prepay_fcn_t pf = nullptr;
  ocmo_ppmdl_3rd_party_insert(d.h, &st, &n, &v, &pf);
  EXPECT_EQ(d.last_error().rfind("OCMO_CASHFLOWS (PPMDL): can't select another", 0), 0u)
      << d.last_error();
  EXPECT_EQ(st, OCMOSPDT_PPMDL_ESPIEL);

  // The matching model: the run gets the model's settings, the restore gives the caller's back.
  st = OCMOSPDT_PPMDL_DEMO;
  ocmo_ppmdl_3rd_party_insert(d.h, &st, &n, &v, &pf);
  EXPECT_EQ(st, OCMOSPDT_SMM);
  EXPECT_EQ(n, 360);
  EXPECT_EQ(v, d.record()->speed_vect.data());
  d.h->ocmo_cfassum.cfa_n_speeds = n;
  d.h->ocmo_cfassum.cfa_vspeeds = v;
  ocmo_ppmdl_restore_cfassum(d.h);
  EXPECT_EQ(d.h->ocmo_cfassum.cfa_n_speeds, 1);
  EXPECT_EQ(d.record()->speed_vect[1], 100.0);

  ocmo_ppmdl_3rd_party_base_case(d.h);
  EXPECT_NE(d.record()->prepay_fcn, nullptr);

  // A refused model type: the old record is gone and the call gives the error's jump value.
  EXPECT_NE(ocmo_ppmdl_init(d.h, 54), 0);
  EXPECT_EQ(d.last_error(), "Incorrect ocmomisc setting of altu_ppmdl_type 54");
  EXPECT_EQ(d.h->ocmo_ppmdl_infop, nullptr);
  EXPECT_EQ(ocmo_ppmdl_init(d.h, OCMOSPDT_PPMDL_DEMO), 0);
  ocmo_ppmdl_get_required_index_vect_vals(d.h);
  ocmo_ppmdl_free(d.h);
  EXPECT_EQ(d.h->ocmo_ppmdl_infop, nullptr);
  ocmo_ppmdl_free(d.h); // nothing left: passed silently
}

TEST(PrepayModelEntriesDeathTest, BadHandlesKeepTheStepsMessages) {
  struct Case {
    void (*call)();
    const char *message;
  } cases[] = {
      {[] { ocmo_ppmdl_init(nullptr, OCMOSPDT_PPMDL_DEMO); }, "OCMO_PPMDL_INIT: bad ocmop"},
      {[] { ocmo_ppmdl_3rd_party_insert(nullptr, nullptr, nullptr, nullptr, nullptr); },
       "OCMO_PPMDL_3RD_PRTY_INSERT: bad ocmop"},
      {[] { ocmo_ppmdl_restore_cfassum(nullptr); }, "OCMO_PPMDL_3RD_PARTY_INSERT: bad ocmop"},
      {[] { ocmo_ppmdl_3rd_party_base_case(nullptr); },
       "OCMO_PPMDL_3RD_PARTY_BASE_CASE: bad ocmop"},
      {[] { ocmo_ppmdl_free(nullptr); }, "quitting due to: bad ocmop"},
  };
  for (const Case &c : cases)
    EXPECT_EXIT(
        {
          stdout_to_stderr();
          c.call();
        },
        testing::ExitedWithCode(1), c.message);
}

// The pools of an agency-pool deal replaced by the caller: a pool's new ARM step on CMT_6MO
// (13), which the demonstration model does not use, is declared and gets a rate vector; the
// record stays. Skipping the re-set-up (bit value 1), or a deal of another kind, declares
// nothing. (The clustering that follows the model step does not take ARM steps yet; its message
// is its own.)
TEST(PrepayModelEntries, ReplacedAgencyPoolsDeclareTheirArmIndexes) {
  struct Case {
    uint8_t agency_pools;
    char flags;
    int declared;
    const char *why;
  } cases[] = {
      {1, 0, 1, "agency pools re-set up"},
      {1, 1, 0, "the caller skipped the re-set-up"},
      {0, 0, 0, "not a deal of agency pools"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    ModelDeal d(OCMOSPDT_PPMDL_DEMO);
    ASSERT_NE(d.h, nullptr) << d.open_error();
    ppi_pmdl *record = d.record();
    d.deal()->coll.mbs_pool_mode = c.agency_pools;
    pool *p = d.deal()->run.pools;
    pi_arm step{};
    step.piarm_index_code = 13;
    p->pi_armp = &step;
    ocmo_replace_collat_list(d.h, static_cast<pool *>(d.h->ocmo_poolsp), 0, c.flags);
    p->pi_armp = nullptr;
    EXPECT_EQ(d.record(), record);
    EXPECT_EQ(ocmo_ppmdl_index_dep(d.h, 13), c.declared);
    EXPECT_EQ(d.record()->rate_vects[13] != nullptr, c.declared == 1);
  }
}

} // namespace
