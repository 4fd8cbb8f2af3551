// The pool count of the plain fixture deal (pools L1 and L2) and of a three-deal re-REMIC tree,
// its pool callback, and the pool-identifier check that walks the tree with it.
#include "api/support/pool_count.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api/handle/opened_deal.h"
#include "api/ocmo_addl_info.h"
#include "api/utility/reremic_tree.h"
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

// TOPDEAL holds MIDDEAL through two pools, MIDDEAL holds BOTDEAL (F1, F2) beside its own G2: the
// tree has three pools, MIDDEAL counted once, each pool reported under its own deal's name.
TEST(PoolCount, ChildDealsCountInPlaceOfThePoolsThatStandForThem) {
  ReremicTree tree;
  ASSERT_NE(tree.h, nullptr) << tree.error();
  struct Case {
    const char *deal;
    int32_t count;
  } cases[] = {{"TOPDEAL", 3}, {"MIDDEAL", 3}, {"BOTDEAL", 2}};
  for (const Case &c : cases) {
    EXPECT_EQ(cmoi_count_npools(tree.deal(c.deal), tree.h, nullptr), c.count) << c.deal;
  }
  // A second call visits every deal again.
  for (int call = 0; call < 2; ++call) {
    g_reported.clear();
    EXPECT_EQ(cmoi_count_npools(tree.top(), tree.h, report), 3);
    ASSERT_EQ(g_reported.size(), 3u);
    const Reported expected[] = {{"BOTDEAL", tree.pool_of("BOTDEAL", 0), 1},
                                 {"BOTDEAL", tree.pool_of("BOTDEAL", 1), 2},
                                 {"MIDDEAL", tree.pool_of("MIDDEAL", 1), 3}};
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(g_reported[i].deal, expected[i].deal) << i;
      EXPECT_EQ(g_reported[i].p, expected[i].p) << i;
      EXPECT_EQ(g_reported[i].index, expected[i].index) << i;
    }
  }
}

// The identifier check finds the pools of every deal of the tree under their own deal's name, and
// the pools that stand for child deals under theirs.
TEST(PoolCount, IdentifierCheckCoversTheWholeTree) {
  ReremicTree tree;
  ASSERT_NE(tree.h, nullptr) << tree.error();
  OCMO_ADDL_INFO &info = *tree.h->ocmo_addl_infop;
  struct Case {
    const char *id;
    bool known;
  } cases[] = {
      {"LNBOTDEAL-F1", true}, {"LNBOTDEAL-F2", true}, {"LNMIDDEAL-G2", true},
      {"REMIDDEAL-A", true},  {"REMIDDEAL-B", true},  {"REBOTDEAL-A", true},
      {"LNTOPDEAL-F1", false}, // a child's pool is not the top deal's
  };
  for (const Case &c : cases) {
    info.inpval_pip = nullptr;
    info.inpval_str = const_cast<char *>(c.id);
    info.inpval_int = OCMOADDLINFO_INPVAL_PIP_UNIQUE_ID_VERIFY;
    ASSERT_EQ(ocmo_addl_info(tree.h, OCMOADDLINFO_PIP_UNIQUE_ID, 0), 0) << c.id;
    const char *plain = static_cast<const char *>(info.retval_ptr);
    if (c.known) {
      ASSERT_NE(plain, nullptr) << c.id;
      EXPECT_STREQ(plain, c.id);
    } else {
      EXPECT_EQ(plain, nullptr) << c.id;
    }
  }
}

} // namespace
