// The clustering driver's table of modes: what each mode records and changes in the deal's
// cluster settings, the bad mode at checking levels 0 and 1, and the steps not built yet, which
// report themselves by name in order (taken by a trap, so the driver goes on). Every mode ends
// with the run-start steps, whose first posting step (the group aggregation's) is not joined
// yet.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "collateral/clustering/cluster_collat.h"
#include "collateral/clustering/cluster_handle_fill.h"
#include "deal/items/group_record.h"
#include "deal/items/group_setup.h"
#include "deal/runstate/assumptions.h"
#include "deal/record/opened_deal.h"
#include "support/taking_trap.h"

namespace {

const std::string kSuffix = " for deal TESTDEAL is not supported yet";

struct DriverDeal {
  OpenedDeal d;
  cfassum cfa{};
  double gross[2] = {5.0, 7.0};
  int32_t remterms[2] = {360, 180};
  explicit DriverDeal(int32_t level = 0) {
    OCMOMISC s = zero_settings();
    s.ocmomisc_error_checking_level = level;
    s.ocmomisc_cluster.cluster_ngrossrates = 2;
    s.ocmomisc_cluster.cluster_nremterms = 2;
    s.ocmomisc_cluster.cluster_nwalas = 4;
    s.ocmomisc_cluster.cluster_nnetrates = 5;
    s.ocmomisc_cluster.cluster_vgrossrates = gross;
    s.ocmomisc_cluster.cluster_vremterms = remterms;
    EXPECT_EQ(d.setup(&s), 0) << d.msg();
    EXPECT_EQ(d.run([&] {
      group *g0 = cm_setup_group(d.deal, 0);
      g0->gp_skip = CMO_GP_GROUND_LINES;
      d.deal->grp.cmo_root_group = g0;
    }), 0);
    d.deal->run.ocmo_cfassump = &cfa;
  }
  ~DriverDeal() { d.deal->run.ocmo_cfassump = nullptr; }
  DriverDeal(const DriverDeal &) = delete;
  DriverDeal &operator=(const DriverDeal &) = delete;
  // Runs the driver with every error taken; returns the messages in order.
  std::vector<std::string> drive(int32_t mode, int32_t make_wavg) {
    TakingTrap trap(d.deal, true);
    EXPECT_EQ(d.run([&] { cm_cluster_collat(d.deal, mode, make_wavg); }), 0) << d.msg();
    return trap.messages;
  }
};

// The message of a step that is not built yet.
std::string unbuilt(const char *function) { return function + kSuffix; }

TEST(ClusterDriver, FollowsTheTableOfModes) {
  struct Case {
    int32_t mode;
    int32_t level;
    int32_t make_wavg;
    int32_t recorded; // the applied mode afterwards
    bool exact_counts;
    std::vector<std::string> messages;
  } cases[] = {
      {-1, 0, 0, 0, false, {}},
      {-1, 0, 1, 0, false, {}},
      {0, 0, 0, 0, false, {}},
      {2, 0, 0, 2, false, {}},
      {3, 0, 0, 3, true, {}},
      {7, 0, 0, 3, true, {}},
      // Without ordinary pool lines the collateral is not plain: nothing is clustered.
      {6, 0, 0, 0, false, {}},
      {9, 0, 0, 0, false, {}},
      {9, 1, 0, 0, false, {"CM_CLUSTER_COLLAT: bad cluster_mode"}},
      {-5, 1, 0, 0, false, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("mode " + std::to_string(c.mode) + " level " + std::to_string(c.level));
    DriverDeal t(c.level);
    EXPECT_EQ(t.drive(c.mode, c.make_wavg), c.messages);
    EXPECT_EQ(t.d.deal->clus.cmo_wavg_pip != nullptr, c.make_wavg != 0)
        << "the weighted-average pools are built only when asked";
    EXPECT_EQ(t.d.deal->grp.cmo_cluster_mode, c.recorded);
    const OCMOMISC_CLUSTER &s = *t.d.deal->cluster;
    if (c.exact_counts) {
      EXPECT_EQ(s.cluster_ngrossrates + s.cluster_nremterms + s.cluster_nwalas +
                    s.cluster_nnetrates, 4);
      EXPECT_EQ(s.cluster_vgrossrates, nullptr);
      EXPECT_EQ(s.cluster_vremterms, nullptr);
      EXPECT_EQ(t.gross[1], 7.0) << "the caller's vector is only dropped";
    } else {
      EXPECT_EQ(s.cluster_nwalas, 4);
      EXPECT_EQ(s.cluster_vgrossrates, t.gross);
    }
  }
}

TEST(ClusterDriver, PreComputedAveragesAndChildDealCollateralAreNotClustered) {
  DriverDeal t;
  t.d.deal->grp.cmo_cluster_mode = 7;
  auto messages = t.drive(2, 0);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(t.d.deal->grp.cmo_cluster_mode, 7);

  DriverDeal children;
  children.d.deal->run.cmo_coll_has_cmo = 1;
  messages = children.drive(3, 0);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(children.d.deal->cluster->cluster_nwalas, 4) << "nothing to cluster";
  EXPECT_EQ(children.d.deal->grp.cmo_cluster_mode, 0);
  children.d.deal->coll.plain_collat = 1;
  messages = children.drive(3, 0);
  EXPECT_EQ(children.d.deal->cluster->cluster_nwalas, 1)
      << "ordinary pools beside the child deals are clustered";
  EXPECT_EQ(children.d.deal->grp.cmo_cluster_mode, 3);
}

// What the installed handle fill was asked for.
struct FillCalls {
  static inline std::vector<std::pair<cmop, int32_t>> calls;
  static void fill(cmop deal, int32_t kind) { calls.emplace_back(deal, kind); }
};

// With a cluster user callback the driver refreshes the deal's handle once a drive (fill kind
// 2, the tranche and index information) through the fill the interface layer installed, also in
// a mode that clusters nothing; without a callback it does not; with no fill installed the
// refresh is refused rather than hand the callback a stale handle.
TEST(ClusterDriver, TheCallbackGetsARefreshedHandle) {
  FillCalls::calls.clear();
  cm_set_cluster_handle_fill(&FillCalls::fill);
  DriverDeal plain;
  EXPECT_TRUE(plain.drive(-1, 0).empty());
  EXPECT_TRUE(FillCalls::calls.empty()) << "no callback, no refresh";
  DriverDeal t;
  t.d.deal->cluster->cluster_user_fcn = [] {};
  EXPECT_TRUE(t.drive(-1, 0).empty());
  EXPECT_EQ(FillCalls::calls, (std::vector<std::pair<cmop, int32_t>>{{t.d.deal, 2}}));

  cm_set_cluster_handle_fill(nullptr);
  DriverDeal unfilled;
  unfilled.d.deal->cluster->cluster_user_fcn = [] {};
  const auto messages = unfilled.drive(-1, 0);
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.front(), "cmoi_fill_rump_ocmop" + kSuffix);
}

} // namespace

namespace {

TEST(ClusterDriver, ModesWithoutClusteringAskForThePlainTestOnlyWhenRunsMayOptimise) {
  const std::string unbuilt_rest =
      unbuilt("Optimal clustering of collateral without servicing records");
  for (int32_t mode : {0, 1, 4, 5}) {
    DriverDeal t;
    t.d.deal->coll.plain_collat = 1;
    EXPECT_TRUE(t.drive(mode, 0).empty()) << mode << ": runs may not optimise";
    t.d.deal->alteropt->alto_optimize_allpool_cfspeed = 1;
    EXPECT_EQ(t.drive(mode, 0), std::vector<std::string>{unbuilt_rest}) << mode;
    EXPECT_EQ(t.d.deal->grp.cmo_cluster_mode, 0);
  }
}

} // namespace
