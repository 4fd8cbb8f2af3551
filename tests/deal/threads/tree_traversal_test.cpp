// The deal-tree traversal guard: every deal of a lattice or a cycle of references is worked on
// once per walk, nested walks of other operations take the next level, the level limit and the
// busy-level refusal, and an error inside a walk leaves the levels as they were.
#include "deal/threads/tree_traversal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "deal/errors/errdie.h"
#include "deal/items/dealrefs.h"
#include "deal/record/opened_deal.h"

namespace {

// Four deals A, B, C, D sharing A's environment, as the deals of one tree do; references are
// added by the tests and dropped before the deals are torn down.
struct Tree {
  OCMOMISC settings = zero_settings();
  OpenedDeal d[4];
  cmoenv *own_env[4] = {};
  Tree() {
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(d[i].setup(&settings), 0) << d[i].msg();
      d[i].deal->deal_name = std::string(1, static_cast<char>('A' + i));
      own_env[i] = d[i].deal->envp;
      d[i].deal->envp = d[0].deal->envp;
    }
  }
  ~Tree() {
    for (int i = 0; i < 4; ++i) {
      d[i].deal->coll.dealrefs.clear();
      d[i].deal->envp = own_env[i];
    }
  }
  cmop operator[](int i) { return d[i].deal; }
  void link(int from, int to, int32_t kinds = 1) {
    auto ref = std::make_unique<cmo_dealref>();
    ref->dr_name = d[to].deal->deal_name;
    ref->dr_kinds = kinds;
    ref->dr_child = d[to].deal;
    d[from].deal->coll.dealrefs.push_back(std::move(ref));
  }
  cmo_traverse_guard &guard() { return d[0].deal->envp->traverse; }
};

const char kSpeeds = 0, kTrace = 0; // two operations' tags

std::string walk(cmop from, const void *tag = &kSpeeds) {
  std::string seen;
  cm_traverse_recursion(from, tag, [&](cmop x) { seen += x->deal_name; });
  return seen;
}

TEST(CmTraverseRecursion, EveryDealOnceThroughLatticesAndCycles) {
  struct Case {
    std::vector<std::pair<int, int>> links;
    const char *seen;
    const char *why;
  };
  const Case cases[] = {
      {{}, "A", "a deal without references"},
      {{{0, 1}, {0, 2}, {1, 2}}, "ABC", "C referenced by A and by B"},
      {{{0, 1}, {1, 2}, {2, 0}}, "ABC", "a cycle back to A"},
      {{{0, 1}, {0, 1}, {1, 1}}, "AB", "B referenced twice and by itself"},
      {{{0, 2}, {2, 3}, {0, 1}, {1, 3}}, "ACDB", "depth first in reference order"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.why);
    Tree t;
    for (auto [from, to] : c.links) t.link(from, to);
    EXPECT_EQ(walk(t[0]), c.seen);
    EXPECT_EQ(walk(t[0]), c.seen) << "a second walk visits them all again";
    EXPECT_EQ(t.guard().depth, 0);
    EXPECT_EQ(t.guard().owner[0], nullptr);
  }
}

// The references of pool workers' copies name copies of the deal itself, which the workers
// serve on their own threads.
TEST(CmTraverseRecursion, PoolWorkerCopiesAreNotWalked) {
  Tree t;
  t.link(0, 1, CMO_DEALREF_KIND_POOLSCF);
  t.link(0, 2);
  EXPECT_EQ(walk(t[0]), "AC");
}

TEST(CmTraverseRecursion, AnotherOperationNestsOnTheNextLevel) {
  Tree t;
  t.link(0, 1);
  t.link(1, 2);
  std::string outer, inner;
  int32_t inner_depth = 0;
  cm_traverse_recursion(t[0], &kSpeeds, [&](cmop x) {
    outer += x->deal_name;
    if (x != t[1]) return;
    cm_traverse_recursion(x, &kTrace, [&](cmop y) {
      inner += y->deal_name;
      inner_depth = t.guard().depth;
    });
  });
  EXPECT_EQ(outer, "ABC");
  EXPECT_EQ(inner, "BC") << "the nested walk starts afresh from B";
  EXPECT_EQ(inner_depth, 2);
  EXPECT_EQ(t.guard().depth, 0);
}

// Opens nested walks of distinct operations, `levels` deep.
void nest(cmop deal, const char *tags, int levels) {
  if (levels == 0) return;
  cm_traverse_recursion(deal, tags, [&](cmop) { nest(deal, tags + 1, levels - 1); });
}

TEST(CmTraverseRecursion, LevelRefusalsLeaveTheGuardAsItWas) {
  const char tags[12] = {};
  struct Case {
    int levels;
    bool busy; // the level the walk would open is still tagged
    const char *error;
  };
  const Case cases[] = {
      {10, false, nullptr},
      {11, false, CMO_MSG_TRAVERSE_MAX_LEVEL},
      {1, true, CMO_MSG_TRAVERSE_SAME_LEVEL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.levels);
    Tree t;
    t.link(0, 1);
    if (c.busy) t.guard().owner[0] = &kTrace;
    const int rc = t.d[0].run([&] { nest(t[0], tags, c.levels); });
    if (c.error) {
      EXPECT_NE(rc, 0);
      EXPECT_NE(t.d[0].msg().find(c.error), std::string::npos) << t.d[0].msg();
    } else {
      EXPECT_EQ(rc, 0) << t.d[0].msg();
    }
    EXPECT_EQ(t.guard().depth, 0);
    for (int k = c.busy ? 1 : 0; k < CMO_TRAVERSE_NLEVELS; ++k) EXPECT_EQ(t.guard().owner[k], nullptr);
  }
}

TEST(CmTraverseRecursion, AnErrorInsideAWalkPassesOnAndFreesTheLevel) {
  Tree t;
  t.link(0, 1);
  t.link(1, 2);
  std::string seen;
  const int rc = t.d[0].run([&] {
    cm_traverse_recursion(t[0], &kSpeeds, [&](cmop x) {
      seen += x->deal_name;
      if (x == t[1]) cm_errdie(t[0], 0, nullptr, "stop in B", "", "");
    });
  });
  EXPECT_NE(rc, 0);
  EXPECT_NE(t.d[0].msg().find("stop in B"), std::string::npos) << t.d[0].msg();
  EXPECT_EQ(seen, "AB");
  EXPECT_EQ(t.guard().depth, 0);
  EXPECT_EQ(t.guard().owner[0], nullptr);
  EXPECT_EQ(walk(t[0]), "ABC") << "the next walk reaches every deal again";
}

} // namespace
