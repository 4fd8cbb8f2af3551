// The pool count of the plain fixture deal (pools L1 and L2) and its pool callback.
#include "api/support/pool_count.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "deal/items/collat_fields.h"
#include "deal/items/dealrefs.h"
#include "deal/items/pools.h"
#include "support/taking_trap.h"

namespace {

struct Reported {
  std::string deal;
  pool *p;
  int32_t index;
};
std::vector<Reported> g_reported;

void report(OCMO *, const char *deal_name, pool *p, int32_t index, int32_t zero1, int32_t zero2) {
  EXPECT_EQ(zero1 + zero2, 0);
  g_reported.push_back({deal_name, p, index});
}

TEST(PoolCount, CountsAndReportsEveryPool) {
  OpenedDeal o;
  ASSERT_NE(o.h, nullptr);
  pool *first = o.deal()->run.pools;
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->pi_next, nullptr);
  EXPECT_EQ(cmoi_count_npools(o.deal(), o.h, nullptr), 2);
  g_reported.clear();
  EXPECT_EQ(cmoi_count_npools(o.deal(), o.h, report), 2);
  ASSERT_EQ(g_reported.size(), 2u);
  EXPECT_EQ(g_reported[0].deal, "PLAINDEAL");
  EXPECT_EQ(g_reported[0].p, first);
  EXPECT_EQ(g_reported[0].index, 1);
  EXPECT_EQ(g_reported[1].p, first->pi_next);
  EXPECT_EQ(g_reported[1].index, 2);
}

TEST(PoolCount, TopDealOnlyReSecuritisationIsRefused) {
  OpenedDeal o;
  ASSERT_NE(o.h, nullptr);
  o.deal()->topdeal_only = 2;
  EXPECT_EQ(cmoi_count_npools(o.deal(), o.h, nullptr), 2); // names no child deal
  o.deal()->coll.dealrefs.push_back(std::make_unique<cmo_dealref>());
  TakingTrap trap(o.deal());
  EXPECT_EQ(cmoi_count_npools(o.deal(), o.h, nullptr), 0);
  ASSERT_EQ(trap.messages.size(), 1u);
  EXPECT_EQ(trap.messages[0],
            "OCMO_COUNT_NPOOLS: Not allowed for re-remic deal PLAINDEAL with "
            "ocmomisc_pars_topdeal_only=2 ");
  o.deal()->coll.dealrefs.clear();
}

} // namespace
