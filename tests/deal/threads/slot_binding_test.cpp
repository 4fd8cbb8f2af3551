// Binding a slot to a thread, and the part-by-part update of a slot's environment copy.
#include "deal/threads/slot_binding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>

#include "deal/record/environment.h"
#include "deal/record/index_registry.h"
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

TEST(CmThreadUpdateCmothEnvCmoenv, APartNotMirroredYetIsRefused) {
  CopyFixture f;
  TakingTrap trap(f.deal);
  cm_thread_update_cmoth_env_cmoenv(f.deal, f.copy, f.deal->envp, 2, 0);
  EXPECT_TRUE(trap.took("Environment copy of currency data is not supported yet"));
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

} // namespace
