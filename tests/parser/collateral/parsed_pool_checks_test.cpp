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
#include "deal/items/amort_info.h"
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

// The loan-level schedule of a new REAL_COLLAT loan against its AMORT NONE months (LIGHT): the
// schedule's leading zero entries must be the interest-only months, a single payment asks for
// AMORT NONE. Schedules are written from loan month 1; "0" entries are below 5e-05.
TEST(ParsedPoolChecks, ScheduleInterestOnlyPeriods) {
  const char *kOnePayment = "Amort schedule has only one payment, use AMORT NONE instead for loan (L1)";
  const char *kNoIo = "Amort schedule has no leading IO periods, but AMORT NONE is used for loan (L1)";
  const struct {
    std::vector<double> sched;
    bool amort_none;    // AMORT NONE with the schedule block, else AMORT SCHEDULE
    int32_t noamort;    // the months of AMORT NONE
    int32_t wala;
    int32_t level;
    int real_collat, new_pool;
    std::string message; // "" passes
  } cases[] = {
      {std::vector<double>(12, 0.0), true, 12, 0, 20, 1, 1, ""},
      {{0, 0, 0, 0, 0, 0, 10, 10, 10}, false, 0, 3, 20, 1, 1,
       "Amort schedule has (6) leading IO periods, but AMORT NONE for 6 is not used for loan (L1)"},
      {{0, 0, 0, 0, 0, 0, 10, 10, 10}, false, 0, 6, 20, 1, 1, ""},
      {{0, 0, 100, 0, 0}, false, 0, 0, 20, 1, 1, kOnePayment},
      {{100}, false, 0, 0, 20, 1, 1, kOnePayment},
      {{10, 10, 10}, false, 0, 0, 20, 1, 1, ""},
      {{10, 10, 10}, true, 12, 0, 20, 1, 1, kNoIo},
      {{0, 0, 0, 10, 10}, true, 12, 0, 20, 1, 1,
       "Amort schedule has (3) leading IO periods, but AMORT NONE for 3 is not used for loan (L1)"},
      {{0, 0, 0, 10, 10}, true, 12, 5, 20, 1, 1, kNoIo}, // past the zeros, within the 12 months
      {{0, 0, 0, 10, 10}, true, 12, 12, 20, 1, 1, ""},
      {{0, 0, 0, 0, 0, 0, 10, 10, 10}, false, 0, 3, 1, 1, 1, ""},  // below LIGHT
      {{0, 0, 0, 0, 0, 0, 10, 10, 10}, false, 0, 3, 20, 0, 1, ""}, // not REAL_COLLAT
      {{0, 0, 0, 0, 0, 0, 10, 10, 10}, false, 0, 3, 20, 1, 0, ""}, // a merged pool
  };
  for (const auto &c : cases) {
    CollatDeal d(c.level);
    TakingTrap trap(&d.deal, true);
    d.deal.hdr.real_collat = static_cast<uint8_t>(c.real_collat);
    pool *pip = d.add_pool(0, 1, 100, "L1");
    pip->pi_amort_type = c.amort_none ? 2 : 3;
    pip->pi_noamort_mos = c.noamort;
    pip->pi_wala = c.wala;
    cmpiserv *s = cm_malloc_piservp(&d.deal, pip);
    if (c.amort_none) s->cmpiserv_flags |= CMO_SERV_AMORT_SCHEDULE;
    const int32_t n = static_cast<int32_t>(c.sched.size());
    s->serv_amort_sched = cmo_alloc_vector<double>(&d.deal, n + 1);
    for (int32_t i = 0; i < n; ++i) s->serv_amort_sched[i + 1] = c.sched[static_cast<size_t>(i)];
    s->serv_amort_sched_len = n;
    d.land([&] { cm_check_parsed_pip(&d.deal, pip, c.new_pool, 0); });
    if (c.message.empty()) {
      EXPECT_TRUE(trap.messages.empty()) << n << " " << c.wala << " " << c.level;
    } else {
      ASSERT_EQ(trap.messages.size(), 1u) << n << " " << c.wala;
      EXPECT_EQ(trap.messages[0], c.message);
    }
  }
}

// DEFERINT: REPAY SCHEDULE needs its schedule (the mark is set also when the error comes back)
// and marks the servicing record; ROLL_FROM_ISSUE
// needs a calculator run from issue (its seam); every AMORT stage must be REGULAR, NONE or
// ZEROPMT.
TEST(ParsedPoolChecks, DeferredInterest) {
  const struct {
    int32_t repay;
    int32_t nsched;
    double curamt;
    std::vector<uint8_t> stages;
    std::string message; // "" passes
  } cases[] = {
      {3, 0, 0, {}, "For loan L1 DEFERINT_REPAY schedule missing"},
      {3, 12, 0, {}, ""},
      {0, 0, 0, {0, 2, 12}, ""},
      {0, 0, 0, {0, 4}, "For loan L1 AMORT \"MINPMT\" does not allow DEFERINT"},
      {0, 0, 0, {11}, "For loan L1 AMORT \"CONSTANT_PMT\" does not allow DEFERINT"},
      {0, 0, -1.0, {}, "DEFERINT CURAMT ROLL_FROM_ISSUE of loan L1 is not supported yet"},
      {0, 0, -0.5, {}, ""},
  };
  for (const auto &c : cases) {
    CollatDeal d;
    TakingTrap trap(&d.deal);
    pool *pip = d.add_pool(0, 1, 100, "L1");
    cmpiserv *s = cm_malloc_piservp(&d.deal, pip);
    auto *di = s->cmpiserv_deferintp = cmo_alloc_record<cmpiserv_deferint>(&d.deal);
    di->di_kind = 2;
    di->di_repay = c.repay;
    di->di_curamt = c.curamt;
    if (c.nsched) {
      di->di_repay_nsched = c.nsched;
      di->di_repay_sched = cmo_alloc_vector<double>(&d.deal, c.nsched + 1);
    }
    cm_amort_stage **tail = nullptr;
    if (!c.stages.empty()) {
      s->cmpiserv_amortp = cmo_alloc_record<amort_info>(&d.deal);
      tail = &s->cmpiserv_amortp->stages;
    }
    for (uint8_t type : c.stages) {
      *tail = cmo_alloc_record<cm_amort_stage>(&d.deal);
      (*tail)->type = type;
      tail = &(*tail)->next;
    }
    d.land([&] { cm_check_parsed_pip(&d.deal, pip, 1, 0); });
    if (c.message.empty()) {
      EXPECT_TRUE(trap.messages.empty()) << c.repay << " " << c.curamt;
    } else {
      ASSERT_EQ(trap.messages.size(), 1u) << c.message;
      EXPECT_EQ(trap.messages[0], c.message);
    }
    EXPECT_EQ((s->cmpiserv_flags & CMO_SERV_DEFERINT_BY_SCHEDULE) != 0, c.repay == 3)
        << c.repay << " " << c.nsched;
  }
}

} // namespace
