// Binding a slot to a thread, and the part-by-part update of a slot's environment copy.
#include "deal/threads/slot_binding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "deal/record/deal_alloc.h"
#include "deal/record/environment.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/assumptions.h"
#include "deal/runstate/currencies.h"
#include "deal/runstate/forex.h"
#include "deal/runstate/memory_blocks.h"
#include "deal/threads/assumption_holder.h"
#include "deal/threads/thread_access.h"
#include "deal/threads/threaded_deal.h"
#include "support/taking_trap.h"
#include "util/hash_table.h"

namespace {

// A deal with a control block and an environment copy made for the test, emptied and freed at
// the end the way a slot's copy is.
struct CopyFixture {
  ThreadedDeal t{0, 0, 2, 0};
  cmop deal = t.d.deal;
  cmoenv *copy = cmo_alloc_cmoenvp(deal, nullptr, 1);
  ~CopyFixture() {
    cm_thread_update_cmoth_env_cmoenv(deal, copy, nullptr, CMOTH_PART_ALL, 0);
    cmo_free_cmoenvp(deal, copy);
  }
  int32_t hashed(const char *name) const {
    return orvexsys_hash_lookup(name, static_cast<int32_t>(std::strlen(name)),
                                copy->hash_tables[CMO_ENV_INDEX_HASH_SLOT]);
  }
  void add_shared(const char *name) const {
    ASSERT_GE(cm_add_index_to_env_TS(deal->envp, deal, name, nullptr, nullptr), 0);
  }
};

// The shared list grew from 25 to 27 and slot 23 was renamed: 25 to 27 come into the copy and its
// hash; of 22 to 24 only the renamed one is replaced.
TEST(CmCopyCmoenvIndex, TakesNewEntriesAndFollowsRenames) {
  CopyFixture f;
  cmoenv *shared = f.deal->envp;
  ASSERT_EQ(shared->env_nindexes, 25);
  cm_thread_update_cmoth_env_cmoenv(f.deal, f.copy, shared, CMOTH_PART_INDEX_LIST, 0);
  ASSERT_EQ(f.copy->env_nindexes, 25);
  EXPECT_EQ(f.copy->env_vindex_names[3], shared->env_vindex_names[3]) << "shared text";
  EXPECT_NE(f.copy->env_vindex_names[22], shared->env_vindex_names[22]) << "own text";
  char *own22 = f.copy->env_vindex_names[22];
  f.add_shared("IDX_26");
  f.add_shared("IDX_27");
  ASSERT_EQ(cm_index_define_with_misc(shared, f.deal, 23, "RENAMED_23"), 23);
  cm_thread_update_cmoth_env_cmoenv(f.deal, f.copy, shared, CMOTH_PART_INDEX_LIST, 0);
  EXPECT_EQ(f.copy->env_nindexes, 27);
  EXPECT_STREQ(f.copy->env_vindex_names[26], "IDX_26");
  EXPECT_EQ(f.hashed("IDX_26"), 26);
  EXPECT_EQ(f.hashed("IDX_27"), 27);
  EXPECT_EQ(f.copy->env_vindex_names[22], own22) << "an unchanged name stays";
  EXPECT_STREQ(f.copy->env_vindex_names[23], "RENAMED_23");
  EXPECT_EQ(f.hashed("RENAMED_23"), 23);
  EXPECT_EQ(f.copy->env_vindex_defs[27], shared->env_vindex_defs[27]);
}

// Without a source every shared pointer of the copy becomes null and every owned vector goes; a
// shorter but non-empty list of type names leaves the copy's longer one.
TEST(CmThreadUpdateCmothEnvCmoenv, FromNoSourceAndShrunkenSources) {
  CopyFixture f;
  cmoenv *shared = f.deal->envp;
  cm_thread_update_cmoth_env_cmoenv(f.deal, f.copy, shared, CMOTH_PART_ALL, 0);
  EXPECT_EQ(f.copy->ratecrvs, shared->ratecrvs);
  ASSERT_NE(f.copy->env_vindex_names, nullptr);
  char a[] = "TYPE_A", b[] = "TYPE_B";
  char *names[] = {a, b, nullptr};
  cmoenv source{};
  source.stdtype_names = names;
  source.n_stdtype_names = 2;
  cm_copy_cmoenv_std_typename(f.deal, f.copy, &source);
  ASSERT_EQ(f.copy->n_stdtype_names, 2);
  source.n_stdtype_names = 1;
  cm_copy_cmoenv_std_typename(f.deal, f.copy, &source);
  EXPECT_EQ(f.copy->n_stdtype_names, 2);
  EXPECT_EQ(f.copy->stdtype_names[1], b) << "entries are shared";
  source.stdtype_names = nullptr;
  cm_thread_update_cmoth_env_cmoenv(f.deal, f.copy, nullptr, CMOTH_PART_ALL, 0);
  EXPECT_EQ(f.copy->ratecrvs, nullptr);
  EXPECT_EQ(f.copy->n_ratecrvs, 0);
  EXPECT_EQ(f.copy->stdtype_names, nullptr);
  EXPECT_EQ(f.copy->env_vindex_names, nullptr);
  EXPECT_EQ(f.copy->env_vindex_defs, nullptr);
  EXPECT_EQ(f.copy->env_nindexes, 0);
}

// The copy's exchange table is a square table of its own holding the shared records: it follows
// the shared table's size (rows made again when it changes) and entries, never frees a record,
// and goes whole when there is no source; the currency list is shared, with its count.
TEST(CmCopyCmoenvForexp, OwnRowsSharedRecordsAndEmptying) {
  CopyFixture f;
  forex_data *records[9] = {};
  for (int i = 0; i < 9; ++i) records[i] = reinterpret_cast<forex_data *>(0x1000 + 16 * i);
  std::vector<std::vector<forex_data *>> rows;
  forex_table shared_table{};
  cmoenv source{};
  source.run.forex = &shared_table;
  currency_rec head{};
  source.run.currencies = &head;
  std::vector<forex_data **> row_ptrs;
  auto make = [&](int32_t n) {
    rows.assign(static_cast<size_t>(n), std::vector<forex_data *>(static_cast<size_t>(n)));
    row_ptrs.clear();
    for (int32_t i = 0; i < n; ++i) {
      for (int32_t j = 0; j < n; ++j) rows[i][j] = records[i * n + j];
      row_ptrs.push_back(rows[i].data());
    }
    shared_table.dim = n;
    shared_table.npairs = n * n;
    shared_table.rows = row_ptrs.data();
    source.run.n_currencies = n;
  };
  for (int32_t n : {2, 2, 3}) {
    make(n);
    cm_thread_update_cmoth_env_cmoenv(f.deal, f.copy, &source, CMOTH_PART_ALL, 0);
    forex_table *mine = f.copy->run.forex;
    ASSERT_NE(mine, nullptr) << n;
    ASSERT_EQ(mine->dim, n);
    EXPECT_EQ(mine->npairs, n * n);
    for (int32_t i = 0; i < n; ++i) {
      EXPECT_NE(mine->rows[i], shared_table.rows[i]) << "own rows";
      for (int32_t j = 0; j < n; ++j) EXPECT_EQ(mine->rows[i][j], records[i * n + j]);
    }
    EXPECT_EQ(f.copy->run.currencies, &head);
    EXPECT_EQ(f.copy->run.n_currencies, n);
  }
  cm_thread_update_cmoth_env_cmoenv(f.deal, f.copy, nullptr, CMOTH_PART_ALL, 0);
  EXPECT_EQ(f.copy->run.forex, nullptr);
  EXPECT_EQ(f.copy->run.currencies, nullptr);
  EXPECT_EQ(f.copy->run.n_currencies, 0);
  source.run.forex = nullptr;
  source.run.currencies = nullptr;
}

TEST(CmThreadUpdateCmothEnvCmoenv, APartNotMirroredYetIsRefused) {
  CopyFixture f;
  TakingTrap trap(f.deal);
  cm_thread_update_cmoth_env_cmoenv(f.deal, f.copy, f.deal->envp, 1, 0);
  EXPECT_TRUE(trap.took("Environment copy of business-day centres is not supported yet"));
}

// First bind of a thread: its deal key becomes the deal and the slot's error record starts with
// no nesting; the nesting kept at the unbind comes back at the next bind. A rebind with keep 1 to
// the slot the thread had last skips the update; keep 0 brings the copy up to date.
TEST(CmThreadConnectCmothEnvp, FirstBindKeepAndNesting) {
  ThreadedDeal t{0, 0, 2, 0};
  cmop deal = t.d.deal;
  t.ctrl->mode = CMOTH_MODE_CASHFLOW;
  int32_t first_depth = -1, rebound_depth = -1, after_keep = -1, after_full = -1;
  cmop keyed = nullptr;
  std::thread worker([&] {
    cmoth_envp slot = cmo_thread_get_envp(deal, t.ctrl, 0);
    ASSERT_NE(slot, nullptr);
    cm_thread_connect_cmoth_envp(deal, slot, 0);
    keyed = static_cast<cmop>(cmoth_key_get(t.ctrl->deal_key));
    first_depth = slot->errp->call_depth;
    slot->errp->call_depth = 3;
    cm_thread_disconnect_cmoth_envp(deal, slot);
    slot->errp->call_depth = 0;
    ASSERT_EQ(cm_add_index_to_env_TS(deal->envp, deal, "LATE_INDEX", nullptr, nullptr), 26);
    cm_thread_connect_cmoth_envp(deal, slot, 1);
    rebound_depth = slot->errp->call_depth;
    after_keep = slot->envp->env_nindexes;
    cm_thread_disconnect_cmoth_envp(deal, slot);
    cm_thread_connect_cmoth_envp(deal, slot, 0);
    after_full = slot->envp->env_nindexes;
    cm_thread_disconnect_cmoth_envp(deal, slot);
    cm_thread_give_back_envp(deal, t.ctrl, slot);
  });
  worker.join();
  t.ctrl->mode = CMOTH_MODE_OFF;
  EXPECT_EQ(keyed, deal);
  EXPECT_EQ(first_depth, 0);
  EXPECT_EQ(rebound_depth, 3);
  EXPECT_EQ(after_keep, 25) << "keep 1 to the last slot: no update";
  EXPECT_EQ(after_full, 26);
}

// A pool block rebound in a threaded run takes the scenario's speeds: shared when it keeps no
// vector of its own, else copied into its own, which is made when missing, freed when the scenario
// has none, and grown first when the deal's period capacity has grown since the block was sized
// (the copy would otherwise run past its end: ASan sees it).
TEST(CmThreadRebindPoolMbpSpeeds, SharedOwnMissingFreedAndGrown) {
  struct Case {
    const char *name;
    bool owns;
    bool has_vector;
    bool speeds;
    int32_t grow_by; // periods the deal's capacity grows by after the block was sized
  } cases[] = {
      {"shared", false, false, true, 0},
      {"own, copied", true, true, true, 0},
      {"own, missing vector made", true, false, true, 0},
      {"own, no speeds: freed", true, true, false, 0},
      {"own, capacity grown", true, true, true, 40},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ThreadedDeal t{0, 0, 2, 0};
    cmop deal = t.d.deal;
    mb *block = cmo_temp_mb_alloc(deal);
    ASSERT_NE(block, nullptr);
    const int32_t held = block->hd.mb_vectsize + CMO_VECT_TAIL;
    if (!c.owns || !c.has_vector) cmo_release(deal, block->mb_vprepay);
    block->mb_owns_assumvects = c.owns;
    const int32_t saved_len = deal->vect_len;
    deal->vect_len = block->hd.mb_vectsize + c.grow_by;
    const int32_t room = deal->vect_len + CMO_VECT_TAIL;
    std::vector<double> speeds(static_cast<size_t>(room + 10));
    for (size_t i = 0; i < speeds.size(); ++i) speeds[i] = 1.0 + static_cast<double>(i);
    cfassum cfa{};
    cfa.cfa_n_speeds = static_cast<int32_t>(speeds.size()) - 1;
    cfa.cfa_vspeeds = c.speeds ? speeds.data() : nullptr;
    cm_thread_rebind_pool_mbp_speeds(deal, block, &cfa);
    EXPECT_EQ(block->hd.mb_n_vprepay, cfa.cfa_n_speeds);
    if (!c.owns) {
      EXPECT_EQ(block->mb_vprepay, speeds.data());
      block->mb_vprepay = nullptr;
      block->mb_owns_assumvects = 1; // its other assumption vectors go with it
    } else if (!c.speeds) {
      EXPECT_EQ(block->mb_vprepay, nullptr);
    } else {
      ASSERT_NE(block->mb_vprepay, nullptr);
      EXPECT_NE(block->mb_vprepay, speeds.data());
      EXPECT_EQ(block->mb_vprepay[0], 1.0);
      EXPECT_EQ(block->mb_vprepay[room - 1], static_cast<double>(room)) << "held " << held;
    }
    deal->vect_len = saved_len;
    cmo_mb_free_record(deal, &block);
  }
}

// Rebinding with keep 1 in a threaded cash-flow run, the scenario without a speed vector: the
// slot's pool block that keeps its own vector gives it up; a full rebind (keep 0) leaves it.
TEST(CmThreadConnectCmothEnvp, RebindInARunFreesTheOwnSpeedVectorWithoutSpeeds) {
  ThreadedDeal t{0, 0, 2, 0};
  cmop deal = t.d.deal;
  cfassum cfa{};
  cfassum *const saved = deal->run.ocmo_cfassump;
  deal->run.ocmo_cfassump = &cfa;
  t.ctrl->mode = CMOTH_MODE_CASHFLOW;
  bool kept_by_full_bind = false, freed_by_rebind = false;
  int refused = 0;
  std::string message;
  std::thread worker([&] {
    cmoth_envp slot = cmo_thread_get_envp(deal, t.ctrl, 0);
    ASSERT_NE(slot, nullptr);
    cm_thread_connect_cmoth_envp(deal, slot, 0);
    mb *block = slot->pool_mbp;
    ASSERT_NE(block, nullptr);
    block->mb_owns_assumvects = 1;
    if (!block->mb_vprepay)
      block->mb_vprepay = cmo_alloc_vector<double>(deal, block->hd.mb_vectsize + CMO_VECT_TAIL);
    cm_thread_disconnect_cmoth_envp(deal, slot);
    cm_thread_connect_cmoth_envp(deal, slot, 0);
    kept_by_full_bind = slot->pool_mbp->mb_vprepay != nullptr;
    cm_thread_disconnect_cmoth_envp(deal, slot);
    cm_thread_connect_cmoth_envp(deal, slot, 1);
    freed_by_rebind = slot->pool_mbp->mb_vprepay == nullptr;
    // Draw rates in the scenario of a new run, whose start empties the thread's copy of the
    // assumptions: their hand-over to the block is refused by name. The frame is opened while
    // bound, so that the unbind keeps it for the rebind.
    refused = cm_run_in_frame(slot->errp, [&] {
      cm_thread_disconnect_cmoth_envp(deal, slot);
      cfa.cfa_draw_n_rates = 1;
      cm_thread_empty_cfassum_holder(deal);
      cm_thread_connect_cmoth_envp(deal, slot, 1);
    });
    message = slot->errp->msgbuf;
    cm_thread_disconnect_cmoth_envp(deal, slot);
    cm_thread_give_back_envp(deal, t.ctrl, slot);
  });
  worker.join();
  t.ctrl->mode = CMOTH_MODE_OFF;
  deal->run.ocmo_cfassump = saved;
  EXPECT_TRUE(kept_by_full_bind);
  EXPECT_TRUE(freed_by_rebind);
  EXPECT_NE(refused, 0);
  EXPECT_EQ(message,
            "Scenario information of a rebound pool block cmoi_set_misc_scenario_info_for_poolcf "
            "is not supported yet");
}

// A deal whose blocks carry an additional vector: a full bind gives the slot's pool block that
// vector (and only the selected ones) at the block's capacity, and leaves the deal's two
// vector-length settings as they were.
TEST(CmThreadConnectCmothEnvp, FullBindGivesTheSlotsBlockTheAdditionalVectors) {
  ThreadedDeal t{0, 0, 2, 0};
  cmop deal = t.d.deal;
  if (!deal->pool_mbp) deal->pool_mbp = cmomb_alloc_realloc(deal, nullptr, CMO_MB_POOL, 1);
  ASSERT_NE(deal->pool_mbp, nullptr);
  deal->run.select_ocmot_vectors[ocmo_addlvect_ocmotv_list[0]] = 1;
  deal->run.cmo_has_addlvects = 1;
  const int32_t vect_len = deal->vect_len, alloc_vect_len = deal->alloc_vect_len;
  t.ctrl->mode = CMOTH_MODE_CASHFLOW;
  bool given = false, other_absent = false;
  std::thread worker([&] {
    cmoth_envp slot = cmo_thread_get_envp(deal, t.ctrl, 0);
    ASSERT_NE(slot, nullptr);
    cm_thread_connect_cmoth_envp(deal, slot, 0);
    mb *block = slot->pool_mbp;
    given = block->mb_vaddl[0] != nullptr;
    if (given) block->mb_vaddl[0][block->hd.mb_vectsize + CMO_VECT_TAIL - 1] = 1.0;
    other_absent = block->mb_vaddl[1] == nullptr;
    cm_thread_disconnect_cmoth_envp(deal, slot);
    cm_thread_give_back_envp(deal, t.ctrl, slot);
  });
  worker.join();
  t.ctrl->mode = CMOTH_MODE_OFF;
  EXPECT_TRUE(given);
  EXPECT_TRUE(other_absent);
  EXPECT_EQ(deal->vect_len, vect_len);
  EXPECT_EQ(deal->alloc_vect_len, alloc_vect_len);
  deal->run.select_ocmot_vectors[ocmo_addlvect_ocmotv_list[0]] = 0;
  deal->run.cmo_has_addlvects = 0;
}

} // namespace
