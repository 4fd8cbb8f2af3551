// The ARM steps of agency pools: indexes beyond the standard list mapped to MISC_1 under the
// agency's index name, an ARM list split into sub-pools with their balances scaled, an ARM list
// without sub-pools kept on the first pool, and the ARM-by-type note of a pool without ARM
// information; the connector's ARM entries handed over to the pool's steps.
#include "collateral/agencypools/agency_pool_arms.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "collateral/agencypools/agency_pool_fixture.h"
#include "deal/record/deal_vectors.h"
#include "deal/record/index_registry.h"
#include "pooldata/requests/pool_requests.h"

namespace {

// An FNMA ARM pool (type AS) of 1,000 at factor 0.8, 5.0 net and 0.25 servicing.
struct AgencyArmDeal : AgencyPoolDeal {
  void SetUp() override {
    // The base set-up comes first because it provides the connection and the pool that are filled
    // in here.
    AgencyPoolDeal::SetUp();
    std::strcpy(c->mpl_prefix, "AS");
    c->mpl_origbal = 1000.0;
    c->mpl_netcpn = 0.0;
    c->mpl_curserv = 0.0;
    std::strcpy(poolnum, "123456");
    std::strcpy(pip->pi_pnum, "123456");
    pip->pi_agency = CMO_AGENCY_FNMA;
    pip->pi_origbal = 1000.0;
    pip->pi_curbal = 800.0;
    pip->pi_factor = 0.8;
    pip->pi_wac = 5.0;
    pip->pi_servfee = 0.25;
  }
  // Appends a step starting at `start` with its sub-pool terms.
  pi_arm *add_step(int32_t start, double frac, double wac, double serv, int32_t index = 0) {
    pi_arm *a = cmo_alloc_record<pi_arm>(deal);
    a->piarm_stage_start = start;
    a->piarm_subpool_frac = frac;
    a->piarm_subpool_wac = wac;
    a->piarm_subpool_servfee = serv;
    a->piarm_index_code = index;
    a->piarm_ntill_intreset = a->piarm_ntill_pmtreset = -999;
    // Walking by the address of the link handles an empty list and a longer one alike, and keeps
    // the steps in the order they were added.
    pi_arm **slot = &pip->pi_armp;
    while (*slot) slot = &(*slot)->piarm_next;
    *slot = a;
    return a;
  }
};

TEST_F(AgencyArmDeal, SubPoolsSplitIntoPoolRecords) {
  // Three steps with the same start are sub-pools and not later stages. Their fractions add up to
  // 1, so the balances of 1,000 and 800 split into 500 and 400, 300 and 240, and 200 and 160.
  add_step(0, 0.5, 5.5, 0.5);
  add_step(0, 0.3, 6.0, 0.0);
  add_step(0, 0.2, 6.5, 0.75);
  ASSERT_EQ(d.run([&] { cm_break_piarm_list(deal, c.m, pip); }), 0) << d.msg();
  const double fracs[] = {0.5, 0.3, 0.2};
  const double wacs[] = {5.5, 6.0, 6.5};
  const double servs[] = {0.5, 0.25, 0.75}; // a servicing rate of 0 leaves the pool's own
  int n = 0;
  for (pool *p = pip; p; p = p->pi_next, ++n) {
    // The assertion ends the walk before the expected arrays are read past their three entries,
    // should the split make too many pools.
    ASSERT_LT(n, 3);
    ASSERT_NE(p->pi_armp, nullptr);
    EXPECT_EQ(p->pi_armp->piarm_next, nullptr) << "one step a pool";
    EXPECT_DOUBLE_EQ(p->pi_origbal, 1000.0 * fracs[n]) << n;
    EXPECT_DOUBLE_EQ(p->pi_curbal, 800.0 * fracs[n]) << n;
    EXPECT_DOUBLE_EQ(p->pi_wac, wacs[n]) << n;
    if (n == 0) {
      EXPECT_DOUBLE_EQ(p->pi_servfee, servs[n]);
    }
    if (n == 2) {
      EXPECT_DOUBLE_EQ(p->pi_servfee, servs[n]);
    }
  }
  // The loop alone would pass with too few pools; this count catches that.
  EXPECT_EQ(n, 3);
}

TEST_F(AgencyArmDeal, StagesAfterIssueStayOnTheFirstPool) {
  // Different starts with a fraction of 1 mark successive stages of one whole pool, so the list is
  // not split and the balance is not scaled.
  add_step(12, 1.0, 5.5, 0.5);
  add_step(24, 1.0, 6.0, 0.5);
  ASSERT_EQ(d.run([&] { cm_break_piarm_list(deal, c.m, pip); }), 0) << d.msg();
  EXPECT_EQ(pip->pi_next, nullptr);
  EXPECT_DOUBLE_EQ(pip->pi_curbal, 800.0) << "no sub-pool fraction";
  EXPECT_DOUBLE_EQ(pip->pi_wac, 5.5) << "the first step's rate";
  ASSERT_NE(pip->pi_armp->piarm_next, nullptr) << "the later stage stays";
  EXPECT_EQ(pip->pi_armp->piarm_next->piarm_stage_start, 24);
}

TEST_F(AgencyArmDeal, UnlistedIndexBecomesMisc1WithTheAgencyName) {
  // 30 lies beyond the standard list and 3 within it, so one pass over the chain shows both
  // outcomes.
  add_step(0, 1.0, 0.0, 0.0, 30);
  add_step(12, 1.0, 0.0, 0.0, 3);
  mpl_arm_entry *entry = pool_mpl_armp(c.m);
  entry->arm_index_name = "FNMA_TREAS_AVG";
  ASSERT_EQ(d.run([&] { cm_mbspool_fix_arm_info(deal, pip->pi_armp, c.m); }), 0) << d.msg();
  EXPECT_EQ(pip->pi_armp->piarm_index_code, CMO_FIRST_MISC_INDEX);
  EXPECT_EQ(pip->pi_armp->piarm_next->piarm_index_code, 3) << "a standard index stays";
  // The new code alone would not say which index is meant; the deal's record for it carries the
  // agency's name.
  const cmo_vindex_info *rec = cm_get_cmip(deal, CMO_FIRST_MISC_INDEX);
  ASSERT_NE(rec, nullptr);
  EXPECT_STREQ(rec->cmi_name, "FNMA_TREAS_AVG");
  // The name is a string literal, which must not be freed, so the entry gives it up before the
  // fixture is torn down.
  entry->arm_index_name = nullptr;
}

TEST_F(AgencyArmDeal, ArmTypeWithoutArmInformationIsNoted) {
  std::strcpy(pip->pi_pooltype, "AS");
  c->mpl_arm_state = 0;
  // The missing information is a note and not a failure: the call returns 0, leaves its message
  // and adds no step. The last argument appears unchanged in the message.
  ASSERT_EQ(d.run([&] { cm_mbspool_take_arm_data(deal, c.m, pip, false, 2305); }), 0)
      << d.msg();
  EXPECT_EQ(d.msg(), "Pool 123456 is ARM by type(AS) but we could not find ARM info for 2305 ");
  EXPECT_EQ(pip->pi_armp, nullptr);
}

// Three ARM entries of the connector for a pool that has one step: the step is refilled and
// two are appended, each taking its entry's terms.
struct ArmHandover : AgencyArmDeal {
  mpl_arm_entry *entries[3] = {};
  void SetUp() override {
    AgencyArmDeal::SetUp();
    // The hand-over is given the connection and the pool but no deal, so the pool itself has to
    // carry this pointer.
    pip->pi_ocmop = deal->ocmop;
    // The start of 7, the life cap of 77 and the index 5 occur in none of the entries, so a value
    // left over from the old step would stand out.
    add_step(7, 0.0, 0.0, 0.0, 5)->piarm_life_cap = 77.0;
    // Months are plain running counts here, so a stage start is a simple difference: first reset
    // month 24012 less 24000 gives 12.
    c->mpl_issue_month = 24000;
    c->mpl_curserv = 0.5;
    // -1 means that no index override is set, so the steps take the index of their entries.
    c->mpl_index_override = -1;
    pool_free_armp(&c->mpl_armp); // the connection's own entry gives way to the three
    mpl_arm_entry **slot = &c->mpl_armp;
    for (mpl_arm_entry *&e : entries) {
      // calloc zeroes the entry, so a field that a test does not set reads as 0, such as the reset
      // floor, the rounding units and the negative-amortisation flag.
      e = static_cast<mpl_arm_entry *>(std::calloc(1, sizeof(mpl_arm_entry)));
      e->MARGIN = 2.0;
      e->LIFECAP = 11.0;
      e->RESETCAP = 1.0;
      e->arm_index_code = 3;
      *slot = e;
      // The slot moves on to the link of the entry just added, so the chain has the same order as
      // the array, and entries[i] belongs to step i.
      slot = &e->next;
    }
  }
  int hand_over() { return d.run([&] { pool_mplarm_to_piarm(c.m, pip); }); }
  // The steps are gathered afresh from the pool at each call; the pointers are good until the
  // chain is freed.
  std::vector<pi_arm *> steps() const {
    std::vector<pi_arm *> v;
    for (pi_arm *a = pip->pi_armp; a; a = a->piarm_next) v.push_back(a);
    return v;
  }
};

TEST_F(ArmHandover, EntriesRefillTheStepsAndAppendNewOnes) {
  // The stage month of 0 gives no start of its own, so the first reset month decides. The second
  // entry's 60 is taken as it is.
  entries[0]->arm_stage_month = 0;
  entries[0]->arm_first_reset_month = 24012; // a year after issue
  entries[1]->arm_stage_month = 60;
  entries[1]->MAXNEGAM = 110.0; // without the negative-amortisation flag: none
  entries[2]->MAXNEGAM = 125.0;
  entries[2]->arm_negam_flag = 1;
  // The entry holds a percentage and the step a fraction, so 40 becomes 0.4.
  entries[2]->arm_sub_pct = 40.0;
  entries[2]->RESETFLR = 0.5;
  ASSERT_EQ(hand_over(), 0) << d.msg();
  const std::vector<pi_arm *> v = steps();
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(v[0]->piarm_stage_start, 12) << "first reset month less the issue month";
  EXPECT_DOUBLE_EQ(v[0]->piarm_life_cap, 11.0) << "the old step is refilled";
  EXPECT_EQ(v[1]->piarm_stage_start, 60);
  EXPECT_DOUBLE_EQ(v[1]->piarm_max_negam, 0.0);
  EXPECT_DOUBLE_EQ(v[2]->piarm_max_negam, 125.0);
  EXPECT_DOUBLE_EQ(v[2]->piarm_subpool_frac, 0.4);
  EXPECT_EQ(v[2]->piarm_index_kind, 'c') << "a new step's defaults";
  EXPECT_DOUBLE_EQ(v[2]->piarm_minpmt_pct, 100.0);
  EXPECT_DOUBLE_EQ(v[2]->piarm_reset_floor, 0.5) << "a given reset floor";
  EXPECT_DOUBLE_EQ(v[1]->piarm_reset_floor, 1.0) << "no reset floor: the reset cap";
  for (pi_arm *a : v) EXPECT_EQ(a->piarm_index_code, 3);
  EXPECT_DOUBLE_EQ(v[0]->piarm_orig_rate, 0.0) << "FNMA rates stay net";
}

TEST_F(ArmHandover, GrossAndNetRatesByTheServicingRate) {
  struct Case {
    int32_t agency;
    int32_t gross;
    double margin, orig_rate;
    double want_margin, want_life_cap, want_orig_rate;
    const char *reason;
  } cases[] = {
      {CMO_AGENCY_FNMA, 1, 2.0, 0.0, 1.5, 10.5, 0.0, "gross rates lose the servicing rate"},
      {CMO_AGENCY_FNMA, 1, 8888888.0, 0.0, 8888888.0, 10.5, 0.0, "a margin not given stays"},
      {CMO_AGENCY_GNMA, 0, 2.0, 6.0, 2.0, 11.0, 6.5, "other agencies gross up the first rate"},
      {CMO_AGENCY_FNMA, 0, 2.0, 6.0, 2.0, 11.0, 6.0, "FNMA first rates stay net"},
  };
  for (const Case &k : cases) {
    // The steps of the case before are released, so that each case builds its chain from the
    // entries again.
    cm_free_arm_chain(deal, pip->pi_armp);
    pip->pi_agency = k.agency;
    entries[0]->GROSSUSED = k.gross;
    entries[0]->MARGIN = k.margin;
    entries[0]->ARMORIGRATE = k.orig_rate;
    ASSERT_EQ(hand_over(), 0) << d.msg();
    EXPECT_DOUBLE_EQ(pip->pi_armp->piarm_margin, k.want_margin) << k.reason;
    EXPECT_DOUBLE_EQ(pip->pi_armp->piarm_life_cap, k.want_life_cap) << k.reason;
    EXPECT_DOUBLE_EQ(pip->pi_armp->piarm_orig_rate, k.want_orig_rate) << k.reason;
  }
}

TEST_F(ArmHandover, OverrideIndexRoundingAndStepUp) {
  // The override takes precedence over the index 3 that the three entries carry.
  c->mpl_index_override = 7;
  entries[0]->ROUND_WAC_UNIT = 0.125;
  entries[0]->ROUND_WAC_METHOD = 3;
  entries[0]->ROUND_INDEX_UNIT = 0.01;
  entries[0]->ROUND_INDEX_METHOD = 1;
  // The step-up is built with calloc like the entries, and its two arrays must each hold n values,
  // since months and rates are matched by position.
  auto *up = static_cast<mpl_arm_stepup *>(std::calloc(1, sizeof(mpl_arm_stepup)));
  up->n = 2;
  up->months = static_cast<int32_t *>(std::calloc(2, sizeof(int32_t)));
  up->rates = static_cast<double *>(std::calloc(2, sizeof(double)));
  up->months[0] = 12;
  up->months[1] = 24;
  up->rates[0] = 0.5;
  up->rates[1] = 1.0;
  entries[1]->arm_stepup = up;
  ASSERT_EQ(hand_over(), 0) << d.msg();
  const std::vector<pi_arm *> v = steps();
  for (pi_arm *a : v) EXPECT_EQ(a->piarm_index_code, 7) << "the connection's index override";
  const pi_arm_rounding *r = v[0]->piarm_rounding;
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->rnd_target, 3);
  EXPECT_DOUBLE_EQ(r->rnd_precision, 0.125);
  // Two rounding units on one entry make a chain of two rules, the coupon's first and the index's
  // second.
  ASSERT_NE(r->rnd_next, nullptr);
  EXPECT_EQ(r->rnd_next->rnd_target, 1);
  EXPECT_EQ(r->rnd_next->rnd_method, 1);
  ASSERT_EQ(v[1]->arm_nsteps, 2);
  EXPECT_EQ(v[1]->arm_step_months[1], 24);
  EXPECT_DOUBLE_EQ(v[1]->arm_step_coupons[0], 0.5);
  // Handed over again, the rules are updated in place.
  entries[0]->ROUND_WAC_UNIT = 0.25;
  ASSERT_EQ(hand_over(), 0) << d.msg();
  EXPECT_DOUBLE_EQ(pip->pi_armp->piarm_rounding->rnd_precision, 0.25);
  EXPECT_NE(pip->pi_armp->piarm_rounding->rnd_next, nullptr);
  // A hand-over that appended its rules again would leave a third one here; the chain must still
  // end after two.
  EXPECT_EQ(pip->pi_armp->piarm_rounding->rnd_next->rnd_next, nullptr);
}

} // namespace
