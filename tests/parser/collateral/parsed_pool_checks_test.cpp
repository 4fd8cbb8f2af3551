// The checks of a parsed pool and the caller's pool callback with the user-data word it gives.
#include <gtest/gtest.h>

#include "deal/record/deal_alloc.h"
#include "deal/items/pool_side_records.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "api/ocmo.h"
#include "deal/items/pool_userdata.h"
#include "deal/threads/thread_access.h"
#include "parser/collateral/collat_fixture.h"
#include "parser/collateral/parsed_pool_checks.h"
#include "support/taking_trap.h"

namespace {

// What the callback saw, and what it answers.
struct CallbackLog {
  struct Call {
    int32_t date;
    int32_t mode;
    double value;
    int32_t callback_depth;
    int32_t call_depth;
  };
  std::vector<Call> calls;
  int answer = 0;
  bool raise = false; // leave a user-raised error (code 99) in the error record
  cmop deal = nullptr;
};

int pool_fcn(OCMO *handle, int32_t date, void *, int32_t, int32_t mode, double value, void *userp,
             int32_t, int32_t) {
  auto *log = static_cast<CallbackLog *>(userp);
  cmoerrp e = cm_thread_get_cmoerrp(log->deal);
  log->calls.push_back({date, mode, value, e->callback_depth, e->call_depth});
  if (log->raise) {
    static char text[] = "user says no";
    ERRINFO info{};
    info.errmsg = text;
    ocmo_raise_errdie(handle, &info);
  }
  return log->answer;
}

struct CallbackDeal : CollatDeal {
  OCMOMISC_ALTERCOLLAT alter{};
  CallbackLog log;
  CallbackDeal() {
    alter.altc_pool_fcn = &pool_fcn;
    alter.altc_pool_userp = &log;
    log.deal = &deal;
    deal.cmo_altercollatp = &alter;
    deal.clock.latest_cdu_date = 20200601;
  }
  ~CallbackDeal() {
    cm_free_collat_pools(&deal);
    deal.cmo_altercollatp = nullptr;
  }
  void check(pool *pip, int cpr_seen = 0) {
    land([&] { cm_check_parsed_pip(&deal, pip, 1, cpr_seen); });
  }
};

// The word goes into a private copy of the shared block; the shared block stays as it was.
TEST(PoolUserData, CopyOnWriteOfTheSharedBlock) {
  CallbackDeal d;
  pool *pip = d.add_pool(0, 1, 100);
  pip->pi_internalp = &CMO_PI_INTERNAL_DUMMY_SUBSET_GROUPS_SETUP;
  d.log.answer = 7;
  d.check(pip);
  ASSERT_EQ(d.log.calls.size(), 1u);
  EXPECT_EQ(d.log.calls[0].mode, CMO_POOL_FCN_PARSED);
  EXPECT_EQ(d.log.calls[0].date, 20200601);
  EXPECT_EQ(d.log.calls[0].value, 1.0);
  EXPECT_EQ(d.log.calls[0].callback_depth, 1) << "inside the user-callback bracket";
  EXPECT_EQ(d.log.calls[0].call_depth, 0);
  ASSERT_TRUE(cm_pi_internal_is_private(pip));
  EXPECT_EQ(reinterpret_cast<intptr_t>(cmo_get_pi_userdatap(pip)), 7);
  EXPECT_EQ(pip->pi_internalp->pint_subset_state, 0) << "copied from the block it pointed at";
  EXPECT_EQ(CMO_PI_INTERNAL_DUMMY_SUBSET_GROUPS_SETUP.pint_userdata, nullptr);
  EXPECT_EQ(CMO_PI_INTERNAL_DUMMY_NOT_SETUP.pint_userdata, nullptr);
  EXPECT_EQ(CMO_PI_INTERNAL_DUMMY_NOT_SETUP.pint_subset_state, CMO_PI_SUBSETS_NOT_SETUP);
}

// A re-check that gets the same word makes no release call; a different word releases the old.
TEST(PoolUserData, ReleaseOnlyWhenTheWordChanges) {
  CallbackDeal d;
  pool *pip = d.add_pool(0, 1, 100);
  d.log.answer = 7;
  d.check(pip);
  d.check(pip);
  ASSERT_EQ(d.log.calls.size(), 2u);
  EXPECT_EQ(d.log.calls[1].mode, CMO_POOL_FCN_PARSED);
  d.log.answer = 9;
  d.check(pip);
  ASSERT_EQ(d.log.calls.size(), 4u);
  EXPECT_EQ(d.log.calls[3].mode, CMO_POOL_FCN_RELEASE);
  EXPECT_EQ(d.log.calls[3].date, 0);
  EXPECT_EQ(reinterpret_cast<intptr_t>(cmo_get_pi_userdatap(pip)), 9);
  cm_release_pi_userdata(&d.deal, pip);
  ASSERT_EQ(d.log.calls.size(), 5u);
  EXPECT_EQ(d.log.calls[4].mode, CMO_POOL_FCN_RELEASE);
  EXPECT_EQ(cmo_get_pi_userdatap(pip), nullptr);
  cm_release_pi_userdata(&d.deal, pip);
  EXPECT_EQ(d.log.calls.size(), 5u) << "nothing left to release";
}

// Freeing a pool that holds a word tells the callback once, in release mode.
TEST(PoolUserData, ReleasedOnFree) {
  CallbackDeal d;
  pool *pip = d.add_pool(0, 1, 100);
  d.log.answer = 5;
  d.check(pip);
  d.deal.run.pools = nullptr;
  cm_free_pip(&d.deal, pip);
  EXPECT_EQ(pip, nullptr);
  ASSERT_EQ(d.log.calls.size(), 2u);
  EXPECT_EQ(d.log.calls[1].mode, CMO_POOL_FCN_RELEASE);
  EXPECT_EQ(d.log.calls[1].date, 0);
  pool *plain = d.add_pool(0, 1, 100);
  d.deal.run.pools = nullptr;
  cm_free_pip(&d.deal, plain);
  EXPECT_EQ(d.log.calls.size(), 2u) << "a pool without a word is freed without a call";
}

TEST(PoolUserData, UserRaisedErrorAfterTheCallback) {
  CallbackDeal d;
  pool *pip = d.add_pool(0, 1, 100);
  d.log.raise = true;
  EXPECT_NE(d.land([&] { cm_check_parsed_pip(&d.deal, pip, 1, 0); }), 0);
  EXPECT_EQ(d.msg(), "user says no");
  EXPECT_EQ(d.err()->callback_depth, 0);
  EXPECT_EQ(cmo_get_pi_userdatap(pip), nullptr) << "no word stored past the error";
}

// No callback for the deal file of a REAL_COLLAT deal whose latest update was found, nor for a
// deal paid down as of its latest update.
TEST(PoolUserData, WhenTheCallbackIsNotAsked) {
  CallbackDeal real;
  real.deal.rec_file_kind = CMO_PARSE_DEAL_FILE;
  real.deal.hdr.real_collat = 1;
  real.deal.coll.latest_cdu_found = 1;
  real.check(real.add_pool(0, 1, 100));
  EXPECT_TRUE(real.log.calls.empty());
  CallbackDeal paid;
  paid.deal.paid_down_date = 20200101;
  paid.check(paid.add_pool(0, 1, 100));
  EXPECT_TRUE(paid.log.calls.empty());
  CallbackDeal later;
  later.deal.paid_down_date = 20201201;
  later.check(later.add_pool(0, 1, 100));
  EXPECT_EQ(later.log.calls.size(), 1u);
}

// The deal's default prepayment history fills a pool without CPR record.
TEST(ParsedPoolChecks, DefaultPrepaymentHistory) {
  for (int cpr_seen : {0, 1}) {
    CollatDeal d;
    d.deal.coll.default_prephist = 8;
    pool *pip = d.add_pool(0, 1, 100);
    pip->pi_cpr_hist[0] = 3;
    cm_check_parsed_pip(&d.deal, pip, 1, cpr_seen);
    for (int i = 0; i < 6; ++i) {
      EXPECT_EQ(pip->pi_psa_hist[i], cpr_seen ? 0.0f : 8.0f) << i;
      EXPECT_EQ(pip->pi_cpr_hist[i], cpr_seen ? (i == 0 ? 3.0f : 0.0f) : 8.0f) << i;
    }
  }
}

TEST(ParsedPoolChecks, AmortisationRules) {
  const struct {
    uint8_t contributed;
    uint8_t amort;
    int32_t noamort;
    const char *message; // "" passes
    bool local = false;  // the loan has a SCHEDULE AMORT block
  } cases[] = {
      {1, 0, 0, "CONTRIBUTED_CF deal must use AMORT CONTR_CF for collat"},
      {1, 8, 0, ""},
      {0, 3, 0, "missing amort SCHEDULE for loan (L1)"},
      {0, 5, 0, "missing amort SCHEDULE for loan (L1)"},
      {0, 3, -2, ""},
      {0, 0, 0, ""},
      {0, 3, 0, "", true},
      {0, 3, -2, "can't have both global and local amort SCHEDULE for loan (L1)", true},
  };
  for (const auto &c : cases) {
    CollatDeal d;
    d.deal.hdr.contributed_cf = c.contributed;
    pool *pip = d.add_pool(0, 1, 100, "L1");
    pip->pi_amort_type = c.amort;
    pip->pi_noamort_mos = c.noamort;
    if (c.local) {
      cm_malloc_piservp(&d.deal, pip);
      pip->pi_cmpiservp->serv_amort_sched = cmo_alloc_vector<double>(&d.deal, 2);
    }
    const int r = d.land([&] { cm_check_parsed_pip(&d.deal, pip, 1, 0); });
    EXPECT_EQ(r != 0, *c.message != '\0') << int(c.amort);
    if (*c.message) {
      EXPECT_EQ(d.msg(), c.message);
    }
  }
}

} // namespace
