// The parse-time totals of a collateral group.
#include <gtest/gtest.h>

#include "deal/items/group_setup.h"
#include "parser/collateral/collat_fixture.h"
#include "parser/collateral/group_accumulation.h"

namespace {

// Totals are plain sums weighted by balance, and two pools with different ways of getting a
// balance show both: 0.5 × 1000 gives 500, while the second pool's zero original balance falls
// back to its factor.
TEST(GroupAccumulation, BalancesWeightedTermsAndReset) {
  CollatDeal d;
  const group *g = cm_setup_group(&d.deal, 1);
  pool *a = d.add_pool(1, 0.5, 1000); // balance 500
  a->pi_wac = 6;
  a->pi_remterm = 300;
  pool *b = d.add_pool(1, 1.0, 0); // no original balance: the factor is the balance, 1
  b->pi_wac = 4;
  b->pi_remterm = 100;
  cm_group_accum_at_parsing(&d.deal, g, a);
  cm_group_accum_at_parsing(&d.deal, g, b);
  const cmo_group_parse_totals t = cm_group_parse_totals(&d.deal, 1);
  EXPECT_EQ(t.n_pools, 2);
  EXPECT_DOUBLE_EQ(t.balance, 501.0);
  // The sums stay undivided: 3000 + 4 = 3004 here, so an average still needs dividing by the 501
  // balance.
  EXPECT_DOUBLE_EQ(t.wac_sum, 6 * 500.0 + 4 * 1.0);
  EXPECT_DOUBLE_EQ(t.wam_sum, 300 * 500.0 + 100 * 1.0);
  // A null pool clears the group's totals instead of adding to them.
  cm_group_accum_at_parsing(&d.deal, g, nullptr);
  EXPECT_EQ(cm_group_parse_totals(&d.deal, 1).n_pools, 0);
  EXPECT_EQ(cm_group_parse_totals(&d.deal, 7).balance, 0.0) << "a group never accumulated";
}

} // namespace
