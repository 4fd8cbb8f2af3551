// The once-per-run choice between worker threads and the caller's thread alone, rule by rule:
// each case sets up what decides it and nothing that an earlier rule would decide first.
#include "collateral/run/threads_off_decision.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "deal/items/dealrefs.h"
#include "deal/items/definevar.h"
#include "deal/items/pools.h"
#include "deal/record/tranche_store_fields.h"
#include "deal/threads/threaded_deal.h"

namespace {

int32_t ovr_asset(OCMO *, void *) { return 0; }

struct Case {
  const char *name;
  int32_t cf_threads;   // cash-flow thread count as given (10000 + n forces)
  int32_t pool_workers; // pool-worker count as given
  bool override_cb;     // the handle carries an asset cash-flow override callback
  bool copies_ready;    // pool-worker copies were made
  bool child_ref;       // the deal holds a parsed child deal
  bool independent;     // COLLAT GROUPS INDEPENDENT
  bool single_store;    // tranche records kept for one tranche only
  int child_pools;      // pools backed by a child deal
  int self_linked;      // pools whose link holds the address of their own name
  int expected;         // 1 off, 0 threads
};

const Case kCases[] = {
    {"not forced, no child and no copies", 4, 4, false, false, false, false, false, 0, 0, 1},
    {"forced keeps threads", 10004, 0, false, false, false, false, false, 0, 0, 0},
    {"forced count of one keeps threads", 10001, 0, false, false, false, false, false, 0, 0, 0},
    {"override callback wins over forcing", 10004, 0, true, false, false, false, false, 0, 0, 1},
    {"a count of one", 1, 1, false, true, true, false, false, 0, 0, 1},
    {"copies, groups not independent", 4, 4, false, true, false, false, false, 0, 0, 0},
    {"child deal, groups not independent", 4, 0, false, false, true, false, false, 0, 0, 0},
    {"independent groups, all tranches stored", 4, 4, false, true, false, true, false, 0, 0, 0},
    {"single store, no child-backed pool", 4, 4, false, true, false, true, true, 0, 0, 1},
    {"single store, one child-backed pool", 4, 4, false, true, true, true, true, 1, 0, 1},
    {"single store, two child-backed pools", 4, 4, false, true, true, true, true, 2, 0, 0},
    {"self links are no child deals", 4, 4, false, true, true, true, true, 1, 3, 1},
};

TEST(CmThreadTurnOffThread, RulesInOrder) {
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.name);
    ThreadedDeal t{0, 0, c.cf_threads, c.pool_workers};
    cmop deal = t.d.deal;
    ASSERT_NE(deal->thctrl, nullptr);
    OCMO *const saved_handle = deal->ocmop;
    OCMO handle{};
    if (c.override_cb) {
      handle.ocmo_override_asset_cf_fcn = reinterpret_cast<ocmo_callback_fcn>(&ovr_asset);
      deal->ocmop = &handle;
    }
    deal->thctrl->pool_copies_ready = c.copies_ready;
    cmo_dealref *ref = nullptr;
    if (c.child_ref) {
      ref = cm_addto_dealref(deal, "CHILD", nullptr, nullptr, CMO_DEALREF_KIND_SAMEAS);
      ref->dr_child = deal; // any deal record: only its presence is read
    }
    deal->intstep.collatg_independent = c.independent;
    deal->store.pay_tranches_where = c.single_store ? CMO_PAY_TRANCHES_SINGLE
                                                    : CMO_PAY_TRANCHES_MEMORY;
    std::vector<std::unique_ptr<pool>> pools;
    for (int i = 0; i < c.child_pools + c.self_linked; ++i) {
      auto p = std::make_unique<pool>();
      p->pi_cmop = i < c.child_pools ? deal : reinterpret_cast<cmo *>(p->pi_pnum);
      if (!pools.empty()) pools.back()->pi_next = p.get();
      pools.push_back(std::move(p));
    }
    pool *const saved_pools = deal->run.pools;
    if (!pools.empty()) deal->run.pools = pools.front().get();
    EXPECT_EQ(cm_thread_turn_off_thread(deal), c.expected);
    deal->run.pools = saved_pools;
    if (ref) ref->dr_child = nullptr;
    deal->ocmop = saved_handle;
  }
}

// The pool workers add their loans' COLLAT define-variable values into the deal in pool order,
// so such variables keep the threads of a deal that would have them without.
TEST(CmThreadTurnOffThread, CollatDefineVariablesKeepTheThreads) {
  for (const int32_t count : {10004, 4}) {
    SCOPED_TRACE(count);
    ThreadedDeal t{0, 0, count, count};
    cmop deal = t.d.deal;
    ASSERT_NE(deal->thctrl, nullptr);
    deal->thctrl->pool_copies_ready = 1;
    definevar collat{};
    collat.kind = CMO_DEFVAR_COLLAT;
    collat.subkind = CMO_COLLAT_SUM;
    collat.next = deal->definevars;
    deal->definevars = &collat;
    EXPECT_EQ(cm_thread_turn_off_thread(deal), 0);
    deal->definevars = collat.next;
  }
}

TEST(CmThreadTurnOffThread, NoControlBlockRunsAlone) {
  ThreadedDeal t{0, 0, 0, 0};
  ASSERT_EQ(t.d.deal->thctrl, nullptr);
  EXPECT_EQ(cm_thread_turn_off_thread(t.d.deal), 1);
}

} // namespace
