// The deal's views of its pool list: its weighted-average pool is freed only when nothing else
// owns it, and nulled in every case; the vector of child-backed pools is dropped.
#include "deal/items/deal_pool_views.h"

#include <gtest/gtest.h>

#include "deal/items/group_record.h"
#include "deal/items/pool_record.h"
#include "deal/record/test_deal.h"

namespace {

TEST(DealPoolViews, WeightedAveragePoolIsFreedOnlyWhenTheDealOwnsIt) {
  enum Owner { kDeal, kFirstPool, kGroup0 };
  const struct {
    const char *why;
    Owner owner;
  } cases[] = {
      {"a pool of its own", kDeal},
      {"the pool list's first record", kFirstPool},
      {"group 0's weighted-average pool", kGroup0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    TestDeal d;
    cmop deal = &d.deal;
    const size_t before = d.served.size();
    pool *w = cm_new_pip(deal);
    group g0{};
    group *slots[1] = {&g0};
    if (c.owner == kFirstPool) deal->run.pools = w;
    if (c.owner == kGroup0) {
      g0.gp_wavg_pip = w;
      deal->v_groups = slots;
      deal->top_groupno = 0;
      deal->max_groupno = 0;
    }
    deal->clus.cmo_wavg_pip = w;
    cm_free_wavg_mpip(deal);
    EXPECT_EQ(deal->clus.cmo_wavg_pip, nullptr);
    EXPECT_EQ(d.served.size() > before, c.owner != kDeal) << "freed only when the deal owns it";
    deal->run.pools = nullptr;
    deal->v_groups = nullptr;
    deal->top_groupno = -1;
    deal->max_groupno = -1;
    if (c.owner != kDeal) cm_free_pip(deal, w);
  }
}

TEST(DealPoolViews, ChildBackedPoolVectorIsDropped) {
  TestDeal d;
  pool p{};
  d.deal.v_picmop.emplace(1, &p);
  cm_free_v_picmop(&d.deal);
  EXPECT_FALSE(d.deal.v_picmop.has_value());
}

} // namespace
