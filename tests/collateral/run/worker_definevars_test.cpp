// The COLLAT define-variables of WORKVARS (WORKDEAL's 240 pools with variables of every
// accumulation kind, several of them over the loans' balances, whose bits depend on the order
// the loans add in) through the public cash-flow run on one thread and on 2, 4 and 8 forced pool
// workers, run after run at changing speeds: every variable's values and weights, its ranked
// values and keys and its STSUM entries, the highest accumulated period, and every loan's LOANVAL
// value and the store's rows of each period have the bits of the run on one thread. A loan that
// has LOANVAL values in one run and none in the next reads 0 in the second, and a run that failed
// in a worker leaves nothing of its values to the next run.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/ocmo_cashflows.h"
#include "api/ocmo_speeds.h"
#include "collateral/run/pool_workers.h"
#include "collateral/run/workdeal_open.h"
#include "collateral/run/worker_definevars.h"
#include "deal/items/definevar.h"
#include "deal/items/loanval_store.h"
#include "deal/items/pools.h"
#include "deal/runstate/collat_run_fields.h"
#include "deal/threads/pool_worker_list.h"

namespace {

// The name of the pool that prepays in whole in its first period (empty: none), and the CPR
// of every other pool, from the digits of its name.
std::string g_paid_off;
void speeds_by_pool(OCMO *, void *pool_record, int32_t, int32_t, int32_t, double *speeds) {
  const char *name = static_cast<pool *>(pool_record)->pi_pnum;
  int32_t sum = 0;
  for (const char *c = name; c && *c; ++c) sum += *c;
  speeds[1] = g_paid_off == name ? 100.0 : 2.0 + sum % 13;
}

// Values compared by their bits.
struct Bits {
  std::vector<double> cells;
  std::vector<int64_t> counts;
  bool operator==(const Bits &o) const {
    return counts == o.counts && cells.size() == o.cells.size() &&
           std::memcmp(cells.data(), o.cells.data(), cells.size() * sizeof(double)) == 0;
  }
};

void add(Bits &b, const double *v, int32_t n) {
  b.counts.push_back(v ? n : -1);
  if (v) b.cells.insert(b.cells.end(), v, v + n);
}

void add_stsum(Bits &b, const definevar *dv) {
  for (int32_t p = 0; p < dv->n_stsum; ++p) {
    int64_t entries = 0;
    for (definevar_stsum_node *e = dv->vstsum[p]; e; e = e->next, ++entries) {
      b.cells.push_back(e->value);
      add(b, cm_stsum_keys(e), dv->n_stsum_keys);
    }
    b.counts.push_back(entries);
  }
}

// The rows of a period in the deal's COLLAT LOANVAL store and in its copies' stores.
int64_t loanval_rows(cmop deal, int32_t p) {
  int64_t n = 0;
  auto count = [&](const cm_loanval_anchor *a) {
    if (a && p < a->nperiods)
      for (const cm_loanval_block *k = a->chains[p].get(); k; k = k->next.get()) n += k->used;
  };
  count(deal->define.definevar_loanval_anchor);
  for (const cmo_poolscf *w = deal->pw.copies; w; w = w->next)
    count(w->copy->define.definevar_loanval_anchor);
  return n;
}

Bits definevar_bits(cmop deal) {
  Bits b;
  const int32_t n = deal->vect_len + 1;
  for (const definevar *dv = deal->definevars; dv; dv = dv->next) {
    if (dv->kind != CMO_DEFVAR_COLLAT) continue;
    add(b, dv->vvals, n);
    add(b, dv->vweights, n);
    for (int32_t i = 0; i < dv->dv_nrank; ++i) {
      add(b, dv->dv_vrank_val ? dv->dv_vrank_val[i] : nullptr, n);
      add(b, dv->dv_vrank_key ? dv->dv_vrank_key[i] : nullptr, n);
    }
    add_stsum(b, dv);
    if (dv->subkind != CMO_COLLAT_LOANVAL) continue;
    for (const pool *pip = deal->run.pools; pip; pip = pip->pi_next)
      for (int32_t p = 1; p < n; ++p)
        b.cells.push_back(cm_access_pip_collat_loanval_definevar(deal, pip, p, dv->dv_count));
  }
  for (int32_t p = 1; p <= deal->vect_len; ++p) b.counts.push_back(loanval_rows(deal, p));
  b.counts.push_back(cm_collat_run(deal).max_accum_per);
  return b;
}

struct RunCase {
  const char *what;
  const char *paid_off; // the pool that prepays in whole in the run, or ""
};

// Three runs on one handle: the second pays a pool off at once, so its LOANVAL rows of the first
// run must not be read; the third is the first again.
const RunCase kRuns[] = {{"speeds by pool", ""}, {"P2 paid off", "P2"}, {"speeds by pool again", ""}};

struct Workvars : OpenedWorkdeal {
  explicit Workvars(int32_t workers) : OpenedWorkdeal(workers, "WORKVARS") {}
  bool run(const RunCase &r) {
    g_paid_off = r.paid_off;
    h->ocmo_run_stage = 0;
    double speeds[2] = {0.0, 6.0};
    ocmo_cashflows(h, 0, OCMOSPDT_CPR, 1, speeds, &speeds_by_pool, nullptr, OCMOCFS_MEMSTORE,
                   nullptr);
    g_paid_off.clear();
    return h->ocmo_run_stage == 4;
  }
  bool workers_ran() const {
    for (const cmo_poolscf *r = deal()->pw.copies; r; r = r->next)
      if (r->state == CMO_POOLSCF_COLLECTED) return true;
    return false;
  }
};

// The deal's COLLAT LOANVAL variable.
const definevar *loanval_var(cmop deal) {
  for (const definevar *dv = deal->definevars; dv; dv = dv->next)
    if (dv->kind == CMO_DEFVAR_COLLAT && dv->subkind == CMO_COLLAT_LOANVAL) return dv;
  return nullptr;
}

TEST(WorkerDefinevars, EveryKindHasTheBitsOfTheRunOnOneThread) {
  std::vector<Bits> expected;
  {
    Workvars one(0);
    ASSERT_NE(one.h, nullptr) << one.open_error();
    const pool *p2 = one.deal()->run.pools->pi_next;
    ASSERT_STREQ(p2->pi_pnum, "P2");
    const definevar *lv = loanval_var(one.deal());
    ASSERT_NE(lv, nullptr);
    for (const RunCase &r : kRuns) {
      ASSERT_TRUE(one.run(r)) << r.what;
      expected.push_back(definevar_bits(one.deal()));
      const double v = cm_access_pip_collat_loanval_definevar(one.deal(), p2, 2, lv->dv_count);
      EXPECT_EQ(v == 0.0, *r.paid_off != 0) << r.what;
    }
  }
  ASSERT_FALSE(expected[0] == expected[1]) << "the runs differ, so stale values would show";
  for (int32_t n : {2, 4, 8}) {
    SCOPED_TRACE(testing::Message() << n << " workers");
    Workvars w(n);
    ASSERT_NE(w.h, nullptr) << w.open_error();
    for (size_t i = 0; i < std::size(kRuns); ++i) {
      SCOPED_TRACE(kRuns[i].what);
      ASSERT_TRUE(w.run(kRuns[i]));
      EXPECT_TRUE(w.workers_ran());
      EXPECT_TRUE(definevar_bits(w.deal()) == expected[i]);
    }
  }
}

// An error in the worker that runs the 100th pool: the run fails without waiting for shares that
// never come, the shares of the pools after it are never added, and the next run starts the
// copies and the order afresh, with the bits of the run on one thread.
TEST(WorkerDefinevars, ARunThatFailedInAWorkerLeavesNothingToTheNext) {
  Bits expected;
  {
    Workvars one(0);
    ASSERT_NE(one.h, nullptr) << one.open_error();
    ASSERT_TRUE(one.run(kRuns[0]));
    expected = definevar_bits(one.deal());
  }
  Workvars w(4);
  ASSERT_NE(w.h, nullptr) << w.open_error();
  pool *bad = w.deal()->run.pools;
  for (int i = 1; i < 100; ++i) bad = bad->pi_next;
  bad->pi_cmop_override = 1;
  EXPECT_FALSE(w.run(kRuns[0]));
  bad->pi_cmop_override = 0;
  ASSERT_TRUE(w.run(kRuns[0]));
  EXPECT_TRUE(w.workers_ran());
  EXPECT_TRUE(definevar_bits(w.deal()) == expected);
}

} // namespace
