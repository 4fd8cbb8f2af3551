// The optimal cluster settings change only the counts, the two detail switches and the break
// vectors, and leave the caller's break vectors alive.
#include <gtest/gtest.h>

#include <cstddef>

#include "api/ocmo.h"
#include "collateral/clustering/cluster_settings.h"

namespace {

// Fills a cluster settings record with nonzero inputs, runs cm_setup_optimal_clusterp on it, and
// compares it field by field with a copy taken before the call and edited to the wanted result. A
// second test needs no record: it checks by offset where the ARM margin count lies. The empty
// callback only supplies a non-null address to compare.
void fake_callback() {}

TEST(OptimalClusterSettings, SetTheCountsAndSwitchesAndKeepEverythingElse) {
  double gross[] = {5.0, 6.0};
  int32_t remterms[] = {360, 180};
  // Zeroing the record makes cluster_pct_detail and cluster_with_amort_sched start at 0, so
  // finding 1 in them later shows that the call set them.
  OCMOMISC_CLUSTER c{};
  c.cluster_ngrossrates = 2;
  c.cluster_nremterms = 2;
  c.cluster_nwalas = 3;
  c.cluster_nnetrates = 4;
  c.cluster_vgrossrates = gross;
  c.cluster_vremterms = remterms;
  // From here on the inputs must survive; being nonzero, they would expose a call that cleared the
  // whole record.
  c.cluster_with_details = 1;
  c.cluster_arm_reset_detail = 1;
  c.cluster_narmmargins = 5;
  c.cluster_draw = 2;
  c.cluster_prepaypenalty = 1;
  c.cluster_dont_separate_paiddown = 1;
  c.cluster_user_cftype_fcn = fake_callback;
  c.cluster_user_fcn = fake_callback;
  c.cluster_user_free_fcn = fake_callback;
  // Copy before the call, or a field changed by mistake would match itself.
  OCMOMISC_CLUSTER expected = c;

  cm_setup_optimal_clusterp(nullptr, &c);

  expected.cluster_ngrossrates = 1;
  expected.cluster_nremterms = 1;
  expected.cluster_nwalas = 9999;
  expected.cluster_nnetrates = 9999;
  expected.cluster_pct_detail = 1;
  expected.cluster_with_amort_sched = 1;
  expected.cluster_vgrossrates = nullptr;
  expected.cluster_vremterms = nullptr;
  EXPECT_EQ(c.cluster_ngrossrates, expected.cluster_ngrossrates);
  EXPECT_EQ(c.cluster_nremterms, expected.cluster_nremterms);
  EXPECT_EQ(c.cluster_nwalas, expected.cluster_nwalas);
  EXPECT_EQ(c.cluster_nnetrates, expected.cluster_nnetrates);
  EXPECT_EQ(c.cluster_vgrossrates, expected.cluster_vgrossrates);
  EXPECT_EQ(c.cluster_vremterms, expected.cluster_vremterms);
  EXPECT_EQ(c.cluster_with_details, expected.cluster_with_details);
  EXPECT_EQ(c.cluster_arm_reset_detail, expected.cluster_arm_reset_detail);
  EXPECT_EQ(c.cluster_narmmargins, expected.cluster_narmmargins);
  EXPECT_EQ(c.cluster_pct_detail, expected.cluster_pct_detail);
  EXPECT_EQ(c.cluster_with_amort_sched, expected.cluster_with_amort_sched);
  EXPECT_EQ(c.cluster_draw, expected.cluster_draw);
  EXPECT_EQ(c.cluster_prepaypenalty, expected.cluster_prepaypenalty);
  EXPECT_EQ(c.cluster_dont_separate_paiddown, expected.cluster_dont_separate_paiddown);
  EXPECT_EQ(c.cluster_user_cftype_fcn, expected.cluster_user_cftype_fcn);
  EXPECT_EQ(c.cluster_user_fcn, expected.cluster_user_fcn);
  EXPECT_EQ(c.cluster_user_free_fcn, expected.cluster_user_free_fcn);
  // The arrays live on this test's stack, so the call may drop its pointers but must not free
  // them.
  EXPECT_EQ(gross[1], 6.0) << "the caller's vectors are not touched";
  EXPECT_EQ(remterms[0], 360);
}

TEST(ClusterSettingsRecord, TheArmMarginCountIsTheNinthField) {
  // Each field must start exactly four bytes after the one before, so inserting or widening a
  // field here fails the test.
  EXPECT_EQ(offsetof(OCMOMISC_CLUSTER, cluster_narmmargins),
            offsetof(OCMOMISC_CLUSTER, cluster_arm_reset_detail) + sizeof(int32_t));
  EXPECT_EQ(offsetof(OCMOMISC_CLUSTER, cluster_pct_detail),
            offsetof(OCMOMISC_CLUSTER, cluster_narmmargins) + sizeof(int32_t));
}

} // namespace
