// The stacks of STICKY define-variables: recording, pushing, popping, forgetting, the clear of
// a whole stack, and the deal-wide flag operations around evaluations.
#include "deal/items/definevar_sticky.h"

#include <gtest/gtest.h>

#include <vector>

#include "deal/runstate/run_fixture.h"

namespace {

// Follows a STICKY variable's stack through sets, pushes, pops and forgets. Entries are linked
// from dv_sticky, and removed ones wait in dv_sticky_free for reuse. A push only raises the top
// entry's level, so one entry can serve several nested levels; a set on a raised entry stacks a
// new one at level 0, while at level 0 it overwrites. A pop lowers the level or, at level 0,
// removes the entry and takes one level off the entry below.
struct StickyStack : RunFixture {
  definevar dv{};
  pool loan{};
  void SetUp() override {
    RunFixture::SetUp();
    dv.kind = CMO_DEFVAR_DYNAMIC;
    dv.subkind = CMO_DYNAMIC_STICKY;
  }
  void TearDown() override { cm_free_definevar_sticky(deal, &dv); }
  // The stack from the top: (value, level, period) of each entry.
  struct Entry {
    double value;
    int32_t level, period;
    // Doubles are compared exactly, which works because the stack stores the values as given and
    // computes nothing from them.
    bool operator==(const Entry &o) const {
      return value == o.value && level == o.level && period == o.period;
    }
  };
  // The pending forget mark and the loan are not part of an Entry, so tests that depend on them
  // check them separately.
  std::vector<Entry> stack() const {
    std::vector<Entry> v;
    for (const definevar_sticky *e = dv.dv_sticky; e; e = e->next)
      v.push_back({e->value, e->level, e->period});
    return v;
  }
  int32_t free_entries() const {
    int32_t n = 0;
    for (const definevar_sticky *e = dv.dv_sticky_free; e; e = e->next) ++n;
    return n;
  }
  void set(double v, int32_t period) { cm_set_dynamic_sticky_value(deal, &dv, v, period, &loan); }
};

using E = StickyStack::Entry;

TEST_F(StickyStack, ValueOnAPushedLevelGetsItsOwnEntry) {
  set(1.5, 3);
  EXPECT_EQ(stack(), (std::vector<E>{{1.5, 0, 3}}));
  set(2.5, 4);
  EXPECT_EQ(stack(), (std::vector<E>{{2.5, 0, 4}})) << "level 0: replaced in place";
  cm_reset_1_definevar_sticky(deal, &dv, CMO_STICKY_PUSH);
  EXPECT_EQ(stack(), (std::vector<E>{{2.5, 1, 4}}));
  set(3.5, 5);
  EXPECT_EQ(stack(), (std::vector<E>{{3.5, 0, 5}, {2.5, 1, 4}})) << "the outer level keeps 2.5";
  cm_reset_1_definevar_sticky(deal, &dv, CMO_STICKY_POP);
  EXPECT_EQ(stack(), (std::vector<E>{{2.5, 0, 4}})) << "popped; the outer entry loses its level";
  EXPECT_EQ(free_entries(), 1);
  cm_reset_1_definevar_sticky(deal, &dv, CMO_STICKY_PUSH);
  set(4.5, 6);
  EXPECT_EQ(free_entries(), 0) << "a free entry is reused";
  EXPECT_EQ(stack(), (std::vector<E>{{4.5, 0, 6}, {2.5, 1, 4}}));
}

TEST_F(StickyStack, ForgetNowOrAtTheNextPush) {
  set(1.0, 3);
  cm_reset_1_definevar_sticky(deal, &dv, CMO_STICKY_FORGET);
  EXPECT_EQ(stack(), (std::vector<E>{{1.0, 0, CMO_STICKY_FORGOTTEN}})) << "level 0: at once";
  // Asks for the forgotten period itself: comparing periods alone would give a hit, so the look-up
  // has to rule this value out.
  EXPECT_EQ(cm_dynamic_sticky_hit(&dv, CMO_STICKY_FORGOTTEN, &loan), nullptr)
      << "a forgotten value never counts";
  set(2.0, 4);
  cm_reset_1_definevar_sticky(deal, &dv, CMO_STICKY_PUSH);
  cm_reset_1_definevar_sticky(deal, &dv, CMO_STICKY_FORGET);
  EXPECT_EQ(stack(), (std::vector<E>{{2.0, 1, 4}})) << "a shared level: only marked";
  EXPECT_EQ(dv.dv_sticky->forget_pending, 1);
  // Period 4 and the loan both match here, so the pending mark alone prevents the reuse.
  EXPECT_EQ(cm_dynamic_sticky_hit(&dv, 4, &loan), nullptr) << "pending forget: not reused";
  // The next push starts a forgotten copy and clears the mark of the shared entry.
  cm_reset_1_definevar_sticky(deal, &dv, CMO_STICKY_PUSH);
  // Without the mark this push would have raised the shared entry to level 2. Instead the push is
  // counted on the new copy, which starts at level 1, and the outer entry keeps its level 1 and
  // period 4.
  EXPECT_EQ(stack(), (std::vector<E>{{2.0, 1, CMO_STICKY_FORGOTTEN}, {2.0, 1, 4}}));
  EXPECT_EQ(dv.dv_sticky->next->forget_pending, 0);
  // Forget on an entry already forgotten changes nothing.
  cm_reset_1_definevar_sticky(deal, &dv, CMO_STICKY_FORGET);
  EXPECT_EQ(dv.dv_sticky->forget_pending, 0);
}

TEST_F(StickyStack, PopOfTheLastEntryEmptiesTheStack) {
  set(1.0, 3);
  cm_reset_1_definevar_sticky(deal, &dv, CMO_STICKY_POP);
  EXPECT_TRUE(stack().empty());
  EXPECT_EQ(free_entries(), 1);
  cm_reset_1_definevar_sticky(deal, &dv, CMO_STICKY_POP | CMO_STICKY_PUSH | CMO_STICKY_FORGET);
  EXPECT_TRUE(stack().empty()) << "nothing is done to an empty stack";
}

TEST_F(StickyStack, CombinedFlagsPopThenPushThenForget) {
  set(1.0, 3);
  cm_reset_1_definevar_sticky(deal, &dv, CMO_STICKY_PUSH);
  cm_reset_1_definevar_sticky(deal, &dv, CMO_STICKY_PUSH);
  EXPECT_EQ(stack(), (std::vector<E>{{1.0, 2, 3}}));
  // Pop (level 2 to 1), push (back to 2), forget (a shared level: pending).
  cm_reset_1_definevar_sticky(deal, &dv, CMO_STICKY_POP | CMO_STICKY_PUSH | CMO_STICKY_FORGET);
  EXPECT_EQ(stack(), (std::vector<E>{{1.0, 2, 3}}));
  EXPECT_EQ(dv.dv_sticky->forget_pending, 1);
}

TEST_F(StickyStack, DealWideClearEmptiesStacksAndComputedMarks) {
  // A variable of another subkind, linked behind dv, shows that the clear resets computed marks
  // beyond the STICKY variables.
  definevar other{};
  other.kind = CMO_DEFVAR_DYNAMIC;
  other.subkind = CMO_DYNAMIC_SLIPPERY;
  other.dv_computed = 1;
  dv.dv_computed = 1;
  dv.next = &other;
  deal->definevars = &dv;
  set(1.0, 3);
  cm_reset_1_definevar_sticky(deal, &dv, CMO_STICKY_PUSH);
  set(2.0, 3);
  cmo_reset_definevar_flags(deal, CMO_STICKY_PUSH);
  // The top entry is the 2.0 one, stacked at level 0 by the set after the first push, so this push
  // brings it to 1.
  EXPECT_EQ(dv.dv_sticky->level, 1) << "a push reaches the STICKY variable";
  EXPECT_EQ(dv.dv_computed, 1) << "only the clear resets the computed marks";
  cmo_reset_definevar_flags(deal, CMO_STICKY_CLEAR | CMO_STICKY_PUSH);
  EXPECT_TRUE(stack().empty()) << "the clear is applied alone";
  // Both entries, 2.0 and 1.0, move to the free list rather than being released.
  EXPECT_EQ(free_entries(), 2);
  EXPECT_EQ(dv.dv_computed, 0);
  EXPECT_EQ(other.dv_computed, 0);
  // Both variables belong to the test, and other ends with this function, so the deal must not
  // keep pointing at them.
  deal->definevars = nullptr;
}

TEST_F(StickyStack, ReuseNeedsTheSamePeriodAndLoan) {
  pool another{};
  set(1.0, 3);
  ASSERT_NE(cm_dynamic_sticky_hit(&dv, 3, &loan), nullptr);
  EXPECT_EQ(cm_dynamic_sticky_hit(&dv, 3, &loan)->value, 1.0);
  EXPECT_EQ(cm_dynamic_sticky_hit(&dv, 4, &loan), nullptr);
  // Both pools are value-initialized alike, so the loan has to be matched by its address and not
  // by its contents.
  EXPECT_EQ(cm_dynamic_sticky_hit(&dv, 3, &another), nullptr);
}

} // namespace
