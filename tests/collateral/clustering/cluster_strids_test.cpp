// The string numbering of the cluster keys: loose and exact ids, and the ids of vector pairs by
// their changes, cut where the description reaches 330 characters.
#include "collateral/clustering/cluster_strids.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "deal/runstate/run_fixture.h"

namespace {

struct ClusterStrids : RunFixture {};

TEST_F(ClusterStrids, LooseIdsIgnoreRunsOfBlanksAndTrailingBlanks) {
  cluster_strid exact, loose;
  const char *a = "PREPAY 5 PCT";
  const char *b = "PREPAY  5 PCT ";
  EXPECT_EQ(cm_cluster_strid(deal, loose, a, 1), 1);
  EXPECT_EQ(cm_cluster_strid(deal, loose, b, 1), 1);
  EXPECT_EQ(cm_cluster_strid(deal, exact, a, 0), 1);
  EXPECT_EQ(cm_cluster_strid(deal, exact, b, 0), 2);
  EXPECT_EQ(cm_cluster_strid(deal, exact, nullptr, 0), 0);
  // A new numbering starts again at 1.
  cm_init_cluster_strid(exact);
  EXPECT_EQ(cm_cluster_strid(deal, exact, b, 0), 1);
}

TEST_F(ClusterStrids, VectorIdsFollowTheChangesUpToTheDescriptionsEnd) {
  cluster_strid ids;
  const std::vector<int32_t> types = {4, 4, 4, 8, 8};
  const std::vector<double> v1 = {5, 5, 4, 0, 0};
  const std::vector<double> v2 = {5, 5, 4, 0, 0};
  const std::vector<double> v3 = {5, 5, 3, 0, 0};
  const int32_t id1 = cm_cluster_vectid(deal, ids, v1.data(), types.data(), 5);
  EXPECT_EQ(cm_cluster_vectid(deal, ids, v2.data(), types.data(), 5), id1);
  EXPECT_NE(cm_cluster_vectid(deal, ids, v3.data(), types.data(), 5), id1);
  // Types alone: the values do not count.
  const int32_t t1 = cm_cluster_vectid(deal, ids, nullptr, types.data(), 5);
  EXPECT_EQ(cm_cluster_vectid(deal, ids, nullptr, types.data(), 5), t1);
  // A NaN differs from the value before it, so a run of NaNs is described at every position:
  // it differs from a run of one value repeated.
  std::vector<double> nans(5, std::nan(""));
  std::vector<double> same(5, 1.0);
  EXPECT_NE(cm_cluster_vectid(deal, ids, nans.data(), nullptr, 5),
            cm_cluster_vectid(deal, ids, same.data(), nullptr, 5));
  // Values changing at every one of 200 positions: the description reaches 330 characters well
  // before the end, so a change at the last position is not seen.
  std::vector<double> long1(200), long2(200);
  for (int32_t i = 0; i < 200; ++i) long1[static_cast<size_t>(i)] = long2[static_cast<size_t>(i)] = i;
  long2[199] = -1.0;
  EXPECT_EQ(cm_cluster_vectid(deal, ids, long1.data(), nullptr, 200),
            cm_cluster_vectid(deal, ids, long2.data(), nullptr, 200));
}

} // namespace
