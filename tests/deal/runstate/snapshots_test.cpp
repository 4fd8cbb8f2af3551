// Deal-state snapshots: freeze, run, thaw (the groups' shifting-interest state among the rest); refreeze after a change of the deal's structure;
// freeing with and without the head; the required records; the stages a thaw cuts; the pool
// engines of a payment-by-payment deal, copied through the collateral layer's hooks.
#include "deal/runstate/snapshots.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "deal/runstate/group_copies.h"
#include "deal/items/group_record.h"
#include "deal/runstate/index_subnames.h"
#include "deal/runstate/loan_work.h"
#include "deal/items/pools.h"
#include "deal/items/blocks.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/index_forecast_fields.h"
#include "deal/record/teardown.h"
#include "deal/runstate/run_fixture.h"
#include "support/taking_trap.h"

namespace {

struct Snapshots : RunFixture {
  group g0;
  group *table[1] = {&g0};
  pool p1{}, p2{};
  double v0[40] = {};
  void SetUp() override {
    RunFixture::SetUp();
    g0.shiftint.frac = 0.7;
    g0.shiftint.prior_end = 0.8;
    g0.shiftint.last_test = CMO_SHIFT_TEST_FAILED;
    g0.shiftint.stuck = 1;
    g0.shiftint.computed = 1;
    deal->v_groups = table;
    deal->top_groupno = deal->max_groupno = 0;
    g0.run.GP_vexcessintcash = v0;
    p1.pi_next = &p2;
    deal->run.pools = &p1;
    deal->run.n_pools = 2;
    p1.run.pr_cur_balance = 100;
    p2.run.pr_cur_balance = 200;
    p1.run.pi_workp = cmo_alloc_record<mb_work>(deal);
    p1.run.pi_workp->fx.w_smm = 0.01;
    g0.run.gp_loanstat[2] = cmo_alloc_record<loanstat>(deal);
    g0.run.gp_loanstat[2]->ls_states[0].balance = 5;
    deal->curper = 7;
    v0[7] = 1.5;
  }
  void TearDown() override {
    cmombwork_free(deal, &p1.run.pi_workp);
    for (loanstat *&ls : g0.run.gp_loanstat) cm_free_loanstatp(deal, &ls);
    deal->v_groups = nullptr;
    deal->top_groupno = deal->max_groupno = -1;
    deal->run.pools = nullptr;
  }
};

TEST_F(Snapshots, ThawGivesBackTheFrozenState) {
  const size_t live = hook.live.size();
  ASSERT_EQ(d.run([&] { cm_set_index_used2(deal, 1, "1M", nullptr, 2, nullptr); }), 0);
  cmcpy_mod *snap = nullptr;
  ASSERT_EQ(d.run([&] { snap = cmcpy_malloc_mod(deal, nullptr); }), 0) << d.msg();
  // A period runs.
  g0.shiftint = {.frac = 0.4, .prior_end = 0.5, .last_test = CMO_SHIFT_TEST_PASSED, .stuck = 0,
                 .computed = 0, .init_frac = 0.25, .user_stepdown = {}};
  p1.run.pr_cur_balance = 90;
  p1.run.pi_workp->fx.w_smm = 0.5;
  g0.run.gp_loanstat[2]->ls_states[0].balance = 4;
  cm_free_loanstatp(deal, &g0.run.gp_loanstat[2]);
  g0.run.gp_loanstat[3] = cmo_alloc_record<loanstat>(deal);
  v0[7] = 9;
  ASSERT_EQ(d.run([&] { cm_set_index_used2(deal, 2, "3M", nullptr, 2, nullptr); }), 0);
  deal->curper = 8;
  v0[8] = 3;
  ASSERT_EQ(d.run([&] { cmcpy_thaw(deal, snap); }), 0) << d.msg();
  EXPECT_EQ(deal->curper, 7);
  EXPECT_EQ(g0.shiftint.frac, 0.7);
  EXPECT_EQ(g0.shiftint.prior_end, 0.8);
  EXPECT_EQ(g0.shiftint.last_test, CMO_SHIFT_TEST_FAILED);
  EXPECT_EQ(g0.shiftint.stuck, 1);
  EXPECT_EQ(g0.shiftint.computed, 1);
  EXPECT_EQ(g0.shiftint.init_frac, 0.25) << "the group's initial state is an input, left as it is";
  EXPECT_EQ(v0[7], 1.5);
  EXPECT_EQ(p1.run.pr_cur_balance, 100);
  EXPECT_EQ(p2.run.pr_cur_balance, 200);
  EXPECT_EQ(p1.run.pi_workp->fx.w_smm, 0.01);
  ASSERT_NE(g0.run.gp_loanstat[2], nullptr);
  EXPECT_EQ(g0.run.gp_loanstat[2]->ls_states[0].balance, 5);
  EXPECT_EQ(g0.run.gp_loanstat[3], nullptr);
  EXPECT_EQ(deal->vindex_info[2]->use.cmi_used, 0) << "the index marks are back";
  ASSERT_EQ(d.run([&] { cmcpy_thaw(deal, snap); }), 0) << "thawing does not consume it";

  cmcpy_free_mod(deal, &snap, 0);
  ASSERT_NE(snap, nullptr);
  for (void *s : snap->slot) EXPECT_EQ(s, nullptr);
  cmcpy_free_mod(deal, &snap, 1);
  EXPECT_EQ(snap, nullptr);
  for (int32_t i = 0; i <= deal->cmo_nindex_info; ++i) cm_free_cmi_use(deal, &deal->vindex_info[i]->use);
  cm_free_loanstatp(deal, &g0.run.gp_loanstat[2]);
  EXPECT_EQ(hook.live.size(), live - 1) << "the loan-status table freed above; nothing of the snapshot";
}

// A named forecast's count and that of the scenario slot whose rates it shows are frozen and
// thawed together: after a freeze, a store of the scenario's forecast and a thaw, both counts are
// the frozen one, never beyond the last rate of the block stored since; another scenario's slot
// is left as it is.
TEST_F(Snapshots, ThawGivesBackTheShownScenarioCount) {
  struct Case {
    int32_t stored_cells, want;
    const char *why;
  } cases[] = {
      {21, 10, "a longer forecast stored: the frozen counts come back"},
      {5, 4, "a shorter one: the counts stop at its last rate"},
  };
  deal->index_forecast_resolution = 1; // a sub-series comes with its named forecast
  ASSERT_EQ(d.run([&] { cm_set_index_used2(deal, 1, "1M", nullptr, 2, nullptr); }), 0);
  cmifcast *fc = deal->vindex_info[1]->use.cmi_fcastp;
  ASSERT_NE(fc, nullptr);
  fc->fc_slots = cmo_alloc_vector<cmifcast_slot>(deal, 2);
  fc->fc_nslots = 2;
  cmo_index_vector frozen_v{}, stored_v{};
  // The store's steps: the scenario's block replaced, its forecast made the shown one.
  auto store = [&](cmo_index_vector &v, int32_t cells) {
    cmo_release(deal, fc->fc_slots[0].fs_block);
    v.iv_count = cells;
    v.iv_values = cmo_alloc_vector<double>(deal, cells);
    fc->fc_slots[0] = cmifcast_slot{v.iv_values, &v, cells - 1, 1};
    fc->fc_vrates = v.iv_values;
    fc->fc_vect = &v;
    fc->fc_n = cells - 1;
  };
  for (const Case &c : cases) {
    store(frozen_v, 11);
    fc->fc_slots[1].fs_n = 7;
    cmcpy_mod *snap = nullptr;
    ASSERT_EQ(d.run([&] { snap = cmcpy_malloc_mod(deal, nullptr); }), 0) << d.msg();
    store(stored_v, c.stored_cells);
    fc->fc_slots[1].fs_n = 30;
    ASSERT_EQ(d.run([&] { cmcpy_thaw(deal, snap); }), 0) << d.msg();
    EXPECT_EQ(fc->fc_n, c.want) << c.why;
    EXPECT_EQ(fc->fc_slots[0].fs_n, c.want) << c.why;
    EXPECT_EQ(fc->fc_slots[1].fs_n, 30) << c.why << ": a slot not shown is not the snapshot's";
    cmcpy_free_mod(deal, &snap, 1);
  }
  fc->fc_vrates = nullptr;
  fc->fc_vect = nullptr;
  for (int32_t i = 0; i <= deal->cmo_nindex_info; ++i) cm_free_cmi_use(deal, &deal->vindex_info[i]->use);
}

TEST_F(Snapshots, RefreezeReallocatesAfterAStructureChange) {
  cmcpy_mod *snap = nullptr;
  ASSERT_EQ(d.run([&] { snap = cmcpy_malloc_mod(deal, nullptr); }), 0) << d.msg();
  void *pools = snap->slot[CMCPY_POOLS];
  ASSERT_EQ(d.run([&] { cmcpy_refreeze(deal, snap); }), 0);
  EXPECT_EQ(snap->slot[CMCPY_POOLS], pools) << "same structure: the same buffers";
  pool p3{};
  p2.pi_next = &p3;
  deal->run.n_pools = 3;
  p3.run.pr_cur_balance = 300;
  ASSERT_EQ(d.run([&] { cmcpy_refreeze(deal, snap); }), 0);
  EXPECT_EQ(snap->shape.n_pool_lines, 4);
  p3.run.pr_cur_balance = 1;
  ASSERT_EQ(d.run([&] { cmcpy_thaw(deal, snap); }), 0);
  EXPECT_EQ(p3.run.pr_cur_balance, 300) << "the new line is in the refrozen state";
  cmcpy_free_mod(deal, &snap, 1);
  p2.pi_next = nullptr;
}

// A refreeze that must resize and fails keeps the caller's head: its buffers are gone, the head
// stays the caller's to freeze into again or to free.
TEST_F(Snapshots, AFailedResizingRefreezeKeepsTheCallersHead) {
  cmcpy_mod *snap = nullptr;
  ASSERT_EQ(d.run([&] { snap = cmcpy_malloc_mod(deal, nullptr); }), 0) << d.msg();
  pool p3{};
  p2.pi_next = &p3;
  deal->run.n_pools = 3;
  table[0] = nullptr;
  EXPECT_NE(d.run([&] { cmcpy_refreeze(deal, snap); }), 0);
  EXPECT_NE(d.msg().find("can't find GROUP# 0"), std::string::npos) << d.msg();
  table[0] = &g0;
  EXPECT_EQ(hook.live.count(snap), 1u) << "the head is still allocated";
  p3.run.pr_cur_balance = 300;
  ASSERT_EQ(d.run([&] { cmcpy_refreeze(deal, snap); }), 0) << d.msg();
  p3.run.pr_cur_balance = 1;
  ASSERT_EQ(d.run([&] { cmcpy_thaw(deal, snap); }), 0);
  EXPECT_EQ(p3.run.pr_cur_balance, 300) << "the head takes a new snapshot";
  cmcpy_free_mod(deal, &snap, 1);
  p2.pi_next = nullptr;
}

TEST_F(Snapshots, RequiredRecords) {
  EXPECT_NE(d.run([&] { cmcpy_freeze(deal, nullptr); }), 0);
  EXPECT_NE(d.msg().find("CMCPY_FREEZE needs malloc'ed states"), std::string::npos);
  EXPECT_NE(d.run([&] { cmcpy_thaw(deal, nullptr); }), 0);
  EXPECT_NE(d.msg().find("CMCPY_THAW needs malloc'ed states"), std::string::npos);
  table[0] = nullptr;
  const size_t live = hook.live.size();
  EXPECT_NE(d.run([&] { cmcpy_malloc_mod(deal, nullptr); }), 0);
  EXPECT_NE(d.msg().find("can't find GROUP# 0"), std::string::npos) << d.msg();
  EXPECT_EQ(hook.live.size(), live) << "the partial snapshot is freed";
  table[0] = &g0;
}

// The stages of the current scenario that started in a month after the deal's date at the thaw
// are cut off the block's list and freed; a list whose first stage is later becomes empty.
TEST_F(Snapshots, ThawCutsTheStagesOfLaterMonths) {
  struct Case {
    std::vector<int32_t> starts; // the list's stage start dates
    size_t kept;
    const char *why;
  } cases[] = {
      {{20240101, 20240301, 20240401, 20240501}, 2, "the March stage stays, April's goes"},
      {{20240401}, 0, "the first stage is later: the list becomes empty"},
      {{20240101}, 1, "nothing later"},
  };
  block b;
  deal->items.cmo_blkp_list = &b;
  deal->store.ith_scen = 0;
  deal->curdate = 20240315;
  for (const Case &c : cases) {
    cmcpy_mod *snap = nullptr;
    ASSERT_EQ(d.run([&] { snap = cmcpy_malloc_mod(deal, nullptr); }), 0) << d.msg();
    b.b_scen_stages.assign(1, nullptr);
    stagep *tail = &b.b_scen_stages[0];
    for (int32_t start : c.starts) {
      *tail = cmo_alloc_record<stage>(deal);
      (*tail)->stage_start_date = start;
      tail = &(*tail)->stage_next;
    }
    const size_t live = hook.live.size();
    ASSERT_EQ(d.run([&] { cmcpy_thaw(deal, snap); }), 0) << d.msg();
    size_t kept = 0;
    for (const stage *st = b.b_scen_stages[0]; st; st = st->stage_next) ++kept;
    EXPECT_EQ(kept, c.kept) << c.why;
    EXPECT_EQ(hook.live.size(), live - (c.starts.size() - c.kept)) << c.why << ": the cut freed";
    cmo_free_stages_list(deal, b.b_scen_stages[0]);
    cmcpy_free_mod(deal, &snap, 1);
  }
  deal->items.cmo_blkp_list = nullptr;
}

// Group 0's value at the current period belongs to the deal's own vector. A group 0 without its
// per-period vector has no value: its snapshot captures none and gives none back, and no value
// of one snapshot reaches another through a shared place.
TEST_F(Snapshots, GroupZeroWithoutItsVectorHasNoValue) {
  cmcpy_mod *with_value = nullptr, *without = nullptr;
  ASSERT_EQ(d.run([&] { with_value = cmcpy_malloc_mod(deal, nullptr); }), 0) << d.msg();
  g0.run.GP_vexcessintcash = nullptr;
  ASSERT_EQ(d.run([&] { cmcpy_thaw(deal, with_value); }), 0) << d.msg();
  ASSERT_EQ(d.run([&] { without = cmcpy_malloc_mod(deal, nullptr); }), 0) << d.msg();
  g0.run.GP_vexcessintcash = v0;
  v0[7] = 4;
  ASSERT_EQ(d.run([&] { cmcpy_thaw(deal, without); }), 0) << d.msg();
  EXPECT_EQ(v0[7], 4) << "nothing was captured, so nothing is written back";
  ASSERT_EQ(d.run([&] { cmcpy_thaw(deal, with_value); }), 0) << d.msg();
  EXPECT_EQ(v0[7], 1.5);
  cmcpy_free_mod(deal, &with_value, 1);
  cmcpy_free_mod(deal, &without, 1);
}

// Without index record 0 freeze and thaw raise the bad-index error; when an error trap takes it
// they must not walk the index records, and an allocation gives no half-made snapshot.
TEST_F(Snapshots, MissingIndexZeroTakenByATrap) {
  deal->run.deal_uses_indexes = 1;
  cmcpy_mod *snap = nullptr;
  ASSERT_EQ(d.run([&] { snap = cmcpy_malloc_mod(deal, nullptr); }), 0) << d.msg();
  cmo_vindex_info **indexes = deal->vindex_info;
  deal->vindex_info = nullptr;
  {
    TakingTrap trap(deal);
    p1.run.pr_cur_balance = 90;
    ASSERT_EQ(d.run([&] { cmcpy_freeze(deal, snap); }), 0);
    EXPECT_TRUE(trap.took("Bad index# 0"));
    ASSERT_EQ(d.run([&] { cmcpy_thaw(deal, snap); }), 0);
    EXPECT_EQ(p1.run.pr_cur_balance, 100) << "the refused freeze left the earlier state";
    cmcpy_mod *none = reinterpret_cast<cmcpy_mod *>(1);
    const size_t live = hook.live.size();
    ASSERT_EQ(d.run([&] { none = cmcpy_malloc_mod(deal, nullptr); }), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(hook.live.size(), live) << "the refused snapshot is freed";
    cmcpy_free_mod(deal, &snap, 0);
    ASSERT_EQ(d.run([&] { cmcpy_thaw(deal, snap); }), 0) << "a head without its buffers";
    EXPECT_TRUE(trap.took("CMCPY_THAW needs malloc'ed states"));
  }
  deal->vindex_info = indexes;
  cmcpy_free_mod(deal, &snap, 1);
}

// Engine states of the pools, as the collateral layer would keep them, and copy hooks over
// them: each copy holds the value of its pool at the freeze.
struct fake_engines {
  static inline std::map<const pool *, double> state;
  static inline int32_t made = 0, released = 0;
  struct copy {
    double value;
  };
  static cmcpy_engine_copy *freeze(cmop deal, const pool *pip, cmcpy_engine_copy *c) {
    auto *f = reinterpret_cast<copy *>(c);
    if (!f) f = cmo_alloc_record<copy>(deal), ++made;
    f->value = state[pip];
    return reinterpret_cast<cmcpy_engine_copy *>(f);
  }
  static void thaw(cmop, const pool *pip, const cmcpy_engine_copy *c) {
    state[pip] = reinterpret_cast<const copy *>(c)->value;
  }
  static void release(cmop deal, cmcpy_engine_copy **c) {
    auto *f = reinterpret_cast<copy *>(*c);
    cmo_free_record(deal, f);
    *c = nullptr;
    ++released;
  }
};

// A payment-by-payment deal's pool engines go into its snapshot through the collateral layer's
// hooks: one copy per pool line, made by the first freeze and reused by the next, put back by
// each thaw and released with the snapshot. Without the hooks the freeze is refused by name and
// leaves no snapshot, which thawed would put back pools with the engines of a later month.
TEST_F(Snapshots, PaymentByPaymentPoolEnginesGoThroughTheHooks) {
  deal->pmt2pmt_mode = 1;
  cmcpy_set_engine_hooks(nullptr);
  {
    TakingTrap trap(deal);
    cmcpy_mod *none = reinterpret_cast<cmcpy_mod *>(1);
    ASSERT_EQ(d.run([&] { none = cmcpy_malloc_mod(deal, nullptr); }), 0);
    EXPECT_EQ(none, nullptr);
    EXPECT_TRUE(trap.took(
        "Snapshots of the payment-by-payment pool engines cmcpy_freeze is not supported yet"));
  }
  static constexpr cmcpy_engine_hooks fake_hooks = {fake_engines::freeze, fake_engines::thaw,
                                                    fake_engines::release, nullptr};
  cmcpy_set_engine_hooks(&fake_hooks);
  fake_engines::state = {{&p1, 10}, {&p2, 20}};
  cmcpy_mod *snap = nullptr;
  ASSERT_EQ(d.run([&] { snap = cmcpy_malloc_mod(deal, nullptr); }), 0) << d.msg();
  fake_engines::state = {{&p1, 11}, {&p2, 21}};
  ASSERT_EQ(d.run([&] { cmcpy_freeze(deal, snap); }), 0) << d.msg();
  EXPECT_EQ(fake_engines::made, 2) << "the refreeze reuses the copies";
  fake_engines::state = {{&p1, 12}, {&p2, 22}};
  ASSERT_EQ(d.run([&] { cmcpy_thaw(deal, snap); }), 0) << d.msg();
  EXPECT_EQ(fake_engines::state, (std::map<const pool *, double>{{&p1, 11}, {&p2, 21}}));
  cmcpy_free_mod(deal, &snap, 1);
  EXPECT_EQ(fake_engines::released, 2);

  deal->pmt2pmt_mode = 0;
  ASSERT_EQ(d.run([&] { snap = cmcpy_malloc_mod(deal, nullptr); }), 0) << d.msg();
  EXPECT_EQ(fake_engines::made, 2) << "a deal in another mode has no engines to copy";
  cmcpy_free_mod(deal, &snap, 1);
  cmcpy_set_engine_hooks(nullptr);
}

} // namespace
