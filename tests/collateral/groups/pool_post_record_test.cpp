// A recorded posting keeps each group's changes apart: applied group by group, in any order of
// the groups, or whole, it leaves every cell what the changes made directly in their order
// leave, and a record cleared for the next pool starts empty in every group.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "collateral/groups/pool_post_record.h"
#include "deal/items/group_record.h"

namespace {

// Cells of two groups, and the changes one pool period makes to them, interleaved as a posting
// makes them: each group's own cells only, a cell set from another cell of the same group after
// additions to that cell, and a yield-maintenance raise per group.
struct Cells {
  group a{}, b{};
  std::array<double, 3> va{}, vb{};
};

void record_changes(Cells &c, cmo_post_record &r) {
  r.select(&c.a);
  r.add(&c.va[0], 0.1);
  r.add(&c.va[1], 1e16);
  r.select(&c.b);
  r.add(&c.vb[0], 0.2);
  r.raise_ym_expire(&c.b, 5, 7);
  r.select(&c.a);
  r.add(&c.va[1], 1.0); // 1e16 + 1 rounds: the order of the two additions shows in the bits
  r.copy(&c.va[2], &c.va[1]);
  r.raise_ym_expire(&c.a, 3, 4);
  r.select(&c.b);
  r.add(&c.vb[0], 0.7);
}

void direct_changes(Cells &c) {
  c.va[0] += 0.1;
  c.va[1] += 1e16;
  c.vb[0] += 0.2;
  if (c.b.gp_ym_expire_per < 5) c.b.gp_ym_expire_per = 7;
  c.va[1] += 1.0;
  c.va[2] = c.va[1];
  if (c.a.gp_ym_expire_per < 3) c.a.gp_ym_expire_per = 4;
  c.vb[0] += 0.7;
}

bool same_bits(const Cells &x, const Cells &y) {
  return std::memcmp(x.va.data(), y.va.data(), sizeof x.va) == 0 &&
         std::memcmp(x.vb.data(), y.vb.data(), sizeof x.vb) == 0 &&
         x.a.gp_ym_expire_per == y.a.gp_ym_expire_per &&
         x.b.gp_ym_expire_per == y.b.gp_ym_expire_per;
}

TEST(CmoPostRecord, GroupByGroupOrWholeGivesTheBitsOfTheDirectChanges) {
  // Two pools in a row on the same cells: the second adds onto the first's results.
  Cells direct;
  direct_changes(direct);
  direct_changes(direct);
  const struct {
    const char *how;
    bool a_first; // group a's part applied before group b's
    bool whole;
  } cases[] = {{"a then b", true, false}, {"b then a", false, false}, {"whole", true, true}};
  for (const auto &k : cases) {
    SCOPED_TRACE(k.how);
    Cells c;
    cmo_post_record r;
    for (int pool = 0; pool < 2; ++pool) {
      r.clear();
      record_changes(c, r);
      EXPECT_TRUE(r.touches(&c.a) && r.touches(&c.b));
      if (k.whole) {
        r.apply();
      } else {
        r.apply_group(k.a_first ? &c.a : &c.b);
        r.apply_group(k.a_first ? &c.b : &c.a);
      }
    }
    EXPECT_TRUE(same_bits(c, direct));
  }
}

TEST(CmoPostRecord, AGroupsPartHoldsItsChangesOnly) {
  Cells c;
  cmo_post_record r;
  record_changes(c, r);
  r.apply_group(&c.b);
  EXPECT_EQ(c.va, (std::array<double, 3>{}));
  EXPECT_EQ(c.a.gp_ym_expire_per, 0);
  EXPECT_EQ(c.vb[0], 0.2 + 0.7);
  EXPECT_EQ(c.b.gp_ym_expire_per, 7);
  // Cleared, the record has no part: nothing applies, and a group without a part applies
  // nothing either.
  r.clear();
  EXPECT_FALSE(r.touches(&c.a) || r.touches(&c.b));
  group other{};
  r.select(&other);
  r.add(&c.vb[1], 3.0);
  r.apply_group(&c.b);
  EXPECT_EQ(c.vb[1], 0.0);
  r.apply();
  EXPECT_EQ(c.vb[1], 3.0);
}

} // namespace
