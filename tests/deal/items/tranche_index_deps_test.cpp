// Index dependencies of tranches: each index once, its proxy with it, the sub-series of a single
// dependency, and the report of a number outside the deal's indexes.
#include "deal/items/tranche_index_deps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/foundation/entry_shell.h"
#include "deal/record/index_env_fixture.h"
#include "deal/record/deal_alloc.h"
#include "deal/record/test_deal.h"

namespace {

// Pushes index dependencies onto one tranche and reads back its list and sub-series name. Each
// push runs inside ocmo_entry with ocmo_return_if_error set, so a raised error comes back as a
// message and the test goes on. The list belongs to the tranche but its memory comes from the
// deal, so the destructor hands it back while the deal still stands. Pushes add up on the same
// tranche, and a step's expected list includes the steps before it.
struct DepsDeal : TestDeal {
  IndexEnv index_env{deal, true};
  tranche t;
  DepsDeal() {
    handle.ocmo_return_if_error = 1;
    std::strcpy(t.t_name.text, "A1");
  }
  ~DepsDeal() { cmo_release(&deal, t.t_idx_deps); }
  // Two pointers in braces select the range constructor, so this copies the entries; with nothing
  // pushed the range is empty.
  std::vector<int32_t> deps() const { return {t.t_idx_deps, t.t_idx_deps + t.t_nidx_deps}; }
  // Gives an empty text on success and the error message otherwise, so one comparison covers both
  // outcomes.
  std::string push(int32_t index, const char *subname) {
    return ocmo_entry(&handle, "DEPS_TEST", [&] {
      cmo_push_index_dependency(&deal, &t, index, subname);
    }) == 0 ? std::string() : msg();
  }
};

TEST(TrancheIndexDeps, EachIndexOnceWithTheSubseriesOfASingleOne) {
  DepsDeal d;
  struct Step {
    int32_t index;
    const char *subname;
    std::vector<int32_t> deps;
    const char *subseries, *reason;
  } steps[] = {
      {3, "LOOKBK", {3}, "LOOKBK", "one dependency takes its sub-series"},
      {3, "RDELAY", {3}, "LOOKBK", "a second push of the same index changes nothing"},
      {7, "RDELAY", {3, 7}, "", "two dependencies: no single sub-series"},
      {0, nullptr, {3, 7, 0}, "", "in the order met"},
      {1, nullptr, {3, 7, 0, 1}, "", ""},
      {2, nullptr, {3, 7, 0, 1, 2}, "", "the vector grows past its first four entries"},
  };
  for (const Step &s : steps) {
    ASSERT_EQ(d.push(s.index, s.subname), "") << s.reason;
    EXPECT_EQ(d.deps(), s.deps) << s.reason;
    EXPECT_STREQ(d.t.t_idx_subname, s.subseries) << s.reason;
  }
}

TEST(TrancheIndexDeps, ProxiesComeWithTheirIndex) {
  DepsDeal d;
  int32_t proxy = 9;
  d.deal.vindex_info[4]->use.cmi_proxyp = &proxy;
  ASSERT_EQ(d.push(4, "IAC"), "");
  EXPECT_EQ(d.deps(), (std::vector<int32_t>{4, 9}));
  EXPECT_STREQ(d.t.t_idx_subname, "") << "two entries: NONAME";
  // The proxy number is a local that is destroyed before the fixture, so the index record must let
  // go of it first.
  d.deal.vindex_info[4]->use.cmi_proxyp = nullptr;
}

TEST(TrancheIndexDeps, NumbersOutsideTheDealAreReportedAndLeftOut) {
  DepsDeal d;
  d.err()->errchk_level = 1;
  EXPECT_EQ(d.push(26, "NONAME"),
            "Internal error: For deal TESTDEAL tranche A1 push_index_dependency= 26");
  // The level decides only whether the number is reported: 26 stays out of the list at level 1 and
  // at level 0.
  d.err()->errchk_level = 0;
  EXPECT_EQ(d.push(26, "NONAME"), "") << "below level 1 the check is passed over";
  EXPECT_TRUE(d.deps().empty()) << "nothing added either way";
}

} // namespace
