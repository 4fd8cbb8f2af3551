// ocmo_replace_collat_list on POOLSET: a pool of the deal's own list changed through the
// additional-info setter runs once the list is installed again, with or without the re-set-up;
// installing the same list never frees it; an empty list and another list are refused. On
// POOLSETVARS, the collateral define-variables follow the installed list.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/addlinfo/request_fixture.h"
#include "api/handle/reremic_pair.h"
#include "api/ocmo_addl_info.h"
#include "api/ocmo_cashflows.h"
#include "api/ocmo_collat_utility.h"
#include "api/ocmo_speeds.h"
#include "api/support/collat_list_install.h"
#include "deal/errors/error_frame.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "deal/items/group_record.h"
#include "deal/items/definevar.h"
#include "deal/items/entity_names.h"
#include "deal/items/pool_record.h"
#include "parser/collateral/group_accumulation.h"
#include "support/temp_dir.h"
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
    const char *message;
  } cases[] = {
      {"empty list", "OCMO_REPLACE_COLLAT_LIST:  new list is empty"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ReplaceDeal t;
    pool *first = t.d.deal()->run.pools;
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->pi_next, nullptr);
    ocmo_replace_collat_list(t.d.h, nullptr, 0, 0);
    EXPECT_EQ(t.d.last_error(), c.message);
    EXPECT_EQ(t.d.deal()->run.pools, first);
    EXPECT_EQ(t.d.h->ocmo_poolsp, first);
  }
}

// Another list: the deal runs on it, and its groups are filled from its pools alone; a pool
// whose group is no ground group is refused.
TEST(ReplaceCollatList, AnotherListRefillsTheGroups) {
  ReplaceDeal t;
  pool *first = t.d.deal()->run.pools;
  ASSERT_NE(first, nullptr);
  pool *rest = first->pi_next;
  ASSERT_NE(rest, nullptr);
  const cmo_group_parse_totals before = cm_group_parse_totals(t.d.deal(), first->pi_groupno);
  ocmo_replace_collat_list(t.d.h, rest, 0, 0);
  ASSERT_EQ(t.d.last_error(), "");
  EXPECT_EQ(t.d.deal()->run.pools, rest);
  EXPECT_EQ(t.d.h->ocmo_poolsp, rest);
  EXPECT_EQ(t.d.h->ocmo_run_stage, 1);
  EXPECT_GT(t.d.h->ocmo_collat_nmonths, 0);
  const cmo_group_parse_totals after = cm_group_parse_totals(t.d.deal(), first->pi_groupno);
  EXPECT_EQ(after.n_pools, before.n_pools - 1);
  EXPECT_NEAR(after.balance, before.balance - cm_pool_balance(first), 1e-6);
  EXPECT_GT(t.first_interest(), 0.0) << t.d.last_error();
  first->pi_next = nullptr;
  cm_free_pip(t.d.deal(), first);

  ReplaceDeal u;
  group *g0 = u.d.deal()->v_groups[0];
  const int8_t skip = g0->gp_skip;
  g0->gp_skip = 0;
  ocmo_replace_collat_list(u.d.h, u.d.deal()->run.pools, 0, 0);
  EXPECT_EQ(u.d.last_error(), std::string("Deal uses GROUPs, so loan L1 (group ") +
                                  cm_entity_name(u.d.deal(), CMO_ENTITY_GROUP, 0) +
                                  ") from replace collateral list must relate to a ground GROUP. ");
  g0->gp_skip = skip;
}

// The parse-time (period 0) values of the COLLAT define-variables of POOLSETVARS, sorted: the
// sum of the balances, the largest balance and the count of the loans.
std::vector<double> collat_values_at_parse(cmop deal) {
  std::vector<double> v;
  for (const definevar *dv = deal->definevars; dv; dv = dv->next)
    if (dv->kind == CMO_DEFVAR_COLLAT) v.push_back(dv->vvals[0]);
  std::sort(v.begin(), v.end());
  return v;
}

// Another list gives the collateral define-variables the values of its own loans: L2 alone
// (4,000,000) in place of L1 (6,000,000) and L2.
TEST(ReplaceCollatList, AnotherListRestartsTheCollateralVariables) {
  RequestDeal t("POOLSETVARS");
  ASSERT_NE(t.d.h, nullptr);
  cmop deal = t.d.deal();
  EXPECT_EQ(collat_values_at_parse(deal), (std::vector<double>{2.0, 6'000'000.0, 10'000'000.0}));
  pool *first = deal->run.pools;
  pool *rest = first->pi_next;
  ASSERT_NE(rest, nullptr);
  ocmo_replace_collat_list(t.d.h, rest, 0, 0);
  ASSERT_EQ(t.d.last_error(), "");
  EXPECT_EQ(collat_values_at_parse(deal), (std::vector<double>{1.0, 4'000'000.0, 4'000'000.0}));
  first->pi_next = nullptr;
  cm_free_pip(deal, first);
}

// A refused list leaves the former list installed, also when the former list was to be freed;
// an accepted list that takes over the former list's pools frees only the others.
TEST(ReplaceCollatList, TheFormerListOutlivesARefusalAndKeepsWhatTheNewListTakes) {
  ReplaceDeal t;
  cmop deal = t.d.deal();
  pool *first = deal->run.pools;
  ASSERT_NE(first, nullptr);
  pool *rest = first->pi_next;
  ASSERT_NE(rest, nullptr);
  group *g0 = deal->v_groups[0];
  const int8_t skip = g0->gp_skip;
  g0->gp_skip = 0;
  ocmo_replace_collat_list(t.d.h, rest, 1, 0);
  EXPECT_NE(t.d.last_error(), "");
  g0->gp_skip = skip;
  EXPECT_EQ(deal->run.pools, first);
  EXPECT_EQ(first->pi_next, rest);
  EXPECT_EQ(t.d.h->ocmo_poolsp, first);
  EXPECT_GT(t.first_interest(), 0.0) << t.d.last_error();

  ocmo_replace_collat_list(t.d.h, rest, 1, 0);
  ASSERT_EQ(t.d.last_error(), "");
  EXPECT_EQ(deal->run.pools, rest);
  EXPECT_GT(t.first_interest(), 0.0) << "the pools the new list took are still there";
}

// REREMD over KIDDEAL, opened from a folder of their own and freed at the end.
struct ReremicDeal {
  OpenSlots slots;
  TempDir dir{"ocmo_replace_reremic"};
  OCMOMISC s = quiet_settings();
  OCMO *h = nullptr;
  OCMO *open() {
    dir.put("kiddeal.cdi", kKidDeal);
    dir.put("reremd.cdi", kParentDeal);
    const std::string dirs = dir.dir.string() + " " + dir.dir.string();
    h = ocmo_deal(&s, dirs.c_str(), "REREMD", 0, 0, 0, 0, nullptr, nullptr);
    return h;
  }
  std::string open_error() const { return s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : ""; }
  ~ReremicDeal() {
    if (h) ocmo_free(&h);
    ocmo_settings_clear_error_area(&s);
  }
};

// Installs the list through the installer alone; the message of an error it raised, else "".
std::string install(cmop deal, pool *list) {
  const int value = cm_run_in_frame(cm_thread_get_cmoerrp(deal),
                                    [&] { cmoi_replace_coll_list(deal, list, 0); });
  if (value == 0) return "";
  const std::string m = cm_thread_get_cmoerrp(deal)->msgbuf;
  return m.substr(0, m.find(", (at time "));
}

// A deal made from an MBS or agency pool refuses a NULL list before it changes anything.
TEST(ReplaceCollatList, PoolDealRefusesANullListUntouched) {
  ReplaceDeal t;
  cmop deal = t.d.deal();
  pool *first = deal->run.pools;
  ASSERT_NE(first, nullptr);
  const uint8_t kind = deal->hdr.source_kind;
  deal->hdr.source_kind = 6;
  EXPECT_EQ(install(deal, nullptr).substr(0, std::string(CMOI_MSG_REPLACE_NULL_LIST).size()),
            CMOI_MSG_REPLACE_NULL_LIST);
  deal->hdr.source_kind = kind;
  EXPECT_EQ(deal->run.pools, first);
  EXPECT_GT(cm_group_parse_totals(deal, first->pi_groupno).n_pools, 0);
}

// The new pools' balloon extensions raise the deal's longest extension to their total months;
// the first ARM pool of a deal without one sets up the groups' due-basis vectors; the loan
// engine's work record of a pool is dropped; a pool without an age is not supported yet.
TEST(ReplaceCollatList, NewPoolsCarryTheirExtensionsArmsAndAges) {
  ReplaceDeal t;
  cmop deal = t.d.deal();
  pool *pip = t.loan("L1");
  ASSERT_NE(pip, nullptr);
  ASSERT_EQ(deal->coll.has_arm_collat, 0);
  ASSERT_EQ(deal->v_groups[0]->run.GP_vbal_due, nullptr);
  loanattr *la = cm_pars_make_loanattrp(deal, pip);
  ASSERT_NE(la, nullptr);
  la->la_balloonext = cmo_alloc_vector<cm_balloonext>(deal, 2);
  la->la_balloonext[0].be_months = 12;
  la->la_balloonext[1].be_months = 18;
  la->la_n_balloonext = 2;
  deal->coll.max_balloonext_months = 6;
  pip->pi_armp = cmo_alloc_record<pi_arm>(deal);

  ASSERT_EQ(install(deal, deal->run.pools), "");
  EXPECT_EQ(deal->coll.max_balloonext_months, 30);
  EXPECT_EQ(deal->coll.has_arm_collat, 1);
  EXPECT_EQ(deal->has_arm_loans, 1);
  EXPECT_NE(deal->v_groups[0]->run.GP_vbal_due, nullptr);
  cm_free_arm_chain(deal, pip->pi_armp);

  const int32_t age = pip->pi_wala;
  pip->pi_wala = -999;
  EXPECT_EQ(install(deal, deal->run.pools),
            "The fallback age of a replaced pool without an age L1 is not supported yet");
  pip->pi_wala = age;
}

// A pool backed by a child deal must lie in a ground group too.
TEST(ReplaceCollatList, ChildBackedPoolNeedsAGroundGroup) {
  ReremicDeal r;
  OCMO *h = r.open();
  ASSERT_NE(h, nullptr) << r.open_error();
  cmop deal = h->ocmo_cmop;
  ASSERT_NE(deal->run.pools->pi_cmop, nullptr);
  group *g0 = deal->v_groups[0];
  const int8_t skip = g0->gp_skip;
  g0->gp_skip = 0;
  EXPECT_EQ(install(deal, deal->run.pools),
            std::string("Deal uses GROUPs, so loan KIDDEAL (group ") +
                cm_entity_name(deal, CMO_ENTITY_GROUP, 0) +
                ") from replace collateral list must relate to a ground GROUP. ");
  g0->gp_skip = skip;
}

// On a child deal's reduced handle the parent's pool that the child backs takes the child's
// terms again once the child's list is installed.
TEST(ReplaceCollatList, ChildHandleRefreshesTheParentsPool) {
  ReremicDeal r;
  OCMO *h = r.open();
  ASSERT_NE(h, nullptr) << r.open_error();
  h->ocmo_return_if_error = 1;
  pool *backed = h->ocmo_cmop->run.pools;
  ASSERT_NE(backed, nullptr);
  cmop child = backed->pi_cmop;
  ASSERT_NE(child, nullptr);
  OCMO *kid = child->ocmop;
  ASSERT_NE(kid, nullptr);
  ASSERT_NE(kid, h);
  const double coupon = backed->pi_wac;
  ASSERT_GT(coupon, 0.0);
  backed->pi_wac = 0.0;
  ocmo_replace_collat_list(kid, child->run.pools, 0, 0);
  EXPECT_EQ(handle_last_error(kid), "");
  EXPECT_DOUBLE_EQ(backed->pi_wac, coupon);
}

} // namespace
