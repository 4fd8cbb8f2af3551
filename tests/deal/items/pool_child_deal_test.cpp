// The child-deal link of a pool: a parsed child deal counts, the own-name marker (the link at the
// pool's own name field) counts as none, like no link at all.
#include "deal/items/pool_child_deal.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "deal/record/test_deal.h"

namespace {

TEST(PoolChildDeal, OnlyAParsedChildIsAChildDeal) {
  TestDeal child("KIDDEAL");
  enum Link { kNone, kParsed, kMarker };
  const struct {
    Link link;
    bool marker, parsed;
    const char *why;
  } cases[] = {
      {kNone, false, false, "no link"},
      {kParsed, false, true, "a parsed child deal"},
      {kMarker, true, false, "the own-name marker"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.why);
    pool p{};
    std::snprintf(p.pi_pnum, sizeof p.pi_pnum, "KIDDEAL");
    if (c.link == kParsed) p.pi_cmop = &child.deal;
    if (c.link == kMarker) p.pi_cmop = reinterpret_cast<cmo *>(p.pi_pnum);
    EXPECT_EQ(cm_pi_has_own_name_marker(&p), c.marker);
    EXPECT_EQ(cm_pi_parsed_child(&p), c.parsed ? &child.deal : nullptr);
  }
}

} // namespace
