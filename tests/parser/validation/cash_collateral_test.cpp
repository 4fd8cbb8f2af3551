// Cash collateral of the groups: the CASH pool a group gets (its name and fields), the check
// that gives the ground groups of whole-loan CDO and CLN deals their cash pools, and the
// refusal of a group holding two.
#include "parser/validation/cash_collateral.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "deal/items/item_model.h"
#include "deal/items/pool_lists.h"
#include "parser/lexer/keywords.h"

namespace {

constexpr int32_t kAssetCdo = 20; // CDO in the asset-type list
constexpr int32_t kAssetCln = 19; // CLN
constexpr int32_t kAssetAutoloan = 2;

struct CashDeal : ItemModel {
  CashDeal() { deal.deal_name = "CASHDEAL"; }
  // The pools made by the code under test hang on the deal's list and are released here.
  ~CashDeal() { cm_free_collat_pools(&deal); }
  group *ground(int32_t no, const char *name = "") {
    group *g = add_group(no, name);
    g->gp_skip = 2; // declared GROUND
    return g;
  }
  // Names come in list order, so the tests also pin down the order in which the pools were
  // appended.
  std::vector<std::string> pool_names() const {
    std::vector<std::string> out;
    for (const pool *p = deal.run.pools; p; p = p->pi_next) out.emplace_back(p->pi_pnum);
    return out;
  }
};

} // namespace

TEST(CashCollateral, CashPoolFieldsAndNames) {
  CashDeal d;
  group *g0 = d.add_group(0);
  group *g3 = d.add_group(3);
  group *named = d.add_group(4, "SENIOR_POOL");
  group *longer = d.add_group(5, "LONG_GROUP_NAME_XYZ");
  pool *p0 = nullptr;
  ASSERT_EQ(d.land([&] {
    p0 = cm_make_cash_pip(&d.deal, g0);
    cm_make_cash_pip(&d.deal, g3);
    cm_make_cash_pip(&d.deal, named);
    cm_make_cash_pip(&d.deal, longer);
  }), 0) << d.msg();
  // Group 0 gets the bare name, an unnamed group its number and a named group its name. The cut
  // counts the prefix: CASH_ takes 5 characters, which leaves 15 for LONG_GROUP_NAME.
  EXPECT_EQ(d.pool_names(), (std::vector<std::string>{"CASH", "CASH_3", "CASH_SENIOR_POOL",
                                                      "CASH_LONG_GROUP_NAME"}))
      << "appended in order; a name cut to 20 characters";
  ASSERT_NE(p0, nullptr);
  ASSERT_NE(g0->gp_cash, nullptr);
  // Making the pool also creates the group's cash record and points it at the new pool. The second
  // pointer stays null, which the check for two pools relies on.
  EXPECT_EQ(g0->gp_cash->cash_pip, p0);
  EXPECT_EQ(g0->gp_cash->cash_pip2, nullptr);
  EXPECT_EQ(g0->gp_cash->work, std::vector<double>(CMO_GROUP_CASH_WORK, 0.0));
  EXPECT_EQ(p0->pi_category, CMO_POOL_CAT_CASH);
  EXPECT_EQ(p0->pi_agency, CMO_AGENCY_CASH);
  EXPECT_EQ(p0->pi_cftype, 42);
  EXPECT_EQ(p0->pi_groupno, 0);
  // The pool starts empty but consistent: factor 0 times original balance 1 gives the current
  // balance of 0.
  EXPECT_EQ(p0->pi_curbal, 0.0);
  EXPECT_EQ(p0->pi_factor, 0.0);
  EXPECT_EQ(p0->pi_origbal, 1.0);
  EXPECT_EQ(p0->pi_pct, 100.0);
  EXPECT_EQ(p0->pi_int_pct, 100.0);
  // Compared by address: the pool points at the shared placeholder, not at a copy of it.
  EXPECT_EQ(p0->pi_internalp, &CMO_PI_INTERNAL_DUMMY_NOT_SETUP);
  ASSERT_NE(p0->pi_cmpiservp, nullptr);
  EXPECT_EQ(p0->pi_cmpiservp->cmpiserv_flags & 0x80u, 0u);
  EXPECT_EQ(g3->gp_cash->cash_pip->pi_groupno, 3);
}

TEST(CashCollateral, ValidateMakesTheMissingCashPools) {
  struct Case {
    uint8_t category;
    int32_t asset;
    std::vector<std::string> names;
    const char *reason;
  };
  // Both conditions are needed, the whole-loan category and an asset type of CDO or CLN; the last
  // two cases each break one of them.
  const Case cases[] = {
      {CMO_CATEGORY_WL, kAssetCdo, {"CASH_1", "CASH_BACKUP"}, "a whole-loan CDO deal"},
      {CMO_CATEGORY_WL, kAssetCln, {"CASH_1", "CASH_BACKUP"}, "a whole-loan CLN deal"},
      {CMO_CATEGORY_WL, kAssetAutoloan, {}, "another asset type"},
      {0, kAssetCdo, {}, "an agency deal"},
  };
  for (const Case &c : cases) {
    CashDeal d;
    d.deal.deal_category = c.category;
    d.deal.hdr.asset_types = {c.asset};
    // Gets no pool in any case, because it is not declared GROUND.
    d.add_group(0); // not a ground group
    d.ground(1);
    d.ground(2, "BACKUP");
    ASSERT_EQ(d.land([&] { cm_validate_cash_collat(&d.deal); }), 0) << c.reason << d.msg();
    EXPECT_EQ(d.pool_names(), c.names) << c.reason;
  }
  // Group 0 does get a pool once it is a ground group, so it was passed over above for its kind
  // and not for its number.
  CashDeal only;
  only.deal.deal_category = CMO_CATEGORY_WL;
  only.deal.hdr.asset_types = {kAssetCdo};
  only.ground(0);
  ASSERT_EQ(only.land([&] { cm_validate_cash_collat(&only.deal); }), 0) << only.msg();
  EXPECT_EQ(only.pool_names(), (std::vector<std::string>{"CASH"})) << "group 0 alone";
}

TEST(CashCollateral, TwoCashPoolsInOneGroupAreRefused) {
  CashDeal d;
  group *g = d.ground(1);
  // Fills cash_pip with CASH_1, so the group needs just one more pool to break the rule.
  ASSERT_EQ(d.land([&] { cm_make_cash_pip(&d.deal, g); }), 0);
  // This pool lives on the stack and is reached through cash_pip2 alone. It is not on the deal's
  // list, whose pools the fixture releases.
  pool second{};
  std::snprintf(second.pi_pnum, sizeof second.pi_pnum, "%s", "CASHLINE2");
  g->gp_cash->cash_pip2 = &second;
  EXPECT_NE(d.land([&] { cm_validate_cash_collat(&d.deal); }), 0);
  // rfind from position 0 matches at the start of the message, so text that follows the two loan
  // names does not matter.
  EXPECT_EQ(d.msg().rfind("GROUP 1 couldn't have two CASH collateral elements (loan CASH_1 and "
                          "loan CASHLINE2)",
                          0),
            0u)
      << d.msg();
}
