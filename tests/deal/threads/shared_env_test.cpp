// Additions to the shared environment made on behalf of workers that read copies: made once in
// the shared environment, seen in every asking worker's copy, and the resource mutex free again
// after an error inside.
#include "deal/threads/shared_env.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "deal/items/abssum_ids.h"
#include "deal/items/map_legend.h"
#include "deal/record/index_registry.h"
#include "deal/runstate/currencies.h"
#include "deal/runstate/currency_file.h"
#include "deal/runstate/forex.h"
#include "deal/threads/threaded_deal.h"
#include "deal/threads/worker_threads.h"
#include "util/hash_table.h"

namespace {

constexpr int kWorkers = 8;

int count_names(const cmoenv *env, const char *name) {
  int n = 0;
  for (int32_t k = 0; k <= env->env_nindexes; ++k)
    if (env->env_vindex_names[k] && std::strcmp(env->env_vindex_names[k], name) == 0) ++n;
  return n;
}

// What worker w's copy knows of the name: its number in the copy's list and in the copy's hash.
struct CopyView {
  int32_t listed = -2;
  int32_t hashed = -2;
};

CopyView view_of(cmop deal, const char *name) {
  cmoenv *copy = cm_thread_get_cmoenvp(deal);
  CopyView v;
  if (copy->env_vindex_names)
    for (int32_t k = 0; k <= copy->env_nindexes; ++k)
      if (copy->env_vindex_names[k] && std::strcmp(copy->env_vindex_names[k], name) == 0)
        v.listed = k;
  v.hashed = orvexsys_hash_lookup(name, static_cast<int32_t>(std::strlen(name)),
                                  copy->hash_tables[CMO_ENV_INDEX_HASH_SLOT]);
  return v;
}

TEST(CmThreadAddIndexToEnv, EightWorkersAddANewNameOnce) {
  ThreadedDeal t{0, 0, kWorkers, 0};
  cmop deal = t.d.deal;
  const int32_t before = deal->envp->env_nindexes;
  std::vector<int32_t> numbers(kWorkers, -1);
  std::vector<CopyView> views(kWorkers);
  run_on_workers(deal, kWorkers, [&](int w) {
    numbers[w] = cm_add_index_to_env_TS(nullptr, deal, "NEW_INDEX", nullptr, nullptr);
    views[w] = view_of(deal, "NEW_INDEX");
  });
  EXPECT_EQ(deal->envp->env_nindexes, before + 1);
  EXPECT_EQ(count_names(deal->envp, "NEW_INDEX"), 1);
  for (int w = 0; w < kWorkers; ++w) {
    EXPECT_EQ(numbers[w], before + 1) << w;
    EXPECT_EQ(views[w].listed, before + 1) << w;
    EXPECT_EQ(views[w].hashed, before + 1) << w;
  }
}

// All eight ask for one spare slot under the same new name: one definition, one number, and the
// name in every asking copy.
TEST(CmThreadIndexDefineWithMisc, EightWorkersDefineANameOnce) {
  ThreadedDeal t{0, 0, kWorkers, 0};
  cmop deal = t.d.deal;
  std::vector<int32_t> numbers(kWorkers, -1);
  std::vector<CopyView> views(kWorkers);
  run_on_workers(deal, kWorkers, [&](int w) {
    numbers[w] = cm_index_define_with_misc(nullptr, deal, 22, "CUSTOM_Z");
    views[w] = view_of(deal, "CUSTOM_Z");
  });
  EXPECT_EQ(count_names(deal->envp, "CUSTOM_Z"), 1);
  EXPECT_STREQ(deal->envp->env_vindex_names[22], "CUSTOM_Z");
  for (int w = 0; w < kWorkers; ++w) {
    EXPECT_EQ(numbers[w], 22) << w;
    EXPECT_EQ(views[w].listed, 22) << w;
    EXPECT_EQ(views[w].hashed, 22) << w;
  }
}

// An error raised by the guarded operation inside a worker: the error reaches the worker's frame,
// is the run's first worker error, and the mutex is free afterwards (the next wrapper call on the
// same resource goes through).
TEST(CmThreadGuarded, AnErrorInsideLeavesTheMutexFree) {
  ThreadedDeal t{0, 0, 2, 0};
  cmop deal = t.d.deal;
  int jumped = 0;
  int32_t after = -1;
  run_on_workers(deal, 1, [&](int) {
    cmoenv *copy = cm_thread_get_cmoenvp(deal);
    jumped = cm_run_in_frame(cm_thread_get_cmoerrp(deal), [&] {
      cm_thread_guarded(deal, copy, CMOTH_MUTEX_INDEX_LIST, CMOTH_PART_INDEX_LIST, [&](cmoenv *) {
        cm_errdie(deal, 0, nullptr, "guarded operation failed", "", "");
        return 0;
      });
    });
    after = cm_add_index_to_env_TS(nullptr, deal, "AFTER_ERROR", nullptr, nullptr);
  });
  EXPECT_NE(jumped, 0);
  EXPECT_NE(std::string(t.ctrl->errmsg).find("guarded operation failed"), std::string::npos);
  EXPECT_GT(after, 0);
  std::mutex *m = t.ctrl->resource_mutexes[CMOTH_MUTEX_INDEX_LIST];
  ASSERT_TRUE(m->try_lock());
  m->unlock();
}


// Eight workers need the ABS summary identifiers at once (no file: the built-in list): the
// table is made once in the shared environment and every worker's copy points at it; a worker
// whose copy was refreshed before the load catches up when it reads.
TEST(CmThreadLoadAbssumidIdl, EightWorkersLoadTheTableOnce) {
  ThreadedDeal t{0, 0, kWorkers, 0};
  cmop deal = t.d.deal;
  ASSERT_EQ(deal->envp->abssumid, nullptr);
  std::vector<const cmo_abssumid_table *> seen(kWorkers), in_copy(kWorkers);
  run_on_workers(deal, kWorkers, [&](int w) {
    cm_load_abssumid_idl(nullptr, deal, 0);
    seen[w] = cm_abssumid_ids(deal);
    in_copy[w] = cm_thread_get_cmoenvp(deal)->abssumid;
  });
  ASSERT_NE(deal->envp->abssumid, nullptr);
  for (int w = 0; w < kWorkers; ++w) {
    EXPECT_EQ(seen[w], deal->envp->abssumid) << w;
    EXPECT_EQ(in_copy[w], deal->envp->abssumid) << w;
  }
  const cmo_abssumid_table *late = nullptr;
  run_on_workers(deal, 1, [&](int) {
    cm_thread_get_cmoenvp(deal)->abssumid = nullptr; // as refreshed before the load
    late = cm_abssumid_ids(deal);
  });
  EXPECT_EQ(late, deal->envp->abssumid);
}

// Eight workers need the map legend at once: the file is read into the shared environment and
// every worker's copy takes the rows. A copy without the rows (as refreshed before the load)
// takes them from the shared table when it asks again, without reading the file, which is gone.
TEST(CmThreadLoadMaplegndIdl, EightWorkersReadTheFileOnce) {
  ThreadedDeal t{0, 0, kWorkers, 0};
  cmop deal = t.d.deal;
  deal->conv.idl_dir = std::string(OCMO_TEST_DATA) + "/loandata/";
  std::vector<size_t> rows(kWorkers);
  run_on_workers(deal, kWorkers, [&](int w) {
    cm_load_maplegnd_idl(nullptr, deal);
    rows[w] = cm_thread_get_cmoenvp(deal)->maplegnd_rows.size();
  });
  ASSERT_EQ(deal->envp->maplegnd_rows.size(), 4u);
  for (int w = 0; w < kWorkers; ++w) EXPECT_EQ(rows[w], 4u) << w;
  deal->conv.idl_dir = "/nonexistent/";
  std::string fourth;
  run_on_workers(deal, 1, [&](int) {
    cmoenv *copy = cm_thread_get_cmoenvp(deal);
    copy->maplegnd_rows.clear();
    cm_load_maplegnd_idl(nullptr, deal);
    if (copy->maplegnd_rows.size() == 4) fourth = copy->maplegnd_rows[3].comm_op;
  });
  EXPECT_EQ(fourth, "LIEN");
}

// A deal with eight cash-flow threads whose deal directory holds a currency file.
struct CurrencyDeal {
  std::string dir = "/tmp/ocmo_thcurr_" + std::to_string(::getpid());
  OCMOMISC settings = zero_settings();
  OpenedDeal d;
  cmop deal = nullptr;
  CurrencyDeal() {
    ::mkdir(dir.c_str(), 0700);
    write_currency_file(dir + "/currency.idl", "EUR,Euro,978\nGBP,Pound,826\n");
    settings.ocmomisc_alteruse.altu_v_max_threads[2] = kWorkers;
    const std::string dirs = dir + " " + dir;
    EXPECT_EQ(d.setup(&settings, dirs.c_str()), 0) << d.msg();
    deal = d.deal;
  }
  ~CurrencyDeal() {
    std::remove((dir + "/currency.idl").c_str());
    std::remove(dir.c_str());
  }
};

// Eight workers ask at once for two new currencies and for one new exchange-rate record of the
// pair: each currency is added once to the shared list, every worker gets the same record, and
// each worker's copy counts both currencies and holds the pair's record in its own table.
TEST(CmThreadGetCurrency, EightWorkersAddACurrencyOnceAndSeeItInTheirCopies) {
  CurrencyDeal c;
  cmop deal = c.deal;
  struct Seen {
    currency_rec *gbp = nullptr, *eur = nullptr, *by_index = nullptr;
    forex_data *fd = nullptr, *in_copy = nullptr;
    int32_t counted = -1;
  };
  std::vector<Seen> seen(kWorkers);
  run_on_workers(deal, kWorkers, [&](int w) {
    Seen &s = seen[w];
    s.gbp = cmo_get_currency(deal, nullptr, "GBP", 1, 1);
    s.eur = cmo_get_currency(deal, nullptr, "EUR", 1, 1);
    s.fd = cmo_forex_get_data(deal, nullptr, s.gbp, s.eur, 1);
    cmoenv *copy = cm_thread_get_cmoenvp(deal);
    s.counted = copy->run.n_currencies;
    s.by_index = cm_currencyno_p(deal, s.gbp->index, 0);
    forex_table *t = copy->run.forex;
    if (t && s.gbp->index < t->dim && s.eur->index < t->dim)
      s.in_copy = t->rows[s.gbp->index][s.eur->index];
  });
  EXPECT_EQ(deal->envp->run.n_currencies, 2);
  ASSERT_NE(seen[0].gbp, nullptr);
  ASSERT_NE(seen[0].fd, nullptr);
  EXPECT_NE(seen[0].gbp, seen[0].eur);
  for (int w = 0; w < kWorkers; ++w) {
    EXPECT_EQ(seen[w].gbp, seen[0].gbp) << w;
    EXPECT_EQ(seen[w].eur, seen[0].eur) << w;
    EXPECT_EQ(seen[w].fd, seen[0].fd) << w;
    EXPECT_EQ(seen[w].counted, 2) << w;
    EXPECT_EQ(seen[w].by_index, seen[0].gbp) << w;
    EXPECT_EQ(seen[w].in_copy, seen[0].fd) << w;
  }
}

// An error inside the currency wrapper (the first currency set again once the list exists)
// reaches the worker's frame and leaves the currency mutex free.
TEST(CmThreadGetCurrency, AnErrorInsideLeavesTheCurrencyMutexFree) {
  CurrencyDeal c;
  cmop deal = c.deal;
  int jumped = 0;
  currency_rec *after = nullptr;
  run_on_workers(deal, 1, [&](int) {
    ASSERT_NE(cmo_get_currency(deal, nullptr, "EUR", 1, 1), nullptr);
    jumped = cm_run_in_frame(cm_thread_get_cmoerrp(deal), [&] {
      cmo_get_currency(deal, nullptr, "SET_FIRST_TO_USD", 0, 1);
    });
    after = cmo_get_currency(deal, nullptr, "GBP", 1, 1);
  });
  EXPECT_NE(jumped, 0);
  EXPECT_NE(std::string(deal->thctrl->errmsg).find("Internal error: cmo_get_currency"),
            std::string::npos);
  EXPECT_NE(after, nullptr);
  std::mutex *m = deal->thctrl->resource_mutexes[CMOTH_MUTEX_CURRENCY];
  ASSERT_TRUE(m->try_lock());
  m->unlock();
}

} // namespace
