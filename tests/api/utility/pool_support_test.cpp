// Pool support across parent and child deals: a three-deal tree (TOP holds tranches of MID
// through its pools, MID a tranche of BOT) built by hand on three opened plain deals, asked which
// of TOP's pools draw cash from a pool of BOT, with and without the all-pools flag; a pool of the
// deal itself, a pool without a handle, a deal without references, a bad flag, a bad child
// tranche name, an outsourced handle, and the reuse of the result list.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/handle/open_fixture.h"
#include "api/ocmo_queries.h"
#include "deal/items/collat_fields.h"
#include "deal/items/dealrefs.h"
#include "deal/items/pools.h"

namespace {

const std::string kDir = std::string(OCMO_TEST_DATA) + "/parser/children";
const std::string kDirs = kDir + " " + kDir;

// One opened PLAINTOP: tranches A and B (one block each, in group 0), pools F1 and F2.
struct Deal {
  OCMOMISC s = quiet_settings();
  OCMO *h = nullptr;
  Deal() {
    h = ocmo_deal(&s, kDirs.c_str(), "PLAINTOP", 0, 0, 0, 0, nullptr, nullptr);
    if (h) h->ocmo_return_if_error = 1;
  }
  ~Deal() {
    if (h) h->ocmo_cmop->coll.dealrefs.clear();
    ocmo_free(&h);
    ocmo_settings_clear_error_area(&s);
  }
  cmop deal() const { return h->ocmo_cmop; }
  pool *pool_no(int k) const {
    pool *p = deal()->run.pools;
    while (k-- > 0 && p) p = p->pi_next;
    return p;
  }
  trp tranche(const char *name) const {
    for (trp t = deal()->items.cmo_trp_list; t; t = t->t_next)
      if (std::strcmp(t->t_name.text, name) == 0) return t;
    return nullptr;
  }
};

// Makes the pools of the parent stand for the named tranches of the child.
void hold(Deal &parent, Deal &child, const std::vector<std::pair<int, const char *>> &pools) {
  auto ref = std::make_unique<cmo_dealref>();
  ref->dr_name = "CHILD";
  ref->dr_child = child.deal();
  for (size_t i = 0; i < pools.size(); ++i) {
    pool *p = parent.pool_no(pools[i].first);
    std::snprintf(p->pi_pooltype, sizeof p->pi_pooltype, "%s", pools[i].second);
    ref->dr_pools[i] = p;
  }
  parent.deal()->coll.dealrefs.push_back(std::move(ref));
}

std::vector<pool *> listed(pool **list) {
  std::vector<pool *> out;
  for (; list && *list; ++list) out.push_back(*list);
  return out;
}

struct Tree : ::testing::Test {
  Deal top, mid, bot;
  void SetUp() override {
    ASSERT_NE(top.h, nullptr);
    ASSERT_NE(mid.h, nullptr);
    ASSERT_NE(bot.h, nullptr);
    // TOP's F1 is MID's A, TOP's F2 MID's B; MID's F1 is BOT's A.
    hold(top, mid, {{0, "A"}, {1, "B"}});
    hold(mid, bot, {{0, "A"}});
    // MID's tranche B takes no block, so that no pool of MID lies in a group of it.
    saved_blocks = mid.tranche("B")->t_blocks;
    mid.tranche("B")->t_blocks = nullptr;
  }
  void TearDown() override {
    if (trp b = mid.h ? mid.tranche("B") : nullptr) b->t_blocks = saved_blocks;
  }
  trblk *saved_blocks = nullptr;
};

TEST_F(Tree, TheChainsToTheChildPoolDecide) {
  pool *leaf = bot.pool_no(0);
  ASSERT_EQ(leaf->pi_ocmop, bot.h);
  struct Case {
    int32_t flag;
    std::vector<pool *> want;
    const char *why;
  } cases[] = {
      {0, {top.pool_no(0)}, "MID's B holds no group, so TOP's F2 reaches BOT through nothing"},
      {1, {top.pool_no(0), top.pool_no(1)}, "the all-pools flag follows every chain to BOT"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(listed(ocmo_parent_pips_supported_by_child_pip(top.h, leaf, c.flag)), c.want) << c.why;
  EXPECT_EQ(listed(ocmo_parent_pips_supported_by_child_pip(top.h, mid.pool_no(0), 0)),
            std::vector<pool *>{top.pool_no(0)})
      << "a pool of the middle deal: only the tranche its group backs";
}

TEST_F(Tree, OwnPoolsPoolsWithoutAHandleAndDealsWithoutReferences) {
  for (int32_t flag : {0, 1}) {
    EXPECT_EQ(listed(ocmo_parent_pips_supported_by_child_pip(top.h, top.pool_no(1), flag)),
              std::vector<pool *>{top.pool_no(1)})
        << "a pool of the handle's own deal is itself";
    EXPECT_TRUE(listed(ocmo_parent_pips_supported_by_child_pip(bot.h, top.pool_no(0), flag)).empty())
        << "BOT holds no child deals";
  }
  pool orphan = *bot.pool_no(0);
  orphan.pi_ocmop = nullptr;
  pool **list = ocmo_parent_pips_supported_by_child_pip(top.h, &orphan, 0);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list[0], nullptr) << "no handle: the terminator alone";
}

TEST_F(Tree, ErrorsAndTheListsReuse) {
  pool *leaf = bot.pool_no(0);
  pool **first = ocmo_parent_pips_supported_by_child_pip(top.h, leaf, 0);
  pool **second = ocmo_parent_pips_supported_by_child_pip(top.h, leaf, 0);
  EXPECT_EQ(first, second) << "the next query on the thread overwrites the same array";
  EXPECT_EQ(ocmo_parent_pips_supported_by_child_pip(top.h, leaf, 2), nullptr);
  EXPECT_EQ(handle_last_error(top.h),
            " ocmo_parent_pips_supported_by_child_pip(): incorrect third parameter - must be 0 or 1");
  EXPECT_EQ(listed(second), std::vector<pool *>{top.pool_no(0)}) << "a bad flag leaves the list";
  EXPECT_EQ(ocmo_parent_pips_supported_by_child_pip(top.h, nullptr, 0), nullptr);
  EXPECT_EQ(handle_last_error(top.h),
            " ocmo_parent_pips_supported_by_child_pip(): incorrect POOL_INFO parameter = NULL");
  std::snprintf(mid.pool_no(0)->pi_pooltype, sizeof mid.pool_no(0)->pi_pooltype, "%s", "NOSUCH");
  EXPECT_EQ(ocmo_parent_pips_supported_by_child_pip(top.h, leaf, 0), nullptr);
  EXPECT_EQ(handle_last_error(top.h).rfind("Bad tranche# ", 0), 0u) << handle_last_error(top.h);
}

TEST_F(Tree, AnOutsourcedHandleAnswersThePoolItself) {
  pool lone{};
  top.h->ocmo_outsrc = 1;
  pool **list = ocmo_parent_pips_supported_by_child_pip(top.h, &lone, 7);
  top.h->ocmo_outsrc = 0;
  EXPECT_EQ(listed(list), std::vector<pool *>{&lone}) << "no walk, and the flag is not tested";
  EXPECT_EQ(lone.pi_internalp, &CMO_PI_INTERNAL_DUMMY_NOT_SETUP);
}

} // namespace
