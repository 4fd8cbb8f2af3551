// ocmo_replace_collat_list on POOLSET: a pool of the deal's own list changed through the
// additional-info setter runs once the list is installed again, with or without the re-set-up;
// installing the same list never frees it; an empty list and another list are refused.
#include <gtest/gtest.h>

#include <string>

#include "api/addlinfo/request_fixture.h"
#include "api/ocmo_addl_info.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_collat_utility.h"
#include "api/ocmo_speeds.h"
#include "deal/items/group_record.h"
#include "deal/runstate/collat_run_fields.h"

namespace {

struct ReplaceDeal : RequestDeal {
  ReplaceDeal() : RequestDeal("POOLSET") {}
  bool list_marked() { return cm_collat_run(d.deal()).collat_list_changed != 0; }
  // Runs the deal at 6 CPR; the first period's interest of group 0, or -1 when the run failed.
  double first_interest() {
    double speeds[2] = {0.0, 6.0};
    ocmo_cashflows(d.h, 0, OCMOSPDT_CPR, 1, speeds, nullptr, nullptr, OCMOCFS_MEMSTORE, nullptr);
    if (!d.last_error().empty()) return -1.0;
    return d.deal()->v_groups[0]->run.gp_mb.mb_vinterest[1];
  }
  // Raises the gross rate of a loan of the deal's own list by 1.2 through the setter.
  void raise_rate(pool *pip) {
    info() = OCMO_ADDL_INFO{};
    info().inpval_pip = pip;
    info().inpval_dbl = pip->pi_wac + pip->pi_servfee + 1.2;
    ASSERT_EQ(ocmo_addl_info(d.h, OCMOADDLINFO_SET_PI_INFO, SET_PI_GROSSRATE), 0) << msg();
  }
};

TEST(ReplaceCollatList, TheHandleShowsTheDealsPools) {
  ReplaceDeal t;
  EXPECT_EQ(t.d.h->ocmo_poolsp, t.d.deal()->run.pools);
  EXPECT_EQ(t.d.h->ocmo_wavg_poolsp, t.d.deal()->clus.cmo_wavg_pip);
  EXPECT_NE(t.d.h->ocmo_wavg_poolsp, nullptr);
}

// The set pool is refused by the next run until the list is installed again; then the run takes
// the new rate. Both flag settings serve: the re-set-up, and the bare installation that keeps
// the averages. Freeing the old list is ignored for the list being installed (ASan sees a
// freed pool read afterwards), and the run stage stays as the run left it.
TEST(ReplaceCollatList, ASetPoolOfTheOwnListRunsAfterTheList) {
  for (char flags : {0, 1, 3}) {
    SCOPED_TRACE(static_cast<int>(flags));
    ReplaceDeal t;
    pool *pip = t.loan("L1");
    ASSERT_NE(pip, nullptr);
    const double before = t.first_interest();
    ASSERT_GT(before, 0.0) << t.d.last_error();
    t.raise_rate(pip);
    EXPECT_TRUE(t.list_marked());
    EXPECT_EQ(t.first_interest(), -1.0);
    pool *list = static_cast<pool *>(t.d.h->ocmo_poolsp);
    const int32_t stage = t.d.h->ocmo_run_stage;
    ocmo_replace_collat_list(t.d.h, list, 1, flags);
    EXPECT_EQ(t.d.last_error(), "");
    EXPECT_FALSE(t.list_marked());
    EXPECT_EQ(t.d.h->ocmo_run_stage, stage);
    EXPECT_EQ(t.d.h->ocmo_poolsp, list);
    EXPECT_EQ(t.d.deal()->run.pools, list);
    EXPECT_EQ(t.d.h->ocmo_wavg_poolsp, t.d.deal()->clus.cmo_wavg_pip);
    EXPECT_GT(t.d.h->ocmo_ncfper, 0);
    const double after = t.first_interest();
    ASSERT_GT(after, 0.0) << t.d.last_error();
    // L1's balance earns 1.2 percent a year more in the first month.
    EXPECT_NEAR(after - before, pip->pi_origbal * pip->pi_factor * 1.2 / 1200.0, 1e-6);
  }
}

// Fresh averages follow the changed pool: the deal's average gross rate moves with L1's.
TEST(ReplaceCollatList, FreshAveragesFollowTheChangedPool) {
  ReplaceDeal t;
  pool *pip = t.loan("L1");
  ASSERT_NE(pip, nullptr);
  const double avg_before = t.d.deal()->clus.cmo_wavg_pip->pi_wac;
  t.raise_rate(pip);
  ocmo_replace_collat_list(t.d.h, static_cast<pool *>(t.d.h->ocmo_poolsp), 0, 0);
  ASSERT_EQ(t.d.last_error(), "");
  EXPECT_GT(t.d.deal()->clus.cmo_wavg_pip->pi_wac, avg_before);
}

TEST(ReplaceCollatList, Refusals) {
  struct Case {
    const char *name;
    bool second_pool; // the list that starts at the deal's second pool, else none
    const char *message;
  } cases[] = {
      {"empty list", false, "OCMO_REPLACE_COLLAT_LIST:  new list is empty"},
      {"another list", true,
       "Installing another pool list cmoi_replace_coll_list is not supported yet"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ReplaceDeal t;
    pool *first = t.d.deal()->run.pools;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->pi_next, nullptr);
    ocmo_replace_collat_list(t.d.h, c.second_pool ? first->pi_next : nullptr, 0, 0);
    EXPECT_EQ(t.d.last_error(), c.message);
    EXPECT_EQ(t.d.deal()->run.pools, first);
    EXPECT_EQ(t.d.h->ocmo_poolsp, first);
  }
}

} // namespace
