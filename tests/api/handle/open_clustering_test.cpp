// The fixture deals open with the engine's own pool clustering: every collateral line carries a
// servicing record, which the clustering sums into its representative pools.
#include <gtest/gtest.h>

#include <string>

#include "api/handle/open_fixture.h"
#include "api/ocmo.h"
#include "deal/items/group_record.h"
#include "deal/items/pools.h"
#include "deal/record/deal.h"

namespace {

TEST(OpenClustering, FixtureDealsOpenWithTheClusteringService) {
  for (const char *name : {"PLAINDEAL", "SEQDEAL"}) {
    SCOPED_TRACE(name);
    OpenSlots slots;
    QuietSettings s;
    OCMO *h = open_fixture(&s, name);
    ASSERT_NE(h, nullptr) << (s.ocmomisc_err_msg1 ? s.ocmomisc_err_msg1 : "(null)");
    // The root group's weighted-average pool stands for both lines (6e6 + 4e6) and got a
    // servicing record from theirs: monthly payers.
    const group *root = h->ocmo_cmop->grp.cmo_root_group;
    ASSERT_NE(root, nullptr);
    const pool *wavg = root->gp_wavg_pip;
    ASSERT_NE(wavg, nullptr);
    EXPECT_DOUBLE_EQ(wavg->pi_curbal, 10000000.0);
    ASSERT_NE(wavg->pi_cmpiservp, nullptr);
    EXPECT_EQ(wavg->pi_cmpiservp->cmpiserv_pmts_per_year, 12);
    ocmo_free(&h);
  }
}

} // namespace
