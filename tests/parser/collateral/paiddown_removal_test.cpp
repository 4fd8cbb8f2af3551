// Paid-down removal: every group keeps at least one pool, a group of paid-down pools keeps its
// first, no other paid-down pool stays, and the order of what stays is unchanged.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "deal/items/group_setup.h"
#include "deal/items/pool_record.h"
#include "deal/items/pool_side_records.h"
#include "deal/record/deal_alloc.h"
#include "parser/children/override_asset_fixture.h"
#include "parser/collateral/collat_fixture.h"
#include "parser/collateral/paiddown_removal.h"

namespace {

struct PoolSpec {
  const char *name;
  int32_t group;
  double factor; // original balance 100: live when the factor is at least 0.000005
};

struct RemovalCase {
  const char *what;
  std::vector<PoolSpec> pools;
  std::vector<std::string> kept;
};

TEST(PaiddownRemoval, KeepsOnePoolPerGroup) {
  const RemovalCase cases[] = {
      {"all live", {{"A", 0, 1}, {"B", 0, 0.5}}, {"A", "B"}},
      {"all paid down keeps the first", {{"A", 0, 0}, {"B", 0, 0}, {"C", 0, 0}}, {"A"}},
      {"first paid down, then live", {{"A", 0, 0}, {"B", 0, 0.5}, {"C", 0, 0}}, {"B"}},
      {"live first", {{"A", 1, 0.5}, {"B", 1, 0}, {"C", 1, 0.2}}, {"A", "C"}},
      {"kept pools are neighbours",
       {{"A", 0, 0}, {"B", 1, 0}, {"C", 0, 0.5}, {"D", 1, 0.5}},
       {"C", "D"}},
      {"a group of its own keeps its pool",
       {{"A", 0, 0.5}, {"B", 2, 0}, {"C", 0, 0}},
       {"A", "B"}},
      {"balance just below the limit", {{"A", 0, 0.000004}, {"B", 0, 0.5}}, {"B"}},
  };
  for (const RemovalCase &c : cases) {
    CollatDeal d;
    for (int32_t g = 0; g <= 2; ++g) cm_setup_group(&d.deal, g);
    for (const PoolSpec &p : c.pools) d.add_pool(p.group, p.factor, 100, p.name);
    cm_remove_paiddown_collat(&d.deal);
    EXPECT_EQ(d.pool_names(), c.kept) << c.what;
  }
}

// Pools that stay without a balance: USER, CDS, CPS and TRS agencies, EQUITY, cash-flow types
// 32, 42 and 46.
TEST(PaiddownRemoval, PoolsThatStayWithoutBalance) {
  CollatDeal d;
  cm_setup_group(&d.deal, 0);
  d.add_pool(0, 0.5, 100, "LIVE");
  const int32_t agencies[] = {5, 91, 92, 93};
  for (int32_t a : agencies)
    d.add_pool(0, 0, 100, ("AG" + std::to_string(a)).c_str())->pi_agency = a;
  d.add_pool(0, 0, 100, "EQUITY")->pi_category = 10;
  for (int32_t t : {32, 42, 46})
    d.add_pool(0, 0, 100, ("CF" + std::to_string(t)).c_str())->pi_cftype = t;
  d.add_pool(0, 0, 100, "GONE");
  cm_remove_paiddown_collat(&d.deal);
  EXPECT_EQ(d.pool_names(), (std::vector<std::string>{"LIVE", "AG5", "AG91", "AG92", "AG93",
                                                      "EQUITY", "CF32", "CF42", "CF46"}));
}

// A servicing record's links keep a paid-down pool: any first link, or a second link that names
// the pool itself; a second link to another pool does not.
TEST(PaiddownRemoval, ServicingLinksKeepAPool) {
  CollatDeal d;
  cm_setup_group(&d.deal, 0);
  pool *live = d.add_pool(0, 0.5, 100, "LIVE");
  const struct {
    const char *name;
    bool first;
    bool second_self;
    bool second_other;
  } cases[] = {
      {"FIRST", true, false, false},
      {"SELF", false, true, false},
      {"OTHER", false, false, true},
      {"NOLINK", false, false, false},
  };
  for (const auto &c : cases) {
    pool *pip = d.add_pool(0, 0, 100, c.name);
    cm_malloc_piservp(&d.deal, pip);
    cmpiserv *serv = pip->pi_cmpiservp;
    if (c.first) serv->serv_link_first = live;
    if (c.second_self) serv->serv_link_second = pip;
    if (c.second_other) serv->serv_link_second = live;
  }
  cm_remove_paiddown_collat(&d.deal);
  EXPECT_EQ(d.pool_names(), (std::vector<std::string>{"LIVE", "FIRST", "SELF"}));
}

// The balance rule: without an original balance the factor is the balance, except for CASH.
TEST(PaiddownRemoval, BalanceRuleWithoutOriginalBalance) {
  CollatDeal d;
  cm_setup_group(&d.deal, 0);
  d.add_pool(0, 1.0, 100, "LIVE");
  d.add_pool(0, 0.5, 0, "FACTOR_IS_BALANCE");
  d.add_pool(0, 0.5, 0, "CASH")->pi_category = 9;
  cm_remove_paiddown_collat(&d.deal);
  EXPECT_EQ(d.pool_names(), (std::vector<std::string>{"LIVE", "FACTOR_IS_BALANCE"}));
}

// A re-REMIC representative line is offered to the override-asset callback under the names its
// asset information saved. Declined, the line's own names come back; taken over, it keeps the
// saved names, gets the skip mark and loses its ARM record. A mega pool is never offered, nor a
// line without saved names in a deal whose callback takes no regular assets.
TEST(ReremicReplines, OfferedUnderTheSavedNames) {
  struct Case {
    const char *why;
    int32_t flag;
    const char *pnum, *tranche;
    uint8_t skip_mark;
  };
  const Case cases[] = {{"declined", OCMOOVRDPS_USE_PARSE, "OWN", "OWN_TR", 0},
                        {"taken over", OCMOOVRDPS_TAKE_OVER_ALWAYS, "SAVED", "SAVED_TR", 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    CollatDeal d;
    cm_setup_group(&d.deal, 0);
    OverrideScript script;
    script.flag = c.flag;
    OverrideScriptScope scope(&d.deal, script);
    d.deal.coll.replines = 1;
    pool *rep = d.add_pool(0, 1, 100, "OWN");
    std::snprintf(rep->pi_pooltype, sizeof rep->pi_pooltype, "%s", "OWN_TR");
    pi_asset_info *ai = cm_pi_private_internal(&d.deal, rep)->pint_asset_info =
        cmo_alloc_record<pi_asset_info>(&d.deal);
    ai->ai_saved_pnum = cmo_copy_text(&d.deal, "SAVED");
    ai->ai_saved_tranche = cmo_copy_text(&d.deal, "SAVED_TR");
    rep->pi_armp = cmo_alloc_record<pi_arm>(&d.deal);
    pool *mega = d.add_pool(0, 1, 100, "MEGA");
    mega->pi_mega = 1;
    d.add_pool(0, 1, 100, "PLAIN")->pi_category = 5;
    EXPECT_TRUE(cm_wants_reremic_replines(&d.deal));
    EXPECT_EQ(d.land([&] { cm_convert_reremic_replines(&d.deal); }), 0) << d.msg();
    ASSERT_EQ(script.seen.size(), 1u);
    EXPECT_EQ(script.seen[0].pnum + "/" + script.seen[0].tranche, "SAVED/SAVED_TR");
    EXPECT_EQ(script.seen[0].kind, 2) << "a loan with loan-level data";
    EXPECT_STREQ(rep->pi_pnum, c.pnum);
    EXPECT_STREQ(rep->pi_pooltype, c.tranche);
    EXPECT_EQ(rep->pi_cmop_override, c.skip_mark);
    EXPECT_EQ(rep->pi_armp == nullptr, c.skip_mark == 1);
  }
}

} // namespace
