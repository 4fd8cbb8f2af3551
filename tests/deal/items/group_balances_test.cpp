// Original collateral balances and market values of groups.
#include <gtest/gtest.h>

#include "clock/balance_fixture.h"
#include "deal/items/group_balances.h"
#include "deal/items/group_record.h"

namespace {

// Groups 0 and 1 of the deal's group table; group 1 has 2,500,000 of collateral at issue.
struct GroupDeal : BalanceDeal {
  group g0, g1;
  // The table points at members of this struct, so it is valid only as long as the struct itself.
  group *table[2] = {&g0, &g1};
  GroupDeal() {
    g1.gp_no = 1;
    g0.gp_orig_bal = 4000000.0;
    g1.gp_orig_bal = 2500000.0;
    deal.v_groups = table;
    // Both numbers are the highest index in use, not a count: 1 covers the two slots.
    deal.top_groupno = deal.max_groupno = 1;
  }
  ~GroupDeal() {
    // Members are destroyed before the BalanceDeal base, so the table is detached here and -1
    // marks it empty.
    deal.v_groups = nullptr;
    deal.top_groupno = deal.max_groupno = -1;
  }
};

TEST(GroupBalances, OriginalWithOverrideAndUnknownGroup) {
  GroupDeal d;
  EXPECT_DOUBLE_EQ(cm_coll_orig_bal(&d.deal, 1), 2500000.0);
  EXPECT_DOUBLE_EQ(cm_coll_orig_bal(&d.deal, 0), 4000000.0);
  d.g1.grp_origbal_override_set = 1;
  d.g1.grp_origbal_override = 2400000.0;
  EXPECT_DOUBLE_EQ(cm_coll_orig_bal(&d.deal, 1), 2400000.0) << "the override replaces it";
  EXPECT_NE(d.run([&] { cm_coll_orig_bal(&d.deal, 7); }).find("can't find GROUP# 7 "),
            std::string::npos)
      << "an unknown group raises the group error";
}

TEST(GroupBalances, MarketValueMethods) {
  // The combined flags fix which method is named: 2 with 4 reports 2, and 1 with 2 reports 1, so
  // the lowest one set wins.
  struct Case {
    int32_t flags;
    const char *message; // "" none
  } cases[] = {
      {0, ""},
      {CMO_MV_METHOD4, "Collateral market value method 4 is not supported yet"},
      {CMO_MV_METHOD2 | CMO_MV_METHOD4, "Collateral market value method 2 is not supported yet"},
      {CMO_MV_METHOD1 | CMO_MV_METHOD2, "Collateral market value method 1 is not supported yet"},
  };
  for (const Case &c : cases) {
    GroupDeal d;
    // Non-zero starting values prove that all four results are written, even when the call ends in
    // an error.
    double out[4] = {1, 2, 3, 4};
    const std::string err = d.run([&] { cm_coll_bal_market_value(&d.deal, 1, c.flags, out); });
    if (*c.message) EXPECT_NE(err.find(c.message), std::string::npos) << err;
    else EXPECT_EQ(err, "");
    for (double v : out) EXPECT_EQ(v, 0.0) << c.flags;
  }
}

} // namespace
