// The deal environment: its build, its sharing through the use count, the cross-deal cache and
// its release.
#include "deal/record/environment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "deal/record/deal_vectors.h"
#include "deal/record/teardown.h"
#include "expr/expr_messages.h"
#include "expr/parseval.h"
#include "expr/second_instance.h"
#include "deal/record/opened_deal.h"
#include "util/hash_table.h"

namespace {

TEST(CmoAllocCmoenvp, FullEnvironment) {
  OCMOMISC s = zero_settings();
  OpenedDeal d;
  ASSERT_EQ(d.setup(&s), 0) << d.msg();
  const cmoenv *env = d.deal->envp;
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(env->use_count, 1);
  EXPECT_EQ(env->uses_cross_deals_cache, 0);
  EXPECT_NE(env->xenvp, nullptr);
  EXPECT_NE(env->expr, nullptr);
  EXPECT_EQ(env->env_nindexes, 25);
  EXPECT_EQ(env->rate_base, 100.0);
  EXPECT_EQ(env->idxfile_marker, -1);
  EXPECT_EQ(env->n_idxfile_colmap, 10);
  EXPECT_EQ(env->idxfile_colmap[9], 9);
  EXPECT_EQ(env->ratecrvs_capacity, 21);
  EXPECT_NE(env->workbuf, nullptr);
  EXPECT_EQ(env->reduced, 0);
  struct Case {
    int32_t number;
    const char *name, *kind;
    int32_t start;
  } cases[] = {
      {0, "LIBOR_1MO", "S", 19800101},
      {15, "CMT_30YR", "S", 19800101},
      {21, "LIBOR_10YR_SWAP", "S", 19800101},
      {23, "MISC_2", "DEFINED", 0},
      {25, "UNKNOWN", "UNKNOWN", 0},
  };
  for (const Case &c : cases) {
    const indexidl *rec = env->env_vindex_defs[c.number];
    ASSERT_NE(rec, nullptr) << c.number;
    EXPECT_STREQ(rec->name, c.name);
    EXPECT_STREQ(rec->name2, c.name);
    EXPECT_STREQ(rec->kind, c.kind) << c.name;
    EXPECT_EQ(rec->start_date, c.start) << c.name;
    EXPECT_STREQ(env->env_vindex_names[c.number], c.name);
    EXPECT_EQ(orvexsys_hash_lookup(c.name, static_cast<int32_t>(std::strlen(c.name)),
                                   env->hash_tables[CMO_ENV_INDEX_HASH_SLOT]),
              c.number)
        << "the index-name table maps a name to its number";
  }
  for (int32_t slot = 0; slot < CMO_ENV_N_HASH_TABLES; ++slot)
    EXPECT_EQ(env->hash_tables[slot] != nullptr, slot < CMO_ENV_N_HASHABLE_LISTS) << slot;
}

TEST(CmoAllocCmoenvp, ReducedEnvironment) {
  OCMOMISC s = zero_settings();
  OpenedDeal d;
  ASSERT_EQ(d.setup(&s), 0);
  cmoenv *env = nullptr;
  ASSERT_EQ(d.run([&] { env = cmo_alloc_cmoenvp(d.deal, nullptr, 1); }), 0);
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(env->reduced, 1);
  EXPECT_NE(env->hash_tables[CMO_ENV_INDEX_HASH_SLOT], nullptr);
  EXPECT_EQ(env->hash_tables[0], nullptr);
  EXPECT_EQ(env->env_vindex_names, nullptr);
  EXPECT_EQ(env->env_vindex_defs, nullptr);
  EXPECT_EQ(env->stdtype_names, nullptr);
  EXPECT_NE(env->workbuf, nullptr);
  EXPECT_EQ(env->idxfile_marker, -1);
  cmo_free_cmoenvp(d.deal, env);
}

TEST(CmoAllocCmoenvp, CrossDealCacheIsBorrowed) {
  void *cache = nullptr;
  OCMOMISC s = zero_settings();
  s.ocmomisc_alteruse.altu_cross_deals_cachep = &cache;
  {
    OpenedDeal first;
    ASSERT_EQ(first.setup(&s), 0);
    ASSERT_NE(cache, nullptr) << "the first environment makes the cache record";
    EXPECT_EQ(first.deal->envp->xenvp, cache);
    EXPECT_EQ(first.deal->envp->uses_cross_deals_cache, 1);
    EXPECT_EQ(static_cast<xenv *>(cache)->is_cache, 1);
    // An index file kept in the cache by the first deal's parse.
    auto *x = static_cast<xenv *>(cache);
    x->v_idx_files = cmo_alloc_vector<cmo_idxfile *>(nullptr, 1);
    x->v_idx_files[0] = cmo_alloc_record<cmo_idxfile>(nullptr);
    x->v_idx_files[0]->fname = orvexsys_cpymalloc("INDEX.IDX", nullptr);
    x->n_idx_files = 1;
  }
  ASSERT_NE(cache, nullptr) << "freeing the environment leaves the caller's cache";
  auto *x = static_cast<xenv *>(cache);
  EXPECT_EQ(x->v_idx_files[0]->recheck, 0);
  {
    OpenedDeal second;
    ASSERT_EQ(second.setup(&s), 0);
    EXPECT_EQ(second.deal->envp->xenvp, cache) << "a later environment takes the same record";
    EXPECT_EQ(x->v_idx_files[0]->recheck, 1) << "and marks its cached files for a re-check";
  }
  auto *slot = static_cast<xenv *>(cache);
  cmo_free_xenvp(nullptr, &slot);
  EXPECT_EQ(slot, nullptr);
}

TEST(CmoAllocCmoenvp, ThreadedDealIgnoresTheCache) {
  void *cache = nullptr;
  OCMOMISC s = zero_settings();
  s.ocmomisc_alteruse.altu_cross_deals_cachep = &cache;
  s.ocmomisc_alteruse.altu_v_max_threads[0] = 2;
  OpenedDeal d;
  ASSERT_EQ(d.setup(&s), 0) << d.msg();
  EXPECT_EQ(cache, nullptr);
  EXPECT_EQ(d.deal->envp->uses_cross_deals_cache, 0);
}

// Two deals tied through altu_loc_cache_ocmop share one environment; whichever is freed last
// releases it (the leak checker sees a missed release, ASan a double one).
TEST(CmoAllocCmoenvp, SharedEnvironmentIsReleasedByTheLastDeal) {
  for (bool first_freed_first : {true, false}) {
    OCMOMISC s = zero_settings();
    auto first = std::make_unique<OpenedDeal>();
    ASSERT_EQ(first->setup(&s), 0);
    OCMO *open_handle = &first->handle;
    OCMOMISC tied = zero_settings();
    tied.ocmomisc_alteruse.altu_loc_cache_ocmop = &open_handle;
    auto second = std::make_unique<OpenedDeal>();
    ASSERT_EQ(second->setup(&tied), 0);
    cmoenv *env = first->deal->envp;
    ASSERT_EQ(second->deal->envp, env);
    EXPECT_EQ(env->use_count, 2);
    EXPECT_EQ(env->n_ratecrvs, 2) << "each set-up adds its Treasury curve";
    EXPECT_EQ(parseval_ufcn_sysp(env->expr), second->deal)
        << "the deal that shares the environment hosts its expression";
    if (first_freed_first) {
      first.reset();
      EXPECT_EQ(env->use_count, 1);
      EXPECT_EQ(env->env_vindex_defs[15]->start_date, 19800101) << "still intact";
      second.reset();
    } else {
      second.reset();
      EXPECT_EQ(env->use_count, 1);
      EXPECT_EQ(parseval_ufcn_sysp(env->expr), nullptr) << "no host pointer to a freed deal";
      first.reset();
    }
  }
}

// An allocator hook that raises an error of the deal at its n-th allocation, as running out of
// memory does; releases go to the C heap.
struct FailingHook {
  cmop deal = nullptr;
  int fail_at = 0;
  int calls = 0;
  std::vector<int32_t> sizes; // of every allocation, in order
};
FailingHook g_hook;
void *failing_hook(void *, void *old_block, int32_t, int32_t new_size, int, int) {
  if (new_size == 0) {
    orvexsys_free(old_block, 0, nullptr);
    return nullptr;
  }
  g_hook.sizes.push_back(new_size);
  if (++g_hook.calls == g_hook.fail_at)
    cm_errdie(g_hook.deal, 0, nullptr, "ERROR: Not enough memory to run.", "", "");
  return nullptr;
}

// An error at any allocation of the build releases the half-built environment and reaches the
// caller's entry point, whose jump target is put back. The allocations inside the expression
// parser (those after the extended environment, up to the hash-table vector) are left out: the
// parser's own failure handling is the expression language's.
TEST(CmoAllocCmoenvp, AnErrorWhileBuildingReleasesTheEnvironment) {
  OCMOMISC s = zero_settings();
  OpenedDeal d;
  ASSERT_EQ(d.setup(&s), 0);
  orvexsys_hooks hooks{&failing_hook, nullptr};
  g_hook.deal = d.deal;
  g_hook.fail_at = 0;
  g_hook.calls = 0;
  g_hook.sizes.clear();
  d.deal->ctx.hooks = &hooks;
  cmoenv *clean = nullptr;
  ASSERT_EQ(d.run([&] { clean = cmo_alloc_cmoenvp(d.deal, nullptr, 0); }), 0);
  d.deal->ctx.hooks = nullptr;
  cmo_free_cmoenvp(d.deal, clean);
  const auto vector_of_tables = std::find(g_hook.sizes.begin() + 2, g_hook.sizes.end(),
                                          CMO_ENV_N_HASH_TABLES * 8);
  ASSERT_NE(vector_of_tables, g_hook.sizes.end());
  const int first_after_expr = static_cast<int>(vector_of_tables - g_hook.sizes.begin()) + 1;
  int errors = 0;
  for (g_hook.fail_at = 1;; g_hook.fail_at = g_hook.fail_at == 2 ? first_after_expr
                                                                  : g_hook.fail_at + 1) {
    g_hook.calls = 0;
    cmoenv *env = nullptr;
    d.deal->ctx.hooks = &hooks;
    const int rc = d.run([&] { env = cmo_alloc_cmoenvp(d.deal, nullptr, 0); });
    d.deal->ctx.hooks = nullptr;
    if (rc == 0) {
      cmo_free_cmoenvp(d.deal, env);
      break;
    }
    ++errors;
    EXPECT_EQ(env, nullptr);
    EXPECT_EQ(d.deal->errp->jmpbuf, nullptr) << "the caller's jump target is put back";
    EXPECT_EQ(d.deal->errp->call_depth, 0);
  }
  EXPECT_GT(errors, 30) << "every allocation of the build was failed once";
}

// What the deal's error trap saw of an error raised through cm_expr_errdie.
struct TrappedError {
  cmop deal = nullptr;
  std::string message;
  int calls = 0;
};

int trap_error(cmop deal, void *arg, int32_t, const char *message, int32_t, int32_t) {
  auto *seen = static_cast<TrappedError *>(arg);
  seen->deal = deal;
  seen->message = message;
  ++seen->calls;
  return 1; // taken: the evaluation goes on to its failure value
}

// Every way the expression language calls the deal's error function reaches the error routine of
// the deal that hosts the evaluation: a failed expression names its host through its handle, an
// evaluation of no expression passes the host itself. The deals are heap records, so reading an
// expression header in front of one is an AddressSanitizer report.
TEST(CmExprErrdie, EveryExpressionErrorReachesTheHostDeal) {
  OpenedDeal a, b;
  TrappedError seen;
  for (cmop deal : {a.deal, b.deal}) {
    deal->errtrap = trap_error;
    deal->errtrap_arg = &seen;
  }
  const char *const no_names[] = {nullptr};
  char msg[EXPR_MSG_MAX + 1] = {};
  int32_t stop = 0;
  exprp expr = pars_expr_full("SQRT(0-1)", no_names, no_names, msg, &stop, "SQRT(0-1)", nullptr,
                              &a.deal->ctx);
  ASSERT_NE(expr, nullptr) << msg;
  expr_set_info(expr, -1.0, nullptr, cm_expr_errdie);
  struct Case {
    cmop host;
    bool no_expression, balance_order;
    int32_t pass_handle;
    const char *message, *reason;
  } cases[] = {
      {a.deal, false, false, 0, "SQRT of negative val", "an evaluation error names its host"},
      {b.deal, false, false, 0, "SQRT of negative val", "the host is the evaluating deal"},
      {a.deal, false, false, 1, "SQRT of negative val", "callbacks given the handle"},
      {a.deal, true, false, 0, MSG_NULL_EXPR, "no expression: the argument is the deal"},
      {b.deal, true, true, 0, MSG_NULL_EXPR, "the same in the balance-order evaluation"},
  };
  for (const Case &c : cases) {
    seen = TrappedError{};
    exprp handle = c.no_expression ? nullptr : expr;
    const auto eval = c.balance_order ? EVAL_BO_eval_expr_full : eval_expr_full;
    const double got =
        eval(c.host, handle, nullptr, nullptr, c.pass_handle, cm_expr_errdie, msg, -5.0);
    EXPECT_EQ(got, -5.0) << c.reason;
    EXPECT_EQ(seen.calls, 1) << c.reason;
    EXPECT_EQ(seen.deal, c.host) << c.reason;
    EXPECT_EQ(seen.message, c.message) << c.reason;
  }
  free_expr_unlink(expr);
}

} // namespace
