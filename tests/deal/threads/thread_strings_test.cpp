// Tests of the string values of deal expressions: conversions on the caller's thread read and add
// to the shared string table; on a worker thread whose environment copy has its own table, a
// string is added to the shared table only and the copy is refreshed, so that both threads agree
// on the number of every string.
#include "deal/threads/thread_strings.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

#include "deal/record/opened_deal.h"
#include "deal/record/test_deal.h"
#include "deal/threads/slot_binding.h"
#include "deal/threads/thread_control.h"
#include "deal/threads/worker_threads.h"
#include "expr/parseval.h"

namespace {

// A string table on the environment, released with the fixture.
struct Table {
  cmoenv &env;
  explicit Table(cmoenv &e) : env(e) { env.expr = expr_dummy_parser("1"); }
  ~Table() {
    free_expr_unlink(env.expr);
    env.expr = nullptr;
  }
};

TEST(ThreadStrings, CallersThreadUsesTheSharedTable) {
  TestDeal t;
  Table table(t.env);
  const double abc = cm_thread_str2val(&t.deal, "ABC");
  EXPECT_NE(abc, 0.0);
  EXPECT_EQ(cm_thread_str2val(&t.deal, "ABC"), abc) << "the same string, the same number";
  EXPECT_NE(cm_thread_str2val(&t.deal, "XYZ"), abc);
  ASSERT_NE(cm_thread_val2str(&t.deal, abc), nullptr);
  EXPECT_STREQ(cm_thread_val2str(&t.deal, abc), "ABC");
  EXPECT_EQ(cm_thread_val2str(&t.deal, 3.0), nullptr) << "a plain number names no string";
}

TEST(ThreadStrings, WithoutAStringTable) {
  TestDeal t;
  EXPECT_EQ(cm_thread_str2val(&t.deal, "ABC"), 0.0);
  EXPECT_EQ(cm_thread_val2str(&t.deal, 4.4961e-23), nullptr);
}

// A worker bound to a slot whose environment copy carries a table of its own.
TEST(ThreadStrings, WorkerAddsToTheSharedTableAndRefreshesItsCopy) {
  OCMOMISC settings = zero_settings();
  settings.ocmomisc_alteruse.altu_v_max_threads[0] = 2;
  OpenedDeal d;
  ASSERT_EQ(d.setup(&settings), 0) << d.msg();
  cmop deal = d.deal;
  ASSERT_NE(deal->thctrl, nullptr);
  const bool own_shared = deal->envp->expr == nullptr;
  if (own_shared) deal->envp->expr = expr_dummy_parser("1");
  const double before = cm_thread_str2val(deal, "BEFORE");
  deal->thctrl->mode = CMOTH_MODE_CASHFLOW;
  double added = 0.0, known = 0.0;
  std::string seen_before, seen_added;
  const char *unknown = "set";
  std::thread worker([&] {
    cmoth_envp slot = cmo_thread_get_envp(deal, deal->thctrl, 0);
    ASSERT_NE(slot, nullptr);
    cm_thread_connect_cmoth_envp(deal, slot, 1);
    exprp own = slot->envp->expr;
    exprp copy = expr_dummy_parser("1");
    slot->envp->expr = copy;
    // A number the copy does not know yet: the copy is refreshed and answers.
    const char *text = cm_thread_val2str(deal, before);
    seen_before = text ? text : "(none)";
    added = cm_thread_str2val(deal, "ADDED");
    known = cm_thread_str2val(deal, "BEFORE");
    text = cm_thread_val2str(deal, added);
    seen_added = text ? text : "(none)";
    unknown = cm_thread_val2str(deal, 2.5);
    parseval_copy_qwords(copy, nullptr);
    free_expr_unlink(copy);
    slot->envp->expr = own;
    cm_thread_disconnect_cmoth_envp(deal, nullptr);
    cm_thread_give_back_envp(deal, deal->thctrl, slot);
  });
  worker.join();
  deal->thctrl->mode = CMOTH_MODE_OFF;
  EXPECT_EQ(seen_before, "BEFORE");
  EXPECT_EQ(known, before);
  EXPECT_EQ(seen_added, "ADDED");
  EXPECT_EQ(unknown, nullptr);
  ASSERT_NE(cm_thread_val2str(deal, added), nullptr) << "the string went into the shared table";
  EXPECT_STREQ(cm_thread_val2str(deal, added), "ADDED");
  if (own_shared) {
    free_expr_unlink(deal->envp->expr);
    deal->envp->expr = nullptr;
  }
}

// While workers add strings through their copies, a thread without a slot (the caller's, say)
// adds strings to the shared table directly: it takes the string-table mutex as the workers do,
// so the table is never changed by two threads at once and every string keeps one number.
TEST(ThreadStrings, CallerAndWorkersAddAtOnce) {
  constexpr int kWorkers = 3;
  constexpr int kStrings = 40;
  OCMOMISC settings = zero_settings();
  settings.ocmomisc_alteruse.altu_v_max_threads[0] = kWorkers;
  OpenedDeal d;
  ASSERT_EQ(d.setup(&settings), 0) << d.msg();
  cmop deal = d.deal;
  const bool own_shared = deal->envp->expr == nullptr;
  if (own_shared) deal->envp->expr = expr_dummy_parser("1");
  std::vector<std::vector<double>> numbers(kWorkers + 1, std::vector<double>(kStrings));
  auto name = [](int who, int k) { return "S" + std::to_string(who) + "_" + std::to_string(k); };
  deal->thctrl->mode = CMOTH_MODE_CASHFLOW;
  std::thread caller([&] {
    for (int k = 0; k < kStrings; ++k)
      numbers[kWorkers][k] = cm_thread_str2val(deal, name(kWorkers, k).c_str());
  });
  run_on_workers(deal, kWorkers, [&](int w) {
    cmoth_envp slot = cm_thread_bound_slot(deal);
    exprp own = slot->envp->expr;
    exprp copy = expr_dummy_parser("1");
    slot->envp->expr = copy;
    for (int k = 0; k < kStrings; ++k) numbers[w][k] = cm_thread_str2val(deal, name(w, k).c_str());
    parseval_copy_qwords(copy, nullptr);
    free_expr_unlink(copy);
    slot->envp->expr = own;
  });
  caller.join();
  deal->thctrl->mode = CMOTH_MODE_OFF;
  std::set<double> distinct;
  for (int who = 0; who <= kWorkers; ++who)
    for (int k = 0; k < kStrings; ++k) {
      const double n = numbers[who][k];
      EXPECT_NE(n, 0.0) << name(who, k);
      distinct.insert(n);
      const char *text = cm_thread_val2str(deal, n);
      ASSERT_NE(text, nullptr) << name(who, k);
      EXPECT_EQ(text, name(who, k));
    }
  EXPECT_EQ(distinct.size(), static_cast<size_t>((kWorkers + 1) * kStrings)) << "one number each";
  if (own_shared) {
    free_expr_unlink(deal->envp->expr);
    deal->envp->expr = nullptr;
  }
}

} // namespace
