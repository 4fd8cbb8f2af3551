// The agency pool loop's public entry points: refused as-of dates and agencies, a master deal
// that does not open, the order and the stop of the loop over all agencies, and the pools of a
// small FNMA master deal: a single-pool lookup and walks over the master file.
#include "api/ocmo_mbsloop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "api/agencyloop/mbspool_loop.h"
#include "deal/items/pools.h"
#include "support/agency_history_tree.h"

namespace {

// What the caller's function was told: each pool's month and number, and each error message.
struct told {
  std::vector<int32_t> months;
  std::vector<std::string> pools;
  std::vector<std::string> errors;
  int32_t stop_after = 0; // stop once this many pools came; 0 never
};
told *current = nullptr;

int32_t record(OCMOMBSLOOP *, int32_t month, struct pool *pools, const char *message,
               const char *, int32_t) {
  if (message) {
    current->errors.emplace_back(message);
    return 1;
  }
  if (pools) {
    current->months.push_back(month);
    current->pools.emplace_back(pools->pi_pnum);
  }
  return current->stop_after && static_cast<int32_t>(current->months.size()) >= current->stop_after;
}

struct MbspoolLoop : ::testing::Test {
  told t;
  OCMOMBSLOOP options{};
  TempDir data{"mbspool_loop"};
  void SetUp() override { current = &t; }
  void TearDown() override { current = nullptr; }
  bool told_error(const std::string &text) const {
    for (const std::string &e : t.errors)
      if (e.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(MbspoolLoop, RefusedAsofDatesAndAgencies) {
  struct Case {
    int32_t agency, asof;
    const char *message;
  } cases[] = {
      {1, 20091332, "OCMO_RUN_MBSPOOL_LOOP: Invalid asof date"},
      {1, 20090231, "OCMO_RUN_MBSPOOL_LOOP: Invalid asof date"},
      {5, 20091231, "bad agency type"},
      {-2, 0, "bad agency type"},
  };
  for (const Case &c : cases) {
    t.errors.clear();
    EXPECT_EQ(ocmo_run_mbspool_loop(&options, data.dir.c_str(), c.agency, c.asof, record), 0);
    ASSERT_EQ(t.errors.size(), 1u) << c.message;
    EXPECT_EQ(t.errors[0], c.message);
  }
  EXPECT_EQ(ocmo_mbspool_loop(nullptr, "", 1, 0, record), 0) << "the options are required";
}

TEST_F(MbspoolLoop, MasterDealThatDoesNotOpenStopsEveryAgency) {
  EXPECT_EQ(ocmo_mbspool_loop(&options, data.dir.c_str(), -1, 912, record), 0);
  ASSERT_EQ(t.errors.size(), 1u) << "the FNMA loop's stop skips FHLMC, GNMA and GNM2";
  EXPECT_FALSE(t.errors[0].empty()) << "the opening's error text";
  EXPECT_EQ(options.mbsloop_ocmop, nullptr);
}

TEST(MbspoolLoopMonths, LatestMonthWithHistoryData) {
  // The FNMA tree of the pool data tests has data for 2023 (to May) and 2024 (to April).
  const std::string root = std::string(OCMO_TEST_DATA) + "/pooldata/history";
  EXPECT_EQ(cm_mbsloop_latest_yymm(1, root.c_str(), 'C'), 2404);
}

// A small FNMA master deal beside the FNMA history tree, whose header lists pools 123457 and
// 200001.
struct MbspoolMasterLoop : MbspoolLoop {
  char cusip[16] = "";
  void SetUp() override {
    MbspoolLoop::SetUp();
    put_fnma_master_deal(data);
    put_fnma_history_tree(data);
    options.mbsloop_cusip = cusip;
  }
  std::string first_error() const { return t.errors.empty() ? "no error" : t.errors[0]; }
};

TEST_F(MbspoolMasterLoop, SinglePoolLookupDeliversThePool) {
  char start[] = "123457";
  options.mbsloop_start_pool = start;
  options.mbsloop_single = 1;
  const int32_t n = ocmo_run_mbspool_loop(&options, data.dir.c_str(), 1, 20230531, record);
  EXPECT_TRUE(t.errors.empty()) << first_error();
  EXPECT_EQ(n, 1);
  EXPECT_EQ(t.pools, std::vector<std::string>{"123457"});
  EXPECT_EQ(t.months, std::vector<int32_t>{2305});
  EXPECT_STREQ(cusip, "31400ABC1") << "the optional output of the pool read";
  EXPECT_EQ(options.mbsloop_asof, 20230501);
  EXPECT_EQ(options.mbsloop_ocmop, nullptr) << "the master deal is freed";
}

// Without a new-issue file the walk ends with the last pool of the header file.
TEST_F(MbspoolMasterLoop, WalkDeliversEachPoolOfTheMasterFile) {
  std::filesystem::remove(data.path("mbspools/fnma.hsp"));
  struct Case {
    const char *start; // null: from the first pool of the file
    int32_t stop_after;
    std::vector<std::string> pools;
    const char *reason;
  } cases[] = {
      {nullptr, 0, {"123457", "200001"}, "every pool, then the end of the file"},
      {"123457", 0, {"123457", "200001"}, "from the start pool on"},
      {"150000", 0, {"200001"}, "a start pool between two pools: the next one"},
      {"200002", 0, {}, "a start pool after the last pool"},
      {nullptr, 1, {"123457"}, "the caller's function stops the walk"},
  };
  for (const Case &c : cases) {
    t = told{};
    t.stop_after = c.stop_after;
    std::string start = c.start ? c.start : "";
    options.mbsloop_start_pool = c.start ? start.data() : nullptr;
    const int32_t n = ocmo_run_mbspool_loop(&options, data.dir.c_str(), 1, 20230531, record);
    EXPECT_TRUE(t.errors.empty()) << c.reason << ": " << first_error();
    EXPECT_EQ(n, static_cast<int32_t>(c.pools.size())) << c.reason;
    EXPECT_EQ(t.pools, c.pools) << c.reason;
    EXPECT_EQ(t.months, std::vector<int32_t>(c.pools.size(), 2305)) << c.reason;
    EXPECT_EQ(options.mbsloop_ocmop, nullptr) << c.reason;
  }
}

// Past the header file the walk goes on into the new-issue POOLPIPE file, to its end: its pools
// 123457 (also a header pool) and 300001 come after the header's.
TEST_F(MbspoolMasterLoop, WalkGoesOnThroughTheNewIssueFile) {
  const int32_t n = ocmo_run_mbspool_loop(&options, data.dir.c_str(), 1, 20230531, record);
  EXPECT_TRUE(t.errors.empty()) << first_error();
  EXPECT_EQ(n, 4);
  EXPECT_EQ(t.pools, (std::vector<std::string>{"123457", "200001", "123457", "300001"}));
}

} // namespace
